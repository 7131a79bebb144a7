#pragma once

#include <maya/MTypes.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// A 4x4 matrix of doubles, row-major, translation in row 3; points transform as p * M.
class MMatrix {
 public:
  MMatrix();
  MMatrix(const double m[4][4]);

  double operator()(unsigned int row, unsigned int col) const { return matrix[row][col]; }
  double& operator()(unsigned int row, unsigned int col) { return matrix[row][col]; }
  double* operator[](unsigned int row) { return matrix[row]; }
  const double* operator[](unsigned int row) const { return matrix[row]; }

  MMatrix operator*(const MMatrix& o) const;
  MMatrix& operator*=(const MMatrix& o);
  bool operator==(const MMatrix& o) const;
  bool operator!=(const MMatrix& o) const { return !(*this == o); }
  bool isEquivalent(const MMatrix& o, double tolerance = 1.0e-10) const;

  MMatrix inverse() const;  // the identity when the matrix is singular
  MMatrix transpose() const;
  MMatrix& setToIdentity();
  double det4x4() const;

  static const MMatrix identity;

  double matrix[4][4];
};

std::ostream& operator<<(std::ostream& os, const MMatrix& m);

OPENMAYA_NAMESPACE_CLOSE
