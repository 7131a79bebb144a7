// Tool contexts: the interactive tools that get the pointer and the Enter, Backspace and
// Escape keys of the 3-D views.
//
// A context command (MFnPlugin::registerContextCommand) makes context objects when it
// runs; the session keeps every context under its name until the session ends or the
// plug-in that made it goes away. One context is the current tool ("setToolTo NAME"); the
// host's own "selectSuperContext" exists from start-up and is the tool after start-up and
// after the current tool's plug-in unloads.
//
// What the views call (all on the main thread; each reaches the current tool, with the
// plug-in that made it marked as running):
//
//   ToolContexts& tools = Session::current().tools();
//   MEvent ev = EventAccess::make(x, y, MEvent::kLeftMouse, MEvent::shiftKey);
//   tools.press(ev);                       // a legacy (OpenGL) view
//   tools.press(ev, drawManager, frame);   // a Viewport 2.0 view: the overload with
//   tools.drag(ev, drawManager, frame);    //   the view's MUIDrawManager and MFrameContext
//   tools.release(ev, drawManager, frame);
//   tools.enterRegion(ev);                 // the pointer entered a view
//   tools.completeAction();                // Enter / Return
//   tools.deleteAction();                  // Backspace
//   tools.abortAction();                   // Escape
//
// Positions are view pixels with the origin at the bottom-left, as MEvent gives them.
// Only the left and middle buttons reach a context (MEvent has no other button); the
// views keep the right button for their menus. The press, drag and release entry points
// return the context's status; without a current tool (cannot happen while a session
// runs) they return kFailure.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <maya/MArgParser.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>
#include <maya/MUIDrawManager.h>

#include "mel/value.h"

namespace mqhost {

class Session;
struct BuiltinCall;
struct PluginRecord;

// Making and reading events (the fields MEvent keeps private).
struct EventAccess {
  static MEvent make(short x, short y, MEvent::MouseButtonType button = MEvent::kLeftMouse, int modifiers = 0) {
    MEvent e;
    e.x_ = x;
    e.y_ = y;
    e.button_ = button;
    e.modifiers_ = modifiers;
    return e;
  }
  // An event that carries no button (the one toolOnSetup gets).
  static MEvent none() { return MEvent(); }
  static void setWindowPosition(MEvent& e, short x, short y) {
    e.windowX_ = x;
    e.windowY_ = y;
  }
  // Buttons held besides the event's own (isModifierLeftMouseButton / ...MiddleMouseButton).
  static void setHeldButtons(MEvent& e, int buttons) { e.held_ = buttons; }
  static void setKeyRelease(MEvent& e, bool release) { e.keyRelease_ = release; }
};

// What a cursor is, for the views that show it.
struct CursorAccess {
  enum Shape { kBitmap = -1, kDefault = 0, kCrossHair, kDoubleCrossHair, kEdit, kPencil, kHand };
  static const MCursor::Data& data(const MCursor& c) { return *c.d; }
  static Shape shape(const MCursor& c);
};

// What a context shows: its title, help line, images and cursor.
struct ContextAccess {
  static const MPxContext::Data& data(const MPxContext& c) { return *c.d; }
  static MPxContext::Data& data(MPxContext& c) { return *c.d; }
};

struct ContextCommandAccess {
  static void setSyntax(MPxContextCommand& c, const MSyntax& s) { c.syntax_ = s; }
  static void setParser(MPxContextCommand& c, const MArgParser& p) { c.parser_ = p; }
};

class ToolContexts {
 public:
  static constexpr const char* kDefaultTool = "selectSuperContext";

  explicit ToolContexts(Session& s);
  ~ToolContexts();
  ToolContexts(const ToolContexts&) = delete;
  ToolContexts& operator=(const ToolContexts&) = delete;

  // --- Context commands (MFnPlugin) ---
  using Creator = void* (*)();
  // kFailure (after the host's message) when the name is taken by any command.
  MStatus registerCommand(const std::string& name, Creator creator, PluginRecord* owner);
  // Deletes the command's contexts first (switching the tool back to the default if one
  // of them is current). kFailure when the command is not a context command of owner.
  MStatus deregisterCommand(const std::string& name, PluginRecord* owner);
  bool isContextCommand(const std::string& name) const;

  // --- Contexts ---
  bool exists(const std::string& name) const;
  MPxContext* find(const std::string& name) const;  // null if there is none
  // The context's class (contextInfo -c): MPxContext::getClassName, else the name of the
  // command that made it. Empty if there is no such context.
  std::string className(const std::string& name) const;
  std::vector<std::string> names() const;  // in creation order, the default tool first

  // --- The current tool ---
  const std::string& currentName() const { return current_; }
  MPxContext* current() const { return find(current_); }
  // toolOffCleanup on the old tool, then toolOnSetup on the new one. Switching to the
  // current tool again does both, as the host does. False (changing nothing, saying
  // nothing) when there is no such context.
  bool setTool(const std::string& name);
  // The help line of the current tool (MPxContext::setHelpString), and who shows it: told
  // when the tool changes and when the current tool sets a new help string.
  std::string currentHelp() const;
  std::function<void()> helpChanged;
  void noteHelpChanged(const MPxContext& context);

  // --- Plug-ins going away ---
  // Before a plug-in's uninitializePlugin: if its context is the current tool, switch
  // back to the default tool while the plug-in is still whole.
  void releaseCurrentOwnedBy(const PluginRecord* owner);
  // After it: contexts and context commands it left are deleted (with a warning when
  // warn is on; the command entries themselves are the command registry's to report).
  void dropOwnedBy(const PluginRecord* owner, bool warn);

  // --- Dispatch to the current tool ---
  MStatus press(MEvent& event);
  MStatus press(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& frame);
  MStatus drag(MEvent& event);
  MStatus drag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& frame);
  MStatus release(MEvent& event);
  MStatus release(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& frame);
  MStatus enterRegion(MEvent& event);
  void completeAction();
  void deleteAction();
  void abortAction();

  // The result slot MPxContextCommand::setResult writes while a context command runs.
  mel::Value* currentResult() { return results_.empty() ? nullptr : &results_.back(); }

 private:
  struct Record;
  struct CommandInfo {
    Creator creator = nullptr;
    PluginRecord* owner = nullptr;
  };
  struct Busy;
  std::shared_ptr<Record> record(const std::string& name) const;
  template <class F>
  MStatus onCurrent(F&& f);
  void destroy(const std::shared_ptr<Record>& r);
  std::string freeName(const std::string& command) const;
  mel::Value run(BuiltinCall& call);

  Session& session_;
  std::map<std::string, CommandInfo> commands_;
  std::vector<std::shared_ptr<Record>> contexts_;  // creation order
  std::string current_;
  std::vector<mel::Value> results_;
};

}  // namespace mqhost

struct MCursor::Data {
  int shape = mqhost::CursorAccess::kDefault;
  short width = 0, height = 0, hotSpotX = 0, hotSpotY = 0;
  std::vector<unsigned char> bits, mask;  // xbm rows, bitmaps only
};

struct MPxContext::Data {
  std::string title, help;
  std::string images[3];
  MCursor cursor = MCursor::defaultCursor;
  std::string command;  // the context command that made it (empty for the host's own)
};
