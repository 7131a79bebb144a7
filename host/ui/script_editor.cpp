/*
 * Runs MEL typed in the script editor or the command line and keeps a shared history of what was
 * typed, returned and reported. Both inputs end in runTyped, which echoes the text, executes it
 * through the session and appends the result. Messages raised meanwhile come back through write,
 * since the editor is a listener of the session, and reach the same history through append. Append
 * also records the last error, which runTyped reads after execution to fill the command line's
 * result field. Widgets are held by QPointer, so the methods check for null before using them.
 */
#include "ui/script_editor.h"

#include <QDockWidget>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QSplitter>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>

#include "core/builtins.h"
#include "core/prompt.h"
#include "core/session.h"
#include "ui/ui.h"

namespace mqhost::ui {

// These constants are visible to other sources only because the header declares them extern; a
// const at namespace scope is otherwise local to its source file.
const char* const kScriptEditorName = "scriptEditorPanel1Window";
const char* const kHistoryName = "cmdScrollFieldReporter1";
const char* const kInputName = "cmdScrollFieldExecuter1";
const char* const kCommandLineName = "commandLine1";
const char* const kCommandFieldName = "commandLineField";
const char* const kCommandResultName = "commandLineResult";
const char* const kHelpLineName = "helpLine1";

namespace {

// The history keeps this many lines; older ones scroll away.
const int kHistoryLines = 20000;

// An invalid colour means no colour of its own: append then leaves the text format's foreground
// unset.
QColor colourOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error: return QColor(200, 30, 30);
    case MessageKind::Warning: return QColor(180, 110, 0);
    default: return QColor();
  }
}

// The MEL input: Ctrl+Enter (either Enter key) or the keypad's Enter alone runs it; a
// plain Return starts a new line.
class InputPane : public QPlainTextEdit {
 public:
  InputPane(ScriptEditor& editor, QWidget* parent) : QPlainTextEdit(parent), editor_(editor) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (enter && (ctrl || (e->key() == Qt::Key_Enter && (e->modifiers() & Qt::KeypadModifier)))) {
      editor_.runInput();
      e->accept();
      // Returning before the base class sees the key stops it from also putting a line break into
      // the input.
      return;
    }
    QPlainTextEdit::keyPressEvent(e);
  }

 private:
  ScriptEditor& editor_;
};

}  // namespace

// The command line's field: Enter runs it, Up and Down step through the lines run.
class CommandField : public QLineEdit {
 public:
  CommandField(ScriptEditor& editor, QWidget* parent) : QLineEdit(parent), editor_(editor) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // lines_ is private. The header's friend declaration names CommandField in mqhost::ui, so this
    // class has to stay outside the unnamed namespace.
    const std::vector<std::string>& lines = editor_.lines_;
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        editor_.runCommandLine();
        // The next Up starts again from the newest line.
        recalled_ = -1;
        e->accept();
        return;
      case Qt::Key_Up:
        if (!lines.empty()) {
          // With three lines stored, repeated Up presses give index 2, 1, 0 and then stay at 0.
          // Text being typed is overwritten and not kept.
          recalled_ = recalled_ < 0 ? static_cast<int>(lines.size()) - 1 : std::max(0, recalled_ - 1);
          setText(QString::fromStdString(lines[recalled_]));
        }
        e->accept();
        return;
      case Qt::Key_Down:
        // Down does nothing unless a line is being recalled, so it leaves freshly typed text
        // alone. Stepping past the newest line empties the field.
        if (recalled_ >= 0) {
          ++recalled_;
          if (recalled_ >= static_cast<int>(lines.size())) {
            recalled_ = -1;
            clear();
          } else {
            setText(QString::fromStdString(lines[recalled_]));
          }
        }
        e->accept();
        return;
      default: QLineEdit::keyPressEvent(e);
    }
  }

 private:
  ScriptEditor& editor_;
  int recalled_ = -1;  // the line shown from the history, -1 for none
};

