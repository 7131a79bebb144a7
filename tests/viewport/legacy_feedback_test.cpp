// The tools' rubber-band feedback in a legacy (OpenGL) view: the brush-size circle and the
// selection box are XOR-ed onto the view's frame by real pointer and key events sent to
// the host's widgets, and drawing them again gives the frame back as it was. Needs an X
// display for the GL context (./mq test starts a private Xvfb when there is none).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/image_compare.h"
#include "prefs/preferences.h"
#include "support/host_fixture.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "viewport/base_node.h"
#include "viewport/draw_context.h"

namespace {

using mqhost::ui::View;

// What a feedback drawing did to a frame: the changed pixels in view coordinates (origin
// bottom-left, pixel centres at +0.5), and how many of them did not become the complement
// of what was under them.
struct Flips {
  std::vector<QPointF> centres;
  int notComplement = 0;
};

Flips flipsBetween(const QImage& before, const QImage& after) {
  Flips f;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QRgb a = before.pixel(x, y) & 0xffffff, b = after.pixel(x, y) & 0xffffff;
      if (a == b) continue;
      if (b != (~a & 0xffffff)) ++f.notComplement;
      f.centres.push_back(QPointF(x + 0.5, before.height() - 1 - y + 0.5));
    }
  return f;
}

// Whether the changes from `before` to `after` draw the outline `distance` measures from,
// XOR-ed with white: every changed pixel within `slack` of it, and a changed pixel next
// to every sample of it that falls inside the frame.
::testing::AssertionResult tracesOutline(const QImage& before, const QImage& after,
                                         const std::function<double(QPointF)>& distance,
                                         const std::vector<QPointF>& samples, double slack = 1.0) {
  const Flips f = flipsBetween(before, after);
  if (f.notComplement) return ::testing::AssertionFailure() << f.notComplement << " pixels not XOR-ed with white";
  for (const QPointF& c : f.centres)
    if (distance(c) > slack)
      return ::testing::AssertionFailure() << "pixel " << c.x() << ", " << c.y() << " is " << distance(c)
                                           << " from the outline";
  for (const QPointF& s : samples) {
    if (s.x() < 1 || s.y() < 1 || s.x() > before.width() - 1 || s.y() > before.height() - 1) continue;
    bool near = false;
    for (const QPointF& c : f.centres) near = near || std::hypot(c.x() - s.x(), c.y() - s.y()) <= slack + 0.75;
    if (!near) return ::testing::AssertionFailure() << "nothing drawn near " << s.x() << ", " << s.y();
  }
  return ::testing::AssertionSuccess() << f.centres.size() << " pixels on the outline";
}

// Keeps both frames of a failed comparison; gives where.
std::string keep(const QImage& actual, const QImage& expected, const QString& name) {
  const QString base = mqtest::TestOutputPath(name);
  actual.save(base + "_actual.png");
  expected.save(base + "_expected.png");
  return "frames saved as " + base.toStdString() + "_{actual,expected}.png";
}

class LegacyFeedbackTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_NE(session->ui(), nullptr);
    QString why;
    ASSERT_TRUE(mqhost::ui::legacyGlAvailable(&why)) << "no OpenGL context: " << why.toStdString();
    mq::prefs() = mq::Preferences();
    loadMarquill();
    ok("kwMarquillNode");
    node = mq::findMasterNode();
    ASSERT_NE(node, nullptr);
    for (const auto& v : session->ui()->views())
      if (v->cameraName() == "persp") view = v.get();
    ASSERT_NE(view, nullptr);
    ok("modelEditor -e -rendererName \"base_OpenGL_Renderer\" " + view->panelName());
    ok("kwMarquillLayer -addLayer persp");
    widget = view->widget();
    ASSERT_NE(widget, nullptr);
    session->ui()->setActiveView(view);
  }
  void TearDown() override {
    HostTest::TearDown();
    mq::prefs() = mq::Preferences();
  }

  // The view's frame as the last GL drawing left it (a copy: later drawing changes it).
  QImage frame() const { return view->image().convertToFormat(QImage::Format_RGB32); }
  // A fresh frame, without feedback.
  QImage redrawn() {
    view->render();
    return frame();
  }
  void useTool(const char* contextCommand) {
    ok("setToolTo " + ok(contextCommand).asString());
    session->ui()->setActiveView(view);
  }

  // Mouse events on the view's widget at view position (x, y), origin bottom-left.
  void mouse(QEvent::Type type, int x, int y) {
    const QPoint at(x, view->portHeight() - 1 - y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
  void press(int x, int y) { mouse(QEvent::MouseButtonPress, x, y); }
  void drag(int x, int y) { mouse(QEvent::MouseMove, x, y); }
  void release(int x, int y) { mouse(QEvent::MouseButtonRelease, x, y); }
  void key(QEvent::Type type, int k) {
    QKeyEvent e(type, k, Qt::NoModifier);
    QApplication::sendEvent(mqhost::ui::Ui::current()->mainWindow(), &e);
  }

  mq::BaseNode* node = nullptr;
  View* view = nullptr;
  QWidget* widget = nullptr;
};

// ---- The brush-size circle ----------------------------------------------------------------

std::vector<QPointF> circleSamples(QPointF centre, double r) {
  std::vector<QPointF> out;
  for (int a = 0; a < 360; a += 5) {
    const double rad = a * M_PI / 180.0;
    out.push_back(centre + QPointF(std::cos(rad) * r, std::sin(rad) * r));
  }
  return out;
}

TEST_F(LegacyFeedbackTest, TheSizeCircleSurroundsThePressAndIsXoredOffAgain) {
  struct Case {
    const char* name;
    mq::ToolType tool;
    int start;
    QPoint at;
    int dragBy;  // rightwards
    int expected;
  };
  const Case cases[] = {
      {"BrushGrows", mq::Brush, 40, {200, 150}, 305, 70},
      {"PencilShrinks", mq::Pencil, 60, {130, 90}, -255, 35},
      {"ClippedAtTheCorner", mq::Brush, 60, {4, 3}, 0, 60},
  };
  useTool("kwMqDrawCtx");
  const QImage before = redrawn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mq::prefs().activeTool = c.tool;
    mq::prefs().SetToolSize(c.tool, c.start);
    key(QEvent::KeyPress, Qt::Key_B);
    press(c.at.x(), c.at.y());
    const QPointF centre(c.at);
    const double r0 = c.start * 0.5 * node->imageScale();
    auto onCircle = [centre](double r) {
      return [centre, r](QPointF p) { return std::abs(std::hypot(p.x() - centre.x(), p.y() - centre.y()) - r); };
    };
    const QImage pressed = frame();
    EXPECT_TRUE(tracesOutline(before, pressed, onCircle(r0), circleSamples(centre, r0)))
        << keep(pressed, before, QString("feedback_circle_press_") + c.name);
    drag(c.at.x() + c.dragBy, c.at.y() + 7);
    EXPECT_EQ(mq::prefs().GetToolSize(c.tool), c.expected);
    const QImage dragged = frame();
    const double r1 = c.expected * 0.5 * node->imageScale();
    EXPECT_TRUE(tracesOutline(before, dragged, onCircle(r1), circleSamples(centre, r1)))
        << keep(dragged, before, QString("feedback_circle_drag_") + c.name);
    release(c.at.x() + c.dragBy, c.at.y() + 7);
    key(QEvent::KeyRelease, Qt::Key_B);
    // The release took the circle off: the frame is as it was, byte for byte.
    EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, QString("feedback_circle_released_") + c.name));

    // The drag's erase left only its own circle: the same frame as a press at that size.
    key(QEvent::KeyPress, Qt::Key_B);
    press(c.at.x(), c.at.y());
    EXPECT_TRUE(mqtest::ImagesMatch(dragged, frame(), QString("feedback_circle_redrawn_") + c.name));
    release(c.at.x(), c.at.y());
    key(QEvent::KeyRelease, Qt::Key_B);
    EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, QString("feedback_circle_again_") + c.name));
  }
}

TEST_F(LegacyFeedbackTest, TheOpacityDragDrawsNothingInALegacyView) {
  useTool("kwMqDrawCtx");
  mq::prefs().activeTool = mq::Brush;
  mq::prefs().SetToolOpacity(mq::Brush, 50);
  const QImage before = redrawn();
  key(QEvent::KeyPress, Qt::Key_M);
  press(200, 150);
  EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, "feedback_opacity_press"));
  drag(260, 150);
  EXPECT_EQ(mq::prefs().GetToolOpacity(mq::Brush), 56);
  EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, "feedback_opacity_drag"));
  release(260, 150);
  key(QEvent::KeyRelease, Qt::Key_M);
}

