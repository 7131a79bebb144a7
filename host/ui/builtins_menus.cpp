// menu, menuItem, radioMenuItemCollection, setParent, deleteUI, menuSet, setMenuMode: the
// host's menus from MEL, as QMenus and QActions of real menu bars, and the default
// parents and deletion every UI command shares.
#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "core/builtins.h"
#include "ui/control_commands.h"
#include "ui/ui.h"
#include "ui/ui_controls.h"

namespace mqhost {

std::string windowCloseCommand(QObject* window);  // builtins_windows.cpp

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::Controls;
using ui::boolFlag;
using ui::controlsOrFail;
using ui::notFound;

namespace {

QMenu* menuOf(const Control* m) { return qobject_cast<QMenu*>(m->object.data()); }
QAction* actionOf(const Control* item) {
  if (item->kind == ControlKind::Menu) {
    QMenu* m = menuOf(item);
    return m ? m->menuAction() : nullptr;
  }
  return qobject_cast<QAction*>(item->object.data());
}

bool isRadio(const QAction* a) { return a->isCheckable() && a->property("mqRadio").toBool(); }
bool isCheck(const QAction* a) { return a->isCheckable() && !a->property("mqRadio").toBool(); }

// The menu bar a menu goes on: the main window's, or a MEL window's (made with -menuBar).
QMenuBar* menuBarOf(const Control* window) {
  QWidget* w = window->widget();
  if (auto* mw = qobject_cast<QMainWindow*>(w)) return mw->menuBar();
  return w ? w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The window a default parent belongs to.
Control* windowOf(Control* c) {
  while (c && c->kind != ControlKind::Window) c = c->parent;
  return c;
}

// Runs a control's MEL as a line typed by the user: echoed, its commands undoable.
void runItemCommand(const std::string& command) {
  if (command.empty()) return;
  if (Session* s = Session::currentOrNull()) s->execute(command, true, true);
}

// ---- menu ------------------------------------------------------------------------------------

Value menuCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  const std::string name = ui::objectName(c);
  if (db.isFlagSet("-ex")) return Value(reg.find(name, {ControlKind::Menu}) ? 1 : 0);

  if (db.isQuery() || db.isEdit()) {
    if (name.empty()) c.fail("menu: name the menu");
    Control* m = reg.find(name, {ControlKind::Menu});
    if (!m || !menuOf(m)) c.fail("menu: " + notFound(name));
    QMenu* menu = menuOf(m);
    if (db.isQuery()) {
      if (db.isFlagSet("-l")) return Value(menu->title().toStdString());
      if (db.isFlagSet("-ia") || db.isFlagSet("-ni")) {
        std::vector<std::string> items;
        for (Control* ch : m->children)
          if (ch->kind == ControlKind::MenuItem || ch->kind == ControlKind::Menu) items.push_back(ch->name);
        if (db.isFlagSet("-ni")) return Value(static_cast<int>(items.size()));
        return Value(items);
      }
      if (db.isFlagSet("-en")) return Value(menu->menuAction()->isEnabled() ? 1 : 0);
      if (db.isFlagSet("-vis")) return Value(menu->menuAction()->isVisible() ? 1 : 0);
      if (db.isFlagSet("-to")) return Value(menu->isTearOffEnabled() ? 1 : 0);
      if (db.isFlagSet("-pmc")) return Value(m->command);
      c.fail("menu: nothing to query");
    }
    if (db.isFlagSet("-dai")) {
      std::vector<Control*> items = m->children;
      for (Control* ch : items) reg.remove(ch);
      menu->clear();
    }
    if (db.isFlagSet("-l")) menu->setTitle(QString::fromStdString(c.flagString("-l")));
    if (db.isFlagSet("-en")) menu->menuAction()->setEnabled(boolFlag(c, "-en"));
    if (db.isFlagSet("-pmc")) m->command = c.flagString("-pmc");
    return Value(m->path());
  }

  // Create: on the menu bar of the given window, else of the default parent's window,
  // else of the main window.
  Control* window = nullptr;
  if (db.isFlagSet("-p")) {
    const std::string p = c.flagString("-p");
    window = reg.find(p, {ControlKind::Window});
    if (!window) c.fail("menu: " + notFound(p));
  } else {
    window = windowOf(reg.currentParent());
    if (!window) window = reg.find(ui::kMainWindowName, {ControlKind::Window});
  }
  QMenuBar* bar = window ? menuBarOf(window) : nullptr;
  if (!bar) c.fail("menu: the window '" + (window ? window->name : std::string()) + "' has no menu bar");
  auto* menu = new QMenu(window->widget());
  std::string error;
  Control* m = reg.create(ControlKind::Menu, "menu", name, window, menu, &error);
  if (!m) {
    delete menu;
    c.fail("menu: " + error);
  }
  menu->setTitle(QString::fromStdString(db.isFlagSet("-l") ? c.flagString("-l") : m->name));
  if (db.isFlagSet("-to")) menu->setTearOffEnabled(boolFlag(c, "-to"));
  if (db.isFlagSet("-en")) menu->menuAction()->setEnabled(boolFlag(c, "-en"));
  if (db.isFlagSet("-pmc")) m->command = c.flagString("-pmc");
  QPointer<QMenu> guard(menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [m, guard] {
    if (guard) runItemCommand(m->command);
  });
  bar->addMenu(menu);
  reg.setCurrentMenu(m);
  reg.applyMenuSet();
  // The window lays out again now, not at some later turn of the event loop, so views
  // keep one size between a script's lines.
  if (QLayout* l = bar->window()->layout()) l->activate();
  return Value(m->path());
}

// ---- menuItem ------------------------------------------------------------------------------

// The collection a new radio item joins: the one named, else the menu's current one.
Control* collectionFor(BuiltinCall& c, Controls& reg, Control* menu) {
  if (c.db.isFlagSet("-cl")) {
    const std::string n = c.flagString("-cl");
    Control* col = reg.find(n, {ControlKind::Collection});
    if (!col) c.fail("menuItem: " + notFound(n));
    return col;
  }
  return menu->collection;
}

Value menuItemCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  const std::string name = ui::objectName(c);
  if (db.isFlagSet("-ex")) return Value(reg.find(name, {ControlKind::MenuItem, ControlKind::Menu}) ? 1 : 0);

