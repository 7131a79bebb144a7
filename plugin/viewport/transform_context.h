// The transform tool: a rectangle spanned in a view is lifted out of the active layer's
// drawing and moved (left drag), rotated (Shift + left drag) and scaled (middle drag),
// flipped, cut, copied or pasted. The pixel work is the layer model's transform stroke;
// this context only fills that stroke's parameters, shows the outline and commits the
// result through the stroke command, so it is undone like any other stroke.
//
// Two modes: selecting (a drag spans the rectangle; Enter or a menu action starts
// transforming it) and transforming (Enter applies, Backspace reverts and starts again,
// Escape reverts and goes back to the draw tool). A change of the host's time to another
// frame reverts a pending operation; the time set again to the frame it began on does not,
// and Enter with nothing left to apply sends nothing.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <maya/M3dView.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MStatus.h>
#include <maya/MTime.h>
#include <maya/MUIDrawManager.h>

#include "core/command_names.h"

class QWidget;

namespace mq {

class BaseNode;
class TransformContext;

// Watches the views for the right click that opens the transform menu, and the main
// window for the backslash key that holds the menu back. Its slots are the menu's items.
class TransformContextInputHandler : public QObject {
  Q_OBJECT

 public:
  TransformContextInputHandler();
  ~TransformContextInputHandler() override;

  // On: filters the main window and the active view, for this context. Off: every filter
  // this handler installed is removed and the context forgotten.
  void enable(TransformContext* context);
  void disable();
  // Filters the active view's widget too, once.
  void installOnActiveView();

  TransformContext* context() const { return context_; }
  // Widget position of the last right click in a filtered view.
  QPoint menuPos() const { return menuPos_; }
  bool menuSuppressed() const { return menuSuppressed_; }
  bool isFiltering(const QWidget* widget) const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void Transform();
  void TransformCopy();
  void FlipHorizontal();
  void FlipVertical();
  void Cut();
  void Copy();
  void Paste();
  void PasteAndTransform();
  void Apply();
  void Revert();
  void Cancel();

 private:
  TransformContext* context_ = nullptr;
  QList<QPointer<QWidget>> views_;
  QPointer<QWidget> mainWindow_;
  bool menuSuppressed_ = false;
  QPoint menuPos_;
};

class TransformContext : public MPxContext {
 public:
  static const char* const kSelectingHelp;
  static const char* const kTransformingHelp;
  static const char* const kImage;

  enum Mode { Selecting = 0, Transforming = 1 };

  TransformContext();
  ~TransformContext() override;

  void toolOnSetup(MEvent& event) override;
  void toolOffCleanup() override;
  MStatus doPress(MEvent& event) override;
  MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
  MStatus doRelease(MEvent& event) override;
  MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
  MStatus doDrag(MEvent& event) override;
  MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
  MStatus doEnterRegion(MEvent& event) override;
  MStatus helpStateHasChanged(MEvent& event) override;
  void deleteAction() override;    // Backspace
  void completeAction() override;  // Enter
  // The host's time changed outside playback: a pending operation ends if the frame did.
  void timeChanged();
  void abortAction() override;     // Escape

  // ---- Menu operations ------------------------------------------------------------------
  void Transform();
  void TransformCopy();
  void FlipHorizontal();
  void FlipVertical();
  void Cut();
  void Copy();
  // Both place the clipboard with its top-left corner at `menuPos` (widget position, y
  // down): Paste commits at once, PasteAndTransform leaves it movable until Enter.
  void Paste(const QPoint& menuPos);
  void PasteAndTransform(const QPoint& menuPos);
  void Apply();
  void Revert();
  void Cancel();
  // A master node, a cut or copy made in this context, and a clipboard in the layer model.
  bool canPaste() const;

  // ---- State, for the menu and for tests -------------------------------------------------
  TransformContextInputHandler& inputHandler() { return inputHandler_; }
  int mode() const { return mode_; }
  const QString& camera() const { return camera_; }
  bool isInvalid() const { return invalid_; }
  QRect clipRect() const { return clipRect_; }
  // c0 top-left, c1 bottom-left, c2 bottom-right, c3 top-right once normalised (view
  // pixels, y up).
  QPoint corner(int i) const { return corners_[i & 3]; }
  float rotation() const { return rotation_; }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  QPoint imageOffset() const { return imageOffset_; }
  QPoint viewOffset() const { return viewOffset_; }
  bool flipH() const { return flipH_; }
  bool flipV() const { return flipV_; }

 private:
  bool begin(bool paste);
  void normaliseCorners();
  void pushParameters();
  void drawTransformedOutline();
  void drawBox(const QPoint& p0, const QPoint& p1, const QPoint& p2, const QPoint& p3);
  // XOR-draws the last box drawn in a legacy view again: shows it, or takes it off.
  void xorLegacyBox();
  void setSelectionOutline(BaseNode& node);
  void revert();
  void setModeHelp();
  void pasteAt(const QPoint& menuPos, bool commit);
  bool sameCamera() const;  // the active view still looks through the operation's camera

  TransformContextInputHandler inputHandler_;
  MHWRender::MUIDrawManager* drawManager_ = nullptr;
  M3dView view_;
  QString camera_;
  int layerIndex_ = -1;
  int startFrame_ = 0;
  int mode_ = Selecting;
  QPoint corners_[4];
  QPoint imageOffset_;
  QPoint viewOffset_;
  float rotation_ = 0.0f;
  float scaleX_ = 1.0f, scaleY_ = 1.0f;
  QPoint dragOrigin_;
  float rotationOrigin_ = 0.0f;
  float scaleOriginX_ = 0.0f, scaleOriginY_ = 0.0f;
  bool translating_ = false, rotating_ = false, scaling_ = false;
  bool flipH_ = false, flipV_ = false;
  bool invalid_ = false;
  bool cutSelection_ = false, copySelection_ = false, pasteSelection_ = false;
  QRect clipRect_;
  int addedLayerIndex_ = -1;
  bool frameAdded_ = false;
  MTime frameTime_;
  bool legacyBoxShown_ = false;
  QPoint legacyBox_[4];  // the points of the last box XOR-drawn in a legacy view
};

class TransformContextCommand : public MPxContextCommand {
 public:
  static constexpr const char* kName = kTransformContext;
  static void* creator();
  MPxContext* makeObj() override;
};

}  // namespace mq
