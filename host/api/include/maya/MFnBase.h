#pragma once

#include <maya/MTypes.h>

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Base of the function sets: a function set works on one host object.
class MFnBase {
 public:
  MFnBase() = default;
  virtual ~MFnBase() = default;
  virtual MFn::Type type() const { return MFn::kBase; }
  bool hasObj(MFn::Type type) const;
  bool hasObj(const MObject& object) const;
  MObject object(MStatus* ReturnStatus = nullptr) const;
  virtual MStatus setObject(MObject& object);

 protected:
  MObject object_;
};

OPENMAYA_NAMESPACE_CLOSE
