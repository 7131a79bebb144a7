// The drawing node in the host's legacy (OpenGL) views: the same picture as the
// Viewport 2.0 display at the same place, the host's GL state left as it was found, and one
// texture per node made only when there is an image to show. These tests need an X display
// for their GL context (./mq test starts a private Xvfb when there is none).
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLContext>
#include <QRect>
#include <QString>
#include <qopengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MTime.h>

#include "model/frame.h"
#include "model/image_compare.h"
#include "model/layer.h"
#include "prefs/preferences.h"
#include "scene/access.h"
#include "scene/scene.h"
#include "support/base_node_lookup.h"
#include "support/base_node_paint.h"
#include "support/host_fixture.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "viewport/base_node.h"

namespace {

using mq::BaseNode;
using mqhost::ui::View;

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Pixels within this many view pixels of a painted region's edge are not compared: there
// the two displays filter differently (Viewport 2.0 samples a mip chain, the legacy quad
// level 0 only, shifted by the 3/8 pixel centre offset).
constexpr double kBand = 1.5;
// The largest channel difference allowed elsewhere: rounding of the two blends.
constexpr int kTolerance = 2;

class LegacyDisplayTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_NE(session->ui(), nullptr);
    QString why;
    ASSERT_TRUE(mqhost::ui::legacyGlAvailable(&why)) << "no OpenGL context: " << why.toStdString();
    loadMarquill();
    shape = ok("createNode kwMarquill").asString();
    node = mqtest::baseNodeNamed(shape);
    ASSERT_NE(node, nullptr);
    MFnDagNode dag(node->thisMObject());
    transform = MFnDependencyNode(dag.parent(0)).name().asChar();
    mq::Preferences& p = mq::prefs();
    p.ignore2dPanZoom = false;
    p.ghostPrev = p.ghostNext = false;
    p.defaultLayerState = mq::Anim;
  }
  void TearDown() override {
    mq::prefs() = mq::Preferences();
    UiHostTest::TearDown();
  }

  View& viewOf(const std::string& camera) {
    for (const auto& v : session->ui()->views())
      if (v->cameraName() == camera) return *v;
    ADD_FAILURE() << "no view looks through " << camera;
    return *session->ui()->views().front();
  }
  void setRenderer(const std::string& camera, bool legacy) {
    ok("modelEditor -e -rendererName \"" + std::string(legacy ? "base_OpenGL_Renderer" : "vp2Renderer") + "\" " +
       viewOf(camera).panelName());
  }
  QImage render(const std::string& camera) {
    return viewOf(camera).renderAt(kWidth, kHeight, false).convertToFormat(QImage::Format_RGBA8888);
  }
  QImage background(const std::string& camera) {
    ok("setAttr " + transform + ".visibility 0");
    QImage image = render(camera);
    ok("setAttr " + transform + ".visibility 1");
    return image;
  }

  // A new top layer on `camera` with a frame at the current time, `regions` of it filled.
  void paint(const QString& camera, const std::vector<QRect>& regions, const QColor& colour) {
    mqtest::paintNewLayer(node, camera, regions, colour);
  }

  MDagPath path() const { return mqhost::scene::PathAccess::make(session->scene().find(shape)); }

  std::string shape, transform;
  BaseNode* node = nullptr;
};

// ---- The same picture at the same place ------------------------------------------------

struct SameCase {
  const char* name;
  const char* camera;
  const char* setup;  // MEL run first
  float opacity;
};