  if (db.isQuery() || db.isEdit()) {
    if (name.empty()) c.fail("menuItem: name the menu item");
    Control* it = reg.find(name, {ControlKind::MenuItem, ControlKind::Menu});
    // A menu of a menu bar is a menu, not an item of one.
    if (it && it->kind == ControlKind::Menu && it->type != "menuItem") it = nullptr;
    QAction* a = it ? actionOf(it) : nullptr;
    if (!a) c.fail("menuItem: " + notFound(name));
    if (db.isQuery()) {
      if (db.isFlagSet("-l")) return Value(a->text().toStdString());
      if (db.isFlagSet("-c")) return Value(it->command);
      if (db.isFlagSet("-rb")) {
        if (!isRadio(a)) c.fail("menuItem: '" + name + "' is not a radio button item");
        return Value(a->isChecked() ? 1 : 0);
      }
      if (db.isFlagSet("-cb")) {
        if (!isCheck(a)) c.fail("menuItem: '" + name + "' is not a check box item");
        return Value(a->isChecked() ? 1 : 0);
      }
      if (db.isFlagSet("-irb")) return Value(isRadio(a) ? 1 : 0);
      if (db.isFlagSet("-icb")) return Value(isCheck(a) ? 1 : 0);
      if (db.isFlagSet("-d")) return Value(a->isSeparator() ? 1 : 0);
      if (db.isFlagSet("-sm")) return Value(it->kind == ControlKind::Menu ? 1 : 0);
      if (db.isFlagSet("-en")) return Value(a->isEnabled() ? 1 : 0);
      if (db.isFlagSet("-to")) {
        QMenu* m = it->kind == ControlKind::Menu ? menuOf(it) : nullptr;
        return Value(m && m->isTearOffEnabled() ? 1 : 0);
      }
      c.fail("menuItem: nothing to query");
    }
    if (db.isFlagSet("-l")) {
      a->setText(QString::fromStdString(c.flagString("-l")));
      if (QMenu* m = it->kind == ControlKind::Menu ? menuOf(it) : nullptr) m->setTitle(a->text());
    }
    if (db.isFlagSet("-c")) it->command = c.flagString("-c");
    if (db.isFlagSet("-en")) a->setEnabled(boolFlag(c, "-en"));
    if (db.isFlagSet("-rb")) {
      if (!isRadio(a)) c.fail("menuItem: '" + name + "' is not a radio button item");
      a->setChecked(boolFlag(c, "-rb"));
    }
    if (db.isFlagSet("-cb")) {
      if (!isCheck(a)) c.fail("menuItem: '" + name + "' is not a check box item");
      a->setChecked(boolFlag(c, "-cb"));
    }
    return Value(it->path());
  }

