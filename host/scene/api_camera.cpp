// MFnCamera (values are the camera shape's attributes) and the render settings.
#include <cmath>

#include <maya/MCommonRenderSettingsData.h>
#include <maya/MFnCamera.h>
#include <maya/MRenderUtil.h>

#include "core/session.h"
#include "scene/access.h"
#include "scene/plugs.h"
#include "scene/scene.h"

using mqhost::scene::AttrPtr;
using mqhost::scene::Node;
using mqhost::scene::NodePtr;
using mqhost::scene::Scene;
using mqhost::scene::nodeOf;
using mqhost::scene::objectOf;

namespace {
const double kMmPerInch = 25.4;

// A camera transform stands for its first camera shape.
MObject cameraShapeOf(const MObject& o) {
  Node* n = nodeOf(o);
  if (!n) return MObject();
  if (n->type->apiType == MFn::kCamera) return o;
  if (n->isTransform())
    for (const NodePtr& c : n->children)
      if (c->type->apiType == MFn::kCamera) return objectOf(c);
  return MObject();
}
}  // namespace

MFnCamera::MFnCamera() = default;
MFnCamera::MFnCamera(MObject& object, MStatus* st) {
  MStatus s = setObject(object);
  if (st) *st = s;
}
MFnCamera::MFnCamera(const MObject& object, MStatus* st) {
  MObject o = object;
  MStatus s = setObject(o);
  if (st) *st = s;
}
MFnCamera::MFnCamera(const MDagPath& path, MStatus* st) {
  MObject o = path.node();
  MStatus s = setObject(o);
  if (st) *st = s;
}
MFnCamera::~MFnCamera() = default;

MStatus MFnCamera::setObject(MObject& object) {
  MObject shape = cameraShapeOf(object);
  if (shape.isNull()) return MS::kInvalidParameter;
  object_ = shape;
  return MS::kSuccess;
}

MObject MFnCamera::create(MStatus* st) {
  MObject world;
  return create(world, st);
}

MObject MFnCamera::create(MObject& parent, MStatus* st) {
  Scene& s = Scene::current();
  std::string error;
  Node* p = parent.isNull() ? nullptr : nodeOf(parent);
  NodePtr transform;
  if (!p) {
    transform = s.createNode(s.findType("transform"), "camera#", nullptr, &error);
    p = transform.get();
  }
  NodePtr shape = p ? s.createNode(s.findType("camera"), "", p, &error) : nullptr;
  if (!shape) {
    if (transform) s.remove(transform);
    if (st) *st = MS::kFailure;
    return MObject();
  }
  object_ = objectOf(shape);
  if (st) *st = MS::kSuccess;
  return transform ? objectOf(transform) : objectOf(shape);
}

double MFnCamera::get(const char* attr, MStatus* st) const {
  Node* n = nodeOf(object_);
  AttrPtr a = n ? n->findAttribute(attr) : nullptr;
  if (!a) {
    if (st) *st = MS::kInvalidParameter;
    return 0.0;
  }
  if (st) *st = MS::kSuccess;
  return mqhost::scene::number(*n, *a);
}

MStatus MFnCamera::put(const char* attr, double v) {
  Node* n = nodeOf(object_);
  AttrPtr a = n ? n->findAttribute(attr) : nullptr;
  if (!a) return MS::kInvalidParameter;
  return mqhost::scene::setNumber(*n, *a, v);
}

namespace {
// The camera looks down its local -z with +y up; the transform carries it into the world.
MMatrix worldOf(const MObject& shape) {
  Node* n = nodeOf(shape);
  return n ? mqhost::scene::worldMatrix(*n) : MMatrix();
}
}  // namespace

MPoint MFnCamera::eyePoint(MSpace::Space space, MStatus* st) const {
  if (st) *st = nodeOf(object_) ? MS::kSuccess : MS::kInvalidParameter;
  MPoint p(0.0, 0.0, 0.0);
  return space == MSpace::kWorld ? p * worldOf(object_) : p;
}

MVector MFnCamera::viewDirection(MSpace::Space space, MStatus* st) const {
  if (st) *st = nodeOf(object_) ? MS::kSuccess : MS::kInvalidParameter;
  MVector v(0.0, 0.0, -1.0);
  return space == MSpace::kWorld ? (v * worldOf(object_)).normal() : v;
}

