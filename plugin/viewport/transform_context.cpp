/*
 * Lets the user pick a rectangle in a Maya view and move, rotate, scale, flip, cut, copy or paste
 * the pixels inside it. A press starts an operation and records its view, camera and frame; drags
 * shape the box, and completeAction turns it into a pending transform stroke. Later drags rewrite
 * that stroke's parameters, and a second completeAction commits it or, if camera or frame no
 * longer match, reverts it. A separate event filter opens the context menu and forwards its
 * entries to the same steps. An empty camera_ means no operation has begun, and setup must revert
 * leftovers before clearing it.
 */
#include "viewport/transform_context.h"

#include <memory>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointF>
#include <QTransform>
#include <QWidget>

#include <maya/MColor.h>
#include <maya/MCursor.h>
#include <maya/MPoint.h>
#include <maya/MQtUtil.h>
#include <maya/MUIDrawManager.h>

#include "core/command_names.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/layer.h"
#include "model/layer_manager.h"
#include "model/stroke.h"
#include "panels/command_bridge.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"
#include "viewport/xor_feedback.h"

namespace mq {

namespace {

// Scale steps are added at every drag event, so holding the pointer to one side keeps
// scaling, faster the farther it is from the press.
constexpr float kScaleStep = 0.0001f;
constexpr float kMinScale = 0.1f;

// The command is wrapped in evalDeferred so that it runs once Maya is idle, after the calling
// event handler has returned, not while a method of this context is still on the stack.
void sendUtilDeferred(const char* flag) {
  runCommand(QStringLiteral("evalDeferred(\"%1 %2\")").arg(QLatin1String(kUtilCommand), QLatin1String(flag)));
}

QPoint eventPosition(const MEvent& event) {
  short x = 0, y = 0;
  event.getPosition(x, y);
  return QPoint(x, y);
}

}  // namespace

// ---- Input handler ---------------------------------------------------------------------

TransformContextInputHandler::TransformContextInputHandler() = default;

TransformContextInputHandler::~TransformContextInputHandler() { disable(); }

void TransformContextInputHandler::enable(TransformContext* context) {
  // Filters from an earlier enable go first. The call also clears context_, so the new context can
  // only be stored after it.
  disable();
  context_ = context;
  if (QWidget* window = MQtUtil::mainWindow()) {
    window->installEventFilter(this);
    mainWindow_ = window;
  }
  installOnActiveView();
}

void TransformContextInputHandler::disable() {
  if (mainWindow_) mainWindow_->removeEventFilter(this);
  mainWindow_.clear();
  // The views are held as guarded pointers because a panel can be closed while the tool is on; its
  // entry then reads null and is skipped.
  for (const QPointer<QWidget>& view : views_)
    if (view) view->removeEventFilter(this);
  views_.clear();
  context_ = nullptr;
  // With the filters gone, a release of the backslash key would be missed, and a flag left set
  // would keep the menu away the next time the tool is used.
  menuSuppressed_ = false;
}

// Runs at enable and again at every press, so a view that became active later gets its filter at
// the first press in it. The isFiltering test keeps a widget from being listed twice.
void TransformContextInputHandler::installOnActiveView() {
  MStatus st;
  M3dView view = M3dView::active3dView(&st);
  if (!st) return;
  QWidget* widget = view.widget(&st);
  if (!st || !widget || isFiltering(widget)) return;
  widget->installEventFilter(this);
  views_.append(widget);
}

bool TransformContextInputHandler::isFiltering(const QWidget* widget) const {
  for (const QPointer<QWidget>& view : views_)
    if (view == widget) return true;
  return false;
}

// Two kinds of widget report here. The main window only tells whether backslash is held, and its
// events always travel on. A filtered view can open the menu on a plain right press, and that
// press alone is swallowed, so navigation and other clicks still reach the view.
bool TransformContextInputHandler::eventFilter(QObject* watched, QEvent* event) {
  QWidget* widget = qobject_cast<QWidget*>(watched);
  if (widget && widget == mainWindow_) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Backslash) menuSuppressed_ = event->type() == QEvent::KeyPress;
    }
    return false;
  }
  if (widget && isFiltering(widget) && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton && QGuiApplication::keyboardModifiers() == Qt::NoModifier &&
        !menuSuppressed_ && prefs().transformToolContextMenu && context_) {
      // Stored before the menu is shown, since the paste entries read it. It is in Qt widget
      // coordinates, with y running down; pasteAt converts it.
      menuPos_ = mouse->pos();
      // The click belongs to the menu once there is one to show.
      if (uiLinks().showTransformContextMenu) {
        uiLinks().showTransformContextMenu(*this);
        return true;
      }
    }
  }
  return false;
}

