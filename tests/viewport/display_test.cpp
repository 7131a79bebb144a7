// The Viewport 2.0 display of the scene node in the host's views (a session with its user
// interface, drawn offscreen), read back pixel by pixel. Expected images come from an
// oracle: the same view with the node hidden, with every pixel that lies clearly inside a painted region of the camera's
// composite replaced by that texel blended over it (the host's straight-alpha source-over,
// docs/host.md), and every pixel clearly outside left alone; pixels within a few view
// pixels of a region's edge, where filtering mixes texels, are not judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MTextureManager.h>
#include <maya/MUserData.h>
#include <maya/MViewport2Renderer.h>

#include "model/frame.h"
#include "model/image_compare.h"
#include "model/layer.h"
#include "model/stroke.h"
#include "prefs/preferences.h"
#include "scene/scene.h"
#include "support/base_node_lookup.h"
#include "support/base_node_paint.h"
#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "ui/vp2.h"
#include "viewport/base_node.h"
#include "viewport/base_node_draw_override.h"

namespace {

using mq::BaseNode;

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// How far from a region's edge, in view pixels, filtering may reach.
constexpr double kBand = 4.0;

using mqtest::baseNodeNamed;

// The host's blend of one channel onto an opaque view. Filtering a texel of the same
// value all round may leave the sample a rounding error off, so where the blend lands
// exactly on a half the host may round either way: `actual` is taken when it is one of
// the two.
int over(int source, double alpha, int destination, int actual) {
  const double v = 255.0 * (source / 255.0 * alpha + destination / 255.0 * (1.0 - alpha));
  const int rounded = static_cast<int>(std::floor(v + 0.5));
  const int below = static_cast<int>(std::floor(v));
  if (std::abs(v - below - 0.5) < 1e-9 && (actual == below || actual == below + 1)) return actual;
  return rounded;
}

// Where the drawing's square sits in the view, as the camera mapping placed it.
struct Square {
  double cx, cy, side;
  // The image position under the centre of view pixel (x, y), view y up.
  void imageAt(int x, int y, double& ix, double& iy) const {
    const double s = mq::kImageSide / side;
    ix = (x + 0.5 - (cx - side / 2)) * s;
    iy = (cy + side / 2 - (y + 0.5)) * s;
  }
};

// What the view should show: `background` with the composite's painted regions blended in
// at `opacity`; pixels near a region's edge take the actual value.
QImage expectedView(const QImage& background, const QImage& actual, const QImage& composite, const Square& square,
                    const std::vector<QRect>& regions, float opacity) {
  QImage expected = background.convertToFormat(QImage::Format_RGBA8888);
  const double margin = kBand * mq::kImageSide / square.side;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      double ix, iy;
      square.imageAt(x, expected.height() - 1 - y, ix, iy);
      bool inside = false, near = false;
      for (const QRect& r : regions) {
        const double left = r.left(), right = r.right() + 1.0, top = r.top(), bottom = r.bottom() + 1.0;
        if (ix > left + margin && ix < right - margin && iy > top + margin && iy < bottom - margin) inside = true;
        else if (ix > left - margin && ix < right + margin && iy > top - margin && iy < bottom + margin) near = true;
      }
      if (inside) {
        const QColor texel = composite.pixelColor(static_cast<int>(ix), static_cast<int>(iy));
        const QColor under = expected.pixelColor(x, y);
        const QColor got = actual.pixelColor(x, y);
        const double a = texel.alpha() / 255.0 * opacity;
        expected.setPixelColor(x, y, QColor(over(texel.red(), a, under.red(), got.red()),
                                            over(texel.green(), a, under.green(), got.green()),
                                            over(texel.blue(), a, under.blue(), got.blue()), 255));
      } else if (near) {
        expected.setPixelColor(x, y, actual.pixelColor(x, y));
      }
    }
  }
  return expected;
}

class DisplayTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_NE(session->ui(), nullptr);
    loadMarquill();
    shape = ok("createNode kwMarquill").asString();
    node = baseNodeNamed(shape);
    ASSERT_NE(node, nullptr);
    mq::Preferences& p = mq::prefs();
    p.ignore2dPanZoom = false;
    p.ghostPrev = p.ghostNext = false;
    p.defaultLayerState = mq::Anim;
  }
  void TearDown() override {
    mq::prefs() = mq::Preferences();
    UiHostTest::TearDown();
  }

  // The host's view looking through `camera`, drawn at the test's size without ornaments.
  QImage render(const std::string& camera) {
    mqhost::ui::View* view = nullptr;
    for (const auto& v : session->ui()->views())
      if (v->cameraName() == camera) view = v.get();
    EXPECT_NE(view, nullptr) << "no view looks through " << camera;
    if (!view) return QImage();
    return view->renderAt(kWidth, kHeight, false).convertToFormat(QImage::Format_RGBA8888);
  }
  // The same view with every drawing node hidden: what the drawing is laid over.
  QImage background(const std::string& camera) {
    std::vector<std::string> parents;
    for (BaseNode* n : mq::listNodes()) {
      MFnDagNode dag(n->thisMObject());
      parents.push_back(MFnDependencyNode(dag.parent(0)).name().asChar());
    }
    for (const std::string& p : parents) ok("setAttr " + p + ".visibility 0");
    QImage image = render(camera);
    for (const std::string& p : parents) ok("setAttr " + p + ".visibility 1");
    return image;
  }

  // A new top layer on `camera` with a frame at the current time; `regions` of it are
  // filled with `colour`.
  void paint(BaseNode* on, const QString& camera, const std::vector<QRect>& regions, const QColor& colour) {
    mqtest::paintNewLayer(on, camera, regions, colour);
  }

  Square square() const {
    const mq::ViewMapping& m = node->viewMapping();
    return Square{m.imageCentre.x, m.imageCentre.y, m.displaySize};
  }

  mqhost::ui::Vp2State& vp2() { return mqhost::ui::vp2(*session); }

  std::string shape;
  BaseNode* node = nullptr;
};

// ---- What is drawn --------------------------------------------------------------------

TEST_F(DisplayTest, CameraWithoutLayersShowsNothingAndAcquiresNoTexture) {
  EXPECT_TRUE(mqtest::ImagesMatch(render("persp"), background("persp"), "display_no_layers"));
  EXPECT_EQ(vp2().textureCount(), 0u);
  // Layers on another camera do not show here either, and a view of that camera is the
  // first to need a texture.
  paint(node, QStringLiteral("top"), {QRect(0, 0, 1024, 1024)}, QColor(255, 0, 0));
  EXPECT_TRUE(mqtest::ImagesMatch(render("persp"), background("persp"), "display_other_camera"));
  render("top");
  EXPECT_EQ(vp2().textureCount(), 1u);
}

struct OpacityCase {
  const char* name;
  float opacity;
  bool ghosts;
};
void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.name; }

const OpacityCase kOpacityCases[] = {
    {"Full", 1.0f, false},     {"Half", 0.5f, false},      {"Zero", 0.0f, false},
    {"HalfWithGhost", 0.5f, true}, {"ZeroWithGhost", 0.0f, true},
};

class OpacityTest : public DisplayTest, public ::testing::WithParamInterface<OpacityCase> {};

