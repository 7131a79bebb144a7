/*
 * Creates DAG nodes and answers questions about the hierarchy around the one it is attached to.
 * Parents and children are reached by index or tested by handle, addChild and removeChild change
 * the links, and getPath or dagPath hands the node over to MDagPath for path-based work.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Works on DAG nodes: parents, children and paths.
class MFnDagNode : public MFnDependencyNode {
 public:
  // The default index of addChild. It is an ordinary value, so a caller passing position 255
  // passes the same thing.
  enum { kNextPos = 0xff };

  MFnDagNode();
  MFnDagNode(MObject& object, MStatus* ReturnStatus = nullptr);
  MFnDagNode(const MObject& object, MStatus* ReturnStatus = nullptr);
  MFnDagNode(const MDagPath& path, MStatus* ReturnStatus = nullptr);
  ~MFnDagNode() override;
  MFn::Type type() const override { return MFn::kDagNode; }

  // A DAG node under parent (null: the world; a shape type without a parent gets a
  // transform made for it, which is what is returned).
  MObject create(const MTypeId& typeId, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
  // The create forms here hide those of MFnDependencyNode, where a status pointer may directly
  // follow the type. Here it comes after the parent, so a caller that wants the status must write
  // the parent too, MObject::kNullObj for the world.
  MObject create(const MTypeId& typeId, const MString& name, const MObject& parent = MObject::kNullObj,
                 MStatus* ReturnStatus = nullptr);
  MObject create(const MString& type, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
  MObject create(const MString& type, const MString& name, const MObject& parent = MObject::kNullObj,
                 MStatus* ReturnStatus = nullptr);

  unsigned int parentCount(MStatus* ReturnStatus = nullptr) const;
  // Indices start at 0, so valid ones run below parentCount.
  MObject parent(unsigned int i, MStatus* ReturnStatus = nullptr) const;
  unsigned int childCount(MStatus* ReturnStatus = nullptr) const;
  MObject child(unsigned int i, MStatus* ReturnStatus = nullptr) const;
  bool hasChild(const MObject& node, MStatus* ReturnStatus = nullptr) const;
  bool hasParent(const MObject& node, MStatus* ReturnStatus = nullptr) const;
  bool isChildOf(const MObject& node, MStatus* ReturnStatus = nullptr) const;
  bool isParentOf(const MObject& node, MStatus* ReturnStatus = nullptr) const;
  MStatus addChild(MObject& child, unsigned int index = kNextPos, bool keepExistingParents = false);
  MStatus removeChild(MObject& child);

  MStatus getPath(MDagPath& path) const;
  // Returns the path and reports failure through the optional pointer, where getPath returns the
  // status and fills its argument.
  MDagPath dagPath(MStatus* ReturnStatus = nullptr) const;
  MString fullPathName(MStatus* ReturnStatus = nullptr) const;
  MString partialPathName(MStatus* ReturnStatus = nullptr) const;
  MMatrix transformationMatrix(MStatus* ReturnStatus = nullptr) const;
  bool isInstanced(bool indirect = true, MStatus* ReturnStatus = nullptr) const;
  bool inUnderWorld(MStatus* ReturnStatus = nullptr) const;
};

OPENMAYA_NAMESPACE_CLOSE
