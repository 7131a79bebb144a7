// The drawing tool through the host's own tool contexts and views, in a session with a
// user interface drawn offscreen: presses, drags and releases go through the host's
// dispatch to the current tool, the pointer is the real cursor (which the sampling thread
// reads), and keys, tablet and right-click events are Qt events sent to the host's widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QThread>
#include <QtTest/QTest>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>

#include "core/tool_contexts.h"
#include "core/ui_links.h"
#include "model/frame.h"
#include "model/image_compare.h"
#include "model/layer.h"
#include "model/layer_manager.h"
#include "model/stroke.h"
#include "prefs/preferences.h"
#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "ui/vp2.h"
#include "viewport/base_node.h"
#include "viewport/draw_context.h"
#include "viewport/input_worker.h"

namespace {

using mq::BaseNode;
using mq::DrawContext;
using mqhost::EventAccess;

BaseNode* masterNode() { return mq::findMasterNode(); }

struct PointCopy {
  int width;
  float opacity;
  float hardness;
  QPoint pos;
};

std::vector<PointCopy> copyPoints(const mq::Stroke& s) {
  std::vector<PointCopy> out;
  for (const mq::StrokePoint* p : s.points) out.push_back({p->width, p->opacity, p->hardness, p->pos});
  return out;
}

class DrawContextTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    mq::prefs() = mq::Preferences();
    loadMarquill();
    ok("kwMarquillNode");
    ASSERT_NE(masterNode(), nullptr);
    contextName = ok("kwMqDrawCtx").asString();
    ok("setToolTo " + contextName);
    ctx = dynamic_cast<DrawContext*>(session->tools().find(contextName));
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(mqhost::ui::Ui::current(), nullptr);
    view = mqhost::ui::Ui::current()->activeView();
    ASSERT_NE(view, nullptr);
    widget = view->widget();
    ASSERT_NE(widget, nullptr);
    camera = QString::fromStdString(view->cameraName());
    sink.clear();
  }
  void TearDown() override {
    mq::uiLinks().showDrawToolMenu = nullptr;
    mq::uiLinks().showTimelineFrameMenu = nullptr;
    mq::uiLinks().refreshToolOptions = nullptr;
    mq::InputWorker::setCursorSource(nullptr);
    HostTest::TearDown();
    mq::prefs() = mq::Preferences();
  }

  // Events through the host's dispatch; the Viewport 2.0 overloads unless legacy is asked.
  MStatus dispatch(int what, int x, int y, MEvent::MouseButtonType button) {
    MEvent ev = EventAccess::make(short(x), short(y), button);
    drawables = std::make_unique<mqhost::ui::Drawables>();
    mqhost::ui::ViewFrame frame;
    frame.camera = view->cameraPath();
    frame.projection = view->projection();
    mqhost::ui::FrameContext context(frame);
    mqhost::ToolContexts& tools = session->tools();
    if (legacy) return what == 0 ? tools.press(ev) : what == 1 ? tools.drag(ev) : tools.release(ev);
    if (what == 0) return tools.press(ev, drawables->manager(), context);
    if (what == 1) return tools.drag(ev, drawables->manager(), context);
    return tools.release(ev, drawables->manager(), context);
  }
  void press(int x, int y, MEvent::MouseButtonType button = MEvent::kLeftMouse) {
    moveCursor(x, y);
    EXPECT_TRUE(dispatch(0, x, y, button));
  }
  void drag(int x, int y) {
    moveCursor(x, y);
    EXPECT_TRUE(dispatch(1, x, y, MEvent::kLeftMouse));
  }
  void release(int x, int y) { EXPECT_TRUE(dispatch(2, x, y, MEvent::kLeftMouse)); }

  // The real cursor over view pixel (x, y) (origin bottom-left).
  void moveCursor(int x, int y) {
    QCursor::setPos(widget->mapToGlobal(QPoint(x - 1, widget->height() + 1 - y)));
  }
  // Lets the sampling thread and queued deliveries run until `done` or a generous limit.
  bool waitFor(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > limitMs) return false;
      QCoreApplication::processEvents();
      QThread::msleep(1);
    }
    return true;
  }
  void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents();
      QThread::msleep(1);
    }
  }
  // Waits until the stroke's last point is where view pixel (x, y) maps.
  bool waitForPointAt(int x, int y) {
    const QPoint target = masterNode()->viewToImage(QPoint(x, y));
    return waitFor([&] { return ctx->stroke() && !ctx->stroke()->points.isEmpty() && lastPos() == target; });
  }
  // Freehand points trail the pointer (smoothing) and stop when it does: waits until the
  // stroke has stopped growing.
  bool waitForStill() {
    int count = -1;
    QElapsedTimer still;
    still.start();
    return waitFor([&] {
      const int now = ctx->stroke() ? ctx->stroke()->points.size() : 0;
      if (now != count) {
        count = now;
        still.restart();
      }
      return now >= 2 && still.elapsed() > 60;
    });
  }
  QPoint lastPos() const { return ctx->stroke()->points.last()->pos; }
  // The first step of a release, on its own: the pointer's position ends the stroke and
  // sampling stops, so the points the release commits can be read before it does.
  std::vector<PointCopy> finishSampling() {
    mq::ThreadManager::instance().finish();
    return ctx->stroke() ? copyPoints(*ctx->stroke()) : std::vector<PointCopy>();
  }
  // Drags in one-pixel steps, each sampled before the next.
  void slowDrag(int x0, int y, int x1) {
    for (int x = x0 + 1; x <= x1; ++x) {
      drag(x, y);
      settle(12);
    }
  }

  // Keys at the main window, or at `target`.
  void key(QEvent::Type type, int k, const QString& text = QString(), QWidget* target = nullptr) {
    QKeyEvent ev(type, k, Qt::NoModifier, text);
    QApplication::sendEvent(target ? target : mqhost::ui::Ui::current()->mainWindow(), &ev);
  }
  void type(int k, const QString& text = QString(), QWidget* target = nullptr) {
    key(QEvent::KeyPress, k, text, target);
    key(QEvent::KeyRelease, k, text, target);
  }
  // A tablet event over the view's centre with stylus pressure p.
  void tablet(double p, QTabletEvent::PointerType pointer = QTabletEvent::Pen) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QTabletEvent ev(QEvent::TabletMove, at, widget->mapToGlobal(at.toPoint()), QTabletEvent::Stylus, pointer, p, 0, 0,
                    0.0, 0.0, 0, Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(widget, &ev);
  }
  // A right click as the window system delivers it (so the application's modifier state
  // follows the event's).
  void rightClick(QWidget* target, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(target, Qt::RightButton, mods, QPoint(10, 10));
  }

  int layerCount() { return ok("kwMarquillLayer -count " + camera.toStdString()).asInt(); }
  std::string undoName() { return ok("undoInfo -q -undoName").asString(); }

  std::string contextName;
  DrawContext* ctx = nullptr;
  mqhost::ui::View* view = nullptr;
  QWidget* widget = nullptr;
  QString camera;
  bool legacy = false;
  std::unique_ptr<mqhost::ui::Drawables> drawables;
};

