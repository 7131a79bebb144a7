/*
 * Reads and changes an attribute's definition through a function set attached to its handle. The
 * is... queries and set... calls pair up by flag, and parent leads from a child attribute to its
 * compound. Creation is left to derived sets such as MFnNumericAttribute.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Works on an attribute definition: its names and the flags every node's plug of it
// starts with.
class MFnAttribute : public MFnBase {
 public:
  MFnAttribute();
  MFnAttribute(MObject& object, MStatus* ReturnStatus = nullptr);
  // The const form accepts a temporary handle, such as one returned straight from a call, which
  // the MObject& form can't bind to.
  MFnAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
  ~MFnAttribute() override;
  // Virtual, so a numeric attribute set held through this base still reports kNumericAttribute.
  MFn::Type type() const override { return MFn::kAttribute; }

  MString name(MStatus* ReturnStatus = nullptr) const;
  MString shortName(MStatus* ReturnStatus = nullptr) const;
  MObject parent(MStatus* ReturnStatus = nullptr) const;

  bool isReadable(MStatus* ReturnStatus = nullptr) const;
  bool isWritable(MStatus* ReturnStatus = nullptr) const;
  bool isConnectable(MStatus* ReturnStatus = nullptr) const;
  bool isStorable(MStatus* ReturnStatus = nullptr) const;
  bool isCached(MStatus* ReturnStatus = nullptr) const;
  bool isArray(MStatus* ReturnStatus = nullptr) const;
  bool isKeyable(MStatus* ReturnStatus = nullptr) const;
  bool isHidden(MStatus* ReturnStatus = nullptr) const;
  bool isChannelBoxFlagSet(MStatus* ReturnStatus = nullptr) const;

  MStatus setReadable(bool state);
  MStatus setWritable(bool state);
  MStatus setConnectable(bool state);
  MStatus setStorable(bool state);
  MStatus setCached(bool state);
  MStatus setArray(bool state);
  MStatus setKeyable(bool state);
  MStatus setHidden(bool state);
  MStatus setChannelBox(bool state);
};

OPENMAYA_NAMESPACE_CLOSE
