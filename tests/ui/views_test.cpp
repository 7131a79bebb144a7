// The user interface of a session: the main window and its controls, the four model
// panels, M3dView over them (and without them, in batch mode), lookThru and the panel
// commands, and what the views draw.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <vector>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MQtUtil.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>

#include "scene/scene.h"
#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/ui_support.h"

namespace {

using mqhost::ui::Projection;

std::string cameraOf(M3dView view) {
  MDagPath path;
  if (!view.getCamera(path)) return "<none>";
  return std::string(path.fullPathName().asChar());
}

class Views : public mqtest::UiHostTest {
 protected:
  mqhost::ui::Ui& ui() { return *session->ui(); }
  mqhost::ui::View& panel(const char* name) { return *ui().findPanel(name); }
  std::string printed(const std::string& mel) {
    sink.clear();
    ok("print(" + mel + ")");
    return output();
  }
  // Where the view's M3dView puts a world point: the projection of its camera onto its
  // port, rounded to whole pixels.
  static void expectedView(mqhost::ui::View& v, const MPoint& p, short& x, short& y) {
    double fx = 0, fy = 0;
    ASSERT_TRUE(v.projection().worldToView(p, fx, fy));
    x = static_cast<short>(std::floor(fx + 0.5));
    y = static_cast<short>(std::floor(fy + 0.5));
  }
};

TEST_F(Views, TheMainWindowAndTheTimeSliderAreFoundByTheirMelNames) {
  QWidget* main = MQtUtil::mainWindow();
  ASSERT_NE(main, nullptr);
  auto* window = qobject_cast<QMainWindow*>(main);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->findChild<QMenuBar*>(), nullptr);
  EXPECT_EQ(printed("$gMainWindow"), "MayaWindow");
  EXPECT_EQ(MQtUtil::findControl("MayaWindow"), main);

  QWidget* slider = MQtUtil::findControl(printed("$gPlayBackSlider").c_str());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->window(), main);
  EXPECT_TRUE(slider->isVisible());
  // The widget is the same host object batch mode has: the MEL control answers for it.
  EXPECT_EQ(printed("`timeControl -ex $gPlayBackSlider`"), "1");

  // Full names lead back to the same widget; a path through the wrong parent does not.
  const MString full = MQtUtil::fullName(slider);
  EXPECT_EQ(std::string(full.asChar()).rfind("MayaWindow|", 0), 0u) << full.asChar();
  EXPECT_EQ(MQtUtil::findControl(full), slider);
  EXPECT_EQ(MQtUtil::findControl("MayaWindow|noSuchLayout|timeControl1"), nullptr);
  EXPECT_EQ(MQtUtil::findControl("noSuchControl"), nullptr);
  EXPECT_EQ(MQtUtil::findControl(""), nullptr);
  EXPECT_EQ(MQtUtil::findControl("timeControl1", slider), nullptr);  // only below the ancestor
  EXPECT_EQ(MQtUtil::findControl("timeControl1", main), slider);
  EXPECT_EQ(MQtUtil::findWindow("MayaWindow"), main);
  EXPECT_EQ(MQtUtil::findWindow("timeControl1"), nullptr);  // a control, not a window
}

TEST_F(Views, FourModelPanelsLookThroughTheStartupCamerasWithPerspActive) {
  ASSERT_EQ(M3dView::numberOf3dViews(), 4u);
  const struct {
    const char* panel;
    const char* camera;
  } expected[] = {{"modelPanel1", "|top|topShape"},
                  {"modelPanel2", "|front|frontShape"},
                  {"modelPanel3", "|side|sideShape"},
                  {"modelPanel4", "|persp|perspShape"}};
  for (unsigned i = 0; i < 4; ++i) {
    M3dView v;
    ASSERT_TRUE(M3dView::get3dView(i, v));
    EXPECT_EQ(cameraOf(v), expected[i].camera);
    QWidget* w = v.widget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName().toStdString(), expected[i].panel);
    EXPECT_EQ(MQtUtil::findControl(expected[i].panel), w);
    EXPECT_TRUE(w->isVisible());
    MStatus st;
    EXPECT_EQ(v.portWidth(&st), w->width());
    EXPECT_TRUE(st);
    EXPECT_EQ(v.portHeight(&st), w->height());
    EXPECT_GT(v.portWidth(), 100);
    EXPECT_GT(v.portHeight(), 100);
    M3dView byName;
    ASSERT_TRUE(M3dView::getM3dViewFromModelPanel(expected[i].panel, byName));
    EXPECT_EQ(byName.widget(), w);
  }
  M3dView none;
  EXPECT_FALSE(M3dView::get3dView(4, none));
  EXPECT_FALSE(M3dView::getM3dViewFromModelPanel("modelPanel5", none));

  MStatus st;
  M3dView active = M3dView::active3dView(&st);
  EXPECT_TRUE(st);
  EXPECT_EQ(active.widget(), MQtUtil::findControl("modelPanel4"));
  EXPECT_EQ(printed("`getPanel -withFocus`"), "modelPanel4");
}

