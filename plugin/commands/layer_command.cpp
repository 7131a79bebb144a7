#include "commands/layer_command.h"

#include <optional>

#include <maya/MArgDatabase.h>

#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/image_sequence.h"
#include "model/layer.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

// Layer states beyond Locked are not states; a new layer then takes Anim.
int stateOrAnim(int state) { return state > Locked ? Anim : state; }

}  // namespace

void* LayerCommand::creator() { return new LayerCommand; }

MSyntax LayerCommand::newSyntax() {
  MSyntax s;
  s.enableEdit(true);
  s.enableQuery(true);
  s.setObjectType(MSyntax::kStringObjects, 1);
  s.addFlag("-act", "-active", MSyntax::kUnsigned);
  s.addFlag("-cnt", "-count");
  s.addFlag("-add", "-addLayer");
  s.addFlag("-ins", "-insert", MSyntax::kLong);
  s.addFlag("-del", "-delete", MSyntax::kUnsigned);
  s.addFlag("-da", "-deleteAll");
  s.addFlag("-mv", "-move", MSyntax::kUnsigned, MSyntax::kLong);
  s.addFlag("-mva", "-moveAll", MSyntax::kString);
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-nc", "-newCamera", MSyntax::kString);
  s.addFlag("-en", "-editName", MSyntax::kString, MSyntax::kUnsigned);
  s.addFlag("-qn", "-queryName", MSyntax::kUnsigned);
  s.addFlag("-ev", "-editVis", MSyntax::kBoolean, MSyntax::kUnsigned);
  s.addFlag("-qv", "-queryVis", MSyntax::kUnsigned);
  s.addFlag("-eo", "-editOpacity", MSyntax::kDouble, MSyntax::kUnsigned);
  s.addFlag("-qo", "-queryOpacity", MSyntax::kUnsigned);
  s.addFlag("-es", "-editState", MSyntax::kUnsigned, MSyntax::kUnsigned);
  s.addFlag("-qs", "-queryState", MSyntax::kUnsigned);
  s.addFlag("-ls", "-layerState", MSyntax::kUnsigned);
  s.addFlag("-ird", "-importReviewdeck", MSyntax::kString, MSyntax::kString);
  return s;
}

LayerCommand::LayerCommand() = default;
LayerCommand::~LayerCommand() = default;

bool LayerCommand::isUndoable() const { return undoable_; }

MStatus LayerCommand::parse(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  edit_ = db.isEdit();
  query_ = db.isQuery();
  status = readCameraObject(db, camera_);
  if (!status) return status;

  auto text = [&db](const char* flag, unsigned int i) {
    MString value;
    db.getFlagArgument(flag, i, value);
    return toQString(value);
  };
  if (db.isFlagSet("-act")) {
    op_ = Op::Active;
    if (!query_) index_ = readIndex(db, "-act", 0);
  } else if (db.isFlagSet("-cnt")) {
    op_ = Op::Count;
  } else if (db.isFlagSet("-add")) {
    op_ = Op::Add;
    if (db.isFlagSet("-ls")) layerState_ = stateOrAnim(readIndex(db, "-ls", 0));
  } else if (db.isFlagSet("-ins")) {
    op_ = Op::Insert;
    db.getFlagArgument("-ins", 0, position_);
  } else if (db.isFlagSet("-del")) {
    op_ = Op::Delete;
    index_ = readIndex(db, "-del", 0);
  } else if (db.isFlagSet("-da")) {
    op_ = Op::DeleteAll;
  } else if (db.isFlagSet("-mv")) {
    op_ = Op::Move;
    index_ = readIndex(db, "-mv", 0);
    db.getFlagArgument("-mv", 1, position_);
    if (db.isFlagSet("-nc")) otherCamera_ = text("-nc", 0);
  } else if (db.isFlagSet("-mva")) {
    op_ = Op::MoveAll;
    otherCamera_ = text("-mva", 0);
  } else if (db.isFlagSet("-en")) {
    op_ = Op::EditName;
    swapName_ = text("-en", 0);
    index_ = readIndex(db, "-en", 1);
  } else if (db.isFlagSet("-qn")) {
    op_ = Op::QueryName;
    index_ = readIndex(db, "-qn", 0);
  } else if (db.isFlagSet("-ev")) {
    op_ = Op::EditVis;
    db.getFlagArgument("-ev", 0, swapVisible_);
    index_ = readIndex(db, "-ev", 1);
  } else if (db.isFlagSet("-qv")) {
    op_ = Op::QueryVis;
    index_ = readIndex(db, "-qv", 0);
  } else if (db.isFlagSet("-eo")) {
    op_ = Op::EditOpacity;
    double opacity = 0.0;
    db.getFlagArgument("-eo", 0, opacity);
    swapOpacity_ = static_cast<float>(opacity);
    index_ = readIndex(db, "-eo", 1);
  } else if (db.isFlagSet("-qo")) {
    op_ = Op::QueryOpacity;
    index_ = readIndex(db, "-qo", 0);
  } else if (db.isFlagSet("-es")) {
    op_ = Op::EditState;
    swapState_ = readIndex(db, "-es", 0);
    index_ = readIndex(db, "-es", 1);
  } else if (db.isFlagSet("-qs")) {
    op_ = Op::QueryState;
    index_ = readIndex(db, "-qs", 0);
  } else if (db.isFlagSet("-ird")) {
    op_ = Op::Import;
    importPath_ = text("-ird", 0);
    importName_ = text("-ird", 1);
  }
  if ((op_ == Op::Add || op_ == Op::Insert) && db.isFlagSet("-n")) name_ = text("-n", 0);
  return MS::kSuccess;
}

