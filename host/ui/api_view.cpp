// M3dView over the host's views.
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <QOpenGLContext>
#include <qopengl.h>

#include <algorithm>
#include <cmath>

#include "scene/access.h"
#include "scene/scene.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"
#include "ui/view.h"

using mqhost::ui::LegacyView;
using mqhost::ui::Ui;
using mqhost::ui::View;
using mqhost::ui::ViewAccess;

namespace {

MStatus report(MStatus* st, MStatus value) {
  if (st) *st = value;
  return value;
}

// View coordinates as the API gives them: the nearest whole pixel position, kept within
// what a short holds.
short toShort(double v) {
  const double r = std::floor(v + 0.5);
  return static_cast<short>(std::max(-32768.0, std::min(32767.0, r)));
}

// The legacy side of a handle's view; null for a Viewport 2.0 view or no view.
LegacyView* legacyOf(const M3dView& view) {
  View* v = ViewAccess::of(view);
  return v ? v->legacy() : nullptr;
}

}  // namespace

M3dView::M3dView() = default;
M3dView::~M3dView() = default;

const char* M3dView::className() { return "M3dView"; }

M3dView M3dView::active3dView(MStatus* st) {
  Ui* ui = Ui::current();
  View* v = ui ? ui->activeView() : nullptr;
  report(st, v ? MS::kSuccess : MS::kFailure);
  return v ? v->handle() : M3dView();
}

unsigned int M3dView::numberOf3dViews() {
  Ui* ui = Ui::current();
  return ui ? static_cast<unsigned int>(ui->views().size()) : 0u;
}

MStatus M3dView::get3dView(const unsigned int index, M3dView& view) {
  Ui* ui = Ui::current();
  if (!ui || index >= ui->views().size()) return MS::kFailure;
  view = ui->views()[index]->handle();
  return MS::kSuccess;
}

MStatus M3dView::getM3dViewFromModelPanel(const MString& modelPaneName, M3dView& view) {
  Ui* ui = Ui::current();
  View* v = ui ? ui->findPanel(modelPaneName.asChar()) : nullptr;
  if (!v) return MS::kFailure;
  view = v->handle();
  return MS::kSuccess;
}

// Without a user interface there is no view to refresh, which is no failure.
MStatus M3dView::scheduleRefreshAllViews() {
  if (Ui* ui = Ui::current())
    for (const auto& v : ui->views()) v->scheduleRefresh();
  return MS::kSuccess;
}

QWidget* M3dView::widget(MStatus* st) const {
  View* v = ViewAccess::of(*this);
  report(st, v ? MS::kSuccess : MS::kFailure);
  return v ? v->widget() : nullptr;
}

MStatus M3dView::refresh(bool all, bool force) { return refresh(all, force, false); }

// Views are drawn into images of their own (in software, or in GL and read back), so an
// offscreen refresh is the same redraw; force makes no difference either, as every
// refresh draws.
MStatus M3dView::refresh(bool all, bool, bool) {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  if (all) {
    for (const auto& each : v->ui().views()) each->render();
  } else {
    v->render();
  }
  return MS::kSuccess;
}

MStatus M3dView::scheduleRefresh() {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  v->scheduleRefresh();
  return MS::kSuccess;
}

MStatus M3dView::getCamera(MDagPath& camera) {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  MDagPath p = v->cameraPath();
  if (!p.isValid()) return MS::kFailure;
  camera = p;
  return MS::kSuccess;
}

MStatus M3dView::setCamera(MDagPath& camera) {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  const std::vector<MObject>& nodes = mqhost::scene::PathAccess::nodes(camera);
  if (nodes.empty()) return MS::kInvalidParameter;
  if (!v->lookThrough(mqhost::scene::nodeOf(nodes.back()))) return MS::kInvalidParameter;
  return MS::kSuccess;
}

