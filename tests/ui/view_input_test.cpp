// viewInput: scripted input goes the way a real mouse, tablet and keyboard go — as Qt
// events to the view's widget (event filters see them first), then to the current tool.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>

#include <maya/M3dView.h>

#include "support/host_fixture.h"
#include "ui/ui.h"

namespace {

const std::string kProbe = std::string(MQ_TEST_PLUGIN_DIR) + "/tool_probe.so";

// What an event filter on a view sees, as a plug-in's input handler would.
class Recorder : public QObject {
 public:
  struct Seen {
    QEvent::Type type;
    QPoint pos;
    double pressure;
    bool eraser;
    bool queuedWorkRan;
    int key = 0;
  };
  bool takeTablets = false;
  bool queuedWorkRan = false;
  std::vector<Seen> seen;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease: {
        auto* t = static_cast<QTabletEvent*>(e);
        seen.push_back({e->type(), t->pos(), t->pressure(), t->pointerType() == QTabletEvent::Eraser, queuedWorkRan});
        if (takeTablets) {
          e->accept();
          return true;
        }
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        seen.push_back({e->type(), static_cast<QMouseEvent*>(e)->pos(), 0.0, false, queuedWorkRan});
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        seen.push_back({e->type(), QPoint(), 0.0, false, queuedWorkRan, static_cast<QKeyEvent*>(e)->key()});
        return false;
      default: return false;
    }
  }
};

class ViewInput : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_TRUE(run("loadPlugin \"" + kProbe + "\"").status) << sink.transcript();
    ok("probeCtx; setToolTo probeCtx1");
    sink.clear();
  }
  // What the probe tool was told, press/drag/release/action lines only.
  std::vector<std::string> tool() const {
    std::vector<std::string> out;
    for (const std::string& line : infos())
      if (line.rfind("ctx 1 ", 0) == 0 && line.find("enterRegion") == std::string::npos) out.push_back(line.substr(6));
    return out;
  }
  using V = std::vector<std::string>;
};

TEST_F(ViewInput, PressDragAndReleaseReachTheToolInViewPixels) {
  ok("viewInput -press 100 50 -shift");
  ok("viewInput -drag 120 60 -steps 2");
  ok("viewInput -release");
  EXPECT_EQ(tool(), (V{"press vp2 100 50 left shift", "drag vp2 110 55 left shift", "drag vp2 120 60 left shift",
                       "release vp2 120 60 left shift"}));
  sink.clear();
  ok("viewInput -press 5 6 -button middle -ctrl; viewInput -release");
  EXPECT_EQ(tool(), (V{"press vp2 5 6 middle ctrl", "release vp2 5 6 middle ctrl"}));
  // The right button stays with the view.
  sink.clear();
  ok("viewInput -press 5 6 -button right; viewInput -drag 9 9; viewInput -release");
  EXPECT_EQ(tool(), V{});
}

TEST_F(ViewInput, KeysReachTheToolsActions) {
  ok("viewInput -key Return; viewInput -key Backspace; viewInput -key Escape; viewInput -key a");
  EXPECT_EQ(tool(), (V{"completeAction", "deleteAction", "abortAction"}));
}

// A key held: its press at -keyDown, its release at -keyUp, with pointer input between.
TEST_F(ViewInput, AKeyHeldDownUntilItsKeyUp) {
  QWidget* w = M3dView::active3dView().widget();
  Recorder rec;
  w->installEventFilter(&rec);
  ok("viewInput -keyDown b; viewInput -press 10 10; viewInput -release; viewInput -keyDown m");
  ok("viewInput -keyUp b; viewInput -keyUp m; viewInput -key Return");
  w->removeEventFilter(&rec);
  std::vector<std::pair<QEvent::Type, int>> keys;
  for (const auto& s : rec.seen)
    if (s.type == QEvent::KeyPress || s.type == QEvent::KeyRelease) keys.push_back({s.type, s.key});
  const std::vector<std::pair<QEvent::Type, int>> expected = {
      {QEvent::KeyPress, Qt::Key_B},   {QEvent::KeyPress, Qt::Key_M},        {QEvent::KeyRelease, Qt::Key_B},
      {QEvent::KeyRelease, Qt::Key_M}, {QEvent::KeyPress, Qt::Key_Return}, {QEvent::KeyRelease, Qt::Key_Return}};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(tool(), (V{"press vp2 10 10 left plain", "release vp2 10 10 left plain", "completeAction"}));
}

TEST_F(ViewInput, APanelCanBeNamedAndPressingMakesItActive) {
  ok("viewInput -panel modelPanel2 -press 30 40; viewInput -release");
  EXPECT_EQ(tool(), (V{"press vp2 30 40 left plain", "release vp2 30 40 left plain"}));
  EXPECT_EQ(ok("getPanel -withFocus").asString(), "modelPanel2");
  // The pointer stays where the input left it.
  EXPECT_EQ(ok("getPanel -underPointer").asString(), "modelPanel2");
  ok("viewInput -panel modelPanel3 -press 1 1; viewInput -release");
  EXPECT_EQ(ok("getPanel -underPointer").asString(), "modelPanel3");
  // Entering a view is news to the tool, once a view.
  int enters = 0;
  for (const std::string& line : infos()) enters += line.find("enterRegion") != std::string::npos;
  EXPECT_EQ(enters, 2);
}

