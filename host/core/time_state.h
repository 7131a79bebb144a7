// The scene's time: current time, playback and animation ranges, the UI time unit,
// playback state and the time slider's highlighted range.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <maya/MTime.h>

class QTimer;

namespace mqhost {

class TimeState {
 public:
  // Called after a change: what changed, for events ("timeChanged", ...).
  enum class Change { Time, Unit, Range, Playing };
  using Listener = std::function<void(Change)>;
  void setListener(Listener l) { listener_ = std::move(l); }

  void reset();  // start-up values: range 1-120, film, time 1, nothing highlighted

  MTime current() const { return current_; }
  void setCurrent(const MTime& t);
  MTime minTime() const { return min_; }
  MTime maxTime() const { return max_; }
  MTime animStart() const { return animStart_; }
  MTime animEnd() const { return animEnd_; }
  void setRange(const MTime& min, const MTime& max);
  void setAnimRange(const MTime& start, const MTime& end);

  MTime::Unit uiUnit() const { return unit_; }
  // Keeps frame numbers: the current time and ranges keep their values in the new unit.
  void setUiUnit(MTime::Unit u);

  // Playback: a timer steps the current time by `by` frames at the UI unit's rate (every
  // frame is shown, paced at the scene's frames per second), from the current time towards
  // the end of the playback range (or its start when backward), looping as `loop` says.
  enum class Loop { Once, Continuous, Oscillate };
  TimeState();
  ~TimeState();
  TimeState(const TimeState&) = delete;
  TimeState& operator=(const TimeState&) = delete;
  bool playing() const { return playing_; }
  void setPlaying(bool p);
  void play(bool forward);
  bool forward() const { return forward_; }
  Loop loop() const { return loop_; }
  void setLoop(Loop l) { loop_ = l; }
  double by() const { return by_; }
  void setBy(double by) { by_ = by; }
  // One playback step, as the timer makes it; stops playing at the end of a Once loop.
  void step();
  // True while a playback step changes the time (the views redraw for it even when the
  // step happens inside a command, as `play -wait` makes them).
  bool stepping() const { return stepping_; }
  // Milliseconds between steps at the UI unit's rate.
  int stepInterval() const;

  // Highlighted range [start, end) on the time slider, in UI-unit frames.
  std::optional<std::pair<double, double>> highlight() const { return highlight_; }
  void setHighlight(double start, double end) { highlight_ = std::make_pair(start, end); }
  void clearHighlight() { highlight_.reset(); }

 private:
  void changed(Change c) { if (listener_) listener_(c); }
  MTime current_{1.0, MTime::kFilm}, min_{1.0, MTime::kFilm}, max_{120.0, MTime::kFilm};
  MTime animStart_{1.0, MTime::kFilm}, animEnd_{120.0, MTime::kFilm};
  MTime::Unit unit_ = MTime::kFilm;
  bool playing_ = false;
  bool forward_ = true;
  bool stepping_ = false;
  Loop loop_ = Loop::Continuous;
  double by_ = 1.0;
  std::unique_ptr<QTimer> timer_;
  std::optional<std::pair<double, double>> highlight_;
  Listener listener_;
};

// Unit names as `currentUnit -time` takes and gives them ("film", "ntsc", "24fps", ...).
const char* timeUnitName(MTime::Unit u);
MTime::Unit timeUnitFromName(const std::string& name);  // kInvalid if unknown

}  // namespace mqhost
