#include "core/time_state.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>

namespace mqhost {

TimeState::TimeState() = default;
TimeState::~TimeState() = default;

void TimeState::reset() {
  unit_ = MTime::kFilm;
  current_ = MTime(1.0, unit_);
  min_ = animStart_ = MTime(1.0, unit_);
  max_ = animEnd_ = MTime(120.0, unit_);
  setPlaying(false);
  forward_ = true;
  loop_ = Loop::Continuous;
  by_ = 1.0;
  highlight_.reset();
}

void TimeState::setCurrent(const MTime& t) {
  MTime in(t.as(unit_), unit_);
  current_ = in;
  changed(Change::Time);
}

void TimeState::setRange(const MTime& min, const MTime& max) {
  min_ = MTime(min.as(unit_), unit_);
  max_ = MTime(max.as(unit_), unit_);
  changed(Change::Range);
}

void TimeState::setAnimRange(const MTime& start, const MTime& end) {
  animStart_ = MTime(start.as(unit_), unit_);
  animEnd_ = MTime(end.as(unit_), unit_);
  changed(Change::Range);
}

void TimeState::setUiUnit(MTime::Unit u) {
  if (u == unit_) return;
  unit_ = u;
  for (MTime* t : {&current_, &min_, &max_, &animStart_, &animEnd_}) *t = MTime(t->value(), u);
  if (playing_ && timer_) timer_->start(stepInterval());  // the new unit's rate
  changed(Change::Unit);
}

void TimeState::setPlaying(bool p) {
  if (p == playing_) return;
  playing_ = p;
  if (p) {
    if (!timer_) {
      timer_ = std::make_unique<QTimer>();
      timer_->setTimerType(Qt::PreciseTimer);
      QObject::connect(timer_.get(), &QTimer::timeout, [this] { step(); });
    }
    timer_->start(stepInterval());
  } else if (timer_) {
    timer_->stop();
  }
  changed(Change::Playing);
}

void TimeState::play(bool forward) {
  forward_ = forward;
  setPlaying(true);
}

int TimeState::stepInterval() const {
  const double fps = MTime(1.0, MTime::kSeconds).as(unit_);
  return std::max(1, static_cast<int>(std::lround(1000.0 / std::max(1e-3, fps))));
}

void TimeState::step() {
  if (!playing_) return;
  const double lo = min_.as(unit_), hi = max_.as(unit_), cur = current_.as(unit_);
  const double by = by_ > 0 ? by_ : 1.0;
  double next = forward_ ? cur + by : cur - by;
  // Outside the range (the time was set there, or the range changed) playback starts over.
  const bool outside = cur < lo || cur > hi;
  if (outside) {
    next = forward_ ? lo : hi;
  } else if (next > hi || next < lo) {
    switch (loop_) {
      case Loop::Once:
        setPlaying(false);
        return;
      case Loop::Continuous: next = forward_ ? lo : hi; break;
      case Loop::Oscillate:
        forward_ = !forward_;
        next = forward_ ? std::min(hi, cur + by) : std::max(lo, cur - by);
        break;
    }
  }
  stepping_ = true;
  setCurrent(MTime(next, unit_));
  stepping_ = false;
}

namespace {
struct UnitName { MTime::Unit unit; const char* name; };
const UnitName kUnitNames[] = {
    {MTime::kHours, "hour"},         {MTime::kMinutes, "min"},       {MTime::kSeconds, "sec"},
    {MTime::kMilliseconds, "millisec"}, {MTime::kGames, "game"},     {MTime::kFilm, "film"},
    {MTime::kPALFrame, "pal"},       {MTime::kNTSCFrame, "ntsc"},    {MTime::kShowScan, "show"},
    {MTime::kPALField, "palf"},      {MTime::kNTSCField, "ntscf"},   {MTime::k23_976FPS, "23.976fps"},
    {MTime::k29_97FPS, "29.97fps"},  {MTime::k29_97DF, "29.97df"},   {MTime::k47_952FPS, "47.952fps"},
    {MTime::k59_94FPS, "59.94fps"},  {MTime::k44100FPS, "44100fps"}, {MTime::k48000FPS, "48000fps"},
    {MTime::k2FPS, "2fps"},     {MTime::k3FPS, "3fps"},     {MTime::k4FPS, "4fps"},     {MTime::k5FPS, "5fps"},
    {MTime::k6FPS, "6fps"},     {MTime::k8FPS, "8fps"},     {MTime::k10FPS, "10fps"},   {MTime::k12FPS, "12fps"},
    {MTime::k16FPS, "16fps"},   {MTime::k20FPS, "20fps"},   {MTime::k40FPS, "40fps"},   {MTime::k75FPS, "75fps"},
    {MTime::k80FPS, "80fps"},   {MTime::k90FPS, "90fps"},   {MTime::k100FPS, "100fps"}, {MTime::k120FPS, "120fps"},
    {MTime::k125FPS, "125fps"}, {MTime::k150FPS, "150fps"}, {MTime::k200FPS, "200fps"}, {MTime::k240FPS, "240fps"},
    {MTime::k250FPS, "250fps"}, {MTime::k300FPS, "300fps"}, {MTime::k375FPS, "375fps"}, {MTime::k400FPS, "400fps"},
    {MTime::k500FPS, "500fps"}, {MTime::k600FPS, "600fps"}, {MTime::k750FPS, "750fps"}, {MTime::k1200FPS, "1200fps"},
    {MTime::k1500FPS, "1500fps"}, {MTime::k2000FPS, "2000fps"}, {MTime::k3000FPS, "3000fps"},
    {MTime::k6000FPS, "6000fps"},
};
// Other spellings the host accepts for the common rates.
const UnitName kAliases[] = {
    {MTime::kGames, "15fps"}, {MTime::kFilm, "24fps"},  {MTime::kPALFrame, "25fps"},  {MTime::kNTSCFrame, "30fps"},
    {MTime::kShowScan, "48fps"}, {MTime::kPALField, "50fps"}, {MTime::kNTSCField, "60fps"},
    {MTime::kHours, "hours"}, {MTime::kMinutes, "minutes"}, {MTime::kSeconds, "seconds"},
    {MTime::kSeconds, "second"}, {MTime::kMilliseconds, "milliseconds"},
};
}  // namespace

const char* timeUnitName(MTime::Unit u) {
  for (const UnitName& n : kUnitNames)
    if (n.unit == u) return n.name;
  return "";
}

MTime::Unit timeUnitFromName(const std::string& name) {
  for (const UnitName& n : kUnitNames)
    if (name == n.name) return n.unit;
  for (const UnitName& n : kAliases)
    if (name == n.name) return n.unit;
  return MTime::kInvalid;
}

}  // namespace mqhost
