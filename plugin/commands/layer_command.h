// kwMarquillLayer: the one way to change a camera's layer list (add, insert, delete,
// reorder, move to another camera, rename, show, opacity, state, active layer) and to
// query it. Layers are addressed by camera and zero-based index.
#pragma once

#include <memory>
#include <vector>

#include <QString>

#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include "commands/command_support.h"
#include "core/command_names.h"

namespace mq {

class BaseNode;
class Layer;

class LayerCommand : public MPxCommand {
 public:
  static constexpr const char* kName = kLayerCommand;
  static void* creator();
  static MSyntax newSyntax();

  LayerCommand();
  ~LayerCommand() override;
  MStatus doIt(const MArgList& args) override;
  MStatus undoIt() override;
  MStatus redoIt() override;
  bool isUndoable() const override;

 private:
  // In the order the flags are tested; the first one given wins.
  enum class Op {
    None, Active, Count, Add, Insert, Delete, DeleteAll, Move, MoveAll, EditName, QueryName,
    EditVis, QueryVis, EditOpacity, QueryOpacity, EditState, QueryState, Import,
  };

  MStatus parse(const MArgList& args);
  MStatus run(BaseNode* node);
  MStatus insertLayer(BaseNode& node);
  MStatus importSequence(BaseNode& node);
  MStatus moveLayer(BaseNode& node);
  MStatus moveAll(BaseNode& node);
  MStatus swapProperty(BaseNode& node);
  MStatus queryProperty(BaseNode& node);
  bool layerMissing(BaseNode& node, int index) const;

  bool edit_ = false;
  bool query_ = false;
  bool undoable_ = false;
  Op op_ = Op::None;
  QString camera_;
  QString name_;         // -name of -addLayer and -insert
  QString otherCamera_;  // -newCamera of -move; the destination of -moveAll
  int index_ = 0;        // the layer index of most flags; the new layer's index after -add / -insert
  int position_ = -1;    // -insert position; -move target (the index reached, after a run); -moveAll: the destination's count before
  int layerState_ = -1;  // -layerState of -addLayer
  // -editName / -editVis / -editOpacity / -editState: the value to write; after a run, the one it replaced.
  QString swapName_;
  bool swapVisible_ = false;
  float swapOpacity_ = 0.0f;
  int swapState_ = 0;
  // -addLayer: the camera current before, and its active layer, made active again by undo.
  QString previousCamera_;
  int previousActive_ = -1;
  // -move -newCamera and -moveAll: whether the source camera was current, its active index.
  bool sourceWasCurrent_ = false;
  int sourceActive_ = -1;
  QString importPath_, importName_;
  // -delete, -deleteAll: owned until undo; -importReviewdeck: the imported layer, owned from undo to redo.
  std::vector<std::unique_ptr<Layer>> removedLayers_;
  ModelGuard model_;
  ActiveLayers before_;
};

}  // namespace mq
