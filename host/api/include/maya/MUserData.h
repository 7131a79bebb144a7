#pragma once

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Data a plug-in hands back to the host between draw stages. The host keeps it for the
// next preparation unless deleteAfterUse is on, in which case it is deleted once drawn.
class MUserData {
 public:
  MUserData(bool deleteAfterUse) : deleteAfterUse_(deleteAfterUse) {}
  virtual ~MUserData() {}

  bool deleteAfterUse() { return deleteAfterUse_; }
  void setDeleteAfterUse(bool shouldDelete) { deleteAfterUse_ = shouldDelete; }

  static const char* className() { return "MUserData"; }

 private:
  bool deleteAfterUse_;
};

OPENMAYA_NAMESPACE_CLOSE
