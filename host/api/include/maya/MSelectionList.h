/*
 * Declares an ordered list of scene nodes, held as one vector of node handles. Nodes go in by name
 * or pattern, by handle or by DAG path, and are read back by index. Outcomes travel as MStatus,
 * either as the return value or through an optional pointer that defaults to null.
 */
#pragma once

#include <maya/MTypes.h>

#include <vector>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace mqhost::scene {
// Declared here only so that the list can name it as a friend, which keeps the host's scene
// headers out of the API.
struct SelectionAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagPath;
class MPlug;

// An ordered list of nodes. The stand-in keeps nodes only (no components or plugs).
class MSelectionList {
 public:
  // merge takes kMergeNormal when the caller gives no strategy.
  enum MergeStrategy { kMergeNormal = 0, kXORWithList, kRemoveFromList };

  MSelectionList();
  MSelectionList(const MSelectionList&);
  MSelectionList& operator=(const MSelectionList&);
  ~MSelectionList();

  MStatus clear();
  bool isEmpty(MStatus* ReturnStatus = nullptr) const;
  unsigned int length(MStatus* ReturnStatus = nullptr) const;

  // By name, path or wildcard pattern; fails when nothing matches.
  MStatus add(const MString& matchString, bool searchChildNamespacesToo = false);
  MStatus add(const MObject& object, bool mergeWithExisting = false);
  // The null default for component lets a caller pass a path alone.
  MStatus add(const MDagPath& object, const MObject& component = MObject::kNullObj, bool mergeWithExisting = false);
  MStatus merge(const MSelectionList& other, MergeStrategy strategy = kMergeNormal);
  MStatus remove(unsigned int index);
  MStatus toggle(const MDagPath& object, const MObject& component = MObject::kNullObj);

  MStatus getDependNode(unsigned int index, MObject& depNode) const;
  MStatus getDagPath(unsigned int index, MDagPath& dagPath) const;
  MStatus getDagPath(unsigned int index, MDagPath& dagPath, MObject& component) const;
  MStatus getSelectionStrings(MStringArray& array) const;
  MStatus getSelectionStrings(unsigned int index, MStringArray& array) const;

  bool hasItem(const MObject& item, MStatus* ReturnStatus = nullptr) const;
  bool hasItem(const MDagPath& item, const MObject& component = MObject::kNullObj,
               MStatus* ReturnStatus = nullptr) const;

 private:
  friend struct mqhost::scene::SelectionAccess;
  // An item's index is its position here, so removing one shifts the indices of those after it.
  std::vector<MObject> items_;
};

OPENMAYA_NAMESPACE_CLOSE