// One region near the image's top-left and one across its lower middle: an image drawn
// upside down or mirrored puts them elsewhere.
TEST_P(OpacityTest, OpacityScalesTheAlphaOfEverythingDrawn) {
  const OpacityCase& c = GetParam();
  ok("setAttr perspShape.filmFit 1");
  const std::vector<QRect> current = {QRect(100, 80, 300, 200), QRect(300, 600, 500, 248)};
  const std::vector<QRect> ghost = {QRect(600, 100, 300, 300)};
  std::vector<QRect> regions = current;
  if (c.ghosts) {
    // The frame before the current one, ghosted under it.
    paint(node, QStringLiteral("persp"), ghost, QColor(20, 200, 60));
    ok("currentTime 2");
    ASSERT_GE(node->addFrame(QStringLiteral("persp"), MTime(2, MTime::uiUnit())), 0);
    mq::Frame* frame = node->layer(QStringLiteral("persp"), 0)->CurrentFrame();
    QImage& image = frame->EditImage();
    for (const QRect& r : current)
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) image.setPixelColor(x, y, QColor(200, 40, 90));
    node->setLayerDirty(QStringLiteral("persp"), 0);
    mq::prefs().ghostPrev = true;
    mq::prefs().ghostPrevCount = 1;
    regions.insert(regions.end(), ghost.begin(), ghost.end());
  } else {
    paint(node, QStringLiteral("persp"), current, QColor(200, 40, 90));
  }
  ok("setAttr " + shape + ".opacity " + std::to_string(c.opacity));

  const QImage under = background("persp");
  const QImage actual = render("persp");
  QImage* composite = node->compose(QStringLiteral("persp"));
  ASSERT_NE(composite, nullptr);
  if (c.ghosts) {
    // The ghost is there, fainter than the frame itself.
    const QColor g = composite->pixelColor(750, 250);
    EXPECT_GT(g.alpha(), 0);
    EXPECT_LT(g.alpha(), 255);
  }
  // A 1000-wide gate would be 400 here; horizontal fit spans the view's width.
  EXPECT_EQ(node->viewMapping().displaySize, 400.0f);
  const QImage expected = expectedView(under, actual, *composite, square(), regions, c.opacity);
  EXPECT_TRUE(mqtest::ImagesMatch(actual, expected, QStringLiteral("display_opacity_") + c.name));
  if (c.opacity == 0.0f) {
    EXPECT_TRUE(mqtest::ImagesMatch(actual, under, QStringLiteral("display_invisible_") + c.name));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpacityTest, ::testing::ValuesIn(kOpacityCases),
                         [](const ::testing::TestParamInfo<OpacityCase>& info) { return info.param.name; });

// What one preparation hands the draw: the user data is refilled in place when it is the
// override's own, and replaced when it is anything else.
TEST_F(DisplayTest, PreparationFillsItsOwnUserDataAgainAndReplacesAnyOther) {
  ok("setAttr perspShape.filmFit 1");
  ok("setAttr " + shape + ".opacity 0.25");
  paint(node, QStringLiteral("persp"), {QRect(0, 0, 10, 10)}, QColor(1, 2, 3));
  node->setTransformQuad(QStringLiteral("persp"), QPoint(1, 2), QPoint(3, 4), QPoint(5, 6), QPoint(7, 8));
  mqhost::scene::NodePtr hostNode = session->scene().find(shape);
  ASSERT_NE(hostNode, nullptr);
  auto* override = dynamic_cast<mq::BaseNodeDrawOverride*>(vp2().overrideFor(*hostNode));
  ASSERT_NE(override, nullptr);

  MDagPath objPath, cameraPath;
  {
    MSelectionList list;
    list.add(MString(shape.c_str()));
    list.add("perspShape");
    list.getDagPath(0, objPath);
    list.getDagPath(1, cameraPath);
  }
  mqhost::ui::ViewFrame frame;
  frame.camera = cameraPath;
  mqhost::ui::CameraState state;
  ASSERT_TRUE(mqhost::ui::readCamera(*session->scene().find("persp"), state));
  frame.projection = mqhost::ui::Projection(state, 640, 480);
  mqhost::ui::FrameContext context(frame);

  MUserData* first = override->prepareForDraw(objPath, cameraPath, context, nullptr);
  auto* data = dynamic_cast<mq::BaseNodeUserData*>(first);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->deleteAfterUse());
  EXPECT_EQ(data->image, node->compose(QStringLiteral("persp")));
  EXPECT_EQ(data->opacity, 0.25f);
  EXPECT_EQ(data->centre, MPoint(320, 240, 0, 1));
  EXPECT_EQ(data->halfSize, 320.0f);
  EXPECT_TRUE(data->showQuad);
  EXPECT_EQ(data->corners[0], MPoint(1, 2, 0, 1));
  EXPECT_EQ(data->corners[3], MPoint(7, 8, 0, 1));

  // Refilled in place: the outline gone, another view size.
  node->clearTransformQuad();
  frame.projection = mqhost::ui::Projection(state, 200, 100);
  EXPECT_EQ(override->prepareForDraw(objPath, cameraPath, context, first), first);
  EXPECT_FALSE(data->showQuad);
  EXPECT_EQ(data->halfSize, 100.0f);

  MUserData foreign(false);
  MUserData* replaced = override->prepareForDraw(objPath, cameraPath, context, &foreign);
  EXPECT_NE(replaced, &foreign);
  EXPECT_NE(dynamic_cast<mq::BaseNodeUserData*>(replaced), nullptr);
  delete replaced;
  delete first;
}

// ---- Transform outline -------------------------------------------------------------------