TEST_F(ViewInput, TabletInputComesFirstAndAMouseEventFollowsWhenNobodyTakesIt) {
  M3dView view = M3dView::active3dView();
  QWidget* w = view.widget();
  ASSERT_NE(w, nullptr);
  Recorder rec;
  w->installEventFilter(&rec);
  ok("viewInput -press 10 20 -pressure 0.25 -eraser; viewInput -drag 14 20 -steps 2; viewInput -release");
  const int h = view.portHeight();
  ASSERT_EQ(rec.seen.size(), 8u);
  const QEvent::Type expected[] = {QEvent::TabletPress, QEvent::MouseButtonPress, QEvent::TabletMove, QEvent::MouseMove,
                                   QEvent::TabletMove, QEvent::MouseMove, QEvent::TabletRelease,
                                   QEvent::MouseButtonRelease};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(rec.seen[i].type, expected[i]) << i;
  EXPECT_EQ(rec.seen[0].pos, QPoint(10, h - 1 - 20));
  EXPECT_DOUBLE_EQ(rec.seen[0].pressure, 0.25);
  EXPECT_TRUE(rec.seen[0].eraser);
  EXPECT_EQ(rec.seen[4].pos, QPoint(14, h - 1 - 20));
  EXPECT_EQ(QCursor::pos(), w->mapToGlobal(QPoint(14, h - 1 - 20)));
  EXPECT_EQ(tool(), (V{"press vp2 10 20 left plain", "drag vp2 12 20 left plain", "drag vp2 14 20 left plain",
                       "release vp2 14 20 left plain"}));

  // A handler that takes the tablet events leaves no mouse events for the tool.
  rec.seen.clear();
  rec.takeTablets = true;
  sink.clear();
  ok("viewInput -press 10 20 -pressure 0.5; viewInput -release");
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].type, QEvent::TabletPress);
  EXPECT_EQ(rec.seen[1].type, QEvent::TabletRelease);
  EXPECT_EQ(tool(), V{});
  w->removeEventFilter(&rec);
}

TEST_F(ViewInput, EventsAreProcessedBetweenTheStepsOfADrag) {
  QWidget* w = M3dView::active3dView().widget();
  Recorder rec;
  w->installEventFilter(&rec);
  ok("viewInput -press 10 10");
  QTimer::singleShot(0, [&rec] { rec.queuedWorkRan = true; });
  ok("viewInput -drag 40 10 -steps 3 -ms 3");
  ok("viewInput -release");
  w->removeEventFilter(&rec);
  std::vector<bool> ranAtMove;
  for (const auto& s : rec.seen)
    if (s.type == QEvent::MouseMove) ranAtMove.push_back(s.queuedWorkRan);
  // Work queued before the drag has run by its second step.
  EXPECT_EQ(ranAtMove, (std::vector<bool>{false, true, true}));
}

TEST_F(ViewInput, BadInputIsRefusedWithItsReason) {
  const struct {
    const char* mel;
    const char* error;
  } cases[] = {
      {"viewInput -drag 5 5", "viewInput: no button is down (-press first)"},
      {"viewInput -release", "viewInput: no button is down (-press first)"},
      {"viewInput", "viewInput: give one of -press, -drag, -release, -key, -keyDown, -keyUp"},
      {"viewInput -press 1 1 -release", "viewInput: give one of -press, -drag, -release, -key, -keyDown, -keyUp"},
      {"viewInput -keyUp b", "viewInput: key 'b' is not down (-keyDown first)"},
      {"viewInput -keyDown Tab", "viewInput: unknown key 'Tab' (Return, Escape, Backspace or one character)"},
      {"viewInput -press -1 5", "viewInput: -1 5 is outside the view"},
      {"viewInput -press 5 5 -button thumb", "viewInput: unknown button 'thumb' (left, middle or right)"},
      {"viewInput -press 5 5 -pressure 2", "viewInput: -pressure must be between 0 and 1"},
      {"viewInput -key Tab", "viewInput: unknown key 'Tab' (Return, Escape, Backspace or one character)"},
      {"viewInput -panel modelPanel9 -key a", "viewInput: 'modelPanel9' is not a model panel"},
  };
  for (const auto& c : cases) {
    sink.clear();
    EXPECT_FALSE(run(c.mel).status) << c.mel;
    ASSERT_FALSE(errors().empty()) << c.mel;
    EXPECT_EQ(errors().back().rfind(std::string("line 1: ") + c.error, 0), 0u) << errors().back();
  }
  ok("viewInput -press 5 5");
  sink.clear();
  EXPECT_FALSE(run("viewInput -press 6 6").status);
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors().back(), "line 1: viewInput: a button is already down (-release first)");
  EXPECT_FALSE(run("viewInput -drag 5 5 -steps 0").status);
  ok("viewInput -release");
  EXPECT_EQ(tool(), (V{"release vp2 5 5 left plain"}));
  ok("viewInput -keyDown B");
  for (const char* again : {"viewInput -keyDown b", "viewInput -key b"}) {
    sink.clear();
    EXPECT_FALSE(run(again).status) << again;
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "line 1: viewInput: key 'b' is already down (-keyUp first)");
  }
  ok("viewInput -keyUp b");
}

class BatchViewInput : public mqtest::HostTest {};

TEST_F(BatchViewInput, ThereAreNoViewsToSendInputTo) {
  EXPECT_FALSE(run("viewInput -press 1 1").status);
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors().back(), "line 1: viewInput: there are no views in batch mode");
}

}  // namespace
