// Plug-ins loaded at run time from shared libraries (dlopen), as the host loads them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "core/host_object.h"

namespace mqhost {

class Session;

struct PluginRecord : HostObject {
  std::string name;     // file name without extension
  std::string path;     // absolute path of the library
  std::string vendor = "Unknown", version = "Unknown", requiredApi = "Any", apiVersion;
  void* handle = nullptr;
  MStatus (*initialize)(MObject) = nullptr;
  MStatus (*uninitialize)(MObject) = nullptr;
  bool initializing = false;
  MFn::Type apiType() const override { return MFn::kPlugin; }
  const char* apiTypeStr() const override { return "kPlugin"; }
};

class PluginManager {
 public:
  explicit PluginManager(Session& s) : session_(s) {}
  ~PluginManager();

  // Searched for names without a folder: MAYA_PLUG_IN_PATH, then the built plug-ins.
  std::vector<std::string> searchPath() const;
  // Where a plug-in name or path resolves to; empty if nowhere.
  std::string resolve(const std::string& nameOrPath) const;

  // Loads and initialises. Returns the plug-in's name, or empty after reporting why not.
  std::string load(const std::string& nameOrPath);
  // How an unload treats what of the plug-in's the scene still holds.
  enum class Unload {
    Refuse,  // nodes of its types in the scene (or kept for undo) or values of its data
             // types: refused, nothing changes
    Force,   // those nodes become unknown nodes and those values unknown data, keeping
             // what they save
    Exit,    // the host is going away: everything of it goes
  };
  // Uninitialises and closes. False after reporting why not. Refuse and Force run the
  // unload callbacks first.
  bool unload(const std::string& name, Unload how = Unload::Refuse);
  void unloadAll();
  // MEL procedures called with the plug-in's name just before a plug-in is unloaded
  // (unloadPlugin -addCallback / -removeCallback). Adding one twice keeps one.
  void addUnloadCallback(const std::string& proc);
  bool removeUnloadCallback(const std::string& proc);

  PluginRecord* find(const std::string& name) const;  // by name or path
  std::vector<std::string> loadedNames() const;
  // The plug-in whose code is running now (its initialize, uninitialize or one of its
  // commands), or null for the host's own.
  PluginRecord* active() const { return active_.empty() ? nullptr : active_.back(); }
  struct ActiveScope {
    ActiveScope(PluginManager& m, PluginRecord* p) : m(m) { m.active_.push_back(p); }
    ~ActiveScope() { m.active_.pop_back(); }
    PluginManager& m;
  };

 private:
  void dropRegistrations(PluginRecord& p, bool warn);
  Session& session_;
  std::vector<std::shared_ptr<PluginRecord>> plugins_;
  std::vector<PluginRecord*> active_;
  std::vector<std::string> unloadCallbacks_;
};

}  // namespace mqhost
