// The time slider as an animator uses it, driven by timeSliderInput (positions in frames):
// clicks and drags set the time, Shift + drag highlights a range, a drag inside the range
// moves it (the time with it, one time change per step), its ends resize it, a plain
// click clears it; playback on a timer at the scene's rate; right clicks reach event
// filters on the slider.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QThread>

#include <maya/MEventMessage.h>
#include <maya/MMessage.h>

#include <string>
#include <vector>

#include "core/session.h"
#include "support/host_fixture.h"
#include "ui/time_slider.h"
#include "ui/ui.h"
#include "ui/ui_support.h"

namespace {

struct Seen {
  double time;
  std::string range;  // "start end" of -rangeArray, "" when nothing is highlighted
};

class TimeSliderTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ok("playbackOptions -min 1 -max 100");
    MStatus st;
    callback = MEventMessage::addEventCallback("timeChanged", &TimeSliderTest::onTime, this, &st);
    ASSERT_TRUE(st);
  }
  void TearDown() override {
    MMessage::removeCallback(callback);
    UiHostTest::TearDown();
  }
  static void onTime(void* self) {
    auto* t = static_cast<TimeSliderTest*>(self);
    t->seen.push_back({t->session->time().current().value(), t->range()});
  }
  std::string range() {
    auto h = session->time().highlight();
    if (!h) return "";
    return std::to_string(static_cast<int>(h->first)) + " " + std::to_string(static_cast<int>(h->second));
  }
  double now() { return session->time().current().value(); }
  mqhost::ui::TimeSlider& slider() { return *static_cast<mqhost::ui::TimeSlider*>(session->ui()->timeSlider()); }
  std::string printed(const std::string& mel) {
    sink.clear();
    ok("print(" + mel + ")");
    return output();
  }

  MCallbackId callback = 0;
  std::vector<Seen> seen;
};

TEST_F(TimeSliderTest, FramesShareTheWidthBetweenHalfPercentMarginsAndTheDriverHitsEach) {
  const double w = slider().width();
  EXPECT_DOUBLE_EQ(slider().frameStep(), w * 0.99 / 100);
  EXPECT_DOUBLE_EQ(slider().frameX(1), w * 0.005);
  EXPECT_DOUBLE_EQ(slider().frameX(101), w * 0.995);
  for (double f : {1.0, 2.0, 50.0, 99.0, 100.0}) {
    int x = 0;
    ASSERT_TRUE(slider().frameCentre(f, x)) << f;
    EXPECT_EQ(slider().frameAt(x), f);
  }
  int x = 0;
  EXPECT_FALSE(slider().frameCentre(0, x));
  EXPECT_FALSE(slider().frameCentre(101, x));
  EXPECT_FALSE(slider().frameCentre(2.5, x));
  EXPECT_FALSE(run("timeSliderInput -press 101").status);
  EXPECT_FALSE(run("timeSliderInput -drag 10").status);  // nothing pressed
  EXPECT_FALSE(run("timeSliderInput -release").status);
  EXPECT_FALSE(run("timeSliderInput -press 5 -button both").status);
}

// One gesture per row: the MEL that drives it, then the time and highlight it leaves and the
// time changes it made, each with the range highlighted at that moment.
struct Gesture {
  const char* name;
  const char* before;  // set-up MEL (the time is 10 and nothing highlighted first)
  const char* drive;
  double time;
  const char* range;
  std::vector<Seen> changes;
};

