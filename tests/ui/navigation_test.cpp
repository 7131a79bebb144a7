// Camera navigation in the views: Alt-drags, the wheel and the framing keys driven
// through viewInput, checked against the stated amounts and against where the scene
// lands in the view; the undo of journaled moves; the resolution gate.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>
#include <vector>

#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/ui_support.h"

namespace {

const double kPi = 3.14159265358979323846;
const std::string kProbe = std::string(MQ_TEST_PLUGIN_DIR) + "/tool_probe.so";

struct Channels {
  double t[3], r[3], coi, ow;
};

class Navigation : public mqtest::UiHostTest {
 protected:
  mqhost::ui::View& panel(const char* name) { return *session->ui()->findPanel(name); }
  double attr(const std::string& plug) { return ok("getAttr " + plug).asFloat(); }
  Channels channels(const std::string& cam) {
    Channels c;
    for (int i = 0; i < 3; ++i) {
      c.t[i] = attr(cam + ".t" + "xyz"[i]);
      c.r[i] = attr(cam + ".r" + "xyz"[i]);
    }
    c.coi = attr(cam + "Shape.coi");
    c.ow = attr(cam + "Shape.ow");
    return c;
  }
  void place(const std::string& cam, double x, double y, double z, double rx, double ry, double coi) {
    ok("setAttr " + cam + ".t " + num(x) + " " + num(y) + " " + num(z) + "; setAttr " + cam + ".r " + num(rx) + " " +
       num(ry) + " 0; setAttr " + cam + "Shape.coi " + num(coi));
  }
  static std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
  }
  // An Alt-drag in a panel: press at (100, 100), drag by (dx, dy) view pixels in steps.
  void altDrag(const char* panelName, const char* button, int dx, int dy) {
    const std::string p = std::string(" -panel ") + panelName;
    ok("viewInput -press 100 100 -alt -button " + std::string(button) + p);
    ok("viewInput -drag " + std::to_string(100 + dx) + " " + std::to_string(100 + dy) + " -steps 5" + p);
    ok("viewInput -release" + p);
  }
  // Where a world point lands in a panel's view (pixels, origin bottom-left).
  QPointF seen(const char* panelName, const MPoint& p) {
    double x = 0, y = 0;
    EXPECT_TRUE(panel(panelName).projection().worldToView(p, x, y));
    return QPointF(x, y);
  }
  static void expectSame(const Channels& a, const Channels& b, const char* what) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(a.t[i], b.t[i]) << what << " t" << i;
      EXPECT_DOUBLE_EQ(a.r[i], b.r[i]) << what << " r" << i;
    }
    EXPECT_DOUBLE_EQ(a.coi, b.coi) << what;
    EXPECT_DOUBLE_EQ(a.ow, b.ow) << what;
  }
};

