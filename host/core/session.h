// One running host: its MEL interpreter, commands, undo queue, plug-ins, time, events
// and output. The application makes one; tests make one per test. The API classes reach
// it through Session::current().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <maya/MStatus.h>

#include "core/callbacks.h"
#include "core/command_registry.h"
#include "core/idle_queue.h"
#include "core/messages.h"
#include "core/option_vars.h"
#include "core/plugins.h"
#include "core/script_jobs.h"
#include "core/time_state.h"
#include "core/tool_contexts.h"
#include "core/undo_queue.h"
#include "api/packed_args.h"
#include "mel/interpreter.h"

namespace mqhost {

namespace scene {
class Scene;
}
namespace ui {
class Vp2State;
class Ui;
}

struct SessionOptions {
  bool batch = true;
  bool offscreen = false;             // with a user interface: drawn offscreen, never shown
  std::string prefsDir;               // empty: a per-user folder under the XDG config home
  MessageSink* sink = nullptr;        // null: standard output and error
  std::vector<std::string> scriptPath;
};

class MelFiles;  // the files MEL's fopen opened (builtins_files.cpp)

class Session : public mel::CommandHost {
 public:
  explicit Session(SessionOptions options = SessionOptions());
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  static Session& current();           // the running session (there must be one)
  static Session* currentOrNull();

  struct Exec {
    MStatus status;
    mel::Value value;
  };
  // Runs MEL as MGlobal::executeCommand does: echo when display is on; the commands it runs
  // go on the undo queue only when undoable is on (and every enclosing run allowed it).
  Exec execute(const std::string& text, bool display, bool undoable);
  // Runs a script file (source) the same way.
  Exec sourceFile(const std::string& path, bool undoable);
  // Queues MEL for idle time.
  void executeOnIdle(const std::string& text, bool display, IdleQueue::Priority p = IdleQueue::Priority::Normal);
  // Runs queued idle work until the queue is empty; false if any of it raised an error.
  // commandWorkOnly stops at the first item queued outside any command (see IdleQueue).
  bool runIdle(bool commandWorkOnly = false);
  // Deferred scripts that ended in an uncaught error, since the session began.
  unsigned long idleFailures() const { return idleFailures_; }

  // Undo and redo one entry; false (with the host's warning) when there is none.
  bool undo();
  bool redo();
  // True while undo or redo is running commands' undoIt/redoIt.
  bool isUndoing() const { return undo_.undoing; }
  bool isRedoing() const { return undo_.redoing; }
  void flushUndo() { undo_.flush(); }

  void requestQuit(int exitCode);
  // MEL stops once a quit is asked for, except in the plug-ins' unloading at the end.
  bool quitRequested() const override { return quit_ && !unloading_; }
  // The session is going away: a quit was asked for, or the plug-ins unload at the end.
  bool ending() const { return quit_ || unloading_; }
  int exitCode() const { return exitCode_; }

  bool batch() const { return options_.batch; }

  // Asks the user a yes-or-no question (true: yes). Set only when the interface is shown;
  // in batch and offscreen runs nobody can answer, and callers warn instead of asking.
  std::function<bool(const std::string& title, const std::string& question)> askUser;
  const std::string& userPrefDir() const { return prefsDir_; }

  // Fires a named event to its callbacks (and event script jobs).
  void fireEvent(const std::string& event);

  mel::Interpreter& mel() { return *interp_; }
  Messages& messages() { return messages_; }
  CommandRegistry& commands() { return commands_; }
  UndoQueue& undoQueue() { return undo_; }
  PluginManager& plugins() { return *plugins_; }
  Callbacks& callbacks() { return callbacks_; }
  TimeState& time() { return time_; }
  OptionVars& optionVars() { return optionVars_; }
  IdleQueue& idle() { return idle_; }
  ScriptJobs& scriptJobs() { return *scriptJobs_; }
  ToolContexts& tools() { return *tools_; }
  scene::Scene& scene() { return *scene_; }
  // The files scripts opened with fopen; they close with the session.
  MelFiles& melFiles();
  // Viewport 2.0: draw override creators and overrides, textures (host/ui/vp2.h).
  ui::Vp2State& vp2();
  // The user interface (main window, views, time slider); null in batch mode.
  ui::Ui* ui() const { return ui_.get(); }
  int depth() const { return depth_; }