// The guard object is created first and takes the constructing thread as its own, which write
// compares against. Registering as a listener comes last, when the history pane already exists to
// receive messages.
ScriptEditor::ScriptEditor(Session& session, QMainWindow* window)
    : session_(session), guard_(std::make_unique<QObject>()) {
  auto* dock = new QDockWidget(QStringLiteral("Script Editor"), window);
  dock_ = dock;
  dock->setObjectName(kScriptEditorName);
  auto* split = new QSplitter(Qt::Vertical, dock);
  split->setObjectName("scriptEditorSplit");
  auto* history = new QPlainTextEdit(split);
  history_ = history;
  history->setObjectName(kHistoryName);
  history->setReadOnly(true);
  // Beyond this count Qt drops blocks from the top of the document.
  history->setMaximumBlockCount(kHistoryLines);
  history->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* input = new InputPane(*this, split);
  input_ = input;
  input->setObjectName(kInputName);
  input->setLineWrapMode(QPlainTextEdit::NoWrap);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  history->setFont(fixed);
  input->setFont(fixed);
  split->addWidget(history);
  split->addWidget(input);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  dock->setWidget(split);
  dock->setMinimumWidth(320);
  window->addDockWidget(Qt::RightDockWidgetArea, dock);
  dock->hide();
  session_.messages().addListener(this);
  // The callback captures this, so the destructor has to clear it. The session must outlive the
  // editor, because the destructor still uses it.
  session_.tools().helpChanged = [this] { refreshHelpLine(); };
}

ScriptEditor::~ScriptEditor() {
  session_.messages().removeListener(this);
  session_.tools().helpChanged = nullptr;
}

// The widgets belong to their Qt parents, not to the editor. Until this has run, field_, result_
// and help_ are null, and the methods that use them skip that work.
QWidget* ScriptEditor::makeCommandBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("commandBar");
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(2);
  auto* row = new QWidget(bar);
  row->setObjectName(kCommandLineName);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  auto* label = new QLabel(QStringLiteral("MEL"), row);
  label->setObjectName("commandLineLanguage");
  auto* field = new CommandField(*this, row);
  field_ = field;
  field->setObjectName(kCommandFieldName);
  auto* result = new QLineEdit(row);
  result_ = result;
  result->setObjectName(kCommandResultName);
  result->setReadOnly(true);
  // Neither clicking nor tabbing can take the keyboard focus away to the result.
  result->setFocusPolicy(Qt::NoFocus);
  line->addWidget(label);
  line->addWidget(field, 3);
  line->addWidget(result, 2);
  // The host's button at the end of the command line opens the script editor.
  auto* open = new QToolButton(row);
  open->setObjectName("commandLineScriptEditorButton");
  open->setText(QStringLiteral("{ }"));
  open->setToolTip(QStringLiteral("Script Editor"));
  QObject::connect(open, &QToolButton::clicked, open, [this] { showEditor(); });
  line->addWidget(open);
  auto* help = new QLabel(row);
  help_ = help;
  help->setObjectName(kHelpLineName);
  // Help strings are shown literally, even when they contain something that looks like markup.
  help->setTextFormat(Qt::PlainText);
  column->addWidget(row);
  column->addWidget(help);
  // Help changes reported before the label existed were ignored, so the current text is fetched
  // now.
  refreshHelpLine();
  return bar;
}

void ScriptEditor::showEditor() {
  if (dock_) {
    dock_->show();
    dock_->raise();
  }
  if (input_) input_->setFocus(Qt::OtherFocusReason);
}

void ScriptEditor::runInput() {
  if (!input_) return;
  // Running a selection leaves the input as it is; only running the whole text clears it.
  QTextCursor cursor = input_->textCursor();
  std::string text;
  if (cursor.hasSelection()) {
    // The selection's paragraph breaks come back as U+2029.
    text = cursor.selectedText().replace(QChar(0x2029), QChar('\n')).toStdString();
  } else {
    text = input_->toPlainText().toStdString();
    input_->clear();
  }
  runTyped(text, false);
}

