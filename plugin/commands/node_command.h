// kwMarquillNode: creates the one scene node that owns the drawings (optionally with a
// first layer and frames), says whether it exists and which camera it works on, and asks
// it to follow the active view or rebuild its ghosts.
#pragma once

#include <cstdint>

#include <maya/MDagModifier.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include "core/command_names.h"

namespace mq {

class NodeCommand : public MPxCommand {
 public:
  static constexpr const char* kName = kNodeCommand;
  static void* creator();
  static MSyntax newSyntax();

  NodeCommand();
  ~NodeCommand() override;
  MStatus doIt(const MArgList& args) override;
  MStatus undoIt() override;
  MStatus redoIt() override;
  bool isUndoable() const override;

 private:
  MStatus create();
  void addFirstLayer();

  MDagModifier dagModifier_;
  bool done_ = false;      // the first run succeeded; a redo replays the modifier
  bool undoable_ = false;  // creation runs only
  bool edit_ = false;
  bool query_ = false;
  bool exists_ = false;
  bool refresh_ = false;
  bool refreshGhosting_ = false;
  bool withLayer_ = false;
  bool withFrame_ = false;
  bool queryCamera_ = false;
  MString layerName_;
  MString camera_;
  // The time slider range of -frame, read and weighed before the node is made.
  std::int64_t frameStart_ = 0;
  std::int64_t frameEnd_ = 0;
  int layerState_ = -1;
  MObject transform_;
  MSelectionList savedSelection_;
};

}  // namespace mq