TEST_F(TimeSliderTest, GesturesSetTheTimeAndTheRangeAsAnAnimatorExpects) {
  const Gesture cases[] = {
      {"click", "", "timeSliderInput -press 40; timeSliderInput -release", 40, "", {{40, ""}}},
      {"scrub", "", "timeSliderInput -press 40; timeSliderInput -drag 43 -steps 3; timeSliderInput -release", 43, "",
       {{40, ""}, {41, ""}, {42, ""}, {43, ""}}},
      {"shift drag right", "", "timeSliderInput -press 20 -shift; timeSliderInput -drag 22 -steps 2; "
       "timeSliderInput -release", 22, "20 23", {{20, "20 21"}, {21, "20 22"}, {22, "20 23"}}},
      {"shift drag left", "", "timeSliderInput -press 20 -shift; timeSliderInput -drag 18 -steps 2; "
       "timeSliderInput -release", 18, "18 21", {{20, "20 21"}, {19, "19 21"}, {18, "18 21"}}},
      {"plain click clears", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 50; timeSliderInput -release", 50, "", {{50, ""}}},
      {"move right", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 25; timeSliderInput -drag 28 -steps 3; timeSliderInput -release", 13, "23 33",
       {{11, "21 31"}, {12, "22 32"}, {13, "23 33"}}},
      {"move left and back", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 25; timeSliderInput -drag 23 -steps 2; timeSliderInput -drag 25 -steps 2;"
       "timeSliderInput -release", 10, "20 30", {{9, "19 29"}, {8, "18 28"}, {9, "19 29"}, {10, "20 30"}}},
      {"resize end", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 29; timeSliderInput -drag 31 -steps 2; timeSliderInput -release", 31, "20 32",
       {{30, "20 31"}, {31, "20 32"}}},
      {"resize start", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 20; timeSliderInput -drag 22 -steps 2; timeSliderInput -release", 22, "22 30",
       {{21, "21 30"}, {22, "22 30"}}},
      {"resize start stops before the end", "timeControl -e -rangeArray 20 23 $gPlayBackSlider",
       "timeSliderInput -press 20; timeSliderInput -drag 40 -steps 1; timeSliderInput -release", 22, "22 23",
       {{22, "22 23"}}},
      {"press in the range without moving is a click", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 25; timeSliderInput -release", 25, "", {{25, ""}}},
      {"a short range only moves", "timeControl -e -rangeArray 20 22 $gPlayBackSlider",
       "timeSliderInput -press 20; timeSliderInput -drag 21; timeSliderInput -release", 11, "21 23",
       {{11, "21 23"}}},
      {"right and middle presses change nothing", "timeControl -e -rangeArray 20 30 $gPlayBackSlider",
       "timeSliderInput -press 50 -button right; timeSliderInput -drag 60; timeSliderInput -release;"
       "timeSliderInput -press 50 -button middle; timeSliderInput -release", 10, "20 30", {}},
  };
  for (const Gesture& g : cases) {
    SCOPED_TRACE(g.name);
    ok("timeControl -e -rangeVisible 0 $gPlayBackSlider; currentTime 10");
    if (*g.before) ok(g.before);
    seen.clear();
    ok(g.drive);
    EXPECT_EQ(now(), g.time);
    EXPECT_EQ(range(), g.range);
    ASSERT_EQ(seen.size(), g.changes.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].time, g.changes[i].time) << "change " << i;
      EXPECT_EQ(seen[i].range, g.changes[i].range) << "change " << i;
    }
    // What timeControl reports is what the slider holds.
    const bool visible = *g.range != 0;
    EXPECT_EQ(printed("`timeControl -q -rangeVisible $gPlayBackSlider`"), visible ? "1" : "0");
    const std::string array = printed("`timeControl -q -rangeArray $gPlayBackSlider`");
    if (visible) {
      EXPECT_EQ(array, std::string(g.range).replace(std::string(g.range).find(' '), 1, "\n") + "\n");
    }
  }
}

TEST_F(TimeSliderTest, TheHighlightedRangeIsDrawnOverThePlaybackRange) {
  ok("timeControl -e -rangeArray 20 30 $gPlayBackSlider; currentTime 60");
  const QImage image = slider().grab().toImage();
  const auto colourAt = [&](double frame) {
    const int x = static_cast<int>(slider().frameX(frame) + slider().frameStep() / 2);
    return image.pixel(x, 5) & 0xffffff;
  };
  const QRgb range = qRgb(170, 60, 60) & 0xffffff, back = qRgb(68, 68, 68) & 0xffffff;
  const bool ok = colourAt(25) == range && colourAt(19) == back && colourAt(30) == back && colourAt(29) == range;
  if (!ok) mqtest::keepImage(image, "slider");
  EXPECT_TRUE(ok);
}

TEST_F(TimeSliderTest, CachedPlaybackIsOnAtStartAndItsBarFollowsTheOption) {
  EXPECT_EQ(printed("`optionVar -q cachedPlaybackEnable`"), "1");
  const auto bottomRow = [&] {
    const QImage image = slider().grab().toImage();
    return image.pixel(static_cast<int>(slider().frameX(50) + slider().frameStep() / 2), image.height() - 2) & 0xffffff;
  };
  EXPECT_EQ(bottomRow(), qRgb(52, 70, 92) & 0xffffff);
  ok("optionVar -iv cachedPlaybackEnable 0");
  EXPECT_EQ(bottomRow(), qRgb(68, 68, 68) & 0xffffff);
}

