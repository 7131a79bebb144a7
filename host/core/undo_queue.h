// The host's one undo queue of command instances.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <maya/MApiNamespace.h>

namespace mqhost {

struct PluginRecord;

class UndoQueue {
 public:
  struct Entry {
    std::unique_ptr<MPxCommand> command;
    std::string text;        // the command as it was called, for "Undo: ..." messages
    PluginRecord* owner = nullptr;
  };

  ~UndoQueue();

  // Recording on/off (undoInfo -state / -stateWithoutFlush).
  bool recording() const { return recording_; }
  void setRecording(bool on) { recording_ = on; }

  void push(Entry e);  // drops everything that could have been redone
  bool canUndo() const { return done_ > 0; }
  bool canRedo() const { return done_ < entries_.size(); }
  Entry* undoTop() { return canUndo() ? &entries_[done_ - 1] : nullptr; }
  Entry* redoTop() { return canRedo() ? &entries_[done_] : nullptr; }
  void markUndone() { --done_; }
  void markRedone() { ++done_; }
  // Destroys every queued instance (newest first).
  void flush();
  std::size_t size() const { return entries_.size(); }
  std::size_t undoCount() const { return done_; }

  bool undoing = false;
  bool redoing = false;

 private:
  std::vector<Entry> entries_;
  std::size_t done_ = 0;
  bool recording_ = true;
};

}  // namespace mqhost