// ---- The selection box ----------------------------------------------------------------------

// Distance from the outline of the rectangle spanned by a and b.
std::function<double(QPointF)> onBox(QPoint a, QPoint b) {
  const double l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
  const double bo = std::min(a.y(), b.y()), t = std::max(a.y(), b.y());
  return [=](QPointF p) {
    const double dx = std::max({l - p.x(), 0.0, p.x() - r}), dy = std::max({bo - p.y(), 0.0, p.y() - t});
    if (dx > 0 || dy > 0) return std::hypot(dx, dy);
    return std::min({p.x() - l, r - p.x(), p.y() - bo, t - p.y()});
  };
}

std::vector<QPointF> boxSamples(QPoint a, QPoint b) {
  std::vector<QPointF> out;
  for (int i = 0; i <= 20; ++i) {
    const double f = i / 20.0;
    const double x = a.x() + (b.x() - a.x()) * f, y = a.y() + (b.y() - a.y()) * f;
    out.push_back(QPointF(x, a.y()));
    out.push_back(QPointF(x, b.y()));
    out.push_back(QPointF(a.x(), y));
    out.push_back(QPointF(b.x(), y));
  }
  return out;
}

TEST_F(LegacyFeedbackTest, TheSelectionBoxFollowsTheDragAndTheNextPressTakesItOff) {
  useTool("kwMqTransformCtx");
  const QImage before = redrawn();
  struct Case {
    const char* name;
    QPoint from;
    std::vector<QPoint> path;  // drag positions, the last one where the button is let go
    bool sameAsFirst;          // ends on the first case's box
  };
  const Case cases[] = {
      {"UpRight", {100, 80}, {{120, 90}, {150, 60}, {180, 140}}, false},
      {"DownLeft", {250, 180}, {{240, 170}, {60, 30}}, false},
      {"OneStep", {100, 80}, {{180, 140}}, true},
  };
  QImage firstBox;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(c.from.x(), c.from.y());
    // The press's box has no size: nothing to see yet.
    EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, QString("feedback_box_press_") + c.name));
    for (const QPoint& p : c.path) {
      SCOPED_TRACE(std::to_string(p.x()) + ", " + std::to_string(p.y()));
      drag(p.x(), p.y());
      EXPECT_TRUE(tracesOutline(before, frame(), onBox(c.from, p), boxSamples(c.from, p)))
          << keep(frame(), before, QString("feedback_box_") + c.name);
    }
    const QImage boxed = frame();
    release(c.path.back().x(), c.path.back().y());
    // The selection stays shown after the release, until the next press.
    EXPECT_TRUE(mqtest::ImagesMatch(frame(), boxed, QString("feedback_box_released_") + c.name));
    if (firstBox.isNull()) firstBox = boxed;
    // Reached in one step or in several, the same box: each step took the last one off.
    if (c.sameAsFirst) {
      EXPECT_TRUE(mqtest::ImagesMatch(boxed, firstBox, QString("feedback_box_same_") + c.name));
    }
    press(c.from.x() + 3, c.from.y() + 3);
    EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, QString("feedback_box_next_press_") + c.name));
    release(c.from.x() + 3, c.from.y() + 3);
    EXPECT_TRUE(mqtest::ImagesMatch(frame(), before, QString("feedback_box_click_") + c.name));
  }
}

// After Enter the outline follows a move: the view is drawn afresh at each step (the
// selection moved), then the outline XOR-ed over it.
TEST_F(LegacyFeedbackTest, TheOutlineFollowsAMoveOfTheSelection) {
  useTool("kwMqTransformCtx");
  const QImage before = redrawn();
  press(100, 80);
  drag(180, 140);
  release(180, 140);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  press(150, 100);
  for (const QPoint& to : {QPoint(170, 90), QPoint(110, 130)}) {
    SCOPED_TRACE(std::to_string(to.x()) + ", " + std::to_string(to.y()));
    drag(to.x(), to.y());
    const QPoint by = to - QPoint(150, 100);
    // Nothing is drawn on the layer: the moved selection shows nothing, the outline alone.
    EXPECT_TRUE(tracesOutline(before, frame(), onBox(QPoint(100, 80) + by, QPoint(180, 140) + by),
                              boxSamples(QPoint(100, 80) + by, QPoint(180, 140) + by)))
        << keep(frame(), before, "feedback_outline_moved");
  }
  release(110, 130);
}

}  // namespace
