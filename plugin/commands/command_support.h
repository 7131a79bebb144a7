// What the plug-in's commands share: reading the camera object, the time slider range,
// and the two guards every undo and redo go through (the model is still the one the
// command changed; the active layers and current camera come back as they were).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include <maya/MArgDatabase.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace mq {

class BaseNode;
class LayerManager;

QString toQString(const MString& text);
MString toMString(const QString& text);

// The command's camera object: the first object when one is given (it must be a camera),
// otherwise the active view's camera. Failure, with the message, when it is not a camera
// or there is none.
MStatus readCameraObject(const MArgDatabase& args, QString& camera);

// An unsigned flag argument as an index; values beyond int name no layer anyway.
int readIndex(const MArgDatabase& args, const char* flag, unsigned int position);

// The time slider range [first, end) in whole frames (truncated); `end` may lie one past
// the last frame number. With nothing highlighted the host reports the current frame
// alone; a failed query gives an empty range. False, with the message, when either end
// lies beyond the frame numbers (the range is then left as it was).
bool readFrameRange(std::int64_t& first, std::int64_t& end);

// The most frames one insert over a range may add. Every inserted frame is a drawing of
// its own that is kept, shown on the time slider and saved (a blank canvas costs a PNG
// in the file), so a range wider than any shot is a slip of the selection, not a request:
// it is refused before anything changes rather than left half-done.
constexpr std::int64_t kMaxInsertedFrames = 10000;
// False, with the message, when `count` new frames are more than one insert may add.
bool checkInsertCount(std::int64_t count);

// Remembers which layer model a command changed, so that its undo and redo act only on
// that model: a scene opened in between (or a node deleted and made anew) brings another
// model, whose layers and frames are not the ones the command's data describes.
class ModelGuard {
 public:
  void remember(BaseNode& node);
  bool remembered() const { return remembered_; }
  // The master node if it still holds the remembered model; null otherwise.
  BaseNode* node() const;

 private:
  std::weak_ptr<LayerManager> model_;
  bool remembered_ = false;
};

// The saved selection state of the layer model: the current camera and the active
// layer of some cameras. An undo that takes layers out and puts them back can otherwise
// leave a different layer active (removing an active layer activates its neighbour;
// putting it back activates nothing) or another camera current (a first layer makes its
// camera current).
class ActiveLayers {
 public:
  void capture(BaseNode& node, const QStringList& cameras);
  void restore(BaseNode& node) const;

 private:
  QString current_;
  std::vector<std::pair<QString, int>> active_;
};

}  // namespace mq
