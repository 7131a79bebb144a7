/*
 * Draws a viewport into an image and routes Qt input from its widget to camera navigation or the
 * session's tools. The widget keeps no picture of its own: it offers mouse, wheel and unhandled
 * key events to navigation first, passes the rest to the view, and paints by copying the view's
 * image. The view resolves its camera, draws the scene in software or through the legacy GL path,
 * and lays tool feedback on top. A shared dirty flag ties these together: changes set it, and a
 * paint, a queued refresh or a tool event turns it into a render.
 */
#include "ui/view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

#include "core/session.h"
#include "scene/access.h"
#include "scene/scene.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"
#include "ui/resolution_gate.h"
#include "ui/view_drawing.h"
#include "ui/view_navigation.h"
#include "ui/vp2.h"

namespace mqhost::ui {

namespace {
const QRgb kBackground = kViewBackground;

// A shape directly under the world, or with no parent, has no transform to name it by, so its own
// name is used.
std::string transformNameOf(const scene::Node& shape) {
  if (shape.parent && !shape.parent->isWorld()) return shape.parent->name;
  return shape.name;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// ViewWidget

ViewWidget::ViewWidget(View& view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QString::fromStdString(view.panelName()));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(16, 16);
}

void ViewWidget::paintEvent(QPaintEvent*) {
  // render() ends by calling update(), which only queues another paint. That second paint finds a
  // clean image of the right size and just copies it, so the two do not loop.
  if (view_.dirty() || view_.image().size() != size()) view_.render();
  QPainter p(this);
  p.drawImage(0, 0, view_.image());
}

void ViewWidget::resizeEvent(QResizeEvent* event) {
  view_.markDirty();
  QWidget::resizeEvent(event);
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
  view_.ui().setActiveView(&view_);
  // Alt + a button moves the camera; the tool never sees that press or its drag.
  if (navigationPress(view_, event)) return event->accept();
  view_.pointer(View::Pointer::Press, event->pos(), event->button(), event->buttons(), event->modifiers());
  event->accept();
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
  if (navigationMove(view_, event)) return event->accept();
  // Only drags reach the tool; a bare move has no context handler to go to.
  if (event->buttons() & (Qt::LeftButton | Qt::MiddleButton)) {
    // A move event reports no button of its own, so the dragging button is worked out from the
    // held ones. Left wins when both are down.
    const Qt::MouseButton b = (event->buttons() & Qt::LeftButton) ? Qt::LeftButton : Qt::MiddleButton;
    view_.pointer(View::Pointer::Drag, event->pos(), b, event->buttons(), event->modifiers());
  }
  event->accept();
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (navigationRelease(view_, event)) return event->accept();
  view_.pointer(View::Pointer::Release, event->pos(), event->button(), event->buttons(), event->modifiers());
  event->accept();
}

void ViewWidget::keyPressEvent(QKeyEvent* event) {
  ToolContexts& tools = view_.session().tools();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: tools.completeAction(); break;
    case Qt::Key_Backspace: tools.deleteAction(); break;
    case Qt::Key_Escape: tools.abortAction(); break;
    default:
      // Keys navigation does not take go to QWidget, which ignores them so that a parent can
      // handle them. The early return skips the accept and the render below.
      if (!navigationKey(view_, event)) QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  view_.render();
}

void ViewWidget::wheelEvent(QWheelEvent* event) {
  if (!navigationWheel(view_, event)) QWidget::wheelEvent(event);
}

void ViewWidget::enterEvent(QEvent* event) {
  MEvent none = EventAccess::none();
  view_.session().tools().enterRegion(none);
  QWidget::enterEvent(event);
}

void ViewWidget::focusInEvent(QFocusEvent* event) {
  view_.ui().setActiveView(&view_);
  QWidget::focusInEvent(event);
}

// ---------------------------------------------------------------------------------------
// View

View::View(Ui& ui, unsigned long id, std::string panelName, std::string label, std::string camera, QWidget* parent)
    : ui_(ui), id_(id), panel_(std::move(panelName)), label_(std::move(label)), startupCamera_(camera),
      cameraName_(std::move(camera)) {
  widget_ = new ViewWidget(*this, parent);
}

// Deleting the widget also cancels a refresh still queued by scheduleRefresh(), whose lambda holds
// a pointer to this view.
View::~View() { delete widget_.data(); }

Session& View::session() { return ui_.session(); }

// Keeps the cached shape while it is in the scene, rereading its name so a rename is followed.
// Once the shape has left, the last known name is looked up, then the startup name: a view last on
// "side1" but created with "persp" falls back to "persp" if "side1" is gone. Returns null when
// neither yields a camera.
scene::NodePtr View::camera() {
  if (camera_ && camera_->inScene) {
    cameraName_ = transformNameOf(*camera_);
    return camera_;
  }
  camera_.reset();
  scene::Scene& sc = session().scene();
  // The braced list copies both strings, so assigning cameraName_ inside the loop does not disturb
  // the name being tried.
  for (const std::string& name : {cameraName_, startupCamera_}) {
    if (name.empty()) continue;
    scene::NodePtr n = sc.find(name);
    if (scene::Node* shape = cameraShapeOf(n.get())) {
      camera_ = shape->shared_from_this();
      cameraName_ = transformNameOf(*shape);
      return camera_;
    }
  }
  return nullptr;
}

MDagPath View::cameraPath() {
  scene::NodePtr c = camera();
  return c ? scene::PathAccess::make(c) : MDagPath();
}

std::string View::cameraName() {
  // camera() has to run first, because it is what brings cameraName_ up to date.
  return camera() ? cameraName_ : std::string();
}

// A refused node leaves the current camera as it was. Success only marks the view dirty; the
// caller must still arrange a redraw.
bool View::lookThrough(scene::Node* node) {
  scene::Node* shape = cameraShapeOf(node);
  if (!shape || !shape->inScene) return false;
  camera_ = shape->shared_from_this();
  cameraName_ = transformNameOf(*shape);
  dirty_ = true;
  return true;
}

int View::portWidth() const {
  // renderAt() sets renderSize_ for the length of an offscreen draw, and it overrides the widget's
  // size so the projection matches the target image.
  if (renderSize_) return renderSize_->width();
  return widget_ ? widget_->width() : 0;
}

int View::portHeight() const {
  if (renderSize_) return renderSize_->height();
  return widget_ ? widget_->height() : 0;
}

Projection View::projection() {
  scene::NodePtr c = camera();
  CameraState state;
  if (!c || !readCamera(*c, state)) return Projection();
  return Projection(state, portWidth(), portHeight());
}

void View::draw(QImage& target, bool ornaments) {
  if (legacy_ && legacy_->draw(target, ornaments)) {
    // The gate goes over the frame read back from GL, as over the software drawing.
    if (ornaments) drawResolutionGate(*this, target);
    return;
  }
  target.fill(kBackground);
  // A legacy view that cannot draw in GL (its frame could not be made) shows only its
  // background.
  if (legacy_) return;
  Projection proj = projection();
  if (proj.isValid()) {
    const int h = target.height();
    QPainter p(&target);
    for (const GridLine& l : viewGrid(proj)) {
      QPointF va, vb;
      if (!proj.projectSegment(l.a, l.b, va, vb)) continue;
      p.setPen(QPen(QColor(l.colour), 1.0));
      p.drawLine(Projection::toImage(va.x(), va.y(), h), Projection::toImage(vb.x(), vb.y(), h));
    }
    if (ornaments) {
      // The view axis in the bottom-left corner: where the world axes point on screen.
      const QPointF origin(30.0, h - 30.0);
      const MMatrix& toCamera = proj.worldToCamera();
      const struct {
        MVector axis;
        QRgb colour;
      } axes[] = {{MVector(1, 0, 0), qRgb(220, 40, 40)}, {MVector(0, 1, 0), qRgb(40, 200, 40)},
                  {MVector(0, 0, 1), qRgb(40, 80, 230)}};
      for (const auto& a : axes) {
        // Multiplying a vector ignores the matrix's translation, so only the camera's orientation
        // matters. With an unrotated camera, Y gives (0, 1, 0) and its line runs from (30, h - 30)
        // up to (30, h - 50); the minus sign is there because image y grows downwards.
        MVector v = a.axis * toCamera;
        p.setPen(QPen(QColor(a.colour), 2.0));
        p.drawLine(origin, origin + QPointF(v.x * 20.0, -v.y * 20.0));
      }
    }
    p.end();
  }
  // Reached even without a valid projection, so a view with no camera still gets this pass over
  // its background.
  drawPluginNodes(*this, target);
  if (ornaments) drawResolutionGate(*this, target);
}

MStatus View::pointer(Pointer kind, const QPoint& widgetPos, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers modifiers) {
  // The tool sees the left and middle buttons only; the right one is the view's own.
  if (button != Qt::LeftButton && button != Qt::MiddleButton) return MS::kSuccess;
  const short x = static_cast<short>(widgetPos.x());
  // Tools count y from the bottom row: in a port 100 high, widget y 0 becomes 99 and 99 becomes 0.
  const short y = static_cast<short>(portHeight() - 1 - widgetPos.y());
  int mods = 0;
  if (modifiers & Qt::ShiftModifier) mods |= MEvent::shiftKey;
  if (modifiers & Qt::ControlModifier) mods |= MEvent::controlKey;
  MEvent ev = EventAccess::make(x, y, button == Qt::MiddleButton ? MEvent::kMiddleMouse : MEvent::kLeftMouse, mods);
  EventAccess::setWindowPosition(ev, x, y);
  int others = 0;
  // Lists the held buttons other than the one the event is about. A left drag with the middle
  // button also down gives kMiddleMouse alone.
  if ((held & Qt::LeftButton) && button != Qt::LeftButton) others |= MEvent::kLeftMouse;
  if ((held & Qt::MiddleButton) && button != Qt::MiddleButton) others |= MEvent::kMiddleMouse;
  EventAccess::setHeldButtons(ev, others);

  ToolContexts& tools = session().tools();
  MStatus st;
  if (legacy_) {
    // A legacy view calls the tools' legacy handlers, with no draw manager: their feedback
    // is drawn in GL (XOR) over the view's frame, which a redraw would wipe, so the view
    // is drawn again only when something asked for it.
    switch (kind) {
      case Pointer::Press: st = tools.press(ev); break;
      case Pointer::Drag: st = tools.drag(ev); break;
      case Pointer::Release: st = tools.release(ev); break;
    }
    if (dirty_) render();
    return st;
  }
  ViewFrame frame{cameraPath(), projection()};
  FrameContext context(frame);
  // Each event fills a new set of drawables that replaces the previous feedback whole, so nothing
  // from an earlier drag position lingers.
  auto drawables = std::make_unique<Drawables>();
  switch (kind) {
    case Pointer::Press: st = tools.press(ev, drawables->manager(), context); break;
    case Pointer::Drag: st = tools.drag(ev, drawables->manager(), context); break;
    case Pointer::Release: st = tools.release(ev, drawables->manager(), context); break;
  }
  feedback_ = std::move(drawables);
  // Press and drag feedback is repainted by later renders until replaced; release feedback appears
  // in one render and is then dropped.
  feedbackOnce_ = kind == Pointer::Release;
  render();
  return st;
}

void View::render() {
  // A legacy view in the middle of GL drawing between redraws (a tool's XOR feedback)
  // keeps its frame; it draws again once that drawing ends.
  if (legacy_ && legacy_->active()) {
    dirty_ = true;
    return;
  }
  const int w = portWidth(), h = portHeight();
  // Cleared before drawing, so a request that arrives while draw() runs stays set for the next
  // render.
  dirty_ = false;
  if (w <= 0 || h <= 0) {
    image_ = QImage();
    return;
  }
  if (image_.size() != QSize(w, h)) image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  draw(image_, true);
  if (feedback_) {
    feedback_->paint(image_);
    if (feedbackOnce_) {
      feedback_.reset();
      feedbackOnce_ = false;
    }
  }
  ++renders_;
  if (widget_ && widget_->isVisible()) widget_->update();
}

// Leaves image_ alone and omits tool feedback, which only render() paints.
QImage View::renderAt(int width, int height, bool ornaments) {
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  renderSize_ = QSize(width, height);
  draw(out, ornaments);
  renderSize_.reset();
  return out;
}

// Merges requests: three calls before the event loop runs again give one render. Without a widget,
// only the dirty flag is set.
void View::scheduleRefresh() {
  dirty_ = true;
  if (scheduled_ || !widget_) return;
  scheduled_ = true;
  QTimer::singleShot(0, widget_.data(), [this] {
    scheduled_ = false;
    // While redraws are held the flag stays set, so the next paint or refresh picks the work up.
    if (dirty_ && !ui_.redrawsHeld()) render();
  });
}

// If legacy GL is unavailable, the current renderer and feedback stay as they are, and the reason
// is stored when the caller passed a string for it.
bool View::setRenderer(Renderer renderer, std::string* why) {
  if (renderer == this->renderer()) return true;
  if (renderer == Renderer::Vp2) {
    legacy_.reset();
  } else {
    QString reason;
    if (!legacyGlAvailable(&reason)) {
      if (why) *why = reason.toStdString();
      return false;
    }
    legacy_ = std::make_unique<LegacyView>(*this);
  }
  feedback_.reset();
  scheduleRefresh();
  return true;
}

// Copies the finished GL frame into image_ without drawing the scene again. The gate must be
// redrawn because the copied frame replaces the earlier picture. dirty_ is not touched, so a
// render put off during GL drawing is still due.
void View::legacyFrameDrawn() {
  const int w = portWidth(), h = portHeight();
  if (!legacy_ || w <= 0 || h <= 0) return;
  if (image_.size() != QSize(w, h)) image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  legacy_->readFrame(image_);
  drawResolutionGate(*this, image_);
  if (widget_ && widget_->isVisible()) widget_->update();
}

M3dView View::handle() const { return ViewAccess::make(id_); }

// The handle carries an id, not a pointer, and is looked up in the current Ui on each call. An id
// of zero or no current Ui gives null.
View* ViewAccess::of(const M3dView& v) {
  Ui* ui = Ui::current();
  return ui && v.view_ ? ui->view(v.view_) : nullptr;
}

}  // namespace mqhost::ui