  // Create, in the given menu or the current one.
  Control* parent = nullptr;
  if (db.isFlagSet("-p")) {
    const std::string p = c.flagString("-p");
    parent = reg.find(p, {ControlKind::Menu});
    if (!parent) {
      Control* option = reg.find(p, {ControlKind::Control});
      if (option && option->type == "optionMenu") parent = option;
    }
    if (!parent) c.fail("menuItem: " + notFound(p));
  } else {
    parent = reg.currentMenu();
    if (!parent) c.fail("menuItem: there is no menu to put the item in (make one with menu, or name it with -parent)");
  }
  // An option menu's items are its choices.
  if (parent->type == "optionMenu") {
    if (db.isFlagSet("-ia")) c.fail("menuItem: -insertAfter places items in menus, not in option menus");
    return ui::addOptionMenuItem(c, reg, parent);
  }
  QMenu* menu = menuOf(parent);
  if (!menu) c.fail("menuItem: " + notFound(parent->name));
  // -insertAfter ITEM: just after that item of the menu; "" at the top. Without it, at the end.
  bool placed = false;
  Control* after = nullptr;
  QAction* before = nullptr;  // the action the new one goes in front of; null: the end
  if (db.isFlagSet("-ia")) {
    placed = true;
    const std::string n = c.flagString("-ia");
    if (!n.empty()) {
      // An item of this menu, by its short name or a path to it.
      for (Control* ch : parent->children) {
        if (ch->kind != ControlKind::MenuItem && ch->kind != ControlKind::Menu) continue;
        if (n.find('|') == std::string::npos ? ch->name == n : reg.find(n, {ch->kind}) == ch) {
          after = ch;
          break;
        }
      }
      if (!after) c.fail("menuItem: " + notFound(n));
    }
    const QList<QAction*> actions = menu->actions();
    int index = 0;
    if (after) {
      index = static_cast<int>(actions.indexOf(actionOf(after))) + 1;
      if (index == 0) c.fail("menuItem: -insertAfter: " + notFound(n));
    }
    before = index < actions.size() ? actions[index] : nullptr;
  }
  const std::string label = db.isFlagSet("-l") ? c.flagString("-l") : std::string();
  std::string error;
  Control* it = nullptr;
  if (db.isFlagSet("-sm") && boolFlag(c, "-sm")) {
    auto* sub = new QMenu(menu);
    it = reg.create(ControlKind::Menu, "menuItem", name, parent, sub, &error);
    if (!it) {
      delete sub;
      c.fail("menuItem: " + error);
    }
    sub->setTitle(QString::fromStdString(label.empty() ? it->name : label));
    if (db.isFlagSet("-to")) sub->setTearOffEnabled(boolFlag(c, "-to"));
    menu->insertMenu(before, sub);
    if (placed) reg.placeAfter(it, after);
    if (db.isFlagSet("-en")) sub->menuAction()->setEnabled(boolFlag(c, "-en"));
    QPointer<QMenu> guard(sub);
    QObject::connect(sub, &QMenu::aboutToShow, sub, [it, guard] {
      if (guard) runItemCommand(it->command);
    });
    if (db.isFlagSet("-pmc")) it->command = c.flagString("-pmc");
    // Items made next go into the submenu, until setParent -menu goes up.
    reg.setCurrentMenu(it);
    return Value(it->path());
  }
  auto* a = new QAction(menu);
  it = reg.create(ControlKind::MenuItem, "menuItem", name, parent, a, &error);
  if (!it) {
    delete a;
    c.fail("menuItem: " + error);
  }
  if (db.isFlagSet("-d") && boolFlag(c, "-d")) {
    a->setSeparator(true);
  } else {
    a->setText(QString::fromStdString(label.empty() ? it->name : label));
    if (db.isFlagSet("-rb")) {
      Control* col = collectionFor(c, reg, parent);
      a->setCheckable(true);
      a->setProperty("mqRadio", true);
      if (col) {
        if (auto* group = qobject_cast<QActionGroup*>(col->object.data())) group->addAction(a);
        it->collection = col;
      }
      a->setChecked(boolFlag(c, "-rb"));
    } else if (db.isFlagSet("-cb")) {
      a->setCheckable(true);
      a->setChecked(boolFlag(c, "-cb"));
    }
    if (db.isFlagSet("-c")) it->command = c.flagString("-c");
    if (db.isFlagSet("-en")) a->setEnabled(boolFlag(c, "-en"));
    QObject::connect(a, &QAction::triggered, a, [it] { runItemCommand(it->command); });
  }
  menu->insertAction(before, a);
  if (placed) reg.placeAfter(it, after);
  return Value(it->path());
}

Value radioMenuItemCollectionCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const std::string name = ui::objectName(c);
  if (c.db.isFlagSet("-ex")) return Value(reg.find(name, {ControlKind::Collection}) ? 1 : 0);
  Control* parent = nullptr;
  if (c.db.isFlagSet("-p")) {
    const std::string p = c.flagString("-p");
    parent = reg.find(p, {ControlKind::Menu});
    if (!parent) c.fail("radioMenuItemCollection: " + notFound(p));
  } else {
    parent = reg.currentMenu();
    if (!parent) c.fail("radioMenuItemCollection: there is no menu to put the collection in");
  }
  QMenu* menu = menuOf(parent);
  if (!menu) c.fail("radioMenuItemCollection: " + notFound(parent->name));
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  std::string error;
  Control* col = reg.create(ControlKind::Collection, "radioMenuItemCollection", name, parent, group, &error);
  if (!col) {
    delete group;
    c.fail("radioMenuItemCollection: " + error);
  }
  parent->collection = col;
  return Value(col->path());
}

