// Viewport 2.0 drawing in the views of a session with its user interface: the probe's
// override drawn over each view's own scene, prepared per view with that view's camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QImage>

#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/ui_support.h"
#include "ui/view.h"
#include "ui/vp2.h"

namespace {

QRgb at(const QImage& img, int x, int y) { return img.pixel(x, img.height() - 1 - y); }

int q(double v) { return static_cast<int>(std::floor(v * 255.0 + 0.5)); }

// The probe's texel over an opaque pixel with the square's colour alpha; the source is
// laid down at 8 bits a channel.
QRgb over(int i, int j, double alpha, QRgb dst) {
  const QRgb src = qRgba(20 + 60 * i, 20 + 60 * j, 255 - 40 * (i + j), (i == 3 && j == 0) ? 0 : 255);
  const double a = q(qAlpha(src) / 255.0 * alpha) / 255.0;
  auto ch = [&](int s, int d) { return q(s / 255.0 * a + d / 255.0 * (1.0 - a)); };
  return qRgb(ch(qRed(src), qRed(dst)), ch(qGreen(src), qGreen(dst)), ch(qBlue(src), qBlue(dst)));
}

class Vp2Views : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_TRUE(session->ui());
    ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/draw_probe.so\"").status)
        << sink.transcript();
  }
  mqhost::ui::View& panel(const char* name) { return *session->ui()->findPanel(name); }
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const std::string& l : infos())
      if (l.rfind("drawProbe: ", 0) == 0) out.push_back(l.substr(11));
    sink.clear();
    return out;
  }
};

TEST_F(Vp2Views, TheProbeIsDrawnOverTheViewsSceneAtItsPixels) {
  mqhost::ui::View& persp = panel("modelPanel4");
  ok("createNode drawProbe -n probe; setAttr probe.shapes 1; setAttr probe.posX 40; setAttr probe.posY 30");
  ok("setAttr probe.visibility 0");
  persp.render();
  const QImage scene = persp.image().convertToFormat(QImage::Format_RGB32);
  for (double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    ok("setAttr probe.visibility 1; setAttr probe.alpha " + std::to_string(alpha));
    persp.render();
    const QImage img = persp.image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), scene.size());
    int wrong = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const bool square = x >= 38 && x <= 41 && y >= 28 && y <= 31;
        const QRgb want = square ? over(x - 38, 31 - y, alpha, at(scene, x, y)) : at(scene, x, y);
        if ((at(img, x, y) & 0xffffff) != (want & 0xffffff) && wrong++ < 4)
          ADD_FAILURE() << "view (" << x << ", " << y << ")";
      }
    EXPECT_EQ(wrong, 0) << mqtest::keepImage(img, "actual") << " " << mqtest::keepImage(scene, "scene");
  }
}

TEST_F(Vp2Views, EachViewPreparesWithItsOwnCameraAndPortAndOneOverrideServesThemAll) {
  ok("createNode drawProbe -n probe");
  reports();
  mqhost::ui::View& persp = panel("modelPanel4");
  mqhost::ui::View& front = panel("modelPanel2");
  persp.render();
  front.render();
  const std::string perspPort = std::to_string(persp.portWidth()) + "x" + std::to_string(persp.portHeight());
  const std::string frontPort = std::to_string(front.portWidth()) + "x" + std::to_string(front.portHeight());
  std::vector<std::string> prepared, made;
  for (const std::string& l : reports()) {
    if (l.rfind("prepare", 0) == 0) prepared.push_back(l);
    if (l.rfind("create", 0) == 0) made.push_back(l);
  }
  // The views may have drawn already when the node was made; either way, one override.
  EXPECT_LE(made.size(), 1u);
  EXPECT_EQ(session->vp2().overrideCount(), 1u);
  // (Other views may have drawn before: the data is the one kept since the first draw.)
  ASSERT_EQ(prepared.size(), 2u);
  const std::string tail = " camera=perspShape current=perspShape port=0,0," + perspPort;
  EXPECT_EQ(prepared[0].substr(prepared[0].size() - std::min(prepared[0].size(), tail.size())), tail);
  EXPECT_EQ(prepared[1], "prepare probe #0 old=#0 camera=frontShape current=frontShape port=0,0," + frontPort);
}

}  // namespace
