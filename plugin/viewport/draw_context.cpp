#include "viewport/draw_context.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointF>
#include <QTabletEvent>
#include <QVector>
#include <QWidget>
#include <QtMath>

#include <cmath>

#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MGlobal.h>
#include <maya/MPoint.h>
#include <maya/MQtUtil.h>
#include <maya/MString.h>
#include <maya/MUIDrawManager.h>

#include "core/command_names.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/layer_manager.h"
#include "model/stroke.h"
#include "panels/command_bridge.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"
#include "viewport/input_worker.h"
#include "viewport/xor_feedback.h"

namespace mq {

float mappedTabletPressure(double pressure) {
  float p = float(pressure);
  if (p > 0.5f) {
    const float t = 2.0f * (1.0f - p);
    p = 1.0f - t * t * 0.5f;
  }
  if (p < 0.08f) return 0.0f;
  if (p < 0.15f) return 0.15f;
  if (p > 0.98f) return 1.0f;
  return p;
}

// ---- Input handler ----------------------------------------------------------------------------

DrawContextInputHandler::~DrawContextInputHandler() {
  if (mainWindow_) mainWindow_->removeEventFilter(this);
  if (timeSlider_) timeSlider_->removeEventFilter(this);
  for (const QPointer<QWidget>& view : views_)
    if (view) view->removeEventFilter(this);
}

void DrawContextInputHandler::applyTabletEvent(const QTabletEvent& event) {
  if (event.pressure() == 0.0) return;
  setTabletPressure(mappedTabletPressure(event.pressure()));
  setEraserEndInUse(event.pointerType() == QTabletEvent::Eraser);
}

// The host's time slider, found once; an empty name is asked again next time.
QWidget* DrawContextInputHandler::findTimeSlider() {
  if (timeSlider_) return timeSlider_;
  QString name;
  if (!runCommandString(QStringLiteral("$tempVar = $gPlayBackSlider"), name)) {
    logError("Failed to get time control name");
    return nullptr;
  }
  if (name.isEmpty()) return nullptr;
  timeSlider_ = MQtUtil::findControl(MQtUtil::toMString(name));
  return timeSlider_;
}

void DrawContextInputHandler::EndTextDraw() { finishPendingText(); }

void DrawContextInputHandler::finishPendingText() {
  DrawContext* context = textContext_;
  textContext_ = nullptr;
  if (context) context->finishStroke();
}

void DrawContextInputHandler::installOnActiveView() {
  MStatus st;
  M3dView view = M3dView::active3dView(&st);
  if (!st) return;
  QWidget* widget = view.widget(&st);
  if (!st || !widget) return;
  for (const QPointer<QWidget>& known : views_)
    if (known == widget) return;
  widget->installEventFilter(this);
  views_.append(widget);
}

void DrawContextInputHandler::setEnabled(bool enabled) {
  sizeKey_ = false;
  opacityKey_ = false;
  if (enabled) {
    setTabletPressure(1.0f);
    setEraserEndInUse(false);
    findTimeSlider();
    mainWindow_ = MQtUtil::mainWindow();
    // Installing again moves the filter to the front; it is never there twice.
    if (mainWindow_) mainWindow_->installEventFilter(this);
    if (timeSlider_) timeSlider_->installEventFilter(this);
    for (const QPointer<QWidget>& view : views_)
      if (view) view->removeEventFilter(this);
    views_.clear();
    installOnActiveView();
    finishPendingText();
    enabled_ = true;
    return;
  }
  if (mainWindow_) mainWindow_->removeEventFilter(this);
  if (timeSlider_) timeSlider_->removeEventFilter(this);
  for (const QPointer<QWidget>& view : views_)
    if (view) view->removeEventFilter(this);
  views_.clear();
  finishPendingText();
  enabled_ = false;
}

bool DrawContextInputHandler::handleKey(const QKeyEvent& key) {
  if (key.type() == QEvent::KeyPress) {
    if (key.key() == Qt::Key_Backslash) {
      menuSuppressed_ = true;
      return false;
    }
    if (textContext_) return textContext_->handleTextKey(key);
    if (key.key() == Qt::Key_B) {
      sizeKey_ = true;
      return true;
    }
    if (key.key() == Qt::Key_M) {
      opacityKey_ = true;
      return true;
    }
    return false;
  }
  if (key.type() == QEvent::KeyRelease) {
    if (key.key() == Qt::Key_Backslash) {
      menuSuppressed_ = false;
      return false;
    }
    if (key.key() == Qt::Key_B) {
      sizeKey_ = false;
      return true;
    }
    if (key.key() == Qt::Key_M) {
      opacityKey_ = false;
      return true;
    }
  }
  return false;
}

bool DrawContextInputHandler::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  bool isView = false;
  for (const QPointer<QWidget>& view : views_)
    if (view && view == watched) isView = true;

