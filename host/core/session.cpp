#include "core/session.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <QApplication>
#include <QMessageBox>

#include <maya/MPxCommand.h>

#include "api/api_internal.h"
#include "core/regular_file.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace mqhost {

namespace {

Session* g_current = nullptr;

bool makeDirs(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i < path.size(); ++i) {
    cur += path[i];
    if ((path[i] == '/' && i > 0) || i + 1 == path.size()) {
      if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string defaultPrefsDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/mqhost/prefs";
}

// Plug-ins paint with Qt (fonts, painters) and make widgets, which needs a widget
// application even when nothing is shown. Qt allows one per process, so the first session
// makes it and later ones (batch or not) share it: a batch or offscreen host on the
// offscreen platform, a host with a shown interface on the environment's platform.
void ensureApplication(bool offscreen) {
  if (QCoreApplication::instance()) return;
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt falls back to /tmp/runtime-USER without a runtime folder, with a warning on every
  // start; batch runs (CI, scripts) have none, so take that fallback quietly.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const std::string dir = "/tmp/runtime-" + std::to_string(::getuid());
    struct stat st;
    ::mkdir(dir.c_str(), 0700);
    // Only a folder of our own that nobody else can enter (else Qt warns, rightly).
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0)
      qputenv("XDG_RUNTIME_DIR", dir.c_str());
  }
  static int argc = 1;
  static char name[] = "mqhost";
  static char* argv[] = {name, nullptr};
  if (offscreen) {
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    return;
  }
  // A display that is not there (DISPLAY naming no server, say) makes Qt abort while it
  // starts, after advice about reinstalling. Its messages are held until the platform is
  // up; if it cannot start, the host says why in its own words and ends as for any other
  // start-up it cannot do.
  static std::vector<std::pair<QtMsgType, QString>> held;
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
      held.emplace_back(type, text);
      (void)context;
      return;
    }
    QString why;
    for (const auto& m : held)
      if (!m.second.startsWith(QLatin1String("Could not load the Qt platform plugin"))) {
        why = m.second.trimmed();
        break;
      }
    if (why.isEmpty()) why = QStringLiteral("no Qt platform could start");
    std::fprintf(stderr, "mqhost: no display to show the user interface on (%s); use -offscreen or -batch\n",
                 qPrintable(why));
    std::fflush(stderr);
    std::_Exit(2);
  });
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  qInstallMessageHandler(previous);
  for (const auto& m : held) {
    const QByteArray text = m.second.toLocal8Bit();
    switch (m.first) {
      case QtDebugMsg: qDebug("%s", text.constData()); break;
      case QtInfoMsg: qInfo("%s", text.constData()); break;
      case QtWarningMsg: qWarning("%s", text.constData()); break;
      default: qCritical("%s", text.constData()); break;
    }
  }
  held.clear();
}

// A drawing session makes and frees large blocks all the time (4 MiB canvases, a frame's
// PNG bytes or draw data), often on another thread than the one that made them. Left to
// itself glibc maps each afresh and unmaps it when freed: every page faults in zeroed, and
// every unmap stops each core the process runs on to flush its TLB. Kept in the heap they
// are reused. Big hosts bring their own allocator for this; here the heap keeps blocks up
// to 32 MiB and gives memory back once 256 MiB lies free at its top.
void tuneAllocator() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

