// Where a view hands its image over to the drawing of plug-in nodes (Viewport 2.0:
// draw overrides and the UI draw manager). The views call it; the Viewport 2.0 side
// implements it.
#pragma once

class QImage;

namespace mqhost::ui {

class View;

// Draws every plug-in node the view shows into target, the view's port image (already
// holding the background, grid and ornaments; y down, see Projection::toImage), through
// view.projection(). view.portWidth()/portHeight() are the target's size, also while a
// playblast draws at a size of its own. Called on every redraw of the view.
void drawPluginNodes(View& view, QImage& target);

}  // namespace mqhost::ui