MStatus LayerCommand::doIt(const MArgList& args) {
  MStatus status = parse(args);
  if (!status) return status;
  BaseNode* node = findMasterNode();
  if (!node && op_ != Op::Add && op_ != Op::Insert) {
    logError("Node not found");
    return MS::kFailure;
  }
  return run(node);
}

MStatus LayerCommand::redoIt() {
  BaseNode* node = model_.node();
  if (!node) return MS::kFailure;
  return run(node);
}

bool LayerCommand::layerMissing(BaseNode& node, int index) const {
  if (node.layerExists(camera_, index)) return false;
  logError(QStringLiteral("Layer does not exist for camera (index): %1 (%2)").arg(camera_).arg(index));
  return true;
}

MStatus LayerCommand::run(BaseNode* node) {
  if (edit_) {
    if (op_ != Op::Active) {
      logError("Invalid edit parameter");
      return MS::kInvalidParameter;
    }
  } else if (query_) {
    if (op_ != Op::Active) {
      logError("Invalid query parameter");
      return MS::kInvalidParameter;
    }
    setResult(node->activeLayerIndex(camera_));
    return MS::kSuccess;
  } else if (op_ == Op::None || op_ == Op::Active) {
    // -active is an edit or a query; on its own it names nothing to do.
    logError("Invalid command parameters");
    return MS::kInvalidParameter;
  }

  switch (op_) {
    case Op::Count:
      setResult(node->layerCount(camera_));
      return MS::kSuccess;
    case Op::QueryName:
    case Op::QueryVis:
    case Op::QueryOpacity:
    case Op::QueryState:
      return queryProperty(*node);
    default:
      break;
  }

  // Everything below changes the drawings.
  undoable_ = true;
  if (!node) {
    logError(op_ == Op::Add ? "Failed to add layer. Node does not exist."
                            : "Failed to insert layer. Node does not exist.");
    return MS::kFailure;
  }
  if (!model_.remembered()) model_.remember(*node);
  before_.capture(*node, {camera_, otherCamera_, node->currentCamera()});

  switch (op_) {
    case Op::Active: {
      const QString current = node->currentCamera();
      if (camera_ == current && index_ == node->activeLayerIndex(current)) return MS::kFailure;
      if (!node->setActiveLayer(camera_, index_, true)) return MS::kFailure;
      setResult(index_);
      return MS::kSuccess;
    }
    case Op::Add: {
      previousCamera_ = node->currentCamera();
      previousActive_ = node->activeLayerIndex(previousCamera_);
      position_ = -1;
      MStatus status = insertLayer(*node);
      if (status) node->setActiveLayer(camera_, index_, true);
      return status;
    }
    case Op::Insert:
      return insertLayer(*node);
    case Op::Delete: {
      removedLayers_.clear();
      std::unique_ptr<Layer> layer = node->takeLayer(camera_, index_);
      if (!layer) return MS::kFailure;
      removedLayers_.push_back(std::move(layer));
      return MS::kSuccess;
    }
    case Op::DeleteAll:
      node->takeAllLayers(camera_, removedLayers_);
      return MS::kSuccess;
    case Op::Move:
      return moveLayer(*node);
    case Op::MoveAll:
      return moveAll(*node);
    case Op::EditName:
    case Op::EditVis:
    case Op::EditOpacity:
    case Op::EditState:
      return swapProperty(*node);
    case Op::Import:
      return importSequence(*node);
    default:
      return MS::kFailure;
  }
}

