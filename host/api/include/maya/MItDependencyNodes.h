#pragma once

#include <maya/MTypes.h>

#include <vector>

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Walks every node of the scene (creation order), optionally only those compatible with
// one function set. The nodes are taken when the iterator is made or reset.
class MItDependencyNodes {
 public:
  MItDependencyNodes(MFn::Type filter = MFn::kInvalid, MStatus* ReturnStatus = nullptr);
  ~MItDependencyNodes();

  MStatus reset(MFn::Type filter = MFn::kInvalid);
  MObject thisNode(MStatus* ReturnStatus = nullptr) const;
  MObject item(MStatus* ReturnStatus = nullptr) const;  // the older name of thisNode
  MStatus next();
  bool isDone(MStatus* ReturnStatus = nullptr) const;

 private:
  std::vector<MObject> nodes_;
  std::size_t index_ = 0;
};

OPENMAYA_NAMESPACE_CLOSE