void ScriptEditor::runCommandLine() {
  if (!field_) return;
  // The text is copied out before the field is cleared, and the field is already empty while the
  // line runs.
  const std::string text = field_->text().toStdString();
  field_->clear();
  if (text.find_first_not_of(" \t") == std::string::npos) return;
  // Only immediate repeats are merged: running a, a, b, a stores a, b, a.
  if (lines_.empty() || lines_.back() != text) lines_.push_back(text);
  runTyped(text, true);
}

// The echo is appended before execution so that messages raised by the command appear below it.
// Blank text is neither echoed nor run.
void ScriptEditor::runTyped(const std::string& text, bool fromCommandLine) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  std::string shown = text;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  append(shown + "\n", MessageKind::Echo);
  // lastError_ may date from an earlier command, so a change in the error count is what shows that
  // this one reported an error.
  const unsigned long errorsBefore = session_.messages().errorCount();
  Session::Exec e = session_.execute(text, false, true);
  const std::string result = formatResult(e.value);
  if (!result.empty()) append(result + "\n", MessageKind::Output);
  if (fromCommandLine && result_) {
    // The result field shows what the line gave back, else how it failed.
    QString shownResult = QString::fromStdString(result);
    QPalette pal = result_->palette();
    // Removes the error colour a previous failed line may have left.
    pal.setColor(QPalette::Text, QColor());
    if (!e.status && session_.messages().errorCount() != errorsBefore) {
      // Append stored this with its trailing line break, which trimming removes for the one-line
      // field.
      QString last = QString::fromStdString(lastError_).trimmed();
      shownResult = last;
      pal.setColor(QPalette::Text, colourOf(MessageKind::Error));
    }
    result_->setPalette(pal);
    result_->setText(shownResult);
  }
}

void ScriptEditor::refreshHelpLine() {
  if (help_) help_->setText(QString::fromStdString(session_.tools().currentHelp()));
}

void ScriptEditor::write(MessageKind kind, const std::string& text) {
  // The host's message calls belong to the main thread; one from another thread still
  // reaches the history, in its turn on the main thread (dropped if the editor goes first).
  if (QThread::currentThread() != guard_->thread()) {
    // The lambda copies the text because the caller's string may be gone when it runs. With guard_
    // as the context, Qt discards the call once that object is destroyed.
    QMetaObject::invokeMethod(guard_.get(), [this, kind, text] { write(kind, text); }, Qt::QueuedConnection);
    return;
  }
  // Printed text goes in exactly as given and may stop in mid-line; other kinds are formatted and
  // closed with a line break.
  if (kind == MessageKind::Output) {
    append(text, kind);
    return;
  }
  append(formatMessage(kind, text) + "\n", kind);
}

void ScriptEditor::append(const std::string& text, MessageKind kind) {
  if (!history_ || text.empty()) return;
  // A separate cursor on the document leaves the user's own cursor and selection in the pane
  // alone.
  QTextCursor cursor(history_->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  const QColor colour = colourOf(kind);
  if (colour.isValid()) format.setForeground(colour);
  // A message starts on a line of its own, after printed text that did not end one.
  if (!atLineStart_ && kind != MessageKind::Output) cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
  cursor.insertText(QString::fromStdString(text), format);
  // After printing "abc" without a line break this is false, so a following warning first gets a
  // break, while more printed text continues the same line.
  atLineStart_ = text.back() == '\n';
  if (kind == MessageKind::Error) lastError_ = text;
  // Each append scrolls to the end, even if the user had scrolled up.
  if (QScrollBar* bar = history_->verticalScrollBar()) bar->setValue(bar->maximum());
}

}  // namespace mqhost::ui

namespace mqhost {

// ScriptEditor (the host's runtime command): shows the script editor.
void registerScriptEditorBuiltins(Session& s) {
  addBuiltin(s, "ScriptEditor", noArgs(), [](BuiltinCall& c) -> mel::Value {
    ui::Ui* ui = c.session.ui();
    // In batch mode there is no Ui to show, so the command reports failure instead.
    if (!ui) c.fail("ScriptEditor: there is no user interface in batch mode");
    ui->scriptEditor().showEditor();
    return mel::Value();
  });
}

}  // namespace mqhost
