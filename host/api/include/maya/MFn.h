#pragma once

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Function set / object type identifiers. Only the numbers callers rely on are fixed
// (kCamera is 250); keep the rest symbolic: the host's own numbering moves between releases.
class MFn {
 public:
  enum Type {
    kInvalid = 0,
    kBase = 1,
    kNamedObject = 2,
    kModel = 3,
    kDependencyNode = 4,
    kDagNode = 107,
    kTransform = 110,
    kShape = 248,
    kCamera = 250,
    kLocator,
    kPlugin = 600,
    kPluginDependNode,
    kPluginLocatorNode,
    kPluginData,
    kWorld,
    kResolution,
    kAttribute,
    kNumericAttribute,
    kTypedAttribute,
    kCompoundAttribute,
    kData,
    kNumericData,
    kStringData,
    kLast
  };
};

OPENMAYA_NAMESPACE_CLOSE