  if (isView) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
      if (type == QEvent::MouseButtonPress && textContext_) finishPendingText();
      const QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
      if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton &&
          QGuiApplication::keyboardModifiers() == Qt::NoModifier && prefs().drawToolContextMenu && !menuSuppressed_ &&
          uiLinks().showDrawToolMenu) {
        uiLinks().showDrawToolMenu(*this, static_cast<QWidget*>(watched));
        return true;
      }
      return false;
    }
    if (type == QEvent::TabletMove || type == QEvent::TabletPress || type == QEvent::TabletRelease) {
      // Never consumed: the host still makes its mouse events from the tablet's.
      applyTabletEvent(*static_cast<QTabletEvent*>(event));
      return false;
    }
    // The views take Return, Backspace and Escape for the tool's actions before they could
    // reach the main window; typed over a view, keys are read here the same way.
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) return handleKey(*static_cast<QKeyEvent*>(event));
    return false;
  }

  if (watched == mainWindow_ && mainWindow_) {
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) return handleKey(*static_cast<QKeyEvent*>(event));
    return false;
  }

  if (watched == timeSlider_ && timeSlider_ && type == QEvent::MouseButtonPress) {
    const QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton && QGuiApplication::keyboardModifiers() == Qt::NoModifier &&
        prefs().timelineContextMenu && uiLinks().showTimelineFrameMenu) {
      uiLinks().showTimelineFrameMenu(*this);
      return true;
    }
  }
  return false;
}

// ---- Context ----------------------------------------------------------------------------------

DrawContext::DrawContext() {
  setTitleString("Draw Context");
  setImage(":/icons/draw_context_01.png", MPxContext::kImage1);
  setCursor(MCursor::crossHairCursor);
}

DrawContext::~DrawContext() {
  // A context going away mid-stroke (its plug-in unloading) takes its sampling with it.
  if (node_ && !sizeAdjust_ && !opacityAdjust_ && inputHandler_.textContext() != this) ThreadManager::instance().stop();
  if (inputHandler_.textContext() == this) inputHandler_.setTextContext(nullptr);
}

void DrawContext::toolOnSetup(MEvent&) {
  setHelpString("Draw on viewport");
  // Switched on twice before the host is idle (a script choosing the tool, then a drawing
  // tool), or a node made by the script meanwhile: the queued creation finds the node and
  // does nothing, instead of failing with "Node already exists".
  if (!findMasterNode())
    MGlobal::executeCommandOnIdle(MString("if (!`") + kNodeCommand + " -exists`) " + kNodeCommand, false);
  setDrawContextActive(true);
  inputHandler_.setEnabled(true);
}

void DrawContext::toolOffCleanup() {
  // A tool switched off mid-drag gets no release: its stroke ends here, as a release
  // would end it, rather than being sampled on for a tool that is gone.
  if (node_ && (sizeAdjust_ || opacityAdjust_)) {
    sizeAdjust_ = false;
    opacityAdjust_ = false;
    node_ = nullptr;
  } else if (node_ && inputHandler_.textContext() != this) {
    ThreadManager::instance().stop();
    finishStroke();
  }
  setDrawContextActive(false);
  inputHandler_.setEnabled(false);
}

