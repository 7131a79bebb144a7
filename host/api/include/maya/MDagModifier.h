#pragma once

#include <maya/MTypes.h>

#include <maya/MDGModifier.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// MDGModifier for DAG nodes. As in the host's API these createNode forms hide the base
// class's: a shape type without a parent gets a transform made for it, and the
// transform is what is returned.
class MDagModifier : public MDGModifier {
 public:
  MDagModifier();
  ~MDagModifier() override;

  MObject createNode(const MTypeId& typeId, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
  MObject createNode(const MString& type, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
  MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);
};

OPENMAYA_NAMESPACE_CLOSE
