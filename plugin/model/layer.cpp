/*
 * Keeps a layer's frames in one vector sorted by strictly increasing frame number, so lookups are
 * binary searches and bulk changes are single merges. currentIndex_ remembers the position of the
 * last frame at or before the current time; whatever adds or takes frames recomputes it from the
 * host's time, because positions shift under it. SetFrameNumbers is the exception and leaves that
 * to its caller. The dirty flag goes up when what is shown may have changed and comes down when
 * ShownFrame is asked for the picture.
 */
#include "model/layer.h"

#include <algorithm>
#include <iterator>

#include "core/host_interface.h"

namespace mq {

QString LayerStateName(int state) {
  switch (state) {
    case Anim: return QStringLiteral("Anim");
    case Static: return QStringLiteral("Static");
    case Locked: return QStringLiteral("Locked");
    default: return QString();
  }
}

void Layer::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  dirty_ = true;
}

void Layer::SetOpacity(float opacity) {
  // NaN would slip through std::clamp and poison every comparison after it.
  const float clamped = opacity == opacity ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
  if (opacity_ == clamped) return;
  opacity_ = clamped;
  dirty_ = true;
}

// With frames 10, 20 and 30, time 25 finds position 2 and gives index 1 (frame 20); time 5 finds
// position 0 and gives -1.
void Layer::UpdateCurrentIndex(int frame) {
  const auto above = std::upper_bound(
      frames_.begin(), frames_.end(), frame,
      [](int n, const std::unique_ptr<Frame>& f) { return n < f->FrameNumber(); });
  const int index = static_cast<int>(above - frames_.begin()) - 1;
  if (index == currentIndex_) return;
  currentIndex_ = index;
  dirty_ = true;
}

bool Layer::HasFrameForEditing() const {
  if (state_ == Static && currentIndex_ >= 0) return true;
  return HasFrame(currentFrame());
}

QImage Layer::ImageAt(int offset) {
  Frame* frame = ShownFrame(offset);
  return frame ? frame->Image() : QImage();
}

Frame* Layer::ShownFrame(int offset) {
  // Cleared before the visibility test, so a hidden layer or a missing frame also counts as looked
  // at and does not stay dirty.
  dirty_ = false;
  if (!visible_) return nullptr;
  return CurrentFrame(offset);
}

void Layer::SetCurrentImage(const QImage& image) {
  if (currentIndex_ < 0 || currentIndex_ >= FrameCount()) return;
  frames_[static_cast<size_t>(currentIndex_)]->SetImage(image);
  dirty_ = true;
}

Frame* Layer::CurrentFrame(int offset) const {
  // Needed although FrameAt checks its range: before the first frame, -1 plus an offset of 1 would
  // give position 0 and return a frame.
  if (currentIndex_ < 0) return nullptr;
  return FrameAt(currentIndex_ + offset);
}

Frame* Layer::FrameAt(int index) const {
  if (index < 0 || index >= FrameCount()) return nullptr;
  return frames_[static_cast<size_t>(index)].get();
}

bool Layer::HasFrame(int frameNumber) const { return IndexOfFrame(frameNumber) >= 0; }

int Layer::IndexOfFrame(int frameNumber) const {
  const auto it = std::lower_bound(
      frames_.begin(), frames_.end(), frameNumber,
      [](const std::unique_ptr<Frame>& f, int n) { return f->FrameNumber() < n; });
  // The search stops at the first number not below the one asked for, which may be a later frame:
  // with 10 and 20, asking for 15 lands on 20 and must give -1.
  if (it == frames_.end() || (*it)->FrameNumber() != frameNumber) return -1;
  return static_cast<int>(it - frames_.begin());
}

int Layer::AddFrame(const MTime& time) { return InsertFrame(std::make_unique<Frame>(time)); }

int Layer::AddFrameAtCurrentTime() { return AddFrame(currentTime()); }

