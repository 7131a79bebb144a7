#pragma once

#include <maya/MStateManager.h>
#include <maya/MTextureManager.h>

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