bool DrawContext::strokeStillOpen() const {
  if (!node_ || !stroke_) return false;
  std::shared_ptr<LayerManager> model = node_->layerManager();
  return model && model->CurrentStroke() == stroke_;
}

MStatus DrawContext::doPress(MEvent& event) {
  // A stroke whose release never came (the host lost it) ends here, with what its own
  // press created, before the new one starts.
  if (node_ && !sizeAdjust_ && !opacityAdjust_ && inputHandler_.textContext() != this) {
    ThreadManager::instance().stop();
    finishStroke();
  }
  if (inputHandler_.textContext()) {
    DrawContext* open = inputHandler_.textContext();
    inputHandler_.setTextContext(nullptr);
    open->finishStroke();
  }
  addedLayerIndex_ = -1;
  frameAdded_ = false;
  inputHandler_.setTextContext(nullptr);
  inputHandler_.installOnActiveView();

  sizeAdjust_ = inputHandler_.sizeKey();
  opacityAdjust_ = inputHandler_.opacityKey() && prefs().activeTool != Eraser;

  if (!sizeAdjust_ && !opacityAdjust_) {
    const MEvent::MouseButtonType button = event.mouseButton();
    if (button == MEvent::kLeftMouse) {
      node_ = findMasterNode();
      if (!node_) return MS::kSuccess;
      node_->refreshActiveCamera();
      camera_ = node_->currentCamera();
      if (!node_->checkCanDraw(camera_, addedLayerIndex_, frameAdded_)) {
        node_ = nullptr;
        return MS::kSuccess;
      }
      M3dView view = M3dView::active3dView();
      node_->updateLegacyMapping(view);
      stroke_ = node_->beginStroke(camera_, false);
      ThreadManager::instance().start(view.widget(), node_, stroke_);
    } else if (button == MEvent::kMiddleMouse) {
      BaseNode* node = findMasterNode();
      const QString viewCamera = activeCameraName();
      if (node && viewCamera != node->currentCamera()) {
        const int index = node->activeLayerIndex(viewCamera);
        if (index >= 0) runLayerSetActive(viewCamera, index);
      }
      node_ = nullptr;
    }
    return MS::kSuccess;
  }

  node_ = findMasterNode();
  if (!node_) return MS::kSuccess;
  adjustTool_ = prefs().activeTool;
  adjustStart_ = sizeAdjust_ ? prefs().GetToolSize(adjustTool_) : prefs().GetToolOpacity(adjustTool_);
  short x = 0, y = 0;
  event.getPosition(x, y);
  pressX_ = x;
  pressY_ = y;
  drawPreview(0.0f, true);
  previewShown_ = false;
  drawPreview(adjustedPreviewRadius(), false);
  return MS::kSuccess;
}

MStatus DrawContext::doDrag(MEvent& event) {
  if (!node_) return MS::kSuccess;
  if (!sizeAdjust_ && !opacityAdjust_) {
    node_->refreshActiveView();
    return MS::kSuccess;
  }
  short x = 0, y = 0;
  event.getPosition(x, y);
  const int value = (int(x) - pressX_) / 10 + adjustStart_;
  if (sizeAdjust_)
    prefs().SetToolSize(adjustTool_, value);
  else
    prefs().SetToolOpacity(adjustTool_, value);
  if (previewShown_) drawPreview(previewRadius_, true);
  drawPreview(adjustedPreviewRadius(), false);
  refreshToolOptions();
  return MS::kSuccess;
}

MStatus DrawContext::doRelease(MEvent&) {
  if (!sizeAdjust_ && !opacityAdjust_) {
    if (node_) {
      ThreadManager::instance().finish();
      // The stroke is read only while the model still holds it.
      if (strokeStillOpen() && stroke_->kind == Text) {
        node_->refreshActiveView();
        inputHandler_.setTextContext(this);
      } else {
        finishStroke();
      }
    }
  } else {
    if (previewShown_) drawPreview(previewRadius_, true);
    sizeAdjust_ = false;
    opacityAdjust_ = false;
    node_ = nullptr;
  }
  setTabletPressure(1.0f);
  setEraserEndInUse(false);
  return MS::kSuccess;
}

