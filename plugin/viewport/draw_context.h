// The drawing tool of the 3-D views ("kwMqDrawCtx"). A left press checks that the active
// layer may be drawn on (making the first layer or the missing frame on the way), begins a
// stroke on the model and starts the pointer sampling; the release commits the stroke with
// one undoable kwMarquillStroke line, or leaves a text stroke open for typing. With B or M
// held a drag changes the tool's size or opacity instead, with a preview circle.
//
// The release is part of the stroke: the pointer's position there ends it (see
// input_worker.h), so a tap leaves a dot and a text click its anchor.
//
// The input handler watches Qt events the host's context interface does not carry: the
// tablet's pressure and eraser end over the views, the B, M and backslash keys and the
// typed text at the main window, and right clicks for the views' and the time slider's
// menus.
//
// Where the first platform's behaviour did not carry over:
// - The Viewport 2.0 draw manager of an event starts empty, so the preview is queued only
//   when it is shown; the redraws that erase the legacy XOR circle queue nothing.
// - The legacy preview circle is XOR-drawn over the view's frame, and the press's circle
//   of radius 0 is not drawn at all: it would show nothing, or a dot no later draw erases.
// - A press while a text stroke is still open (one that did not pass through the view's
//   event filter) finishes that text first, as a press in a view does; a press while a
//   stroke is still being drawn (its release lost) commits that stroke first, so what its
//   own press created goes with its undo.
// - Switching the tool on or off forgets both adjustment keys, not only B: a key released
//   while the tool was off would otherwise turn every press into an adjustment.
// - A tool switched off in the middle of a drag commits the stroke drawn so far (there
//   will be no release for it), instead of leaving the sampler running.
// - The node creation queued at switch-on runs only if there is still no node when the host
//   gets to it: switching on twice in one script queues it twice.
// - Keys typed over a view are read as at the main window: the views take Return,
//   Backspace and Escape for the tool's own actions, so they would never reach it.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include "core/command_names.h"

class QKeyEvent;
class QTabletEvent;
class QWidget;

namespace mq {

class BaseNode;
class DrawContext;
struct Stroke;

// The tablet pressure a stylus pressure p gives: a soft knee above 0.5 (0.5 and 1.0 stay),
// then 0 below 0.08, at least 0.15, 1.0 above 0.98. Single precision.
float mappedTabletPressure(double p);

class DrawContextInputHandler : public QObject {
  Q_OBJECT

 public:
  DrawContextInputHandler() = default;
  ~DrawContextInputHandler() override;

  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  void installOnActiveView();

  DrawContext* textContext() const { return textContext_; }
  void setTextContext(DrawContext* context) { textContext_ = context; }
  bool sizeKey() const { return sizeKey_; }
  bool opacityKey() const { return opacityKey_; }
  bool menuSuppressed() const { return menuSuppressed_; }
  int viewCount() const { return views_.size(); }

  // The shared tablet values from one tablet event (nothing for pressure 0).
  static void applyTabletEvent(const QTabletEvent& event);

 // The camera of the view the draw-tool menu was opened in (its layer items act on it).
  const QString& menuCamera() const { return menuCamera_; }
  void setMenuCamera(const QString& camera) { menuCamera_ = camera; }

 public slots:
  // Finishes the open text stroke, if any (for the menus).
  void EndTextDraw();
  // The right-click menus' items (context_menus.cpp).
  void SetActiveLayer();  // the triggering action's data is the layer index
  void TransformTool();
  void SetPencilTool();
  void SetBrushTool();
  void SetEraserTool();
  void SetTextTool();
  void SetLineTool();
  void SetArrowTool();
  void SetEllipseTool();
  void SetRectangleTool();
  void NewLayer();
  void LayerProperties();
  void InsertFrame();
  void DuplicateFrame();
  void DeleteFrame();
  void CutFrame();
  void CopyFrame();
  void PasteFrame();
  void ClearFrame();
  void StepForward();
  void StepBack();
  void ToggleGhostPrevious();
  void ToggleGhostNext();
  void GhostingSettings();
  void ShowToolbox();
  void ShowToolOptions();
  void ShowLayerManager();
  void ShowRetimingTool();
  void ShowColorPalette();
  void SetTimelineDisplayOn();
  void SetTimelineDisplaySelectionContext();
  void SetTimelineDisplayOff();
  void DeleteActiveLayer();
  void DeleteActiveCameraLayers();
  void ClearAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finishPendingText();
  QWidget* findTimeSlider();
  // The B, M and backslash keys and typing into an open text; true when it took the key.
  bool handleKey(const QKeyEvent& key);

  bool enabled_ = false;
  QList<QPointer<QWidget>> views_;
  DrawContext* textContext_ = nullptr;
  bool menuSuppressed_ = false;
  bool sizeKey_ = false;
  bool opacityKey_ = false;
  QPointer<QWidget> timeSlider_;
  QPointer<QWidget> mainWindow_;
  QString menuCamera_;
};

class DrawContext : public MPxContext {
 public:
  DrawContext();
  ~DrawContext() override;

  void toolOnSetup(MEvent& event) override;
  void toolOffCleanup() override;
  MStatus doPress(MEvent& event) override;
  MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
  MStatus doRelease(MEvent& event) override;
  MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
  MStatus doDrag(MEvent& event) override;
  MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
  MStatus doEnterRegion(MEvent& event) override;

  // Typing into the open text stroke; true when the key was used (the host must not see it).
  bool handleTextKey(const QKeyEvent& event);
  // Ends the open stroke and sends its stroke command.
  void finishStroke();

  DrawContextInputHandler& inputHandler() { return inputHandler_; }
  bool isIdle() const { return node_ == nullptr; }
  Stroke* stroke() const { return stroke_; }
  bool isPreviewShown() const { return previewShown_; }
  float previewRadius() const { return previewRadius_; }

 private:
  float adjustedPreviewRadius() const;
  void drawPreview(float radius, bool erasing);
  bool strokeStillOpen() const;

  BaseNode* node_ = nullptr;
  Stroke* stroke_ = nullptr;
  DrawContextInputHandler inputHandler_;
  MHWRender::MUIDrawManager* drawManager_ = nullptr;
  QString camera_;
  int addedLayerIndex_ = -1;
  bool frameAdded_ = false;
  bool sizeAdjust_ = false;
  bool opacityAdjust_ = false;
  int adjustTool_ = 0;
  int adjustStart_ = 0;
  int pressX_ = 0, pressY_ = 0;
  bool previewShown_ = false;
  float previewRadius_ = 0.0f;
};

class DrawContextCommand : public MPxContextCommand {
 public:
  static constexpr const char* kName = kDrawContext;
  static void* creator();
  MPxContext* makeObj() override;
};

}  // namespace mq
