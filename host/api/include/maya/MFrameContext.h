#pragma once

#include <maya/MTypes.h>

#include <maya/MDagPath.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>

namespace mqhost::ui {
struct Vp2Access;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

// What is being drawn this frame: the view's size and camera, and its projection. The
// host makes one per view and draw; plug-ins only read it.
class MFrameContext {
 public:
  virtual ~MFrameContext();

  // The view's rectangle in view pixels (origin at the bottom-left).
  virtual MStatus getViewportDimensions(int& originX, int& originY, int& width, int& height) const;
  // A world-space point in view pixels (x right, y up, origin at the bottom-left).
  void worldToViewport(const MPoint& worldPoint, double& x_pos, double& y_pos) const;
  MDagPath getCurrentCameraPath(MStatus* ReturnStatus = nullptr) const;

  static const char* className() { return "MFrameContext"; }

 protected:
  MFrameContext();

 private:
  friend struct mqhost::ui::Vp2Access;
  MFrameContext(const MFrameContext&) = delete;
  MFrameContext& operator=(const MFrameContext&) = delete;
  const void* frame_ = nullptr;  // the host's description of the view being drawn
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
