// The camera projection on its own: the start-up cameras against positions worked out by
// hand (from each camera's look-at frame, not from its rotation angles), the film fit
// rules, overscan, film offset and 2-D pan/zoom, and the way back from view to world.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/scene.h"
#include "support/host_fixture.h"
#include "ui/projection.h"

namespace {

using mqhost::ui::CameraState;
using mqhost::ui::Projection;

class ProjectionTest : public mqtest::HostTest {
 protected:
  Projection startupCamera(const char* name, int w, int h) {
    CameraState c;
    mqhost::scene::NodePtr n = session->scene().find(name);
    EXPECT_TRUE(n && mqhost::ui::readCamera(*n, c)) << name;
    return Projection(c, w, h);
  }
};

TEST_F(ProjectionTest, StartupCamerasPutKnownPointsWhereWorkedOutByHand) {
  // 640 x 480 port, default film back (1.417 x 0.945 in, aspect 1.5) under the fill fit:
  // the film height spans the port. Orthographic cameras: 30 units across the film, so
  // 20 units span the port's height, 24 pixels a unit. Persp: worked out from the eye at
  // (28, 21, 28) looking at the origin with world up +y, focal length 35 mm.
  struct Case {
    const char* camera;
    MPoint world;
    double x, y;
  } cases[] = {
      {"persp", MPoint(0, 0, 0), 320.0, 240.0},
      {"persp", MPoint(5, 0, 0), 379.351894, 212.192374},
      {"persp", MPoint(0, 5, 0), 320.0, 312.790550},
      {"persp", MPoint(0, 0, -5), 371.618748, 264.184482},
      {"persp", MPoint(3, 1, -2), 376.596270, 248.838852},
      {"front", MPoint(1, 2, 0), 344.0, 288.0},     // +x right, +y up
      {"front", MPoint(-5, -1, 9), 200.0, 216.0},   // depth does not matter
      {"top", MPoint(1, 0, 2), 344.0, 192.0},       // +x right, +z down
      {"top", MPoint(-3, 7, 0), 248.0, 240.0},
      {"side", MPoint(0, 1, 2), 272.0, 264.0},      // +z left, +y up
      {"side", MPoint(4, -3, -1), 344.0, 168.0},
  };
  for (const Case& c : cases) {
    Projection p = startupCamera(c.camera, 640, 480);
    ASSERT_TRUE(p.isValid()) << c.camera;
    double x = -1, y = -1;
    ASSERT_TRUE(p.worldToView(c.world, x, y)) << c.camera << " " << c.world;
    EXPECT_NEAR(x, c.x, 1e-4) << c.camera << " " << c.world;
    EXPECT_NEAR(y, c.y, 1e-4) << c.camera << " " << c.world;
  }
}

TEST_F(ProjectionTest, PointsBehindThePerspectiveEyeAreNotVisibleButStillLand) {
  Projection p = startupCamera("persp", 640, 480);
  double x = 7, y = 9;
  // On the axis, twice as far the other way: not visible, mirrored onto the view centre.
  EXPECT_FALSE(p.worldToView(MPoint(56, 42, 56), x, y));
  EXPECT_NEAR(x, 320.0, 1e-6);
  EXPECT_NEAR(y, 240.0, 1e-6);
  x = 7;
  y = 9;
  EXPECT_FALSE(p.worldToView(MPoint(28, 21, 28), x, y));  // the eye itself: no position
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
  // Orthographic views project everything, whatever side of the camera it is on.
  Projection front = startupCamera("front", 640, 480);
  EXPECT_TRUE(front.worldToView(MPoint(1, 2, 2000), x, y));
  EXPECT_NEAR(x, 344.0, 1e-9);
}

// An orthographic camera at the origin looking down -z: 30 units span the film width
// (1.5 in) and the film is 1 in high, so the film gate's right edge is x = 15 and its top
// edge y = 10.
CameraState gateCamera(int fit) {
  CameraState c;
  c.ortho = true;
  c.orthoWidth = 30.0;
  c.horizontalFilmAperture = 1.5;
  c.verticalFilmAperture = 1.0;
  c.filmFit = fit;
  return c;
}

TEST(ProjectionFit, FilmFitDecidesWhichGateSideSpansThePort) {
  enum { kFill = 0, kHorizontal, kVertical, kOverscan };
  struct Case {
    int fit;
    int w, h;
    double overscan;
    double edgeX, edgeY;  // where the gate's right and top edges land
  } cases[] = {
      {kHorizontal, 800, 400, 1.0, 800.0, 466.666667},  // width spans; the port shows less height
      {kVertical, 800, 400, 1.0, 700.0, 400.0},         // height spans; more width shows
      {kFill, 800, 400, 1.0, 800.0, 466.666667},        // wide port: the film width spans
      {kOverscan, 800, 400, 1.0, 700.0, 400.0},         // wide port: the whole film inside
      {kFill, 400, 800, 1.0, 800.0, 800.0},             // tall port: the film height spans
      {kOverscan, 400, 800, 1.0, 400.0, 533.333333},    // tall port: the film width spans
      {kHorizontal, 800, 400, 1.25, 720.0, 413.333333}, // overscan shows 25% more around
      {kVertical, 400, 800, 2.0, 500.0, 600.0},
  };
  for (const Case& c : cases) {
    CameraState cam = gateCamera(c.fit);
    cam.overscan = c.overscan;
    Projection p(cam, c.w, c.h);
    ASSERT_TRUE(p.isValid());
    double x = 0, y = 0;
    ASSERT_TRUE(p.worldToView(MPoint(15, 10, -5), x, y));
    EXPECT_NEAR(x, c.edgeX, 1e-5) << "fit " << c.fit << " port " << c.w << "x" << c.h;
    EXPECT_NEAR(y, c.edgeY, 1e-5) << "fit " << c.fit << " port " << c.w << "x" << c.h;
    // The gate's centre is the port's centre whatever the fit.
    ASSERT_TRUE(p.worldToView(MPoint(0, 0, -5), x, y));
    EXPECT_NEAR(x, c.w / 2.0, 1e-9);
    EXPECT_NEAR(y, c.h / 2.0, 1e-9);
  }
}

TEST(ProjectionFit, PerspectiveGateEdgesFollowTheFocalLength) {
  // Film 1.5 x 1 in, focal length 38.1 mm = 1.5 in: at depth 10 the gate's right edge is
  // 10 * 0.75 / 1.5 = 5 units right of the axis, its top edge 10 * 0.5 / 1.5 up.
  CameraState c = gateCamera(1);
  c.ortho = false;
  c.focalLength = 38.1;
  Projection p(c, 600, 400);
  double x = 0, y = 0;
  ASSERT_TRUE(p.worldToView(MPoint(5, 10.0 / 3.0, -10), x, y));
  EXPECT_NEAR(x, 600.0, 1e-9);
  EXPECT_NEAR(y, 400.0, 1e-9);
  ASSERT_TRUE(p.worldToView(MPoint(5, 10.0 / 3.0, -20), x, y));  // twice as deep: half way out
  EXPECT_NEAR(x, 450.0, 1e-9);
  EXPECT_NEAR(y, 300.0, 1e-9);
}

TEST(ProjectionPanZoom, ZoomAndPanMoveTheImageOnTheFilmPlane) {
  // 600 x 400 port, horizontal fit: the window is 1.5 x 1 in, 400 pixels an inch; a world
  // unit is 1/20 in (20 pixels).
  struct Case {
    bool enabled;
    double zoom, hpan, vpan, hfo, vfo;
    double x, y;  // where world (3, 2) lands
  } cases[] = {
      {false, 0.5, 0.3, 0.1, 0.0, 0.0, 360.0, 240.0},   // disabled: pan and zoom ignored
      {true, 1.0, 0.0, 0.0, 0.0, 0.0, 360.0, 240.0},
      {true, 0.5, 0.0, 0.0, 0.0, 0.0, 420.0, 280.0},    // zoom 0.5 doubles the distance from the centre
      {true, 2.0, 0.0, 0.0, 0.0, 0.0, 330.0, 220.0},
      {true, 1.0, 0.15, 0.0, 0.0, 0.0, 300.0, 240.0},   // pan right 0.15 in: the image moves 60 px left
      {true, 1.0, 0.0, -0.05, 0.0, 0.0, 360.0, 260.0},  // pan down: the image moves up
      {true, 0.5, 0.15, 0.0, 0.0, 0.0, 300.0, 280.0},   // pan is in film inches, magnified too
      {false, 1.0, 0.0, 0.0, 0.15, 0.0, 300.0, 240.0},  // a film offset moves the image the same way
      {true, 1.0, 0.1, 0.0, 0.05, 0.0, 300.0, 240.0},   // and adds to the pan
  };
  for (const Case& c : cases) {
    CameraState cam = gateCamera(1);
    cam.panZoomEnabled = c.enabled;
    cam.zoom = c.zoom;
    cam.horizontalPan = c.hpan;
    cam.verticalPan = c.vpan;
    cam.horizontalFilmOffset = c.hfo;
    cam.verticalFilmOffset = c.vfo;
    Projection p(cam, 600, 400);
    double x = 0, y = 0;
    ASSERT_TRUE(p.worldToView(MPoint(3, 2, -1), x, y));
    EXPECT_NEAR(x, c.x, 1e-9) << "zoom " << c.zoom << " pan " << c.hpan << "," << c.vpan;
    EXPECT_NEAR(y, c.y, 1e-9) << "zoom " << c.zoom << " pan " << c.hpan << "," << c.vpan;
  }
}

// A drawing follows 2-D pan by projecting a point on the camera's axis behind the eye (far
// along +z): it must land where the unpanned film centre now shows, and move with the pan
// as a point in front does.
TEST(ProjectionPanZoom, TheAxisBehindTheEyeLandsOnThePannedFilmCentre) {
  CameraState cam;
  cam.ortho = false;
  cam.focalLength = 35.0;
  cam.horizontalFilmAperture = 1.5;
  cam.verticalFilmAperture = 1.0;
  cam.filmFit = 1;
  cam.nearClip = 0.1;
  cam.farClip = 10000.0;
  cam.panZoomEnabled = true;
  cam.zoom = 1.0;
  for (double pan : {0.0, 0.15, -0.3}) {
    cam.horizontalPan = pan;
    cam.verticalPan = pan / 2;
    Projection p(cam, 600, 400);
    double bx = 0, by = 0, fx = 0, fy = 0;
    EXPECT_FALSE(p.worldToView(MPoint(pan, pan / 2, cam.farClip), bx, by));
    ASSERT_TRUE(p.worldToView(MPoint(0, 0, -10), fx, fy));  // the film centre, in front
    // The point behind is off the axis by pan / farClip of a unit: a few hundredths of a
    // pixel at 400 pixels an inch.
    EXPECT_NEAR(bx, fx, 0.05) << pan;
    EXPECT_NEAR(by, fy, 0.05) << pan;
    EXPECT_NEAR(fx, 300.0 - pan * 400.0, 1e-9) << pan;
  }
}

TEST(ProjectionCases, CamerasThatCannotProjectAreInvalid) {
  struct Case {
    const char* what;
    void (*spoil)(CameraState&);
    int w, h;
  } cases[] = {
      {"empty port", [](CameraState&) {}, 0, 100},
      {"zero focal length", [](CameraState& c) { c.focalLength = 0.0; }, 100, 100},
      {"zero film height", [](CameraState& c) { c.verticalFilmAperture = 0.0; }, 100, 100},
      {"NaN film width", [](CameraState& c) { c.horizontalFilmAperture = std::nan(""); }, 100, 100},
      {"zero overscan", [](CameraState& c) { c.overscan = 0.0; }, 100, 100},
      {"zero zoom", [](CameraState& c) { c.panZoomEnabled = true; c.zoom = 0.0; }, 100, 100},
      {"zero ortho width", [](CameraState& c) { c.ortho = true; c.orthoWidth = 0.0; }, 100, 100},
      {"near beyond far", [](CameraState& c) { c.nearClip = 20.0; c.farClip = 10.0; }, 100, 100},
  };
  for (const Case& c : cases) {
    CameraState cam;
    c.spoil(cam);
    Projection p(cam, c.w, c.h);
    EXPECT_FALSE(p.isValid()) << c.what;
    double x = 0, y = 0;
    EXPECT_FALSE(p.worldToView(MPoint(0, 0, -10), x, y)) << c.what;
    MPoint a, b;
    EXPECT_FALSE(p.viewToWorld(10, 10, a, b)) << c.what;
  }
  // Zoom does not matter while 2-D pan/zoom is off.
  CameraState cam;
  cam.zoom = 0.0;
  EXPECT_TRUE(Projection(cam, 100, 100).isValid());
}

TEST_F(ProjectionTest, ViewToWorldIsTheWayBackAlongTheRay) {
  for (const char* name : {"persp", "front", "top", "side"}) {
    Projection p = startupCamera(name, 640, 480);
    const CameraState& cam = p.camera();
    for (const MPoint& world : {MPoint(0, 0, 0), MPoint(3, 1, -2), MPoint(-7, 4, 5)}) {
      double x = 0, y = 0;
      ASSERT_TRUE(p.worldToView(world, x, y));
      MPoint nearPt, farPt;
      ASSERT_TRUE(p.viewToWorld(x, y, nearPt, farPt));
      // Both ends project back to the same view position...
      double nx = 0, ny = 0, fx = 0, fy = 0;
      ASSERT_TRUE(p.worldToView(nearPt, nx, ny));
      ASSERT_TRUE(p.worldToView(farPt, fx, fy));
      EXPECT_NEAR(nx, x, 1e-6) << name;
      EXPECT_NEAR(ny, y, 1e-6) << name;
      EXPECT_NEAR(fx, x, 1e-4) << name;
      EXPECT_NEAR(fy, y, 1e-4) << name;
      // ...the world point lies on the segment between them...
      const MVector ray = farPt - nearPt, toPoint = world - nearPt;
      EXPECT_NEAR((ray ^ toPoint).length() / ray.length(), 0.0, 1e-6) << name;
      // ...and they lie on the clip planes.
      MPoint nearCam = nearPt * p.worldToCamera(), farCam = farPt * p.worldToCamera();
      EXPECT_NEAR(nearCam.z, -cam.nearClip, 1e-6) << name;
      EXPECT_NEAR(farCam.z, -cam.farClip, 1e-6) << name;
    }
  }
}

TEST_F(ProjectionTest, ProjectionMatrixAgreesWithWorldToView) {
  for (const char* name : {"persp", "front"}) {
    CameraState cam;
    ASSERT_TRUE(mqhost::ui::readCamera(*session->scene().find(name), cam));
    cam.panZoomEnabled = true;
    cam.zoom = 0.7;
    cam.horizontalPan = 0.1;
    cam.verticalFilmOffset = -0.05;
    Projection p(cam, 500, 300);
    const MMatrix m = p.worldToCamera() * p.projectionMatrix();
    for (const MPoint& world : {MPoint(0, 0, 0), MPoint(3, 1, -2), MPoint(-7, 4, 5)}) {
      double x = 0, y = 0;
      ASSERT_TRUE(p.worldToView(world, x, y));
      MPoint clip = world * m;
      EXPECT_NEAR((clip.x / clip.w + 1.0) * 0.5 * 500, x, 1e-6) << name;
      EXPECT_NEAR((clip.y / clip.w + 1.0) * 0.5 * 300, y, 1e-6) << name;
      EXPECT_GT(clip.z / clip.w, -1.0) << name;  // between the clip planes
      EXPECT_LT(clip.z / clip.w, 1.0) << name;
    }
  }
}

TEST_F(ProjectionTest, SegmentsAreCutAtTheNearPlane) {
  Projection p = startupCamera("persp", 640, 480);
  // From the origin straight past the eye: only the part in front of the camera is kept.
  QPointF a, b;
  ASSERT_TRUE(p.projectSegment(MPoint(0, 0, 0), MPoint(56, 42, 56), a, b));
  EXPECT_NEAR(a.x(), 320.0, 1e-6);
  EXPECT_NEAR(a.y(), 240.0, 1e-6);
  EXPECT_TRUE(std::isfinite(b.x()) && std::isfinite(b.y()));
  EXPECT_FALSE(p.projectSegment(MPoint(56, 42, 56), MPoint(60, 42, 56), a, b));  // wholly behind
  // A segment wholly in front comes out as its projected ends.
  double x = 0, y = 0;
  ASSERT_TRUE(p.projectSegment(MPoint(5, 0, 0), MPoint(0, 5, 0), a, b));
  ASSERT_TRUE(p.worldToView(MPoint(0, 5, 0), x, y));
  EXPECT_NEAR(b.x(), x, 1e-9);
  EXPECT_NEAR(b.y(), y, 1e-9);
}

}  // namespace
