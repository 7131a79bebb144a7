/*
 * Holds the chain of node handles that leads from a top-level DAG node to one node below it. A
 * path starts empty or is filled from a node by getAPathTo; push, pop and extendToShape then move
 * its end, and the queries, matrices and names answer for the end it has at that moment.
 */
#pragma once

#include <maya/MTypes.h>

#include <vector>

#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace mqhost::scene {
struct PathAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// A path through the DAG from a top-level node down to one node. The stand-in has no
// instancing, so every DAG node has exactly one path.
class MDagPath {
 public:
  MDagPath();
  MDagPath(const MDagPath&);
  MDagPath& operator=(const MDagPath&);
  ~MDagPath();

  static MStatus getAPathTo(const MObject& node, MDagPath& path);
  static MDagPath getAPathTo(const MObject& node, MStatus* ReturnStatus = nullptr);

  bool isValid(MStatus* ReturnStatus = nullptr) const;
  unsigned int length(MStatus* ReturnStatus = nullptr) const;  // nodes below the world
  MObject node(MStatus* ReturnStatus = nullptr) const;
  MObject transform(MStatus* ReturnStatus = nullptr) const;
  unsigned int childCount(MStatus* ReturnStatus = nullptr) const;
  MObject child(unsigned int i, MStatus* ReturnStatus = nullptr) const;
  MStatus push(const MObject& child);
  MStatus pop(unsigned int num = 1);
  MStatus extendToShape();
  unsigned int numberOfShapesDirectlyBelow(unsigned int& num) const;
  bool hasFn(MFn::Type type, MStatus* ReturnStatus = nullptr) const;
  MFn::Type apiType(MStatus* ReturnStatus = nullptr) const;

  MMatrix inclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
  // Leaves out the last node's own matrix, which inclusiveMatrix takes in: for group|cam the
  // inclusive form covers both nodes and this one only group.
  MMatrix exclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
  MMatrix inclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;
  MMatrix exclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;

  MString fullPathName(MStatus* ReturnStatus = nullptr) const;
  MString partialPathName(MStatus* ReturnStatus = nullptr) const;

  bool operator==(const MDagPath& other) const;
  bool operator!=(const MDagPath& other) const { return !(*this == other); }

 private:
  friend struct mqhost::scene::PathAccess;
  // The path's only state. PathAccess reaches it directly, so changing its type or order affects
  // code outside this class.
  std::vector<MObject> nodes_;
};

OPENMAYA_NAMESPACE_CLOSE
