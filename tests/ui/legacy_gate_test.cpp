// The resolution gate in a legacy (OpenGL) view: drawn over the frame read back from GL
// as over the software view's drawing. Needs an X display for the GL context.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "support/host_fixture.h"
#include "ui/legacy_gl.h"
#include "ui/projection.h"
#include "ui/resolution_gate.h"
#include "ui/ui.h"
#include "ui/ui_support.h"
#include "ui/view.h"

namespace {

class LegacyGate : public mqtest::UiHostTest {};

TEST_F(LegacyGate, ShowsOverTheGlFrame) {
  QString why;
  ASSERT_TRUE(mqhost::ui::legacyGlAvailable(&why)) << why.toStdString();
  ok("modelEditor -e -rendererName \"base_OpenGL_Renderer\" modelPanel4; setAttr perspShape.ff 1");
  mqhost::ui::View& v = *session->ui()->findPanel("modelPanel4");
  const QImage plain = v.renderAt(800, 600, true);
  ok("camera -e -displayResolution true persp");
  const QImage gated = v.renderAt(800, 600, true);
  // Horizontal fit: the film's width, and the 16:9 gate, span the 800 pixels.
  const int top = 75, bottom = 525;
  int bad = 0;
  for (int x = 3; x < 800; x += 7) {  // clear of the side lines at 0 and 799
    for (int y : {10, 40, 560, 590})  // outside: darker
      if (!(qRed(gated.pixel(x, y)) < qRed(plain.pixel(x, y)))) ++bad;
    for (int y : {200, 300, 400})  // inside: as GL drew it
      if (gated.pixel(x, y) != plain.pixel(x, y)) ++bad;
    for (int y : {top, bottom - 1})  // the line
      if ((gated.pixel(x, y) & 0xffffff) != (mqhost::ui::kGateLineRgb & 0xffffff)) ++bad;
  }
  EXPECT_EQ(bad, 0);
  if (bad != 0) {
    mqtest::keepImage(gated, "actual");
    mqtest::keepImage(plain, "without-gate");
  }
}

}  // namespace