// ---- setParent -----------------------------------------------------------------------------

Value setParentCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  std::vector<std::string> objs = c.objects();
  const bool menus = db.isFlagSet("-m");
  if (db.isQuery()) {
    Control* cur = menus ? reg.currentMenu() : reg.currentParent();
    return Value(cur ? cur->path() : std::string());
  }
  std::string target = objs.empty() ? std::string() : objs[0];
  if (db.isFlagSet("-u")) target = "..";
  if (db.isFlagSet("-top")) target = "|";
  if (target.empty()) c.fail("setParent: name the new parent, \"..\" or \"|\"");
  Control* cur = menus ? reg.currentMenu() : reg.currentParent();
  Control* next = nullptr;
  if (target == "..") {
    // Above the top level nothing changes.
    if (!cur || !cur->parent) return Value(std::string());
    next = cur->parent;
    if (menus ? next->kind != ControlKind::Menu : next->kind == ControlKind::Menu) return Value(std::string());
    if (!menus && cur->kind == ControlKind::Window) return Value(std::string());
  } else if (target == "|") {
    if (menus) return Value(std::string());
    next = windowOf(cur);
    if (!next || next == cur) return Value(std::string());
  } else {
    next = menus ? reg.find(target, {ControlKind::Menu})
                 : reg.find(target, {ControlKind::Window, ControlKind::Layout});
    if (!next) c.fail("setParent: " + notFound(target));
  }
  if (menus)
    reg.setCurrentMenu(next);
  else
    reg.setCurrentParent(next);
  return Value(next->path());
}

// ---- deleteUI ------------------------------------------------------------------------------