// This and the forwarders below do nothing once disable has cleared context_, so a menu entry
// chosen after the tool was switched off has no effect.
void TransformContextInputHandler::Transform() {
  if (context_) context_->Transform();
}
void TransformContextInputHandler::TransformCopy() {
  if (context_) context_->TransformCopy();
}
void TransformContextInputHandler::FlipHorizontal() {
  if (context_) context_->FlipHorizontal();
}
void TransformContextInputHandler::FlipVertical() {
  if (context_) context_->FlipVertical();
}
void TransformContextInputHandler::Cut() {
  if (context_) context_->Cut();
}
void TransformContextInputHandler::Copy() {
  if (context_) context_->Copy();
}
void TransformContextInputHandler::Paste() {
  if (context_) context_->Paste(menuPos_);
}
void TransformContextInputHandler::PasteAndTransform() {
  if (context_) context_->PasteAndTransform(menuPos_);
}
void TransformContextInputHandler::Apply() {
  if (context_) context_->Apply();
}
void TransformContextInputHandler::Revert() {
  if (context_) context_->Revert();
}
void TransformContextInputHandler::Cancel() {
  if (context_) context_->Cancel();
}

// ---- Context -----------------------------------------------------------------------------

const char* const TransformContext::kSelectingHelp =
    "Select region to transform and press Enter. No selection will apply transform to entire image.";
const char* const TransformContext::kTransformingHelp =
    "Translate(LMB)  Rotate(Shift+LMB)  Scale(MMB)  Apply Changes(Enter)  Revert(Backspace)  Cancel(ESC)";
const char* const TransformContext::kImage = ":/icons/transform_context_01.png";

TransformContext::TransformContext() {
  setImage(kImage, MPxContext::kImage1);
  setCursor(MCursor::editCursor);
}

TransformContext::~TransformContext() {
  // A context deleted while it is the tool (its plug-in going away) must not leave the
  // node module calling into it.
  if (inputHandler_.context() == this) uiLinks().transformContextDeleteAction = nullptr;
}

void TransformContext::setModeHelp() { setHelpString(mode_ == Transforming ? kTransformingHelp : kSelectingHelp); }

// Compares with the camera recorded by begin, not with the view: another panel looking through the
// same camera counts as the same.
bool TransformContext::sameCamera() const { return activeCameraName() == camera_; }

void TransformContext::toolOnSetup(MEvent&) {
  inputHandler_.enable(this);
  // A leftover is taken back while its camera is still known.
  revert();
  mode_ = Selecting;
  // An empty name marks that no operation has begun: timeChanged then ignores frame changes, and
  // completeAction and the menu entries know to call begin themselves.
  camera_.clear();
  for (QPoint& c : corners_) c = QPoint();
  copySelection_ = false;
  legacyBoxShown_ = false;
  for (QPoint& c : legacyBox_) c = QPoint();
  uiLinks().transformContextDeleteAction = [this] { timeChanged(); };
  if (BaseNode* node = findMasterNode()) node->clearTransformQuad();
  setModeHelp();
}

void TransformContext::toolOffCleanup() {
  uiLinks().transformContextDeleteAction = nullptr;
  revert();
  inputHandler_.disable();
  if (BaseNode* node = findMasterNode()) node->clearTransformQuad();
}

