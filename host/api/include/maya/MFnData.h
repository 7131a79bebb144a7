#pragma once

#include <maya/MTypes.h>

#include <maya/MFnBase.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Base of the data function sets; its Type names the kinds of data a typed attribute holds.
class MFnData : public MFnBase {
 public:
  enum Type {
    kInvalid = 0,
    kNumeric,
    kPlugin,
    kPluginGeometry,
    kString,
    kMatrix,
    kStringArray,
    kDoubleArray,
    kFloatArray,
    kIntArray,
    kPointArray,
    kVectorArray,
    kMatrixArray,
    kComponentList,
    kMesh,
    kLast
  };
  MFn::Type type() const override { return MFn::kData; }
};

OPENMAYA_NAMESPACE_CLOSE
