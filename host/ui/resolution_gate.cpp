/*
 * Works out where the rendered frame falls on a camera's view and paints it over the view's image.
 * The rectangle is built in film inches from the film fit, mapped through the Projection's film
 * window to view pixels, then flipped to image rows. The drawing step darkens what lies outside it
 * and adds the outline and the size label; an empty rectangle means nothing is drawn.
 */
#include "ui/resolution_gate.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/session.h"
#include "scene/plugs.h"
#include "scene/scene.h"
#include "ui/projection.h"
#include "ui/view.h"

namespace mqhost::ui {

const unsigned kGateLineRgb = 0xffe6e6e6u;

QRect resolutionGateRect(const Projection& proj, int renderWidth, int renderHeight) {
  // A valid projection has non-zero apertures, so with a positive render height the divisions
  // below are defined.
  if (!proj.isValid() || renderWidth <= 0 || renderHeight <= 0) return QRect();
  const CameraState& c = proj.camera();
  const double filmAspect = c.horizontalFilmAperture / c.verticalFilmAperture;
  const double renderAspect = static_cast<double>(renderWidth) / renderHeight;
  // Fill puts the render inside the film, overscan the film inside the render; either
  // way the side that decides is the one the shapes say.
  bool horizontal = true;
  // With the default film (1.41732 by 0.94488, aspect 1.5) and a 1920 by 1080 render (aspect
  // 1.78), fill keeps the film width and gives a gate 0.797 high, inside the film. Overscan keeps
  // the film height and gives a gate 1.680 wide, around the film.
  switch (c.filmFit) {
    case 1: horizontal = true; break;
    case 2: horizontal = false; break;
    case 3: horizontal = renderAspect < filmAspect; break;
    default: horizontal = renderAspect >= filmAspect; break;
  }
  const double gw = horizontal ? c.horizontalFilmAperture : c.verticalFilmAperture * renderAspect;
  const double gh = horizontal ? c.horizontalFilmAperture / renderAspect : c.verticalFilmAperture;
  const int w = proj.portWidth(), h = proj.portHeight();
  // Film inches to view pixels; the gate is centred on the film offset.
  auto vx = [&](double fx) { return ((fx - proj.windowCentreX()) / proj.windowWidth() + 0.5) * w; };
  auto vy = [&](double fy) { return ((fy - proj.windowCentreY()) / proj.windowHeight() + 0.5) * h; };
  const double left = vx(c.horizontalFilmOffset - gw / 2), right = vx(c.horizontalFilmOffset + gw / 2);
  const double bottom = vy(c.verticalFilmOffset - gh / 2), top = vy(c.verticalFilmOffset + gh / 2);
  // Must come before the rounding: a tiny film window can push edges beyond what an int holds.
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom) ||
      std::fabs(left) > 1e6 || std::fabs(right) > 1e6 || std::fabs(top) > 1e6 || std::fabs(bottom) > 1e6)
    return QRect();
  const int l = static_cast<int>(std::lround(left)), r = static_cast<int>(std::lround(right));
  const int t = static_cast<int>(std::lround(h - top)), b = static_cast<int>(std::lround(h - bottom));
  // QRect's corner points are inclusive, hence the - 1: edges 0 and 960 give columns 0 to 959,
  // width 960.
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void drawResolutionGate(View& view, QImage& target) {
  scene::NodePtr cam = view.camera();
  if (!cam || scene::number(*cam, "displayResolution") == 0.0) return;
  int rw = 1920, rh = 1080;
  if (scene::NodePtr res = view.session().scene().find("defaultResolution")) {
    rw = static_cast<int>(scene::number(*res, "width"));
    rh = static_cast<int>(scene::number(*res, "height"));
  }
  const QRect gate = resolutionGateRect(view.projection(), rw, rh);
  if (gate.isEmpty()) return;
  QPainter p(&target);
  const QColor mask(0, 0, 0, kGateMaskAlpha);
  const QRect all = target.rect();
  // The four bands outside the gate, each pixel darkened once.
  p.fillRect(QRect(all.left(), all.top(), all.width(), gate.top() - all.top()), mask);
  p.fillRect(QRect(all.left(), gate.bottom() + 1, all.width(), all.bottom() - gate.bottom()), mask);
  // The side bands cover only the gate's own rows, since the corners belong to the bands above and
  // below. A second coat would show: white goes to 165 once, to about 107 twice.
  const int top = std::max(gate.top(), all.top()), bottom = std::min(gate.bottom(), all.bottom());
  p.fillRect(QRect(all.left(), top, gate.left() - all.left(), bottom - top + 1), mask);
  p.fillRect(QRect(gate.right() + 1, top, all.right() - gate.right(), bottom - top + 1), mask);
  p.setPen(QPen(QColor::fromRgba(kGateLineRgb), 1.0));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel past its rectangle at the right and bottom, so shrinking
  // by one keeps it on the gate's edge pixels.
  p.drawRect(gate.adjusted(0, 0, -1, -1));
  const QString label = QString::number(rw) + QStringLiteral(" x ") + QString::number(rh);
  // Above the gate, or just inside its top edge when the view has no room above it.
  const int ascent = p.fontMetrics().ascent();
  // With an ascent of 12, a gate top of 30 puts the baseline at 26; a top of 5 leaves no room, so
  // it goes to 20.
  const int baseline = gate.top() - 4 >= ascent ? gate.top() - 4 : gate.top() + 3 + ascent;
  p.drawText(QPoint(std::max(gate.left(), 0) + 3, baseline), label);
}

}  // namespace mqhost::ui
