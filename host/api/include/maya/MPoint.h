/*
 * Implements point arithmetic in homogeneous coordinates. Adding or subtracting a vector keeps w,
 * and the difference of two points is a vector.
 */
#pragma once

#include <maya/MTypes.h>

#include <iosfwd>

#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrix;

// A homogeneous point; w is 1 for ordinary points.
class MPoint {
 public:
  MPoint() = default;
  MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
  MPoint(const MVector& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}

  // There is no range check: every index above 2 gives w.
  double operator[](unsigned int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  double& operator[](unsigned int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  MPoint operator+(const MVector& v) const { return MPoint(x + v.x, y + v.y, z + v.z, w); }
  MPoint operator-(const MVector& v) const { return MPoint(x - v.x, y - v.y, z - v.z, w); }
  // Ignores w, so (4, 0, 0, 2) minus the origin gives (4, 0, 0); call cartesianize first when w is
  // not 1.
  MVector operator-(const MPoint& o) const { return MVector(x - o.x, y - o.y, z - o.z); }
  MPoint& operator+=(const MVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
  MPoint& operator-=(const MVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  // Scales w too, so (1, 2, 3, 1) * 2 is (2, 4, 6, 2), which is still the same position once
  // divided by w.
  MPoint operator*(double s) const { return MPoint(x * s, y * s, z * s, w * s); }
  // Row-vector convention: p * M.
  MPoint operator*(const MMatrix& m) const;
  MPoint& operator*=(const MMatrix& m);
  bool operator==(const MPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const MPoint& o) const { return !(*this == o); }
  bool isEquivalent(const MPoint& o, double tolerance = 1.0e-10) const;

  double distanceTo(const MPoint& o) const;
  MPoint& cartesianize();

  static const MPoint origin;

  double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

std::ostream& operator<<(std::ostream& os, const MPoint& p);

OPENMAYA_NAMESPACE_CLOSE