  // Puts a host command's undo entry on the queue when recording is allowed right now (as
  // for plug-in commands); false when it was not recorded.
  bool recordUndo(std::unique_ptr<MPxCommand> command, const std::string& text);

  // The result slot MPxCommand::setResult writes while a plug-in command runs.
  mel::Value* currentResult() { return results_.empty() ? nullptr : &results_.back(); }

  // mel::CommandHost
  bool hasCommand(const std::string& name) const override;
  mel::Value runCommand(mel::Interpreter& interp, const std::string& name,
                        const std::vector<mel::Value>& args) override;
  mel::Value runCommandWith(mel::Interpreter& interp, const std::string& name, std::vector<mel::Value>&& args) override;
  // The same with arguments whose tail is still packed (a scene file's long value): a
  // command object gets them packed, a builtin unpacked.
  mel::Value runCommandPacked(mel::Interpreter& interp, const std::string& name, std::vector<mel::Value>&& head,
                              PackedArgs&& tail);
  void print(const std::string& text) override { messages_.print(text); }
  void displayWarning(const std::string& text) override { messages_.warning(text); }
  void displayError(const std::string& text) override { messages_.error(text); }
  bool readScript(const std::string& path, std::string& text, std::string& refusal) override;
  std::vector<std::string> scriptPath() const override;

 private:
  friend struct SessionAccess;
  mel::Value runPluginCommand(mel::Interpreter& interp, const CommandEntry& e, std::vector<mel::Value> args,
                              PackedArgs tail = PackedArgs());
  bool recordingAllowed() const;
  void afterTopLevel();
  void registerBuiltins();
  void onTimeChange(TimeState::Change c);

  SessionOptions options_;
  std::string prefsDir_;
  std::unique_ptr<StdioSink> stdio_;
  Messages messages_;
  CommandRegistry commands_;
  UndoQueue undo_;
  Callbacks callbacks_;
  TimeState time_;
  OptionVars optionVars_;
  IdleQueue idle_;
  std::unique_ptr<ScriptJobs> scriptJobs_;
  std::unique_ptr<ToolContexts> tools_;  // outlives the plug-ins, whose contexts it holds
  std::unique_ptr<PluginManager> plugins_;
  std::unique_ptr<mel::Interpreter> interp_;
  std::unique_ptr<scene::Scene> scene_;
  std::shared_ptr<ui::Vp2State> vp2_;  // made when first asked for
  std::shared_ptr<MelFiles> melFiles_;  // made when first asked for
  std::unique_ptr<ui::Ui> ui_;
  std::vector<mel::Value> results_;
  std::vector<bool> undoEnabled_;  // one per nested execute
  int depth_ = 0;
  bool draining_ = false;
  unsigned long idleFailures_ = 0;
  bool quit_ = false;
  bool unloading_ = false;  // the plug-ins unload as the session ends
  int exitCode_ = 0;
  Session* previous_ = nullptr;
};

// Registration of the built-in commands, one function per group (builtins_*.cpp).
void registerEnvironmentBuiltins(Session& s);
void registerPluginBuiltins(Session& s);
void registerUndoBuiltins(Session& s);
void registerTimeBuiltins(Session& s);
void registerScriptBuiltins(Session& s);
void registerToolBuiltins(Session& s);
void registerFileSystemBuiltins(Session& s);
void registerSceneBuiltins(Session& s);  // host/scene
void registerUiBuiltins(Session& s);     // host/ui

}  // namespace mqhost
