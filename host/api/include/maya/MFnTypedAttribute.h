/*
 * Creates attributes whose value is a data object, and reads or replaces their default. The two
 * create overloads differ only in how the data type is given: a registered MTypeId or an
 * MFnData::Type constant.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// An attribute holding data: a string, or a plug-in data type registered by id.
class MFnTypedAttribute : public MFnAttribute {
 public:
  MFnTypedAttribute();
  MFnTypedAttribute(MObject& object, MStatus* ReturnStatus = nullptr);
  MFnTypedAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
  ~MFnTypedAttribute() override;
  MFn::Type type() const override { return MFn::kTypedAttribute; }

  // Omitting defaultData passes MObject::kNullObj, so a caller who wants ReturnStatus has to spell
  // out the default before it.
  MObject create(const MString& fullName, const MString& briefName, const MTypeId& id,
                 MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
  MObject create(const MString& fullName, const MString& briefName, MFnData::Type type,
                 MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
  MFnData::Type attrType(MStatus* ReturnStatus = nullptr) const;
  MStatus getDefault(MObject& defaultData);
  MStatus setDefault(const MObject& defaultData);
};

OPENMAYA_NAMESPACE_CLOSE