int Layer::InsertFrame(std::unique_ptr<Frame> frame) {
  int number = 0;
  // A time beyond the int range has no number to be found by, nor to be saved under.
  if (!frame || !FrameNumberOf(frame->Time(), number)) return -1;
  const auto above = std::upper_bound(
      frames_.begin(), frames_.end(), number,
      [](int n, const std::unique_ptr<Frame>& f) { return n < f->FrameNumber(); });
  if (above != frames_.begin() && (*(above - 1))->FrameNumber() == number)
    return -1;  // `frame` is destroyed here
  // Taken before the insert, which invalidates `above`.
  const int index = static_cast<int>(above - frames_.begin());
  frames_.insert(above, std::move(frame));
  UpdateCurrentIndex(currentFrame());
  return index;
}

std::unique_ptr<Frame> Layer::TakeFrame(const MTime& time) {
  const int index = IndexOfFrame(FrameNumberOf(time));
  if (index < 0) return nullptr;
  // Moved out before the erase, which would otherwise destroy the frame with its slot.
  std::unique_ptr<Frame> frame = std::move(frames_[static_cast<size_t>(index)]);
  frames_.erase(frames_.begin() + index);
  UpdateCurrentIndex(currentFrame());
  return frame;
}

namespace {

using FrameList = std::vector<std::unique_ptr<Frame>>;

// The bound is 64-bit so that an exclusive end just past the largest int, or the current frame
// plus one, can be expressed without overflow.
FrameList::const_iterator FirstAtOrAfter(const FrameList& frames, std::int64_t n) {
  return std::lower_bound(frames.begin(), frames.end(), n,
                          [](const std::unique_ptr<Frame>& f, std::int64_t v) { return f->FrameNumber() < v; });
}

}  // namespace

int Layer::CountFramesIn(std::int64_t first, std::int64_t end) const {
  if (first >= end) return 0;
  // The distance between two positions is the count: frames 10, 20 and 30 with [10, 30) give 2 - 0
  // = 2.
  return static_cast<int>(FirstAtOrAfter(frames_, end) - FirstAtOrAfter(frames_, first));
}

std::vector<std::unique_ptr<Frame>> Layer::TakeFrames(std::int64_t first, std::int64_t end) {
  FrameList taken;
  if (first >= end) return taken;
  // FirstAtOrAfter returns const iterators, from which nothing can be moved; the offset is applied
  // to begin() to get mutable ones.
  const auto from = frames_.begin() + (FirstAtOrAfter(frames_, first) - frames_.cbegin());
  const auto to = frames_.begin() + (FirstAtOrAfter(frames_, end) - frames_.cbegin());
  if (from == to) return taken;
  // Moving leaves null pointers in the range, so they must be erased before UpdateCurrentIndex
  // reads frame numbers again.
  taken.assign(std::make_move_iterator(from), std::make_move_iterator(to));
  frames_.erase(from, to);
  UpdateCurrentIndex(currentFrame());
  return taken;
}

std::vector<std::unique_ptr<Frame>> Layer::TakeFrames(std::vector<int> numbers) {
  FrameList taken;
  if (numbers.empty() || frames_.empty()) return taken;
  std::sort(numbers.begin(), numbers.end());
  FrameList kept;
  kept.reserve(frames_.size());
  // Both lists are ascending, so one walk matches them. `wanted` stays on a match, and repeats are
  // skipped at the next frame: for numbers 3, 3, 7 and frames 3, 5, 7, frame 5 steps past both 3s
  // and is kept, then 7 is taken.
  auto wanted = numbers.cbegin();
  for (auto& frame : frames_) {
    const int n = frame->FrameNumber();
    while (wanted != numbers.cend() && *wanted < n) ++wanted;
    if (wanted != numbers.cend() && *wanted == n)
      taken.push_back(std::move(frame));
    else
      kept.push_back(std::move(frame));
  }
  // Done even when nothing was taken: the loop has moved every frame out, and frames_ holds only
  // null pointers until here.
  frames_ = std::move(kept);
  if (!taken.empty()) UpdateCurrentIndex(currentFrame());
  return taken;
}

