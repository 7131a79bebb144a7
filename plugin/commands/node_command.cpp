#include "commands/node_command.h"

#include <memory>
#include <vector>

#include <maya/MArgDatabase.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include "commands/command_support.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/frame.h"
#include "model/layer.h"
#include "viewport/base_node.h"

namespace mq {

void* NodeCommand::creator() { return new NodeCommand; }

MSyntax NodeCommand::newSyntax() {
  MSyntax s;
  s.enableEdit(true);
  s.enableQuery(true);
  s.addFlag("-ex", "-exists");
  s.addFlag("-r", "-refresh");
  s.addFlag("-rg", "-refreshGhosting");
  s.addFlag("-l", "-layer");
  s.addFlag("-c", "-camera", MSyntax::kString);
  s.addFlag("-ln", "-layerName", MSyntax::kString);
  s.addFlag("-ls", "-layerState", MSyntax::kUnsigned);
  s.addFlag("-f", "-frame");
  return s;
}

NodeCommand::NodeCommand() = default;
NodeCommand::~NodeCommand() = default;

bool NodeCommand::isUndoable() const { return undoable_; }

MStatus NodeCommand::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  edit_ = db.isEdit();
  query_ = db.isQuery();
  queryCamera_ = query_ && db.isFlagSet("-c");
  if (db.isFlagSet("-ex"))
    exists_ = true;
  else if (db.isFlagSet("-r"))
    refresh_ = true;
  else if (db.isFlagSet("-rg"))
    refreshGhosting_ = true;
  if (db.isFlagSet("-l")) {
    withLayer_ = true;
    if (db.isFlagSet("-c")) db.getFlagArgument("-c", 0, camera_);
    if (db.isFlagSet("-ln")) db.getFlagArgument("-ln", 0, layerName_);
    if (db.isFlagSet("-ls")) {
      layerState_ = readIndex(db, "-ls", 0);
      if (layerState_ > Locked) layerState_ = Anim;
    }
  }
  withFrame_ = db.isFlagSet("-f");
  if (withLayer_ && !edit_ && !query_ && !exists_ && !refresh_ && !refreshGhosting_) {
    // Checked before the node is made, as the other commands check their camera and
    // range before they change anything.
    const QString camera = toQString(camera_);
    if (!camera.isEmpty() && !cameraExists(camera)) {
      logError(QStringLiteral("Camera does not exist: %1").arg(camera));
      return MS::kFailure;
    }
    if (withFrame_ && (!readFrameRange(frameStart_, frameEnd_) || !checkInsertCount(frameEnd_ - frameStart_)))
      return MS::kFailure;
  }
  status = redoIt();
  if (status && undoable_) done_ = true;
  return status;
}

MStatus NodeCommand::redoIt() {
  if (edit_) {
    logError("Invalid edit parameter");
    return MS::kInvalidParameter;
  }
  BaseNode* master = findMasterNode();
  if (query_) {
    if (!queryCamera_) {
      logError("Invalid query parameter");
      return MS::kInvalidParameter;
    }
    if (!master) return MS::kFailure;
    setResult(toMString(master->currentCamera()));
    return MS::kSuccess;
  }
  if (exists_) {
    setResult(master != nullptr);
    return MS::kSuccess;
  }
  if (refresh_ || refreshGhosting_) {
    if (!master) return MS::kFailure;
    if (refresh_)
      master->refreshActiveCamera();
    else
      master->invalidateCurrentCamera();
    return MS::kSuccess;
  }
  undoable_ = true;
  return create();
}

MStatus NodeCommand::create() {
  if (findMasterNode()) {
    logError("Node already exists");
    return MS::kFailure;
  }
  if (!done_) {
    MGlobal::getActiveSelectionList(savedSelection_);
    MStatus status;
    transform_ = dagModifier_.createNode("transform", MObject::kNullObj, &status);
    if (!status) {
      logError("Failed to create transform");
      return MS::kFailure;
    }
    dagModifier_.renameNode(transform_, "marquill");
    const MObject shape = dagModifier_.createNode(BaseNode::kId, transform_, &status);
    if (!status) {
      logError("Failed to create shape");
      return MS::kFailure;
    }
    dagModifier_.renameNode(shape, "marquillShape");
  }
  MStatus status = dagModifier_.doIt();
  if (!status) return status;

  // The drawing lives in camera space: moving the transform would only misplace it.
  MFnDependencyNode transform(transform_);
  for (const char* name : {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ", "scaleX",
                           "scaleY", "scaleZ"}) {
    MStatus found;
    MPlug plug = transform.findPlug(name, false, &found);
    if (!found) continue;
    plug.setKeyable(false);
    plug.setLocked(true);
    plug.setChannelBox(false);
  }
  MGlobal::clearSelectionList();
  // A node brought back by a redo kept its drawings but missed the time changes made while
  // it was out of the scene.
  if (done_) pushTimeToAllNodes();

  if (withLayer_ && !done_) addFirstLayer();
  if (withLayer_) {
    runCommand(QStringLiteral("evalDeferred(\"%1 -rlm\")").arg(kUtilCommand));
    refreshTimelineDisplay();
    if (BaseNode* master = findMasterNode()) pulseSelection(master->thisMObject());
  }
  return MS::kSuccess;
}

void NodeCommand::addFirstLayer() {
  BaseNode* master = findMasterNode();
  if (!master) return;
  QString camera = toQString(camera_);
  if (camera.isEmpty()) camera = activeCameraName();
  if (camera.isEmpty() || master->layerCount(camera) > 0) return;
  const int index = master->addLayer(camera, -1, toQString(layerName_));
  if (index < 0) return;
  if (layerState_ >= 0) master->setLayerState(camera, index, layerState_);
  if (!withFrame_) return;
  std::vector<std::unique_ptr<Frame>> frames;
  for (std::int64_t f = frameStart_; f < frameEnd_; ++f)
    frames.push_back(std::make_unique<Frame>(MTime(static_cast<double>(f), MTime::uiUnit())));
  master->insertFrames(camera, frames);
}

MStatus NodeCommand::undoIt() {
  dagModifier_.undoIt();
  MGlobal::setActiveSelectionList(savedSelection_);
  pushTimeToAllNodes();
  refreshTimelineDisplay();
  clearLayerManagerPanel();
  return MS::kSuccess;
}

}  // namespace mq