MVector MFnCamera::upDirection(MSpace::Space space, MStatus* st) const {
  if (st) *st = nodeOf(object_) ? MS::kSuccess : MS::kInvalidParameter;
  MVector v(0.0, 1.0, 0.0);
  return space == MSpace::kWorld ? (v * worldOf(object_)).normal() : v;
}

MVector MFnCamera::rightDirection(MSpace::Space space, MStatus* st) const {
  if (st) *st = nodeOf(object_) ? MS::kSuccess : MS::kInvalidParameter;
  MVector v(1.0, 0.0, 0.0);
  return space == MSpace::kWorld ? (v * worldOf(object_)).normal() : v;
}

MPoint MFnCamera::centerOfInterestPoint(MSpace::Space space, MStatus* st) const {
  const double coi = get("coi", st);
  MPoint p(0.0, 0.0, -coi);
  return space == MSpace::kWorld ? p * worldOf(object_) : p;
}

bool MFnCamera::isOrtho(MStatus* st) const { return get("o", st) != 0.0; }
MStatus MFnCamera::setIsOrtho(bool orthoState) { return put("o", orthoState ? 1.0 : 0.0); }
double MFnCamera::orthoWidth(MStatus* st) const { return get("ow", st); }
MStatus MFnCamera::setOrthoWidth(double v) { return put("ow", v); }
MFnCamera::FilmFit MFnCamera::filmFit(MStatus* st) const {
  MStatus s;
  const int v = static_cast<int>(get("ff", &s));
  if (st) *st = s;
  if (!s) return kInvalid;
  return v >= kFillFilmFit && v <= kOverscanFilmFit ? static_cast<FilmFit>(v) : kInvalid;
}
MStatus MFnCamera::setFilmFit(FilmFit v) {
  if (v < kFillFilmFit || v > kOverscanFilmFit) return MS::kInvalidParameter;
  return put("ff", v);
}
double MFnCamera::overscan(MStatus* st) const { return get("ovr", st); }
MStatus MFnCamera::setOverscan(double v) { return put("ovr", v); }

double MFnCamera::aspectRatio(MStatus* st) const {
  MStatus s;
  const double w = get("hfa", &s), h = get("vfa", &s);
  if (st) *st = s;
  return s && h != 0.0 ? w / h : 0.0;
}

MStatus MFnCamera::setAspectRatio(double aspectRatio) {
  // The host keeps the film height and widens or narrows the film back.
  if (!(aspectRatio > 0.0)) return MS::kInvalidParameter;
  MStatus s;
  const double h = get("vfa", &s);
  return s ? put("hfa", h * aspectRatio) : s;
}

double MFnCamera::focalLength(MStatus* st) const { return get("fl", st); }
MStatus MFnCamera::setFocalLength(double v) { return put("fl", v); }
double MFnCamera::horizontalFilmAperture(MStatus* st) const { return get("hfa", st); }
MStatus MFnCamera::setHorizontalFilmAperture(double v) { return put("hfa", v); }
double MFnCamera::verticalFilmAperture(MStatus* st) const { return get("vfa", st); }
MStatus MFnCamera::setVerticalFilmAperture(double v) { return put("vfa", v); }
double MFnCamera::horizontalFilmOffset(MStatus* st) const { return get("hfo", st); }
MStatus MFnCamera::setHorizontalFilmOffset(double v) { return put("hfo", v); }
double MFnCamera::verticalFilmOffset(MStatus* st) const { return get("vfo", st); }
MStatus MFnCamera::setVerticalFilmOffset(double v) { return put("vfo", v); }
double MFnCamera::nearClippingPlane(MStatus* st) const { return get("ncp", st); }
MStatus MFnCamera::setNearClippingPlane(double v) { return put("ncp", v); }
double MFnCamera::farClippingPlane(MStatus* st) const { return get("fcp", st); }
MStatus MFnCamera::setFarClippingPlane(double v) { return put("fcp", v); }
double MFnCamera::centerOfInterest(MStatus* st) const { return get("coi", st); }
MStatus MFnCamera::setCenterOfInterest(double v) { return put("coi", v); }
bool MFnCamera::panZoomEnabled(MStatus* st) const { return get("pze", st) != 0.0; }
MStatus MFnCamera::setPanZoomEnabled(bool enabled) { return put("pze", enabled ? 1.0 : 0.0); }
double MFnCamera::zoom(MStatus* st) const { return get("zom", st); }
MStatus MFnCamera::setZoom(double v) { return put("zom", v); }
double MFnCamera::horizontalPan(MStatus* st) const { return get("hpn", st); }
MStatus MFnCamera::setHorizontalPan(double v) { return put("hpn", v); }
double MFnCamera::verticalPan(MStatus* st) const { return get("vpn", st); }
MStatus MFnCamera::setVerticalPan(double v) { return put("vpn", v); }

