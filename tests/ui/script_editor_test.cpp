// The script editor, the command line and the help line of the main window, driven as a
// person uses them: keys typed into the real widgets, the history pane read back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <string>
#include <thread>
#include <vector>

#include <maya/MQtUtil.h>

#include "support/host_fixture.h"

namespace {

const std::string kProbe = std::string(MQ_TEST_PLUGIN_DIR) + "/tool_probe.so";

QPlainTextEdit* pane(const char* name) { return qobject_cast<QPlainTextEdit*>(MQtUtil::findControl(name)); }

class ScriptEditorTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ok("ScriptEditor");
    history = pane("cmdScrollFieldReporter1");
    input = pane("cmdScrollFieldExecuter1");
    ASSERT_TRUE(history && input);
    history->clear();
  }
  // The history's lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (QTextBlock b = history->document()->begin(); b.isValid(); b = b.next())
      if (!b.text().isEmpty()) out.push_back(b.text().toStdString());
    return out;
  }
  // The text colour of the history line that starts with `start` (invalid: the default).
  QColor colourOf(const std::string& start) const {
    for (QTextBlock b = history->document()->begin(); b.isValid(); b = b.next())
      if (b.text().startsWith(QString::fromStdString(start))) {
        const QTextCharFormat f = b.begin().fragment().charFormat();
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
      }
    ADD_FAILURE() << "no history line starts with " << start;
    return QColor();
  }
  void typeInto(const std::string& widget, const std::string& text) {
    ok("uiInput -type \"" + text + "\" " + widget);
  }
  QPlainTextEdit* history = nullptr;
  QPlainTextEdit* input = nullptr;
  using V = std::vector<std::string>;
};