// Starts an operation: clears what the last one left, then records frame, view, camera and layer.
// False means refused, with invalid_ set so that drags are ignored and the release reverts.
// Without a master node it returns true and records nothing, which is why callers look the node up
// again.
bool TransformContext::begin(bool paste) {
  BaseNode* node = findMasterNode();
  if (!node) return true;
  flipH_ = flipV_ = false;
  invalid_ = false;
  cutSelection_ = copySelection_ = false;
  pasteSelection_ = paste;
  for (QPoint& c : corners_) c = QPoint();
  addedLayerIndex_ = -1;
  frameAdded_ = false;

  startFrame_ = currentFrame();
  view_ = M3dView::active3dView();
  camera_ = activeCameraName();

  if (paste) {
    if (!node->checkCanDraw(camera_, addedLayerIndex_, frameAdded_)) {
      invalid_ = true;
      return false;
    }
    // Kept so that revert can take away exactly the frame this paste added, even if the current
    // time has changed by then.
    if (frameAdded_) frameTime_ = currentTime();
  }
  layerIndex_ = node->activeLayerIndex(camera_);
  if (layerIndex_ < 0) {
    invalid_ = true;
    return false;
  }
  // The camera becomes current through the layer command, so undo sees the switch.
  if (node->currentCamera() != camera_) {
    node->clearTransformQuad();
    runLayerSetActive(camera_, layerIndex_);
  }
  return true;
}

// Reorders the corners so that 0 is upper left, 1 lower left, 2 lower right and 3 upper right,
// with y running up. A press at (300,100) dragged to (120,260) gives (300,100), (300,260),
// (120,260), (120,100); the x swap and then the y swap make it (120,260), (120,100), (300,100),
// (300,260). Corners already in order are left alone, so repeated calls do no harm.
void TransformContext::normaliseCorners() {
  QPoint* c = corners_;
  if (c[2].x() < c[0].x()) {
    const int lo = c[2].x(), hi = c[0].x();
    c[0].setX(lo);
    c[1].setX(lo);
    c[2].setX(hi);
    c[3].setX(hi);
  }
  if (c[0].y() < c[1].y()) {
    const int hi = c[1].y(), lo = c[0].y();
    c[0].setY(hi);
    c[3].setY(hi);
    c[1].setY(lo);
    c[2].setY(lo);
  }
}

// ---- Pointer ----------------------------------------------------------------------------

MStatus TransformContext::doPress(MEvent& event) {
  inputHandler_.installOnActiveView();
  if (!findMasterNode()) return MS::kFailure;
  const QPoint p = eventPosition(event);
  if (mode_ == Selecting) {
    // The last selection box is still on the screen in a legacy view. It has to be erased before
    // begin replaces view_, because the XOR drawing goes to that view.
    if (legacyBoxShown_ && !drawManager_) xorLegacyBox();
    legacyBoxShown_ = false;
    if (!begin(false)) return MS::kFailure;
    for (QPoint& c : corners_) c = p;
    drawBox(corners_[0], corners_[1], corners_[2], corners_[3]);
    return MS::kSuccess;
  }
  // The operation belongs to one camera and one frame. A press elsewhere marks it invalid, and the
  // release that follows reverts it.
  if (!sameCamera() || currentFrame() != startFrame_) invalid_ = true;
  translating_ = rotating_ = scaling_ = false;
  MStatus st;
  const MEvent::MouseButtonType button = event.mouseButton(&st);
  if (st && button == MEvent::kLeftMouse) {
    if (event.isModifierShift()) {
      rotating_ = true;
      // The origin has the current angle taken off, so a new drag carries on from it. With 30
      // degrees set, a press at x 200 stores 170, and dragging to 210 gives 40: one degree a
      // pixel.
      rotationOrigin_ = p.x() - rotation_;
    } else {
      translating_ = true;
      // Same idea as for the rotation: with an offset of 50 in x, a press at 400 stores 350, and
      // moving to 410 gives 60, with no jump at the press.
      dragOrigin_ = p - viewOffset_;
    }
  } else if (st && button == MEvent::kMiddleMouse) {
    scaling_ = true;
    scaleOriginX_ = p.x() - scaleX_;
    scaleOriginY_ = p.y() - scaleY_;
  }
  return MS::kSuccess;
}

MStatus TransformContext::doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                  const MHWRender::MFrameContext&) {
  // Set only while this event is handled. A null pointer is what sends drawBox and doDrag down the
  // legacy path, so it must be cleared again before returning.
  drawManager_ = &drawMgr;
  doPress(event);
  if (mode_ == Selecting)
    if (BaseNode* node = findMasterNode()) node->clearTransformQuad();
  drawManager_ = nullptr;
  return MS::kSuccess;
}

