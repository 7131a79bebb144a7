#pragma once

#include <maya/MTypes.h>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MPxDrawOverride;

// Where Viewport 2.0 finds how to draw a node: creators registered under a draw
// classification ("drawdb/geometry/...", as given to MFnPlugin::registerNode).
class MDrawRegistry {
 public:
  typedef MPxDrawOverride* (*DrawOverrideCreator)(const MObject& obj);

  static MStatus registerDrawOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                             DrawOverrideCreator creator);
  static MStatus deregisterDrawOverrideCreator(const MString& drawClassification, const MString& registrantId);

  static const char* className() { return "MDrawRegistry"; }

 private:
  MDrawRegistry() = delete;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