MStatus LayerCommand::insertLayer(BaseNode& node) {
  const int index = node.addLayer(camera_, position_, name_);
  if (index < 0) return MS::kFailure;
  index_ = index;
  if (layerState_ >= 0) node.setLayerState(camera_, index, layerState_);
  setResult(index);
  return MS::kSuccess;
}

MStatus LayerCommand::importSequence(BaseNode& node) {
  std::unique_ptr<Layer> layer;
  if (!removedLayers_.empty()) {
    layer = std::move(removedLayers_.front());
    removedLayers_.clear();
  } else {
    // Everything is read and checked before the model is touched, so a refused file
    // leaves the scene as it was.
    std::vector<SequenceFile> files;
    std::vector<std::unique_ptr<Frame>> frames;
    QString error;
    const std::function<bool(int, int)>& progress = uiLinks().importProgress;
    if (!FindImageSequence(importPath_, currentFrame(), files, error) ||
        !LoadImageSequence(files, frames, error, progress)) {
      logError(error);
      return MS::kFailure;
    }
    layer = std::make_unique<Layer>();
    std::shared_ptr<LayerManager> manager = node.layerManager();
    layer->SetName(manager ? manager->UniqueLayerName(importName_) : importName_);
    for (std::unique_ptr<Frame>& frame : frames) layer->InsertFrame(std::move(frame));
  }
  layer->UpdateCurrentIndex(currentFrame());
  const int index = node.insertLayer(camera_, -1, std::move(layer));
  if (index < 0) return MS::kFailure;
  index_ = index;
  node.setActiveLayer(camera_, index, true);
  setResult(index);
  return MS::kSuccess;
}

MStatus LayerCommand::moveLayer(BaseNode& node) {
  int reached = -1;
  if (!otherCamera_.isEmpty()) {
    sourceActive_ = node.activeLayerIndex(camera_);
    sourceWasCurrent_ = node.currentCamera() == camera_;
    reached = node.moveLayerToCamera(camera_, index_, otherCamera_, position_);
    if (reached >= 0 && sourceWasCurrent_ && sourceActive_ == index_) node.setActiveLayer(otherCamera_, reached, true);
  } else {
    reached = node.moveLayer(camera_, index_, position_);
  }
  if (reached < 0) return MS::kFailure;
  position_ = reached;
  setResult(reached);
  return MS::kSuccess;
}

MStatus LayerCommand::moveAll(BaseNode& node) {
  const QString& destination = otherCamera_;
  if (!cameraExists(destination)) {
    logError(QStringLiteral("Camera does not exist: %1").arg(destination));
    return MS::kFailure;
  }
  const int count = node.layerCount(camera_);
  // Moving a camera's layers onto itself would only clear their active marks.
  if (count == 0 || destination == camera_) return MS::kFailure;
  sourceActive_ = node.activeLayerIndex(camera_);
  position_ = node.layerCount(destination);
  {
    const std::shared_ptr<LayerManager> manager = node.layerManager();
    std::optional<LayerManager::RefreshHold> hold;
    if (manager) hold.emplace(*manager);
    for (int k = count - 1; k >= 0; --k) node.moveLayerToCamera(camera_, k, destination, position_);
  }
  sourceWasCurrent_ = node.currentCamera() == camera_;
  if (sourceWasCurrent_ && sourceActive_ >= 0) node.setActiveLayer(destination, sourceActive_ + position_, true);
  return MS::kSuccess;
}