MStatus TransformContext::doDrag(MEvent& event) {
  if (invalid_) return MS::kSuccess;
  BaseNode* node = findMasterNode();
  if (!node) return MS::kSuccess;
  const QPoint p = eventPosition(event);
  if (mode_ == Selecting) {
    // The press has already drawn a box, so in a legacy view each selecting drag first erases the
    // box on the screen and then draws the new one.
    if (!drawManager_) xorLegacyBox();
    // Corner 0 stays at the press and corner 2 follows the pointer; corner 3 shares its x and
    // corner 1 its y, which keeps the box upright.
    corners_[2].setX(p.x());
    corners_[3].setX(p.x());
    corners_[1].setY(p.y());
    corners_[2].setY(p.y());
    drawBox(corners_[0], corners_[1], corners_[2], corners_[3]);
    if (!drawManager_) legacyBoxShown_ = true;
    return MS::kSuccess;
  }
  if (!sameCamera()) return MS::kSuccess;
  if (translating_) {
    viewOffset_ = p - dragOrigin_;
    // Both ends are mapped to the image and the whole distance is taken anew at each event, so
    // rounding in the mapping does not add up over a long drag.
    imageOffset_ = node->viewToImage(p) - node->viewToImage(dragOrigin_);
  } else if (rotating_) {
    rotation_ = p.x() - rotationOrigin_;
  } else if (scaling_) {
    // The distance includes the scale held at the press. At scale 1, a press at x 500 stores 499;
    // an event at 600 adds 101 * 0.0001, giving 1.0101, and a second event at the same place gives
    // 1.0202.
    scaleX_ += (p.x() - scaleOriginX_) * kScaleStep;
    if (event.isModifierShift())
      scaleY_ += (p.y() - scaleOriginY_) * kScaleStep;
    else
      scaleY_ = scaleX_;
    // The lower limit keeps both factors positive. A negative scale means a flip, and
    // pushParameters adds that sign from the flip flags alone.
    if (scaleX_ <= kMinScale) scaleX_ = kMinScale;
    if (scaleY_ <= kMinScale) scaleY_ = kMinScale;
  } else {
    return MS::kSuccess;
  }
  pushParameters();
  drawTransformedOutline();
  return MS::kSuccess;
}

MStatus TransformContext::doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                 const MHWRender::MFrameContext&) {
  drawManager_ = &drawMgr;
  doDrag(event);
  drawManager_ = nullptr;
  return MS::kSuccess;
}

MStatus TransformContext::doRelease(MEvent&) {
  if (invalid_) {
    deleteAction();
    return MS::kFailure;
  }
  if (mode_ == Transforming) return sameCamera() ? MS::kSuccess : MS::kFailure;
  normaliseCorners();
  return MS::kSuccess;
}

MStatus TransformContext::doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                    const MHWRender::MFrameContext&) {
  // Tested before the shared release is called: that one would revert and clear the outline, and
  // the code below would then set the outline again.
  if (invalid_) {
    deleteAction();
    return MS::kFailure;
  }
  drawManager_ = &drawMgr;
  doRelease(event);
  if (mode_ == Selecting) {
    if (BaseNode* node = findMasterNode()) setSelectionOutline(*node);
  } else {
    drawTransformedOutline();
  }
  drawManager_ = nullptr;
  return MS::kSuccess;
}

MStatus TransformContext::doEnterRegion(MEvent&) {
  setModeHelp();
  return MS::kSuccess;
}

MStatus TransformContext::helpStateHasChanged(MEvent&) {
  setModeHelp();
  return MS::kSuccess;
}

// ---- Keys -------------------------------------------------------------------------------

void TransformContext::deleteAction() {
  // The stroke is taken back at once, while the tool restart is only queued. In between the
  // context still stands in its old mode, so completeAction has to cope with finding no stroke.
  revert();
  if (BaseNode* node = findMasterNode()) node->clearTransformQuad();
  sendUtilDeferred("-transform");
}

void TransformContext::timeChanged() {
  // The host reports the time set again to the frame already shown as a change too; only
  // another frame than the one the operation began on ends it.
  if (camera_.isEmpty() || currentFrame() == startFrame_) return;
  deleteAction();
}

void TransformContext::abortAction() {
  revert();
  if (BaseNode* node = findMasterNode()) node->clearTransformQuad();
  sendUtilDeferred("-draw");
}

