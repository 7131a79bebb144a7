// What the decoded-canvas budget asks of a layer manager: which frames are decoded and
// which of them the display cannot do without.
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace mq {

qint64 LayerManager::WorkingBytes() const {
  qint64 total = 0;
  for (const auto& entry : compositeByCamera_)
    if (entry.second) total += entry.second->sizeInBytes();
  // A null QImage reports zero bytes, so images not made yet add nothing and need no test.
  for (const QImage* image : {&strokeImage_, &selectionImage_, &selectionClipboard_, &ghostPrevImage_, &ghostImage_,
                              &composeBase_})
    total += image->sizeInBytes();
  return total;
}

// The pointers are borrowed: the layers keep ownership, so use them before any frame is removed.
void LayerManager::DecodedFrames(std::vector<Frame*>& out) const {
  for (const auto& entry : layersByCamera_)
    for (const auto& layer : entry.second)
      for (int i = 0, n = layer->FrameCount(); i < n; ++i) {
        Frame* frame = layer->FrameAt(i);
        if (frame->IsDecoded()) out.push_back(frame);
      }
}

// A frame can be appended twice: a stroke on the current camera's visible active layer adds its
// frame in the first loop and again at the end.
void LayerManager::NeededFrames(std::vector<const Frame*>& out) const {
  if (const LayerList* layers = FindLayers(currentCamera_)) {
    for (const auto& layer : *layers)
      if (layer->IsVisible())
        if (const Frame* frame = layer->CurrentFrame(0)) out.push_back(frame);
    // Wider than what ComposeAll decodes, since neither a hidden active layer nor playback drops
    // the ghosts here. Counts of 2 and 1 ask for offsets -1, -2 and 1.
    if (Layer* active = ActiveLayer(currentCamera_)) {
      const Preferences& p = prefs();
      if (p.ghostPrev)
        for (int i = 1; i <= p.ghostPrevCount; ++i)
          if (const Frame* frame = active->CurrentFrame(-i)) out.push_back(frame);
      if (p.ghostNext)
        for (int i = 1; i <= p.ghostNextCount; ++i)
          if (const Frame* frame = active->CurrentFrame(i)) out.push_back(frame);
    }
  }
  // The stroke's camera need not be the current one, and its layer may be hidden, so the loop
  // above can miss this frame.
  if (stroke_)
    if (Layer* layer = ActiveLayer(strokeCamera_))
      if (const Frame* frame = layer->CurrentFrame(0)) out.push_back(frame);
}

}  // namespace mq
