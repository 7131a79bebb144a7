// How a scene node shows in a Viewport 2.0 view: the composed image of the camera the
// view looks through, as a screen-aligned textured square placed by the node's camera
// mapping and faded by its "opacity", plus the transform context's selection outline on
// the camera it belongs to. Everything is a 2-D UI drawable; the override has no geometry.
#pragma once

#include <cstdint>

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFrameContext.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MString.h>
#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>

#include <QString>

#include "model/layer_manager.h"

class QImage;

namespace mq {

// What one preparation found for the draw that follows it. Kept by the host between
// preparations and refilled each time.
class BaseNodeUserData : public MUserData {
 public:
  BaseNodeUserData();
  ~BaseNodeUserData() override;

  // The composed image, owned by the layer model; valid until the model changes, which
  // cannot happen between a preparation and its draw (both run inside one redraw).
  QImage* image = nullptr;
  // The camera it was composed for, and what that composition changed.
  QString camera;
  LayerManager::Composition composition;
  float opacity = 1.0f;
  MPoint centre;           // view pixels
  float halfSize = 1.0f;   // half the square's side, view pixels
  bool showQuad = false;
  MPoint corners[4];
};

class BaseNodeDrawOverride : public MHWRender::MPxDrawOverride {
 public:
  static MHWRender::MPxDrawOverride* creator(const MObject& object);
  // Texture names count from 0 again: called when the plug-in loads.
  static void resetTextureNames();
  static const char* const kTexturePrefix;  // "mqpVP2Texture"

  ~BaseNodeDrawOverride() override;

  MHWRender::DrawAPI supportedDrawAPIs() const override;
  bool hasUIDrawables() const override;
  bool isBounded(const MDagPath& objPath, const MDagPath& cameraPath) const override;
  MBoundingBox boundingBox(const MDagPath& objPath, const MDagPath& cameraPath) const override;
  MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                            const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
  void addUIDrawables(const MDagPath& objPath, MHWRender::MUIDrawManager& drawManager,
                      const MHWRender::MFrameContext& frameContext, const MUserData* data) override;

  const MString& textureName() const { return textureName_; }

 private:
  explicit BaseNodeDrawOverride(const MObject& object);

  // The texture's pixels made equal to the composite, copying only what changed when
  // the texture holds the composition just before.
  void upload(const BaseNodeUserData& data);

  MHWRender::MTexture* texture_ = nullptr;  // acquired at the first draw with an image
  MString textureName_;
  // Which composition the texture holds: of which camera's image, and its serial (0: one
  // not known, so the next draw uploads the whole image).
  const QImage* uploadedImage_ = nullptr;
  QString uploadedCamera_;
  std::uint64_t uploadedSerial_ = 0;
};

}  // namespace mq
