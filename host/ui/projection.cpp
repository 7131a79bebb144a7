#include "ui/projection.h"

#include <cmath>

#include "scene/model.h"
#include "scene/plugs.h"

namespace mqhost::ui {

namespace {
const double kMmPerInch = 25.4;

// NaN fails the comparison and infinity fails isfinite, so neither reaches a division.
bool positive(double v) { return v > 0.0 && std::isfinite(v); }
}  // namespace

// Null gives null. Only direct children are searched, so a camera deeper in the hierarchy is not
// found.
scene::Node* cameraShapeOf(scene::Node* node) {
  if (!node) return nullptr;
  if (node->type->apiType == MFn::kCamera) return node;
  if (node->isTransform())
    for (const scene::NodePtr& c : node->children)
      if (c->type->apiType == MFn::kCamera) return c.get();
  return nullptr;
}

bool readCamera(scene::Node& node, CameraState& out) {
  // The shape is resolved before any write, which keeps out untouched on failure.
  scene::Node* shape = cameraShapeOf(&node);
  if (!shape) return false;
  scene::Node& n = *shape;
  out.ortho = scene::number(n, "orthographic") != 0.0;
  out.focalLength = scene::number(n, "focalLength");
  out.horizontalFilmAperture = scene::number(n, "horizontalFilmAperture");
  out.verticalFilmAperture = scene::number(n, "verticalFilmAperture");
  out.horizontalFilmOffset = scene::number(n, "horizontalFilmOffset");
  out.verticalFilmOffset = scene::number(n, "verticalFilmOffset");
  out.filmFit = static_cast<int>(scene::number(n, "filmFit"));
  out.overscan = scene::number(n, "overscan");
  out.orthoWidth = scene::number(n, "orthographicWidth");
  out.nearClip = scene::number(n, "nearClipPlane");
  out.farClip = scene::number(n, "farClipPlane");
  out.panZoomEnabled = scene::number(n, "panZoomEnabled") != 0.0;
  out.horizontalPan = scene::number(n, "horizontalPan");
  out.verticalPan = scene::number(n, "verticalPan");
  out.zoom = scene::number(n, "zoom");
  out.cameraToWorld = scene::worldMatrix(n);
  return true;
}

// Example: film aspect 1.5 in a port of aspect 2. Fill gives true: the film width spans the port
// and some film height is cut off. Overscan gives false: the height spans and the port shows space
// beside the film. An unknown filmFit acts as fill.
bool fitsHorizontally(int filmFit, double filmAspect, double portAspect) {
  switch (filmFit) {
    case 1: return true;                          // horizontal
    case 2: return false;                         // vertical
    case 3: return filmAspect >= portAspect;      // overscan: the whole film inside the port
    default: return filmAspect < portAspect;      // fill: the film covers the whole port
  }
}

Projection::Projection(const CameraState& camera, int portWidth, int portHeight)
    : camera_(camera), worldToCamera_(camera.cameraToWorld.inverse()), width_(portWidth), height_(portHeight) {
  const CameraState& c = camera_;
  // Covers the values later used as divisors. A perspective near clip must be positive because
  // segments are cut there and then divided by that depth; an orthographic one may be zero or
  // negative.
  valid_ = width_ > 0 && height_ > 0 && positive(c.horizontalFilmAperture) && positive(c.verticalFilmAperture) &&
           positive(c.overscan) && std::isfinite(c.horizontalFilmOffset) && std::isfinite(c.verticalFilmOffset) &&
           (c.ortho ? positive(c.orthoWidth) : positive(c.focalLength) && positive(c.nearClip)) &&
           std::isfinite(c.nearClip) && std::isfinite(c.farClip) && c.nearClip < c.farClip &&
           (!c.panZoomEnabled ||
            (positive(c.zoom) && std::isfinite(c.horizontalPan) && std::isfinite(c.verticalPan)));
  if (!valid_) return;
  // The cast avoids integer division, which would turn 1280 / 900 into 1.
  const double portAspect = static_cast<double>(width_) / height_;
  const double filmAspect = c.horizontalFilmAperture / c.verticalFilmAperture;
  if (fitsHorizontally(c.filmFit, filmAspect, portAspect)) {
    ww_ = c.horizontalFilmAperture;
    wh_ = c.horizontalFilmAperture / portAspect;
  } else {
    ww_ = c.verticalFilmAperture * portAspect;
    wh_ = c.verticalFilmAperture;
  }
  // Scaling both sides alike keeps the window in the port's aspect, so the image is not stretched.
  ww_ *= c.overscan;
  wh_ *= c.overscan;
  cx_ = c.horizontalFilmOffset;
  cy_ = c.verticalFilmOffset;
  // Zoom scales only the size, so the pan stays in unscaled film inches: zoom 0.5 halves the
  // window and doubles the image whatever the pan.
  if (c.panZoomEnabled) {
    ww_ *= c.zoom;
    wh_ *= c.zoom;
    cx_ += c.horizontalPan;
    cy_ += c.verticalPan;
  }
}

double Projection::filmScale() const {
  // A 35 mm lens gives 35 / 25.4, about 1.378 film inches per unit at depth 1.
  return camera_.ortho ? camera_.horizontalFilmAperture / camera_.orthoWidth : camera_.focalLength / kMmPerInch;
}

QPointF Projection::cameraToView(const MPoint& p) const {
  double fx = p.x, fy = p.y;
  // Points in front have negative z, so dividing by -z keeps left and right as they are.
  if (!camera_.ortho) {
    fx /= -p.z;
    fy /= -p.z;
  }
  const double s = filmScale();
  // A point on the window's centre gives 0 + 0.5, the middle of the port.
  return QPointF(((fx * s - cx_) / ww_ + 0.5) * width_, ((fy * s - cy_) / wh_ + 0.5) * height_);
}

bool Projection::worldToView(const MPoint& world, double& x, double& y) const {
  if (!valid_) return false;
  MPoint p = world * worldToCamera_;
  p.cartesianize();
  // At the eye itself (within rounding) a perspective point has no place on the film.
  if (!camera_.ortho && std::fabs(p.z) <= 1e-9) return false;
  // A point behind the eye is not visible (false), but it still has the position the
  // plain perspective divide gives it, mirrored through the eye: callers find the 2-D
  // panned film centre by projecting a point on the camera's axis that lies behind it.
  const QPointF v = cameraToView(p);
  x = v.x();
  y = v.y();
  // The clip planes play no part here: a point between the eye and the near plane still counts as
  // visible.
  return camera_.ortho || -p.z > 1e-9;
}

bool Projection::projectSegment(const MPoint& a, const MPoint& b, QPointF& viewA, QPointF& viewB) const {
  if (!valid_) return false;
  MPoint pa = a * worldToCamera_, pb = b * worldToCamera_;
  pa.cartesianize();
  pb.cartesianize();
  // Keeps the part on the inside of the plane z = limit: towards the far side (z below it)
  // for the near plane, towards the camera for the far one.
  auto cut = [&](double limit, bool nearSide) {
    auto inside = [&](const MPoint& q) { return nearSide ? q.z <= limit : q.z >= limit; };
    const bool ina = inside(pa), inb = inside(pb);
    if (!ina && !inb) return false;
    if (ina != inb) {
      const double t = (limit - pa.z) / (pb.z - pa.z);
      MPoint at(pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, limit);
      (ina ? pb : pa) = at;
    }
    return true;
  };
  // In front of the near plane; an orthographic view, whose depth is not divided out,
  // also stops at the far plane, as GL's clipping does.
  if (!cut(-camera_.nearClip, true)) return false;
  if (camera_.ortho && !cut(-camera_.farClip, false)) return false;
  viewA = cameraToView(pa);
  viewB = cameraToView(pb);
  return true;
}

// Inverts cameraToView. Positions outside the port are accepted and extrapolate past the window.
bool Projection::viewToWorld(double x, double y, MPoint& nearPoint, MPoint& farPoint) const {
  if (!valid_) return false;
  const double s = filmScale();
  const double fx = (cx_ + (x / width_ - 0.5) * ww_) / s;
  const double fy = (cy_ + (y / height_ - 0.5) * wh_) / s;
  const double n = camera_.nearClip, f = camera_.farClip;
  MPoint a, b;
  if (camera_.ortho) {
    a = MPoint(fx, fy, -n);
    b = MPoint(fx, fy, -f);
  } else {
    // In perspective fx and fy are offsets at depth 1, so each point scales them by its own depth.
    a = MPoint(fx * n, fy * n, -n);
    b = MPoint(fx * f, fy * f, -f);
  }
  nearPoint = a * camera_.cameraToWorld;
  farPoint = b * camera_.cameraToWorld;
  nearPoint.cartesianize();
  farPoint.cartesianize();
  return true;
}

MMatrix Projection::projectionMatrix() const {
  MMatrix m;
  // An invalid projection returns the identity, which is what MMatrix starts as.
  if (!valid_) return m;
  const double s = filmScale();
  const double n = camera_.nearClip, f = camera_.farClip;
  // The window's edges in camera space: on the near plane (perspective) or as they are.
  const double k = camera_.ortho ? 1.0 / s : n / s;
  const double l = (cx_ - ww_ * 0.5) * k, r = (cx_ + ww_ * 0.5) * k;
  const double b = (cy_ - wh_ * 0.5) * k, t = (cy_ + wh_ * 0.5) * k;
  m = MMatrix();
  // The identity's diagonal must be cleared: the perspective branch leaves m[3][3] unset and needs
  // it to be 0.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = 0.0;
  if (camera_.ortho) {
    m[0][0] = 2.0 / (r - l);
    m[1][1] = 2.0 / (t - b);
    // Together with m[3][2] this sends z = -n to -1 and z = -f to 1.
    m[2][2] = -2.0 / (f - n);
    m[3][0] = -(r + l) / (r - l);
    m[3][1] = -(t + b) / (t - b);
    m[3][2] = -(f + n) / (f - n);
    m[3][3] = 1.0;
  } else {
    m[0][0] = 2.0 * n / (r - l);
    m[1][1] = 2.0 * n / (t - b);
    m[2][0] = (r + l) / (r - l);
    m[2][1] = (t + b) / (t - b);
    m[2][2] = -(f + n) / (f - n);
    // Makes the resulting w equal to -z, so the later divide by w is the perspective divide.
    m[2][3] = -1.0;
    m[3][2] = -2.0 * f * n / (f - n);
  }
  return m;
}

}  // namespace mqhost::ui