// Works in two stages chosen by mode_. While selecting, it turns the box into a pending transform
// stroke and switches to Transforming; called again, it commits or reverts that stroke. Cut and a
// plain paste rely on this by calling it twice. The second stage leaves mode_ as it is;
// toolOnSetup sets it back to Selecting.
void TransformContext::completeAction() {
  if (mode_ == Selecting) {
    if (camera_.isEmpty()) begin(false);
    normaliseCorners();
    imageOffset_ = viewOffset_ = QPoint();
    rotation_ = 0.0f;
    scaleX_ = scaleY_ = 1.0f;
    translating_ = rotating_ = scaling_ = false;
    dragOrigin_ = QPoint();
    rotationOrigin_ = scaleOriginX_ = scaleOriginY_ = 0.0f;
    if (BaseNode* node = findMasterNode()) {
      if (Stroke* stroke = node->beginStroke(camera_, true)) {
        // The kind is how later steps recognise their own stroke: pushParameters and the commit
        // both refuse a current stroke of another kind.
        stroke->kind = kSelectionTransformKind;
        // A click (or no press at all) selects the whole image.
        if (corners_[0] != corners_[2] || pasteSelection_)
          stroke->selectionRect = QRect(node->viewToImage(corners_[0]), node->viewToImage(corners_[2]));
        else
          stroke->selectionRect = QRect(QPoint(0, 0), QPoint(kImageSide - 1, kImageSide - 1));
        stroke->hasSelection = true;
        stroke->discardSelection = cutSelection_;
        stroke->copySelection = copySelection_;
        stroke->pasteSelection = pasteSelection_;
        stroke->dirty = true;
        // This refresh happens with the selection flags still set. The first pushParameters clears
        // hasSelection and pasteSelection, and from then on only the offsets, angle and scales
        // change.
        node->refreshActiveView();
      }
    }
    drawBox(corners_[0], corners_[1], corners_[2], corners_[3]);
    mode_ = Transforming;
    setModeHelp();
    return;
  }

  BaseNode* node = findMasterNode();
  // A result made for another camera or frame is not applied where the user now looks.
  const bool stale = invalid_ || !sameCamera() || currentFrame() != startFrame_;
  // Nothing left to apply (a frame change reverted it and the restart has not run yet, or
  // the scene was replaced): no stroke command, which would only fail.
  std::shared_ptr<LayerManager> model = node ? node->layerManager() : nullptr;
  const Stroke* pending = model ? model->CurrentStroke() : nullptr;
  const bool nothingPending = !pending || pending->kind != kSelectionTransformKind;
  // Pending points into the model, so everything needed from it is worked out before this
  // reference is let go. Nothing here then holds the model during the revert or the commit
  // command.
  model.reset();
  if (stale || !node || nothingPending)
    revert();
  else
    runStrokeCommit(camera_, addedLayerIndex_, frameAdded_);
  cutSelection_ = copySelection_ = pasteSelection_ = false;
  // After a commit the added layer and frame belong to the image. Left set, these two would make
  // the revert in the next toolOnSetup remove them again.
  addedLayerIndex_ = -1;
  frameAdded_ = false;
  if (node) node->clearTransformQuad();
  sendUtilDeferred("-transform");
}

// ---- Parameters and outline -------------------------------------------------------------

void TransformContext::pushParameters() {
  BaseNode* node = findMasterNode();
  if (!node) return;
  std::shared_ptr<LayerManager> model = node->layerManager();
  // Only the transform stroke this context began takes the parameters; asking the model
  // to begin one here would start a freehand stroke when there is none.
  Stroke* stroke = model ? model->CurrentStroke() : nullptr;
  // The camera is compared as well as the kind, so parameters never land on a transform stroke
  // begun for another camera.
  if (!stroke || stroke->kind != kSelectionTransformKind || model->StrokeCamera() != camera_) return;
  stroke->offsetX = imageOffset_.x();
  stroke->offsetY = imageOffset_.y();
  stroke->rotation = rotation_;
  // The flip lives only in the sign sent to the stroke. The scale members stay positive, so the
  // lower limit and the outline need not know about flips.
  stroke->scaleX = flipH_ ? -double(scaleX_) : double(scaleX_);
  stroke->scaleY = flipV_ ? -double(scaleY_) : double(scaleY_);
  stroke->hasSelection = false;
  stroke->pasteSelection = false;
  stroke->dirty = true;
  model.reset();
  node->refreshActiveView();
}

