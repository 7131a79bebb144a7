// The marks of drawn frames on the host's time slider, through the real plug-in and the
// host's slider: where the boxes fall (exact pixels), when the marks show, and a range
// dragged on the slider with the draw tool on moving the drawn frames with one undoable
// frame command.
#include <gtest/gtest.h>

#include <QLayout>
#include <QMainWindow>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/ui_links.h"
#include "model/layer_manager.h"
#include "panels/timeline_overlay.h"
#include "prefs/preferences.h"
#include "support/host_fixture.h"
#include "ui/time_slider.h"
#include "ui/ui.h"
#include "ui/ui_support.h"
#include "viewport/base_node.h"

namespace {

const QColor kMark(143, 193, 207);

class OverlayTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    saved = mq::prefs();
    // A slider 1000 pixels wide: frame cells fall on whole pixels in the cases below.
    QMainWindow* window = session->ui()->mainWindow();
    for (int i = 0; i < 3 && slider().width() != 1000; ++i) {
      window->resize(window->width() + 1000 - slider().width(), window->height());
      window->layout()->activate();
    }
    ASSERT_EQ(slider().width(), 1000);
    ASSERT_EQ(slider().height(), 36);
    loadMarquill();
    ok("playbackOptions -min 1 -max 99");
  }
  void TearDown() override {
    if (wrapped) mq::uiLinks().refreshTimelineDisplay = original;
    mq::prefs() = saved;
    UiHostTest::TearDown();
  }

  QWidget& slider() { return *session->ui()->timeSlider(); }
  mq::TimeControlOverlay& overlay() {
    mq::TimeControlOverlay* o = mq::timelineOverlay();
    EXPECT_NE(o, nullptr);
    return *o;
  }
  // A master node with one layer on persp, current, holding frames at these times.
  void drawnFrames(const std::vector<int>& times) {
    ok("kwMarquillNode; kwMarquillLayer -add -n Ink persp");
    for (int t : times) ok("currentTime " + std::to_string(t) + "; kwMarquillFrame -insert persp");
    ok("currentTime 1; flushUndo");
  }
  std::vector<int> modelFrames() {
    QList<int> numbers;
    if (mq::BaseNode* node = mq::findMasterNode()) node->layerManager()->FrameNumbers("persp", numbers);
    return std::vector<int>(numbers.begin(), numbers.end());
  }
  std::vector<int> marked() { return std::vector<int>(overlay().frames().begin(), overlay().frames().end()); }
  // The overlay alone, on a transparent image the slider's size.
  QImage render() {
    QImage image(slider().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay().render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
  }
  // Counts the timeline refreshes from now on.
  void countRefreshes() {
    original = mq::uiLinks().refreshTimelineDisplay;
    wrapped = true;
    mq::uiLinks().refreshTimelineDisplay = [this] {
      ++refreshes;
      original();
    };
  }
  std::size_t undoDepth() { return session->undoQueue().undoCount(); }

  mq::Preferences saved;
  std::function<void()> original;
  bool wrapped = false;
  int refreshes = 0;
};

// What the boxes should cover: fill inside, outline on the edges (w + 1 by h + 1 pixels),
// clipped to the image.
QImage expectedBoxes(QSize size, const std::vector<std::pair<int, int>>& boxes, int top, int h) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QColor fillColour = kMark;
  fillColour.setAlpha(63);
  const QRgb fill = qPremultiply(fillColour.rgba()), outline = kMark.rgba();
  const auto put = [&](int x, int y, QRgb c) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) image.setPixel(x, y, c);
  };
  for (const auto& [x, w] : boxes) {
    for (int y = top; y < top + h; ++y)
      for (int i = x; i < x + w; ++i) put(i, y, fill);
    for (int i = x; i <= x + w; ++i) {
      put(i, top, outline);
      put(i, top + h, outline);
    }
    for (int y = top; y <= top + h; ++y) {
      put(x, y, outline);
      put(x + w, y, outline);
    }
  }
  return image;
}

struct GeometryCase {
  const char* name;
  double start, end;  // playback range
  std::vector<int> frames;
  bool cached;
  std::vector<std::pair<int, int>> boxes;  // x and width of each box
  int top, height;
};

TEST_F(OverlayTest, BoxesFallOnTheFramesCellsAtExactPixels) {
  const GeometryCase cases[] = {
      {"empty", 1, 99, {}, true, {}, 0, 0},
      {"one frame", 1, 99, {10}, true, {{95, 10}}, 24, 7},
      {"one frame without the cache bar", 1, 99, {10}, false, {{95, 10}}, 27, 11},
      {"two frames at the range ends", 1, 99, {1, 99}, true, {{5, 10}, {985, 10}}, 24, 7},
      {"a one-frame range covers 99 percent", 1, 1, {1}, true, {{5, 990}}, 24, 7},
      {"frames outside the range fall outside", 1, 99, {-20, 150}, true, {}, 24, 7},
      {"span below 1 paints nothing", 10, 5, {5, 10}, true, {}, 0, 0},
      {"more frames than pixels: lines, no fill", 1, 5000, {1, 2, 3, 2500}, true, {{5, 0}, {500, 0}}, 24, 7},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    session->time().setRange(MTime(c.start, MTime::kFilm), MTime(c.end, MTime::kFilm));
    ok(std::string("optionVar -iv cachedPlaybackEnable ") + (c.cached ? "1" : "0"));
    overlay().setFrames(QList<int>(c.frames.begin(), c.frames.end()));
    const QImage actual = render();
    const QImage expected = expectedBoxes(actual.size(), c.boxes, c.top, c.height);
    const bool same = actual == expected;
    if (!same) {
      mqtest::keepImage(actual, std::string(c.name) + "-actual");
      mqtest::keepImage(expected, std::string(c.name) + "-expected");
    }
    EXPECT_TRUE(same);
  }
}

