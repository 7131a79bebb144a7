// One layer of one camera: its frames keyed by whole frame number, the frame shown at
// the current time, and the flags composition and drawing look at.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QList>
#include <QString>

#include <maya/MTime.h>

#include "model/frame.h"

namespace mq {

// Files store the integer value.
enum LayerState {
  Anim = 0,
  Static = 1,
  Locked = 2,
};

// "Anim", "Static", "Locked"; an empty string for any other value.
QString LayerStateName(int state);

class Layer {
 public:
  Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer() = default;

  const QString& Name() const { return name_; }
  // For a layer outside any manager: a manager keeps an index of its layers' names, so
  // the layers it holds are renamed through LayerManager::RenameLayer.
  void SetName(const QString& name) { name_ = name; }
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible);
  float Opacity() const { return opacity_; }
  void SetOpacity(float opacity);  // clamped to [0, 1]
  LayerState State() const { return state_; }
  // Stored as given; callers that read outside data check the value first.
  void SetState(LayerState state) { state_ = state; }
  void SetState(int state) { state_ = static_cast<LayerState>(state); }

  // Index of the frame shown at the current time, -1 before the first frame.
  int CurrentIndex() const { return currentIndex_; }
  // To the last frame whose number is at most `frame`; marks the layer dirty if it moved.
  void UpdateCurrentIndex(int frame);
  bool IsDirty() const { return dirty_; }
  void SetDirty() { dirty_ = true; }

  // True if drawing now has a frame to edit: a Static layer's held frame, otherwise a
  // frame exactly at the host's current frame.
  bool HasFrameForEditing() const;
  // Clears dirty. The image of the frame `offset` list positions from the current one;
  // null if the layer is hidden or there is no such frame.
  QImage ImageAt(int offset);
  // The same as the frame itself (whose tiles composition reads too); null when ImageAt
  // gives a null image.
  Frame* ShownFrame(int offset);
  // Replaces the pixels of the current frame and marks the layer dirty; nothing without
  // a current frame.
  void SetCurrentImage(const QImage& image);
  // The frame at `currentIndex + offset`, or null; no flag changes.
  Frame* CurrentFrame(int offset = 0) const;

  // Frame list. Indices are list positions; frames are in strictly increasing number.
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  Frame* FrameAt(int index) const;  // null if out of range; still owned by the layer
  bool HasFrame(int frameNumber) const;
  int IndexOfFrame(int frameNumber) const;  // -1 if none
  int AddFrame(const MTime& time);          // insertion index, or -1 if the number is taken
  int AddFrameAtCurrentTime();
  // Always takes the frame over; a frame whose number is taken, or whose time has no frame
  // number (beyond the int range), is destroyed (-1).
  int InsertFrame(std::unique_ptr<Frame> frame);
  std::unique_ptr<Frame> TakeFrame(const MTime& time);  // null if none

  // Range operations. Each costs one pass over the frames the layer holds (plus the
  // frames handed over), however wide the range: a range of the whole int line costs no
  // more than one of a single frame.
  int CountFramesIn(std::int64_t first, std::int64_t end) const;  // numbers in [first, end)
  // The frames numbered in [first, end), in order.
  std::vector<std::unique_ptr<Frame>> TakeFrames(std::int64_t first, std::int64_t end);
  // The frames with these numbers (any order, repeats allowed), those that exist, in order.
  std::vector<std::unique_ptr<Frame>> TakeFrames(std::vector<int> numbers);
  // Takes every frame over, as InsertFrame would one by one: a frame whose number is
  // taken (by the layer or by an earlier frame of the list) or has none is destroyed.
  // The numbers that went in, ascending.
  std::vector<int> InsertFrames(std::vector<std::unique_ptr<Frame>> frames);
  std::unique_ptr<Frame> TakeFrameAtCurrentTime();
  std::unique_ptr<Frame> CopyFrame(const MTime& time) const;  // compressed copy, or null
  void FrameNumbers(QList<int>& out) const;
  // Renumbers frames in list order without re-sorting or checking; the caller keeps the
  // order strictly increasing and then re-sends the current time.
  void SetFrameNumbers(const QList<int>& numbers);
  Frame* NextFrame(bool wrap) const;      // null if none
  Frame* PreviousFrame(bool wrap) const;  // null if none
  void ClearFrames();

 private:
  QString name_ = QStringLiteral("New Layer");
  bool active_ = false;
  bool visible_ = true;
  float opacity_ = 1.0f;
  LayerState state_ = Anim;
  std::vector<std::unique_ptr<Frame>> frames_;
  int currentIndex_ = -1;
  bool dirty_ = true;
};

}  // namespace mq
