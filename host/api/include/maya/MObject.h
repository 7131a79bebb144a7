/*
 * Copies of a handle share one HostObject through a shared_ptr, so it lives at least as long as
 * the last handle.
 */
#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MFn.h>

namespace mqhost {
class HostObject;
struct ObjectAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// An opaque handle to something the host owns (a node, a plug-in, attribute data).
class MObject {
 public:
  MObject() = default;
  MObject(const MObject&) = default;
  MObject& operator=(const MObject&) = default;
  ~MObject();

  bool isNull() const { return !obj_; }
  MFn::Type apiType() const;
  bool hasFn(MFn::Type type) const;
  const char* apiTypeStr() const;
  // Compares identity, not content: both handles must point at the same HostObject, and two null
  // handles are equal.
  bool operator==(const MObject& o) const { return obj_ == o.obj_; }
  bool operator!=(const MObject& o) const { return obj_ != o.obj_; }

  static const MObject kNullObj;

 private:
  friend struct mqhost::ObjectAccess;
  std::shared_ptr<mqhost::HostObject> obj_;
};

OPENMAYA_NAMESPACE_CLOSE