// Alt + left: the camera turns about its centre of interest, half a degree per pixel; a
// drag to the right turns it to the left (the scene follows the pointer), up lowers it.
TEST_F(Navigation, AltLeftTumblesAboutTheCentreOfInterest) {
  struct Case {
    int dx, dy;
    double coi;
    MPoint pivot;
  };
  const Case cases[] = {{20, 0, 10, MPoint(0, 0, 0)},   {-40, 0, 10, MPoint(0, 0, 0)}, {0, 20, 10, MPoint(0, 0, 0)},
                        {0, -30, 10, MPoint(0, 0, 0)}, {20, 10, 10, MPoint(0, 0, 0)}, {30, -16, 4, MPoint(3, 2, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy));
    // Looking down -z at the pivot from coi units away.
    place("persp", c.pivot.x, c.pivot.y, c.pivot.z + c.coi, 0, 0, c.coi);
    altDrag("modelPanel4", "left", c.dx, c.dy);
    const double pitch = 0.5 * c.dy, yaw = -0.5 * c.dx;
    const double p = pitch * kPi / 180, w = yaw * kPi / 180;
    // Lowered by the pitch, then turned about the world's up axis by the yaw.
    const MPoint expected(c.pivot.x + c.coi * std::cos(p) * std::sin(w), c.pivot.y - c.coi * std::sin(p),
                          c.pivot.z + c.coi * std::cos(p) * std::cos(w));
    const Channels got = channels("persp");
    EXPECT_NEAR(got.t[0], expected.x, 1e-9);
    EXPECT_NEAR(got.t[1], expected.y, 1e-9);
    EXPECT_NEAR(got.t[2], expected.z, 1e-9);
    EXPECT_NEAR(got.r[0], pitch, 1e-9);
    EXPECT_NEAR(got.r[1], yaw, 1e-9);
    EXPECT_NEAR(got.r[2], 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(got.coi, c.coi);
    // The pivot is still straight ahead, at the view's centre.
    const QPointF centre = seen("modelPanel4", c.pivot);
    EXPECT_NEAR(centre.x(), panel("modelPanel4").portWidth() / 2.0, 1e-6);
    EXPECT_NEAR(centre.y(), panel("modelPanel4").portHeight() / 2.0, 1e-6);
  }
}

// Orthographic views do not tumble (the host's tumble tool locks them by default).
TEST_F(Navigation, OrthographicViewsDoNotTumble) {
  const Channels before = channels("top");
  altDrag("modelPanel1", "left", 40, 25);
  expectSame(channels("top"), before, "top");
}

// Alt + middle: the camera slides in its own plane so the scene follows the pointer: a
// point at the centre of interest (any point, in an orthographic view) stays under it.
TEST_F(Navigation, AltMiddleTracksWithThePointer) {
  struct Case {
    const char* panel;
    const char* camera;
    int dx, dy;
  };
  const Case cases[] = {{"modelPanel4", "persp", 30, -12}, {"modelPanel4", "persp", -7, 41},
                        {"modelPanel1", "top", 25, 10},    {"modelPanel2", "front", -18, -33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.camera) + " " + std::to_string(c.dx) + " " + std::to_string(c.dy));
    const Channels start = channels(c.camera);
    // The point the drag holds on to: at the centre of interest, straight ahead.
    mqhost::ui::View& v = panel(c.panel);
    MPoint nearP, farP;
    ASSERT_TRUE(v.projection().viewToWorld(v.portWidth() / 2.0, v.portHeight() / 2.0, nearP, farP));
    const MVector ahead = (farP - nearP).normal();
    const MPoint eye(start.t[0], start.t[1], start.t[2]);
    const MPoint held = eye + ahead * start.coi;
    const QPointF before = seen(c.panel, held);
    altDrag(c.panel, "middle", c.dx, c.dy);
    const QPointF after = seen(c.panel, held);
    EXPECT_NEAR(after.x() - before.x(), c.dx, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), c.dy, 1e-6);
    const Channels got = channels(c.camera);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(got.r[i], start.r[i]) << "tracking does not turn";
    EXPECT_DOUBLE_EQ(got.coi, start.coi);
    EXPECT_DOUBLE_EQ(got.ow, start.ow);
  }
}