MStatus LayerCommand::swapProperty(BaseNode& node) {
  if (op_ == Op::EditState && swapState_ > Locked) {
    logError(QStringLiteral("Invalid state value: %1").arg(swapState_));
    return MS::kFailure;
  }
  if (layerMissing(node, index_)) return MS::kFailure;
  switch (op_) {
    case Op::EditName: {
      const QString old = node.layerName(camera_, index_);
      node.renameLayer(camera_, index_, swapName_);
      swapName_ = old;
      break;
    }
    case Op::EditVis: {
      const bool old = node.layerVisible(camera_, index_);
      node.setLayerVisible(camera_, index_, swapVisible_);
      swapVisible_ = old;
      break;
    }
    case Op::EditOpacity: {
      const float old = node.layerOpacity(camera_, index_);
      node.setLayerOpacity(camera_, index_, swapOpacity_);
      swapOpacity_ = old;
      break;
    }
    default: {
      const int old = node.layerState(camera_, index_);
      node.setLayerState(camera_, index_, swapState_);
      swapState_ = old;
      break;
    }
  }
  return MS::kSuccess;
}

MStatus LayerCommand::queryProperty(BaseNode& node) {
  if (layerMissing(node, index_)) return MS::kFailure;
  switch (op_) {
    case Op::QueryName:
      setResult(toMString(node.layerName(camera_, index_)));
      break;
    case Op::QueryVis:
      setResult(node.layerVisible(camera_, index_));
      break;
    case Op::QueryOpacity:
      setResult(static_cast<double>(node.layerOpacity(camera_, index_)));
      break;
    default:
      setResult(node.layerState(camera_, index_));
      break;
  }
  return MS::kSuccess;
}

MStatus LayerCommand::undoIt() {
  BaseNode* node = model_.node();
  if (!node) return MS::kFailure;
  MStatus status = MS::kSuccess;
  switch (op_) {
    case Op::Active:
      break;  // putting the active layers back below is the whole undo
    case Op::Import: {
      // Held for redo, which puts back these very frames rather than reading the files again.
      std::unique_ptr<Layer> layer = node->takeLayer(camera_, index_);
      if (!layer) return MS::kFailure;
      removedLayers_.clear();
      removedLayers_.push_back(std::move(layer));
      break;
    }
    case Op::Add:
    case Op::Insert:
      if (!node->takeLayer(camera_, index_)) status = MS::kFailure;
      if (op_ == Op::Add && previousActive_ >= 0) node->setActiveLayer(previousCamera_, previousActive_, true);
      break;
    case Op::Delete:
      if (removedLayers_.empty() || node->insertLayer(camera_, index_, std::move(removedLayers_.front())) < 0)
        status = MS::kFailure;
      removedLayers_.clear();
      break;
    case Op::DeleteAll:
      for (size_t i = 0; i < removedLayers_.size(); ++i) {
        if (node->insertLayer(camera_, static_cast<int>(i), std::move(removedLayers_[i])) < 0) {
          status = MS::kFailure;
          break;
        }
      }
      removedLayers_.clear();
      break;
    case Op::Move: {
      int reached = -1;
      if (!otherCamera_.isEmpty()) {
        const bool otherWasCurrent = node->currentCamera() == otherCamera_;
        const int otherActive = node->activeLayerIndex(otherCamera_);
        reached = node->moveLayerToCamera(otherCamera_, position_, camera_, index_);
        if (reached >= 0 && otherWasCurrent && otherActive == position_) node->setActiveLayer(camera_, reached, true);
      } else {
        reached = node->moveLayer(camera_, position_, index_);
      }
      if (reached < 0) return MS::kFailure;
      setResult(reached);
      break;
    }
    case Op::MoveAll: {
      const int count = node->layerCount(otherCamera_);
      if (count == 0) return MS::kFailure;
      {
        const std::shared_ptr<LayerManager> manager = node->layerManager();
        std::optional<LayerManager::RefreshHold> hold;
        if (manager) hold.emplace(*manager);
        for (int k = count - 1; k >= position_; --k) node->moveLayerToCamera(otherCamera_, k, camera_, 0);
      }
      if (sourceActive_ >= 0) node->setActiveLayer(camera_, sourceActive_, sourceWasCurrent_);
      break;
    }
    case Op::EditName:
    case Op::EditVis:
    case Op::EditOpacity:
    case Op::EditState:
      return swapProperty(*node);
    default:
      return MS::kFailure;
  }
  before_.restore(*node);
  return status;
}

}  // namespace mq