TEST_F(DisplayTest, TransformOutlineIsARedOnePixelClosedLoopOnlyOnItsCamera) {
  // Both cameras have a layer (transparent), so both draw their square.
  paint(node, QStringLiteral("persp"), {}, QColor());
  paint(node, QStringLiteral("top"), {}, QColor());
  node->setTransformQuad(QStringLiteral("persp"), QPoint(50, 60), QPoint(150, 60), QPoint(150, 140), QPoint(50, 140));

  // A width-1 line covers the pixels whose centres lie within half a pixel of it, ends
  // included: rows 60 and 140 from x 50 to 150, columns 50 and 150 from y 60 to 140.
  QImage expected = background("persp");
  const QColor red(255, 0, 0);
  for (int x = 50; x <= 150; ++x) {
    expected.setPixelColor(x, kHeight - 1 - 60, red);
    expected.setPixelColor(x, kHeight - 1 - 140, red);
  }
  for (int y = 60; y <= 140; ++y) {
    expected.setPixelColor(50, kHeight - 1 - y, red);
    expected.setPixelColor(150, kHeight - 1 - y, red);
  }
  EXPECT_TRUE(mqtest::ImagesMatch(render("persp"), expected, "display_outline_persp"));
  EXPECT_TRUE(mqtest::ImagesMatch(render("top"), background("top"), "display_outline_top"));

  node->clearTransformQuad();
  EXPECT_TRUE(mqtest::ImagesMatch(render("persp"), background("persp"), "display_outline_cleared"));
}

// Setting the outline outside any command redraws the active view at once.
TEST_F(DisplayTest, SettingTheOutlineRedrawsTheActiveView) {
  paint(node, QStringLiteral("persp"), {}, QColor());
  mqhost::ui::View* active = session->ui()->activeView();
  ASSERT_NE(active, nullptr);
  ASSERT_EQ(active->cameraName(), "persp");
  active->render();
  const int height = active->image().height();
  ASSERT_GT(height, 70);
  ASSERT_GT(active->image().width(), 70);
  EXPECT_NE(active->image().pixelColor(60, height - 1 - 60), QColor(255, 0, 0));

  node->setTransformQuad(QStringLiteral("persp"), QPoint(50, 60), QPoint(70, 60), QPoint(70, 70), QPoint(50, 70));
  EXPECT_EQ(active->image().pixelColor(60, height - 1 - 60), QColor(255, 0, 0));
  node->clearTransformQuad();
  EXPECT_NE(active->image().pixelColor(60, height - 1 - 60), QColor(255, 0, 0));
}

// ---- Several nodes -------------------------------------------------------------------------

TEST_F(DisplayTest, EachNodeDrawsItsOwnImageWithItsOwnTexture) {
  const std::string otherShape = ok("createNode kwMarquill").asString();
  BaseNode* other = baseNodeNamed(otherShape);
  ASSERT_NE(other, nullptr);
  ASSERT_FALSE(other->isMaster());
  ok("setAttr perspShape.filmFit 1");
  const QRect mine(100, 100, 300, 300), theirs(600, 600, 300, 300);
  paint(node, QStringLiteral("persp"), {mine}, QColor(200, 40, 90));
  paint(other, QStringLiteral("persp"), {theirs}, QColor(40, 60, 220));

  const QImage under = background("persp");
  const QImage actual = render("persp");
  EXPECT_EQ(vp2().textureCount(), 2u);
  EXPECT_NE(vp2().findTexture("mqpVP2Texture0"), nullptr);
  EXPECT_NE(vp2().findTexture("mqpVP2Texture1"), nullptr);

  // Both share the camera mapping; each blends its own composite.
  QImage expected = expectedView(under, actual, *node->compose(QStringLiteral("persp")), square(), {mine}, 1.0f);
  expected = expectedView(expected, actual, *other->compose(QStringLiteral("persp")), square(), {theirs}, 1.0f);
  EXPECT_TRUE(mqtest::ImagesMatch(actual, expected, "display_two_nodes"));

  // Deleting a node takes its override, and the override its texture.
  ok("delete " + otherShape);
  render("persp");
  EXPECT_EQ(vp2().textureCount(), 1u);
  EXPECT_NE(vp2().findTexture("mqpVP2Texture0"), nullptr);

  // Unloading (forced: the node stays as an unknown node) deletes the last override, which
  // releases its texture itself: the host has none left to free for it.
  sink.clear();
  ASSERT_TRUE(run("unloadPlugin -force marquill2").status) << sink.transcript();
  EXPECT_EQ(vp2().textureCount(), 0u);
  for (const std::string& w : warnings()) EXPECT_EQ(w.find("texture"), std::string::npos) << w;
}

