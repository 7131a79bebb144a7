#include <maya/MFnPlugin.h>

#include "core/host_object.h"
#include "core/plugins.h"
#include "core/session.h"

using mqhost::ObjectAccess;
using mqhost::PluginRecord;
using mqhost::Session;

bool MFnBase::hasObj(MFn::Type t) const { return object_.hasFn(t); }
bool MFnBase::hasObj(const MObject& o) const { return o.hasFn(type()); }
MObject MFnBase::object(MStatus* st) const {
  if (st) *st = object_.isNull() ? MS::kFailure : MS::kSuccess;
  return object_;
}
MStatus MFnBase::setObject(MObject& o) {
  if (!o.isNull() && !o.hasFn(type())) return MS::kInvalidParameter;
  object_ = o;
  return MS::kSuccess;
}

namespace {
PluginRecord* record(const MObject& o) { return ObjectAccess::as<PluginRecord>(o); }
std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }
}  // namespace

MFnPlugin::MFnPlugin() = default;

MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* ReturnStatus) {
  PluginRecord* p = record(object);
  if (!p) {
    if (ReturnStatus) *ReturnStatus = MS::kInvalidParameter;
    return;
  }
  object_ = object;
  // Only the plug-in's own initialisation names it; later function sets just look.
  if (p->initializing) {
    if (vendor) p->vendor = vendor;
    if (version) p->version = version;
    if (requiredApiVersion) p->requiredApi = requiredApiVersion;
  }
  if (ReturnStatus) *ReturnStatus = MS::kSuccess;
}

MFnPlugin::~MFnPlugin() = default;

namespace {
MString field(const MObject& o, std::string PluginRecord::*f, MStatus* st) {
  PluginRecord* p = record(o);
  if (st) *st = p ? MS::kSuccess : MS::kFailure;
  return p ? toM(p->*f) : MString();
}
}  // namespace

MString MFnPlugin::vendor(MStatus* st) const { return field(object_, &PluginRecord::vendor, st); }
MString MFnPlugin::version(MStatus* st) const { return field(object_, &PluginRecord::version, st); }
MString MFnPlugin::apiVersion(MStatus* st) const { return field(object_, &PluginRecord::apiVersion, st); }
MString MFnPlugin::name(MStatus* st) const { return field(object_, &PluginRecord::name, st); }
MString MFnPlugin::loadPath(MStatus* st) const {
  PluginRecord* p = record(object_);
  if (st) *st = p ? MS::kSuccess : MS::kFailure;
  if (!p) return MString();
  auto slash = p->path.rfind('/');
  return toM(slash == std::string::npos ? std::string(".") : p->path.substr(0, slash));
}
MStatus MFnPlugin::setName(const MString& newName, bool) {
  PluginRecord* p = record(object_);
  if (!p || newName.length() == 0) return MS::kFailure;
  p->name = str(newName);
  return MS::kSuccess;
}
MStatus MFnPlugin::setVersion(const MString& newVersion) {
  PluginRecord* p = record(object_);
  if (!p) return MS::kFailure;
  p->version = str(newVersion);
  return MS::kSuccess;
}

MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction createSyntaxFunction) {
  Session* s = Session::currentOrNull();
  PluginRecord* p = record(object_);
  if (!s || !p || !creatorFunction || commandName.length() == 0) return MS::kInvalidParameter;
  mqhost::CommandEntry e;
  e.name = str(commandName);
  e.creator = creatorFunction;
  e.syntaxFn = createSyntaxFunction;
  e.owner = p;
  if (createSyntaxFunction) e.syntax = createSyntaxFunction();
  if (!s->commands().add(e)) {
    s->messages().error("Command \"" + e.name + "\" is already registered");
    return MS::kFailure;
  }
  return MS::kSuccess;
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
  Session* s = Session::currentOrNull();
  PluginRecord* p = record(object_);
  if (!s || !p) return MS::kInvalidParameter;
  const mqhost::CommandEntry* e = s->commands().find(str(commandName));
  // A context command goes with its contexts (deregisterContextCommand).
  if (!e || e->owner != p || s->tools().isContextCommand(str(commandName))) return MS::kFailure;
  s->commands().remove(str(commandName));
  return MS::kSuccess;
}

MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction) {
  Session* s = Session::currentOrNull();
  PluginRecord* p = record(object_);
  if (!s || !p || !creatorFunction || commandName.length() == 0) return MS::kInvalidParameter;
  return s->tools().registerCommand(str(commandName), creatorFunction, p);
}

MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                          const MString& toolCmdName, MCreatorFunction toolCmdCreator,
                                          MCreateSyntaxFunction) {
  if (toolCmdName.length() == 0 && !toolCmdCreator) return registerContextCommand(commandName, creatorFunction);
  if (Session* s = Session::currentOrNull())
    s->messages().error("Tool command \"" + str(toolCmdName) + "\" of \"" + str(commandName) +
                        "\": this host has no tool commands");
  return MS::kNotImplemented;
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName) {
  Session* s = Session::currentOrNull();
  PluginRecord* p = record(object_);
  if (!s || !p) return MS::kInvalidParameter;
  return s->tools().deregisterCommand(str(commandName), p);
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName, const MString& toolCmdName) {
  // No tool command can have been registered with it.
  if (toolCmdName.length() != 0) return MS::kNotFound;
  return deregisterContextCommand(commandName);
}
