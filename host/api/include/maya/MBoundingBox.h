#pragma once

#include <maya/MTypes.h>

#include <maya/MPoint.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// An axis-aligned box; empty until a point is added.
class MBoundingBox {
 public:
  MBoundingBox() = default;
  MBoundingBox(const MPoint& corner1, const MPoint& corner2);

  void clear() { empty_ = true; min_ = max_ = MPoint(); }
  void expand(const MPoint& p);
  void expand(const MBoundingBox& b);
  bool contains(const MPoint& p) const;
  MPoint min() const { return min_; }
  MPoint max() const { return max_; }
  MPoint center() const;
  double width() const { return max_.x - min_.x; }
  double height() const { return max_.y - min_.y; }
  double depth() const { return max_.z - min_.z; }

 private:
  MPoint min_, max_;
  bool empty_ = true;
};

OPENMAYA_NAMESPACE_CLOSE
