// kwMarquillFrame: edits the frames of the active layer of one camera on the host's
// timeline (insert, duplicate, delete, cut, copy, paste, clear, step, move, retime), and
// lists where a layer's frames are.
// Range operations act on the time slider's highlighted range, or on the current frame
// when nothing is highlighted.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QList>
#include <QString>

#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>

#include "commands/command_support.h"
#include "core/command_names.h"

namespace mq {

class BaseNode;
class Frame;

class FrameCommand : public MPxCommand {
 public:
  static constexpr const char* kName = kFrameCommand;
  static void* creator();
  static MSyntax newSyntax();

  FrameCommand();
  ~FrameCommand() override;
  MStatus doIt(const MArgList& args) override;
  MStatus undoIt() override;
  MStatus redoIt() override;
  bool isUndoable() const override;

 private:
  // In the order the flags are tested; the first one given wins.
  enum class Op { None, Insert, Duplicate, Delete, Cut, Copy, Paste, Clear, StepForward, StepBack, Retime, Move, QueryFrames };

  MStatus parse(const MArgList& args);
  MStatus run(BaseNode* node);
  MStatus insert(BaseNode* node);
  MStatus duplicate(BaseNode& node);
  MStatus remove(BaseNode& node);
  MStatus paste(BaseNode& node);
  MStatus step(BaseNode& node);
  MStatus move(BaseNode& node);
  MStatus retime(BaseNode& node);
  MStatus queryFrames(BaseNode& node);
  void undoRemove(BaseNode& node);
  // Takes the frames numbered `numbers` out and puts them back `shift` further on; with
  // any of them missing, all go back unchanged and the result is false.
  bool shiftFrames(BaseNode& node, const std::vector<int>& numbers, std::int64_t shift);
  bool lockedLayer(BaseNode& node) const;

  bool undoable_ = false;
  Op op_ = Op::None;
  bool relative_ = false;
  bool moveToNext_ = false;
  QString camera_;
  int shift_ = 0;
  int layerIndex_ = -1;  // -queryFrames -layerIndex; -1: the active layer
  int createdLayerIndex_ = -1;
  bool createdLayer_ = false;
  std::vector<std::unique_ptr<Frame>> heldFrames_;      // taken out, waiting to be pasted, or the undone duplicate
  std::vector<MTime> addedTimes_;                       // frames -insert and -paste put in
  QList<int> frameNumbers_;                             // -move: in processing order; -retime: before
  MTime previousTime_;
  MTime stepTarget_;  // where a step went, for its redo
  bool stepped_ = false;
  std::vector<std::unique_ptr<Frame>> replacedFrames_;  // frames -paste replaced
  bool prepared_ = false;
  // -insert, -delete: the range [first, last); -move: the block first..last (inclusive);
  // -retime: the snapped block. 64-bit: a range may end one past the last frame number.
  std::int64_t first_ = -1;
  std::int64_t last_ = -1;
  ModelGuard model_;
  ActiveLayers before_;
};

}  // namespace mq