// Alt + right and the wheel: closer to the centre of interest (which stays put) by a
// factor of 0.995 per pixel right or up and 0.9 per wheel step away from the user; an
// orthographic view narrows its width by the same factors instead.
TEST_F(Navigation, AltRightAndTheWheelDolly) {
  struct Case {
    const char* panel;
    const char* camera;
    int dx, dy;      // an Alt + right drag, or
    double wheel;    // wheel steps (when non-zero)
    double factor;
  };
  const Case cases[] = {
      {"modelPanel4", "persp", 40, 0, 0, std::pow(0.995, 40)},
      {"modelPanel4", "persp", -30, 10, 0, std::pow(0.995, -20)},
      {"modelPanel4", "persp", 0, 0, 3, std::pow(0.9, 3)},
      {"modelPanel4", "persp", 0, 0, -1, 1 / 0.9},
      {"modelPanel1", "top", 25, 25, 0, std::pow(0.995, 50)},
      {"modelPanel1", "top", 0, 0, 2, 0.81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.camera) + " factor " + std::to_string(c.factor));
    const Channels start = channels(c.camera);
    const bool ortho = ok(std::string("camera -q -o ") + c.camera).asInt() != 0;
    mqhost::ui::View& v = panel(c.panel);
    MPoint nearP, farP;
    ASSERT_TRUE(v.projection().viewToWorld(v.portWidth() / 2.0, v.portHeight() / 2.0, nearP, farP));
    const MVector ahead = (farP - nearP).normal();
    const MPoint eye(start.t[0], start.t[1], start.t[2]);
    if (c.wheel != 0)
      ok("viewInput -wheel " + num(c.wheel) + " -panel " + c.panel);
    else
      altDrag(c.panel, "right", c.dx, c.dy);
    const Channels got = channels(c.camera);
    if (ortho) {
      EXPECT_NEAR(got.ow, start.ow * c.factor, 1e-9);
      for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(got.t[i], start.t[i]);
      EXPECT_DOUBLE_EQ(got.coi, start.coi);
    } else {
      EXPECT_NEAR(got.coi, start.coi * c.factor, 1e-9);
      const MPoint pivot = eye + ahead * start.coi;
      const MPoint expected = pivot - ahead * (start.coi * c.factor);
      EXPECT_NEAR(got.t[0], expected.x, 1e-9);
      EXPECT_NEAR(got.t[1], expected.y, 1e-9);
      EXPECT_NEAR(got.t[2], expected.z, 1e-9);
      EXPECT_DOUBLE_EQ(got.ow, start.ow);
    }
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(got.r[i], start.r[i]);
  }
}

// The tool never sees the presses, drags and releases of a navigation; without Alt it
// does.
TEST_F(Navigation, TheToolDoesNotSeeAltDrags) {
  ASSERT_TRUE(run("loadPlugin \"" + kProbe + "\"").status) << sink.transcript();
  ok("probeCtx; setToolTo probeCtx1");
  auto toolLines = [&] {
    int n = 0;
    for (const std::string& l : infos())
      if (l.find("press") != std::string::npos || l.find("drag") != std::string::npos ||
          l.find("release") != std::string::npos)
        ++n;
    return n;
  };
  sink.clear();
  for (const char* b : {"left", "middle"}) altDrag("modelPanel4", b, 10, 5);
  EXPECT_EQ(toolLines(), 0) << sink.transcript();
  ok("viewInput -press 100 100; viewInput -drag 110 105; viewInput -release");
  EXPECT_EQ(toolLines(), 3) << sink.transcript();
}

// F frames the selection (everything when nothing is selected), A everything: the box's
// centre comes to the view's centre, seen from the same direction, and the box fits.
TEST_F(Navigation, FAndAFrameTheSelectionOrEverything) {
  ok("createNode transform -n right; setAttr right.t 6 1 0; createNode locator -n rightShape -p right;"
     "createNode transform -n left; setAttr left.t -4 0 2; setAttr left.s 2 2 2; createNode locator -n leftShape -p left");
  struct Case {
    const char* selection;  // "" for none
    const char* key;
    const char* panel;
    MPoint lo, hi;  // the box framed
  };
  // The locators' boxes: 1 unit (scaled by the transform) round their places.
  const MPoint rightLo(5, 0, -1), rightHi(7, 2, 1), allLo(-6, -2, -1), allHi(7, 2, 4);
  const Case cases[] = {
      {"right", "F", "modelPanel4", rightLo, rightHi}, {"", "F", "modelPanel4", allLo, allHi},
      {"right", "A", "modelPanel4", allLo, allHi},     {"right", "F", "modelPanel1", rightLo, rightHi},
      {"left right", "f", "modelPanel2", allLo, allHi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + " " + c.key + " [" + c.selection + "]");
    ok(std::string("select -cl; ") + (*c.selection ? std::string("select ") + c.selection : std::string()));
    mqhost::ui::View& v = panel(c.panel);
    MPoint nearP, farP;
    ASSERT_TRUE(v.projection().viewToWorld(v.portWidth() / 2.0, v.portHeight() / 2.0, nearP, farP));
    const MVector aheadBefore = (farP - nearP).normal();
    ok(std::string("viewInput -key ") + c.key + " -panel " + c.panel);
    ASSERT_TRUE(v.projection().viewToWorld(v.portWidth() / 2.0, v.portHeight() / 2.0, nearP, farP));
    EXPECT_NEAR(((farP - nearP).normal() - aheadBefore).length(), 0.0, 1e-9) << "the same direction";
    const MPoint centre((c.lo.x + c.hi.x) / 2, (c.lo.y + c.hi.y) / 2, (c.lo.z + c.hi.z) / 2);
    const QPointF at = seen(c.panel, centre);
    EXPECT_NEAR(at.x(), v.portWidth() / 2.0, 1e-6);
    EXPECT_NEAR(at.y(), v.portHeight() / 2.0, 1e-6);
    // Every corner in the view, and the box not lost in it: some corner beyond a third
    // of the way out from the centre.
    double reach = 0;
    for (int i = 0; i < 8; ++i) {
      const MPoint corner((i & 1) ? c.hi.x : c.lo.x, (i & 2) ? c.hi.y : c.lo.y, (i & 4) ? c.hi.z : c.lo.z);
      const QPointF p = seen(c.panel, corner);
      EXPECT_TRUE(p.x() >= 0 && p.y() >= 0 && p.x() <= v.portWidth() && p.y() <= v.portHeight())
          << corner.x << " " << corner.y << " " << corner.z << " at " << p.x() << " " << p.y();
      reach = std::max({reach, std::fabs(p.x() - v.portWidth() / 2.0) / (v.portWidth() / 2.0),
                        std::fabs(p.y() - v.portHeight() / 2.0) / (v.portHeight() / 2.0)});
    }
    EXPECT_GT(reach, 1.0 / 3.0);
  }
}

