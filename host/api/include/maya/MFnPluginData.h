#pragma once

#include <maya/MTypes.h>

#include <maya/MFnData.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxData;

// Works on plug-in data values: makes new ones and gives access to the plug-in's object.
class MFnPluginData : public MFnData {
 public:
  MFnPluginData();
  MFnPluginData(MObject& object, MStatus* ReturnStatus = nullptr);
  MFnPluginData(const MObject& object, MStatus* ReturnStatus = nullptr);
  ~MFnPluginData() override;
  MFn::Type type() const override { return MFn::kPluginData; }

  // A new value of the registered data type; the function set then works on it.
  MObject create(const MTypeId& id, MStatus* ReturnStatus = nullptr);
  MTypeId typeId(MStatus* ReturnStatus = nullptr) const;
  MPxData* data(MStatus* ReturnStatus = nullptr);
  const MPxData* constData(MStatus* ReturnStatus = nullptr) const;
};

OPENMAYA_NAMESPACE_CLOSE
