// progressWindow: the values a script sets and reads back, with and without a user
// interface, and the dialog's Cancel and Escape reaching an operation that polls it.
#include <QApplication>
#include <QWidget>

#include <string>

#include <maya/MQtUtil.h>

#include "support/host_fixture.h"

namespace {

// Lines and what each answers, the same in batch mode and with a user interface.
struct Step {
  const char* mel;
  const char* answer;  // the value as text; nullptr: the line must fail
};

const Step kSteps[] = {
    {"progressWindow -q -isCancelled", "0"},  // nothing showing
    {"progressWindow -title \"Baking\" -status \"Frame 1\" -min 10 -max 20 -isInterruptable true", "1"},
    {"progressWindow -title \"Other\"", "0"},  // one at a time: refused, nothing changed
    {"progressWindow -q -title", "Baking"},
    {"progressWindow -q -status", "Frame 1"},
    {"progressWindow -q -progress", "10"},  // starts at the minimum
    {"progressWindow -q -minValue", "10"},
    {"progressWindow -q -max", "20"},
    {"progressWindow -q -ii", "1"},
    {"progressWindow -e -progress 14 -status \"Frame 5\"", ""},
    {"progressWindow -q -pr", "14"},
    {"progressWindow -q -st", "Frame 5"},
    {"progressWindow -e -step 3", ""},
    {"progressWindow -q -progress", "17"},
    {"progressWindow -e -step 30", ""},
    {"progressWindow -q -progress", "20"},  // kept within min and max
    {"progressWindow -e -pr -5", ""},
    {"progressWindow -q -progress", "10"},
    {"progressWindow -e -max 12 -pr 11", ""},
    {"progressWindow -q -progress", "11"},
    {"progressWindow -q -isCancelled", "0"},
    {"progressWindow -isCancelled true", nullptr},  // query only
    {"progressWindow -endProgress", ""},
    {"progressWindow -q -title", "Progress"},  // gone: the defaults again
    {"progressWindow -e -progress 3", nullptr},
    {"progressWindow -endProgress", ""},  // nothing to end is no error
    {"progressWindow -status \"Again\"", "1"},  // a new one may start
    {"progressWindow -q -max", "100"},
    {"progressWindow -ep", ""},
};

void runSteps(mqhost::Session& session, const mqtest::CaptureSink& sink) {
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.mel);
    const mqhost::Session::Exec e = session.execute(s.mel, false, false);
    if (!s.answer) {
      EXPECT_FALSE(e.status);
      continue;
    }
    ASSERT_TRUE(e.status) << sink.transcript();
    EXPECT_EQ(e.value.asString(), s.answer);
  }
}

class ProgressWindowBatch : public mqtest::HostTest {};

TEST_F(ProgressWindowBatch, KeepsItsValuesWithoutADialogAndPrintsNothing) {
  runSteps(*session, sink);
  EXPECT_EQ(output(), "");
  EXPECT_TRUE(warnings().empty());
}

class ProgressWindowUi : public mqtest::UiHostTest {
 protected:
  QWidget* dialog() const { return MQtUtil::findWindow("progressWindow"); }
};

TEST_F(ProgressWindowUi, KeepsTheSameValuesAndShowsThemInARealDialog) {
  runSteps(*session, sink);
  EXPECT_EQ(dialog(), nullptr);  // ended

  ok("progressWindow -title \"Export\" -status \"Frame 3 of 8\" -max 8 -progress 3 -isInterruptable true");
  QWidget* w = dialog();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isModal());
  EXPECT_EQ(ok("uiQuery -windowTitle progressWindow").asString(), "Export");
  EXPECT_EQ(ok("uiQuery -text progressWindowStatus").asString(), "Frame 3 of 8");
  EXPECT_EQ(ok("uiQuery -value progressWindowGauge").asFloat(), 3.0);
  EXPECT_EQ(ok("uiQuery -visible progressWindowHint").asInt(), 1);
  ok("progressWindow -e -progress 6");
  EXPECT_EQ(ok("uiQuery -value progressWindowGauge").asFloat(), 6.0);
  ok("progressWindow -e -isInterruptable false");
  EXPECT_EQ(ok("uiQuery -visible progressWindowHint").asInt(), 0);
  ok("progressWindow -endProgress");
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A loop as an operation runs it: advance, ask whether the user cancelled, stop if so.
const char* const kLoop =
    "global int $gSteps; $gSteps = 0;"
    "progressWindow -title Work -max 50 -isInterruptable INTERRUPTABLE;"
    "for ($i = 0; $i < 50; $i++) {"
    "  if (`progressWindow -q -isCancelled`) break;"
    "  $gSteps++; progressWindow -e -progress $gSteps; }"
    "global int $gCancelled; $gCancelled = `progressWindow -q -isCancelled`;"
    "progressWindow -endProgress;";

std::string loop(bool interruptable) {
  std::string s = kLoop;
  s.replace(s.find("INTERRUPTABLE"), 13, interruptable ? "true" : "false");
  return s;
}

std::string quoted(const std::string& mel) {
  std::string out = "\"";
  for (char c : mel) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST_F(ProgressWindowUi, CancelAndEscapeReachTheOperationThatPollsIt) {
  // The steps run as soon as the window shows, so the loop sees the cancel at once.
  for (const char* answer : {"uiInput -reject", "uiInput -key Escape progressWindow"}) {
    SCOPED_TRACE(answer);
    ok("uiInput -dialog " + quoted(answer) + " -run " + quoted(loop(true)));
    EXPECT_EQ(ok("$gCancelled = $gCancelled").asInt(), 1);
    EXPECT_EQ(ok("$gSteps = $gSteps").asInt(), 0);
    EXPECT_EQ(dialog(), nullptr);
  }
  // Not interruptable: Escape does nothing and the loop runs to its end.
  run("uiInput -dialog \"uiInput -key Escape progressWindow\" -run " + quoted(loop(false)));
  EXPECT_EQ(ok("$gCancelled = $gCancelled").asInt(), 0);
  EXPECT_EQ(ok("$gSteps = $gSteps").asInt(), 50);
  // Once ended, the next window starts uncancelled.
  ok("progressWindow -isInterruptable true");
  EXPECT_EQ(ok("progressWindow -q -isCancelled").asInt(), 0);
  ok("progressWindow -endProgress");
}

}  // namespace
