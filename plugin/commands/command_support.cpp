#include "commands/command_support.h"

#include <climits>
#include <cmath>

#include <maya/MDoubleArray.h>
#include <maya/MQtUtil.h>
#include <maya/MStringArray.h>

#include "core/frame_numbers.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/layer_manager.h"
#include "viewport/base_node.h"

namespace mq {

QString toQString(const MString& text) { return MQtUtil::toQString(text); }
MString toMString(const QString& text) { return MQtUtil::toMString(text); }

MStatus readCameraObject(const MArgDatabase& args, QString& camera) {
  MStringArray objects;
  args.getObjects(objects);
  if (objects.length() > 0) {
    camera = toQString(objects[0]);
    if (!cameraExists(camera)) {
      logError(QStringLiteral("Camera does not exist: %1").arg(camera));
      return MS::kFailure;
    }
    return MS::kSuccess;
  }
  camera = activeCameraName();
  if (camera.isEmpty()) {
    logError("Camera not specified");
    return MS::kFailure;
  }
  return MS::kSuccess;
}

int readIndex(const MArgDatabase& args, const char* flag, unsigned int position) {
  unsigned int value = 0;
  args.getFlagArgument(flag, position, value);
  return value > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

bool readFrameRange(std::int64_t& first, std::int64_t& end) {
  MDoubleArray range;
  timeSliderRange(range);  // false also for an empty highlight, which is still a range
  if (range.length() < 2) {
    first = end = currentFrame();
    return true;
  }
  // The start is a frame of the range; the end only bounds it.
  int a = 0;
  std::int64_t b = 0;
  if (!ToFrameNumber(range[0], a)) {
    logError(FrameOutOfRangeMessage(std::trunc(range[0])));
    return false;
  }
  if (!ToRangeEnd(range[1], b)) {
    logError(FrameOutOfRangeMessage(std::trunc(range[1])));
    return false;
  }
  first = a;
  end = b;
  return true;
}

bool checkInsertCount(std::int64_t count) {
  if (count <= kMaxInsertedFrames) return true;
  logError(QStringLiteral("Too many frames to insert: %1 (at most %2 at once)").arg(count).arg(kMaxInsertedFrames));
  return false;
}

void ModelGuard::remember(BaseNode& node) {
  model_ = node.layerManager();
  remembered_ = true;
}

BaseNode* ModelGuard::node() const {
  BaseNode* node = findMasterNode();
  if (!node) return nullptr;
  const std::shared_ptr<LayerManager> model = model_.lock();
  if (!model || node->layerManager() != model) return nullptr;
  return node;
}

void ActiveLayers::capture(BaseNode& node, const QStringList& cameras) {
  current_ = node.currentCamera();
  active_.clear();
  for (const QString& camera : cameras) {
    bool seen = false;
    for (const auto& entry : active_) seen = seen || entry.first == camera;
    if (!seen) active_.emplace_back(camera, node.activeLayerIndex(camera));
  }
}

void ActiveLayers::restore(BaseNode& node) const {
  for (const auto& [camera, index] : active_) {
    const int count = node.layerCount(camera);
    // Setting the index even when it reads the same leaves exactly one layer marked:
    // a layer put back keeps its own mark next to the one its neighbour took over.
    if ((index >= 0 && index < count) || (index < 0 && count == 0)) node.setActiveLayer(camera, index, false);
  }
  if (node.currentCamera() != current_) {
    if (std::shared_ptr<LayerManager> model = node.layerManager()) model->SetCurrentCamera(current_);
    refreshTimelineDisplay();
  }
}

}  // namespace mq