TEST_F(LegacyDisplayTest, ShowsWhatViewport2ShowsAtTheMappedPosition) {
  const SameCase cases[] = {
      {"HorizontalFit", "persp", "setAttr perspShape.filmFit 1", 1.0f},
      {"HalfOpacity", "persp", "setAttr perspShape.filmFit 1", 0.5f},
      {"FillFit", "persp", "setAttr perspShape.filmFit 0", 1.0f},
      // 2-D pan and zoom move and grow the square; the legacy path projects the film
      // centre to whole pixels, Viewport 2.0 to fractions.
      {"PanZoom", "persp",
       "setAttr perspShape.panZoomEnabled 1; setAttr perspShape.zoom 0.8; setAttr perspShape.horizontalPan 0.1; "
       "setAttr perspShape.verticalPan -0.05",
       1.0f},
      {"Orthographic", "front", "setAttr frontShape.filmFit 2", 0.75f},
  };
  const std::vector<QRect> regions = {QRect(100, 80, 300, 200), QRect(300, 600, 500, 248), QRect(900, 20, 100, 900)};
  paint("persp", regions, QColor(200, 40, 90));
  paint("front", regions, QColor(30, 90, 220));
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ok(c.setup);
    ok("setAttr " + shape + ".opacity " + std::to_string(c.opacity));
    setRenderer(c.camera, false);
    const QImage vp2Scene = background(c.camera);
    const QImage vp2 = render(c.camera);
    const mq::ViewMapping vp2Mapping = node->viewMapping();
    setRenderer(c.camera, true);
    const QImage legacyScene = background(c.camera);
    const QImage legacy = render(c.camera);
    const mq::ViewMapping legacyMapping = node->viewMapping();
    EXPECT_FLOAT_EQ(legacyMapping.displaySize, vp2Mapping.displaySize);
    EXPECT_NEAR(legacyMapping.imageCentre.x, vp2Mapping.imageCentre.x, 0.5);
    EXPECT_NEAR(legacyMapping.imageCentre.y, vp2Mapping.imageCentre.y, 0.5);

    // Judge every pixel clearly inside or clearly outside a painted region, as placed by
    // the Viewport 2.0 mapping, where the two renderers' scenes agree (their grid lines
    // may rasterise a pixel apart).
    const double side = vp2Mapping.displaySize;
    const double left = vp2Mapping.imageCentre.x - side / 2, top = vp2Mapping.imageCentre.y + side / 2;
    const double s = side / mq::kImageSide;
    QImage a = legacy, b = vp2;
    int judged = 0, insideCount = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double vx = x + 0.5, vy = kHeight - 1 - y + 0.5;
        bool near = false, inside = false;
        for (const QRect& r : regions) {
          const double rl = left + r.left() * s, rr = left + (r.right() + 1) * s;
          const double rt = top - r.top() * s, rb = top - (r.bottom() + 1) * s;
          const bool in = vx > rl && vx < rr && vy < rt && vy > rb;
          // How far the pixel centre is from the region's edge, on either side.
          const double dx = std::max({rl - vx, 0.0, vx - rr}), dy = std::max({rb - vy, 0.0, vy - rt});
          const double edge = in ? std::min({vx - rl, rr - vx, rt - vy, vy - rb}) : std::hypot(dx, dy);
          inside = inside || in;
          near = near || edge < kBand;
        }
        const QColor sa = legacyScene.pixelColor(x, y), sb = vp2Scene.pixelColor(x, y);
        if (std::abs(sa.red() - sb.red()) > kTolerance || std::abs(sa.green() - sb.green()) > kTolerance ||
            std::abs(sa.blue() - sb.blue()) > kTolerance)
          near = true;
        if (near) {
          a.setPixel(x, y, 0);
          b.setPixel(x, y, 0);
        } else {
          ++judged;
          if (inside) ++insideCount;
        }
      }
    EXPECT_GT(insideCount, 5000);
    EXPECT_GT(judged, kWidth * kHeight / 2);
    EXPECT_TRUE(mqtest::ImagesMatch(a, b, QStringLiteral("legacy_same_") + c.name, kTolerance));
  }
}

TEST_F(LegacyDisplayTest, OpacityZeroLeavesTheSceneVisible) {
  setRenderer("persp", true);
  paint("persp", {QRect(0, 0, 1024, 1024)}, QColor(255, 255, 0));
  ok("setAttr " + shape + ".opacity 0");
  const QImage actual = render("persp");
  ASSERT_NE(node->legacyTexture(), 0u);
  EXPECT_TRUE(mqtest::ImagesMatch(actual, background("persp"), "legacy_opacity_zero"));
  // And opaque, the same square hides it.
  ok("setAttr " + shape + ".opacity 1");
  const QImage opaque = render("persp");
  EXPECT_EQ(opaque.pixelColor(kWidth / 2, kHeight / 2), QColor(255, 255, 0));
}

// ---- Drawing in a legacy view ------------------------------------------------------------

// The brush in a legacy view goes through the tools' legacy handlers, which map the press
// through M3dView: the stroke shows where it was drawn.
TEST_F(LegacyDisplayTest, TheBrushPaintsWhereTheLegacyViewShowsIt) {
  setRenderer("persp", true);
  View& persp = viewOf("persp");
  ok("kwMarquillUtil -e -drawColor 220 40 40; kwMarquillUtil -brushOptions 16 100 100 0; kwMarquillUtil -brushTool");
  // The pointer rests at the press a moment, as a hand does, so the sampler sees it there.
  const std::string panel = " -panel " + persp.panelName();
  ok("viewInput" + panel + " -press 100 80; viewInput" + panel + " -drag 100 80 -steps 4 -ms 60; viewInput" + panel +
     " -drag 220 140 -steps 12 -ms 120; viewInput" + panel + " -drag 220 140 -steps 4 -ms 60; viewInput" + panel +
     " -release");
  EXPECT_EQ(node->layerCount("persp"), 1);
  persp.render();
  const QImage& image = persp.image();
  // Along the stroke, its colour; away from it, the scene.
  for (const QPoint& p : {QPoint(100, 80), QPoint(160, 110), QPoint(220, 140)}) {
    const QColor c = image.pixelColor(p.x(), image.height() - 1 - p.y());
    EXPECT_NEAR(c.red(), 220, 8) << p.x() << ", " << p.y() << " " << mqtest::TestOutputPath("legacy_brush").toStdString();
    EXPECT_NEAR(c.green(), 40, 8);
    EXPECT_NEAR(c.blue(), 40, 8);
  }
  const QColor away = image.pixelColor(100, image.height() - 1 - 140);
  EXPECT_NE(away, QColor(220, 40, 40));
  if (HasFailure()) image.save(mqtest::TestOutputPath("legacy_brush") + "_actual.png");
}