Value deleteUICmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  std::vector<std::string> objs = c.objects();
  if (objs.empty()) c.fail("deleteUI: name what to delete");
  struct TypeFlag {
    const char* flag;
    std::vector<ControlKind> kinds;
  };
  const TypeFlag flags[] = {
      {"-wnd", {ControlKind::Window}},
      {"-m", {ControlKind::Menu}},
      {"-mi", {ControlKind::MenuItem, ControlKind::Menu}},
      {"-ctl", {ControlKind::Control, ControlKind::Layout, ControlKind::Panel}},
      {"-lay", {ControlKind::Layout}},
      {"-pnl", {ControlKind::Panel}},
      {"-ric", {ControlKind::Collection}},
      {"-cl", {ControlKind::Collection}},
  };
  const TypeFlag* only = nullptr;
  for (const TypeFlag& f : flags)
    if (c.db.isFlagSet(f.flag)) {
      if (only) c.fail("deleteUI: give at most one type flag");
      only = &f;
    }
  // Everything is found before anything goes, so a bad name deletes nothing.
  std::vector<Control*> doomed;
  for (const std::string& n : objs) {
    Control* found = only ? reg.find(n, only->kinds) : reg.find(n);
    // A menu of a menu bar is not a menu item.
    if (found && only && only->flag == std::string("-mi") && found->kind == ControlKind::Menu &&
        found->type != "menuItem")
      found = nullptr;
    if (!found) c.fail("deleteUI: " + notFound(n));
    if (found->type == "mainWindow" || found->name == ui::kHolderLayoutName)
      c.fail("deleteUI: '" + n + "' belongs to the host and cannot be deleted");
    doomed.push_back(found);
  }
  // A name given twice, or an item inside a menu also given, goes once. Shown windows
  // run their close commands once everything named is gone.
  std::vector<std::string> closeCommands;
  for (size_t i = 0; i < doomed.size(); ++i) {
    bool alive = false;
    for (Control* e : reg.all())
      if (e == doomed[i]) alive = true;
    if (!alive) continue;
    if (doomed[i]->kind == ControlKind::Window) {
      const std::string cc = windowCloseCommand(doomed[i]->object.data());
      if (!cc.empty()) closeCommands.push_back(cc);
    }
    reg.remove(doomed[i]);
  }
  for (const std::string& cc : closeCommands) ui::runControlCommand(cc);
  return Value();
}

// ---- menuSet, setMenuMode ------------------------------------------------------------------

Value menuSetCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  if (db.isFlagSet("-ex")) {
    const std::string n = c.flagString("-ex");
    const auto& sets = reg.menuSets();
    return Value(std::find(sets.begin(), sets.end(), n) != sets.end() ? 1 : 0);
  }
  if (db.isQuery()) {
    if (db.isFlagSet("-cms")) return Value(reg.currentMenuSet());
    if (db.isFlagSet("-ams")) return Value(reg.menuSets());
    if (db.isFlagSet("-ma")) {
      std::vector<std::string> menus;
      for (Control* e : reg.all())
        if (e->kind == ControlKind::Menu &&
            std::find(e->menuSets.begin(), e->menuSets.end(), reg.currentMenuSet()) != e->menuSets.end())
          menus.push_back(e->path());
      return Value(menus);
    }
    c.fail("menuSet: nothing to query");
  }
  if (db.isFlagSet("-cms")) {
    const std::string n = c.flagString("-cms");
    if (!reg.setCurrentMenuSet(n)) c.fail("menuSet: " + notFound(n));
    return Value(n);
  }
  auto mainMenu = [&](const char* flag) {
    const std::string n = c.flagString(flag);
    Control* m = reg.find(n, {ControlKind::Menu});
    if (!m || !m->parent || m->parent->type != "mainWindow")
      c.fail("menuSet: '" + n + "' is not a menu of the main window");
    return m;
  };
  if (db.isFlagSet("-am")) {
    Control* m = mainMenu("-am");
    if (std::find(m->menuSets.begin(), m->menuSets.end(), reg.currentMenuSet()) == m->menuSets.end())
      m->menuSets.push_back(reg.currentMenuSet());
    reg.applyMenuSet();
    return Value(reg.currentMenuSet());
  }
  if (db.isFlagSet("-rm")) {
    Control* m = mainMenu("-rm");
    m->menuSets.erase(std::remove(m->menuSets.begin(), m->menuSets.end(), reg.currentMenuSet()), m->menuSets.end());
    reg.applyMenuSet();
    return Value(reg.currentMenuSet());
  }
  c.fail("menuSet: give -currentMenuSet, -addMenu or -removeMenu, or query one of -currentMenuSet, "
         "-allMenuSets, -menuArray, -exists");
}