// With the camera's journalCommand on, each move is one undo step that puts the camera
// back exactly, and redo brings the move back; off (the default), moves are not on the
// undo queue at all.
TEST_F(Navigation, JournaledMovesUndoOneMoveAtATime) {
  struct Move {
    const char* name;
    std::vector<std::string> lines;
  };
  const Move moves[] = {
      {"tumble", {"viewInput -press 100 100 -alt", "viewInput -drag 130 90 -steps 3", "viewInput -release"}},
      {"track", {"viewInput -press 100 100 -alt -button middle", "viewInput -drag 80 120", "viewInput -release"}},
      {"dolly", {"viewInput -press 100 100 -alt -button right", "viewInput -drag 150 100", "viewInput -release"}},
      {"wheel", {"viewInput -wheel 2"}},
      {"frame", {"viewInput -key F"}},
  };
  EXPECT_EQ(ok("camera -q -journalCommand persp").asInt(), 0);
  ok("camera -e -journalCommand true persp");
  EXPECT_EQ(ok("camera -q -jc persp").asInt(), 1);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    const Channels start = channels("persp");
    for (const std::string& l : m.lines) ok(l);
    const Channels moved = channels("persp");
    EXPECT_FALSE(moved.t[0] == start.t[0] && moved.t[1] == start.t[1] && moved.t[2] == start.t[2] &&
                 moved.coi == start.coi)
        << "the move moved the camera";
    ok("undo");
    expectSame(channels("persp"), start, "after undo");
    ok("redo");
    expectSame(channels("persp"), moved, "after redo");
  }
  // Off: a move leaves the queue as it was, so undo takes back the command before it.
  ok("camera -e -journalCommand false persp; createNode transform -n marker");
  for (const Move& m : moves) {
    SCOPED_TRACE(std::string(m.name) + " unjournaled");
    const Channels start = channels("persp");
    for (const std::string& l : m.lines) ok(l);
    const Channels moved = channels("persp");
    EXPECT_FALSE(moved.t[0] == start.t[0] && moved.t[2] == start.t[2] && moved.coi == start.coi);
  }
  const Channels end = channels("persp");
  ok("undo");
  EXPECT_EQ(ok("objExists marker").asInt(), 0);
  expectSame(channels("persp"), end, "not journaled");
}