TEST_F(Views, GetPanelAndModelPanelAnswerForThePanels) {
  mqhost::mel::Value all = ok("getPanel -type modelPanel");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.element(0).asString(), "modelPanel1");
  EXPECT_EQ(all.element(3).asString(), "modelPanel4");
  EXPECT_EQ(ok("getPanel -all").size(), 4u);
  EXPECT_EQ(ok("getPanel -allPanels").size(), 4u);
  EXPECT_EQ(ok("getPanel -visiblePanels").size(), 4u);
  EXPECT_EQ(ok("getPanel -invisiblePanels").size(), 0u);
  EXPECT_EQ(ok("getPanel -type scriptedPanel").size(), 0u);
  EXPECT_EQ(ok("getPanel -typeOf modelPanel2").asString(), "modelPanel");
  EXPECT_EQ(ok("getPanel -typeOf timeControl1").asString(), "");
  EXPECT_EQ(ok("modelPanel -q -camera modelPanel1").asString(), "top");
  EXPECT_EQ(ok("modelPanel -q -cam modelPanel4").asString(), "persp");
  EXPECT_EQ(ok("modelPanel -q -label modelPanel4").asString(), "Persp View");
  EXPECT_EQ(ok("modelPanel -exists modelPanel3").asInt(), 1);
  EXPECT_EQ(ok("modelPanel -exists modelPanel9").asInt(), 0);
  EXPECT_EQ(ok("modelPanel -e -camera side modelPanel2").asString(), "modelPanel2");
  EXPECT_EQ(ok("modelPanel -q -camera modelPanel2").asString(), "side");
}

TEST_F(Views, LookThruChangesWhatTheViewShows) {
  M3dView view = M3dView::active3dView();
  mqhost::ui::View& persp = panel("modelPanel4");
  const MPoint p(1, 2, 0);
  short x = 0, y = 0, ex = 0, ey = 0;
  ASSERT_TRUE(view.worldToView(p, x, y));
  expectedView(persp, p, ex, ey);
  EXPECT_EQ(x, ex);
  EXPECT_EQ(y, ey);

  ok("lookThru front");
  EXPECT_EQ(cameraOf(view), "|front|frontShape");
  EXPECT_EQ(ok("lookThru -q").asString(), "front");
  EXPECT_EQ(ok("modelPanel -q -camera modelPanel4").asString(), "front");
  short fx = 0, fy = 0;
  ASSERT_TRUE(view.worldToView(p, fx, fy));
  // The front camera is orthographic, centred on the origin: 1 unit right and 2 up of the
  // port's centre, at the scale its 30-unit film width gives the port.
  Projection front = persp.projection();
  ASSERT_TRUE(front.camera().ortho);
  const double unitsPerPixel = 30.0 / front.camera().horizontalFilmAperture * front.windowWidth() / view.portWidth();
  EXPECT_NEAR(fx, view.portWidth() / 2.0 + 1.0 / unitsPerPixel, 0.5 + 1e-9);
  EXPECT_NEAR(fy, view.portHeight() / 2.0 + 2.0 / unitsPerPixel, 0.5 + 1e-9);
  EXPECT_NE(std::make_pair(fx, fy), std::make_pair(x, y));

  // The shape's name does as well as the transform's; another panel is named last.
  ok("lookThru perspShape");
  EXPECT_EQ(cameraOf(view), "|persp|perspShape");
  ok("lookThru side modelPanel1");
  EXPECT_EQ(ok("lookThru -q modelPanel1").asString(), "side");
  ok("lookThru -nearClip 1 -farClip 50 modelPanel1 top");  // the panel first is the host's order too
  EXPECT_EQ(ok("lookThru -q modelPanel1").asString(), "top");
  EXPECT_EQ(ok("getAttr topShape.nearClipPlane").asFloat(), 0.1);  // an existing camera keeps its planes
    ok("lookThroughModelPanel front modelPanel3");
  EXPECT_EQ(ok("modelPanel -q -camera modelPanel3").asString(), "front");
  EXPECT_EQ(cameraOf(view), "|persp|perspShape");

  // Through the API as well.
  MSelectionList sl;
  ASSERT_TRUE(sl.add("topShape"));
  MDagPath top;
  ASSERT_TRUE(sl.getDagPath(0, top));
  EXPECT_TRUE(view.setCamera(top));
  EXPECT_EQ(cameraOf(view), "|top|topShape");
}

