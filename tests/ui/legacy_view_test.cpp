// Legacy (OpenGL) views: the renderer switch, the view's own drawing in GL, the locators'
// draw calls with the host's context current and matrices loaded, XOR feedback and the
// framebuffer read back for redraws and playblasts. These tests need an X display for
// their GL context (./mq test starts a private Xvfb when there is none).
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QImage>
#include <qopengl.h>

#include <cmath>
#include <string>
#include <vector>

#include <maya/M3dView.h>
#include <maya/MPoint.h>

#include "support/host_fixture.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"
#include "ui/ui_support.h"
#include "ui/view.h"

namespace {

using mqhost::ui::View;

QRgb at(const QImage& img, int x, int y) { return img.pixel(x, img.height() - 1 - y) & 0xffffff; }

class LegacyViews : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_TRUE(session->ui());
    QString why;
    ASSERT_TRUE(mqhost::ui::legacyGlAvailable(&why)) << "no OpenGL context for the legacy views: "
                                                     << why.toStdString();
  }
  View& panel(const char* name) { return *session->ui()->findPanel(name); }
  void legacy(const char* name) {
    ok(std::string("modelEditor -e -rendererName \"base_OpenGL_Renderer\" ") + name);
  }
  std::vector<std::string> draws() {
    std::vector<std::string> out;
    for (const std::string& l : infos())
      if (l.rfind("glProbe: draw ", 0) == 0) out.push_back(l.substr(14));
    sink.clear();
    return out;
  }
  void loadProbe() {
    ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/gl_probe.so\"").status)
        << sink.transcript();
  }
};

// ---- The renderer switch ------------------------------------------------------------

struct EditorCase {
  const char* mel;
  const char* result;  // null: the line fails with `error`
  const char* error;
};

TEST_F(LegacyViews, ModelEditorSwitchesAndAnswersThePanelsRenderer) {
  const EditorCase cases[] = {
      {"modelEditor -q -rendererName modelPanel4", "vp2Renderer", nullptr},
      {"modelEditor -e -rendererName \"base_OpenGL_Renderer\" modelPanel4", "modelPanel4", nullptr},
      {"modelEditor -q -rnm modelPanel4", "base_OpenGL_Renderer", nullptr},
      // The other panels keep theirs.
      {"modelEditor -q -rendererName modelPanel1", "vp2Renderer", nullptr},
      {"modelEditor -q -rendererList modelPanel4", "base_OpenGL_Renderer vp2Renderer", nullptr},
      {"modelEditor -e -rendererName \"hwRender_OpenGL_Renderer\" modelPanel4", nullptr,
       "modelEditor: unknown renderer 'hwRender_OpenGL_Renderer'"},
      // A refused name changes nothing.
      {"modelEditor -q -rendererName modelPanel4", "base_OpenGL_Renderer", nullptr},
      {"modelEditor -e -rendererName \"vp2Renderer\" modelPanel4", "modelPanel4", nullptr},
      {"modelEditor -q -rendererName modelPanel4", "vp2Renderer", nullptr},
      {"modelEditor -q -rendererName noSuchPanel", nullptr, "modelEditor: 'noSuchPanel' is not a model editor"},
      {"modelEditor -e -rendererList modelPanel4", nullptr, "-rendererList can only be queried"},
      {"modelEditor -rendererName \"vp2Renderer\"", nullptr, "use -query or -edit"},
      {"modelEditor -exists modelPanel2", "1", nullptr},
      {"modelEditor -exists noSuchPanel", "0", nullptr},
      // The editor of a panel is named as its panel.
      {"modelEditor -q -rendererName `modelPanel -q -modelEditor modelPanel2`", "vp2Renderer", nullptr},
  };
  for (const EditorCase& c : cases) {
    SCOPED_TRACE(c.mel);
    sink.clear();
    mqhost::Session::Exec r = run(c.mel);
    if (c.result) {
      ASSERT_TRUE(r.status) << sink.transcript();
      std::string got = r.value.asString();
      if (!r.value.strings().empty()) {
        got.clear();
        for (const std::string& s : r.value.strings()) got += (got.empty() ? "" : " ") + s;
      }
      EXPECT_EQ(got, c.result);
    } else {
      EXPECT_FALSE(r.status);
      ASSERT_EQ(errors().size(), 1u) << sink.transcript();
      EXPECT_NE(errors()[0].find(c.error), std::string::npos) << errors()[0];
    }
  }
  EXPECT_EQ(panel("modelPanel4").renderer(), View::Renderer::Vp2);
}

