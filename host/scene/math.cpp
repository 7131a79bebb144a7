// The value types of the API: points, vectors, matrices, bounding boxes.
#include <cmath>
#include <ostream>

#include <maya/MBoundingBox.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

// Defined where the API declares them, in its versioned namespace.
OPENMAYA_MAJOR_NAMESPACE_OPEN

const MVector MVector::zero(0.0, 0.0, 0.0);
const MVector MVector::xAxis(1.0, 0.0, 0.0);
const MVector MVector::yAxis(0.0, 1.0, 0.0);
const MVector MVector::zAxis(0.0, 0.0, 1.0);
const MPoint MPoint::origin(0.0, 0.0, 0.0, 1.0);

namespace {
const double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}
const MMatrix MMatrix::identity(kIdentity);

MVector::MVector(const MPoint& p) : x(p.x), y(p.y), z(p.z) {
  if (p.w != 0.0 && p.w != 1.0) {
    x /= p.w;
    y /= p.w;
    z /= p.w;
  }
}

MVector MVector::operator*(const MMatrix& m) const {
  return MVector(x * m(0, 0) + y * m(1, 0) + z * m(2, 0), x * m(0, 1) + y * m(1, 1) + z * m(2, 1),
                 x * m(0, 2) + y * m(1, 2) + z * m(2, 2));
}

bool MVector::isEquivalent(const MVector& o, double tolerance) const {
  return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance && std::fabs(z - o.z) <= tolerance;
}

double MVector::length() const { return std::sqrt(x * x + y * y + z * z); }

MVector MVector::normal() const {
  MVector v = *this;
  v.normalize();
  return v;
}

void MVector::normalize() {
  double l = length();
  if (l > 0.0) {
    x /= l;
    y /= l;
    z /= l;
  }
}

std::ostream& operator<<(std::ostream& os, const MVector& v) {
  return os << "[" << v.x << ", " << v.y << ", " << v.z << "]";
}

MPoint MPoint::operator*(const MMatrix& m) const {
  MPoint r;
  r.x = x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + w * m(3, 0);
  r.y = x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + w * m(3, 1);
  r.z = x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + w * m(3, 2);
  r.w = x * m(0, 3) + y * m(1, 3) + z * m(2, 3) + w * m(3, 3);
  return r;
}

MPoint& MPoint::operator*=(const MMatrix& m) { return *this = *this * m; }

bool MPoint::isEquivalent(const MPoint& o, double tolerance) const {
  return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance && std::fabs(z - o.z) <= tolerance &&
         std::fabs(w - o.w) <= tolerance;
}

double MPoint::distanceTo(const MPoint& o) const {
  MPoint a = *this, b = o;
  a.cartesianize();
  b.cartesianize();
  return (a - b).length();
}

MPoint& MPoint::cartesianize() {
  if (w != 0.0 && w != 1.0) {
    x /= w;
    y /= w;
    z /= w;
    w = 1.0;
  }
  return *this;
}

std::ostream& operator<<(std::ostream& os, const MPoint& p) {
  return os << "[" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << "]";
}

MMatrix::MMatrix() { setToIdentity(); }

MMatrix::MMatrix(const double m[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
}

MMatrix MMatrix::operator*(const MMatrix& o) const {
  MMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += matrix[i][k] * o.matrix[k][j];
      r.matrix[i][j] = s;
    }
  return r;
}

MMatrix& MMatrix::operator*=(const MMatrix& o) { return *this = *this * o; }

bool MMatrix::operator==(const MMatrix& o) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (matrix[r][c] != o.matrix[r][c]) return false;
  return true;
}

bool MMatrix::isEquivalent(const MMatrix& o, double tolerance) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(matrix[r][c] - o.matrix[r][c]) > tolerance) return false;
  return true;
}

MMatrix& MMatrix::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

MMatrix MMatrix::transpose() const {
  MMatrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.matrix[r][c] = matrix[c][r];
  return t;
}

MMatrix MMatrix::inverse() const {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = matrix[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-300) return MMatrix();
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    const double p = a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      if (f == 0.0) continue;
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  MMatrix inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inv.matrix[r][c] = a[r][c + 4];
  return inv;
}

double MMatrix::det4x4() const {
  const double(*m)[4] = matrix;
  double det = 0.0;
  for (int c = 0; c < 4; ++c) {
    double minor[3][3];
    for (int r = 1; r < 4; ++r) {
      int mc = 0;
      for (int k = 0; k < 4; ++k)
        if (k != c) minor[r - 1][mc++] = m[r][k];
    }
    const double d3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                      minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                      minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
    det += (c % 2 == 0 ? 1.0 : -1.0) * m[0][c] * d3;
  }
  return det;
}

std::ostream& operator<<(std::ostream& os, const MMatrix& m) {
  os << "[";
  for (int r = 0; r < 4; ++r) {
    os << (r ? ", [" : "[");
    for (int c = 0; c < 4; ++c) os << (c ? ", " : "") << m.matrix[r][c];
    os << "]";
  }
  return os << "]";
}

MBoundingBox::MBoundingBox(const MPoint& a, const MPoint& b) {
  expand(a);
  expand(b);
}

void MBoundingBox::expand(const MPoint& p) {
  if (empty_) {
    min_ = max_ = MPoint(p.x, p.y, p.z);
    empty_ = false;
    return;
  }
  min_ = MPoint(std::fmin(min_.x, p.x), std::fmin(min_.y, p.y), std::fmin(min_.z, p.z));
  max_ = MPoint(std::fmax(max_.x, p.x), std::fmax(max_.y, p.y), std::fmax(max_.z, p.z));
}

void MBoundingBox::expand(const MBoundingBox& b) {
  if (b.empty_) return;
  expand(b.min_);
  expand(b.max_);
}

bool MBoundingBox::contains(const MPoint& p) const {
  return !empty_ && p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z &&
         p.z <= max_.z;
}

MPoint MBoundingBox::center() const {
  return MPoint((min_.x + max_.x) * 0.5, (min_.y + max_.y) * 0.5, (min_.z + max_.z) * 0.5);
}

OPENMAYA_NAMESPACE_CLOSE
