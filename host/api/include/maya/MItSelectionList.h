/*
 * Steps through a selection by index and hands out the current item as a node, a DAG path or
 * strings. A loop tests isDone, reads the item, then calls next.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MFn.h>
#include <maya/MSelectionList.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Walks a selection list, optionally only the items compatible with one function set.
class MItSelectionList {
 public:
  enum selItemType { kUnknownItem = -1, kDagSelectionItem = 0, kAnimSelectionItem, kDNselectionItem, kPlugSelectionItem };

  MItSelectionList(const MSelectionList& list, MFn::Type filter = MFn::kInvalid, MStatus* ReturnStatus = nullptr);
  ~MItSelectionList();

  bool isDone(MStatus* ReturnStatus = nullptr);
  MStatus next();
  MStatus reset();
  MStatus getDependNode(MObject& depNode);
  MStatus getDagPath(MDagPath& dagPath);
  MStatus getDagPath(MDagPath& dagPath, MObject& component);
  MStatus getStrings(MStringArray& array);
  selItemType itemType(MStatus* ReturnStatus = nullptr);
  MStatus setFilter(MFn::Type filter);

 private:
  void skip();
  // Held by value, not by reference, so the caller's list object need not outlive the iterator.
  MSelectionList list_;
  MFn::Type filter_;
  unsigned int index_ = 0;
};

OPENMAYA_NAMESPACE_CLOSE
