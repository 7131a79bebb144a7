#include "ui/view_drawing.h"

#include <cmath>

#include "ui/view.h"
#include "ui/vp2.h"

namespace mqhost::ui {

std::vector<GridLine> viewGrid(const Projection& projection) {
  // The grid's two axes: world x and z on the ground; in an orthographic view the two
  // world axes across the view direction's largest component.
  int across = 1;  // the axis the grid's plane is perpendicular to
  if (projection.camera().ortho) {
    const MVector look = MVector(0, 0, -1) * projection.camera().cameraToWorld;
    const double ax = std::fabs(look.x), ay = std::fabs(look.y), az = std::fabs(look.z);
    across = ay >= ax && ay >= az ? 1 : az >= ax ? 2 : 0;
  }
  const int u = across == 0 ? 1 : 0, v = across == 2 ? 1 : 2;
  auto point = [&](double pu, double pv) {
    double c[3] = {0, 0, 0};
    c[u] = pu;
    c[v] = pv;
    return MPoint(c[0], c[1], c[2]);
  };
  std::vector<GridLine> lines;
  const int n = kViewGridHalf;
  for (int i = -n; i <= n; ++i) {
    if (i == 0) continue;
    lines.push_back({point(i, -n), point(i, n), kViewGridLine});
    lines.push_back({point(-n, i), point(n, i), kViewGridLine});
  }
  lines.push_back({point(0, -n), point(0, n), kViewGridAxis});
  lines.push_back({point(-n, 0), point(n, 0), kViewGridAxis});
  return lines;
}

// The views are Viewport 2.0 views: plug-in locators are drawn by their draw overrides.
void drawPluginNodes(View& view, QImage& target) {
  ViewFrame frame{view.cameraPath(), view.projection()};
  // A view without a camera has nothing to draw through.
  if (!frame.camera.isValid() || !frame.projection.isValid()) return;
  drawPluginOverrides(view.session(), frame, target);
}

}  // namespace mqhost::ui