// ---- What the view draws itself ----------------------------------------------------

// The GL grid lies where the software view draws it (lines may rasterise a pixel apart),
// on the same background: the ground grid in perspective, each orthographic view's own
// plane in the others.
TEST_F(LegacyViews, TheGridAndBackgroundMatchTheSoftwareView) {
  for (const char* name : {"modelPanel4", "modelPanel1", "modelPanel2", "modelPanel3"}) {
    SCOPED_TRACE(name);
    View& view = panel(name);
    const QImage soft = view.renderAt(320, 240, false);
    legacy(name);
    const QImage gl = view.renderAt(320, 240, false);
    ASSERT_EQ(gl.size(), soft.size());
    int axisPixels = 0, linePixels = 0, misplaced = 0;
    for (const auto& pair : {std::make_pair(&soft, &gl), std::make_pair(&gl, &soft)}) {
      const QImage& a = *pair.first;
      const QImage& b = *pair.second;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
          const QRgb c = a.pixel(x, y) & 0xffffff;
          for (QRgb grid : {mqtest::gridAxis(), mqtest::gridLine()}) {
            if (c != (grid & 0xffffff)) continue;
            ++(grid == mqtest::gridAxis() ? axisPixels : linePixels);
            // A line pixel may lie under the axis drawn over it in the other image.
            if (!mqtest::colourNear(b, x, y, grid, 1) && !mqtest::colourNear(b, x, y, mqtest::gridAxis(), 1)) ++misplaced;
          }
        }
    }
    EXPECT_GT(axisPixels, 200);
    EXPECT_GT(linePixels, 2000);
    EXPECT_EQ(misplaced, 0) << mqtest::keepImage(gl, std::string("actual-") + name) << " "
                            << mqtest::keepImage(soft, std::string("expected-") + name);
    for (const QPoint& corner : {QPoint(0, 0), QPoint(319, 0), QPoint(0, 239), QPoint(319, 239)})
      EXPECT_EQ(gl.pixel(corner) & 0xffffff, mqtest::viewBackground() & 0xffffff);
  }
}

// ---- Locators --------------------------------------------------------------------------

TEST_F(LegacyViews, VisibleLocatorsDrawThemselvesInGlWithTheirWorldMatrixAndTheCamerasProjection) {
  loadProbe();
  ok("createNode glProbe -n probe; setAttr probe.half 2; setAttr probe.green 0.6; move 3 -1 0 probe");
  View& front = panel("modelPanel2");
  // A Viewport 2.0 view never calls draw.
  front.render();
  EXPECT_TRUE(draws().empty());

  legacy("modelPanel2");
  draws();
  const QImage img = front.renderAt(300, 200, false);
  std::vector<std::string> calls = draws();
  ASSERT_EQ(calls.size(), 1u);
  // Wireframe (3), the lead of the selection (8: createNode selects what it made), the
  // context current inside beginGL/endGL, the model-view matrix current, looking through
  // the view's camera.
  EXPECT_EQ(calls[0], "probe style 3 status 8 context 1 mode 1 camera frontShape");

  // The square spans world (1..5, -3..1) on the front camera's film.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  {
    mqhost::ui::Projection p(front.projection().camera(), 300, 200);
    ASSERT_TRUE(p.worldToView(MPoint(1, -3, 0), x0, y0));
    ASSERT_TRUE(p.worldToView(MPoint(5, 1, 0), x1, y1));
  }
  ASSERT_LT(x0, x1);
  ASSERT_LT(y0, y1);
  const QRgb colour = qRgb(255, 153, 0) & 0xffffff;
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const bool inside = cx > x0 + 0.5 && cx < x1 - 0.5 && cy > y0 + 0.5 && cy < y1 - 0.5;
      const bool outside = cx < x0 - 0.5 || cx > x1 + 0.5 || cy < y0 - 0.5 || cy > y1 + 0.5;
      const QRgb got = at(img, x, y);
      if ((inside && got != colour) || (outside && got == colour)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << mqtest::keepImage(img, "actual");

  // Unselected it is dormant (2), selected before another it is active (0); hidden, it is
  // not drawn at all.
  ok("select -cl");
  draws();
  front.render();
  calls = draws();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "probe style 3 status 2 context 1 mode 1 camera frontShape");
  ok("select -r probe; select -add persp");
  draws();
  front.render();
  calls = draws();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "probe style 3 status 0 context 1 mode 1 camera frontShape");
  ok("setAttr probe.visibility 0");
  draws();
  front.render();
  EXPECT_TRUE(draws().empty());
}