// Playback steps every frame once through with -wait; a step table for the loop modes.
TEST_F(TimeSliderTest, PlayWaitStepsEveryFrameToTheEndAtTheScenesRate) {
  ok("currentTime 95");
  seen.clear();
  ok("play -wait");
  EXPECT_EQ(now(), 100);
  ASSERT_EQ(seen.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[i].time, 96 + i);
  EXPECT_EQ(printed("`play -q -state`"), "0");
  ok("currentTime 3");
  ok("play -forward false -wait");
  EXPECT_EQ(now(), 1);
  EXPECT_EQ(printed("`playbackOptions -q -loop`"), "continuous");
  EXPECT_EQ(session->time().stepInterval(), 42);  // 24 frames per second
  ok("currentUnit -time ntsc");
  EXPECT_EQ(session->time().stepInterval(), 33);
  EXPECT_FALSE(run("playbackOptions -loop sideways").status);
  EXPECT_FALSE(run("playbackOptions -by 0").status);
}

TEST_F(TimeSliderTest, PlaybackStepsFollowTheLoopMode) {
  struct Step {
    const char* loop;
    bool forward;
    double from, to;
    bool stillPlaying;
  };
  const Step cases[] = {
      {"continuous", true, 50, 51, true},  {"continuous", true, 100, 1, true},  {"continuous", false, 1, 100, true},
      {"once", true, 100, 100, false},     {"once", false, 1, 1, false},        {"oscillate", true, 100, 99, true},
      {"oscillate", false, 1, 2, true},    {"continuous", true, 150, 1, true},  {"continuous", false, -5, 100, true},
  };
  mqhost::TimeState& t = session->time();
  for (const Step& s : cases) {
    SCOPED_TRACE(std::string(s.loop) + (s.forward ? " forward from " : " backward from ") + std::to_string(s.from));
    ok(std::string("playbackOptions -loop ") + s.loop + "; currentTime " + std::to_string(s.from));
    t.play(s.forward);
    t.step();
    EXPECT_EQ(now(), s.to);
    EXPECT_EQ(t.playing(), s.stillPlaying);
    EXPECT_EQ(printed("`isTrue playingBack`"), s.stillPlaying ? "1" : "0");
    ok("play -state off");
    EXPECT_FALSE(t.playing());
  }
}

TEST_F(TimeSliderTest, PlayRunsOnTheTimerUntilStoppedAndTheButtonsToggleIt) {
  ok("currentTime 1; play -forward true");
  EXPECT_EQ(printed("`isTrue playingBack`"), "1");
  EXPECT_EQ(printed("`play -q -forward`"), "1");
  QElapsedTimer clock;
  clock.start();
  while (now() < 3 && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  EXPECT_GE(now(), 3);
  ok("play -state off");
  const double stopped = now();
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  EXPECT_EQ(now(), stopped);
  EXPECT_EQ(printed("`isTrue playingBack`"), "0");

  QWidget* window = session->ui()->mainWindow();
  auto* forward = window->findChild<QAbstractButton*>("playForwardButton");
  auto* backward = window->findChild<QAbstractButton*>("playBackwardButton");
  ASSERT_TRUE(forward && backward);
  forward->click();
  EXPECT_TRUE(session->time().playing());
  EXPECT_TRUE(session->time().forward());
  backward->click();  // turns round
  EXPECT_TRUE(session->time().playing());
  EXPECT_FALSE(session->time().forward());
  backward->click();  // stops
  EXPECT_FALSE(session->time().playing());
}

// A filter on the slider sees a right press before the slider does, and can take it.
class RightClicks : public QObject {
 public:
  int taken = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
      ++taken;
      return true;
    }
    return false;
  }
};

TEST_F(TimeSliderTest, RightPressesReachEventFiltersOnTheSliderThroughAChildLaidOverIt) {
  RightClicks filter;
  slider().installEventFilter(&filter);
  // A child covering the slider that ignores the mouse, as an overlay does.
  auto* cover = new QWidget(&slider());
  cover->setGeometry(slider().rect());
  cover->show();
  ok("currentTime 10");
  ok("timeSliderInput -press 50 -button right; timeSliderInput -release");
  EXPECT_EQ(filter.taken, 1);
  ok("timeSliderInput -press 50; timeSliderInput -release");
  EXPECT_EQ(filter.taken, 1);
  EXPECT_EQ(now(), 50);
  slider().removeEventFilter(&filter);
  delete cover;
}

}  // namespace
