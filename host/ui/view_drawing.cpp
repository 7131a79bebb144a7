#include "ui/view_drawing.h"

namespace mqhost::ui {

// Until the Viewport 2.0 drawing exists, views show the host's own scene only.
void drawPluginNodes(View&, QImage&) {}

}  // namespace mqhost::ui