// ---- Tablet pressure ----------------------------------------------------------------------------

TEST(TabletPressure, MappingTable) {
  struct Case {
    double in;
    float out;
  } const cases[] = {{0.04, 0.0f}, {0.079, 0.0f}, {0.08, 0.15f}, {0.1, 0.15f}, {0.149, 0.15f}, {0.3, 0.3f},
                     {0.5, 0.5f},  {0.75, 0.875f}, {0.9, 0.98f}, {0.99, 1.0f}, {1.0, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(mq::mappedTabletPressure(c.in), c.out) << c.in;
}

TEST_F(DrawContextTest, TabletEventsOverAViewSetThePressureAndTheEraserEnd) {
  const struct {
    double in;
    float pressure;
  } cases[] = {{0.04, 0.0f}, {0.1, 0.15f}, {0.75, 0.875f}, {0.99, 1.0f}};
  for (const auto& c : cases) {
    tablet(c.in);
    EXPECT_FLOAT_EQ(mq::tabletPressure(), c.pressure) << c.in;
    EXPECT_FALSE(mq::isEraserEndInUse());
  }
  tablet(0.6, QTabletEvent::Eraser);
  EXPECT_TRUE(mq::isEraserEndInUse());
  // Pressure 0 (the stylus lifting) changes nothing.
  const float before = mq::tabletPressure();
  tablet(0.0, QTabletEvent::Pen);
  EXPECT_FLOAT_EQ(mq::tabletPressure(), before);
  EXPECT_TRUE(mq::isEraserEndInUse());
  // Switching the tool on again starts from no tablet.
  ok("setToolTo " + contextName);
  EXPECT_FLOAT_EQ(mq::tabletPressure(), 1.0f);
  EXPECT_FALSE(mq::isEraserEndInUse());
}

TEST_F(DrawContextTest, PressureScalesTheBrushOpacityNotItsWidth) {
  mq::prefs().activeTool = mq::Brush;
  mq::prefs().brushTabletEnabled = true;
  mq::prefs().brushOpacity = 80;
  mq::prefs().brushSize = 9;
  tablet(0.75);  // 0.875 after the knee
  press(100, 100);
  slowDrag(100, 100, 120);
  ASSERT_TRUE(waitForStill());
  const std::vector<PointCopy> points = copyPoints(*ctx->stroke());
  release(120, 100);
  ASSERT_GE(points.size(), 3u);
  for (const PointCopy& p : points) {
    EXPECT_NEAR(p.opacity, 0.8f * 0.875f, 1e-5);
    EXPECT_EQ(p.width, 9);
  }
  EXPECT_FLOAT_EQ(mq::tabletPressure(), 1.0f);  // the release forgets the stylus
}

// ---- Strokes through the view -----------------------------------------------------------------

TEST_F(DrawContextTest, AClickWithoutMovementMakesATwoPointStroke) {
  mq::prefs().activeTool = mq::Brush;
  press(150, 120);
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  settle(40);
  const std::vector<PointCopy> points = copyPoints(*ctx->stroke());
  release(150, 120);
  ASSERT_EQ(points.size(), 2u);
  const QPoint d = points[1].pos - points[0].pos;
  EXPECT_LE(std::abs(d.x()) + std::abs(d.y()), 1);
  EXPECT_TRUE(ctx->isIdle());
}

TEST_F(DrawContextTest, ThinningKeepsPointsATenthOfTheWidthApart) {
  mq::prefs().activeTool = mq::Brush;
  struct Run {
    int size;
    std::vector<PointCopy> points;
  } runs[] = {{50, {}}, {1, {}}};
  for (Run& r : runs) {
    mq::prefs().brushSize = r.size;
    press(60, 100);
    ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
    slowDrag(60, 100, 120);
    settle(30);
    r.points = copyPoints(*ctx->stroke());
    release(120, 100);
  }
  // Size 50: after the two opening points, every point at least 5 image pixels on.
  const std::vector<PointCopy>& wide = runs[0].points;
  ASSERT_GE(wide.size(), 3u);
  for (size_t i = 2; i < wide.size(); ++i) {
    const QPoint d = wide[i].pos - wide[i - 1].pos;
    EXPECT_GE(std::sqrt(double(d.x() * d.x() + d.y() * d.y())), 5.0) << i;
  }
  // Size 1: nothing is thinned, so about every one of the 60 one-pixel steps is a point
  // (never two at one position).
  const std::vector<PointCopy>& fine = runs[1].points;
  EXPECT_GE(fine.size(), 30u);
  for (size_t i = 1; i < fine.size(); ++i) EXPECT_NE(fine[i].pos, fine[i - 1].pos) << i;
  EXPECT_GT(fine.size(), wide.size() * 3 / 2);
}

TEST_F(DrawContextTest, ALineDragEndsWithThePressAndReleasePositions) {
  mq::prefs().activeTool = mq::Line;
  press(100, 100);
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  for (int i = 1; i <= 10; ++i) {
    drag(100 + 20 * i, 100 + 10 * i);
    settle(10);
  }
  ASSERT_TRUE(waitForPointAt(300, 200));
  settle(20);
  const std::vector<PointCopy> points = copyPoints(*ctx->stroke());
  release(300, 200);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].pos, masterNode()->viewToImage(QPoint(100, 100)));
  EXPECT_EQ(points[1].pos, masterNode()->viewToImage(QPoint(300, 200)));
}

