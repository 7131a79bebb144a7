#pragma once

#include <maya/MTypes.h>

#include <maya/MColor.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class QWidget;
namespace mqhost::ui {
struct ViewAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagPath;
class MMatrix;
class MPoint;
class MVector;

// A 3-D view of the host's user interface (a model panel's view). An M3dView is a handle:
// copies name the same view, and a handle whose view is gone (or that never had one, as
// in batch mode, where the host has no views) fails every call with kFailure.
class M3dView {
 public:
  enum DisplayStyle { kBoundingBox = 0, kFlatShaded, kGouraudShaded, kWireFrame, kPoints };
  enum DisplayStatus {
    kActive = 0,
    kLive,
    kDormant,
    kInvisible,
    kHilite,
    kTemplate,
    kActiveTemplate,
    kActiveComponent,
    kLead,
    kIntermediateObject,
    kActiveAffected,
    kNoStatus
  };
  enum ColorTable { kActiveColors = kActive, kDormantColors = kDormant, kTemplateColor = kTemplate, kBackgroundColor };
  enum LineStipplePattern { kStippleNone, kStippleDashed };

  M3dView();
  M3dView(const M3dView&) = default;
  M3dView& operator=(const M3dView&) = default;
  virtual ~M3dView();

  static M3dView active3dView(MStatus* ReturnStatus = NULL);
  static unsigned int numberOf3dViews();
  static MStatus get3dView(const unsigned int index, M3dView& view);
  static MStatus getM3dViewFromModelPanel(const MString& modelPaneName, M3dView& view);
  static MStatus scheduleRefreshAllViews();

  QWidget* widget(MStatus* ReturnStatus = NULL) const;

  MStatus refresh(bool all = false, bool force = false);
  MStatus refresh(bool all, bool force, bool offscreen);
  MStatus scheduleRefresh();

  MStatus getCamera(MDagPath& camera);
  MStatus setCamera(MDagPath& camera);

  int portWidth(MStatus* ReturnStatus = NULL);
  int portHeight(MStatus* ReturnStatus = NULL);

  MStatus projectionMatrix(MMatrix& projectionMatrix) const;
  MStatus modelViewMatrix(MMatrix& modelViewMatrix) const;

  bool worldToView(const MPoint& worldPt, short& x_pos, short& y_pos, MStatus* ReturnStatus = NULL) const;
  MStatus viewToWorld(short x_pos, short y_pos, MPoint& worldPt, MVector& worldVector) const;
  MStatus viewToWorld(short x_pos, short y_pos, MPoint& nearClipPt, MPoint& farClipPt) const;

  // Raw OpenGL in a legacy (OpenGL) view: between beginGL and endGL the view's context is
  // current and its framebuffer bound. A Viewport 2.0 view has no context to give and
  // fails both.
  MStatus beginGL();
  MStatus endGL();
  // Rubber-band feedback drawn over the view's last frame with XOR, so drawing the same
  // lines again erases them; a redraw of the view clears it.
  MStatus beginXorDrawing(bool drawOrthographic = true, bool disableDepthTesting = true, float lineWidth = 1.0f,
                          LineStipplePattern stipplePattern = kStippleNone, const MColor& lineColor = MColor(1, 1, 1));
  MStatus endXorDrawing();
  // The current OpenGL colour: an entry of one of the host's colour tables, or any colour.
  MStatus setDrawColor(unsigned int index, ColorTable table = kActiveColors);
  MStatus setDrawColor(const MColor& color);

  static const char* className();

 private:
  friend struct mqhost::ui::ViewAccess;
  unsigned long view_ = 0;  // the host's id for the view; 0 for none
};

OPENMAYA_NAMESPACE_CLOSE