// A master and a node imported from another scene: each shows its own saved drawing with
// a texture of its own.
TEST_F(DisplayTest, ImportedNodeShowsItsDrawingBesideTheMasters) {
  ok("setAttr perspShape.filmFit 1");
  const QRect mine(100, 100, 300, 300), theirs(600, 600, 300, 300);
  paint(node, QStringLiteral("persp"), {theirs}, QColor(40, 60, 220));
  const std::string path = prefs->path() + "/guest.ma";
  ok("file -rename \"" + path + "\"");
  ok("file -save");
  ok("file -new -f");
  ok("setAttr perspShape.filmFit 1");
  shape = ok("createNode kwMarquill").asString();
  node = baseNodeNamed(shape);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->isMaster());
  paint(node, QStringLiteral("persp"), {mine}, QColor(200, 40, 90));
  ok("file -import \"" + path + "\"");
  const std::vector<BaseNode*> nodes = mq::listNodes();
  ASSERT_EQ(nodes.size(), 2u);
  BaseNode* guest = nodes[0] == node ? nodes[1] : nodes[0];
  EXPECT_EQ(mq::findMasterNode(), node);

  const QImage under = background("persp");
  const QImage actual = render("persp");
  QImage expected = under;
  for (BaseNode* n : nodes)
    expected = expectedView(expected, actual, *n->compose(QStringLiteral("persp")), square(),
                            {n == node ? mine : theirs}, 1.0f);
  EXPECT_TRUE(mqtest::ImagesMatch(actual, expected, "display_imported"));
  EXPECT_EQ(actual.pixelColor(kWidth * 650 / 1024, kHeight - 1 - (kHeight / 2 - kWidth * (650 - 512) / 1024)),
            QColor(40, 60, 220));

  auto overrideOf = [&](BaseNode* n) {
    MFnDagNode dag(n->thisMObject());
    mqhost::scene::NodePtr hostNode = session->scene().find(dag.fullPathName().asChar());
    return hostNode ? dynamic_cast<mq::BaseNodeDrawOverride*>(vp2().overrideFor(*hostNode)) : nullptr;
  };
  mq::BaseNodeDrawOverride* a = overrideOf(node);
  mq::BaseNodeDrawOverride* b = overrideOf(guest);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->textureName(), b->textureName());
  EXPECT_NE(vp2().findTexture(a->textureName().asChar()), nullptr);
  EXPECT_NE(vp2().findTexture(b->textureName().asChar()), nullptr);
  EXPECT_EQ(vp2().textureCount(), 2u);
}

// ---- 2-D pan/zoom ----------------------------------------------------------------------------

struct ZoomCase {
  const char* name;
  bool panZoom;
  double zoom;
  bool ignore;
  int left, right;  // the stripe's view columns
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

// The orthographic top camera: its film centre stays on the view centre under 2-D zoom.
// The gate is the view's width (400); image columns 384..639 are a quarter of it.
const ZoomCase kZoomCases[] = {
    {"Off", false, 0.5, false, 150, 250},
    {"HalfZoomDoublesTheSquare", true, 0.5, false, 100, 300},
    {"DoubleZoomHalvesIt", true, 2.0, false, 175, 225},
    {"IgnoredByPreference", true, 0.5, true, 150, 250},
};

class ZoomTest : public DisplayTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomTest, SquareFollowsTheCameraZoom) {
  const ZoomCase& c = GetParam();
  ok(std::string("setAttr topShape.panZoomEnabled ") + (c.panZoom ? "1" : "0"));
  ok("setAttr topShape.zoom " + std::to_string(c.zoom));
  mq::prefs().ignore2dPanZoom = c.ignore;
  const QRect stripe(384, 0, 256, 1024);
  paint(node, QStringLiteral("top"), {stripe}, QColor(250, 200, 10));

