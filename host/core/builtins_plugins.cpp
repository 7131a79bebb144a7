// loadPlugin, unloadPlugin, pluginInfo.
#include "core/builtins.h"
#include "scene/model.h"

namespace mqhost {

using mel::Value;

void registerPluginBuiltins(Session& s) {
  {
    MSyntax sx = withObjects(1);
    sx.addFlag("-qt", "-quiet");
    addBuiltin(s, "loadPlugin", sx, [](BuiltinCall& c) -> Value {
      std::vector<std::string> loaded;
      for (const std::string& name : c.objects()) {
        std::string n = c.session.plugins().load(name);
        if (n.empty()) throw mel::MelError{"loadPlugin: " + name + " was not loaded", true};
        loaded.push_back(n);
      }
      return strings(loaded);
    });
  }
  {
    MSyntax sx = withObjects(0);
    sx.addFlag("-f", "-force");
    sx.addFlag("-ac", "-addCallback", MSyntax::kString);
    sx.addFlag("-rc", "-removeCallback", MSyntax::kString);
    sx.makeFlagMultiUse("-ac");
    sx.makeFlagMultiUse("-rc");
    addBuiltin(s, "unloadPlugin", sx, [](BuiltinCall& c) -> Value {
      PluginManager& pm = c.session.plugins();
      auto procs = [&c](const char* flag) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < c.db.numberOfFlagUses(flag); ++i) {
          MArgList l;
          c.db.getFlagArgumentList(flag, i, l);
          const std::string proc = l.asString(0).asChar();
          // The callback is called as a procedure with the plug-in's name.
          if (!scene::validName(proc)) c.fail("unloadPlugin: \"" + proc + "\" is not a procedure name");
          out.push_back(proc);
        }
        return out;
      };
      const std::vector<std::string> adds = procs("-ac"), removes = procs("-rc");
      for (const std::string& proc : removes)
        if (!pm.removeUnloadCallback(proc))
          c.interp.warn("unloadPlugin: \"" + proc + "\" is not an unload callback; nothing removed");
      for (const std::string& proc : adds) pm.addUnloadCallback(proc);
      const std::vector<std::string> names = c.objects();
      if (names.empty() && adds.empty() && removes.empty()) c.fail("unloadPlugin: name the plug-ins to unload");
      const PluginManager::Unload how =
          c.db.isFlagSet("-f") ? PluginManager::Unload::Force : PluginManager::Unload::Refuse;
      std::vector<std::string> unloaded;
      for (const std::string& name : names) {
        PluginRecord* p = pm.find(name);
        std::string n = p ? p->name : name;
        if (!pm.unload(name, how)) throw mel::MelError{"unloadPlugin: " + name + " was not unloaded", true};
        unloaded.push_back(n);
      }
      return strings(unloaded);
    });
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.addFlag("-l", "-loaded");
    sx.addFlag("-p", "-path");
    sx.addFlag("-v", "-version");
    sx.addFlag("-vd", "-vendor");
    sx.addFlag("-av", "-apiVersion");
    sx.addFlag("-c", "-command");
    sx.addFlag("-ls", "-listPlugins");
    addBuiltin(s, "pluginInfo", sx, [](BuiltinCall& c) -> Value {
      PluginManager& pm = c.session.plugins();
      if (c.db.isFlagSet("-ls")) return strings(pm.loadedNames());
      std::vector<std::string> objs = c.objects();
      if (objs.empty()) c.fail("pluginInfo: name a plug-in");
      const std::string& name = objs[0];
      PluginRecord* p = pm.find(name);
      if (c.db.isFlagSet("-l")) return Value(p ? 1 : 0);
      if (c.db.isFlagSet("-p")) {
        std::string path = p ? p->path : pm.resolve(name);
        if (path.empty()) c.fail("Plug-in \"" + name + "\" was not found");
        return Value(path);
      }
      if (!p) c.fail("Plug-in \"" + name + "\" is not loaded");
      if (c.db.isFlagSet("-v")) return Value(p->version);
      if (c.db.isFlagSet("-vd")) return Value(p->vendor);
      if (c.db.isFlagSet("-av")) return Value(p->apiVersion);
      if (c.db.isFlagSet("-c")) return strings(c.session.commands().ownedBy(p));
      c.fail("pluginInfo: a query flag is required");
    });
  }
}

}  // namespace mqhost