// The columns of `row` whose alpha is not 0: first and last (-1, -1 for none).
std::pair<int, int> paintedSpan(const QImage& image, int row) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (qAlpha(image.pixel(x, row)) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// The bounding box of every pixel whose alpha is not 0.
QRect paintedBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
  return box;
}

// The pointer stops before the button comes up, or leaves faster than the smoothing
// follows: either way the stroke reaches the point where the button came up.
TEST_F(DrawContextTest, StrokesEndWhereThePenLifts) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Pencil;
  mq::prefs().pencilSize = 4;
  mq::prefs().pencilOpacity = 100;
  const int y = 120, x0 = 80, x1 = 300;
  const QPoint end = masterNode()->viewToImage(QPoint(x1, y));

  // How far right of its centre a pencil stamp of this size reaches, from the model.
  int reach = 0;
  {
    mq::LayerManager oracle;
    const int index = oracle.AddLayer(camera, -1, "L");
    oracle.LayerAt(camera, index)->AddFrameAtCurrentTime();
    mq::Stroke* s = oracle.BeginStroke(camera, false);
    ASSERT_NE(s, nullptr);
    s->kind = mq::Pencil;
    s->points.append(new mq::StrokePoint{4, 1.0f, 1.0f, end - QPoint(1, 0)});
    s->points.append(new mq::StrokePoint{4, 1.0f, 1.0f, end});
    QByteArray undo;
    ASSERT_TRUE(oracle.CommitStroke(camera, undo));
    reach = paintedSpan(oracle.LayerAt(camera, index)->CurrentFrame(0)->Image(), end.y()).second - end.x();
    ASSERT_GE(reach, 1);
  }

  const struct {
    const char* name;
    std::function<void()> drag;
  } cases[] = {
      {"slow drag, released on the move",
       [&] {
         for (int x = x0 + 4; x <= x1; x += 4) {
           drag(x, y);
           settle(10);
         }
       }},
      {"held at the end",
       [&] {
         for (int x = x0 + 20; x <= x1; x += 20) {
           drag(x, y);
           settle(8);
         }
         ASSERT_TRUE(waitForStill());
       }},
      {"fast flick",
       [&] {
         settle(20);
         drag((x0 + x1) / 2, y);
         drag(x1, y);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    press(x0, y);
    c.drag();
    release(x1, y);
    ASSERT_TRUE(ctx->isIdle());
    const QImage drawn = masterNode()->activeLayer(camera)->CurrentFrame(0)->Image();
    const std::pair<int, int> span = paintedSpan(drawn, end.y());
    EXPECT_NEAR(span.second - reach, end.x(), 1) << "painted " << span.first << " to " << span.second;
    ok("undo");
  }
}

// A press and a release without movement, with no time for the sampler in between.
TEST_F(DrawContextTest, ATapLeavesADotOfTheToolsSize) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  const struct {
    mq::ToolType tool;
    int size;
  } cases[] = {{mq::Pencil, 12}, {mq::Brush, 24}, {mq::Pencil, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + " size " + std::to_string(c.size));
    mq::prefs().activeTool = c.tool;
    mq::prefs().SetToolSize(c.tool, c.size);
    ok("flushUndo");
    press(160, 130);
    release(160, 130);
    EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
    const QImage drawn = masterNode()->activeLayer(camera)->CurrentFrame(0)->Image();
    const QRect box = paintedBox(drawn);
    ASSERT_FALSE(box.isEmpty());
    // The disc of the tool's diameter around the press point: the two opening samples a
    // view pixel apart and the pencil's anti-aliased rim widen it by a few pixels at most,
    // the brush's fall-off leaves its outermost ring at alpha 0.
    const QPoint at = masterNode()->viewToImage(QPoint(160, 130));
    EXPECT_TRUE(box.contains(at));
    EXPECT_GE(box.width(), c.size - 2);
    EXPECT_LE(box.width(), c.size + 4);
    EXPECT_GE(box.height(), c.size - 2);
    EXPECT_LE(box.height(), c.size + 3);
    ok("undo");  // the stroke, with the frame its press made
    EXPECT_EQ(masterNode()->activeLayer(camera)->CurrentFrame(0), nullptr);
  }
}

TEST_F(DrawContextTest, ATextClickWithoutAHoldKeepsItsTyping) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Text;
  press(100, 150);
  release(100, 150);
  ASSERT_EQ(ctx->inputHandler().textContext(), ctx);
  ASSERT_NE(ctx->stroke(), nullptr);
  ASSERT_EQ(ctx->stroke()->points.size(), 1);
  EXPECT_EQ(lastPos(), masterNode()->viewToImage(QPoint(100, 150)));
  type(Qt::Key_H, "h");
  type(Qt::Key_I, "i");
  type(Qt::Key_Escape);
  EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
  EXPECT_NE(masterNode()->activeLayer(camera)->CurrentFrame(0)->Image(), mq::NewCanvas());
}

TEST_F(DrawContextTest, SamplesQueuedAfterTheReleaseAreIgnored) {
  mq::prefs().activeTool = mq::Text;
  press(120, 90);
  ASSERT_TRUE(waitForPointAt(120, 90));
  // The worker samples a position while the main thread handles nothing more; the pointer
  // is back where it was when the button comes up.
  moveCursor(220, 150);
  QThread::msleep(60);
  moveCursor(120, 90);
  release(120, 90);
  ASSERT_NE(ctx->stroke(), nullptr);  // the text stays open for typing
  settle(40);
  ASSERT_EQ(ctx->stroke()->points.size(), 1);
  EXPECT_EQ(lastPos(), masterNode()->viewToImage(QPoint(120, 90)));
  // A sample handed over directly after the stroke ended is dropped as well.
  mq::ThreadManager::instance().OnMousePositionChanged(QPoint(10, 10), 6, 1.0f, 1.0f);
  EXPECT_EQ(lastPos(), masterNode()->viewToImage(QPoint(120, 90)));
  type(Qt::Key_Escape);
}

