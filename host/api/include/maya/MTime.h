/*
 * Represents a moment or duration as a number together with the unit it is counted in. Arithmetic,
 * comparison and conversion work on that pair, so the bare value means little without its unit.
 */
#pragma once

#include <maya/MTypes.h>

#include <iosfwd>

#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTime {
 public:
  enum Unit {
    kInvalid,
    kHours,
    kMinutes,
    kSeconds,
    kMilliseconds,
    kGames,      // 15 fps
    kFilm,       // 24 fps
    kPALFrame,   // 25 fps
    kNTSCFrame,  // 30 fps
    kShowScan,   // 48 fps
    kPALField,   // 50 fps
    kNTSCField,  // 60 fps
    k2FPS, k3FPS, k4FPS, k5FPS, k6FPS, k8FPS, k10FPS, k12FPS, k16FPS, k20FPS, k40FPS,
    k75FPS, k80FPS, k100FPS, k120FPS, k125FPS, k150FPS, k200FPS, k240FPS, k250FPS,
    k300FPS, k375FPS, k400FPS, k500FPS, k600FPS, k750FPS, k1200FPS, k1500FPS,
    k2000FPS, k3000FPS, k6000FPS, k23_976FPS, k29_97FPS, k29_97DF, k47_952FPS,
    k59_94FPS, k44100FPS, k48000FPS, k90FPS,
    kUserDef,
    kLast,
    // Second names for the units above. They follow kLast because an enumerator without a value
    // continues from the one before it, so aliases placed earlier would renumber the units after
    // them.
    k15FPS = kGames,
    k24FPS = kFilm,
    k25FPS = kPALFrame,
    k30FPS = kNTSCFrame,
    k48FPS = kShowScan,
    k50FPS = kPALField,
    k60FPS = kNTSCField
  };

  MTime() = default;
  // A plain number converts implicitly and counts as film frames, whatever uiUnit() returns:
  // MTime(48) is two seconds.
  MTime(double value, Unit unit = kFilm);
  MTime(const MTime&) = default;
  MTime& operator=(const MTime&) = default;

  double value() const { return value_; }
  Unit unit() const { return unit_; }
  // Keeps the unit, so the moment changes, unlike setUnit: 24 film frames set to 48 go from one
  // second to two.
  MStatus setValue(double v) { value_ = v; return MS::kSuccess; }
  // One second held as 24 in kFilm becomes 30 in kNTSCFrame.
  MStatus setUnit(Unit u);  // keeps the moment: the value is converted
  double as(Unit u) const;
  double asUnits(Unit u) const { return as(u); }

  static Unit uiUnit();
  static MStatus setUIUnit(Unit u);

  MTime operator+(const MTime& o) const;
  MTime operator+(double v) const;
  MTime operator-(const MTime& o) const;
  MTime operator-(double v) const;
  MTime operator*(double v) const;
  MTime operator/(double v) const;
  // Dividing one time by another gives a plain ratio, not a time.
  double operator/(const MTime& o) const;
  MTime& operator+=(const MTime& o);
  MTime& operator+=(double v);
  MTime& operator-=(const MTime& o);
  MTime& operator-=(double v);
  MTime& operator*=(double v);
  MTime& operator/=(double v);
  MTime& operator++();
  MTime operator++(int);
  MTime& operator--();
  MTime operator--(int);
  bool operator==(const MTime& o) const;
  bool operator!=(const MTime& o) const { return !(*this == o); }
  bool operator<(const MTime& o) const;
  // This and the next two follow from operator<, so a change there carries over to them.
  bool operator>(const MTime& o) const { return o < *this; }
  bool operator<=(const MTime& o) const { return !(o < *this); }
  bool operator>=(const MTime& o) const { return !(*this < o); }

  friend std::ostream& operator<<(std::ostream& os, const MTime& t);

 private:
  double ticks() const;
  double value_ = 0.0;
  Unit unit_ = kFilm;
};

OPENMAYA_NAMESPACE_CLOSE
