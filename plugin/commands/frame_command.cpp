#include "commands/frame_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <maya/MArgDatabase.h>
#include <maya/MIntArray.h>

#include "core/frame_numbers.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/frame.h"
#include "model/layer.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

MTime frameTime(int frame) { return MTime(frame, MTime::uiUnit()); }

}  // namespace

void* FrameCommand::creator() { return new FrameCommand; }

MSyntax FrameCommand::newSyntax() {
  MSyntax s;
  s.setObjectType(MSyntax::kStringObjects, 0);
  s.addFlag("-ins", "-insert");
  s.addFlag("-dup", "-duplicate");
  s.addFlag("-del", "-delete");
  s.addFlag("-cut", "-cutFrame");
  s.addFlag("-cp", "-copy");
  s.addFlag("-pst", "-paste");
  s.addFlag("-clr", "-clear");
  s.addFlag("-sf", "-stepForward");
  s.addFlag("-sb", "-stepBack");
  s.addFlag("-ret", "-retime", MSyntax::kLong);
  s.addFlag("-rel", "-relative");
  s.addFlag("-mvn", "-moveToNext");
  s.addFlag("-mv", "-move", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
  s.addFlag("-qf", "-queryFrames");
  s.addFlag("-li", "-layerIndex", MSyntax::kUnsigned);
  return s;
}

FrameCommand::FrameCommand() = default;
FrameCommand::~FrameCommand() = default;

bool FrameCommand::isUndoable() const { return undoable_; }

MStatus FrameCommand::parse(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  status = readCameraObject(db, camera_);
  if (!status) return status;

  static const std::pair<const char*, Op> plain[] = {
      {"-ins", Op::Insert}, {"-dup", Op::Duplicate},    {"-del", Op::Delete},  {"-cut", Op::Cut},
      {"-cp", Op::Copy},    {"-pst", Op::Paste},        {"-clr", Op::Clear},   {"-sf", Op::StepForward},
      {"-sb", Op::StepBack}, {"-ret", Op::Retime},      {"-mv", Op::Move},  {"-qf", Op::QueryFrames},
  };
  for (const auto& [flag, op] : plain) {
    if (db.isFlagSet(flag)) {
      op_ = op;
      break;
    }
  }
  if (op_ == Op::Retime) {
    db.getFlagArgument("-ret", 0, shift_);
    relative_ = db.isFlagSet("-rel");
    moveToNext_ = db.isFlagSet("-mvn");
    camera_.clear();  // a retime works on the camera the user works in
  } else if (op_ == Op::Move) {
    int first = 0, last = 0;
    db.getFlagArgument("-mv", 0, shift_);
    db.getFlagArgument("-mv", 1, first);
    db.getFlagArgument("-mv", 2, last);
    first_ = first;
    last_ = last;
  } else if (op_ == Op::QueryFrames && db.isFlagSet("-li")) {
    layerIndex_ = readIndex(db, "-li", 0);
  }
  undoable_ = op_ != Op::None && op_ != Op::Copy && op_ != Op::QueryFrames;
  return MS::kSuccess;
}

MStatus FrameCommand::doIt(const MArgList& args) {
  MStatus status = parse(args);
  if (!status) return status;
  BaseNode* node = findMasterNode();
  if (!node && op_ != Op::Insert) {
    logError("Node not found");
    return MS::kFailure;
  }
  if (node) model_.remember(*node);
  return run(node);
}

MStatus FrameCommand::redoIt() {
  BaseNode* node = model_.node();
  if (!node) return MS::kFailure;
  return run(node);
}

bool FrameCommand::lockedLayer(BaseNode& node) const {
  const Layer* layer = node.activeLayer(camera_);
  return layer && layer->State() == Locked;
}

MStatus FrameCommand::run(BaseNode* node) {
  if (op_ == Op::Insert) return insert(node);
  switch (op_) {
    case Op::Duplicate:
      return duplicate(*node);
    case Op::Delete:
    case Op::Cut:
    case Op::Clear:
      return remove(*node);
    case Op::Copy:
      node->copyFramesToClipboard(camera_);
      pulseSelection(node->thisMObject());
      return MS::kSuccess;
    case Op::Paste:
      return paste(*node);
    case Op::StepForward:
    case Op::StepBack:
      return step(*node);
    case Op::Retime:
      return retime(*node);
    case Op::Move:
      return move(*node);
    case Op::QueryFrames:
      return queryFrames(*node);
    default:
      return MS::kFailure;  // no operation flag: nothing to say
  }
}

// The frame numbers are the layer's own list, so a script learns where the drawings are
// without stepping the time (which would redraw, fire time callbacks and need undoing).
MStatus FrameCommand::queryFrames(BaseNode& node) {
  MIntArray result;
  const Layer* layer = nullptr;
  if (layerIndex_ >= 0) {
    layer = node.layer(camera_, layerIndex_);
    if (!layer) {
      logError(QStringLiteral("Layer does not exist for camera (index): %1 (%2)").arg(camera_).arg(layerIndex_));
      return MS::kFailure;
    }
  } else {
    layer = node.activeLayer(camera_);  // none: a camera without layers has no frames
  }
  if (layer) {
    QList<int> numbers;
    layer->FrameNumbers(numbers);
    for (int n : numbers) result.append(n);
  }
  setResult(result);
  return MS::kSuccess;
}

MStatus FrameCommand::insert(BaseNode* node) {
  if (!node) {
    logError("Failed to insert key. Node does not exist.");
    return MS::kFailure;
  }
  if (lockedLayer(*node)) {
    logError("Cannot add frames to a locked layer");
    return MS::kFailure;
  }
  // The range is read and weighed before anything changes, so a refused insert leaves
  // not even the layer it would have made.
  if (first_ == last_ && !readFrameRange(first_, last_)) return MS::kFailure;
  if (!checkInsertCount(last_ - first_ - node->countFramesIn(camera_, first_, last_))) return MS::kFailure;
  before_.capture(*node, {camera_, node->currentCamera()});
  createdLayer_ = false;
  if (node->layerCount(camera_) == 0) {
    createdLayerIndex_ = node->addLayer(camera_, -1, QString());
    if (createdLayerIndex_ < 0) {
      logError("Failed to create layer for frame");
      return MS::kFailure;
    }
    createdLayer_ = true;
  }
  addedTimes_.clear();
  // Walks the frames already there alongside the range, so the cost is the frames added
  // plus the frames held.
  QList<int> held;
  node->frameNumbers(camera_, held);
  auto next = std::lower_bound(held.cbegin(), held.cend(), first_);
  std::vector<std::unique_ptr<Frame>> frames;
  for (std::int64_t t = first_; t < last_; ++t) {
    if (next != held.cend() && *next == t) {
      ++next;
      continue;
    }
    frames.push_back(std::make_unique<Frame>(frameTime(static_cast<int>(t))));
  }
  for (int n : node->insertFrames(camera_, frames)) addedTimes_.push_back(frameTime(n));
  pulseSelection(node->thisMObject());
  return MS::kSuccess;
}

MStatus FrameCommand::duplicate(BaseNode& node) {
  if (prepared_) {
    // A redo puts back the copy undo took out, at its own time: the time slider may have
    // moved since, and the frame before it may be another drawing by now.
    if (heldFrames_.empty() || node.insertFrame(camera_, heldFrames_.front()) < 0) return MS::kFailure;
    heldFrames_.clear();
    pulseSelection(node.thisMObject());
    return MS::kSuccess;
  }
  if (lockedLayer(node)) {
    logError("Cannot duplicate frames on a locked layer");
    return MS::kFailure;
  }
  int now = 0;
  if (!FrameNumberOf(currentTime(), now)) {
    logError(FrameOutOfRangeMessage(std::trunc(currentTime().asUnits(MTime::uiUnit()))));
    return MS::kFailure;
  }
  if (node.activeLayerHasFrame(camera_)) {
    logError("A frame already exists at the current time.");
    return MS::kFailure;
  }
  const Frame* previous = node.previousFrame(camera_, false);
  if (!previous) return MS::kFailure;
  auto copy = std::make_unique<Frame>(*previous);
  previousTime_ = currentTime();
  copy->SetTime(previousTime_);
  if (node.insertFrame(camera_, copy) < 0) return MS::kFailure;
  prepared_ = true;
  pulseSelection(node.thisMObject());
  return MS::kSuccess;
}

namespace {

std::vector<int> numbersOf(const std::vector<std::unique_ptr<Frame>>& frames) {
  std::vector<int> numbers;
  numbers.reserve(frames.size());
  for (const auto& frame : frames) numbers.push_back(frame->FrameNumber());
  return numbers;
}

std::vector<int> numbersOf(const std::vector<MTime>& times) {
  std::vector<int> numbers;
  numbers.reserve(times.size());
  for (const MTime& time : times) numbers.push_back(FrameNumberOf(time));
  return numbers;
}

}  // namespace

MStatus FrameCommand::remove(BaseNode& node) {
  if (lockedLayer(node)) {
    logError(op_ == Op::Cut ? "Cannot cut frames from a locked layer" : "Cannot remove frames from a locked layer");
    return MS::kFailure;
  }
  if (first_ == last_ && !readFrameRange(first_, last_)) return MS::kFailure;
  if (op_ == Op::Cut) node.copyFramesToClipboard(camera_);
  heldFrames_ = node.takeFrames(camera_, first_, last_);
  for (auto& frame : heldFrames_) frame->Compress();
  if (op_ == Op::Clear) {
    std::vector<std::unique_ptr<Frame>> blanks;
    for (const auto& frame : heldFrames_) blanks.push_back(std::make_unique<Frame>(frame->Time()));
    node.insertFrames(camera_, blanks);
  }
  pulseSelection(node.thisMObject());
  return MS::kSuccess;
}

void FrameCommand::undoRemove(BaseNode& node) {
  if (op_ == Op::Clear) node.takeFrames(camera_, numbersOf(heldFrames_));
  node.insertFrames(camera_, heldFrames_);
  heldFrames_.clear();
}

MStatus FrameCommand::paste(BaseNode& node) {
  if (!prepared_) {
    if (lockedLayer(node)) {
      logError("Cannot paste frames to a locked layer");
      return MS::kFailure;
    }
    std::int64_t start = 0, end = 0;
    if (!readFrameRange(start, end)) return MS::kFailure;
    std::vector<std::unique_ptr<Frame>> frames;
    for (const Frame* clip : node.frameClipboard()) {
      // Clipboard times are offsets from the copied range's start, which may be wider
      // than an int; the sum is checked before it becomes a frame number.
      std::int64_t offset = 0, number = 0;
      const bool whole = ToWholeFrames(clip->Time().asUnits(MTime::uiUnit()), offset);
      number = whole ? start + offset : 0;
      if (!whole || !IsFrameNumber(number)) {
        logError(whole ? FrameOutOfRangeMessage(number) : FrameOutOfRangeMessage(clip->Time().asUnits(MTime::uiUnit())));
        return MS::kFailure;
      }
      auto frame = std::make_unique<Frame>(*clip);
      frame->SetFrameNumber(static_cast<int>(number));
      frames.push_back(std::move(frame));
    }
    heldFrames_ = std::move(frames);
    prepared_ = true;
  }
  // Only frames that went in are pasted: one the layer refused (no active layer) is
  // gone, and its undo must not take out whatever sits at its time by then.
  addedTimes_.clear();
  for (auto& old : node.takeFrames(camera_, numbersOf(heldFrames_))) {
    old->Compress();
    replacedFrames_.push_back(std::move(old));
  }
  for (int n : node.insertFrames(camera_, heldFrames_)) addedTimes_.push_back(frameTime(n));
  heldFrames_.clear();
  pulseSelection(node.thisMObject());
  return MS::kSuccess;
}

MStatus FrameCommand::step(BaseNode& node) {
  previousTime_ = currentTime();
  if (prepared_) {
    // A redo goes where the first run went (nowhere, for a step back that found nothing),
    // wherever the time is now.
    if (stepped_) setCurrentTime(stepTarget_);
    return MS::kSuccess;
  }
  const QString camera = node.currentCamera();
  const Frame* target = op_ == Op::StepForward ? node.nextFrame(camera, true) : node.previousFrame(camera, true);
  stepped_ = target && target->Time() != previousTime_;
  if (!stepped_ && op_ == Op::StepForward) return MS::kFailure;
  prepared_ = true;
  if (stepped_) {
    stepTarget_ = target->Time();
    setCurrentTime(stepTarget_);
  }
  return MS::kSuccess;
}

MStatus FrameCommand::move(BaseNode& node) {
  if (!prepared_) {
    if (shift_ == 0) {
      refreshTimelineDisplay();
      return MS::kFailure;
    }
    if (camera_.isEmpty()) camera_ = node.currentCamera();
    if (camera_.isEmpty()) {
      refreshTimelineDisplay();
      return MS::kFailure;
    }
    QList<int> numbers;
    node.frameNumbers(camera_, numbers);
    std::vector<int> staying;
    staying.reserve(static_cast<std::size_t>(numbers.size()));
    frameNumbers_.clear();
    for (int n : numbers) {
      if (n < first_ || n > last_)
        staying.push_back(n);
      else
        frameNumbers_.append(n);
    }
    // The frame nearest the direction of travel comes first, so no frame of the block
    // lands on one that has not moved yet, and undo walks the list backwards.
    if (shift_ > 0) std::reverse(frameNumbers_.begin(), frameNumbers_.end());
    for (int n : frameNumbers_) {
      const std::int64_t target = std::int64_t{n} + shift_;
      if (!IsFrameNumber(target)) {
        refreshTimelineDisplay();
        logError(QStringLiteral("Move Failed. %1").arg(FrameOutOfRangeMessage(target)));
        frameNumbers_.clear();
        return MS::kFailure;
      }
      if (std::binary_search(staying.cbegin(), staying.cend(), static_cast<int>(target))) {
        refreshTimelineDisplay();
        logError(QStringLiteral("Move Failed. A frame already exists at time %1").arg(target));
        frameNumbers_.clear();
        return MS::kFailure;
      }
    }
    prepared_ = true;
  }
  if (frameNumbers_.isEmpty()) return MS::kFailure;
  return shiftFrames(node, std::vector<int>(frameNumbers_.cbegin(), frameNumbers_.cend()), shift_)
             ? MStatus(MS::kSuccess)
             : MStatus(MS::kFailure);
}

bool FrameCommand::shiftFrames(BaseNode& node, const std::vector<int>& numbers, std::int64_t shift) {
  std::vector<std::unique_ptr<Frame>> frames = node.takeFrames(camera_, numbers);
  const bool complete = frames.size() == numbers.size();
  // Renumbered only when the whole block is there: a layer that lost a frame of it since
  // gets its frames back where they were, and the move fails without changing anything.
  if (complete)
    for (auto& frame : frames) frame->SetFrameNumber(static_cast<int>(frame->FrameNumber() + shift));
  node.insertFrames(camera_, frames);
  return complete;
}

MStatus FrameCommand::retime(BaseNode& node) {
  if (camera_.isEmpty()) camera_ = node.currentCamera();
  if (camera_.isEmpty()) return MS::kFailure;
  QList<int> f;
  node.frameNumbers(camera_, f);
  const int count = f.size();
  if (count == 0) return MS::kFailure;

  std::int64_t first = first_, last = last_;
  if (!prepared_) {
    // The block begins at the drawn frame shown at the range start and ends at the first
    // drawn frame at or after the range end.
    if (!readFrameRange(first, last)) return MS::kFailure;
    for (int i = count - 1; i >= 0; --i) {
      if (f[i] <= first) {
        first = f[i];
        break;
      }
    }
    for (int i = 0; i < count; ++i) {
      if (f[i] > last - 1) {
        last = f[i];
        break;
      }
    }
  }

  const int after = static_cast<int>(std::upper_bound(f.cbegin(), f.cend(), first) - f.cbegin());
  const int target = moveToNext_ ? std::min(after, count - 1) : std::max((after < count ? after : count) - 1, 0);

  // 64-bit all the way: a gap, an amount and the offset they build can each pass the
  // int range, and the new numbers are checked before any frame gets one.
  QList<int> g;
  g.reserve(count);
  std::int64_t offset = 0, previous = 0;
  for (int i = 0; i < count; ++i) {
    std::int64_t gap = 0;
    if (f[i] >= first && f[i] < last && i < count - 1)
      gap = relative_ ? std::int64_t{shift_} : std::int64_t{shift_} - (std::int64_t{f[i + 1]} - f[i]);
    if (i > 0 && f[i] + offset <= previous) offset = previous - f[i] + 1;  // never collide or reorder
    const std::int64_t number = f[i] + offset;
    if (!IsFrameNumber(number)) {
      logError(FrameOutOfRangeMessage(number));
      return MS::kFailure;
    }
    g.append(static_cast<int>(number));
    previous = number;
    offset += gap;
  }
  if (!prepared_) {
    first_ = first;
    last_ = last;
    prepared_ = true;
  }
  frameNumbers_ = f;
  node.setFrameNumbers(camera_, g);
  previousTime_ = currentTime();
  setCurrentFrame(g[target]);
  pulseSelection(node.thisMObject());
  return MS::kSuccess;
}

MStatus FrameCommand::undoIt() {
  BaseNode* node = model_.node();
  if (!node) return MS::kFailure;
  switch (op_) {
    case Op::Insert:
      node->takeFrames(camera_, numbersOf(addedTimes_));
      addedTimes_.clear();
      if (createdLayer_) node->takeLayer(camera_, createdLayerIndex_);
      before_.restore(*node);
      break;
    case Op::Duplicate: {
      std::unique_ptr<Frame> copy = node->takeFrame(camera_, previousTime_);
      if (!copy) {
        logError("Failed to undo duplicate frame operation.");
        return MS::kFailure;
      }
      copy->Compress();
      heldFrames_.clear();
      heldFrames_.push_back(std::move(copy));
      break;
    }
    case Op::Delete:
    case Op::Cut:
    case Op::Clear:
      undoRemove(*node);
      break;
    case Op::Paste:
      for (auto& frame : node->takeFrames(camera_, numbersOf(addedTimes_))) {
        frame->Compress();
        heldFrames_.push_back(std::move(frame));
      }
      addedTimes_.clear();
      node->insertFrames(camera_, replacedFrames_);
      replacedFrames_.clear();
      break;
    case Op::StepForward:
    case Op::StepBack:
      setCurrentTime(previousTime_);
      return MS::kSuccess;
    case Op::Retime:
      node->setFrameNumbers(camera_, frameNumbers_);
      setCurrentTime(previousTime_);
      break;
    case Op::Move: {
      std::vector<int> moved;
      moved.reserve(static_cast<std::size_t>(frameNumbers_.size()));
      // Each sum was checked when the move was prepared.
      for (int n : frameNumbers_) moved.push_back(static_cast<int>(std::int64_t{n} + shift_));
      return shiftFrames(*node, moved, -std::int64_t{shift_}) ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
    }
    default:
      return MS::kFailure;
  }
  pulseSelection(node->thisMObject());
  return MS::kSuccess;
}

}  // namespace mq