TEST_F(DrawContextTest, ACommittedStrokeMatchesTheModelDrawingItsPoints) {
  mq::prefs().activeTool = mq::Brush;
  mq::prefs().brushSize = 12;
  mq::prefs().activeColor = QColor(200, 40, 90);
  press(80, 80);
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  for (int i = 1; i <= 12; ++i) {
    drag(80 + 15 * i, 80 + int(40 * std::sin(i / 2.0)));
    settle(12);
  }
  settle(30);
  const std::vector<PointCopy> points = finishSampling();
  release(260, 80);
  ASSERT_GE(points.size(), 5u);
  EXPECT_EQ(points.back().pos, masterNode()->viewToImage(QPoint(260, 80 + int(40 * std::sin(6.0)))));
  EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();

  mq::Layer* layer = masterNode()->activeLayer(camera);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->CurrentFrame(0), nullptr);
  const QImage drawn = layer->CurrentFrame(0)->Image();

  // The same points drawn by a model of its own onto an empty frame.
  mq::LayerManager oracle;
  const int index = oracle.AddLayer(camera, -1, "L");
  oracle.LayerAt(camera, index)->AddFrameAtCurrentTime();
  mq::Stroke* s = oracle.BeginStroke(camera, false);
  ASSERT_NE(s, nullptr);
  s->kind = mq::Brush;
  s->color = mq::prefs().activeColor;
  for (const PointCopy& p : points) s->points.append(new mq::StrokePoint{p.width, p.opacity, p.hardness, p.pos});
  QByteArray undo;
  ASSERT_TRUE(oracle.CommitStroke(camera, undo));
  const QImage expected = oracle.LayerAt(camera, index)->CurrentFrame(0)->Image();
  EXPECT_TRUE(mqtest::ImagesMatch(drawn, expected, "draw_context_committed_stroke"));
  // And something was drawn at all.
  EXPECT_NE(drawn, mq::NewCanvas());
}

// ---- The drawing gate and the command line ------------------------------------------------------

TEST_F(DrawContextTest, AFirstLayerAndFrameMadeByThePressGoWithTheStrokesUndo) {
  mq::prefs().automaticallyAddFirstLayer = true;
  mq::prefs().defaultLayerState = mq::Anim;
  mq::prefs().activeTool = mq::Pencil;
  ok("flushUndo");
  ASSERT_EQ(layerCount(), 0);
  auto stroke = [&] {
    press(100, 100);
    ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
    drag(130, 110);
    ASSERT_TRUE(waitForStill());
    release(130, 110);
  };
  stroke();
  EXPECT_EQ(undoName(), "kwMarquillStroke -la 0 -fa \"" + camera.toStdString() + "\"");
  EXPECT_EQ(layerCount(), 1);
  // The second stroke finds both and carries neither.
  stroke();
  EXPECT_EQ(undoName(), "kwMarquillStroke \"" + camera.toStdString() + "\"");
  mq::Layer* layer = masterNode()->activeLayer(camera);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->CurrentFrame(0), nullptr);
  EXPECT_NE(layer->CurrentFrame(0)->Image(), mq::NewCanvas());
  ok("undo");
  EXPECT_EQ(layerCount(), 1);
  ok("undo");
  EXPECT_EQ(layerCount(), 0);
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(DrawContextTest, APressTheGateRefusesLeavesTheContextIdle) {
  ok("kwMarquillLayer -addLayer -ls 2 " + camera.toStdString());  // locked
  press(100, 100);
  EXPECT_TRUE(ctx->isIdle());
  EXPECT_FALSE(mq::ThreadManager::instance().isRunning());
  release(100, 100);
  EXPECT_EQ(undoName().find("kwMarquillStroke"), std::string::npos);
}

TEST_F(DrawContextTest, MiddleClickMakesTheViewsCameraCurrentUndoably) {
  ok("kwMarquillLayer -addLayer top");
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  ok("kwMarquillLayer -e -active 0 top");
  ok("flushUndo");
  ASSERT_EQ(masterNode()->currentCamera(), "top");
  press(50, 50, MEvent::kMiddleMouse);
  EXPECT_EQ(masterNode()->currentCamera(), camera);
  EXPECT_TRUE(ctx->isIdle());
  EXPECT_NE(undoName().find("-active"), std::string::npos) << undoName();
  ok("undo");
  EXPECT_EQ(masterNode()->currentCamera(), "top");
  // In a view of the current camera it does nothing.
  ok("redo");
  ok("flushUndo");
  press(50, 50, MEvent::kMiddleMouse);
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
}

TEST_F(DrawContextTest, APressWithoutItsReleaseEndsTheEarlierStrokeFirst) {
  mq::prefs().activeTool = mq::Brush;
  ok("flushUndo");
  press(100, 100);  // makes the camera's first layer and frame
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  press(140, 100);  // the host lost the release
  ASSERT_TRUE(mq::ThreadManager::instance().isRunning());
  EXPECT_EQ(undoName(), "kwMarquillStroke -la 0 -fa \"" + camera.toStdString() + "\"");
  drag(160, 110);
  ASSERT_TRUE(waitForStill());
  release(160, 110);
  EXPECT_FALSE(mq::ThreadManager::instance().isRunning());
  EXPECT_EQ(mq::ThreadManager::instance().retiredCount(), 0);
  EXPECT_EQ(undoName(), "kwMarquillStroke \"" + camera.toStdString() + "\"");
  // Both undone: the first takes the layer its press made with it.
  ok("undo");
  ok("undo");
  EXPECT_EQ(layerCount(), 0);
}

// A cursor whose next reading takes 400 ms and lands far from the pointer.
std::atomic<int> g_slowReadings{0};
QPoint g_stalePoint;
QPoint slowCursor() {
  if (g_slowReadings.exchange(0) > 0) {
    QThread::msleep(400);
    return g_stalePoint;
  }
  return QCursor::pos();
}

