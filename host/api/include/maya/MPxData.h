#pragma once

#include <maya/MTypes.h>

#include <iosfwd>

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Base of the plug-in's own attribute data types. Text scene files hold the writeASCII
// form (read back from the tokens of the setAttr line), binary ones the writeBinary form.
class MPxData {
 public:
  enum Type { kData = 0, kGeometryData, kLast };

  MPxData();
  virtual ~MPxData();

  // args holds the tokens of the value; lastParsedElement starts at the first of them.
  virtual MStatus readASCII(const MArgList& argList, unsigned int& lastParsedElement);
  // length: how many bytes of the stream belong to this value.
  virtual MStatus readBinary(std::istream& in, unsigned int length);
  virtual MStatus writeASCII(std::ostream& out);
  virtual MStatus writeBinary(std::ostream& out);
  virtual void copy(const MPxData& src) = 0;
  virtual MTypeId typeId() const = 0;
  virtual MString name() const = 0;
};

OPENMAYA_NAMESPACE_CLOSE