// ---- The host's GL state -----------------------------------------------------------------

struct GlState {
  GLint matrixMode = 0, modelviewDepth = 0, projectionDepth = 0, textureDepth = 0;
  std::array<GLdouble, 16> modelview{}, projection{};
  std::vector<GLboolean> enabled;
  bool operator==(const GlState& o) const {
    return matrixMode == o.matrixMode && modelviewDepth == o.modelviewDepth && projectionDepth == o.projectionDepth &&
           textureDepth == o.textureDepth && modelview == o.modelview && projection == o.projection &&
           enabled == o.enabled;
  }
};

const GLenum kEnableBits[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND, GL_TEXTURE_2D, GL_CULL_FACE, GL_ALPHA_TEST,
                              GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP};

GlState readState() {
  GlState s;
  glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
  glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.textureDepth);
  glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview.data());
  glGetDoublev(GL_PROJECTION_MATRIX, s.projection.data());
  for (GLenum e : kEnableBits) s.enabled.push_back(glIsEnabled(e));
  return s;
}

std::string describe(const GlState& s) {
  std::string out = "mode " + std::to_string(s.matrixMode) + " depths " + std::to_string(s.modelviewDepth) + "/" +
                    std::to_string(s.projectionDepth) + "/" + std::to_string(s.textureDepth) + " mv0 " +
                    std::to_string(s.modelview[0]) + " p0 " + std::to_string(s.projection[0]) + " enabled";
  for (GLboolean b : s.enabled) out += b ? " 1" : " 0";
  return out;
}

TEST_F(LegacyDisplayTest, RepeatedDrawsLeaveMatrixStacksModeAndEnableBitsAsTheyWere) {
  setRenderer("persp", true);
  paint("persp", {QRect(10, 10, 500, 500)}, QColor(0, 200, 0));
  View& persp = viewOf("persp");
  persp.render();
  M3dView view = persp.handle();
  const MDagPath nodePath = path();
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "everything enabled" : "everything disabled");
    ASSERT_TRUE(view.beginGL());
    ASSERT_NE(QOpenGLContext::currentContext(), nullptr);
    // A host state unlike the draw's own: a perspective projection, a model-view matrix
    // one level down its stack.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(1, 2, -10);
    glPushMatrix();
    glRotated(30, 0, 1, 0);
    for (GLenum e : kEnableBits) on ? glEnable(e) : glDisable(e);
    const GlState before = readState();
    for (int i = 0; i < 3; ++i) node->draw(view, nodePath, M3dView::kWireFrame, M3dView::kDormant);
    const GlState after = readState();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(after == before) << "before: " << describe(before) << "\nafter:  " << describe(after);
    glPopMatrix();
    for (GLenum e : kEnableBits) glDisable(e);
    ASSERT_TRUE(view.endGL());
  }
  // The draws did draw.
  EXPECT_NE(node->legacyTexture(), 0u);
}

// ---- The texture -------------------------------------------------------------------------

TEST_F(LegacyDisplayTest, NoImageDrawsNothingAndMakesNoTextureAndOneTextureServesEveryView) {
  // Layers on another camera: nothing to compose for persp.
  paint("top", {QRect(0, 0, 1024, 1024)}, QColor(255, 0, 0));
  setRenderer("persp", true);
  const QImage persp = render("persp");
  EXPECT_EQ(node->legacyTexture(), 0u);
  EXPECT_TRUE(mqtest::ImagesMatch(persp, background("persp"), "legacy_no_image"));

  setRenderer("top", true);
  render("top");
  const unsigned int name = node->legacyTexture();
  ASSERT_NE(name, 0u);
  ASSERT_TRUE(viewOf("top").legacy()->begin());
  EXPECT_TRUE(glIsTexture(name));
  GLint width = 0, format = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(width, 1024);
  EXPECT_TRUE(format == 4 || format == GL_RGBA) << format;  // four components
  ASSERT_TRUE(viewOf("top").legacy()->end());
  // Drawn again, and in another view looking through the same camera: the same texture.
  render("top");
  const std::string perspPanel = viewOf("persp").panelName();
  ok("lookThru top " + perspPanel);
  const QImage second = session->ui()->findPanel(perspPanel)->renderAt(kWidth, kHeight, false);
  EXPECT_EQ(second.pixel(kWidth / 2, kHeight / 2) & 0xffffff, 0xff0000u);
  EXPECT_EQ(node->legacyTexture(), name);

  // The node's end frees it.
  ok("delete " + transform + "; flushUndo");
  node = nullptr;
  ASSERT_TRUE(viewOf("top").legacy()->begin());
  EXPECT_FALSE(glIsTexture(name));
  ASSERT_TRUE(viewOf("top").legacy()->end());
}

}  // namespace
