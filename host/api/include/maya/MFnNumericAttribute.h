/*
 * Creates numeric attributes, single or compound, and edits their default and limits. Call a
 * create form or attach to an existing attribute first, then set limits and the flags inherited
 * from MFnAttribute on it.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNumericAttribute : public MFnAttribute {
 public:
  MFnNumericAttribute();
  MFnNumericAttribute(MObject& object, MStatus* ReturnStatus = nullptr);
  MFnNumericAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
  ~MFnNumericAttribute() override;
  MFn::Type type() const override { return MFn::kNumericAttribute; }

  // A single number, or for the 3-component types a compound with X, Y and Z children.
  MObject create(const MString& fullName, const MString& briefName, MFnNumericData::Type unitType,
                 double defaultValue = 0, MStatus* ReturnStatus = nullptr);
  // A compound of three existing numeric attributes.
  MObject create(const MString& fullName, const MString& briefName, const MObject& child1, const MObject& child2,
                 const MObject& child3, MStatus* ReturnStatus = nullptr);
  MObject createPoint(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = nullptr);
  MObject createColor(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = nullptr);

  MFnNumericData::Type unitType(MStatus* ReturnStatus = nullptr) const;

  // The argument's type picks the overload. An unsigned or 64-bit integer matches none of the four
  // better than the others, so such a call is ambiguous and needs a cast.
  MStatus setDefault(bool value);
  MStatus setDefault(int value);
  MStatus setDefault(float value);
  MStatus setDefault(double value);
  MStatus getDefault(double& value);

  MStatus setMin(int value);
  MStatus setMin(float value);
  MStatus setMin(double value);
  MStatus setMax(int value);
  MStatus setMax(float value);
  MStatus setMax(double value);
  // In Maya soft limits shape the range a slider shows, while setMin and setMax bound the value
  // itself. With only a double form, an int argument converts: 5 becomes 5.0.
  MStatus setSoftMin(double value);
  MStatus setSoftMax(double value);
  bool hasMin(MStatus* ReturnStatus = nullptr) const;
  bool hasMax(MStatus* ReturnStatus = nullptr) const;
  bool hasSoftMin(MStatus* ReturnStatus = nullptr) const;
  bool hasSoftMax(MStatus* ReturnStatus = nullptr) const;
  // Ask hasMin first to tell a missing limit from a limit of 0.
  MStatus getMin(double& value) const;
  MStatus getMax(double& value) const;
  MStatus getSoftMin(double& value) const;
  MStatus getSoftMax(double& value) const;
};

OPENMAYA_NAMESPACE_CLOSE