int M3dView::portWidth(MStatus* st) {
  View* v = ViewAccess::of(*this);
  report(st, v ? MS::kSuccess : MS::kFailure);
  return v ? v->portWidth() : 0;
}

int M3dView::portHeight(MStatus* st) {
  View* v = ViewAccess::of(*this);
  report(st, v ? MS::kSuccess : MS::kFailure);
  return v ? v->portHeight() : 0;
}

MStatus M3dView::projectionMatrix(MMatrix& out) const {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  mqhost::ui::Projection p = v->projection();
  if (!p.isValid()) return MS::kFailure;
  out = p.projectionMatrix();
  return MS::kSuccess;
}

MStatus M3dView::modelViewMatrix(MMatrix& out) const {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  mqhost::ui::Projection p = v->projection();
  if (!p.isValid()) return MS::kFailure;
  out = p.worldToCamera();
  return MS::kSuccess;
}

bool M3dView::worldToView(const MPoint& worldPt, short& x_pos, short& y_pos, MStatus* st) const {
  View* v = ViewAccess::of(*this);
  if (!v) {
    report(st, MS::kFailure);
    return false;
  }
  mqhost::ui::Projection p = v->projection();
  if (!p.isValid()) {
    report(st, MS::kFailure);
    return false;
  }
  report(st, MS::kSuccess);
  double x = std::nan(""), y = std::nan("");
  const bool visible = p.worldToView(worldPt, x, y);
  // Behind the eye the position is still given (false says it is not visible).
  if (std::isnan(x) || std::isnan(y)) return false;
  x_pos = toShort(x);
  y_pos = toShort(y);
  return visible;
}

MStatus M3dView::viewToWorld(short x_pos, short y_pos, MPoint& worldPt, MVector& worldVector) const {
  MPoint nearPt, farPt;
  MStatus st = viewToWorld(x_pos, y_pos, nearPt, farPt);
  if (!st) return st;
  worldPt = nearPt;
  worldVector = (farPt - nearPt).normal();
  return MS::kSuccess;
}

MStatus M3dView::viewToWorld(short x_pos, short y_pos, MPoint& nearClipPt, MPoint& farClipPt) const {
  View* v = ViewAccess::of(*this);
  if (!v) return MS::kFailure;
  mqhost::ui::Projection p = v->projection();
  if (!p.viewToWorld(x_pos, y_pos, nearClipPt, farClipPt)) return MS::kFailure;
  return MS::kSuccess;
}

MStatus M3dView::beginGL() {
  LegacyView* l = legacyOf(*this);
  return l && l->begin() ? MS::kSuccess : MS::kFailure;
}

MStatus M3dView::endGL() {
  LegacyView* l = legacyOf(*this);
  return l && l->end() ? MS::kSuccess : MS::kFailure;
}

MStatus M3dView::beginXorDrawing(bool drawOrthographic, bool disableDepthTesting, float lineWidth,
                                 LineStipplePattern stipplePattern, const MColor& lineColor) {
  LegacyView* l = legacyOf(*this);
  if (!l) return MS::kFailure;
  return l->beginXor(drawOrthographic, disableDepthTesting, lineWidth, stipplePattern == kStippleDashed, lineColor)
             ? MS::kSuccess
             : MS::kFailure;
}

MStatus M3dView::endXorDrawing() {
  LegacyView* l = legacyOf(*this);
  return l && l->endXor() ? MS::kSuccess : MS::kFailure;
}

// The colour goes to the GL context, so only while the view draws in GL.
MStatus M3dView::setDrawColor(unsigned int index, ColorTable table) {
  return setDrawColor(mqhost::ui::legacyTableColour(index, table));
}

MStatus M3dView::setDrawColor(const MColor& color) {
  LegacyView* l = legacyOf(*this);
  if (!l || !l->active() || !QOpenGLContext::currentContext()) return MS::kFailure;
  glColor4f(color.r, color.g, color.b, color.a);
  return MS::kSuccess;
}
