// What the MEL UI commands (menus, windows, layouts, controls) share: the registry they act
// on, the host's wording for a name it cannot find, their boolean flags, where a new
// control goes, and how a control runs the MEL it was given.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "ui/ui_controls.h"

class QWidget;

namespace mqhost::ui {

// The control registry, or the command fails as the host does without a user interface.
inline Controls& controlsOrFail(BuiltinCall& c) {
  Controls* r = controls();
  if (!r) c.fail(c.name + ": there is no user interface in batch mode");
  return *r;
}

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// The name the command was given (create) or names (query, edit), "" when none.
inline std::string objectName(BuiltinCall& c) {
  std::vector<std::string> objs = c.objects();
  return objs.empty() ? std::string() : objs[0];
}

// Sets a string field from a flag when given.
inline void takeString(BuiltinCall& c, const char* flag, std::string& field) {
  if (c.db.isFlagSet(flag)) field = c.flagString(flag);
}

inline std::string notFound(const std::string& name) { return "Object '" + name + "' not found."; }

inline bool boolFlag(BuiltinCall& c, const char* flag, unsigned index = 0) {
  bool v = false;
  c.db.getFlagArgument(flag, index, v);
  return v;
}

// The parent a new layout, control or panel goes under: the -parent flag, else the
// default parent, else the main window's hidden holder.
Control* parentFor(BuiltinCall& c, Controls& reg);

// Puts a new child widget where its parent keeps children.
void placeIn(Control* parent, QWidget* child);

// A control's MEL with its values in place of "#1", "#2", ... (the host's positional
// arguments of UI callbacks).
std::string withArguments(const std::string& script, const std::vector<std::string>& values);

// Runs a control's callback as a line of MEL is run: not echoed, its commands undoable,
// its errors reported (they do not reach whoever moved the control).
void runControlCommand(const std::string& script, const std::vector<std::string>& values = {});

// The flags every control and layout command takes: -exists, -parent, -enable, -visible,
// -manage, -width, -height, -annotation, -backgroundColor, -docTag, and the queries
// -fullPathName and -isObscured; with query and edit modes and one optional name.
MSyntax controlSyntax();
// Create and edit: sets what of those flags was given.
void applyCommonFlags(BuiltinCall& c, Control* ctl, QWidget* w);
// Query: the value of the one of those flags asked for; false when none was.
bool queryCommonFlag(BuiltinCall& c, Control* ctl, QWidget* w, mel::Value& out);
// A control's -width and -height are the size it asks for; a layout that stretches it
// (an adjustable column, a form edge attached on both sides) overrules them for as long as
// it does. Stretched or not, along one axis.
void stretchAlong(QWidget* w, bool horizontal, bool stretched);

// A layout's children, short names in order (-childArray) and their number.
mel::Value childArray(const Control* layout);

// The named object for -q and -e: one of `types` (any control or layout when empty), or
// the command fails with the host's wording.
Control* findForEdit(BuiltinCall& c, Controls& reg, const std::vector<std::string>& types,
                     const std::vector<ControlKind>& kinds);

// Makes the registry entry of a new control or layout under the parent its flags name and
// puts the widget there; the widget is deleted when the name is refused.
Control* createControl(BuiltinCall& c, Controls& reg, ControlKind kind, const char* type, QWidget* widget);

// The usual shape of a control or layout command: -exists, then query or edit of the named
// one of this type, else create. `make` builds the widget; `apply` sets the command's own
// flags (create and edit); `query` answers them (false: not one of its own). `made`, when
// given, runs on a new one as soon as it is registered, before its flags, and returns what
// undoes it. A flag refused takes the new one away again (a refused line makes nothing),
// then undoes `made`.
template <class W>
mel::Value widgetCommand(BuiltinCall& c, ControlKind kind, const char* type, const std::function<W*()>& make,
                         const std::function<void(W*, Control*, bool create)>& apply,
                         const std::function<bool(W*, Control*, mel::Value&)>& query,
                         const std::function<std::function<void()>(W*, Control*)>& made = {}) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  if (db.isFlagSet("-ex")) {
    Control* e = reg.find(objectName(c), {kind});
    return mel::Value(e && e->type == type ? 1 : 0);
  }
  if (db.isQuery() || db.isEdit()) {
    Control* ctl = findForEdit(c, reg, {type}, {kind});
    W* w = static_cast<W*>(ctl->widget().data());
    if (db.isQuery()) {
      mel::Value out;
      if (query(w, ctl, out) || queryCommonFlag(c, ctl, w, out)) return out;
      c.fail(c.name + ": nothing to query");
    }
    applyCommonFlags(c, ctl, w);
    apply(w, ctl, false);
    return mel::Value(ctl->path());
  }
  W* w = make();
  Control* ctl = createControl(c, reg, kind, type, w);
  const std::function<void()> undoMade = made ? made(w, ctl) : std::function<void()>();
  try {
    apply(w, ctl, true);
    applyCommonFlags(c, ctl, w);
  } catch (...) {
    reg.remove(ctl);
    if (undoMade) undoMade();
    throw;
  }
  return mel::Value(ctl->path());
}

// Adds an item to an option menu (menuItem with an option menu as its parent).
mel::Value addOptionMenuItem(BuiltinCall& c, Controls& reg, Control* optionMenu);

// A boolean as the host hands it to a callback.
inline std::string boolArgument(bool v) { return v ? "true" : "false"; }

}  // namespace mqhost::ui
