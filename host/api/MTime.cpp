#include <maya/MTime.h>

#include <cmath>
#include <ostream>

#include "core/session.h"

// Defined where the API declares them, in its versioned namespace.
OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace {

// A tick rate every supported frame rate divides into whole ticks, so conversions
// between units and comparisons of times in different units stay exact.
constexpr double kTicksPerSecond = 141120000.0;

double framesPerSecond(MTime::Unit u) {
  switch (u) {
    case MTime::kGames: return 15;
    case MTime::kFilm: return 24;
    case MTime::kPALFrame: return 25;
    case MTime::kNTSCFrame: return 30;
    case MTime::kShowScan: return 48;
    case MTime::kPALField: return 50;
    case MTime::kNTSCField: return 60;
    case MTime::k2FPS: return 2;
    case MTime::k3FPS: return 3;
    case MTime::k4FPS: return 4;
    case MTime::k5FPS: return 5;
    case MTime::k6FPS: return 6;
    case MTime::k8FPS: return 8;
    case MTime::k10FPS: return 10;
    case MTime::k12FPS: return 12;
    case MTime::k16FPS: return 16;
    case MTime::k20FPS: return 20;
    case MTime::k40FPS: return 40;
    case MTime::k75FPS: return 75;
    case MTime::k80FPS: return 80;
    case MTime::k100FPS: return 100;
    case MTime::k120FPS: return 120;
    case MTime::k125FPS: return 125;
    case MTime::k150FPS: return 150;
    case MTime::k200FPS: return 200;
    case MTime::k240FPS: return 240;
    case MTime::k250FPS: return 250;
    case MTime::k300FPS: return 300;
    case MTime::k375FPS: return 375;
    case MTime::k400FPS: return 400;
    case MTime::k500FPS: return 500;
    case MTime::k600FPS: return 600;
    case MTime::k750FPS: return 750;
    case MTime::k1200FPS: return 1200;
    case MTime::k1500FPS: return 1500;
    case MTime::k2000FPS: return 2000;
    case MTime::k3000FPS: return 3000;
    case MTime::k6000FPS: return 6000;
    case MTime::k23_976FPS: return 24000.0 / 1001.0;
    case MTime::k29_97FPS:
    case MTime::k29_97DF: return 30000.0 / 1001.0;
    case MTime::k47_952FPS: return 48000.0 / 1001.0;
    case MTime::k59_94FPS: return 60000.0 / 1001.0;
    case MTime::k44100FPS: return 44100;
    case MTime::k48000FPS: return 48000;
    case MTime::k90FPS: return 90;
    default: return 0;
  }
}

double ticksPerUnit(MTime::Unit u) {
  switch (u) {
    case MTime::kHours: return kTicksPerSecond * 3600.0;
    case MTime::kMinutes: return kTicksPerSecond * 60.0;
    case MTime::kSeconds: return kTicksPerSecond;
    case MTime::kMilliseconds: return kTicksPerSecond / 1000.0;
    default: {
      double fps = framesPerSecond(u);
      // Rounded so the NTSC rates land on their whole tick counts (5885880 for 23.976).
      return fps > 0 ? std::round(kTicksPerSecond / fps) : 0.0;
    }
  }
}

bool valid(MTime::Unit u) { return ticksPerUnit(u) > 0; }

}  // namespace

MTime::MTime(double value, Unit unit) : value_(value), unit_(valid(unit) ? unit : kFilm) {}

double MTime::ticks() const { return value_ * ticksPerUnit(unit_); }

MStatus MTime::setUnit(Unit u) {
  if (!valid(u)) return MS::kInvalidParameter;
  value_ = as(u);
  unit_ = u;
  return MS::kSuccess;
}

double MTime::as(Unit u) const {
  if (u == unit_) return value_;
  double t = ticksPerUnit(u);
  return t > 0 ? ticks() / t : 0.0;
}

MTime::Unit MTime::uiUnit() {
  mqhost::Session* s = mqhost::Session::currentOrNull();
  return s ? s->time().uiUnit() : kFilm;
}

MStatus MTime::setUIUnit(Unit u) {
  if (!valid(u)) return MS::kInvalidParameter;
  mqhost::Session* s = mqhost::Session::currentOrNull();
  if (!s) return MS::kFailure;
  s->time().setUiUnit(u);
  return MS::kSuccess;
}

MTime MTime::operator+(const MTime& o) const { return MTime(value_ + o.as(unit_), unit_); }
MTime MTime::operator+(double v) const { return MTime(value_ + v, unit_); }
MTime MTime::operator-(const MTime& o) const { return MTime(value_ - o.as(unit_), unit_); }
MTime MTime::operator-(double v) const { return MTime(value_ - v, unit_); }
MTime MTime::operator*(double v) const { return MTime(value_ * v, unit_); }
MTime MTime::operator/(double v) const { return MTime(value_ / v, unit_); }
double MTime::operator/(const MTime& o) const { return ticks() / o.ticks(); }
MTime& MTime::operator+=(const MTime& o) { value_ += o.as(unit_); return *this; }
MTime& MTime::operator+=(double v) { value_ += v; return *this; }
MTime& MTime::operator-=(const MTime& o) { value_ -= o.as(unit_); return *this; }
MTime& MTime::operator-=(double v) { value_ -= v; return *this; }
MTime& MTime::operator*=(double v) { value_ *= v; return *this; }
MTime& MTime::operator/=(double v) { value_ /= v; return *this; }
MTime& MTime::operator++() { value_ += 1.0; return *this; }
MTime MTime::operator++(int) { MTime t(*this); value_ += 1.0; return t; }
MTime& MTime::operator--() { value_ -= 1.0; return *this; }
MTime MTime::operator--(int) { MTime t(*this); value_ -= 1.0; return t; }

// Times are equal when they are the same moment to within a thousandth of a tick, which
// absorbs the rounding of values converted between units.
bool MTime::operator==(const MTime& o) const { return std::fabs(ticks() - o.ticks()) < 1e-3; }
bool MTime::operator<(const MTime& o) const { return ticks() < o.ticks() - 1e-3; }

std::ostream& operator<<(std::ostream& os, const MTime& t) { return os << t.value(); }

OPENMAYA_NAMESPACE_CLOSE