TEST_F(Views, LookThruRefusesWhatIsNotACameraAndKeepsTheView) {
  ok("createNode transform -n lonely");
  const struct {
    const char* mel;
    const char* error;
  } cases[] = {
      {"lookThru nothingHere", "lookThru: No object matches name: nothingHere"},
      {"lookThru lonely", "lookThru: 'lonely' is not a camera"},
      {"lookThru front modelPanel9", "lookThru: 'modelPanel9' is not a model panel"},
      {"lookThru", "lookThru: name the camera to look through"},
      {"lookThroughModelPanel lonely modelPanel4", "lookThroughModelPanel: 'lonely' is not a camera"},
      {"lookThroughModelPanel front nowhere", "lookThroughModelPanel: 'nowhere' is not a model panel"},
      {"modelPanel -e -camera lonely modelPanel4", "modelPanel: 'lonely' is not a camera"},
      {"modelPanel -q -camera modelPanel9", "modelPanel: 'modelPanel9' is not a model panel"},
      {"modelPanel modelPanel4", "modelPanel: Object's name 'modelPanel4' is not unique."},
      {"modelPanel -cam nothingHere newPanel", "modelPanel: No object matches name: nothingHere"},
      {"getPanel", "getPanel: give one of -withFocus, -underPointer, -type, -typeOf, -allPanels, -visiblePanels, -invisiblePanels"},
  };
  for (const auto& c : cases) {
    sink.clear();
    EXPECT_FALSE(run(c.mel).status) << c.mel;
    ASSERT_FALSE(errors().empty()) << c.mel;
    EXPECT_EQ(errors().back(), std::string("line 1: ") + c.error) << c.mel;
    EXPECT_EQ(cameraOf(M3dView::active3dView()), "|persp|perspShape") << c.mel;
  }
}

TEST_F(Views, AViewKeepsLookingThroughACameraByNameAndFallsBackWhenItGoes) {
  ok("createNode transform -n shotCam; createNode camera -n shotCamShape -p shotCam");
  ok("lookThru shotCam");
  EXPECT_EQ(cameraOf(M3dView::active3dView()), "|shotCam|shotCamShape");
  ok("rename shotCam renamedCam");
  EXPECT_EQ(ok("lookThru -q").asString(), "renamedCam");
  ok("delete renamedCam");
  EXPECT_EQ(cameraOf(M3dView::active3dView()), "|persp|perspShape");

  // A new scene makes the start-up cameras again; the views find theirs by name.
  ok("lookThru front");
  ok("file -new -f");
  M3dView view = M3dView::active3dView();
  EXPECT_EQ(cameraOf(view), "|front|frontShape");
  short x = 0, y = 0;
  EXPECT_TRUE(view.worldToView(MPoint(0, 0, 0), x, y));
}

TEST_F(Views, ViewToWorldGivesTheRayThroughAViewPosition) {
  M3dView view = M3dView::active3dView();
  short x = 0, y = 0;
  ASSERT_TRUE(view.worldToView(MPoint(0, 0, 0), x, y));
  MPoint nearPt, farPt, at;
  MVector dir;
  ASSERT_TRUE(view.viewToWorld(x, y, nearPt, farPt));
  ASSERT_TRUE(view.viewToWorld(x, y, at, dir));
  EXPECT_TRUE(at.isEquivalent(nearPt, 1e-9));
  EXPECT_NEAR(dir.length(), 1.0, 1e-12);
  // The ray passes the origin within the half pixel the rounding allows, and goes from
  // the persp eye towards it.
  const MVector toOrigin = MPoint(0, 0, 0) - nearPt;
  EXPECT_LT((dir ^ toOrigin).length(), 0.1);
  EXPECT_GT(dir * toOrigin, 0.0);
  EXPECT_TRUE(nearPt.isEquivalent(MPoint(28, 21, 28) + dir * (nearPt.distanceTo(MPoint(28, 21, 28))), 1e-3));

  MMatrix proj, modelView;
  EXPECT_TRUE(view.projectionMatrix(proj));
  EXPECT_TRUE(view.modelViewMatrix(modelView));
  MPoint clip = MPoint(0, 0, 0) * modelView * proj;
  EXPECT_NEAR((clip.x / clip.w + 1) * 0.5 * view.portWidth(), view.portWidth() / 2.0, 1e-6);
}

