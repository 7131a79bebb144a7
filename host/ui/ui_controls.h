// The MEL user-interface objects (windows, layouts, controls, panels, menus, menu items,
// radio collections): their names and '|'-paths, their parents, the default parents the
// commands create under, and their Qt objects. The UI commands (builtins_menus.cpp,
// builtins_windows.cpp) create, find and delete through it; MQtUtil finds menu items in
// it. Adding a command for another kind of control means: make its Qt widget, create()
// its entry under the right parent, and for a layout give it a place() for its children.
#pragma once

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QObject;
class QWidget;

namespace mqhost::ui {

enum class ControlKind {
  Window,      // window: a top-level widget; controls go into its layouts
  Layout,      // paneLayout, ...: holds controls, panels and other layouts
  Control,     // colorSliderGrp, ...: one widget in a layout
  Panel,       // modelPanel, ...: a widget in a layout with its own editor
  Menu,        // menu, or a menu item made with -subMenu (both the QMenu)
  MenuItem,    // menuItem: a QAction in its menu
  Collection,  // radioMenuItemCollection: the exclusive group of the radio items after it
};

struct Control {
  std::string name;  // short name, unique among its siblings
  std::string type;  // the command that made it ("window", "menuItem", "paneLayout", ...)
  ControlKind kind;
  Control* parent = nullptr;  // null for windows and for menus of the main window
  std::vector<Control*> children;
  QPointer<QObject> object;  // its widget, menu or action
  QMetaObject::Connection watch;  // the registry's own hook on the object's destruction
  QPointer<QWidget> widget() const;
  // A layout's (or window's) way of taking a new child widget in; null: a plain child.
  std::function<void(QWidget* child)> place;
  // Set by the command that owns the kind (menu item command, window -retain, ...).
  std::string command;
  bool retain = false;
  Control* collection = nullptr;  // a menu's current radio collection; an item's own
  std::vector<std::string> menuSets;  // a main-window menu: the sets it belongs to

  std::string path() const;  // "MayaWindow|menu3|menuItem12"
};

class Controls {
 public:
  Controls();
  ~Controls();
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // A name given by the script, or the type followed by its next free number
  // ("menuItem12", counted per type as the host counts). Fails (empty name out, with the reason) when the name is taken under
  // that parent or is not a valid UI name (letters, digits and '_', not starting with a digit).
  Control* create(ControlKind kind, const std::string& type, const std::string& requested, Control* parent,
                  QObject* object, std::string* error);
  // By short name or by a path whose parts are the nearest ancestors, in order ("win|pane",
  // "|win|pane"); among kinds (empty: any). The main window's own name is "MayaWindow".
  Control* find(const std::string& name, const std::vector<ControlKind>& kinds = {}) const;
  // The entry of a Qt object (its widget or action), or null.
  Control* of(const QObject* object) const;
  // Removes the entry and its children, deleting their Qt objects (a window's widget goes
  // with its children).
  void remove(Control* c);
  // Forgets the entry and its children at once, leaving their Qt objects to whoever is
  // deleting them (a window closing deletes itself at the next turn of the event loop).
  void release(Control* c) { forget(c); }
  std::vector<Control*> all() const;
  // Moves c among its parent's children to just after `after` (one of them), or to the
  // front when `after` is null.
  void placeAfter(Control* c, Control* after);

  // Default parents. Controls, layouts and panels go under the current layout (or window);
  // menu items under the current menu. Windows and layouts become current when made; a
  // menu or submenu becomes the current menu.
  Control* currentParent() const;
  void setCurrentParent(Control* c) { parent_ = c; }
  Control* currentMenu() const;
  void setCurrentMenu(Control* c) { menu_ = c; }
  Control* lastWindow() const;

  // The menu sets of the main window; menus in none show in every set.
  const std::vector<std::string>& menuSets() const { return sets_; }
  const std::string& currentMenuSet() const { return currentSet_; }
  bool setCurrentMenuSet(const std::string& name);
  // Shows the main window's menus of the current set (and those in no set), hides the others.
  void applyMenuSet();

 private:
  void forget(Control* c);
  std::vector<std::unique_ptr<Control>> entries_;
  Control* parent_ = nullptr;
  Control* menu_ = nullptr;
  std::vector<std::string> sets_;
  std::string currentSet_;
  std::map<std::string, unsigned long> counters_;  // the last number given, per type
};

// The registry of the running session's user interface (null in batch mode).
Controls* controls();

}  // namespace mqhost::ui
