#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>

namespace mqhost {
struct ArgAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The arguments of one command invocation, in order, as the interpreter evaluated them.
class MArgList {
 public:
  struct Data;  // the host's representation, opaque to plug-ins

  static const unsigned int kInvalidArgIndex;

  MArgList();
  MArgList(const MArgList&);
  MArgList& operator=(const MArgList&);
  ~MArgList();

  unsigned int length(MStatus* ReturnStatus = nullptr) const;
  bool asBool(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  int asInt(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  double asDouble(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  MString asString(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  MTime asTime(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  // Array arguments; index moves past what was read.
  MStringArray asStringArray(unsigned int& index, MStatus* ReturnStatus = nullptr) const;
  MIntArray asIntArray(unsigned int& index, MStatus* ReturnStatus = nullptr) const;
  MDoubleArray asDoubleArray(unsigned int& index, MStatus* ReturnStatus = nullptr) const;
  unsigned int flagIndex(const char* shortFlag, const char* longFlag = nullptr) const;

  MStatus addArg(bool arg);
  MStatus addArg(int arg);
  MStatus addArg(double arg);
  MStatus addArg(const MString& arg);

 private:
  friend struct mqhost::ArgAccess;
  std::shared_ptr<Data> d;
};

OPENMAYA_NAMESPACE_CLOSE