TEST_F(Views, TwoDPanAndZoomMoveTheImage) {
  M3dView view = M3dView::active3dView();
  mqhost::ui::View& persp = panel("modelPanel4");
  const int w = view.portWidth(), h = view.portHeight();
  const double windowWidth = persp.projection().windowWidth();
  short ox = 0, oy = 0, px = 0, py = 0;
  ASSERT_TRUE(view.worldToView(MPoint(0, 0, 0), ox, oy));
  ASSERT_TRUE(view.worldToView(MPoint(5, 0, 0), px, py));
  EXPECT_TRUE(mqtest::colourNear(persp.image(), ox, h - 1 - oy, mqtest::gridAxis(), 2))
      << mqtest::keepImage(persp.image(), "actual");

  // Zoom 0.5 doubles every distance from the port's centre.
  ok("setAttr perspShape.panZoomEnabled 1; setAttr perspShape.zoom 0.5");
  short zx = 0, zy = 0;
  ASSERT_TRUE(view.worldToView(MPoint(5, 0, 0), zx, zy));
  EXPECT_NEAR(zx - w / 2.0, 2.0 * (px - w / 2.0), 2.0);
  EXPECT_NEAR(zy - h / 2.0, 2.0 * (py - h / 2.0), 2.0);

  // A pan of 0.2 in moves the image left by that part of the (zoomed) window's width; the
  // drawn grid moves with it.
  ok("setAttr perspShape.horizontalPan 0.2");
  short qx = 0, qy = 0;
  ASSERT_TRUE(view.worldToView(MPoint(0, 0, 0), qx, qy));
  EXPECT_NEAR(qx, ox - 0.2 / (windowWidth * 0.5) * w, 1.0);
  EXPECT_EQ(qy, oy);
  EXPECT_TRUE(mqtest::colourNear(persp.image(), qx, h - 1 - qy, mqtest::gridAxis(), 2))
      << mqtest::keepImage(persp.image(), "actual");

  // Switched off, pan and zoom stay on the camera but no longer apply.
  ok("setAttr perspShape.panZoomEnabled 0");
  ASSERT_TRUE(view.worldToView(MPoint(0, 0, 0), qx, qy));
  EXPECT_EQ(qx, ox);
  EXPECT_EQ(qy, oy);
}

