// kwMarquillUtil: everything that is not drawing data. It switches to the draw and
// transform tools, picks the drawing tool, stores the draw colour, the tools' options and
// the ghosting and time slider settings in the preferences held in memory, and opens,
// raises or refreshes the panels. Never undoable: settings are not part of the scene.
#pragma once

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include "core/command_names.h"

namespace mq {

class UtilCommand : public MPxCommand {
 public:
  static constexpr const char* kName = kUtilCommand;
  static void* creator();
  static MSyntax newSyntax();

  UtilCommand();
  ~UtilCommand() override;
  MStatus doIt(const MArgList& args) override;
  bool isUndoable() const override;

  // The draw and transform contexts this command made are those of one load: a new load
  // makes its own.
  static void forgetContexts();
};

}  // namespace mq
