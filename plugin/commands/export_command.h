// kwMarquillExport: writes a camera's drawings over a frame range as a PNG sequence with
// alpha, the composite the view shows or one layer's pixels, for compositing and
// editing outside the host. Files on disk are not scene data, so it is never undoable.
#pragma once

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include "core/command_names.h"

namespace mq {

class ExportCommand : public MPxCommand {
 public:
  static constexpr const char* kName = kExportCommand;
  static void* creator();
  static MSyntax newSyntax();

  ExportCommand();
  ~ExportCommand() override;
  MStatus doIt(const MArgList& args) override;
  bool isUndoable() const override;
};

}  // namespace mq
