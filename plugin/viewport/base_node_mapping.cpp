// The node's camera mapping: the host's camera, render settings and time read here, the
// arithmetic in camera_mapping.cpp.
#include <maya/M3dView.h>
#include <maya/MCommonRenderSettingsData.h>
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MRenderUtil.h>
#include <maya/MSpace.h>

#include "core/host_interface.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mq {

void BaseNode::updateViewMapping(const MDagPath& cameraPath, int portWidth, int portHeight) {
  MFnCamera camera(cameraPath);
  CameraGate gate;
  gate.filmFit = camera.filmFit();
  gate.ortho = camera.isOrtho();
  gate.overscan = camera.overscan();
  gate.cameraAspect = camera.aspectRatio();
  MCommonRenderSettingsData settings;
  MRenderUtil::getCommonRenderSettings(settings);
  gate.imageAspect = static_cast<double>(settings.width) / static_cast<double>(settings.height);

  // The layers already follow every time change through the time callback, which also
  // holds the active layer still while a range drag on the time slider is previewed;
  // pushing the frame again from a redraw would undo that hold. So the frame is only
  // recorded here.
  mapping_.currentFrame = currentFrame();

  const bool panZoom = camera.panZoomEnabled() && !prefs().ignore2dPanZoom;
  fitView(mapping_, gateSize(gate, portWidth, portHeight), portWidth, portHeight, panZoom, camera.zoom());
}

bool BaseNode::panReferencePoint(const MDagPath& cameraPath, MPoint& point) {
  if (!mapping_.panZoomActive) {
    clearPan(mapping_);
    return false;
  }
  MFnCamera camera(cameraPath);
  if (camera.isOrtho()) {
    point = camera.eyePoint(MSpace::kObject);
  } else {
    point = MPoint(camera.horizontalPan(), camera.verticalPan(), camera.farClippingPlane(), 1.0) *
            cameraPath.inclusiveMatrix();
  }
  return true;
}

void BaseNode::updatePanOffset(const MDagPath& cameraPath, const M3dView& view) {
  MPoint reference;
  if (!panReferencePoint(cameraPath, reference)) return;
  // A projection that fails leaves the image on the view centre.
  short x = static_cast<short>(mapping_.imageCentre.x);
  short y = static_cast<short>(mapping_.imageCentre.y);
  view.worldToView(reference, x, y);
  panTo(mapping_, x, y);
}

void BaseNode::updatePanOffset(const MDagPath& cameraPath, const MHWRender::MFrameContext& frame) {
  MPoint reference;
  if (!panReferencePoint(cameraPath, reference)) return;
  double x = mapping_.imageCentre.x;
  double y = mapping_.imageCentre.y;
  frame.worldToViewport(reference, x, y);
  panTo(mapping_, x, y);
}

void BaseNode::updateLegacyMapping(M3dView& view) {
  MDagPath camera;
  if (!view.getCamera(camera)) return;
  updateViewMapping(camera, view.portWidth(), view.portHeight());
  updatePanOffset(camera, view);
}

QPoint BaseNode::viewToImage(const QPoint& viewPoint) const {
  return mq::viewToImage(mapping_, viewPoint.x(), viewPoint.y());
}

float BaseNode::imageScale() const { return mq::imageScale(mapping_); }

}  // namespace mq
