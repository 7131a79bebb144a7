#pragma once

#include <maya/MTypes.h>

#include <maya/MStatus.h>
#include <maya/MTime.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MAnimControl {
 public:
  enum PlaybackMode { kPlaybackOnce, kPlaybackLoop, kPlaybackOscillate };

  static MTime currentTime();
  static MStatus setCurrentTime(const MTime& time);
  static MTime minTime();
  static MTime maxTime();
  static MStatus setMinTime(MTime time);
  static MStatus setMaxTime(MTime time);
  static MStatus setMinMaxTime(MTime min, MTime max);
  static MTime animationStartTime();
  static MTime animationEndTime();
  static MStatus setAnimationStartTime(MTime time);
  static MStatus setAnimationEndTime(MTime time);
  static bool isPlaying();
  static MStatus playForward();
  static MStatus stop();
};

OPENMAYA_NAMESPACE_CLOSE