TEST_F(DrawContextTest, AWorkerSlowToStopIsKeptUntilItEndsAndFeedsNoLaterStroke) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Brush;
  mq::prefs().brushSize = 1;
  g_stalePoint = widget->mapToGlobal(QPoint(19, widget->height() + 1 - 20));  // view (20, 20)
  mq::InputWorker::setCursorSource(slowCursor);
  mq::ThreadManager& tm = mq::ThreadManager::instance();

  press(100, 100);
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  g_slowReadings = 1;
  ASSERT_TRUE(waitFor([] { return g_slowReadings == 0; }));  // the worker is inside the slow reading
  release(100, 100);
  EXPECT_FALSE(tm.isRunning());
  EXPECT_EQ(tm.retiredCount(), 1);

  // The next stroke starts while the old worker still sleeps; what it sends afterwards is
  // not this stroke's.
  press(200, 150);
  drag(230, 150);
  ASSERT_TRUE(waitFor([&] { return tm.retiredCount() == 0; }));
  ASSERT_TRUE(waitForStill());
  const std::vector<PointCopy> points = copyPoints(*ctx->stroke());
  release(230, 150);
  const QPoint stale = masterNode()->viewToImage(QPoint(20, 20));
  for (const PointCopy& p : points) {
    const QPoint d = p.pos - stale;
    EXPECT_GT(std::abs(d.x()) + std::abs(d.y()), 100) << p.pos.x() << "," << p.pos.y();
  }
}

TEST_F(DrawContextTest, SwitchingToolsMidDragCommitsTheStrokeAndStopsSampling) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Brush;
  ok("flushUndo");
  press(100, 100);
  drag(150, 120);
  ASSERT_TRUE(waitForStill());
  ok("setToolTo selectSuperContext");
  EXPECT_FALSE(mq::ThreadManager::instance().isRunning());
  EXPECT_TRUE(ctx->isIdle());
  EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
  EXPECT_NE(masterNode()->activeLayer(camera)->CurrentFrame(0)->Image(), mq::NewCanvas());
}

TEST(WidgetGeometry, KeepsNegativeAndLargePositionsWhole) {
  const struct {
    QPoint at;
    int height;
  } cases[] = {{{0, 0}, 0}, {{-1920, -5}, 1080}, {{7680, 4320}, 2160}, {{-1048576, 1048575}, 2097151}};
  for (const auto& c : cases) {
    mq::WidgetGeometry g;
    g.set(c.at, c.height);
    QPoint at;
    int height = -1;
    g.get(at, height);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(height, c.height);
  }
}

// The worker maps the cursor through the main thread's snapshot of the view's place on the
// screen, which follows the window when it moves mid-stroke.
TEST_F(DrawContextTest, SamplesFollowTheViewWhenItsWindowMovesMidStroke) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Line;
  press(100, 100);
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  QWidget* window = widget->window();
  const QPoint before = widget->mapToGlobal(QPoint(0, 0));
  window->move(window->pos() + QPoint(60, 35));
  ASSERT_TRUE(waitFor([&] { return widget->mapToGlobal(QPoint(0, 0)) != before; }));
  drag(180, 130);
  EXPECT_TRUE(waitForPointAt(180, 130)) << lastPos().x() << "," << lastPos().y() << " for "
                                        << masterNode()->viewToImage(QPoint(180, 130)).x() << ","
                                        << masterNode()->viewToImage(QPoint(180, 130)).y();
  release(180, 130);
}

// ---- Text -------------------------------------------------------------------------------------

TEST_F(DrawContextTest, TypedTextIsCommittedByEscapeAsOneStroke) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Text;
  press(100, 150);
  ASSERT_TRUE(waitForPointAt(100, 150));
  release(100, 150);
  ASSERT_EQ(ctx->inputHandler().textContext(), ctx);
  ok("flushUndo");
  type(Qt::Key_A, "a");
  type(Qt::Key_B, "b");  // B is text while typing, not the size key
  // Typed over the view, whose own handling of Return, Backspace and Escape is the tool's
  // actions: the text still takes them.
  type(Qt::Key_Backspace, QString(), widget);
  type(Qt::Key_Return, "\r", widget);
  type(Qt::Key_C, "c", widget);
  ASSERT_NE(ctx->stroke(), nullptr);
  EXPECT_EQ(ctx->stroke()->text, QString("a\nc"));
  EXPECT_FALSE(ctx->inputHandler().sizeKey());
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
  type(Qt::Key_Escape, QString(), widget);
  EXPECT_EQ(ctx->stroke(), nullptr);
  EXPECT_EQ(ctx->inputHandler().textContext(), nullptr);
  EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
  const QImage drawn = masterNode()->activeLayer(camera)->CurrentFrame(0)->Image();
  EXPECT_NE(drawn, mq::NewCanvas());
  ok("undo");
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);  // one command, not one a key
  // The frame the press made goes with it.
  EXPECT_EQ(masterNode()->activeLayer(camera)->CurrentFrame(0), nullptr);
}

TEST_F(DrawContextTest, OpenTextIsFinishedByAPressOrATurnOfTheTool) {
  // The right press only has to reach the tool; the menu it opens has tests of its own.
  mq::uiLinks().showDrawToolMenu = [](mq::DrawContextInputHandler&, QWidget*) {};
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Text;
  const std::vector<std::function<void()>> enders = {
      [&] { rightClick(widget); },  // a press in the view, of any button
      [&] { ok("setToolTo selectSuperContext"); },
      [&] { ok("setToolTo " + contextName); },
  };
  for (size_t i = 0; i < enders.size(); ++i) {
    SCOPED_TRACE(i);
    ok("setToolTo " + contextName);
    ok("flushUndo");
    press(100, 150);
    ASSERT_TRUE(waitForPointAt(100, 150));
    release(100, 150);
    type(Qt::Key_X, "x");
    enders[i]();
    EXPECT_EQ(ctx->inputHandler().textContext(), nullptr);
    EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
  }
}

// ---- Adjustment drags -----------------------------------------------------------------------