// ---- Raw GL and XOR between redraws ----------------------------------------------------

TEST_F(LegacyViews, GlCallsNeedALegacyViewAndBalanceBeginAndEnd) {
  View& persp = panel("modelPanel4");
  M3dView view = persp.handle();
  EXPECT_FALSE(view.beginGL());
  EXPECT_FALSE(view.beginXorDrawing());
  EXPECT_FALSE(view.setDrawColor(MColor(1, 0, 0)));
  legacy("modelPanel4");
  EXPECT_FALSE(view.endGL());
  // Outside beginGL there is nothing to colour.
  EXPECT_FALSE(view.setDrawColor(3));
  ASSERT_TRUE(view.beginGL());
  EXPECT_NE(QOpenGLContext::currentContext(), nullptr);
  EXPECT_TRUE(view.setDrawColor(12, M3dView::kActiveColors));
  GLfloat c[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_COLOR, c);
  const MColor want = mqhost::ui::legacyTableColour(12, M3dView::kActiveColors);
  EXPECT_FLOAT_EQ(c[0], want.r);
  EXPECT_FLOAT_EQ(c[1], want.g);
  EXPECT_FLOAT_EQ(c[2], want.b);
  // Nested pairs close in order; only the outermost end shows the frame.
  ASSERT_TRUE(view.beginGL());
  EXPECT_TRUE(view.endGL());
  EXPECT_TRUE(view.endGL());
  EXPECT_FALSE(view.endGL());
  EXPECT_FALSE(view.endXorDrawing());
}

TEST_F(LegacyViews, XorFeedbackDrawnTwiceLeavesTheFrameAsItWasAndARedrawClearsIt) {
  legacy("modelPanel4");
  View& persp = panel("modelPanel4");
  persp.render();
  const QImage before = persp.image().copy();
  const int w = persp.portWidth(), h = persp.portHeight();
  M3dView view = persp.handle();
  auto box = [&] {
    ASSERT_TRUE(view.beginXorDrawing(true, true, 1.0f, M3dView::kStippleNone, MColor(1, 1, 1)));
    glBegin(GL_LINE_LOOP);
    glVertex2f(20.5f, 20.5f);
    glVertex2f(w - 20.5f, 20.5f);
    glVertex2f(w - 20.5f, h - 20.5f);
    glVertex2f(20.5f, h - 20.5f);
    glEnd();
    ASSERT_TRUE(view.endXorDrawing());
  };
  box();
  const QImage once = persp.image().copy();
  // The box's bottom edge: every pixel flipped to its complement.
  int flipped = 0;
  for (int x = 40; x < w - 40; ++x) {
    const QRgb under = at(before, x, 20), got = at(once, x, 20);
    if (got == (~under & 0xffffff)) ++flipped;
  }
  EXPECT_EQ(flipped, w - 80) << mqtest::keepImage(once, "actual") << " " << mqtest::keepImage(before, "expected");
  box();
  EXPECT_TRUE(persp.image() == before) << mqtest::keepImage(persp.image(), "actual") << " "
                                       << mqtest::keepImage(before, "expected");
  box();
  persp.render();
  EXPECT_TRUE(persp.image() == before) << mqtest::keepImage(persp.image(), "actual");
}

// ---- Read back for playblasts ----------------------------------------------------------

TEST_F(LegacyViews, APlayblastOfALegacyViewIsTheGlFrame) {
  loadProbe();
  ok("createNode glProbe -n probe; setAttr probe.half 4; setAttr probe.red 0; setAttr probe.blue 1");
  legacy("modelPanel2");
  mqtest::TempDir out;
  ok("playblast -format image -editorPanelName modelPanel2 -filename \"" + out.path() +
     "/f\" -st 1 -et 1 -wh 160 120 -p 100 -showOrnaments 0");
  const QImage file(QString::fromStdString(out.path() + "/f.0001.png"));
  ASSERT_FALSE(file.isNull());
  const QImage direct = panel("modelPanel2").renderAt(160, 120, false).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(file.convertToFormat(QImage::Format_RGB32) == direct)
      << mqtest::keepImage(file, "actual") << " " << mqtest::keepImage(direct, "expected");
  // The probe is in it, centred on the world origin.
  EXPECT_EQ(at(direct, 80, 60), qRgb(0, 0, 255) & 0xffffff) << mqtest::keepImage(direct, "actual");
  EXPECT_EQ(at(direct, 2, 2), mqtest::viewBackground() & 0xffffff);
}

}  // namespace
