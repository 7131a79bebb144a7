#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MDoubleArray.h>
#include <maya/MInt64Array.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace mqhost {
struct ResultAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The typed result of a MEL command run through MGlobal::executeCommand.
class MCommandResult {
 public:
  struct Data;  // the host's representation, opaque to plug-ins

  enum Type {
    kInvalid = 0,
    kInt,
    kInt64,
    kIntArray,
    kInt64Array,
    kDouble,
    kDoubleArray,
    kString,
    kStringArray,
    kVector,
    kVectorArray,
    kMatrix,
    kMatrixArray
  };

  MCommandResult(MStatus* ReturnStatus = nullptr);
  MCommandResult(const MCommandResult&);
  MCommandResult& operator=(const MCommandResult&);
  ~MCommandResult();

  Type resultType(MStatus* ReturnStatus = nullptr) const;
  // Each getter fails (kInvalidParameter), leaving out untouched, unless the result is of its type.
  MStatus getResult(int& out) const;
  MStatus getResult(MInt64& out) const;
  MStatus getResult(double& out) const;
  MStatus getResult(MString& out) const;
  MStatus getResult(MIntArray& out) const;
  MStatus getResult(MInt64Array& out) const;
  MStatus getResult(MDoubleArray& out) const;
  MStatus getResult(MStringArray& out) const;
  MString stringResult(MStatus* ReturnStatus = nullptr) const;

 private:
  friend struct mqhost::ResultAccess;
  std::unique_ptr<Data> d;
};

OPENMAYA_NAMESPACE_CLOSE