TEST_F(DrawContextTest, BHeldDragChangesTheSizeByATenthOfTheDistance) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Brush;
  const struct {
    int dx;
    int change;
  } cases[] = {{25, 2}, {-25, -2}, {9, 0}, {-9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    mq::prefs().brushSize = 20;
    int refreshed = 0;
    mq::uiLinks().refreshToolOptions = [&] { ++refreshed; };
    key(QEvent::KeyPress, Qt::Key_B);
    ASSERT_TRUE(ctx->inputHandler().sizeKey());
    press(200, 150);
    EXPECT_FALSE(mq::ThreadManager::instance().isRunning());
    drag(200 + c.dx, 170);  // only the horizontal distance counts
    EXPECT_EQ(mq::prefs().brushSize, 20 + c.change);
    EXPECT_EQ(refreshed, 1);
    // The drag's preview: a red circle of the brush's on-screen radius and the value.
    const float radius = float(20 + c.change) * 0.5f * masterNode()->imageScale();
    ASSERT_EQ(drawables->items().size(), 2u);
    const mqhost::ui::Drawable& circle = drawables->items()[0];
    EXPECT_EQ(circle.kind, mqhost::ui::Drawable::Circle);
    EXPECT_FALSE(circle.filled);
    EXPECT_FLOAT_EQ(float(circle.radius), radius);
    EXPECT_EQ(circle.a.x, 200);
    EXPECT_EQ(circle.a.y, 150);
    EXPECT_FLOAT_EQ(circle.color.r, 1.0f);
    EXPECT_FLOAT_EQ(circle.color.g, 0.0f);
    const mqhost::ui::Drawable& text = drawables->items()[1];
    EXPECT_EQ(text.kind, mqhost::ui::Drawable::Text);
    EXPECT_EQ(text.text, QString::number(20 + c.change));
    EXPECT_EQ(int(text.alignment), 2);
    release(200 + c.dx, 170);
    EXPECT_TRUE(drawables->items().empty());
    key(QEvent::KeyRelease, Qt::Key_B);
    EXPECT_FALSE(ctx->inputHandler().sizeKey());
    EXPECT_TRUE(ctx->isIdle());
  }
  // Nothing was drawn: no frame, no stroke command.
  EXPECT_EQ(masterNode()->activeLayer(camera)->CurrentFrame(0), nullptr);
  EXPECT_EQ(undoName().find("kwMarquillStroke"), std::string::npos);
}

TEST_F(DrawContextTest, MHeldChangesTheOpacityExceptForTheEraser) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Pencil;
  mq::prefs().pencilOpacity = 50;
  key(QEvent::KeyPress, Qt::Key_M);
  press(100, 100);
  drag(130, 100);
  EXPECT_EQ(mq::prefs().pencilOpacity, 53);
  ASSERT_EQ(drawables->items().size(), 1u);  // no circle for opacity
  EXPECT_EQ(drawables->items()[0].text, QString("53"));
  release(130, 100);

  // The eraser has no opacity option: the same press erases.
  mq::prefs().activeTool = mq::Eraser;
  ok("flushUndo");
  press(100, 100);
  EXPECT_FALSE(ctx->isIdle());
  EXPECT_TRUE(mq::ThreadManager::instance().isRunning());
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  EXPECT_EQ(ctx->stroke()->kind, mq::Eraser);
  release(100, 100);
  key(QEvent::KeyRelease, Qt::Key_M);
  EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
}

// The same drags from a script: the key held with viewInput -keyDown, the press, drag and
// release through the view.
TEST_F(DrawContextTest, SizeAndOpacityDragsFromAScript) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  ok("flushUndo");
  const struct {
    const char* key;
    mq::ToolType tool;
    int start;
    int toX;
    int expected;
  } cases[] = {{"b", mq::Brush, 20, 225, 22},  {"b", mq::Pencil, 10, 165, 7}, {"b", mq::Line, 3, 100, 1},
               {"m", mq::Pencil, 50, 230, 53}, {"m", mq::Brush, 40, 100, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " tool " + std::to_string(c.tool));
    const bool size = std::string(c.key) == "b";
    mq::prefs().activeTool = c.tool;
    if (size)
      mq::prefs().SetToolSize(c.tool, c.start);
    else
      mq::prefs().SetToolOpacity(c.tool, c.start);
    ok(std::string("viewInput -keyDown ") + c.key);
    EXPECT_EQ(size ? ctx->inputHandler().sizeKey() : ctx->inputHandler().opacityKey(), true);
    ok("viewInput -press 200 150; viewInput -drag " + std::to_string(c.toX) + " 170 -steps 3; viewInput -release");
    ok(std::string("viewInput -keyUp ") + c.key);
    EXPECT_EQ(size ? mq::prefs().GetToolSize(c.tool) : mq::prefs().GetToolOpacity(c.tool), c.expected);
    EXPECT_FALSE(ctx->inputHandler().sizeKey());
    EXPECT_FALSE(ctx->inputHandler().opacityKey());
    EXPECT_TRUE(ctx->isIdle());
  }
  // Only settings changed: nothing drawn, nothing to undo.
  EXPECT_EQ(masterNode()->activeLayer(camera)->CurrentFrame(0), nullptr);
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
}

TEST_F(DrawContextTest, AdjustingInALegacyViewChangesTheValueWithoutDrawables) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  legacy = true;
  mq::prefs().activeTool = mq::Pencil;
  mq::prefs().pencilSize = 6;
  key(QEvent::KeyPress, Qt::Key_B);
  press(100, 100);
  EXPECT_TRUE(ctx->isPreviewShown());
  drag(135, 100);
  EXPECT_EQ(mq::prefs().pencilSize, 9);
  EXPECT_TRUE(ctx->isPreviewShown());
  EXPECT_FLOAT_EQ(ctx->previewRadius(), 9 * 0.5f * masterNode()->imageScale());
  release(135, 100);
  EXPECT_FALSE(ctx->isPreviewShown());
  key(QEvent::KeyRelease, Qt::Key_B);
}

// ---- Right-click menus ------------------------------------------------------------------------

