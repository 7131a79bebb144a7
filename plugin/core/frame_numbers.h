// Frame numbers are ints (the byte form of the drawings stores them in 32 bits), while the
// host hands out times, ranges and amounts as doubles or ints that arithmetic can carry
// past that range. Everything that turns a time into a frame number, or adds to one, goes
// through these checks, so no conversion or sum ever leaves the range unnoticed.
#pragma once

#include <climits>
#include <cstdint>

#include <QString>

namespace mq {

constexpr std::int64_t kFirstFrameNumber = INT_MIN;
constexpr std::int64_t kLastFrameNumber = INT_MAX;

constexpr bool IsFrameNumber(std::int64_t n) { return n >= kFirstFrameNumber && n <= kLastFrameNumber; }

// A time value in frames, truncated toward zero, when that is a frame number; false for
// anything beyond the range, and for NaN.
inline bool ToFrameNumber(double frames, int& out) {
  if (!(frames > -2147483649.0 && frames < 2147483648.0)) return false;
  out = static_cast<int>(frames);
  return true;
}

// The same, saturated at the ends of the range (NaN as the first frame): for queries, to
// which a time beyond every frame number is simply before or after all frames.
inline int SaturatedFrameNumber(double frames) {
  int n = 0;
  if (ToFrameNumber(frames, n)) return n;
  return frames > 0 ? INT_MAX : INT_MIN;
}

// A range end [first, end) in whole frames: end may be one past the last frame number.
constexpr bool IsRangeEnd(std::int64_t n) { return n >= kFirstFrameNumber && n <= kLastFrameNumber + 1; }

// Whole frames of a value (truncated) as a 64-bit number; false beyond what a range end
// can be, and for NaN.
inline bool ToRangeEnd(double frames, std::int64_t& out) {
  if (!(frames > -2147483649.0 && frames < 2147483649.0)) return false;
  out = static_cast<std::int64_t>(frames);
  return IsRangeEnd(out);
}

// Whole frames of a value (truncated) as a 64-bit number, for offsets and sums on their
// way to being checked; false for NaN and for magnitudes no frame arithmetic produces.
inline bool ToWholeFrames(double frames, std::int64_t& out) {
  if (!(frames > -9.0e15 && frames < 9.0e15)) return false;
  out = static_cast<std::int64_t>(frames);
  return true;
}

// A value the way a message shows it: whole numbers in full, anything else in short form.
inline QString FrameValueText(double value) {
  if (value == value && value > -1e18 && value < 1e18 && value == static_cast<double>(static_cast<std::int64_t>(value)))
    return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', 6);
}

// "Frame time out of range: %1 (frame numbers run from ... to ...)".
inline QString FrameOutOfRangeMessage(const QString& value) {
  return QStringLiteral("Frame time out of range: %1 (frame numbers run from %2 to %3)")
      .arg(value)
      .arg(kFirstFrameNumber)
      .arg(kLastFrameNumber);
}
inline QString FrameOutOfRangeMessage(double value) { return FrameOutOfRangeMessage(FrameValueText(value)); }
inline QString FrameOutOfRangeMessage(std::int64_t value) { return FrameOutOfRangeMessage(QString::number(value)); }

}  // namespace mq
