#include "core/tool_contexts.h"

#include <algorithm>
#include <cctype>

#include "api/api_internal.h"
#include "core/command_registry.h"
#include "core/plugins.h"
#include "core/session.h"

namespace mqhost {

namespace {

// The host's own tool: selecting is not this host's business, but the tool exists so there
// is always a current one.
class SelectTool : public MPxContext {
 public:
  SelectTool() {
    setTitleString("Select Tool");
    // Set directly: the session is still making its tool list, which setHelpString tells.
    ContextAccess::data(*this).help = "Select an object";
  }
  void getClassName(MString& name) const override { name = ToolContexts::kDefaultTool; }
};

// Context names follow node names: letters, digits and '_', not starting with a digit.
bool validName(const std::string& n) {
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
  return std::all_of(n.begin(), n.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }

}  // namespace

struct ToolContexts::Record {
  std::string name;
  std::string command;  // empty for the host's own
  PluginRecord* owner = nullptr;
  std::unique_ptr<MPxContextCommand> maker;  // the instance that made it; edits and queries go to it
  std::unique_ptr<MPxContext> context;
  int busy = 0;          // calls into the context now running
  bool doomed = false;   // deleted while busy: freed when the last call returns
};

// Marks a record as in use while its code runs, so deleting it from inside (a context
// whose press unloads its own command) waits until the call returns.
struct ToolContexts::Busy {
  Busy(ToolContexts& t, std::shared_ptr<Record> r) : tools(t), rec(std::move(r)) { ++rec->busy; }
  ~Busy() {
    if (--rec->busy == 0 && rec->doomed) tools.destroy(rec);
  }
  ToolContexts& tools;
  std::shared_ptr<Record> rec;
};

ToolContexts::ToolContexts(Session& s) : session_(s) {
  auto r = std::make_shared<Record>();
  r->name = kDefaultTool;
  r->context = std::make_unique<SelectTool>();
  contexts_.push_back(r);
  current_ = kDefaultTool;
}

ToolContexts::~ToolContexts() {
  // Whatever plug-ins left has been dropped with them; what remains is the host's own.
  for (auto& r : contexts_) {
    r->context.reset();
    r->maker.reset();
  }
}

std::shared_ptr<ToolContexts::Record> ToolContexts::record(const std::string& name) const {
  for (const auto& r : contexts_)
    if (r->name == name) return r;
  return nullptr;
}

bool ToolContexts::exists(const std::string& name) const { return record(name) != nullptr; }

MPxContext* ToolContexts::find(const std::string& name) const {
  auto r = record(name);
  return r ? r->context.get() : nullptr;
}

std::string ToolContexts::className(const std::string& name) const {
  auto r = record(name);
  if (!r) return std::string();
  MString cls;
  {
    PluginManager::ActiveScope scope(session_.plugins(), r->owner);
    r->context->getClassName(cls);
  }
  return cls.length() ? str(cls) : r->command;
}

std::vector<std::string> ToolContexts::names() const {
  std::vector<std::string> out;
  for (const auto& r : contexts_) out.push_back(r->name);
  return out;
}

bool ToolContexts::isContextCommand(const std::string& name) const { return commands_.count(name) != 0; }

std::string ToolContexts::freeName(const std::string& command) const {
  for (unsigned long n = 1;; ++n) {
    std::string candidate = command + std::to_string(n);
    if (!exists(candidate)) return candidate;
  }
}

// --- Context commands ---

MStatus ToolContexts::registerCommand(const std::string& name, Creator creator, PluginRecord* owner) {
  if (!creator || name.empty()) return MS::kInvalidParameter;
  CommandEntry e;
  e.name = name;
  e.owner = owner;
  e.parsesOwnArguments = true;
  e.builtin = [this](BuiltinCall& call) { return run(call); };
  if (!session_.commands().add(std::move(e))) {
    session_.messages().error("Command \"" + name + "\" is already registered");
    return MS::kFailure;
  }
  commands_[name] = CommandInfo{creator, owner};
  return MS::kSuccess;
}

MStatus ToolContexts::deregisterCommand(const std::string& name, PluginRecord* owner) {
  auto it = commands_.find(name);
  if (it == commands_.end() || it->second.owner != owner) return MS::kFailure;
  std::vector<std::shared_ptr<Record>> made;
  for (const auto& r : contexts_)
    if (r->command == name) made.push_back(r);
  for (const auto& r : made)
    if (r->name == current_) setTool(kDefaultTool);
  for (const auto& r : made) destroy(r);
  commands_.erase(name);
  session_.commands().remove(name);
  return MS::kSuccess;
}

void ToolContexts::destroy(const std::shared_ptr<Record>& r) {
  contexts_.erase(std::remove(contexts_.begin(), contexts_.end(), r), contexts_.end());
  if (r->busy) {
    r->doomed = true;
    return;
  }
  PluginManager::ActiveScope scope(session_.plugins(), r->owner);
  r->context.reset();
  r->maker.reset();
}

// Runs a context command line: create (makeObj, then the create flags through
// doEditFlags), or edit / query a context it made.
mel::Value ToolContexts::run(BuiltinCall& call) {
  const std::string command = call.name;
  auto info = commands_.find(command);
  if (info == commands_.end()) call.fail("Cannot find procedure \"" + command + "\".");
  const CommandInfo ci = info->second;
  PluginManager& plugins = session_.plugins();
  Messages& msg = session_.messages();

  void* made = nullptr;
  {
    PluginManager::ActiveScope scope(plugins, ci.owner);
    made = ci.creator();
  }
  if (!made) call.fail(command + ": the plug-in could not create the command");
  std::unique_ptr<MPxContextCommand> cmd(static_cast<MPxContextCommand*>(made));

  // The command's flags are whatever appendSyntax adds to the host's edit and query.
  MSyntax base;
  base.enableEdit();
  base.enableQuery();
  base.setObjectType(MSyntax::kStringObjects, 0, 1);
  SyntaxAccess::share(base);
  ContextCommandAccess::setSyntax(*cmd, base);
  MStatus st;
  {
    PluginManager::ActiveScope scope(plugins, ci.owner);
    st = cmd->appendSyntax();
  }
  if (!st) call.fail(command + ": the plug-in could not build the command's syntax");
  MArgParser args(SyntaxAccess::frozen(base), ArgAccess::make(call.args), &st);
  if (!st) throw mel::MelError{command + ": invalid arguments", true};
  const std::vector<std::string>& objects = ParserAccess::data(args).objects;

  const unsigned long errorsBefore = msg.errorCount();
  auto failed = [&](MStatus status) {
    const std::string message = command + ": " + status.errorString().asChar();
    if (msg.errorCount() == errorsBefore) call.fail(message);
    throw mel::MelError{message, true};
  };

  if (args.isEdit() || args.isQuery()) {
    if (objects.empty()) call.fail(command + ": -e and -q need the name of a context");
    const std::string name = objects[0];
    auto r = record(name);
    if (!r) call.fail("Context \"" + name + "\" does not exist.");
    if (r->command != command) call.fail("Context \"" + name + "\" was not made by " + command + ".");
    Busy busy(*this, r);
    ContextCommandAccess::setParser(*r->maker, args);
    results_.emplace_back();
    {
      PluginManager::ActiveScope scope(plugins, r->owner);
      st = args.isEdit() ? r->maker->doEditFlags() : r->maker->doQueryFlags();
    }
    mel::Value result = std::move(results_.back());
    results_.pop_back();
    if (!st) failed(st);
    return result;
  }

  const std::string name = objects.empty() ? freeName(command) : objects[0];
  if (!validName(name)) call.fail("Invalid context name \"" + name + "\"");
  if (exists(name)) call.fail("Context \"" + name + "\" already exists.");
  MPxContext* context = nullptr;
  {
    PluginManager::ActiveScope scope(plugins, ci.owner);
    context = cmd->makeObj();
  }
  if (!context) call.fail(command + ": the plug-in could not create the context");
  auto r = std::make_shared<Record>();
  r->name = name;
  r->command = command;
  r->owner = ci.owner;
  r->context.reset(context);
  ContextAccess::data(*context).command = command;
  ContextCommandAccess::setParser(*cmd, args);
  r->maker = std::move(cmd);
  contexts_.push_back(r);
  if (args.numberOfFlagsUsed() > 0) {
    Busy busy(*this, r);
    results_.emplace_back();
    {
      PluginManager::ActiveScope scope(plugins, r->owner);
      st = r->maker->doEditFlags();
    }
    results_.pop_back();
    if (!st) {
      // A command that failed makes nothing.
      destroy(r);
      failed(st);
    }
  }
  return mel::Value(name);
}

// --- The current tool ---

bool ToolContexts::setTool(const std::string& name) {
  auto next = record(name);
  if (!next) return false;
  if (auto old = record(current_)) {
    Busy busy(*this, old);
    PluginManager::ActiveScope scope(session_.plugins(), old->owner);
    old->context->toolOffCleanup();
  }
  current_ = name;
  // The old tool's clean-up may have removed the new one.
  if (!record(name)) {
    current_ = kDefaultTool;
    next = record(current_);
  }
  Busy busy(*this, next);
  MEvent none;
  PluginManager::ActiveScope scope(session_.plugins(), next->owner);
  next->context->toolOnSetup(none);
  if (helpChanged) helpChanged();
  return true;
}

std::string ToolContexts::currentHelp() const {
  MPxContext* c = current();
  return c ? ContextAccess::data(*c).help : std::string();
}

void ToolContexts::noteHelpChanged(const MPxContext& context) {
  if (helpChanged && current() == &context) helpChanged();
}

void ToolContexts::releaseCurrentOwnedBy(const PluginRecord* owner) {
  auto r = record(current_);
  if (owner && r && r->owner == owner) setTool(kDefaultTool);
}

void ToolContexts::dropOwnedBy(const PluginRecord* owner, bool warn) {
  if (!owner) return;
  releaseCurrentOwnedBy(owner);
  std::vector<std::shared_ptr<Record>> left;
  for (const auto& r : contexts_)
    if (r->owner == owner) left.push_back(r);
  for (const auto& r : left) {
    if (warn) session_.messages().warning("Plug-in \"" + owner->name + "\" left context \"" + r->name + "\"; deleted");
    destroy(r);
  }
  for (auto it = commands_.begin(); it != commands_.end();)
    it = it->second.owner == owner ? commands_.erase(it) : std::next(it);
}

// --- Dispatch ---

template <class F>
MStatus ToolContexts::onCurrent(F&& f) {
  auto r = record(current_);
  if (!r || !r->context) return MS::kFailure;
  Busy busy(*this, r);
  PluginManager::ActiveScope scope(session_.plugins(), r->owner);
  return f(*r->context);
}

MStatus ToolContexts::press(MEvent& e) {
  return onCurrent([&](MPxContext& c) { return c.doPress(e); });
}
MStatus ToolContexts::press(MEvent& e, MHWRender::MUIDrawManager& dm, const MHWRender::MFrameContext& fc) {
  return onCurrent([&](MPxContext& c) { return c.doPress(e, dm, fc); });
}
MStatus ToolContexts::drag(MEvent& e) {
  return onCurrent([&](MPxContext& c) { return c.doDrag(e); });
}
MStatus ToolContexts::drag(MEvent& e, MHWRender::MUIDrawManager& dm, const MHWRender::MFrameContext& fc) {
  return onCurrent([&](MPxContext& c) { return c.doDrag(e, dm, fc); });
}
MStatus ToolContexts::release(MEvent& e) {
  return onCurrent([&](MPxContext& c) { return c.doRelease(e); });
}
MStatus ToolContexts::release(MEvent& e, MHWRender::MUIDrawManager& dm, const MHWRender::MFrameContext& fc) {
  return onCurrent([&](MPxContext& c) { return c.doRelease(e, dm, fc); });
}
MStatus ToolContexts::enterRegion(MEvent& e) {
  return onCurrent([&](MPxContext& c) { return c.doEnterRegion(e); });
}
void ToolContexts::completeAction() {
  onCurrent([](MPxContext& c) {
    c.completeAction();
    return MStatus(MS::kSuccess);
  });
}
void ToolContexts::deleteAction() {
  onCurrent([](MPxContext& c) {
    c.deleteAction();
    return MStatus(MS::kSuccess);
  });
}
void ToolContexts::abortAction() {
  onCurrent([](MPxContext& c) {
    c.abortAction();
    return MStatus(MS::kSuccess);
  });
}

}  // namespace mqhost
