#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MArgList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>

namespace mqhost {
struct ParserAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Parses a command's arguments against its syntax. Parse errors are shown to the user
// in the host's words and reported through the status.
class MArgParser {
 public:
  struct Data;  // the host's representation, opaque to plug-ins

  MArgParser();
  MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* ReturnStatus = nullptr);
  MArgParser(const MArgParser&);
  MArgParser& operator=(const MArgParser&);
  virtual ~MArgParser();

  bool isFlagSet(const char* flag, MStatus* ReturnStatus = nullptr) const;
  bool isEdit(MStatus* ReturnStatus = nullptr) const;
  bool isQuery(MStatus* ReturnStatus = nullptr) const;
  unsigned int numberOfFlagsUsed() const;
  unsigned int numberOfFlagUses(const char* flag) const;

  MStatus getFlagArgument(const char* flag, unsigned int index, bool& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, int& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, double& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MString& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MTime& result) const;
  bool flagArgumentBool(const char* flag, unsigned int index, MStatus* ReturnStatus = nullptr) const;
  int flagArgumentInt(const char* flag, unsigned int index, MStatus* ReturnStatus = nullptr) const;
  double flagArgumentDouble(const char* flag, unsigned int index, MStatus* ReturnStatus = nullptr) const;
  MString flagArgumentString(const char* flag, unsigned int index, MStatus* ReturnStatus = nullptr) const;
  MTime flagArgumentMTime(const char* flag, unsigned int index, MStatus* ReturnStatus = nullptr) const;
  // The arguments of the i-th use of a multi-use flag.
  MStatus getFlagArgumentList(const char* flag, unsigned int useIndex, MArgList& result) const;
  MStatus getFlagArgumentPosition(const char* flag, unsigned int useIndex, unsigned int& position) const;

  MStatus getCommandArgument(unsigned int index, bool& result) const;
  MStatus getCommandArgument(unsigned int index, int& result) const;
  MStatus getCommandArgument(unsigned int index, double& result) const;
  MStatus getCommandArgument(unsigned int index, MString& result) const;
  MStatus getCommandArgument(unsigned int index, MTime& result) const;

  MStatus getObjects(MStringArray& result) const;

 protected:
  friend struct mqhost::ParserAccess;
  std::shared_ptr<Data> d;
};

OPENMAYA_NAMESPACE_CLOSE
