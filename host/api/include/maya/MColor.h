#pragma once

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MColor {
 public:
  enum MColorType { kRGB, kHSV, kCMY, kCMYK };
  MColor() = default;
  MColor(float rr, float gg, float bb, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}

  float operator[](unsigned int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  bool operator==(const MColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const MColor& o) const { return !(*this == o); }
  MColor operator*(float s) const { return MColor(r * s, g * s, b * s, a * s); }
  MColor operator+(const MColor& o) const { return MColor(r + o.r, g + o.g, b + o.b, a + o.a); }

  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

OPENMAYA_NAMESPACE_CLOSE