std::vector<int> Layer::InsertFrames(std::vector<std::unique_ptr<Frame>> frames) {
  struct Incoming {
    int number;
    std::unique_ptr<Frame> frame;
  };
  std::vector<Incoming> incoming;
  incoming.reserve(frames.size());
  for (auto& frame : frames) {
    int number = 0;
    if (frame && FrameNumberOf(frame->Time(), number)) incoming.push_back({number, std::move(frame)});
  }
  frames.clear();  // whatever has no number is destroyed here
  // Stable, so that of two frames with one number the earlier one goes in, as it would
  // one at a time.
  std::stable_sort(incoming.begin(), incoming.end(),
                   [](const Incoming& a, const Incoming& b) { return a.number < b.number; });

  std::vector<int> added;
  if (incoming.empty()) return added;
  FrameList merged;
  merged.reserve(frames_.size() + incoming.size());
  // A merge of two ascending lists, where the layer's own frame wins a tie. With 10 and 20 in the
  // layer and 10, 15, 15 coming in, 10 meets the layer's frame, the first 15 goes in, the second
  // equals added.back(), and the result is 10, 15, 20.
  auto have = frames_.begin();
  for (Incoming& in : incoming) {
    while (have != frames_.end() && (*have)->FrameNumber() < in.number) merged.push_back(std::move(*have++));
    const bool taken = (have != frames_.end() && (*have)->FrameNumber() == in.number) ||
                       (!added.empty() && added.back() == in.number);
    if (taken) continue;  // destroyed with `incoming`
    added.push_back(in.number);
    merged.push_back(std::move(in.frame));
  }
  while (have != frames_.end()) merged.push_back(std::move(*have++));
  // Needed even if no frame went in, since the layer's own frames now live in `merged`.
  frames_ = std::move(merged);
  if (!added.empty()) UpdateCurrentIndex(currentFrame());
  return added;
}

std::unique_ptr<Frame> Layer::TakeFrameAtCurrentTime() { return TakeFrame(currentTime()); }

std::unique_ptr<Frame> Layer::CopyFrame(const MTime& time) const {
  const int index = IndexOfFrame(FrameNumberOf(time));
  if (index < 0) return nullptr;
  return std::make_unique<Frame>(*frames_[static_cast<size_t>(index)]);
}

void Layer::FrameNumbers(QList<int>& out) const {
  out.clear();
  out.reserve(FrameCount());
  for (const auto& frame : frames_) out.append(frame->FrameNumber());
}

void Layer::SetFrameNumbers(const QList<int>& numbers) {
  // The shorter list decides; frames beyond the given numbers keep theirs.
  const int count = std::min(FrameCount(), numbers.size());
  for (int i = 0; i < count; ++i) frames_[static_cast<size_t>(i)]->SetFrameNumber(numbers[i]);
}

Frame* Layer::NextFrame(bool wrap) const {
  // Searches from the host's current frame, not from currentIndex_, for a number strictly after
  // it. With frames 10 and 20, time 10 gives 20, and time 20 gives null or, wrapping, 10.
  const auto next = FirstAtOrAfter(frames_, std::int64_t{currentFrame()} + 1);
  if (next != frames_.end()) return next->get();
  return wrap && !frames_.empty() ? frames_.front().get() : nullptr;
}

Frame* Layer::PreviousFrame(bool wrap) const {
  const auto atOrAfter = FirstAtOrAfter(frames_, currentFrame());
  // The frame just before the first one at or after the current time is strictly earlier, so a
  // frame exactly at the current time is never its own predecessor, except by wrapping when it is
  // the only one.
  if (atOrAfter != frames_.begin()) return (atOrAfter - 1)->get();
  return wrap && !frames_.empty() ? frames_.back().get() : nullptr;
}

void Layer::ClearFrames() {
  frames_.clear();
  // Nothing is shown any more; an index into an empty list would be a dangling promise.
  currentIndex_ = -1;
  dirty_ = true;
}

}  // namespace mq
