// Where the drawing sits in a view: the arithmetic on plain values, then the node reading
// the host's real cameras and render settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <QPoint>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>

#include "core/scene_queries.h"
#include "prefs/preferences.h"
#include "scene/scene.h"
#include "support/base_node_lookup.h"
#include "support/host_fixture.h"
#include "ui/projection.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "viewport/base_node.h"
#include "viewport/camera_mapping.h"

namespace {

using mq::CameraGate;
using mq::ViewMapping;

// 16:9, about 1.778. The host tests get the same ratio from the start-up render settings, so the
// vertical gate of 888 recurs in both halves of the tests.
constexpr double kHd = 1920.0 / 1080.0;

// ---- Gate ----------------------------------------------------------------------------------

struct GateCase {
  const char* name;
  // The camera's film fit: 0 fill, 1 horizontal, 2 vertical, 3 overscan. Other values count as
  // horizontal, and an orthographic camera turns fill into horizontal and overscan into vertical.
  int fit;
  bool ortho;
  // Both aspects are width over height. Overscan divides the gate, so 2.0 halves it: 500 × 16/9 /
  // 2 gives 444.
  double overscan, cameraAspect, imageAspect;
  int width, height;
  // The expected gate width in view pixels, with the fraction cut off rather than rounded.
  int gate;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GateCase. A failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const GateCase kGateCases[] = {
  // name                           fit ortho  os    cam  image  width height gate
  {"HorizontalWide",                 1, false, 1.0,  1.5, kHd,   1000,  500,  1000},
  {"VerticalHdResolution",           2, false, 1.0,  1.5, kHd,   1000,  500,  888},   // 888.88…
  {"HorizontalOverscan",             1, false, 1.3,  1.5, kHd,   1300,  700,  1000},
  {"VerticalOverscan",               2, false, 2.0,  1.5, kHd,   1000,  500,  444},
  // Fill: the film is wider than the port, so the gate grows by camera / port aspect.
  {"FillFilmWiderThanPort",          0, false, 1.0,  1.5, kHd,   500,   1000, 1500},
  {"FillResolutionNarrowerThanFilm", 0, false, 1.0,  1.5, 1.25,  500,   1000, 1250},
  // Fill: the film is wider than the resolution only: shrinks by image / camera aspect.
  {"FillFilmWiderThanResolution",    0, false, 1.0,  2.0, 1.5,   1000,  500,  750},
  {"FillNothingWider",               0, false, 1.0,  1.5, kHd,   1000,  500,  1000},
  {"OrthoFillIsHorizontalOnTallView", 0, true, 1.0,  1.5, kHd,   500,   1000, 500},
  {"OverscanFitFilmWiderThanPort",   3, false, 1.0,  1.5, kHd,   500,   1000, 592},   // 1000 / 3 × 16/9
  {"OverscanFitNothingWider",        3, false, 1.0,  1.5, kHd,   1000,  500,  888},
  {"OrthoOverscanFitIsVertical",     3, true,  1.0,  1.5, kHd,   500,   1000, 1777},
  {"UnknownFitIsHorizontal",         4, false, 1.0,  1.5, kHd,   640,   480,  640},
  // A zero overscan makes an infinite gate: it saturates rather than overflow.
  {"ZeroOverscanSaturates",          1, false, 0.0,  1.5, kHd,   640,   480,  std::numeric_limits<int>::max()},
  {"CollapsedViewVertical",          2, false, 1.0,  1.5, kHd,   640,   0,    0},
};
// clang-format on

class GateSizeTest : public ::testing::TestWithParam<GateCase> {};

// Horizontal fit starts from the view's width and vertical fit from height × image aspect. In fill
// both corrections can apply at once: for a 500 × 1000 view with film 1.5 and image 1.25, 500 ×
// (1.5 / 0.5) × (1.25 / 1.5) gives 1250.
TEST_P(GateSizeTest, Gate) {
  const GateCase& c = GetParam();
  CameraGate camera;
  camera.filmFit = c.fit;
  camera.ortho = c.ortho;
  camera.overscan = c.overscan;
  camera.cameraAspect = c.cameraAspect;
  camera.imageAspect = c.imageAspect;
  EXPECT_EQ(mq::gateSize(camera, c.width, c.height), c.gate);
}

// The case name becomes part of the test's name, so each one must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GateSizeTest, ::testing::ValuesIn(kGateCases),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// ---- Zoom, centre, pan and view to image -----------------------------------------------------

TEST(ViewMappingTest, FitCentresTheGateOnTheViewAndFollowsZoomOnlyWhenAsked) {
  ViewMapping m;
  // The zoom of 0.5 is passed with the flag off, so it must have no effect: the display size stays
  // equal to the gate.
  mq::fitView(m, 1000, 1000, 500, false, 0.5);
  EXPECT_EQ(m.portWidth, 1000);
  EXPECT_EQ(m.portHeight, 500);
  EXPECT_EQ(m.gateSize, 1000);
  EXPECT_EQ(m.halfGate, 500.0f);
  EXPECT_EQ(m.displaySize, 1000.0f);
  EXPECT_EQ(m.imageCentre, MPoint(500, 250, 0, 1));
  EXPECT_FALSE(m.panZoomActive);

  // The same mapping is fitted again, so the earlier values have to be replaced. Zoom divides the
  // size: 1000 / 0.5 gives 2000 on screen, while the gate itself stays 1000.
  mq::fitView(m, 1000, 1000, 500, true, 0.5);
  EXPECT_TRUE(m.panZoomActive);
  EXPECT_EQ(m.halfGate, 1000.0f);
  EXPECT_EQ(m.displaySize, 2000.0f);
  EXPECT_EQ(m.gateSize, 1000);
  // The image is 1024 pixels across, so the scale is view pixels per image pixel, here about 1.95.
  EXPECT_FLOAT_EQ(mq::imageScale(m), 2000.0f / 1024.0f);

  // An odd port puts the centre on a half pixel.
  mq::fitView(m, 801, 801, 601, false, 1.0);
  EXPECT_EQ(m.imageCentre, MPoint(400.5, 300.5, 0, 1));
  EXPECT_EQ(m.halfGate, 400.5f);
}

// The floor is 0.001, which keeps the division finite: a gate of 1000 is shown at about a million
// pixels. NaN is in the list because it compares false with everything, so a plain "less than the
// floor" test would let it through.
TEST(ViewMappingTest, ZoomOfZeroOrLessCountsAsTheFloor) {
  for (double zoom : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    ViewMapping m;
    mq::fitView(m, 1000, 1000, 500, true, zoom);
    // The expected value is also divided in single precision. 0.001f is not exactly 0.001, and
    // this comparison has no tolerance.
    EXPECT_EQ(m.displaySize, 1000.0f / 0.001f) << zoom;
    EXPECT_EQ(m.halfGate, 500.0f / 0.001f) << zoom;
  }
}

TEST(ViewMappingTest, PanMovesTheCentreToTheProjectedFilmCentreAndClearingKeepsTheViewCentre) {
  ViewMapping m;
  mq::fitView(m, 1000, 1000, 500, true, 1.0);
  mq::panTo(m, 400.0, 300.0);
  // The offset is the view centre minus the projected point: 500 - 400 and 250 - 300.
  EXPECT_EQ(m.panOffset, MPoint(100, -50, 0, 1));
  EXPECT_EQ(m.imageCentre, MPoint(400, 300, 0, 1));
  // The image centre is still the image's centre pixel, wherever it moved.
  EXPECT_EQ(mq::viewToImage(m, 400, 300), QPoint(512, 512));
  // Half a gate left of and above the moved centre is the image's top left corner: (-100 - 400) ×
  // 1.024 + 512 = 0, and likewise (300 - 800) × 1.024 + 512 = 0.
  EXPECT_EQ(mq::viewToImage(m, -100, 800), QPoint(0, 0));

  mq::fitView(m, 1000, 1000, 500, false, 1.0);
  // The fit comes first because it puts the centre back in the middle of the view; clearing the
  // pan then zeroes the offset and leaves that centre alone.
  mq::clearPan(m);
  EXPECT_EQ(m.panOffset, MPoint(0, 0, 0, 1));
  EXPECT_EQ(m.imageCentre, MPoint(500, 250, 0, 1));
}

struct PixelCase {
  const char* name;
  int gate, width, height;
  bool panZoom;
  double zoom;
  // View y grows upwards and image y downwards, so a view point above the centre lands in the
  // image's upper half. Points off the image are not clamped: y 900 gives (250 - 900) × 1.024 +
  // 512 = -153.6, so -154.
  QPoint view, image;
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const PixelCase kPixelCases[] = {
  // name                    gate  width height pz     zoom  view            image
  {"Centre",                 1000, 1000, 500,  false, 1.0,  {500, 250},     {512, 512}},
  {"TopLeftCorner",          1000, 1000, 500,  false, 1.0,  {0, 750},       {0, 0}},
  {"BottomRightCorner",      1000, 1000, 500,  false, 1.0,  {1000, -250},   {1024, 1024}},
  {"OutsideTheImage",        1000, 1000, 500,  false, 1.0,  {-10, 900},     {-10, -154}},
  {"VerticalFitGate",        888,  1000, 500,  false, 1.0,  {56, 694},      {0, 0}},
  // Half an image pixel per view pixel: -2.5 and 2.5 both go up.
  {"NegativeHalvesGoUp",     2048, 2048, 2048, false, 1.0,  {-5, 2053},     {-2, -2}},
  {"PositiveHalvesGoUp",     2048, 2048, 2048, false, 1.0,  {5, 2043},      {3, 3}},
  {"ZoomedOut",              1000, 1000, 500,  true,  0.5,  {0, 250},       {256, 512}},
  // 360.5 in single precision (360.49999… in double): rounds up.
  {"SinglePrecisionHalf",    1024, 1024, 512,  true,  0.3,  {7, 256},       {361, 512}},
};
// clang-format on

class ViewToImageTest : public ::testing::TestWithParam<PixelCase> {};

// Each axis is the distance from the image centre, scaled by 1024 / display size, plus 512, then
// rounded with halves going up. With a gate of 888 the left edge is at 500 - 444 = 56.
TEST_P(ViewToImageTest, Pixel) {
  const PixelCase& c = GetParam();
  ViewMapping m;
  mq::fitView(m, c.gate, c.width, c.height, c.panZoom, c.zoom);
  mq::clearPan(m);
  EXPECT_EQ(mq::viewToImage(m, c.view.x(), c.view.y()), c.image);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewToImageTest, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

// Halves go towards positive infinity, unlike std::round, which would take -2.5 to -3. A step of
// the same size therefore rounds the same way on both sides of the image's edge.
TEST(ViewMappingTest, NearestRoundsHalvesUpOnBothSidesOfZero) {
  EXPECT_EQ(mq::nearestHalfUp(-2.5), -2);
  EXPECT_EQ(mq::nearestHalfUp(-2.6), -3);
  EXPECT_EQ(mq::nearestHalfUp(-0.5), 0);
  EXPECT_EQ(mq::nearestHalfUp(2.5), 3);
  EXPECT_EQ(mq::nearestHalfUp(2.49), 2);
  // Converting an out-of-range double or a NaN to int is undefined in C++, so these inputs need
  // results of their own: the int limits for the infinities and 0 for NaN.
  EXPECT_EQ(mq::nearestHalfUp(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
  EXPECT_EQ(mq::nearestHalfUp(-std::numeric_limits<double>::infinity()), std::numeric_limits<int>::min());
  EXPECT_EQ(mq::nearestHalfUp(std::numeric_limits<double>::quiet_NaN()), 0);
}

// ---- Through the host's cameras ---------------------------------------------------------------

MDagPath dagPath(const std::string& name) {
  MSelectionList list;
  MDagPath path;
  list.add(MString(name.c_str()));
  list.getDagPath(0, path);
  return path;
}

class HostCameraMappingTest : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The plug-in must be loaded before createNode, which would not know the node type otherwise.
    loadMarquill();
    node = mqtest::baseNodeNamed(ok("createNode kwMarquill").asString());
    ASSERT_NE(node, nullptr);
    mq::prefs().ignore2dPanZoom = false;
  }
  void TearDown() override {
    // The preference is reached through a free function and not through the node, so a value left
    // on by one test could reach the next.
    mq::prefs().ignore2dPanZoom = false;
    HostTest::TearDown();
  }
  // Returns a reference to the node's own mapping, not a snapshot. A reference kept from one call
  // shows the new values after the next call, and several tests rely on that.
  const ViewMapping& map(const std::string& camera, int width, int height) {
    node->updateViewMapping(dagPath(camera), width, height);
    return node->viewMapping();
  }
  mq::BaseNode* node = nullptr;
};

TEST_F(HostCameraMappingTest, HorizontalFitOnAWideView) {
  // The start-up cameras use fill, so the fit is set explicitly; horizontal makes the gate the
  // view's width whatever the film or render aspect.
  ok("setAttr perspShape.filmFit 1");
  const ViewMapping& m = map("persp", 1000, 500);
  EXPECT_EQ(m.gateSize, 1000);
  EXPECT_EQ(m.displaySize, 1000.0f);
  EXPECT_EQ(m.imageCentre, MPoint(500, 250, 0, 1));
  EXPECT_EQ(node->viewToImage(QPoint(500, 250)), QPoint(512, 512));
  EXPECT_EQ(node->viewToImage(QPoint(0, 750)), QPoint(0, 0));
  EXPECT_FLOAT_EQ(node->imageScale(), 1000.0f / 1024.0f);
}

TEST_F(HostCameraMappingTest, CameraShapeAndTransformPathsAgree) {
  // Vertical fit gives 888 where the start-up fill would give 1000, so the result shows that the
  // camera's own setting was read through either path.
  ok("setAttr perspShape.filmFit 2");
  EXPECT_EQ(map("perspShape", 1000, 500).gateSize, 888);
  EXPECT_EQ(map("persp", 1000, 500).gateSize, 888);
}

TEST_F(HostCameraMappingTest, VerticalFitFollowsTheRenderResolution) {
  ok("setAttr perspShape.filmFit 2");
  EXPECT_EQ(map("persp", 1000, 500).gateSize, 888);
  ok("setAttr defaultResolution.width 1000");
  ok("setAttr defaultResolution.height 1000");
  // A square resolution has aspect 1, so the gate equals the view's height. The render settings
  // are read again on this update, not kept from the one before.
  EXPECT_EQ(map("persp", 1000, 500).gateSize, 500);
}

TEST_F(HostCameraMappingTest, OverscanShrinksTheGate) {
  ok("setAttr perspShape.filmFit 1");
  ok("camera -e -ovr 1.3 persp");
  EXPECT_EQ(map("persp", 1300, 700).gateSize, 1000);
}

TEST_F(HostCameraMappingTest, FillFitOnATallViewDependsOnTheProjection) {
  // The start-up cameras fit by fill; top is orthographic, persp is not.
  EXPECT_EQ(map("top", 500, 1000).gateSize, 500);
  // The start-up film aperture, 1.41732 x 0.94488, is a hair under 1.5 wide, and the gate
  // is truncated: 1499.99… gives 1499.
  EXPECT_EQ(map("persp", 500, 1000).gateSize, 1499);
  // Exactly 1.5 wide, so 500 × 1.5 / 0.5 is a whole 1500 and nothing is lost to truncation.
  ok("camera -e -hfa 1.5 -vfa 1.0 persp");
  EXPECT_EQ(map("persp", 500, 1000).gateSize, 1500);
}

TEST_F(HostCameraMappingTest, TwoDimensionalZoomIsFollowedUnlessThePreferenceIgnoresIt) {
  ok("setAttr perspShape.filmFit 1");
  ok("setAttr perspShape.panZoomEnabled 1");
  ok("setAttr perspShape.zoom 0.5");
  const ViewMapping& m = map("persp", 1000, 500);
  EXPECT_TRUE(m.panZoomActive);
  EXPECT_EQ(m.gateSize, 1000);
  EXPECT_EQ(m.displaySize, 2000.0f);
  EXPECT_EQ(m.halfGate, 1000.0f);

  mq::prefs().ignore2dPanZoom = true;
  // The result is dropped on purpose: m already refers to the mapping that this call updates.
  map("persp", 1000, 500);
  EXPECT_FALSE(m.panZoomActive);
  EXPECT_EQ(m.displaySize, 1000.0f);
  EXPECT_EQ(m.halfGate, 500.0f);

  // Zoom off on the camera: the same as ignoring it.
  mq::prefs().ignore2dPanZoom = false;
  ok("setAttr perspShape.panZoomEnabled 0");
  EXPECT_FALSE(map("persp", 1000, 500).panZoomActive);
  EXPECT_EQ(m.displaySize, 1000.0f);
}

TEST_F(HostCameraMappingTest, CameraZoomOfZeroIsTheFloor) {
  ok("setAttr perspShape.filmFit 1");
  // Without this switch the zoom attribute would be ignored and the floor never reached.
  ok("setAttr perspShape.panZoomEnabled 1");
  ok("setAttr perspShape.zoom 0");
  EXPECT_EQ(map("persp", 1000, 500).displaySize, 1000.0f / 0.001f);
}

TEST_F(HostCameraMappingTest, RecordsTheCurrentFrameInTheUiUnit) {
  ok("currentTime 12");
  EXPECT_EQ(map("persp", 100, 100).currentFrame, 12);
  // The unit changes before the time is set because currentTime reads its number in the current
  // unit. Frame 31 at 30 frames a second would be 24.8 at 24, so a frame taken in a fixed film
  // unit would not match.
  ok("currentUnit -time ntsc");
  ok("currentTime 31");
  EXPECT_EQ(map("persp", 100, 100).currentFrame, 31);
}

// This fixture runs without a user interface, so there is no active view to ask and the answer is
// an empty name.
TEST_F(HostCameraMappingTest, BatchModeHasNoActiveCamera) { EXPECT_EQ(mq::activeCameraName(), QString()); }

// ---- Through the host's views -------------------------------------------------------------

class ViewMappingHostTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_NE(session->ui(), nullptr);
    loadMarquill();
    node = mqtest::baseNodeNamed(ok("createNode kwMarquill").asString());
    ASSERT_NE(node, nullptr);
    mq::prefs().ignore2dPanZoom = false;
  }
  M3dView view(const char* panel) {
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in functions
    // that return void.
    M3dView v;
    EXPECT_TRUE(M3dView::getM3dViewFromModelPanel(panel, v)) << panel;
    return v;
  }
  // The same panel as the host's own object, needed to make a view active or draw it at a chosen
  // size, which the tests don't do through M3dView.
  mqhost::ui::View* hostView(const char* panel) { return session->ui()->findPanel(panel); }
  mq::BaseNode* node = nullptr;
};

TEST_F(ViewMappingHostTest, ActiveCameraIsTheActiveViewsCameraTransform) {
  EXPECT_EQ(mq::activeCameraName(), QStringLiteral("persp"));
  // First the camera changes within the active view, then another view becomes active; the name
  // must follow both. It is the transform's name, not the shape's.
  ok("lookThru side");
  EXPECT_EQ(mq::activeCameraName(), QStringLiteral("side"));
  session->ui()->setActiveView(hostView("modelPanel1"));
  EXPECT_EQ(mq::activeCameraName(), QStringLiteral("top"));
}

TEST_F(ViewMappingHostTest, LegacyMappingFollowsTheViewsCameraAndPort) {
  ok("setAttr perspShape.filmFit 2");
  M3dView v = view("modelPanel4");
  // The port size belongs to the host's layout, so expectations are built from it. The checks for
  // more than zero keep them from passing on an empty view.
  const int width = v.portWidth(), height = v.portHeight();
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  node->updateLegacyMapping(v);
  const ViewMapping& m = node->viewMapping();
  EXPECT_EQ(m.portWidth, width);
  EXPECT_EQ(m.portHeight, height);
  // The cast truncates just as the gate does, so the two agree for any port height.
  EXPECT_EQ(m.gateSize, static_cast<int>(height * (1920.0 / 1080.0)));
  EXPECT_EQ(m.imageCentre, MPoint(width * 0.5, height * 0.5, 0, 1));

  // The same view looking through the orthographic top camera (fill fits horizontally).
  ok("lookThru top modelPanel4");
  node->updateLegacyMapping(v);
  EXPECT_EQ(m.gateSize, width);
}

// An orthographic camera's 2-D pan moves the drawing with the projected eye point: the
// legacy view projects to whole pixels, Viewport 2.0 to fractions.
TEST_F(ViewMappingHostTest, TwoDimensionalPanMovesTheImageToTheProjectedEyePoint) {
  // Pan, like zoom, counts only while this switch is on.
  ok("setAttr topShape.panZoomEnabled 1");
  ok("setAttr topShape.horizontalPan 0.1");
  ok("setAttr topShape.verticalPan -0.05");
  M3dView v = view("modelPanel1");
  const double cx = v.portWidth() * 0.5, cy = v.portHeight() * 0.5;

  short sx = 0, sy = 0;
  // The top camera looks straight down over the origin, so the origin projects to the same pixel
  // as the eye point.
  ASSERT_TRUE(v.worldToView(MPoint(0, 0, 0), sx, sy));
  node->updateLegacyMapping(v);
  const ViewMapping& m = node->viewMapping();
  EXPECT_EQ(m.imageCentre, MPoint(sx, sy, 0, 1));
  EXPECT_EQ(m.panOffset, MPoint(cx - sx, cy - sy, 0, 1));
  // Proves that the pan really moved the image; otherwise the checks above could pass with no pan
  // at all.
  EXPECT_NE(m.imageCentre, MPoint(cx, cy, 0, 1));

  // A Viewport 2.0 draw of the same view at 400 x 300 prepares the node for that view.
  mqhost::ui::View* top = hostView("modelPanel1");
  ASSERT_NE(top, nullptr);
  // No explicit update follows: the draw itself must refresh the node's mapping, which m then
  // shows.
  top->renderAt(400, 300, false);
  double x = 0, y = 0;
  mqhost::ui::Projection projection;
  {
    mqhost::ui::CameraState state;
    ASSERT_TRUE(mqhost::ui::readCamera(*session->scene().find("top"), state));
    // The expected point is worked out separately from the camera's state, at the same 400 × 300
    // size as the draw.
    projection = mqhost::ui::Projection(state, 400, 300);
  }
  ASSERT_TRUE(projection.worldToView(MPoint(0, 0, 0), x, y));
  EXPECT_NE(x, std::floor(x));  // a fraction of a pixel, kept
  EXPECT_EQ(m.portWidth, 400);
  EXPECT_EQ(m.imageCentre, MPoint(x, y, 0, 1));
  EXPECT_EQ(m.panOffset, MPoint(200 - x, 150 - y, 0, 1));

  // Ignoring 2-D pan/zoom keeps the image on the view centre.
  mq::prefs().ignore2dPanZoom = true;
  // This update goes back to the legacy view's own port, so the expected centre is cx, cy again
  // and not 200, 150.
  node->updateLegacyMapping(v);
  EXPECT_EQ(m.imageCentre, MPoint(cx, cy, 0, 1));
  EXPECT_EQ(m.panOffset, MPoint(0, 0, 0, 1));
  mq::prefs().ignore2dPanZoom = false;
}

}  // namespace