double MFnCamera::horizontalFieldOfView(MStatus* st) const {
  MStatus s;
  const double fl = get("fl", &s), hfa = get("hfa", &s);
  if (st) *st = s;
  return s && fl > 0.0 ? 2.0 * std::atan(hfa * kMmPerInch * 0.5 / fl) : 0.0;
}

double MFnCamera::verticalFieldOfView(MStatus* st) const {
  MStatus s;
  const double fl = get("fl", &s), vfa = get("vfa", &s);
  if (st) *st = s;
  return s && fl > 0.0 ? 2.0 * std::atan(vfa * kMmPerInch * 0.5 / fl) : 0.0;
}

MStatus MFnCamera::getPortFieldOfView(int width, int height, double& horizontalFOV, double& verticalFOV) const {
  if (width <= 0 || height <= 0) return MS::kInvalidParameter;
  MStatus s;
  const double fl = get("fl", &s), hfa = get("hfa", &s), vfa = get("vfa", &s), ovr = get("ovr", &s);
  const FilmFit fit = filmFit();
  if (!s || fl <= 0.0 || vfa <= 0.0) return MS::kFailure;
  const double portAspect = static_cast<double>(width) / height, filmAspect = hfa / vfa;
  // Which film side spans the port: the fit rule picks, fill and overscan by shape.
  bool horizontal = true;
  switch (fit) {
    case kVerticalFilmFit: horizontal = false; break;
    case kFillFilmFit: horizontal = filmAspect < portAspect; break;
    case kOverscanFilmFit: horizontal = filmAspect >= portAspect; break;
    default: break;
  }
  const double hInches = (horizontal ? hfa : vfa * portAspect) * ovr;
  const double vInches = (horizontal ? hfa / portAspect : vfa) * ovr;
  horizontalFOV = 2.0 * std::atan(hInches * kMmPerInch * 0.5 / fl);
  verticalFOV = 2.0 * std::atan(vInches * kMmPerInch * 0.5 / fl);
  return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// Render settings

MCommonRenderSettingsData::MCommonRenderSettingsData() = default;
MCommonRenderSettingsData::~MCommonRenderSettingsData() = default;
bool MCommonRenderSettingsData::isAnimated() const { return frameEnd > frameStart; }

void MRenderUtil::getCommonRenderSettings(MCommonRenderSettingsData& out) {
  out = MCommonRenderSettingsData();
  mqhost::Session* session = mqhost::Session::currentOrNull();
  if (!session) return;
  NodePtr res = session->scene().find("defaultResolution");
  if (res) {
    out.width = static_cast<unsigned int>(std::fmax(0.0, mqhost::scene::number(*res, "w")));
    out.height = static_cast<unsigned int>(std::fmax(0.0, mqhost::scene::number(*res, "h")));
    out.deviceAspectRatio = static_cast<float>(mqhost::scene::number(*res, "dar"));
    out.pixelAspectRatio = static_cast<float>(mqhost::scene::number(*res, "pa"));
  }
  // Without render globals of its own, the host renders the playback range.
  out.frameStart = session->time().minTime();
  out.frameEnd = session->time().maxTime();
  out.frameBy = 1.0f;
  std::string scene = session->scene().sceneName;
  auto slash = scene.rfind('/');
  if (slash != std::string::npos) scene = scene.substr(slash + 1);
  auto dot = scene.rfind('.');
  if (dot != std::string::npos) scene.resize(dot);
  out.name = MString(scene.empty() ? "untitled" : scene.c_str());
}
