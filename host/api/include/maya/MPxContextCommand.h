#pragma once

#include <maya/MTypes.h>

#include <maya/MArgParser.h>
#include <maya/MPxContext.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

namespace mqhost {
struct ContextCommandAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Base of the command that makes a plug-in's contexts. Run without -e or -q it makes a
// new context (makeObj) and answers its name; with -e or -q and a context's name it calls
// doEditFlags or doQueryFlags of the instance that made that context, with parser()
// holding the arguments. Context commands are not undoable.
class MPxContextCommand {
 public:
  MPxContextCommand();
  virtual ~MPxContextCommand();

  virtual MStatus doEditFlags();
  virtual MStatus doQueryFlags();
  virtual MPxContext* makeObj();
  // Adds flags to syntax(); -e, -edit, -q and -query are the host's.
  virtual MStatus appendSyntax();

  MStatus setResult(bool result);
  MStatus setResult(int result);
  MStatus setResult(double result);
  MStatus setResult(const MString& result);

  static const char* className();

 protected:
  // The command's syntax; flags added to the returned object are added to the command.
  MSyntax syntax(MStatus* ReturnStatus = nullptr) const;
  // The arguments of the run now in progress.
  MArgParser parser(MStatus* ReturnStatus = nullptr) const;

 private:
  friend struct mqhost::ContextCommandAccess;
  MSyntax syntax_;
  MArgParser parser_;
};

OPENMAYA_NAMESPACE_CLOSE