TEST_F(DrawContextTest, RightClickMenusFollowModifiersBackslashAndPreferences) {
  int viewMenus = 0, timelineMenus = 0;
  mq::uiLinks().showDrawToolMenu = [&](mq::DrawContextInputHandler& handler, QWidget* w) {
    EXPECT_EQ(&handler, &ctx->inputHandler());
    EXPECT_EQ(w, widget);
    ++viewMenus;
  };
  mq::uiLinks().showTimelineFrameMenu = [&](mq::DrawContextInputHandler& handler) {
    EXPECT_EQ(&handler, &ctx->inputHandler());
    ++timelineMenus;
  };
  ctx->inputHandler().installOnActiveView();

  rightClick(widget);
  EXPECT_EQ(viewMenus, 1);
  EXPECT_TRUE(ctx->isIdle());

  rightClick(widget, Qt::ControlModifier);
  EXPECT_EQ(viewMenus, 1);
  rightClick(widget, Qt::ShiftModifier);
  EXPECT_EQ(viewMenus, 1);

  key(QEvent::KeyPress, Qt::Key_Backslash, "\\");
  EXPECT_TRUE(ctx->inputHandler().menuSuppressed());
  rightClick(widget);
  EXPECT_EQ(viewMenus, 1);
  key(QEvent::KeyRelease, Qt::Key_Backslash, "\\");
  rightClick(widget);
  EXPECT_EQ(viewMenus, 2);

  mq::prefs().drawToolContextMenu = false;
  rightClick(widget);
  EXPECT_EQ(viewMenus, 2);

  QWidget* slider = mqhost::ui::Ui::current()->timeSlider();
  ASSERT_NE(slider, nullptr);
  rightClick(slider);
  EXPECT_EQ(timelineMenus, 1);
  mq::prefs().timelineContextMenu = false;
  rightClick(slider);
  EXPECT_EQ(timelineMenus, 1);

  // With the tool off, nothing is filtered.
  mq::prefs().drawToolContextMenu = true;
  mq::prefs().timelineContextMenu = true;
  ok("setToolTo selectSuperContext");
  rightClick(widget);
  rightClick(slider);
  EXPECT_EQ(viewMenus, 2);
  EXPECT_EQ(timelineMenus, 1);
}

// ---- Switching on ----------------------------------------------------------------------------

TEST_F(DrawContextTest, SwitchingOnWithoutANodeMakesOneWhenIdle) {
  ok("setToolTo selectSuperContext");
  ok("file -new -f");
  ASSERT_EQ(masterNode(), nullptr);
  ok("setToolTo " + contextName);
  EXPECT_EQ(ok("contextInfo -t " + contextName).asString(), "Draw Context");
  EXPECT_EQ(ok("contextInfo -i1 " + contextName).asString(), ":/icons/draw_context_01.png");
  EXPECT_TRUE(waitFor([] { return masterNode() != nullptr; }));
  EXPECT_FALSE(QImage(":/icons/draw_context_01.png").isNull());
}

// ---- The sampler's arithmetic, fed directly ------------------------------------------------

// Samples handed to the manager by hand (its worker has no widget, so it sends nothing):
// the weighted mean over five samples with integer products, halves rounding up.
TEST_F(DrawContextTest, SmoothingIsAWeightedMeanOfTheLastFiveSamples) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  BaseNode* node = masterNode();
  M3dView handle = view->handle();
  node->updateLegacyMapping(handle);
  int added = -1;
  bool frameAdded = false;
  ASSERT_TRUE(node->checkCanDraw(camera, added, frameAdded));
  mq::prefs().activeTool = mq::Brush;
  mq::prefs().brushSize = 1;
  mq::Stroke* stroke = node->beginStroke(camera, false);
  ASSERT_NE(stroke, nullptr);
  mq::ThreadManager& tm = mq::ThreadManager::instance();
  tm.start(nullptr, node, stroke);

  const QPoint views[] = {{100, 100}, {103, 100}, {110, 104}, {111, 130}, {150, 90}, {170, 60}, {171, 60}};
  std::vector<QPoint> mapped;
  std::vector<float> opacities;
  for (size_t i = 0; i < std::size(views); ++i) {
    const float o = 0.1f * float(i + 1);
    tm.OnMousePositionChanged(views[i], 1, o, 1.0f);
    mapped.insert(mapped.begin(), node->viewToImage(views[i]));
    opacities.insert(opacities.begin(), o);
    if (mapped.size() > 5) {
      mapped.pop_back();
      opacities.pop_back();
    }
    const int m = int(mapped.size());
    long long sx = 0, sy = 0;
    float so = 0;
    for (int k = 0; k < m; ++k) {
      sx += (long long)mapped[k].x() * (m - k);
      sy += (long long)mapped[k].y() * (m - k);
      so += opacities[k] * float(m - k);
    }
    const float total = float(m * (m + 1) / 2);
    const QPoint expect(int(std::floor(float(sx) / total + 0.5f)), int(std::floor(float(sy) / total + 0.5f)));
    ASSERT_EQ(stroke->points.size(), int(i + 1)) << i;
    EXPECT_EQ(stroke->points.last()->pos, expect) << i;
    EXPECT_FLOAT_EQ(stroke->points.last()->opacity, so / total) << i;
  }
  EXPECT_TRUE(stroke->dirty);
  // Held still, the smoothed point reaches the pointer; from then on a sample that maps onto
  // the last point itself is dropped.
  const QPoint still = views[std::size(views) - 1];
  for (int i = 0; i < 10 && stroke->points.last()->pos != node->viewToImage(still); ++i)
    tm.OnMousePositionChanged(still, 1, 1.0f, 1.0f);
  ASSERT_EQ(stroke->points.last()->pos, node->viewToImage(still));
  const int count = stroke->points.size();
  tm.OnMousePositionChanged(still, 1, 1.0f, 1.0f);
  EXPECT_EQ(stroke->points.size(), count);
  tm.stop();
  tm.OnMousePositionChanged(QPoint(300, 300), 1, 1.0f, 1.0f);
  EXPECT_EQ(stroke->points.size(), count);
  node->cancelStroke();
}