void TransformContext::drawTransformedOutline() {
  const QPoint centre((corners_[0].x() + corners_[2].x()) / 2, (corners_[1].y() + corners_[0].y()) / 2);
  // View y runs upwards, so the image's clockwise rotation is negative here. Flips are
  // not shown.
  QTransform t;
  // QTransform applies the last call first: a corner is moved so that the centre is the origin,
  // scaled, rotated and moved back. With x from 120 to 300 and y from 100 to 260 the centre is
  // (210,180), and at scale 2 without rotation corner (120,260) lands on (30,340). The view offset
  // is added after that, so it is neither scaled nor turned.
  t.translate(centre.x(), centre.y());
  t.rotate(-rotation_);
  t.scale(scaleX_, scaleY_);
  t.translate(-centre.x(), -centre.y());
  QPoint m[4];
  for (int i = 0; i < 4; ++i) m[i] = t.map(corners_[i]);
  drawBox(m[0] + viewOffset_, m[1] + viewOffset_, m[2] + viewOffset_, m[3] + viewOffset_);
  if (!drawManager_) return;
  if (BaseNode* node = findMasterNode()) {
    // The same one-pixel shift as in setSelectionOutline, so the outline does not jump when a
    // selection turns into a transform.
    const QPoint shift = viewOffset_ + QPoint(1, 1);
    node->setTransformQuad(camera_, m[0] + shift, m[1] + shift, m[2] + shift, m[3] + shift);
  }
}

// Viewport 2.0: red lines queued on the event's draw manager. Legacy views: white lines
// XOR-ed onto the frame of the operation's view, so that drawing the same box again
// erases it.
void TransformContext::drawBox(const QPoint& p0, const QPoint& p1, const QPoint& p2, const QPoint& p3) {
  if (!drawManager_) {
    // The erase repeats these points as they are, not the corners normalised since: a
    // loop run the other way may light other pixels at its ends.
    legacyBox_[0] = p0;
    legacyBox_[1] = p1;
    legacyBox_[2] = p2;
    legacyBox_[3] = p3;
    xorLegacyBox();
    return;
  }
  MHWRender::MUIDrawManager& dm = *drawManager_;
  dm.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
  dm.setLineWidth(1.0f);
  dm.setColor(MColor(1.0f, 0.0f, 0.0f, 1.0f));
  const QPoint p[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 4; ++i) {
    const QPoint& a = p[i];
    const QPoint& b = p[(i + 1) % 4];
    dm.line2d(MPoint(a.x(), a.y()), MPoint(b.x(), b.y()));
  }
  dm.endDrawable();
}

// Drawing the stored points a second time restores the pixels below, so the same call both shows
// and erases. It uses the view recorded by begin, not the one active now.
void TransformContext::xorLegacyBox() {
  xorLineLoop(view_, {QPointF(legacyBox_[0]), QPointF(legacyBox_[1]), QPointF(legacyBox_[2]), QPointF(legacyBox_[3])});
}

void TransformContext::setSelectionOutline(BaseNode& node) {
  const QPoint one(1, 1);
  node.setTransformQuad(camera_, corners_[0] + one, corners_[1] + one, corners_[2] + one, corners_[3] + one);
}

// Undoes whatever the operation has added. The stroke goes first, then the frame, then the layer:
// the frame is looked up through the active layer, which the last step may remove. Clearing the
// two markers at the end makes a second call harmless to frames and layers, and several paths do
// call it twice.
void TransformContext::revert() {
  if (BaseNode* node = findMasterNode()) {
    node->cancelStroke();
    if (frameAdded_) {
      if (Layer* layer = node->activeLayer(camera_)) {
        // The two layer states keep their frame under different times: an animated layer at the
        // time noted by begin, a static one at the default time from the preferences, read in the
        // current UI unit.
        if (layer->State() == Anim)
          node->takeFrame(camera_, frameTime_);
        else if (layer->State() == Static)
          node->takeFrame(camera_, MTime(prefs().defaultStaticFrameTime, MTime::uiUnit()));
      }
    }
    if (addedLayerIndex_ >= 0) node->takeLayer(camera_, addedLayerIndex_);
    node->setLayerDirty(camera_, layerIndex_);
  }
  frameAdded_ = false;
  addedLayerIndex_ = -1;
}