// Ctrl+Enter runs the selected text when there is one (the input stays), else all of it
// (the input is emptied), the way the host's script editor does.
TEST_F(ScriptEditorTest, CtrlEnterRunsTheSelectionOrAllOfTheInput) {
  struct Case {
    const char* name;
    const char* text;
    int selectFrom, selectTo;  // -1: nothing selected
    const char* key;
    V history;
    const char* inputAfter;
  };
  const Case cases[] = {
      {"all", "print \"a\\n\"; print \"b\\n\"", -1, -1, "Ctrl+Return",
       {"print \"a\\n\"; print \"b\\n\"", "a", "b"}, ""},
      {"selection", "print \"a\\n\"; print \"b\\n\"", 13, 24, "Ctrl+Return", {"print \"b\\n\"", "b"},
       "print \"a\\n\"; print \"b\\n\""},
      {"keypad_enter", "size(\"four\")", -1, -1, "Ctrl+Enter", {"size(\"four\")", "// Result: 4 //"}, ""},
      {"array_result", "ls -ca", -1, -1, "Ctrl+Return",
       {"ls -ca", "// Result: perspShape topShape frontShape sideShape //"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history->clear();
    input->setPlainText(QString::fromUtf8(c.text));
    QTextCursor cursor(input->document());
    if (c.selectFrom >= 0) {
      cursor.setPosition(c.selectFrom);
      cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
    }
    input->setTextCursor(cursor);
    ok(std::string("uiInput -key \"") + c.key + "\" cmdScrollFieldExecuter1");
    EXPECT_EQ(lines(), c.history);
    EXPECT_EQ(input->toPlainText().toStdString(), c.inputAfter);
  }
}

// A plain Return is a new line of the script, not a run.
TEST_F(ScriptEditorTest, ReturnAloneStartsANewLine) {
  typeInto("cmdScrollFieldExecuter1", "print 1;");
  ok("uiInput -key Return cmdScrollFieldExecuter1");
  typeInto("cmdScrollFieldExecuter1", "print 2;");
  EXPECT_EQ(input->toPlainText().toStdString(), "print 1;\nprint 2;");
  EXPECT_TRUE(lines().empty());
  ok("uiInput -key Ctrl+Return cmdScrollFieldExecuter1");
  EXPECT_EQ(lines(), (V{"print 1;", "print 2;", "12"}));
}

// Everything the session says reaches the history, errors and warnings in their colours,
// each message on a line of its own even after a print that did not end one.
TEST_F(ScriptEditorTest, MessagesGoToTheHistoryInTheirColours) {
  ASSERT_TRUE(run("loadPlugin \"" + kProbe + "\"").status) << sink.transcript();
  history->clear();
  ok("print \"no end\"; warning \"careful\"; print \"x\\n\"; probeCtx");
  run("error \"broken\"");
  EXPECT_EQ(lines(), (V{"no end", "// Warning: line 1: careful", "x", "// Info: ctx 1 made", "// Error: line 1: broken"}));
  const QColor error = colourOf("// Error:"), warning = colourOf("// Warning:");
  ASSERT_TRUE(error.isValid() && warning.isValid());
  EXPECT_GT(error.red(), error.green() + error.blue()) << "errors are red";
  EXPECT_TRUE(warning.red() > warning.blue() && warning.green() > warning.blue()) << "warnings are amber";
  EXPECT_FALSE(colourOf("no end").isValid());
  EXPECT_FALSE(colourOf("// Info:").isValid());
}

// The command line: Enter runs the line and shows its result (or its error) beside it,
// the line goes into the history, Up and Down step through the lines run before.
TEST_F(ScriptEditorTest, CommandLineRunsALineAndRecallsEarlierOnes) {
  typeInto("commandLineField", "size(\\\"abc\\\")");
  ok("uiInput -key Return commandLineField");
  EXPECT_EQ(ok("uiQuery -text commandLineField").asString(), "");
  EXPECT_EQ(ok("uiQuery -text commandLineResult").asString(), "// Result: 3 //");
  typeInto("commandLineField", "error \\\"no\\\"");
  ok("uiInput -key Return commandLineField");
  EXPECT_EQ(ok("uiQuery -text commandLineResult").asString(), "// Error: line 1: no");
  EXPECT_EQ(lines(), (V{"size(\"abc\")", "// Result: 3 //", "error \"no\"", "// Error: line 1: no"}));
  // Up twice: the first line; Down: the second; Down again: empty.
  const char* steps[][2] = {{"Up", "error \"no\""}, {"Up", "size(\"abc\")"}, {"Up", "size(\"abc\")"},
                            {"Down", "error \"no\""}, {"Down", ""}};
  for (const auto& s : steps) {
    ok(std::string("uiInput -key ") + s[0] + " commandLineField");
    EXPECT_EQ(ok("uiQuery -text commandLineField").asString(), s[1]) << s[0];
  }
  // A recalled line runs as typed.
  ok("uiInput -key Up commandLineField; uiInput -key Up commandLineField");
  ok("uiInput -key Return commandLineField");
  EXPECT_EQ(ok("uiQuery -text commandLineResult").asString(), "// Result: 3 //");
}

// The help line shows the current tool's help string, and follows it when the tool sets
// another one in the middle of a drag.
TEST_F(ScriptEditorTest, HelpLineShowsTheCurrentToolsHelp) {
  auto help = [&] { return ok("uiQuery -text helpLine1").asString(); };
  EXPECT_EQ(help(), "Select an object");
  ASSERT_TRUE(run("loadPlugin \"" + kProbe + "\"").status) << sink.transcript();
  ok("probeCtx; setToolTo probeCtx1");
  EXPECT_EQ(help(), "Probe help");
  ok("viewInput -press 40 40");
  EXPECT_EQ(help(), "Probe help: drag to probe");
  ok("viewInput -release");
  EXPECT_EQ(help(), "Probe help");
  ok("setToolTo selectSuperContext");
  EXPECT_EQ(help(), "Select an object");
}

// The script editor opens from the Windows menu, the button at the end of the command
// line and the host's ScriptEditor command; batch mode has none to open.
TEST_F(ScriptEditorTest, OpensFromTheMenuTheButtonAndTheCommand) {
  const char* ways[] = {"uiInput -menuPath \"Windows|Script Editor\"", "uiInput -click commandLineScriptEditorButton",
                        "ScriptEditor"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    MQtUtil::findControl("scriptEditorPanel1Window")->hide();
    EXPECT_EQ(ok("uiQuery -visible scriptEditorPanel1Window").asInt(), 0);
    ok(way);
    EXPECT_EQ(ok("uiQuery -visible scriptEditorPanel1Window").asInt(), 1);
  }
}

// A message sent from another thread reaches the history on the main thread, at the event
// loop's next turn, and never touches the widgets from the thread itself.
TEST_F(ScriptEditorTest, AMessageFromAnotherThreadArrivesOnTheMainThread) {
  std::thread worker([&] { session->messages().warning("from a worker"); });
  worker.join();
  EXPECT_TRUE(lines().empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(lines(), (V{"// Warning: from a worker"}));
}

class ScriptEditorBatch : public mqtest::HostTest {};

TEST_F(ScriptEditorBatch, ThereIsNoneToOpen) {
  EXPECT_FALSE(run("ScriptEditor").status);
  EXPECT_EQ(errors(), (std::vector<std::string>{"line 1: ScriptEditor: there is no user interface in batch mode"}));
}

}  // namespace
