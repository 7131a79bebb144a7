#include "ui/view_drawing.h"

#include "ui/view.h"
#include "ui/vp2.h"

namespace mqhost::ui {

// The views are Viewport 2.0 views: plug-in locators are drawn by their draw overrides.
void drawPluginNodes(View& view, QImage& target) {
  ViewFrame frame{view.cameraPath(), view.projection()};
  // A view without a camera has nothing to draw through.
  if (!frame.camera.isValid() || !frame.projection.isValid()) return;
  drawPluginOverrides(view.session(), frame, target);
}

}  // namespace mqhost::ui
