// Where a view hands its image over to the drawing of plug-in nodes (Viewport 2.0:
// draw overrides and the UI draw manager). The views call it; the Viewport 2.0 side
// implements it.
#pragma once

#include <QRgb>

#include <vector>

#include <maya/MPoint.h>

#include "ui/projection.h"

class QImage;

namespace mqhost::ui {

class View;

// What every view draws under the plug-in nodes, in either renderer: a flat grey like the
// host's default background, and its grid (a line every unit from -kGridHalf to
// kGridHalf, the two axes darker): in perspective views on the ground (XZ) plane, in
// orthographic views in the plane of the view, the world plane through the origin that
// faces the camera most squarely (top and bottom views XZ, front and back XY, the sides
// YZ).
constexpr QRgb kViewBackground = 0xffa1a1a1;  // 161, 161, 161
constexpr QRgb kViewGridLine = 0xff767676;    // 118, 118, 118
constexpr QRgb kViewGridAxis = 0xff282828;    // 40, 40, 40
constexpr int kViewGridHalf = 12;

struct GridLine {
  MPoint a, b;
  QRgb colour;
};
// The grid's lines in world space, in drawing order (the axes last, over the others).
std::vector<GridLine> viewGrid(const Projection& projection);

// Draws every plug-in node the view shows into target, the view's port image (already
// holding the background, grid and ornaments; y down, see Projection::toImage), through
// view.projection(). view.portWidth()/portHeight() are the target's size, also while a
// playblast draws at a size of its own. Called on every redraw of the view.
void drawPluginNodes(View& view, QImage& target);

}  // namespace mqhost::ui