TEST_F(Views, ViewsDrawABackgroundAGridInThePlaneOfTheViewAndTheViewAxis) {
  mqhost::ui::View& persp = panel("modelPanel4");
  const QImage& pi = persp.image();
  ASSERT_EQ(pi.size(), QSize(persp.portWidth(), persp.portHeight()));
  // Above the horizon: the background. Where the axes cross: the grid's axis colour.
  EXPECT_EQ(pi.pixel(pi.width() / 2, 2) & 0xffffff, mqtest::viewBackground() & 0xffffff)
      << mqtest::keepImage(pi, "actual");
  short ox = 0, oy = 0;
  ASSERT_TRUE(persp.handle().worldToView(MPoint(0, 0, 0), ox, oy));
  EXPECT_TRUE(mqtest::colourNear(pi, ox, pi.height() - 1 - oy, mqtest::gridAxis(), 1))
      << mqtest::keepImage(pi, "actual");

  // An orthographic view draws its grid in the plane of the view: top the XZ plane, front
  // XY, side YZ, a line every unit from -12 to 12 and the two axes darker. Where its lines
  // are is worked out here from the view's own mapping of their ends; every pixel but the
  // background and the view axis in the bottom-left corner must be on one of them, in its
  // colour, and every line must be drawn along its length.
  struct Plane {
    const char* panel;
    int u, v;  // the world axes the grid spans
  };
  for (const Plane& plane : {Plane{"modelPanel1", 0, 2}, Plane{"modelPanel2", 0, 1}, Plane{"modelPanel3", 2, 1}}) {
    SCOPED_TRACE(plane.panel);
    mqhost::ui::View& view = panel(plane.panel);
    const QImage& img = view.image();
    ASSERT_FALSE(img.isNull());
    M3dView handle = view.handle();
    struct Segment {
      QPointF a, b;
      QRgb colour;
    };
    auto imageAt = [&](double cu, double cv) {
      double c[3] = {0, 0, 0};
      c[plane.u] = cu;
      c[plane.v] = cv;
      short x = 0, y = 0;
      EXPECT_TRUE(handle.worldToView(MPoint(c[0], c[1], c[2]), x, y));
      return QPointF(x, img.height() - 1 - y);
    };
    std::vector<Segment> segments, axes;
    for (int i = -12; i <= 12; ++i) {
      const QRgb colour = (i == 0 ? mqtest::gridAxis() : mqtest::gridLine()) & 0xffffff;
      for (const Segment& s : {Segment{imageAt(i, -12), imageAt(i, 12), colour}, Segment{imageAt(-12, i), imageAt(12, i), colour}}) {
        segments.push_back(s);
        if (i == 0) axes.push_back(s);
      }
    }
    auto distance = [](const QPointF& p, const Segment& s) {
      const QPointF d = s.b - s.a;
      const double len2 = d.x() * d.x() + d.y() * d.y();
      double t = len2 > 0 ? ((p.x() - s.a.x()) * d.x() + (p.y() - s.a.y()) * d.y()) / len2 : 0.0;
      t = std::min(1.0, std::max(0.0, t));
      const QPointF q = s.a + d * t - p;
      return std::sqrt(q.x() * q.x() + q.y() * q.y());
    };
    auto inCorner = [&](double x, double y) { return x < 60 && y >= img.height() - 60; };
    int stray = 0, onGrid = 0, ornament = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y) & 0xffffff;
        if (c == (mqtest::viewBackground() & 0xffffff)) continue;
        if (inCorner(x, y)) {
          ++ornament;
          continue;
        }
        bool explained = false;
        for (const Segment& s : segments)
          if (s.colour == c && distance(QPointF(x, y), s) <= 1.5) explained = true;
        ++(explained ? onGrid : stray);
      }
    int missing = 0, sampled = 0;
    for (const Segment& s : segments)
      for (double t = 0.01; t < 1.0; t += 0.02) {
        const QPointF q = s.a + (s.b - s.a) * t;
        if (q.x() < 1 || q.y() < 1 || q.x() > img.width() - 2 || q.y() > img.height() - 2 || inCorner(q.x(), q.y()))
          continue;
        bool nearAxis = false;  // an axis drawn over a line where they cross
        if (s.colour != (mqtest::gridAxis() & 0xffffff))
          for (const Segment& a : axes) nearAxis = nearAxis || distance(q, a) < 3;
        if (nearAxis) continue;
        ++sampled;
        if (!mqtest::colourNear(img, static_cast<int>(std::lround(q.x())), static_cast<int>(std::lround(q.y())), s.colour, 1))
          ++missing;
      }
    EXPECT_EQ(stray, 0) << mqtest::keepImage(img, std::string("actual-") + plane.panel);
    EXPECT_EQ(missing, 0) << mqtest::keepImage(img, std::string("actual-") + plane.panel);
    EXPECT_GT(sampled, 500);
    EXPECT_GT(onGrid, 2000);
    EXPECT_GT(ornament, 20);
  }
}

TEST_F(Views, ViewsRedrawAfterCommandsOnTimeChangesAndOnRefresh) {
  auto counts = [this] {
    std::vector<unsigned long> c;
    for (const auto& v : ui().views()) c.push_back(v->renderCount());
    return c;
  };
  auto plus = [](std::vector<unsigned long> c, unsigned long n) {
    for (auto& x : c) x += n;
    return c;
  };
  std::vector<unsigned long> before = counts();
  // One redraw per top-level command, however many time changes it made.
  ok("currentTime 5; currentTime 6");
  EXPECT_EQ(counts(), plus(before, 1));
  // A time change outside any command (the time slider, playback) redraws at once.
  before = counts();
  session->time().setCurrent(MTime(7.0, MTime::kFilm));
  EXPECT_EQ(counts(), plus(before, 1));

  // refresh draws this view, or every view with all.
  before = counts();
  M3dView view = M3dView::active3dView();
  EXPECT_TRUE(view.refresh());
  std::vector<unsigned long> after = before;
  after[3] += 1;
  EXPECT_EQ(counts(), after);
  EXPECT_TRUE(view.refresh(true, true));
  EXPECT_EQ(counts(), plus(after, 1));

  // scheduleRefresh draws at the event loop's next turn, once however often asked.
  before = counts();
  view.scheduleRefresh();
  view.scheduleRefresh();
  EXPECT_EQ(counts(), before);
  QCoreApplication::processEvents();
  after = before;
  after[3] += 1;
  EXPECT_EQ(counts(), after);
  M3dView::scheduleRefreshAllViews();
  QCoreApplication::processEvents();
  EXPECT_EQ(counts(), plus(after, 1));
}

