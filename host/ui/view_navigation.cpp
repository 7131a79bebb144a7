#include "ui/view_navigation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/session.h"
#include "scene/plugs.h"
#include "scene/scene.h"
#include "ui/ui.h"
#include "ui/view.h"

namespace mqhost::ui {

namespace {

const double kPi = 3.14159265358979323846;
const double kMmPerInch = 25.4;

// The channels a camera move changes: its transform's translate and rotate, the shape's
// centre of interest and orthographic width.
struct Pose {
  double t[3] = {0, 0, 0};
  double r[3] = {0, 0, 0};
  double coi = 0;
  double ow = 0;
};

const char* const kTranslate[3] = {"tx", "ty", "tz"};
const char* const kRotate[3] = {"rx", "ry", "rz"};

// A camera that navigation can move: a camera shape under a transform.
struct Camera {
  scene::NodePtr shape;
  scene::Node* transform = nullptr;
  explicit operator bool() const { return shape && transform; }
};

Camera cameraOf(View& view) {
  Camera c;
  c.shape = view.camera();
  if (c.shape && c.shape->parent && c.shape->parent->isTransform()) c.transform = c.shape->parent;
  return c;
}

Pose readPose(const Camera& c) {
  Pose p;
  for (int i = 0; i < 3; ++i) {
    p.t[i] = scene::number(*c.transform, kTranslate[i]);
    p.r[i] = scene::number(*c.transform, kRotate[i]);
  }
  p.coi = scene::number(*c.shape, "centerOfInterest");
  p.ow = scene::number(*c.shape, "orthographicWidth");
  return p;
}

// Sets what it can (a locked channel keeps its value).
void writePose(const Camera& c, const Pose& p) {
  auto set = [](scene::Node& n, const char* name, double v) {
    if (scene::AttrPtr a = n.findAttribute(name)) scene::setNumber(n, *a, v);
  };
  for (int i = 0; i < 3; ++i) {
    set(*c.transform, kTranslate[i], p.t[i]);
    set(*c.transform, kRotate[i], p.r[i]);
  }
  set(*c.shape, "centerOfInterest", p.coi);
  set(*c.shape, "orthographicWidth", p.ow);
}

// The camera's frame in the world at a pose: where it is and its unit axes.
struct Frame {
  MMatrix world;        // the camera shape's world matrix
  MMatrix parentWorld;  // the world matrix above the camera's transform
  MPoint eye;
  MVector right, up, back;  // the camera looks down -back
};

Frame frameOf(const Camera& c) {
  Frame f;
  f.world = scene::worldMatrix(*c.shape);
  f.parentWorld = c.transform->parent ? scene::worldMatrix(*c.transform->parent) : MMatrix();
  f.eye = MPoint(f.world[3][0], f.world[3][1], f.world[3][2]);
  f.right = MVector(f.world[0][0], f.world[0][1], f.world[0][2]).normal();
  f.up = MVector(f.world[1][0], f.world[1][1], f.world[1][2]).normal();
  f.back = MVector(f.world[2][0], f.world[2][1], f.world[2][2]).normal();
  return f;
}

// A new world matrix for the camera, as translate and rotate of its transform (the
// scale stays).
void placeCamera(const Frame& f, const MMatrix& world, Pose& p) {
  const MMatrix local = world * f.parentWorld.inverse();
  double t[3], r[3], s[3];
  scene::decompose(local, t, r, s);
  for (int i = 0; i < 3; ++i) {
    p.t[i] = t[i];
    p.r[i] = r[i];
  }
}

// A rotation by `degrees` about the unit `axis` through `pivot`, for points as p * M.
MMatrix rotationAbout(const MPoint& pivot, const MVector& axis, double degrees) {
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a), k = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  // The usual matrix for column vectors, transposed for row vectors.
  const double col[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                            {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                            {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
  MMatrix m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = col[j][i];
  // p' = (p - pivot) R + pivot
  const MPoint moved = MPoint(-pivot.x, -pivot.y, -pivot.z) * m;
  m[3][0] = moved.x + pivot.x;
  m[3][1] = moved.y + pivot.y;
  m[3][2] = moved.z + pivot.z;
  return m;
}

MMatrix translation(const MVector& v) {
  MMatrix m;
  m[3][0] = v.x;
  m[3][1] = v.y;
  m[3][2] = v.z;
  return m;
}

// World units per view pixel in the plane of the centre of interest (perspective) or
// anywhere (orthographic).
double unitsPerPixel(const Projection& proj, double coi) {
  const CameraState& cam = proj.camera();
  const double filmPerPixel = proj.windowWidth() / proj.portWidth();
  if (cam.ortho) return filmPerPixel * cam.orthoWidth / cam.horizontalFilmAperture;
  return filmPerPixel / (cam.focalLength / kMmPerInch) * coi;
}

// Moves the camera closer to its centre of interest by `factor` (below 1: closer), or
// narrows an orthographic view by it.
void dollyBy(const Frame& f, const Pose& start, bool ortho, double factor, Pose& p) {
  p = start;
  if (ortho) {
    p.ow = start.ow * factor;
    return;
  }
  const double coi = start.coi * factor;
  placeCamera(f, f.world * translation(f.back * (coi - start.coi)), p);
  p.coi = coi;
}

// The redraw of the views looking through the camera, and of all of them once the
// camera settled (other views show no cameras, but the plug-in may draw differently).
void redrawCameraViews(View& view, const Camera& c) {
  for (const auto& v : view.ui().views())
    if (v->camera() == c.shape) v->render();
}

// The move is done: kept as it is, or (journalCommand on) made again as one undoable
// camera edit, so undo puts the camera back where the move began.
void commit(View& view, const Camera& c, const Pose& start) {
  const Pose end = readPose(c);
  if (scene::number(*c.shape, "journalCommand") == 0.0) {
    view.ui().redrawAll();
    return;
  }
  std::string line = "camera -e";
  char buf[128];
  auto differs = [](const double* a, const double* b) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; };
  if (differs(end.t, start.t)) {
    std::snprintf(buf, sizeof buf, " -p %.17g %.17g %.17g", end.t[0], end.t[1], end.t[2]);
    line += buf;
  }
  if (differs(end.r, start.r)) {
    std::snprintf(buf, sizeof buf, " -rot %.17g %.17g %.17g", end.r[0], end.r[1], end.r[2]);
    line += buf;
  }
  if (end.coi != start.coi) {
    std::snprintf(buf, sizeof buf, " -coi %.17g", end.coi);
    line += buf;
  }
  if (end.ow != start.ow) {
    std::snprintf(buf, sizeof buf, " -ow %.17g", end.ow);
    line += buf;
  }
  if (line == "camera -e") return;
  writePose(c, start);
  view.session().execute(line + " " + c.shape->name, false, true);
  view.ui().redrawAll();
}

// The drag under way (one mouse, so one at a time).
struct Drag {
  enum Kind { Tumble, Track, Dolly } kind = Tumble;
  unsigned long view = 0;
  Qt::MouseButton button = Qt::NoButton;
  QPoint start;
  std::weak_ptr<scene::Node> shape;  // the camera, while it lives
  Pose pose;
  Frame frame;
  Projection projection;
  bool active = false;
};

Drag& drag() {
  static Drag d;
  return d;
}

// The camera of the drag, if it is still in the scene under its transform.
Camera dragCamera(const Drag& d) {
  Camera c;
  c.shape = d.shape.lock();
  if (!c.shape || !c.shape->inScene || !c.shape->parent || !c.shape->parent->isTransform()) return Camera();
  c.transform = c.shape->parent;
  return c;
}

void moveTo(View& view, Drag& d, const QPoint& pos) {
  const Camera camera = dragCamera(d);
  if (!camera) return;
  const double dx = pos.x() - d.start.x();
  const double dy = d.start.y() - pos.y();  // view y goes up
  const bool ortho = d.projection.camera().ortho;
  Pose p = d.pose;
  switch (d.kind) {
    case Drag::Tumble: {
      // Turntable: a drag to the right turns the camera left around the centre of
      // interest (the scene follows the pointer), a drag up lowers it.
      if (ortho) return;  // orthographic views are locked, as in the host
      const MPoint pivot = d.frame.eye - d.frame.back * d.pose.coi;
      const MMatrix turn = rotationAbout(pivot, d.frame.right, kTumbleDegreesPerPixel * dy) *
                           rotationAbout(pivot, MVector(0, 1, 0), -kTumbleDegreesPerPixel * dx);
      placeCamera(d.frame, d.frame.world * turn, p);
      break;
    }
    case Drag::Track: {
      // The point at the centre of interest stays under the pointer.
      const double k = unitsPerPixel(d.projection, d.pose.coi);
      placeCamera(d.frame, d.frame.world * translation((d.frame.right * dx + d.frame.up * dy) * -k), p);
      break;
    }
    case Drag::Dolly: dollyBy(d.frame, d.pose, ortho, std::pow(kDollyFactorPerPixel, dx + dy), p); break;
  }
  writePose(camera, p);
  redrawCameraViews(view, camera);
}

// The world points that framing fits into the view: every visible non-camera shape's
// place under the nodes given (a locator's box as its corners).
void framedPoints(scene::Node& n, std::vector<MPoint>& out) {
  if (n.findAttribute("visibility") && scene::number(n, "visibility") == 0.0) return;
  if (n.isShape() && n.type->apiType != MFn::kCamera) {
    const MMatrix m = scene::worldMatrix(n);
    if (n.type->apiType == MFn::kLocator) {
      const double c[3] = {scene::number(n, "localPositionX"), scene::number(n, "localPositionY"),
                           scene::number(n, "localPositionZ")};
      const double s[3] = {scene::number(n, "localScaleX"), scene::number(n, "localScaleY"),
                           scene::number(n, "localScaleZ")};
      for (int i = 0; i < 8; ++i)
        out.push_back(MPoint(c[0] + ((i & 1) ? s[0] : -s[0]), c[1] + ((i & 2) ? s[1] : -s[1]),
                             c[2] + ((i & 4) ? s[2] : -s[2])) *
                      m);
    } else {
      out.push_back(MPoint(0, 0, 0) * m);
    }
  }
  for (const scene::NodePtr& ch : n.children) framedPoints(*ch, out);
}

bool frameView(View& view, bool selectionOnly) {
  Camera c = cameraOf(view);
  const Projection proj = view.projection();
  if (!c || !proj.isValid()) return false;
  scene::Scene& sc = view.session().scene();
  std::vector<MPoint> points;
  if (selectionOnly)
    for (const scene::NodePtr& n : sc.selection())
      if (n->isDag() && n->inScene) framedPoints(*n, points);
  if (points.empty()) framedPoints(*sc.world(), points);
  // An empty scene: its ground grid.
  if (points.empty()) points = {MPoint(-12, 0, -12), MPoint(12, 0, 12)};
  MPoint lo = points[0], hi = points[0];
  for (const MPoint& p : points) {
    lo = MPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = MPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  const MPoint centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
  const double radius = std::max(kFrameMinimumRadius, (hi - lo).length() / 2);
  const Pose start = readPose(c);
  const Frame f = frameOf(c);
  const CameraState& cam = proj.camera();
  Pose p = start;
  if (cam.ortho) {
    // Centred in the view at the same depth, the sphere round the box just inside.
    const MVector off = centre - f.eye;
    placeCamera(f, f.world * translation(f.right * (off * f.right) + f.up * (off * f.up)), p);
    p.ow = 2 * radius * cam.horizontalFilmAperture / std::min(proj.windowWidth(), proj.windowHeight());
  } else {
    const double lens = cam.focalLength / kMmPerInch;
    const double halfAngle = std::atan(std::min(proj.windowWidth(), proj.windowHeight()) / 2 / lens);
    const double distance = radius / std::sin(halfAngle);
    placeCamera(f, f.world * translation((centre + f.back * distance) - f.eye), p);
    p.coi = distance;
  }
  writePose(c, p);
  commit(view, c, start);
  return true;
}

}  // namespace

bool navigationPress(View& view, QMouseEvent* event) {
  Drag& d = drag();
  // A drag whose view is gone (its session ended with the button down) is forgotten.
  if (d.active && !view.ui().view(d.view)) d = Drag();
  if (d.active) return true;  // another button while navigating changes nothing
  if (!(event->modifiers() & Qt::AltModifier)) return false;
  Drag::Kind kind;
  switch (event->button()) {
    case Qt::LeftButton: kind = Drag::Tumble; break;
    case Qt::MiddleButton: kind = Drag::Track; break;
    case Qt::RightButton: kind = Drag::Dolly; break;
    default: return false;
  }
  Camera c = cameraOf(view);
  const Projection proj = view.projection();
  if (!c || !proj.isValid()) return true;
  d = Drag();
  d.kind = kind;
  d.view = view.id();
  d.button = event->button();
  d.start = event->pos();
  d.shape = c.shape;
  d.pose = readPose(c);
  d.frame = frameOf(c);
  d.projection = proj;
  d.active = true;
  return true;
}

bool navigationMove(View& view, QMouseEvent* event) {
  Drag& d = drag();
  if (!d.active) return false;
  if (d.view == view.id()) moveTo(view, d, event->pos());
  return true;
}

bool navigationRelease(View& view, QMouseEvent* event) {
  Drag& d = drag();
  if (!d.active) return false;
  if (event->button() != d.button) return true;
  d.active = false;
  const Camera c = dragCamera(d);
  if (d.view != view.id() || !c) return true;
  moveTo(view, d, event->pos());
  const Pose start = d.pose;
  d = Drag();
  commit(view, c, start);
  return true;
}

bool navigationWheel(View& view, QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0 || drag().active) return drag().active;
  Camera c = cameraOf(view);
  const Projection proj = view.projection();
  if (!c || !proj.isValid()) return true;
  const Pose start = readPose(c);
  Pose p;
  dollyBy(frameOf(c), start, proj.camera().ortho, std::pow(kWheelFactorPerStep, delta / 120.0), p);
  writePose(c, p);
  commit(view, c, start);
  return true;
}

bool navigationKey(View& view, QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (event->key() != Qt::Key_F && event->key() != Qt::Key_A) return false;
  if (drag().active) return true;
  frameView(view, event->key() == Qt::Key_F);
  return true;
}

}  // namespace mqhost::ui
