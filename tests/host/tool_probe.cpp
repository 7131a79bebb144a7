// A test plug-in whose context commands and contexts say what the host does with them,
// through info messages: "ctx N made", "ctx N toolOnSetup", "ctx N press vp2 10 20 left
// shift", "ctx N destroyed", ... (N counts the contexts made since load).
//
// probeCtx: edit/query flags -size (int) and -label (string); -fail makes doEditFlags fail.
// probePlainCtx: a context that only overrides the legacy press. A Viewport 2.0 press on
// probeCtx draws a circle at the press point and sets the help string "Probe help: drag
// to probe", which its release sets back to "Probe help".
// Option variables: probeClash (at load, also try registrations that must be refused),
// probeFailInit (initializePlugin fails after registering), probeKeepCtx
// (uninitializePlugin leaves probeCtx registered), probeDropOnAbort (abortAction
// deregisters probeCtx, deleting the very context that is running).
#include <maya/MArgParser.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPoint.h>
#include <maya/MPxCommand.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MUIDrawManager.h>

#include <string>

namespace {

int g_next = 0;
MObject g_plugin;

void say(const std::string& s) { MGlobal::displayInfo(MString(s.c_str())); }

std::string code(MStatus st) { return st ? "ok" : st.errorString().asChar(); }

bool option(const char* name) {
  bool exists = false;
  return MGlobal::optionVarIntValue(name, &exists) != 0 && exists;
}

std::string describe(const MEvent& e) {
  short x = 0, y = 0;
  e.getPosition(x, y);
  MStatus st;
  const MEvent::MouseButtonType b = e.mouseButton(&st);
  std::string out = std::to_string(x) + " " + std::to_string(y) + " ";
  out += !st ? "none" : b == MEvent::kLeftMouse ? "left" : b == MEvent::kMiddleMouse ? "middle" : "?";
  if (e.isModifierNone()) out += " plain";
  if (e.isModifierShift()) out += " shift";
  if (e.isModifierControl()) out += " ctrl";
  return out;
}

class ProbeContext : public MPxContext {
 public:
  ProbeContext() : id_(++g_next) {
    setTitleString("Probe Tool");
    setImage("probe_01.png", kImage1);
    setCursor(MCursor::crossHairCursor);
    say(tag() + " made");
  }
  ~ProbeContext() override { say(tag() + " destroyed"); }

  void toolOnSetup(MEvent& e) override {
    setHelpString("Probe help");
    say(tag() + " toolOnSetup " + describe(e));
  }
  void toolOffCleanup() override { say(tag() + " toolOffCleanup"); }
  MStatus doPress(MEvent& e) override { return note("press legacy", e); }
  MStatus doDrag(MEvent& e) override { return note("drag legacy", e); }
  MStatus doRelease(MEvent& e) override { return note("release legacy", e); }
  // Marks the press in the view it came from, so a test can see which manager it got.
  MStatus doPress(MEvent& e, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) override {
    short x = 0, y = 0;
    e.getPosition(x, y);
    drawMgr.beginDrawable();
    drawMgr.circle2d(MPoint(x, y), 3.0);
    drawMgr.endDrawable();
    setHelpString("Probe help: drag to probe");
    return note("press vp2", e);
  }
  MStatus doDrag(MEvent& e, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
    return note("drag vp2", e);
  }
  MStatus doRelease(MEvent& e, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
    setHelpString("Probe help");
    return note("release vp2", e);
  }
  MStatus doEnterRegion(MEvent& e) override { return note("enterRegion", e); }
  void completeAction() override { say(tag() + " completeAction"); }
  void deleteAction() override { say(tag() + " deleteAction"); }
  void abortAction() override {
    say(tag() + " abortAction");
    if (option("probeDropOnAbort")) {
      MFnPlugin plugin(g_plugin);
      say(tag() + " deregistered: " + code(plugin.deregisterContextCommand("probeCtx")));
    }
  }
  void getClassName(MString& name) const override { name = "probe"; }

  int size = 1;
  MString label;

 private:
  std::string tag() const { return "ctx " + std::to_string(id_); }
  MStatus note(const std::string& what, const MEvent& e) {
    say(tag() + " " + what + " " + describe(e));
    return MS::kSuccess;
  }
  int id_;
};

class ProbeContextCommand : public MPxContextCommand {
 public:
  static void* creator() { return new ProbeContextCommand; }
  MPxContext* makeObj() override {
    context_ = new ProbeContext;
    return context_;
  }
  MStatus appendSyntax() override {
    MSyntax s = syntax();
    s.addFlag("-sz", "-size", MSyntax::kLong);
    s.addFlag("-lb", "-label", MSyntax::kString);
    s.addFlag("-fl", "-fail");
    return MS::kSuccess;
  }
  MStatus doEditFlags() override {
    MArgParser p = parser();
    if (p.isFlagSet("-fl")) {
      MGlobal::displayError("probeCtx: asked to fail");
      return MS::kFailure;
    }
    if (p.isFlagSet("-sz")) p.getFlagArgument("-sz", 0, context_->size);
    if (p.isFlagSet("-lb")) p.getFlagArgument("-lb", 0, context_->label);
    return MS::kSuccess;
  }
  MStatus doQueryFlags() override {
    MArgParser p = parser();
    if (p.isFlagSet("-sz")) return setResult(context_->size);
    if (p.isFlagSet("-lb")) return setResult(context_->label);
    return MS::kFailure;  // nothing asked: the host's own message
  }

 private:
  ProbeContext* context_ = nullptr;
};

// Overrides only what a legacy-view tool would.
class PlainContext : public MPxContext {
 public:
  MStatus doPress(MEvent& e) override {
    say("plain press legacy " + describe(e));
    return MS::kSuccess;
  }
};

class PlainContextCommand : public MPxContextCommand {
 public:
  static void* creator() { return new PlainContextCommand; }
  MPxContext* makeObj() override { return new PlainContext; }
};

class NothingCommand : public MPxCommand {
 public:
  static void* creator() { return new NothingCommand; }
  MStatus doIt(const MArgList&) override { return MS::kSuccess; }
};

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Marquill tests", "1.0", "Any");
  g_next = 0;
  g_plugin = obj;
  MStatus st = plugin.registerContextCommand("probeCtx", ProbeContextCommand::creator);
  if (!st) return st;
  st = plugin.registerContextCommand("probePlainCtx", PlainContextCommand::creator);
  if (!st) return st;
  if (option("probeFailInit")) {
    // What it made before failing must go with it.
    MGlobal::executeCommand("probeCtx; setToolTo probeCtx1");
    return MS::kFailure;
  }
  if (option("probeClash")) {
    say("again: " + code(plugin.registerContextCommand("probeCtx", ProbeContextCommand::creator)));
    say("builtin: " + code(plugin.registerContextCommand("currentTime", ProbeContextCommand::creator)));
    say("as command: " + code(plugin.registerCommand("probeCtx", NothingCommand::creator)));
    say("tool command: " + code(plugin.registerContextCommand("probeToolCtx", ProbeContextCommand::creator,
                                                              "probeTool", NothingCommand::creator)));
    say("deregister as command: " + code(plugin.deregisterCommand("probeCtx")));
  }
  return MS::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  say("uninitialize");
  MStatus st = plugin.deregisterContextCommand("probePlainCtx");
  if (!st) return st;
  if (!option("probeKeepCtx")) st = plugin.deregisterContextCommand("probeCtx");
  g_plugin = MObject();
  return st;
}
