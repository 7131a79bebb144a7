#pragma once

#include <maya/MTypes.h>

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>
#include <maya/MViewport2Renderer.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

// Base of plug-in drawing for one node in Viewport 2.0. The host makes one per node
// instance through the creator registered for the node type's draw classification, and
// calls prepareForDraw and then addUIDrawables for every view it draws the node in.
class MPxDrawOverride {
 public:
  typedef void (*GeometryDrawOverrideCb)(const MDrawContext& context, const MUserData* data);

  MPxDrawOverride(const MObject& obj, GeometryDrawOverrideCb callback, bool isAlwaysDirty = true);
  virtual ~MPxDrawOverride();

  virtual DrawAPI supportedDrawAPIs() const;
  virtual bool isBounded(const MDagPath& objPath, const MDagPath& cameraPath) const;
  virtual MBoundingBox boundingBox(const MDagPath& objPath, const MDagPath& cameraPath) const;
  virtual MMatrix transform(const MDagPath& objPath, const MDagPath& cameraPath) const;
  virtual bool disableInternalBoundingBoxDraw() const;
  virtual bool excludedFromPostEffects() const;
  virtual bool isTransparent() const;
  virtual bool hasUIDrawables() const;

  // Returns the data for this draw: oldData refilled, or a new object (the host deletes
  // oldData when something else comes back).
  virtual MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                                    const MFrameContext& frameContext, MUserData* oldData) = 0;
  // Called after prepareForDraw when hasUIDrawables answers true.
  virtual void addUIDrawables(const MDagPath& objPath, MUIDrawManager& drawManager, const MFrameContext& frameContext,
                              const MUserData* data);

  static const char* className() { return "MPxDrawOverride"; }

 private:
  friend struct mqhost::ui::Vp2Access;
  MPxDrawOverride(const MPxDrawOverride&) = delete;
  MPxDrawOverride& operator=(const MPxDrawOverride&) = delete;
  MObject object_;
  GeometryDrawOverrideCb callback_ = nullptr;
  bool alwaysDirty_ = true;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