// The resolution gate: the render's frame fitted to the film by the film fit, outlined,
// the view outside it darkened and inside it untouched. Drawn into an 800 x 600 port
// (aspect 1.33) with the default film (1.417 x 0.945 inches, aspect 1.5); the expected
// sizes follow from the rules in docs/host.md.
TEST_F(Navigation, ResolutionGateShowsWhereTheRenderedFrameLies) {
  struct Case {
    const char* name;
    int filmFit;
    double overscan, filmOffsetX;
    int resW, resH;
    double width, height, centreX;  // the gate in port pixels
  };
  const Case cases[] = {
      // Horizontal: the film's width spans the port; the gate too, at 16:9.
      {"horizontal", 1, 1.0, 0.0, 1920, 1080, 800, 450, 400},
      // Vertical: the film's height spans the port; a square render as tall.
      {"vertical_square", 2, 1.0, 0.0, 1000, 1000, 600, 600, 400},
      // Fill: the film covers the port (its height spans it); a 4:3 render, narrower than
      // the film, fits the film's height: the whole port.
      {"fill_4_3", 0, 1.0, 0.0, 1600, 1200, 800, 600, 400},
      // Overscan 1.5 on a port narrower than the film: the film's width spans 800 / 1.5
      // pixels, its height 355.6; a 16:9 render takes the film's height: 632.1 wide.
      {"overscan_16_9", 3, 1.5, 0.0, 1920, 1080, 632.1, 355.6, 400},
      // Overscan 1.25: the film's width spans 640 pixels, and so does the gate. A film
      // offset moves the picture, not the gate: the view stays centred on the film.
      {"offset", 1, 1.25, 0.2, 1920, 1080, 640, 360, 400},
  };
  mqhost::ui::View& v = panel("modelPanel4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ok("setAttr perspShape.ff " + std::to_string(c.filmFit) + "; setAttr perspShape.ovr " + num(c.overscan) +
       "; setAttr perspShape.hfo " + num(c.filmOffsetX) + "; setAttr defaultResolution.w " + std::to_string(c.resW) +
       "; setAttr defaultResolution.h " + std::to_string(c.resH));
    ok("camera -e -displayResolution false persp");
    const QImage plain = v.renderAt(800, 600, true);
    ok("camera -e -displayResolution true persp");
    EXPECT_EQ(ok("camera -q -displayResolution persp").asInt(), 1);
    const QImage gated = v.renderAt(800, 600, true);
    const double left = c.centreX - c.width / 2, right = c.centreX + c.width / 2;
    const double top = 300 - c.height / 2, bottom = 300 + c.height / 2;
    int bad = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const QRgb a = plain.pixel(x, y), b = gated.pixel(x, y);
        const bool outside = x + 0.5 < left - 1 || x + 0.5 > right + 1 || y + 0.5 < top - 1 || y + 0.5 > bottom + 1;
        const bool inside = x + 0.5 > left + 1 && x + 0.5 < right - 1 && y + 0.5 > top + 1 && y + 0.5 < bottom - 1;
        // The resolution's text sits in the corner's first rows.
        const bool label = std::fabs(x - std::max(left, 0.0)) < 110 && std::fabs(y - std::max(top, 0.0)) < 24;
        if (label) continue;
        if (outside && !(qRed(b) < qRed(a) && qGreen(b) < qGreen(a) && qBlue(b) < qBlue(a))) ++bad;
        if (inside && a != b) ++bad;
      }
    // The line: on the gate's edge pixels, where they are in the port.
    auto line = [&](int x, int y) { return (gated.pixel(x, y) & 0xffffff) == 0xe6e6e6; };
    const int midY = 300, midX = static_cast<int>(c.centreX);
    const int l = static_cast<int>(std::lround(left)), r = static_cast<int>(std::lround(right)) - 1;
    const int t = static_cast<int>(std::lround(top)), btm = static_cast<int>(std::lround(bottom)) - 1;
    bool edges = true;
    if (l >= 0) edges = edges && line(l, midY);
    if (r < 800) edges = edges && line(r, midY);
    if (t >= 0) edges = edges && line(midX, t);
    if (btm < 600) edges = edges && line(midX, btm);
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(edges) << l << " " << r << " " << t << " " << btm;
    if (bad != 0 || !edges) {
      mqtest::keepImage(gated, std::string(c.name) + "-actual");
      mqtest::keepImage(plain, std::string(c.name) + "-without-gate");
    }
  }
}

}  // namespace