  const QImage under = background("top");
  const QImage actual = render("top");
  const QImage expected = expectedView(under, actual, *node->compose(QStringLiteral("top")), square(), {stripe}, 1.0f);
  EXPECT_TRUE(mqtest::ImagesMatch(actual, expected, QStringLiteral("display_zoom_") + c.name));
  // The stripe's edges where the table puts them, whatever the mapping said.
  const int row = kHeight / 2;
  const QColor in = actual.pixelColor((c.left + c.right) / 2, row);
  EXPECT_EQ(in, QColor(250, 200, 10));
  EXPECT_EQ(actual.pixelColor(c.left + 3, row), QColor(250, 200, 10));
  EXPECT_EQ(actual.pixelColor(c.right - 4, row), QColor(250, 200, 10));
  EXPECT_EQ(actual.pixelColor(c.left - 4, row), under.pixelColor(c.left - 4, row));
  EXPECT_EQ(actual.pixelColor(c.right + 3, row), under.pixelColor(c.right + 3, row));
  EXPECT_NE(in, under.pixelColor((c.left + c.right) / 2, row));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomTest, ::testing::ValuesIn(kZoomCases),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

// The override brings its texture up to date with only what each composition changed:
// after every stroke segment, a redraw with nothing new, a view of another camera and back,
// and the stroke's end, the texture holds the shown composite byte for byte, with the
// levels a whole upload of it makes.
TEST_F(DisplayTest, TheTextureHoldsTheCompositeThroughStrokeSegmentsAndCameraChanges) {
  const QString persp = QStringLiteral("persp"), top = QStringLiteral("top");
  paint(node, persp, {QRect(100, 100, 300, 200)}, QColor(200, 40, 90));
  paint(node, top, {QRect(500, 500, 200, 200)}, QColor(20, 200, 60));
  MHWRender::MTextureManager* textures = MHWRender::MRenderer::theRenderer()->getTextureManager();
  int checks = 0;
  auto holds = [&](const QString& camera, const std::string& when) {
    SCOPED_TRACE(when);
    MHWRender::MTexture* tex = vp2().findTexture("mqpVP2Texture0");
    ASSERT_NE(tex, nullptr);
    const QImage* composite = node->compose(camera);
    ASSERT_NE(composite, nullptr);
    const auto store = mqhost::ui::Vp2State::storeOf(tex);
    ASSERT_EQ(store->levels[0].rgba.size(), static_cast<std::size_t>(composite->sizeInBytes()));
    EXPECT_TRUE(std::equal(store->levels[0].rgba.begin(), store->levels[0].rgba.end(), composite->constBits()));
    MHWRender::MTextureDescription desc;
    tex->textureDescription(desc);
    const std::string name = "wholeUpload" + std::to_string(checks++);
    MHWRender::MTexture* whole = textures->acquireTexture(name.c_str(), desc, composite->constBits(), true);
    ASSERT_NE(whole, nullptr);
    const auto want = mqhost::ui::Vp2State::storeOf(whole);
    ASSERT_EQ(store->levels.size(), want->levels.size());
    for (std::size_t l = 0; l < want->levels.size(); ++l) EXPECT_TRUE(store->levels[l].rgba == want->levels[l].rgba) << l;
    textures->releaseTexture(whole);
  };
  render("persp");
  holds(persp, "first draw");

  mq::Stroke* stroke = node->beginStroke(persp, false);
  ASSERT_NE(stroke, nullptr);
  stroke->kind = mq::Brush;
  auto segment = [&](int x, int y) {
    auto* p = new mq::StrokePoint;
    p->pos = QPoint(x, y);
    p->width = 24;
    p->opacity = 0.7f;
    stroke->points.append(p);
    stroke->dirty = true;
  };
  const QPoint path[] = {{200, 700}, {260, 640}, {330, 610}, {420, 560}, {300, 150}, {310, 160}};
  for (const QPoint& at : path) {
    segment(at.x(), at.y());
    render("persp");
    holds(persp, "segment to " + std::to_string(at.x()) + ", " + std::to_string(at.y()));
  }
  render("persp");
  holds(persp, "a redraw with nothing new");
  render("top");
  holds(top, "a view of another camera");
  segment(700, 300);
  render("persp");
  holds(persp, "back on the stroke's camera");
  node->cancelStroke();
  render("persp");
  holds(persp, "the stroke cancelled");
}

}  // namespace