MStatus DrawContext::doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) {
  drawManager_ = &drawMgr;
  doPress(event);
  drawManager_ = nullptr;
  return MS::kSuccess;
}

MStatus DrawContext::doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) {
  drawManager_ = &drawMgr;
  doDrag(event);
  drawManager_ = nullptr;
  return MS::kSuccess;
}

MStatus DrawContext::doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) {
  drawManager_ = &drawMgr;
  doRelease(event);
  drawManager_ = nullptr;
  return MS::kSuccess;
}

MStatus DrawContext::doEnterRegion(MEvent&) { return MS::kSuccess; }

bool DrawContext::handleTextKey(const QKeyEvent& event) {
  if (!stroke_) return false;
  if (!strokeStillOpen()) {
    // The model let go of the stroke (a scene replaced while typing): nothing to type into.
    node_ = nullptr;
    stroke_ = nullptr;
    if (inputHandler_.textContext() == this) inputHandler_.setTextContext(nullptr);
    return false;
  }
  if (stroke_->kind != Text) return false;
  switch (event.key()) {
    case Qt::Key_Escape:
      finishStroke();
      return true;
    case Qt::Key_Backspace:
      if (stroke_->text.isEmpty()) return true;
      stroke_->text.chop(1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      stroke_->text += QLatin1Char('\n');
      break;
    default:
      stroke_->text += event.text();
      break;
  }
  stroke_->dirty = true;
  node_->refreshActiveView();
  return true;
}

void DrawContext::finishStroke() {
  node_ = nullptr;
  stroke_ = nullptr;
  if (inputHandler_.textContext() == this) inputHandler_.setTextContext(nullptr);
  runStrokeCommit(camera_, addedLayerIndex_, frameAdded_);
}

float DrawContext::adjustedPreviewRadius() const {
  if (!node_) return 1.0f;
  return float(prefs().GetToolSize(adjustTool_)) * 0.5f * node_->imageScale();
}

void DrawContext::drawPreview(float radius, bool erasing) {
  if (drawManager_) {
    if (!erasing) {
      MHWRender::MUIDrawManager& dm = *drawManager_;
      const MPoint centre(pressX_, pressY_);
      const int value = sizeAdjust_ ? prefs().GetToolSize(adjustTool_) : prefs().GetToolOpacity(adjustTool_);
      dm.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
      dm.setColor(MColor(1.0f, 0.0f, 0.0f, 1.0f));
      if (sizeAdjust_) {
        dm.setLineWidth(1.0f);
        dm.circle2d(centre, radius, false);
      }
      dm.text2d(centre, MString(QByteArray::number(value).constData()),
                static_cast<MHWRender::MUIDrawManager::TextAlignment>(2));
      dm.endDrawable();
    }
  } else if (sizeAdjust_ && radius > 0.0f) {
    // XOR: the same circle drawn again takes it off. A circle of no size shows nothing,
    // and a driver lighting the centre pixel for it would leave a dot nothing erases.
    QVector<QPointF> loop;
    loop.reserve(360);
    for (int a = 0; a < 360; ++a) {
      const double rad = qDegreesToRadians(double(a));
      loop.append(QPointF(std::cos(rad) * radius + pressX_, std::sin(rad) * radius + pressY_));
    }
    M3dView view = M3dView::active3dView();
    xorLineLoop(view, loop);
  }
  previewRadius_ = radius;
  previewShown_ = !previewShown_;
}

// ---- Context command --------------------------------------------------------------------------

void* DrawContextCommand::creator() { return new DrawContextCommand(); }

MPxContext* DrawContextCommand::makeObj() { return new DrawContext(); }

}  // namespace mq
