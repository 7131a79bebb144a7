// The plug-in's commands as the lifecycle registers them: name, creator and syntax, in
// registration order (deregistration runs the list backwards).
#pragma once

#include <vector>

#include <maya/MSyntax.h>

// The registration signatures of <maya/MFnPlugin.h>, repeated here because that header
// also defines the library's one MApiVersion marker and must not reach every source.
typedef void* (*MCreatorFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();

namespace mq {

struct CommandInfo {
  const char* name;
  MCreatorFunction creator;
  MCreateSyntaxFunction syntax;
};

// kwMarquillNode, kwMarquillLayer, kwMarquillFrame, kwMarquillStroke, kwMarquillUtil.
const std::vector<CommandInfo>& pluginCommands();

}  // namespace mq