// A slider that grows (the window widened, a docked editor closed) is covered at once:
// the very next picture has the marks at the new cells, also past the old width.
TEST_F(OverlayTest, TheMarksFollowTheSliderWhenItIsResized) {
  ok("optionVar -iv cachedPlaybackEnable 1");
  overlay().setFrames(QList<int>{10, 90});
  QMainWindow* window = session->ui()->mainWindow();
  for (int i = 0; i < 3 && slider().width() != 1400; ++i) {
    window->resize(window->width() + 1400 - slider().width(), window->height());
    window->layout()->activate();
  }
  ASSERT_EQ(slider().width(), 1400);
  EXPECT_EQ(overlay().geometry(), slider().rect());
  const QImage actual = render();
  const QImage expected = expectedBoxes(actual.size(), {{133, 14}, {1253, 14}}, 24, 7);
  if (actual != expected) {
    mqtest::keepImage(actual, "resized-actual");
    mqtest::keepImage(expected, "resized-expected");
  }
  EXPECT_TRUE(actual == expected);
}

TEST_F(OverlayTest, TheMarksShowWhenTheDisplayModeTheMasterAndTheSelectionSaySo) {
  ok("kwMarquillUtil -e -timelineFrameDisplay 0");
  EXPECT_TRUE(overlay().isHidden());  // no master node
  drawnFrames({10, 12});
  EXPECT_TRUE(overlay().isVisible());
  EXPECT_EQ(marked(), (std::vector<int>{10, 12}));
  ok("kwMarquillUtil -e -timelineFrameDisplay 2");
  EXPECT_TRUE(overlay().isHidden());
  EXPECT_TRUE(marked().empty());

  // Selection/Context Active: hidden until the drawing is selected alone or the draw tool
  // is on.
  ok("kwMarquillUtil -e -timelineFrameDisplay 1; select -cl");
  EXPECT_TRUE(overlay().isHidden());
  ok("string $mqNodes[] = `ls -type kwMarquill`; string $mqDrawing[] = `listRelatives -parent $mqNodes[0]`");
  ok("select -r $mqDrawing[0]");
  EXPECT_TRUE(overlay().isVisible());
  ok("select -r persp $mqDrawing[0]");
  EXPECT_TRUE(overlay().isHidden());
  ok("select -cl; kwMarquillUtil -draw");
  EXPECT_TRUE(overlay().isVisible());
  EXPECT_EQ(marked(), (std::vector<int>{10, 12}));
  ok("setToolTo selectSuperContext");
  EXPECT_TRUE(overlay().isHidden());
}

TEST_F(OverlayTest, DraggingAHighlightedRangeMovesTheDrawnFramesWithOneUndoableCommand) {
  drawnFrames({10, 11, 12, 20});
  ok("kwMarquillUtil -draw");
  ok("timeSliderInput -press 10 -shift; timeSliderInput -drag 12 -steps 2; timeSliderInput -release");
  ASSERT_EQ(session->time().highlight(), std::make_optional(std::make_pair(10.0, 13.0)));
  const std::size_t depth = undoDepth();
  ok("timeSliderInput -press 11; timeSliderInput -drag 13 -steps 2");
  // While the drag goes on the marks of the range follow it; the drawings stay.
  EXPECT_EQ(marked(), (std::vector<int>{12, 13, 14, 20}));
  EXPECT_EQ(modelFrames(), (std::vector<int>{10, 11, 12, 20}));
  ok("timeSliderInput -release");
  EXPECT_EQ(modelFrames(), (std::vector<int>{12, 13, 14, 20}));
  EXPECT_EQ(marked(), (std::vector<int>{12, 13, 14, 20}));
  ASSERT_EQ(undoDepth(), depth + 1);
  sink.clear();
  ok("print(`undoInfo -q -undoName`)");
  EXPECT_EQ(output(), "kwMarquillFrame -move 2 10 12");
  ok("undo");
  EXPECT_EQ(modelFrames(), (std::vector<int>{10, 11, 12, 20}));
  EXPECT_EQ(marked(), (std::vector<int>{10, 11, 12, 20}));
}

