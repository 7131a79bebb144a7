/*
 * Provides a three-component direction in double precision, with arithmetic, dot and cross
 * products, and named constants for zero and the axes. Most operators return a new vector, while
 * the compound assignments change this one and return it for chaining.
 */
#pragma once

#include <maya/MTypes.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPoint;
class MMatrix;

class MVector {
 public:
  MVector() = default;
  MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}
  explicit MVector(const MPoint& p);

  // There is no range check: any index other than 0 or 1 gives z.
  double operator[](unsigned int i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned int i) { return i == 0 ? x : i == 1 ? y : z; }
  MVector operator+(const MVector& o) const { return MVector(x + o.x, y + o.y, z + o.z); }
  MVector operator-(const MVector& o) const { return MVector(x - o.x, y - o.y, z - o.z); }
  MVector operator-() const { return MVector(-x, -y, -z); }
  MVector operator*(double s) const { return MVector(x * s, y * s, z * s); }
  MVector operator/(double s) const { return MVector(x / s, y / s, z / s); }
  MVector& operator+=(const MVector& o) { x += o.x; y += o.y; z += o.z; return *this; }
  MVector& operator-=(const MVector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  MVector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  double operator*(const MVector& o) const { return x * o.x + y * o.y + z * o.z; }  // dot
  // In C++ ^ binds more loosely than + and ==, so a ^ b + c means a ^ (b + c); put the product in
  // parentheses.
  MVector operator^(const MVector& o) const {                                      // cross
    // Right-handed: x axis ^ y axis gives (0, 0, 1), and swapping the operands negates the result.
    return MVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
  }
  // Directions transform without the translation row.
  MVector operator*(const MMatrix& m) const;
  // Exact comparison; isEquivalent takes a tolerance for computed values that may differ by
  // rounding.
  bool operator==(const MVector& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const MVector& o) const { return !(*this == o); }
  bool isEquivalent(const MVector& o, double tolerance = 1.0e-10) const;

  double length() const;
  MVector normal() const;
  void normalize();

  static const MVector zero;
  static const MVector xAxis;
  static const MVector yAxis;
  static const MVector zAxis;

  double x = 0.0, y = 0.0, z = 0.0;
};

// Lets the scale stand on the left, which a member operator cannot do.
inline MVector operator*(double s, const MVector& v) { return v * s; }
std::ostream& operator<<(std::ostream& os, const MVector& v);

OPENMAYA_NAMESPACE_CLOSE