TEST_F(Views, AViewHandleFromAnEndedSessionNamesNoView) {
  M3dView kept = M3dView::active3dView();
  ASSERT_NE(kept.widget(), nullptr);
  session.reset();
  MStatus st;
  EXPECT_EQ(kept.widget(&st), nullptr);
  EXPECT_FALSE(st);
  // A new session with views of its own does not answer for the old handle.
  SetUp();
  EXPECT_EQ(M3dView::numberOf3dViews(), 4u);
  EXPECT_EQ(kept.portWidth(&st), 0);
  EXPECT_FALSE(st);
  MDagPath cam;
  EXPECT_FALSE(kept.getCamera(cam));
}

// ---------------------------------------------------------------------------------------
// Batch mode: no views, every view call fails cleanly.

class BatchViews : public mqtest::HostTest {};

TEST_F(BatchViews, M3dViewFailsCleanlyWithoutViews) {
  MStatus st;
  M3dView view = M3dView::active3dView(&st);
  EXPECT_FALSE(st);
  EXPECT_EQ(M3dView::numberOf3dViews(), 0u);
  M3dView other;
  EXPECT_FALSE(M3dView::get3dView(0, other));
  EXPECT_FALSE(M3dView::getM3dViewFromModelPanel("modelPanel4", other));
  EXPECT_EQ(view.widget(&st), nullptr);
  EXPECT_FALSE(st);
  st = MS::kSuccess;
  EXPECT_EQ(view.portWidth(&st), 0);
  EXPECT_FALSE(st);
  st = MS::kSuccess;
  EXPECT_EQ(view.portHeight(&st), 0);
  EXPECT_FALSE(st);
  short x = 5, y = 6;
  st = MS::kSuccess;
  EXPECT_FALSE(view.worldToView(MPoint(0, 0, 0), x, y, &st));
  EXPECT_FALSE(st);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  MDagPath cam;
  EXPECT_FALSE(view.getCamera(cam));
  EXPECT_FALSE(view.setCamera(cam));
  EXPECT_FALSE(view.refresh());
  EXPECT_FALSE(view.refresh(true, true, true));
  MPoint a, b;
  MVector d;
  EXPECT_FALSE(view.viewToWorld(1, 1, a, d));
  EXPECT_FALSE(view.viewToWorld(1, 1, a, b));
  MMatrix m;
  EXPECT_FALSE(view.projectionMatrix(m));
  EXPECT_FALSE(view.modelViewMatrix(m));
  view.scheduleRefresh();
  M3dView::scheduleRefreshAllViews();

  EXPECT_EQ(MQtUtil::mainWindow(), nullptr);
  EXPECT_EQ(MQtUtil::findControl("timeControl1"), nullptr);
  EXPECT_EQ(MQtUtil::findControl("MayaWindow"), nullptr);
}

TEST_F(BatchViews, PanelCommandsSayThereAreNoViews) {
  EXPECT_EQ(ok("getPanel -withFocus").asString(), "");
  EXPECT_EQ(ok("getPanel -type modelPanel").size(), 0u);
  EXPECT_EQ(ok("modelPanel -exists modelPanel4").asInt(), 0);
  const struct {
    const char* mel;
    const char* error;
  } cases[] = {
      {"lookThru front", "lookThru: there are no views in batch mode"},
      {"lookThru -q", "lookThru: there are no views in batch mode"},
      {"modelPanel -q -camera modelPanel4", "modelPanel: there are no views in batch mode"},
      {"playblast -format image -filename /tmp/never", "playblast: there is no view to playblast in batch mode"},
  };
  for (const auto& c : cases) {
    sink.clear();
    EXPECT_FALSE(run(c.mel).status) << c.mel;
    ASSERT_FALSE(errors().empty()) << c.mel;
    EXPECT_EQ(errors().back(), std::string("line 1: ") + c.error) << c.mel;
  }
}

}  // namespace