// The previewed marks of a range dragged over drawn frames: black where a moved frame lands
// on one that stays, but only for a rightward drag.
TEST_F(OverlayTest, CollisionsAreBlackOnlyForARightwardDrag) {
  struct Case {
    const char* name;
    std::vector<int> frames;
    const char* drag;
    int collision;  // the frame where a moved and a staying frame meet
    std::vector<int> previewed;
    bool black;
  };
  const Case cases[] = {
      {"right", {10, 11, 12, 14}, "timeSliderInput -drag 13 -steps 2", 14, {12, 13, 14, 14}, true},
      {"left", {8, 10, 11, 12}, "timeSliderInput -drag 9 -steps 2", 8, {8, 8, 9, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ok("file -new -f; playbackOptions -min 1 -max 99");
    drawnFrames(c.frames);
    ok("kwMarquillUtil -draw; timeControl -e -rangeArray 10 13 $gPlayBackSlider");
    ok("kwMarquillUtil -draw");  // captures the range now highlighted
    ok("timeSliderInput -press 11");
    ok(c.drag);
    std::vector<int> previewed = marked();
    std::sort(previewed.begin(), previewed.end());
    EXPECT_EQ(previewed, c.previewed);
    const QImage image = render();
    const int x = 10 * (c.collision - 1) + 5 + 5;  // the middle of the frame's box
    const QRgb inside = image.pixel(x, 28);
    // Two boxes fall on the collision frame: twice black, or the mark's fill painted twice.
    QImage twice(1, 1, QImage::Format_ARGB32_Premultiplied);
    twice.fill(Qt::transparent);
    {
      QColor fill = kMark;
      fill.setAlpha(63);
      QPainter p(&twice);
      p.fillRect(0, 0, 1, 1, fill);
      p.fillRect(0, 0, 1, 1, fill);
    }
    const QRgb expected = c.black ? qRgb(0, 0, 0) : twice.pixel(0, 0);
    if (inside != expected) mqtest::keepImage(image, std::string(c.name) + "-actual");
    EXPECT_EQ(inside, expected);
    ok("timeSliderInput -release");
  }
}

TEST_F(OverlayTest, AResizeOrADragBackToTheStartSendsOnlyTheRefresh) {
  struct Case {
    const char* name;
    const char* drive;
  };
  const Case cases[] = {
      {"resize the end", "timeSliderInput -press 14; timeSliderInput -drag 16 -steps 2"},
      {"resize the start", "timeSliderInput -press 10; timeSliderInput -drag 12 -steps 2"},
      {"there and back", "timeSliderInput -press 12; timeSliderInput -drag 15 -steps 3; timeSliderInput -drag 12 -steps 3"},
  };
  drawnFrames({10, 11, 12, 20});
  ok("kwMarquillUtil -draw");
  countRefreshes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ok("timeControl -e -rangeArray 10 15 $gPlayBackSlider; kwMarquillUtil -draw");
    const std::size_t depth = undoDepth();
    ok(c.drive);
    refreshes = 0;
    ok("timeSliderInput -release");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_EQ(modelFrames(), (std::vector<int>{10, 11, 12, 20}));
    EXPECT_EQ(marked(), (std::vector<int>{10, 11, 12, 20}));
  }
}

TEST_F(OverlayTest, WithRangeMoveOffADragChangesNothing) {
  drawnFrames({10, 11, 12, 20});
  mq::prefs().timeControlRangeMoveEnabled = false;
  ok("kwMarquillUtil -draw; timeControl -e -rangeArray 10 13 $gPlayBackSlider");
  countRefreshes();
  const std::size_t depth = undoDepth();
  ok("timeSliderInput -press 11; timeSliderInput -drag 14 -steps 3");
  EXPECT_EQ(marked(), (std::vector<int>{10, 11, 12, 20}));
  EXPECT_FALSE(overlay().isPreviewingRangeMove());
  refreshes = 0;
  ok("timeSliderInput -release");
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(undoDepth(), depth);
  EXPECT_EQ(modelFrames(), (std::vector<int>{10, 11, 12, 20}));
  // The slider itself still moved the range.
  EXPECT_EQ(session->time().highlight(), std::make_optional(std::make_pair(13.0, 16.0)));
}

TEST_F(OverlayTest, APressWithoutARangeOrWithTheDrawToolOffNeverStartsAMove) {
  drawnFrames({10, 11, 12});
  ok("kwMarquillUtil -draw");
  const std::size_t depth = undoDepth();
  // Scrubbing without a highlight.
  ok("timeSliderInput -press 11; timeSliderInput -drag 15 -steps 2; timeSliderInput -release");
  EXPECT_FALSE(overlay().isPreviewingRangeMove());
  // A range dragged with another tool.
  ok("setToolTo selectSuperContext; kwMarquillUtil -e -timelineFrameDisplay 0");
  ok("timeControl -e -rangeArray 10 13 $gPlayBackSlider");
  ok("timeSliderInput -press 11; timeSliderInput -drag 14 -steps 3; timeSliderInput -release");
  EXPECT_EQ(undoDepth(), depth);
  EXPECT_EQ(modelFrames(), (std::vector<int>{10, 11, 12}));
}

}  // namespace