// ---- Menu operations --------------------------------------------------------------------

void TransformContext::Transform() {
  if (camera_.isEmpty()) begin(false);
  copySelection_ = false;
  completeAction();
}

void TransformContext::TransformCopy() {
  if (camera_.isEmpty()) begin(false);
  // Set after begin, which clears the flag. If begin were left to completeAction, the copy request
  // would be lost.
  copySelection_ = true;
  completeAction();
}

void TransformContext::FlipHorizontal() {
  // A second flip undoes the first. With no transform stroke pending, only the flag changes, since
  // pushParameters finds nothing to write to.
  flipH_ = !flipH_;
  pushParameters();
}

void TransformContext::FlipVertical() {
  flipV_ = !flipV_;
  pushParameters();
}

void TransformContext::Cut() {
  if (camera_.isEmpty()) begin(false);
  cutSelection_ = true;
  copySelection_ = true;
  // The first call puts the selection into a stroke and normalises the corners, which the
  // rectangle below depends on; the second commits the cut.
  completeAction();
  // QRect wants the smaller y as its top, while corner 0 has the larger one, so the y values are
  // crossed over. Corners (120,260) and (300,100) give a rectangle from (120,100) to (300,260);
  // uncrossed it would be invalid and canPaste would refuse it.
  clipRect_ = QRect(QPoint(corners_[0].x(), corners_[2].y()), QPoint(corners_[2].x(), corners_[0].y()));
  completeAction();
}

void TransformContext::Copy() {
  if (camera_.isEmpty()) begin(false);
  copySelection_ = true;
  completeAction();
  clipRect_ = QRect(QPoint(corners_[0].x(), corners_[2].y()), QPoint(corners_[2].x(), corners_[0].y()));
  // Reverting leaves the image as it was; the layer model keeps the clipboard.
  deleteAction();
}

// Both halves of a clip are needed: its size in view pixels, kept by this context across tool
// restarts, and the pixels, kept on the node's side.
bool TransformContext::canPaste() const {
  BaseNode* node = findMasterNode();
  return node && clipRect_.isValid() && node->hasSelectionClip();
}

void TransformContext::Paste(const QPoint& menuPos) { pasteAt(menuPos, true); }

void TransformContext::PasteAndTransform(const QPoint& menuPos) { pasteAt(menuPos, false); }

void TransformContext::pasteAt(const QPoint& menuPos, bool commit) {
  if (!canPaste()) return;
  // The drawing gate's refusal has been reported; nothing is pasted.
  if (!begin(true)) return;
  const int w = clipRect_.width(), h = clipRect_.height();
  // Needs the view that begin has just recorded. The menu's y runs down and the view's runs up:
  // with a port 800 high, a click at (50,200) and a clip of 180 by 160, corner 0 is (50,440) and
  // corner 2 (230,600), so the clip's upper left corner sits on the click. Corner 0 is the lower
  // left one here until completeAction normalises the order.
  const QPoint c0(menuPos.x(), view_.portHeight() - menuPos.y() - h);
  const QPoint c2(c0.x() + w, c0.y() + h);
  corners_[0] = c0;
  corners_[1] = QPoint(c0.x(), c2.y());
  corners_[2] = c2;
  corners_[3] = QPoint(c2.x(), c0.y());
  completeAction();
  // A plain paste is committed at once by the second call. Otherwise the stroke stays pending and
  // the box is outlined, ready to be dragged.
  if (commit) {
    completeAction();
  } else if (BaseNode* node = findMasterNode()) {
    setSelectionOutline(*node);
  }
}

void TransformContext::Apply() { completeAction(); }
void TransformContext::Revert() { deleteAction(); }
void TransformContext::Cancel() { abortAction(); }

// ---- Command ----------------------------------------------------------------------------

void* TransformContextCommand::creator() { return new TransformContextCommand; }

MPxContext* TransformContextCommand::makeObj() { return new TransformContext; }

}  // namespace mq
