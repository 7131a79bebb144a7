// setToolTo, currentCtx, contextInfo.
#include "core/builtins.h"
#include "core/tool_contexts.h"

namespace mqhost {

using mel::Value;

void registerToolBuiltins(Session& s) {
  addBuiltin(s, "setToolTo", withObjects(1, 1), [](BuiltinCall& c) -> Value {
    const std::string name = c.objects()[0];
    if (!c.session.tools().setTool(name)) c.fail("Context \"" + name + "\" does not exist.");
    return Value();
  });

  addBuiltin(s, "currentCtx", noArgs(), [](BuiltinCall& c) -> Value { return Value(c.session.tools().currentName()); });

  MSyntax info = withObjects(1, 1);
  info.addFlag("-ex", "-exists");
  info.addFlag("-c", "-class");
  info.addFlag("-t", "-title");
  info.addFlag("-i1", "-image1");
  info.addFlag("-i2", "-image2");
  info.addFlag("-i3", "-image3");
  addBuiltin(s, "contextInfo", info, [](BuiltinCall& c) -> Value {
    ToolContexts& tools = c.session.tools();
    const std::string name = c.objects()[0];
    if (c.db.isFlagSet("-ex")) return Value(tools.exists(name) ? 1 : 0);
    const MPxContext* ctx = tools.find(name);
    if (!ctx) c.fail("Context \"" + name + "\" does not exist.");
    if (c.db.isFlagSet("-c")) return Value(tools.className(name));
    if (c.db.isFlagSet("-t")) return Value(ContextAccess::data(*ctx).title);
    const char* images[] = {"-i1", "-i2", "-i3"};
    for (int i = 0; i < 3; ++i)
      if (c.db.isFlagSet(images[i])) return Value(ContextAccess::data(*ctx).images[i]);
    c.fail("contextInfo: one of -exists, -class, -title, -image1, -image2, -image3 is needed");
  });
}

}  // namespace mqhost
