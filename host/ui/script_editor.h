// The script editor and the command line of the main window, as the host has them.
//
// The script editor (a dock of the main window, "Script Editor"): a history pane of the
// lines run from it and from the command line, their results, and every message and
// printed text of the session (errors and warnings in their colours), above a MEL input
// where Ctrl+Enter (or the keypad's Enter) runs the selected text, or all of it (which
// then leaves the input empty). The command line (below the time slider): one line of
// MEL run by Enter, Up and Down going through the lines run before, its result beside
// it; under it the help line, showing the current tool's help string.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"

class QDockWidget;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QWidget;

namespace mqhost {
class Session;
}

namespace mqhost::ui {

// Object names, for MQtUtil::findControl and the UI driver.
extern const char* const kScriptEditorName;    // "scriptEditorPanel1Window", the dock
extern const char* const kHistoryName;         // "cmdScrollFieldReporter1"
extern const char* const kInputName;           // "cmdScrollFieldExecuter1"
extern const char* const kCommandLineName;     // "commandLine1", the row
extern const char* const kCommandFieldName;    // "commandLineField"
extern const char* const kCommandResultName;   // "commandLineResult"
extern const char* const kHelpLineName;        // "helpLine1"

class ScriptEditor : public MessageSink {
 public:
  // Docks the (hidden) script editor in the window and listens to the session's messages.
  ScriptEditor(Session& session, QMainWindow* window);
  ~ScriptEditor() override;
  ScriptEditor(const ScriptEditor&) = delete;
  ScriptEditor& operator=(const ScriptEditor&) = delete;

  // The command line and help line, made once, for the window's column.
  QWidget* makeCommandBar(QWidget* parent);

  void showEditor();
  // Runs the input's selected text, or all of it (emptying the input).
  void runInput();
  // Runs the command line's text.
  void runCommandLine();
  void refreshHelpLine();

  // MessageSink: everything the session prints goes into the history too.
  void write(MessageKind kind, const std::string& text) override;

 private:
  // A typed line: echoed into the history, run, its result shown.
  void runTyped(const std::string& text, bool fromCommandLine);
  void append(const std::string& text, MessageKind kind);

  Session& session_;
  std::unique_ptr<QObject> guard_;  // lives as long as the editor: the context of queued writes
  QPointer<QDockWidget> dock_;
  QPointer<QPlainTextEdit> history_;
  QPointer<QPlainTextEdit> input_;
  QPointer<QLineEdit> field_;
  QPointer<QLineEdit> result_;
  QPointer<QLabel> help_;
  std::vector<std::string> lines_;  // the command line's lines, oldest first
  bool atLineStart_ = true;
  std::string lastError_;  // the last error line in the history
  friend class CommandField;
};

}  // namespace mqhost::ui
