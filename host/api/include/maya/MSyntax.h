/*
 * Declares the description of a command's arguments: its flags, positional arguments, object
 * limits, and query and edit support. The contents sit behind a pointer to a type that is only
 * declared here, so plug-ins do not depend on its layout.
 */
#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MStatus.h>

namespace mqhost {
struct SyntaxAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MSyntax {
 public:
  struct Data;  // the host's representation, opaque to plug-ins

  // kNoArg fills the argument slots a flag leaves unused: addFlag("-c", "-camera", kString) passes
  // kNoArg for a2 to a6.
  enum MArgType {
    kInvalidArgType = 0,
    kNoArg,
    kBoolean,
    kLong,
    kDouble,
    kString,
    kUnsigned,
    kDistance,
    kAngle,
    kTime,
    kSelectionItem,
    kLastArgType
  };
  enum MObjectFormat { kInvalidObjectFormat = 0, kNone, kStringObjects, kSelectionList, kLastObjectFormat };

  MSyntax();
  MSyntax(const MSyntax&);
  MSyntax& operator=(const MSyntax&);
  ~MSyntax();

  // Flag names include their leading '-' ("-c", "-camera"); up to six arguments.
  MStatus addFlag(const char* shortName, const char* longName, MArgType a1 = kNoArg, MArgType a2 = kNoArg,
                  MArgType a3 = kNoArg, MArgType a4 = kNoArg, MArgType a5 = kNoArg, MArgType a6 = kNoArg);
  MStatus makeFlagMultiUse(const char* flagName);
  MStatus makeFlagQueryWithFullArgs(const char* flagName, bool queryArgsOptional);
  MStatus addArg(MArgType arg);
  MStatus setObjectType(MObjectFormat format, unsigned int minimumObjects = 0);
  MStatus setObjectType(MObjectFormat format, unsigned int minimumObjects, unsigned int maximumObjects);
  MStatus setMinObjects(unsigned int count);
  MStatus setMaxObjects(unsigned int count);
  // The default is false, so a call without an argument asks for the selection not to be used,
  // unlike enableQuery() and enableEdit(), whose defaults turn the feature on.
  MStatus useSelectionAsDefault(bool useSelection = false);
  void enableQuery(bool supportsQuery = true);
  void enableEdit(bool supportsEdit = true);
  bool canQuery() const;
  bool canEdit() const;

 private:
  friend struct mqhost::SyntaxAccess;
  // A shared_ptr may be declared on an incomplete type, which is what allows Data to stay opaque.
  std::shared_ptr<Data> d;
  void detach();
};

OPENMAYA_NAMESPACE_CLOSE
