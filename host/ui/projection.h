// How a camera maps the world onto a view port: the one place the host computes it.
// M3dView::worldToView / viewToWorld, the views' own drawing and the Viewport 2.0 frame
// context (MFrameContext::worldToViewport, its matrices) all go through Projection.
//
// Conventions (docs/host.md, "Views and projection"):
// - View coordinates are continuous: (0, 0) is the bottom-left corner of the port,
//   (width, height) its top-right corner, y up. A QImage of the port has y down: view
//   (x, y) is image (x, height - y) (toImage/fromImage).
// - The camera looks down its local -z with +y up; its placement is the world matrix of
//   the camera shape (the product of the local matrices up to the world).
// - Everything is worked out on the film plane, in inches of film: a perspective camera
//   puts camera-space (x, y, z) at (x, y) / -z * focalLength / 25.4; an orthographic one
//   at (x, y) * horizontalFilmAperture / orthoWidth (orthoWidth world units span the film
//   width).
// - The port shows a window of the film plane: the film gate fitted to the port by the
//   film fit (horizontal: film width spans the port width; vertical: film height spans
//   the port height; fill: the film covers the whole port; overscan: the whole film is
//   inside the port), scaled by the camera's overscan, centred on the film offset; with
//   2-D pan/zoom enabled its size is multiplied by zoom (below 1 magnifies) and its centre
//   moved by (horizontalPan, verticalPan) inches.
#pragma once

#include <QPointF>

#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

namespace mqhost::scene {
class Node;
}

namespace mqhost::ui {

// What a camera contributes to a view (lengths in the units the camera stores: focal
// length in millimetres, film apertures, offsets and pans in inches, orthoWidth and the
// clip planes in world units).
struct CameraState {
  bool ortho = false;
  double focalLength = 35.0;
  double horizontalFilmAperture = 1.41732;
  double verticalFilmAperture = 0.94488;
  double horizontalFilmOffset = 0.0;
  double verticalFilmOffset = 0.0;
  int filmFit = 0;  // MFnCamera::FilmFit: fill, horizontal, vertical, overscan
  double overscan = 1.0;
  double orthoWidth = 30.0;
  double nearClip = 0.1;
  double farClip = 10000.0;
  bool panZoomEnabled = false;
  double horizontalPan = 0.0;
  double verticalPan = 0.0;
  double zoom = 1.0;
  MMatrix cameraToWorld;  // the camera shape's world matrix
};

// The camera state of a camera shape, or of a transform through its first camera shape.
// False (out untouched) for any other node.
bool readCamera(scene::Node& node, CameraState& out);
// The camera shape a node stands for (itself, or a transform's first camera shape).
scene::Node* cameraShapeOf(scene::Node* node);

class Projection {
 public:
  Projection() = default;  // no camera, no port: isValid() is false
  Projection(const CameraState& camera, int portWidth, int portHeight);

  // False when the port is empty or the camera cannot project (a zero focal length,
  // aperture, ortho width, overscan or zoom, near clip at or beyond far clip...).
  bool isValid() const { return valid_; }
  int portWidth() const { return width_; }
  int portHeight() const { return height_; }
  const CameraState& camera() const { return camera_; }

  // World point to view coordinates. False when the projection is not valid or the point
  // is at a perspective eye (x, y untouched), and when it is behind the eye (x, y set by
  // the plain perspective divide, so the point lands mirrored through the eye).
  bool worldToView(const MPoint& world, double& x, double& y) const;
  // The ray through a view position: its points on the near and the far clip planes.
  // False when the projection is not valid.
  bool viewToWorld(double x, double y, MPoint& nearPoint, MPoint& farPoint) const;
  // A world segment in view coordinates, cut where it passes behind the near clip plane
  // (and, orthographic, beyond the far one). False when nothing of it is left.
  bool projectSegment(const MPoint& a, const MPoint& b, QPointF& viewA, QPointF& viewB) const;

  // World to camera space (the inverse of the camera's world matrix), points as p * M.
  const MMatrix& worldToCamera() const { return worldToCamera_; }
  // Camera space to clip space in OpenGL's conventions (normalised coordinates from -1
  // to 1 across the port and between the clip planes), written for p * M; view x is
  // (ndcX + 1) / 2 * width, view y (ndcY + 1) / 2 * height.
  MMatrix projectionMatrix() const;

  // The window of the film plane the port shows, in film inches.
  double windowCentreX() const { return cx_; }
  double windowCentreY() const { return cy_; }
  double windowWidth() const { return ww_; }
  double windowHeight() const { return wh_; }

  // Between view coordinates and the port's image (y down).
  static QPointF toImage(double x, double y, int portHeight) { return QPointF(x, portHeight - y); }
  static QPointF fromImage(const QPointF& p, int portHeight) { return QPointF(p.x(), portHeight - p.y()); }

 private:
  // Film-plane inches per camera-space unit at unit depth (perspective) or per unit
  // (orthographic).
  double filmScale() const;
  // Camera space to view coordinates (perspective: the point must be in front of the eye).
  QPointF cameraToView(const MPoint& p) const;

  CameraState camera_;
  MMatrix worldToCamera_;
  int width_ = 0, height_ = 0;
  double cx_ = 0.0, cy_ = 0.0, ww_ = 0.0, wh_ = 0.0;
  bool valid_ = false;
};

// Which film side spans the port under a fit rule: true for the width, false for the
// height. Fill and overscan choose by the shapes of the film and the port.
bool fitsHorizontally(int filmFit, double filmAspect, double portAspect);

}  // namespace mqhost::ui
