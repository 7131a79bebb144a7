// The resolution gate: the part of a camera's film the render covers, fitted to the film
// by the camera's film fit, drawn over a view when the camera's displayResolution is on,
// so a person sees where the rendered frame (and the drawing on it) lies.
#pragma once

#include <QRect>

class QImage;

namespace mqhost::ui {

class Projection;
class View;

// The gate in image pixels of the projection's port (y down): columns [left, right),
// rows [top, bottom), rounded to the nearest pixel edge. Empty when the projection is
// not valid or the resolution has no area.
QRect resolutionGateRect(const Projection& projection, int renderWidth, int renderHeight);

// Draws the gate of the view's camera into its image when the camera shows it: the
// image outside it darkened, a line on its edge pixels, the resolution at its top-left
// corner.
void drawResolutionGate(View& view, QImage& target);

// The colour of the gate's line, and what the outside is darkened by (the alpha of the
// black laid over it).
extern const unsigned kGateLineRgb;
constexpr int kGateMaskAlpha = 90;

}  // namespace mqhost::ui
