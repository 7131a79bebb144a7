#pragma once

#include <maya/MTypes.h>

#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxNode;

// Works on any node: its name, type, attributes and plugs.
class MFnDependencyNode : public MFnBase {
 public:
  MFnDependencyNode();
  MFnDependencyNode(MObject& object, MStatus* ReturnStatus = nullptr);
  MFnDependencyNode(const MObject& object, MStatus* ReturnStatus = nullptr);
  ~MFnDependencyNode() override;
  MFn::Type type() const override { return MFn::kDependencyNode; }

  // Creates a dependency node (a DAG type gets a transform parent made for it).
  MObject create(const MTypeId& typeId, MStatus* ReturnStatus = nullptr);
  MObject create(const MTypeId& typeId, const MString& name, MStatus* ReturnStatus = nullptr);
  MObject create(const MString& type, MStatus* ReturnStatus = nullptr);
  MObject create(const MString& type, const MString& name, MStatus* ReturnStatus = nullptr);

  MString name(MStatus* ReturnStatus = nullptr) const;
  // Returns the name the node actually got (a clash gets a number).
  MString setName(const MString& name, bool createNamespace = false, MStatus* ReturnStatus = nullptr);
  MTypeId typeId(MStatus* ReturnStatus = nullptr) const;
  MString typeName(MStatus* ReturnStatus = nullptr) const;

  MPlug findPlug(const MString& attrName, bool wantNetworkedPlug, MStatus* ReturnStatus = nullptr) const;
  MPlug findPlug(const MObject& attr, bool wantNetworkedPlug, MStatus* ReturnStatus = nullptr) const;
  MPlug findPlug(const MString& attrName, MStatus* ReturnStatus = nullptr) const;  // deprecated form
  MPlug findPlug(const MObject& attr, MStatus* ReturnStatus = nullptr) const;      // deprecated form
  bool hasAttribute(const MString& name, MStatus* ReturnStatus = nullptr) const;
  MObject attribute(const MString& attrName, MStatus* ReturnStatus = nullptr) const;
  unsigned int attributeCount(MStatus* ReturnStatus = nullptr) const;
  MObject attribute(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  // Adds a dynamic attribute to this node only.
  MStatus addAttribute(const MObject& attr);

  MPxNode* userNode(MStatus* ReturnStatus = nullptr) const;
  bool isDefaultNode(MStatus* ReturnStatus = nullptr) const;
  bool isFromReferencedFile(MStatus* ReturnStatus = nullptr) const;
  bool isLocked(MStatus* ReturnStatus = nullptr) const;
  MStatus setLocked(bool locked);
};

OPENMAYA_NAMESPACE_CLOSE
