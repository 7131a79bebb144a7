#pragma once

#include <maya/MTypes.h>

#include <maya/MArgParser.h>
#include <maya/MSelectionList.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MArgDatabase : public MArgParser {
 public:
  MArgDatabase() = default;
  MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* ReturnStatus = nullptr)
      : MArgParser(syntax, argList, ReturnStatus) {}
  ~MArgDatabase() override = default;
  using MArgParser::getFlagArgument;
  using MArgParser::getCommandArgument;
  using MArgParser::getObjects;
  // The command's objects as scene nodes; with MSyntax::useSelectionAsDefault and no
  // objects given, the active selection. Fails when a name matches nothing.
  MStatus getObjects(MSelectionList& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const;
};

OPENMAYA_NAMESPACE_CLOSE
