#include "commands/commands.h"

#include "commands/export_command.h"
#include "commands/frame_command.h"
#include "commands/layer_command.h"
#include "commands/node_command.h"
#include "commands/stroke_command.h"
#include "commands/util_command.h"

namespace mq {

const std::vector<CommandInfo>& pluginCommands() {
  static const std::vector<CommandInfo> commands = {
      {NodeCommand::kName, NodeCommand::creator, NodeCommand::newSyntax},
      {LayerCommand::kName, LayerCommand::creator, LayerCommand::newSyntax},
      {FrameCommand::kName, FrameCommand::creator, FrameCommand::newSyntax},
      {StrokeCommand::kName, StrokeCommand::creator, StrokeCommand::newSyntax},
      {UtilCommand::kName, UtilCommand::creator, UtilCommand::newSyntax},
      {ExportCommand::kName, ExportCommand::creator, ExportCommand::newSyntax},
  };
  return commands;
}

}  // namespace mq