Value setMenuModeCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  std::vector<std::string> objs = c.objects();
  const std::string previous = reg.currentMenuSet();
  if (objs.empty()) return Value(previous);
  if (!reg.setCurrentMenuSet(objs[0])) c.fail("setMenuMode: " + notFound(objs[0]));
  return Value(previous);
}

}  // namespace

void registerMenuBuiltins(Session& s) {
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-to", "-tearOff", MSyntax::kBoolean);
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-dai", "-deleteAllItems");
    sx.addFlag("-ia", "-itemArray");
    sx.addFlag("-ni", "-numberOfItems");
    sx.addFlag("-en", "-enable", MSyntax::kBoolean);
    sx.addFlag("-vis", "-visible", MSyntax::kBoolean);
    sx.addFlag("-pmc", "-postMenuCommand", MSyntax::kString);
    sx.addFlag("-aob", "-allowOptionBoxes", MSyntax::kBoolean);
    addBuiltin(s, "menu", sx, menuCmd);
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-c", "-command", MSyntax::kString);
    sx.addFlag("-sm", "-subMenu", MSyntax::kBoolean);
    sx.addFlag("-to", "-tearOff", MSyntax::kBoolean);
    sx.addFlag("-d", "-divider", MSyntax::kBoolean);
    sx.addFlag("-rb", "-radioButton", MSyntax::kBoolean);
    sx.addFlag("-cb", "-checkBox", MSyntax::kBoolean);
    sx.addFlag("-cl", "-collection", MSyntax::kString);
    sx.addFlag("-en", "-enable", MSyntax::kBoolean);
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-irb", "-isRadioButton");
    sx.addFlag("-icb", "-isCheckBox");
    sx.addFlag("-pmc", "-postMenuCommand", MSyntax::kString);
    sx.addFlag("-aob", "-allowOptionBoxes", MSyntax::kBoolean);
    sx.addFlag("-ia", "-insertAfter", MSyntax::kString);
    addBuiltin(s, "menuItem", sx, menuItemCmd);
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-gl", "-global", MSyntax::kBoolean);
    sx.addFlag("-ex", "-exists");
    addBuiltin(s, "radioMenuItemCollection", sx, radioMenuItemCollectionCmd);
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.addFlag("-m", "-menu");
    sx.addFlag("-top", "-topLevel");
    sx.addFlag("-u", "-upLevel");
    addBuiltin(s, "setParent", sx, setParentCmd);
  }
  {
    MSyntax sx = withObjects(1);
    sx.addFlag("-wnd", "-window");
    sx.addFlag("-m", "-menu");
    sx.addFlag("-mi", "-menuItem");
    sx.addFlag("-ctl", "-control");
    sx.addFlag("-lay", "-layout");
    sx.addFlag("-pnl", "-panel");
    sx.addFlag("-ric", "-radioMenuItemCollection");
    sx.addFlag("-cl", "-collection");
    addBuiltin(s, "deleteUI", sx, deleteUICmd);
  }
  {
    MSyntax sx;
    sx.enableQuery();
    sx.addFlag("-cms", "-currentMenuSet", MSyntax::kString);
    sx.addFlag("-am", "-addMenu", MSyntax::kString);
    sx.addFlag("-rm", "-removeMenu", MSyntax::kString);
    sx.addFlag("-ams", "-allMenuSets");
    sx.addFlag("-ma", "-menuArray");
    sx.addFlag("-ex", "-exists", MSyntax::kString);
    addBuiltin(s, "menuSet", sx, menuSetCmd);
  }
  addBuiltin(s, "setMenuMode", withObjects(0, 1), setMenuModeCmd);
}

}  // namespace mqhost
