// file and requires.
#include "core/builtins.h"
#include "scene/builtins_scene.h"
#include "scene/files.h"

namespace mqhost {

using mel::Value;

namespace {

// The operation's own messages explain a failure; the command then only stops the script.
[[noreturn]] void failed() { throw mel::MelError{"file: failed", true}; }

Value fileCmd(BuiltinCall& c) {
  scene::Scene& s = c.session.scene();
  namespace files = scene::files;
  std::vector<std::string> objs = c.objects();
  const std::string path = objs.empty() ? std::string() : objs[0];
  const std::string type = c.db.isFlagSet("-typ") ? c.flagString("-typ") : std::string();
  const bool force = c.db.isFlagSet("-f");
  if (c.db.isQuery()) {
    if (c.db.isFlagSet("-sn")) return Value(s.sceneName);
    if (c.db.isFlagSet("-mf")) return Value(s.modified() ? 1 : 0);
    if (c.db.isFlagSet("-typ")) return Value(files::saveType(s, std::string()));
    if (c.db.isFlagSet("-r")) return Value(s.references);
    c.fail("file: nothing to query");
  }
  if (!type.empty() && files::formFromName(type) == files::Form::None) c.fail("file: unknown file type \"" + type + "\"");
  // A scene file being read may reference others, and do nothing else with files: no flag
  // combined with -r may rename, save, open, import or start a scene.
  if (s.reading) {
    if (!c.db.isFlagSet("-r")) c.fail("file: only references (-r) can be read while a scene file is read");
    static const char* const kOnlyOutsideReading[] = {"-o", "-s", "-rn", "-i", "-new", "-f"};
    for (const char* flag : kOnlyOutsideReading)
      if (c.db.isFlagSet(flag))
        c.fail(std::string("file: ") + flag + " cannot be used while a scene file is read; only references (-r) can");
  }
  if (c.db.isFlagSet("-rn")) {
    const std::string name = c.flagString("-rn");
    if (name.empty()) c.fail("file: -rename needs a file name");
    files::renameScene(s, name);
    if (!c.db.isFlagSet("-s")) {
      if (!type.empty()) s.sceneType = type;
      return Value(s.sceneName);
    }
  }
  if (c.db.isFlagSet("-new")) {
    if (!files::newScene(s, force)) failed();
    return Value(std::string());
  }
  if (c.db.isFlagSet("-o")) {
    if (!files::openScene(s, path, type, force)) failed();
    return Value(s.sceneName);
  }
  if (c.db.isFlagSet("-i") || c.db.isFlagSet("-r")) {
    if (path.empty()) c.fail("file: give the file to " + std::string(c.db.isFlagSet("-i") ? "import" : "reference"));
    if (!files::importScene(s, path, type, c.db.isFlagSet("-r"))) failed();
    return Value(path);
  }
  if (c.db.isFlagSet("-s")) {
    if (!files::saveScene(s, type, force)) failed();
    return Value(s.sceneName);
  }
  if (!type.empty()) {
    // The form the next save writes.
    s.sceneType = type;
    return Value();
  }
  c.fail("file: say what to do (-new, -open, -save, -rename, -import, -reference or -q)");
}

Value requiresCmd(BuiltinCall& c) {
  scene::Scene& s = c.session.scene();
  std::vector<std::string> objs = c.objects();
  const std::string name = objs[0];
  const std::string version = objs.size() > 1 ? objs[1] : std::string();
  if (name == "maya" || name == "mqhost") return Value();
  if (s.reading) {
    scene::FileReadContext::Required req{name, version, {}, {}};
    for (const char* flag : {"-nt", "-dt"})
      for (unsigned i = 0; i < c.db.numberOfFlagUses(flag); ++i) {
        MArgList l;
        c.db.getFlagArgumentList(flag, i, l);
        (flag[1] == 'n' ? req.nodeTypes : req.dataTypes).push_back(std::string(l.asString(0).asChar()));
      }
    s.reading->required.push_back(std::move(req));
  }
  PluginManager& plugins = c.session.plugins();
  // A scene names plug-ins, never library files: it must not load code from where it likes.
  if (name.find('/') != std::string::npos) {
    c.interp.warn("requires: \"" + name + "\" is a file, not a plug-in name; it is not loaded");
    return Value();
  }
  if (plugins.find(name)) return Value();
  if (plugins.load(name).empty()) {
    c.interp.warn("The scene needs the plug-in \"" + name + "\" (" + version +
                  "), which could not be loaded; its nodes are kept as unknown nodes");
    if (!s.reading) c.fail("requires: the plug-in \"" + name + "\" could not be loaded");
  }
  return Value();
}

}  // namespace

void registerFileBuiltins(Session& s) {
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.addFlag("-o", "-open");
    sx.addFlag("-s", "-save");
    sx.addFlag("-rn", "-rename", MSyntax::kString);
    sx.addFlag("-i", "-import");
    sx.addFlag("-r", "-reference");
    sx.addFlag("-new", "-newFile");
    sx.addFlag("-f", "-force");
    sx.addFlag("-typ", "-type", MSyntax::kString);
    sx.addFlag("-sn", "-sceneName");
    sx.addFlag("-mf", "-modified");
    sx.addFlag("-ns", "-namespace", MSyntax::kString);
    sx.makeFlagQueryWithFullArgs("-typ", true);
    addBuiltin(s, "file", sx, fileCmd);
  }
  {
    MSyntax sx = withObjects(1, 2);
    sx.addFlag("-nt", "-nodeType", MSyntax::kString);
    sx.makeFlagMultiUse("-nt");
    sx.addFlag("-dt", "-dataType", MSyntax::kString);
    sx.makeFlagMultiUse("-dt");
    addBuiltin(s, "requires", sx, requiresCmd);
  }
}

}  // namespace mqhost
