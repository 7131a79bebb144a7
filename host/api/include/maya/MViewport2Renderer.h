#pragma once

#include <maya/MTypes.h>

#include <maya/MStateManager.h>
#include <maya/MTextureManager.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

// Bit flags naming the drawing interfaces an override supports.
enum DrawAPI {
  kNone = 0,
  kOpenGL = 1 << 0,
  kDirectX11 = 1 << 1,
  kOpenGLCoreProfile = 1 << 2,
  kAllDevices = kOpenGL | kDirectX11 | kOpenGLCoreProfile
};

class MTextureManager;

// The Viewport 2.0 renderer of the running host. The stand-in's views draw in software
// and report the OpenGL core profile as their drawing interface.
class MRenderer {
 public:
  // Null when there is no running host.
  static MRenderer* theRenderer(bool initializeRenderer = true);

  MTextureManager* getTextureManager() const;
  DrawAPI drawAPI() const;
  bool drawAPIIsOpenGL() const;

  static const char* className() { return "MRenderer"; }

 private:
  friend struct mqhost::ui::Vp2Access;
  MRenderer() = default;
  ~MRenderer() = default;
  MRenderer(const MRenderer&) = delete;
  MRenderer& operator=(const MRenderer&) = delete;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

// The enumerations of this header, where ::MHWRender names them.
namespace MHWRender {
using Autodesk::Maya::OpenMaya20190000::MHWRender::DrawAPI;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kNone;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kOpenGL;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDirectX11;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kOpenGLCoreProfile;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kAllDevices;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kOpenGLCoreProfile;
}  // namespace MHWRender
