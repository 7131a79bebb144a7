#include "viewport/camera_mapping.h"

#include <cmath>
#include <limits>

namespace mq {

namespace {

// A collapsed view, a zero overscan or a zero render height make the gate infinite or
// not a number; the mapping then saturates instead of converting an unrepresentable value.
int truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

int gateSize(const CameraGate& camera, int portWidth, int portHeight) {
  const double width = portWidth;
  const double height = portHeight;
  const double os = camera.overscan;
  const double portAspect = width / height;
  const double camAspect = camera.cameraAspect;
  const double imageAspect = camera.imageAspect;

  // How much of the film the port shows when film and port shapes disagree.
  double k = 1.0;
  if (camAspect > portAspect)
    k = (imageAspect > camAspect ? camAspect : imageAspect) / portAspect;
  else if (camAspect > imageAspect)
    k = imageAspect / camAspect;

  const double horizontal = width / os;
  const double vertical = height / os * imageAspect;
  double gate = horizontal;
  switch (camera.filmFit) {
    case 0:  // fill
      gate = camera.ortho ? horizontal : width / os * k;
      break;
    case 2:  // vertical
      gate = vertical;
      break;
    case 3:  // overscan
      gate = camera.ortho ? vertical : height / os / k * imageAspect;
      break;
    default:  // horizontal, and anything the host may add
      break;
  }
  return truncateToInt(gate);
}

void fitView(ViewMapping& m, int gate, int portWidth, int portHeight, bool panZoom, double zoom) {
  m.portWidth = portWidth;
  m.portHeight = portHeight;
  m.gateSize = gate;
  m.halfGate = static_cast<float>(gate) * 0.5f;
  m.imageCentre = MPoint(static_cast<float>(portWidth) * 0.5f, static_cast<float>(portHeight) * 0.5f, 0.0, 1.0);
  m.panZoomActive = panZoom;
  if (panZoom) {
    float z = static_cast<float>(zoom);
    if (!(z > 0.0f)) z = 0.001f;
    m.halfGate = m.halfGate / z;
    m.displaySize = static_cast<float>(gate) / z;
  } else {
    m.displaySize = static_cast<float>(gate);
  }
}

void clearPan(ViewMapping& m) { m.panOffset = MPoint(0.0, 0.0, 0.0, 1.0); }

void panTo(ViewMapping& m, double x, double y) {
  const MPoint& c = m.imageCentre;
  m.panOffset = MPoint(c.x - x, c.y - y, c.z, 1.0);
  m.imageCentre = MPoint(c.x - m.panOffset.x, c.y - m.panOffset.y, c.z - m.panOffset.z, 1.0);
}

QPoint viewToImage(const ViewMapping& m, int px, int py) {
  const float display = m.displaySize;
  const float s = static_cast<float>(kImageSide) / display;
  const float panX = static_cast<float>(m.panOffset.x);
  const float panY = static_cast<float>(m.panOffset.y);
  const float width = static_cast<float>(m.portWidth);
  const float height = static_cast<float>(m.portHeight);
  const float x = ((display - width) * 0.5f + panX + static_cast<float>(px)) * s;
  const float y = ((height - (panY + static_cast<float>(py))) + (display - height) * 0.5f) * s;
  return QPoint(nearestHalfUp(x), nearestHalfUp(y));
}

float imageScale(const ViewMapping& m) { return m.displaySize / static_cast<float>(kImageSide); }

int nearestHalfUp(double value) { return truncateToInt(std::floor(value + 0.5)); }

}  // namespace mq
