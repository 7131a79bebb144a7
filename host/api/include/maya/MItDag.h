#pragma once

#include <maya/MTypes.h>

#include <vector>

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Walks the DAG below a root (the world by default) depth first or breadth first,
// optionally only the nodes compatible with one function set. The root itself is the
// first item when it matches. The nodes are taken when the iterator is made or reset.
class MItDag {
 public:
  enum TraversalType { kInvalidType = 0, kDepthFirst, kBreadthFirst };

  MItDag(TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid, MStatus* ReturnStatus = nullptr);
  ~MItDag();

  MStatus reset();
  MStatus reset(const MObject& object, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
  MStatus reset(const MDagPath& path, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
  MObject currentItem(MStatus* ReturnStatus = nullptr);
  MObject item(MStatus* ReturnStatus = nullptr);  // obsolete name of currentItem
  MStatus next();
  MStatus prune();  // skips what lies below the current item
  bool isDone(MStatus* ReturnStatus = nullptr) const;
  MObject root(MStatus* ReturnStatus = nullptr);
  unsigned int depth(MStatus* ReturnStatus = nullptr) const;
  TraversalType getType(MStatus* ReturnStatus = nullptr) const;
  MStatus getPath(MDagPath& path) const;
  MString fullPathName(MStatus* ReturnStatus = nullptr) const;
  MString partialPathName(MStatus* ReturnStatus = nullptr) const;
  bool isInstanced(bool indirect = true, MStatus* ReturnStatus = nullptr) const;

 private:
  struct Entry {
    MObject node;
    unsigned int depth;
  };
  void build();
  void skipUnmatched();
  MObject root_;
  TraversalType type_;
  MFn::Type filter_;
  std::vector<Entry> order_;
  std::size_t index_ = 0;
};

OPENMAYA_NAMESPACE_CLOSE
