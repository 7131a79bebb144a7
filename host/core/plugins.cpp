#include "core/plugins.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "api/api_internal.h"
#include "core/host_object.h"
#include "core/session.h"
#include "scene/scene.h"
#include "ui/vp2.h"

namespace mqhost {

namespace {

bool isFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string absolute(const std::string& p) {
  char* r = ::realpath(p.c_str(), nullptr);
  if (!r) return p;
  std::string out = r;
  std::free(r);
  return out;
}

std::string baseName(const std::string& path) {
  std::string b = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (b.size() > 3 && b.compare(b.size() - 3, 3, ".so") == 0) b.resize(b.size() - 3);
  return b;
}

// The host library's own folder, so a relocated build still finds its plug-ins.
std::string libraryDir() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&libraryDir), &info) && info.dli_fname) {
    std::string p = absolute(info.dli_fname);
    auto slash = p.rfind('/');
    if (slash != std::string::npos) return p.substr(0, slash);
  }
  return std::string();
}

}  // namespace

PluginManager::~PluginManager() { unloadAll(); }

std::vector<std::string> PluginManager::searchPath() const {
  std::vector<std::string> out;
  auto add = [&out](const std::string& d) {
    if (d.empty()) return;
    for (const std::string& x : out)
      if (x == d) return;
    out.push_back(d);
  };
  if (const char* env = std::getenv("MAYA_PLUG_IN_PATH")) {
    std::string s = env;
    size_t start = 0;
    while (start <= s.size()) {
      size_t colon = s.find(':', start);
      add(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  std::string lib = libraryDir();
  if (!lib.empty()) add(lib + "/../plug-ins");
#ifdef MQ_DEFAULT_PLUGIN_DIR
  add(MQ_DEFAULT_PLUGIN_DIR);
#endif
  return out;
}

std::string PluginManager::resolve(const std::string& nameOrPath) const {
  if (nameOrPath.empty()) return std::string();
  auto tryPath = [](const std::string& p) -> std::string {
    if (isFile(p)) return absolute(p);
    if (isFile(p + ".so")) return absolute(p + ".so");
    return std::string();
  };
  if (nameOrPath.find('/') != std::string::npos) return tryPath(nameOrPath);
  for (const std::string& dir : searchPath()) {
    std::string r = tryPath(dir + "/" + nameOrPath);
    if (!r.empty()) return r;
  }
  return std::string();
}

PluginRecord* PluginManager::find(const std::string& name) const {
  for (const auto& p : plugins_)
    if (p->name == name || p->path == name || (name.find('/') != std::string::npos && p->path == absolute(name)))
      return p.get();
  return nullptr;
}

std::vector<std::string> PluginManager::loadedNames() const {
  std::vector<std::string> out;
  for (const auto& p : plugins_) out.push_back(p->name);
  return out;
}

std::string PluginManager::load(const std::string& nameOrPath) {
  Messages& msg = session_.messages();
  const std::string where = session_.mel().location().prefix();
  const std::string path = resolve(nameOrPath);
  if (path.empty()) {
    msg.error(where + "Plug-in not found: \"" + nameOrPath + "\" (searched the plug-in path)");
    return std::string();
  }
  const std::string name = baseName(path);
  if (PluginRecord* existing = find(name)) return existing->name;

  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    msg.error(where + "Unable to load plug-in \"" + path + "\": " + (why ? why : "unknown error"));
    return std::string();
  }
  auto refuse = [&](const std::string& why) {
    msg.error(where + "\"" + path + "\" is not a loadable plug-in: " + why);
    ::dlclose(handle);
    return std::string();
  };
  const char* api = static_cast<const char*>(::dlsym(handle, "MApiVersion"));
  if (!api) return refuse("it has no MApiVersion");
  if (std::strncmp(api, "2019", 4) != 0)
    return refuse(std::string("it was built for API version ") + api + ", this host offers 20190300");
  auto* init = reinterpret_cast<MStatus (*)(MObject)>(::dlsym(handle, "initializePlugin"));
  auto* uninit = reinterpret_cast<MStatus (*)(MObject)>(::dlsym(handle, "uninitializePlugin"));
  if (!init || !uninit) return refuse("initializePlugin or uninitializePlugin is missing");

  auto rec = std::make_shared<PluginRecord>();
  rec->name = name;
  rec->path = path;
  rec->apiVersion = api;
  rec->handle = handle;
  rec->initialize = init;
  rec->uninitialize = uninit;
  plugins_.push_back(rec);

  MObject obj = ObjectAccess::make(rec);
  MStatus st;
  {
    ActiveScope scope(*this, rec.get());
    rec->initializing = true;
    st = rec->initialize(obj);
    rec->initializing = false;
  }
  if (!st) {
    msg.error(where + "initializePlugin function failed (" + name + ")");
    dropRegistrations(*rec, false);
    plugins_.pop_back();
    ::dlclose(handle);
    return std::string();
  }
  return name;
}

namespace {

std::string listed(const std::vector<scene::NodePtr>& nodes) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(nodes.size(), 5);
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + nodes[i]->name;
  if (nodes.size() > shown) out += ", ...";
  return out;
}

}  // namespace

bool PluginManager::unload(const std::string& name, Unload how) {
  Messages& msg = session_.messages();
  const std::string where = session_.mel().location().prefix();
  PluginRecord* p = find(name);
  if (!p) {
    msg.error(where + "Plug-in \"" + name + "\" is not loaded");
    return false;
  }
  std::shared_ptr<PluginRecord> keep;
  for (const auto& sp : plugins_)
    if (sp.get() == p) keep = sp;
  scene::Scene& scene = session_.scene();
  if (how == Unload::Refuse) {
    // As the host: a plug-in whose nodes or data the scene holds stays, so that unloading
    // never takes drawings or other work with it. Nodes only the undo queue holds count
    // too (an undo would bring them back); a flushUndo lets them go.
    const scene::Scene::PluginUse use = scene.useOf(p);
    std::string why;
    if (!use.nodes.empty())
      why = std::to_string(use.nodes.size()) + " node(s) of its types are in the scene (" + listed(use.nodes) + ")";
    else if (use.values)
      why = std::to_string(use.values) + " value(s) of its data types are in the scene";
    else if (use.keptOut && session_.undoQueue().size())
      why = "the undo queue holds " + std::to_string(use.keptOut) + " node(s) of its types (flushUndo lets them go)";
    if (!why.empty()) {
      msg.error(where + "Plug-in \"" + p->name + "\" is in use and was not unloaded: " + why +
                ". Delete them, or unload with -force to keep them as unknown nodes and data, which saving "
                "the scene writes back unchanged");
      return false;
    }
  }
  if (how != Unload::Exit) {
    const std::vector<std::string> callbacks = unloadCallbacks_;
    for (const std::string& proc : callbacks) session_.execute(proc + " " + argumentText(mel::Value(p->name)), false, false);
    // A callback may have unloaded it already.
    if (find(name) != p) return true;
  }
  // Queued instances of the plug-in's commands cannot outlive its code.
  session_.flushUndo();
  // Its tool is switched off while the plug-in is still whole.
  session_.tools().releaseCurrentOwnedBy(p);
  // What its nodes and values save is taken while its code can still write it.
  if (how == Unload::Force) scene.keepAsUnknown(p);
  MObject obj = ObjectAccess::make(keep);
  MStatus st;
  {
    ActiveScope scope(*this, p);
    p->initializing = true;
    st = p->uninitialize(obj);
    p->initializing = false;
  }
  if (!st) {
    scene.forgetKept();
    msg.error(where + "uninitializePlugin function failed (" + p->name + ")");
    return false;
  }
  dropRegistrations(*p, true);
  scene.forgetKept();
  ::dlclose(p->handle);
  p->handle = nullptr;
  for (auto it = plugins_.begin(); it != plugins_.end(); ++it)
    if (it->get() == p) {
      plugins_.erase(it);
      break;
    }
  return true;
}

void PluginManager::addUnloadCallback(const std::string& proc) {
  if (std::find(unloadCallbacks_.begin(), unloadCallbacks_.end(), proc) == unloadCallbacks_.end())
    unloadCallbacks_.push_back(proc);
}

bool PluginManager::removeUnloadCallback(const std::string& proc) {
  auto it = std::find(unloadCallbacks_.begin(), unloadCallbacks_.end(), proc);
  if (it == unloadCallbacks_.end()) return false;
  unloadCallbacks_.erase(it);
  return true;
}

void PluginManager::unloadAll() {
  while (!plugins_.empty()) {
    std::string name = plugins_.back()->name;
    if (!unload(name, Unload::Exit)) {
      // Its uninitialize refused; the host is going away, so close it regardless.
      PluginRecord& p = *plugins_.back();
      dropRegistrations(p, false);
      if (p.handle) ::dlclose(p.handle);
      plugins_.pop_back();
    }
  }
}

void PluginManager::dropRegistrations(PluginRecord& p, bool warn) {
  // Contexts first: switching a tool off may still reach the plug-in's nodes and commands.
  session_.tools().dropOwnedBy(&p, warn);
  // Draw overrides and textures are the plug-in's objects: gone before its code is.
  session_.vp2().dropOwnedBy(&p, warn);
  for (const std::string& cmd : session_.commands().ownedBy(&p)) {
    if (warn) session_.messages().warning("Plug-in \"" + p.name + "\" left command \"" + cmd + "\" registered; removed");
    session_.commands().remove(cmd);
  }
  // Nodes and data values of its types hold objects made by its code.
  session_.scene().dropOwnedBy(&p, warn);
  std::size_t n = session_.callbacks().removeOwnedBy(&p);
  if (warn && n)
    session_.messages().warning("Plug-in \"" + p.name + "\" left " + std::to_string(n) + " callback(s) installed; removed");
}

}  // namespace mqhost
