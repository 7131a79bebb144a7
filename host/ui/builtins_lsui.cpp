// lsUI: the names of the UI objects there are, by kind, from the control registry, the
// views and the tool contexts.
#include <maya/MArgList.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/tool_contexts.h"
#include "ui/control_commands.h"
#include "ui/ui.h"
#include "ui/ui_controls.h"
#include "ui/view.h"

namespace mqhost {

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::Controls;

namespace {

// What one kind flag (or -type word) lists, in the order the objects were made.
enum class Listing { Windows, Controls, Layouts, Menus, MenuItems, Panels, Editors, Collections, MenuCollections, Contexts, Templates };

struct Entry {
  std::string name, path;
};

bool isMenuItem(const Control* e) { return e->type == "menuItem"; }

bool listedAs(const Control* e, Listing l) {
  switch (l) {
    case Listing::Windows: return e->kind == ControlKind::Window;
    case Listing::Controls: return e->kind == ControlKind::Control;
    case Listing::Layouts: return e->kind == ControlKind::Layout;
    // A submenu is a menu and an item of its menu.
    case Listing::Menus: return e->kind == ControlKind::Menu;
    case Listing::MenuItems: return isMenuItem(e);
    case Listing::MenuCollections: return e->kind == ControlKind::Collection;
    default: return false;
  }
}

std::vector<Entry> listing(BuiltinCall& c, Listing l) {
  std::vector<Entry> out;
  if (l == Listing::Contexts) {
    for (const std::string& n : c.session.tools().names()) out.push_back({n, n});
    return out;
  }
  ui::Ui* ui = c.session.ui();
  if (!ui) return out;  // batch mode: no windows, controls or panels
  if (l == Listing::Panels || l == Listing::Editors) {
    // A model panel and its editor share one name, which is the whole of it: panels have
    // no place in the layouts' paths.
    for (const auto& v : ui->views()) out.push_back({v->panelName(), v->panelName()});
    return out;
  }
  for (Control* e : ui->controls().all())
    if (listedAs(e, l)) out.push_back({e->name, e->path()});
  return out;
}

// A -type word: a kind ("window", "controlLayout", ...) or a command that makes UI objects
// ("button", "paneLayout", ...).
std::vector<Entry> ofType(BuiltinCall& c, const std::string& type) {
  static const std::pair<const char*, Listing> kinds[] = {
      {"window", Listing::Windows},        {"control", Listing::Controls},
      {"controlLayout", Listing::Layouts}, {"layout", Listing::Layouts},
      {"menu", Listing::Menus},            {"menuItem", Listing::MenuItems},
      {"panel", Listing::Panels},          {"editor", Listing::Editors},
      {"radioMenuItemCollection", Listing::MenuCollections},
      {"collection", Listing::Collections}, {"context", Listing::Contexts},
  };
  for (const auto& k : kinds)
    if (type == k.first) return listing(c, k.second);
  std::vector<Entry> out;
  ui::Ui* ui = c.session.ui();
  if (!ui) return out;
  if (type == "modelPanel" || type == "modelEditor") return listing(c, Listing::Panels);
  for (Control* e : ui->controls().all())
    if (e->type == type) out.push_back({e->name, e->path()});
  return out;
}

Value lsUICmd(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  int head = -1, tail = -1;
  if (db.isFlagSet("-hd")) {
    head = c.flagInt("-hd");
    if (head < 0) c.fail("lsUI: -head takes a count of 0 or more");
  }
  if (db.isFlagSet("-tl")) {
    tail = c.flagInt("-tl");
    if (tail < 0) c.fail("lsUI: -tail takes a count of 0 or more");
  }
  // Each kind asked for gives its own list (cut by -head and -tail), in this order; an
  // object in two of them is named once, where it first comes.
  std::vector<std::vector<Entry>> lists;
  const std::pair<const char*, Listing> flags[] = {
      {"-wnd", Listing::Windows},      {"-p", Listing::Panels},         {"-ed", Listing::Editors},
      {"-cl", Listing::Layouts},       {"-ctl", Listing::Controls},     {"-m", Listing::Menus},
      {"-mi", Listing::MenuItems},     {"-rmc", Listing::MenuCollections}, {"-col", Listing::Collections},
      {"-ctx", Listing::Contexts},     {"-ct", Listing::Templates},
  };
  for (const auto& f : flags)
    if (db.isFlagSet(f.first)) lists.push_back(listing(c, f.second));
  for (unsigned i = 0; i < db.numberOfFlagUses("-typ"); ++i) {
    MArgList args;
    db.getFlagArgumentList("-typ", i, args);
    lists.push_back(ofType(c, args.asString(0).asChar()));
  }
  // Names given: those of them that exist, of the kinds asked for (any, when none is).
  const std::vector<std::string> objs = c.objects();
  if (!objs.empty() && lists.empty())
    for (Listing l : {Listing::Windows, Listing::Panels, Listing::Layouts, Listing::Controls, Listing::Menus,
                      Listing::MenuItems, Listing::MenuCollections, Listing::Contexts})
      lists.push_back(listing(c, l));
  Controls* reg = ui::controls();
  auto named = [&](const Entry& e) {
    if (objs.empty()) return true;
    for (const std::string& n : objs) {
      if (n == e.name || n == e.path) return true;
      if (reg && n.find('|') != std::string::npos)
        if (Control* found = reg->find(n))
          if (found->path() == e.path) return true;
    }
    return false;
  };
  const bool longNames = db.isFlagSet("-l");
  std::vector<std::string> out, seen;
  for (std::vector<Entry>& list : lists) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return !named(e); }), list.end());
    if (head >= 0 && list.size() > static_cast<size_t>(head)) list.resize(static_cast<size_t>(head));
    if (tail >= 0 && list.size() > static_cast<size_t>(tail)) list.erase(list.begin(), list.end() - tail);
    for (const Entry& e : list) {
      if (std::find(seen.begin(), seen.end(), e.path) != seen.end()) continue;
      seen.push_back(e.path);
      out.push_back(longNames ? e.path : e.name);
    }
  }
  return strings(out);
}

}  // namespace

void registerLsUIBuiltin(Session& s) {
  MSyntax sx = withObjects(0);
  sx.addFlag("-wnd", "-windows");
  sx.addFlag("-ctl", "-controls");
  sx.addFlag("-cl", "-controlLayouts");
  sx.addFlag("-m", "-menus");
  sx.addFlag("-mi", "-menuItems");
  sx.addFlag("-p", "-panels");
  sx.addFlag("-ed", "-editors");
  sx.addFlag("-col", "-collection");
  sx.addFlag("-rmc", "-radioMenuItemCollections");
  sx.addFlag("-ctx", "-contexts");
  sx.addFlag("-ct", "-cmdTemplates");
  sx.addFlag("-l", "-long");
  sx.addFlag("-hd", "-head", MSyntax::kLong);
  sx.addFlag("-tl", "-tail", MSyntax::kLong);
  sx.addFlag("-typ", "-type", MSyntax::kString);
  sx.makeFlagMultiUse("-typ");
  addBuiltin(s, "lsUI", sx, lsUICmd);
}

}  // namespace mqhost