Session::Session(SessionOptions options)
    : options_(std::move(options)),
      stdio_(std::make_unique<StdioSink>()),
      messages_(options_.sink ? options_.sink : stdio_.get()) {
  previous_ = g_current;
  g_current = this;
  tuneAllocator();
  ensureApplication(options_.batch || options_.offscreen);

  prefsDir_ = options_.prefsDir.empty() ? defaultPrefsDir() : options_.prefsDir;
  while (prefsDir_.size() > 1 && prefsDir_.back() == '/') prefsDir_.pop_back();
  if (!makeDirs(prefsDir_)) messages_.warning("Cannot create the preferences folder " + prefsDir_);
  prefsDir_ += '/';

  time_.reset();
  time_.setListener([this](TimeState::Change c) { onTimeChange(c); });
  scriptJobs_ = std::make_unique<ScriptJobs>(*this);
  tools_ = std::make_unique<ToolContexts>(*this);
  plugins_ = std::make_unique<PluginManager>(*this);
  interp_ = std::make_unique<mel::Interpreter>(*this);
  scene_ = std::make_unique<scene::Scene>(*this);
  registerBuiltins();
  interp_->setGlobal("$gPlayBackSlider", mel::Value("timeControl1"));
  interp_->setGlobal("$gMainWindow", mel::Value(options_.batch ? "" : ui::kMainWindowName));
  if (!options_.batch) ui_ = std::make_unique<ui::Ui>(*this, options_.offscreen);
  if (!options_.batch && !options_.offscreen) {
    askUser = [](const std::string& title, const std::string& question) {
      return QMessageBox::question(QApplication::activeWindow(), QString::fromStdString(title),
                                   QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    };
  }
}

Session::~Session() {
  // Plug-ins unload while the interface is still there (their widgets may be parented to
  // it); it goes before the scene it shows.
  if (ui_) ui_->beginShutdown();
  // A plug-in's uninitializePlugin may still run MEL (deleting its menus, as plug-ins do),
  // even after a quit; deferred work stays unrun.
  unloading_ = true;
  plugins_->unloadAll();
  ui_.reset();
  undo_.flush();
  scriptJobs_->killAll();
  callbacks_.clear();
  idle_.clear();
  g_current = previous_;
}

Session& Session::current() {
  if (!g_current) std::abort();  // an API call outside any host session is a programming error
  return *g_current;
}

Session* Session::currentOrNull() { return g_current; }

void Session::registerBuiltins() {
  registerEnvironmentBuiltins(*this);
  registerPluginBuiltins(*this);
  registerUndoBuiltins(*this);
  registerTimeBuiltins(*this);
  registerScriptBuiltins(*this);
  registerToolBuiltins(*this);
  registerFileSystemBuiltins(*this);
  registerSceneBuiltins(*this);
  registerUiBuiltins(*this);
}

Session::Exec Session::execute(const std::string& text, bool display, bool undoable) {
  if (quit_ && !unloading_) return {MS::kFailure, mel::Value()};
  if (display) {
    size_t end = text.find_last_not_of(" \t\r\n");
    std::string shown = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    messages_.echo(!shown.empty() && shown.back() == ';' ? shown : shown + ";");
  }
  undoEnabled_.push_back(undoable);
  ++depth_;
  mel::Interpreter::Result r = interp_->run(text);
  --depth_;
  undoEnabled_.pop_back();
  Exec e{r.ok ? MStatus(MS::kSuccess) : MStatus(MS::kFailure), r.value};
  if (depth_ == 0) afterTopLevel();
  return e;
}

Session::Exec Session::sourceFile(const std::string& path, bool undoable) {
  if (quit_) return {MS::kFailure, mel::Value()};
  undoEnabled_.push_back(undoable);
  ++depth_;
  mel::Interpreter::Result r = interp_->sourceFile(path);
  --depth_;
  undoEnabled_.pop_back();
  Exec e{r.ok ? MStatus(MS::kSuccess) : MStatus(MS::kFailure), r.value};
  if (depth_ == 0) afterTopLevel();
  return e;
}

// A top-level run ended: deferred work runs, and a user interface redraws its views.
void Session::afterTopLevel() {
  // With a user interface, work queued outside any command waits for the event loop, and
  // so does all that was queued after it.
  runIdle(ui_ != nullptr);
  if (ui_) ui_->redrawAll();
}

void Session::executeOnIdle(const std::string& text, bool display, IdleQueue::Priority p) {
  IdleQueue::Item item{text, display, std::string(), nullptr};
  item.fromOutside = depth_ == 0;
  idle_.push(std::move(item), p);
}

bool Session::runIdle(bool commandWorkOnly) {
  if (draining_) return true;
  draining_ = true;
  bool ok = true;
  // A deferred script that defers itself again would otherwise never let the host rest.
  const std::size_t kMaxItems = 100000;
  std::size_t ran = 0;
  IdleQueue::Item item;
  while (!quit_ && !(commandWorkOnly && idle_.front() && idle_.front()->fromOutside) && idle_.pop(item)) {
    if (++ran > kMaxItems) {
      messages_.error("Deferred work keeps queueing more; " + std::to_string(idle_.size() + 1) +
                      " deferred scripts dropped");
      idle_.clear();
      ok = false;
      break;
    }
    if (item.stillWanted && !item.stillWanted()) continue;
    if (item.display) messages_.echo(item.script);
    undoEnabled_.push_back(true);
    ++depth_;
    mel::Interpreter::Result r = interp_->run(item.script);
    --depth_;
    undoEnabled_.pop_back();
    if (!r.ok) {
      ok = false;
      ++idleFailures_;
    }
  }
  draining_ = false;
  return ok;
}

bool Session::recordingAllowed() const {
  if (!undo_.recording() || undo_.undoing || undo_.redoing || undoEnabled_.empty()) return false;
  for (bool on : undoEnabled_)
    if (!on) return false;
  return true;
}

bool Session::undo() {
  UndoQueue::Entry* top = undo_.undoTop();
  if (!top) {
    messages_.warning("There are no more commands to undo.");
    return false;
  }
  MStatus st;
  {
    PluginManager::ActiveScope scope(*plugins_, top->owner);
    undo_.undoing = true;
    st = top->command->undoIt();
    undo_.undoing = false;
  }
  std::string text = top->text;
  if (!st) {
    // What is queued no longer matches the scene; replaying any of it could act on the wrong data.
    messages_.error("Undo failed: " + text + "; the undo queue was flushed");
    undo_.flush();
    return false;
  }
  undo_.markUndone();
  messages_.echo("// Undo: " + text);
  fireEvent("Undo");
  return true;
}

bool Session::redo() {
  UndoQueue::Entry* top = undo_.redoTop();
  if (!top) {
    messages_.warning("There are no more commands to redo.");
    return false;
  }
  MStatus st;
  {
    PluginManager::ActiveScope scope(*plugins_, top->owner);
    undo_.redoing = true;
    st = top->command->redoIt();
    undo_.redoing = false;
  }
  std::string text = top->text;
  if (!st) {
    messages_.error("Redo failed: " + text + "; the undo queue was flushed");
    undo_.flush();
    return false;
  }
  undo_.markRedone();
  messages_.echo("// Redo: " + text);
  fireEvent("Redo");
  return true;
}

bool Session::recordUndo(std::unique_ptr<MPxCommand> command, const std::string& text) {
  if (!command || !recordingAllowed()) return false;
  undo_.push(UndoQueue::Entry{std::move(command), text, nullptr});
  return true;
}

void Session::requestQuit(int exitCode) {
  if (quit_) return;
  exitCode_ = exitCode;
  // Listeners still get to run MEL while the host says goodbye.
  fireEvent("quitApplication");
  quit_ = true;
  if (ui_) QCoreApplication::exit(exitCode);
}

void Session::fireEvent(const std::string& event) { callbacks_.fire(event); }

void Session::onTimeChange(TimeState::Change c) {
  switch (c) {
    case TimeState::Change::Time:
      fireEvent("timeChanged");
      if (ui_) ui_->timeChanged();
      break;
    case TimeState::Change::Unit: fireEvent("timeUnitChanged"); break;
    case TimeState::Change::Range: fireEvent("playbackRangeChanged"); break;
    case TimeState::Change::Playing: scriptJobs_->conditionChanged("playingBack", time_.playing()); break;
  }
}

bool Session::hasCommand(const std::string& name) const { return commands_.find(name) != nullptr; }

namespace {

// Commands that change the host beyond the scene (load or unload code, end the session,
// write files): while a scene file is read, whoever asks, they are refused. A scene file's
// own lines are limited further (to the scene commands), and `file` checks its flags.
bool refusedWhileReading(const std::string& name) {
  static const char* const kNames[] = {"loadPlugin", "unloadPlugin", "quit", "playblast"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

}  // namespace

mel::Value Session::runCommand(mel::Interpreter& interp, const std::string& name,
                               const std::vector<mel::Value>& args) {
  return runCommandWith(interp, name, std::vector<mel::Value>(args));
}

mel::Value Session::runCommandWith(mel::Interpreter& interp, const std::string& name, std::vector<mel::Value>&& args) {
  const CommandEntry* e = commands_.find(name);
  if (!e) interp.raise("Cannot find procedure \"" + name + "\".");
  if (scene_ && scene_->reading && refusedWhileReading(name))
    interp.raise(name + ": cannot run while a scene file is being read");
  if (!e->isBuiltin()) return runPluginCommand(interp, *e, std::move(args));
  if (e->parsesOwnArguments) {
    const MArgDatabase none;
    BuiltinCall call{*this, interp, args, none, e->name};
    BuiltinFn fn = e->builtin;
    return fn(call);
  }
  MStatus st;
  MArgDatabase db(e->syntax, ArgAccess::make(args), &st);
  if (!st) throw mel::MelError{name + ": invalid arguments", true};
  BuiltinCall call{*this, interp, args, db, e->name};
  BuiltinFn fn = e->builtin;  // the registry may change while it runs (unloadPlugin)
  return fn(call);
}

mel::Value Session::runCommandPacked(mel::Interpreter& interp, const std::string& name, std::vector<mel::Value>&& head,
                                     PackedArgs&& tail) {
  const CommandEntry* e = commands_.find(name);
  if (!e || e->isBuiltin() || (scene_ && scene_->reading && refusedWhileReading(name))) {
    tail.unpackInto(head);
    return runCommandWith(interp, name, std::move(head));
  }
  return runPluginCommand(interp, *e, std::move(head), std::move(tail));
}

mel::Value Session::runPluginCommand(mel::Interpreter& interp, const CommandEntry& e,
                                     std::vector<mel::Value> args, PackedArgs tail) {
  const std::string name = e.name;
  PluginRecord* owner = e.owner;
  MSyntax syntax = e.syntax;
  void* made = nullptr;
  {
    PluginManager::ActiveScope scope(*plugins_, owner);
    made = e.creator();
  }
  if (!made) interp.raise(name + ": the plug-in could not create the command");
  std::unique_ptr<MPxCommand> cmd(static_cast<MPxCommand*>(made));

  // The command line, for the plug-in's commandString and the undo queue. The host's own
  // commands never ask for theirs, so it is made only when it may go on the queue: a scene
  // file's setAttr line (read with undo off) can hold a value of many megabytes.
  auto commandText = [&] {
    tail.unpackInto(args);
    std::string text = name;
    for (const mel::Value& a : args) text += " " + argumentText(a);
    return text;
  };
  std::string text = owner || recordingAllowed() ? commandText() : name;
  CommandAccess::prepare(*cmd, syntax, owner ? text : name);
  const MArgList argList = ArgAccess::make(std::move(args), std::move(tail));

  results_.emplace_back();
  const unsigned long errorsBefore = messages_.errorCount();
  MStatus st;
  {
    PluginManager::ActiveScope scope(*plugins_, owner);
    st = cmd->doIt(argList);
  }
  mel::Value result = std::move(results_.back());
  results_.pop_back();
  if (!st) {
    const std::string message = name + ": " + st.errorString().asChar();
    if (messages_.errorCount() == errorsBefore) interp.raise(message);
    throw mel::MelError{message, true};
  }
  if (cmd->isUndoable() && recordingAllowed()) undo_.push(UndoQueue::Entry{std::move(cmd), std::move(text), owner});
  return result;
}

bool Session::readScript(const std::string& path, std::string& text, std::string& refusal) {
  std::string error;
  switch (readRegularFile(path, text, error)) {
    case ReadFailure::None: return true;
    case ReadFailure::Missing: return false;
    default: refusal = path + " cannot be read: " + error; return false;
  }
}

std::vector<std::string> Session::scriptPath() const {
  std::vector<std::string> out = options_.scriptPath;
  if (const char* env = std::getenv("MAYA_SCRIPT_PATH")) {
    std::stringstream ss(env);
    std::string dir;
    while (std::getline(ss, dir, ':'))
      if (!dir.empty()) out.push_back(dir);
  }
  return out;
}

std::string argumentText(const mel::Value& v) {
  auto quote = [](const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
      switch (c) {
        case '"': q += "\\\""; break;
        case '\\': q += "\\\\"; break;
        case '\n': q += "\\n"; break;
        case '\t': q += "\\t"; break;
        case '\r': q += "\\r"; break;
        default: q += c;
      }
    }
    return q + "\"";
  };
  switch (v.type()) {
    case mel::Type::String: {
      const std::string s = v.asString();
      return s.size() > 1 && s[0] == '-' && std::isalpha(static_cast<unsigned char>(s[1])) ? s : quote(s);
    }
    case mel::Type::IntArray:
    case mel::Type::FloatArray:
    case mel::Type::StringArray: {
      std::string out = "{";
      for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + argumentText(v.element(i));
      return out + "}";
    }
    default: return v.asString();
  }
}

}  // namespace mqhost