// A stroke the model let go of mid-drag (a new scene) is not written to afterwards.
TEST_F(DrawContextTest, AStrokeTheModelDroppedTakesNoMoreSamples) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Brush;
  press(100, 100);
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  masterNode()->cancelStroke();
  drag(160, 120);
  settle(50);  // samples keep coming and must not touch the freed stroke
  release(160, 120);
  EXPECT_TRUE(ctx->isIdle());
}

// ---- The whole road through the host's scripted input -------------------------------------------

// viewInput sends the Qt events a tablet and a mouse make to the view's widget: the filter
// reads the tablet, the view hands the press to the tool, the worker reads the real cursor.
TEST_F(DrawContextTest, AStylusStrokeThroughTheViewIsCommittedAsItWasSampled) {
  mq::prefs().activeTool = mq::Brush;
  mq::prefs().brushTabletEnabled = true;
  mq::prefs().brushOpacity = 80;
  mq::prefs().brushSize = 10;
  mq::prefs().activeColor = QColor(30, 160, 60);
  ok("flushUndo");
  ok("viewInput -press 100 100 -pressure 0.75");
  ASSERT_FALSE(ctx->isIdle());
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && ctx->stroke()->points.size() >= 2; }));
  ok("viewInput -drag 220 160 -steps 30 -ms 300");
  ok("viewInput -drag 260 90 -steps 20 -ms 200");
  ASSERT_TRUE(waitForStill());
  const std::vector<PointCopy> points = finishSampling();
  ok("viewInput -release");
  EXPECT_TRUE(ctx->isIdle());
  ASSERT_GE(points.size(), 10u);
  for (const PointCopy& p : points) {
    EXPECT_NEAR(p.opacity, 0.8f * 0.875f, 1e-5);
    EXPECT_EQ(p.width, 10);
  }
  EXPECT_EQ(undoName(), "kwMarquillStroke -la 0 -fa \"" + camera.toStdString() + "\"");

  const QImage drawn = masterNode()->activeLayer(camera)->CurrentFrame(0)->Image();
  mq::LayerManager oracle;
  const int index = oracle.AddLayer(camera, -1, "L");
  oracle.LayerAt(camera, index)->AddFrameAtCurrentTime();
  mq::Stroke* s = oracle.BeginStroke(camera, false);
  ASSERT_NE(s, nullptr);
  s->kind = mq::Brush;
  for (const PointCopy& p : points) s->points.append(new mq::StrokePoint{p.width, p.opacity, p.hardness, p.pos});
  QByteArray undo;
  ASSERT_TRUE(oracle.CommitStroke(camera, undo));
  EXPECT_TRUE(mqtest::ImagesMatch(drawn, oracle.LayerAt(camera, index)->CurrentFrame(0)->Image(),
                                  "draw_context_stylus_stroke"));
  ok("undo");
  EXPECT_EQ(layerCount(), 0);
}

TEST_F(DrawContextTest, TextTypedThroughTheView) {
  ok("kwMarquillLayer -addLayer " + camera.toStdString());
  mq::prefs().activeTool = mq::Text;
  ok("viewInput -press 120 140");
  // A click lasts long enough for the sampler to place the text's anchor.
  ASSERT_TRUE(waitFor([&] { return ctx->stroke() && !ctx->stroke()->points.isEmpty(); }));
  ok("viewInput -release");
  ASSERT_EQ(ctx->inputHandler().textContext(), ctx);
  for (const char* k : {"a", "b", "Backspace", "Return", "c"}) ok(std::string("viewInput -key ") + k);
  ASSERT_NE(ctx->stroke(), nullptr);
  EXPECT_EQ(ctx->stroke()->text, QString("a\nc"));
  ok("flushUndo");
  ok("viewInput -key Escape");
  EXPECT_EQ(ctx->inputHandler().textContext(), nullptr);
  EXPECT_EQ(undoName().rfind("kwMarquillStroke", 0), 0u) << undoName();
  EXPECT_NE(masterNode()->activeLayer(camera)->CurrentFrame(0)->Image(), mq::NewCanvas());
}

// ---- Registration -----------------------------------------------------------------------------

class DrawContextRegistrationTest : public mqtest::HostTest {};

TEST_F(DrawContextRegistrationTest, TheContextCommandComesAndGoesWithThePlugIn) {
  loadMarquill();
  const std::string name = ok("kwMqDrawCtx").asString();
  EXPECT_EQ(name, "kwMqDrawCtx1");
  EXPECT_EQ(ok("contextInfo -c " + name).asString(), "kwMqDrawCtx");
  EXPECT_EQ(ok("contextInfo -t " + name).asString(), "Draw Context");
  ok("setToolTo " + name);
  ASSERT_TRUE(run("unloadPlugin -force marquill2").status) << sink.transcript();
  for (const std::string& w : warnings()) EXPECT_EQ(w.find("left"), std::string::npos) << w;
  EXPECT_EQ(ok("contextInfo -ex " + name).asInt(), 0);
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_FALSE(run("kwMqDrawCtx").status);
}

TEST_F(DrawContextRegistrationTest, AClashStopsTheLoadAndTakesBackTheCommands) {
  ok("optionVar -sv mqProbeCommand kwMqDrawCtx");
  ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/name_probe.so\"").status) << sink.transcript();
  sink.clear();
  EXPECT_FALSE(run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"").status);
  const std::vector<std::string> e = errors();
  EXPECT_TRUE(std::any_of(e.begin(), e.end(), [](const std::string& line) {
    return line.rfind("Failed to register 'kwMqDrawCtx' contextCommand: ", 0) == 0;
  })) << sink.transcript();
  EXPECT_EQ(ok("exists kwMarquillNode").asInt(), 0);
  EXPECT_EQ(ok("exists kwMarquillStroke").asInt(), 0);
  ASSERT_TRUE(run("unloadPlugin name_probe").status) << sink.transcript();
  loadMarquill();
  EXPECT_EQ(ok("kwMqDrawCtx").asString(), "kwMqDrawCtx1");
}

}  // namespace
