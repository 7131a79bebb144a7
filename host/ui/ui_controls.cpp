#include "ui/ui_controls.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "ui/ui.h"

namespace mqhost::ui {

namespace {

bool validName(const std::string& n) {
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
  for (char ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : path) {
    if (ch == '|') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace

QPointer<QWidget> Control::widget() const { return QPointer<QWidget>(qobject_cast<QWidget*>(object.data())); }

std::string Control::path() const {
  std::string p = name;
  for (const Control* c = parent; c; c = c->parent) p = c->name + "|" + p;
  return p;
}

Controls::Controls() {
  // The host's menu sets, as its mode selector lists them; modelling first, as at start.
  sets_ = {"modelingMenuSet", "riggingMenuSet", "animationMenuSet", "fxMenuSet", "renderingMenuSet"};
  currentSet_ = sets_.front();
}

Controls::~Controls() {
  // The widgets go with the interface; the entries only forget them.
  for (auto& e : entries_) QObject::disconnect(e->watch);
}

Control* Controls::create(ControlKind kind, const std::string& type, const std::string& requested, Control* parent,
                          QObject* object, std::string* error) {
  auto taken = [&](const std::string& n) {
    if (kind == ControlKind::Window) {
      for (auto& e : entries_)
        if (e->kind == ControlKind::Window && e->name == n) return true;
      return false;
    }
    for (auto& e : entries_)
      if (e->parent == parent && e->name == n) return true;
    return false;
  };
  std::string name = requested;
  if (!name.empty()) {
    if (!validName(name)) {
      if (error) *error = "'" + name + "' is not a valid name (letters, digits and _, not starting with a digit)";
      return nullptr;
    }
    if (taken(name)) {
      if (error) *error = "Object's name '" + name + "' is not unique.";
      return nullptr;
    }
  } else {
    unsigned long& counter = counters_[type];
    do name = type + std::to_string(++counter);
    while (taken(name));
  }
  auto c = std::make_unique<Control>();
  c->name = name;
  c->type = type;
  c->kind = kind;
  c->parent = parent;
  c->object = object;
  Control* raw = c.get();
  if (parent) parent->children.push_back(raw);
  entries_.push_back(std::move(c));
  if (object) {
    if (object->objectName().isEmpty() || !requested.empty()) object->setObjectName(QString::fromStdString(name));
    // Qt deleting the object (its window closed, a plug-in deleting the panel it moved
    // the control into) takes the entry and its children with it.
    raw->watch = QObject::connect(object, &QObject::destroyed, [this, raw] {
      for (auto& e : entries_)
        if (e.get() == raw) {
          forget(raw);
          return;
        }
    });
  }
  return raw;
}

Control* Controls::find(const std::string& name, const std::vector<ControlKind>& kinds) const {
  const std::vector<std::string> parts = split(name);
  if (parts.empty()) return nullptr;
  const bool rooted = !name.empty() && name[0] == '|';
  for (auto& e : entries_) {
    if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), e->kind) == kinds.end()) continue;
    const Control* c = e.get();
    bool match = true;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      if (!c || c->name != *it) {
        match = false;
        break;
      }
      c = c->parent;
    }
    if (match && (!rooted || !c)) return e.get();
  }
  return nullptr;
}

Control* Controls::of(const QObject* object) const {
  if (!object) return nullptr;
  for (auto& e : entries_)
    if (e->object == object) return e.get();
  return nullptr;
}

std::vector<Control*> Controls::all() const {
  std::vector<Control*> out;
  for (auto& e : entries_) out.push_back(e.get());
  return out;
}

void Controls::placeAfter(Control* c, Control* after) {
  if (!c->parent) return;
  auto& sib = c->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), c), sib.end());
  auto at = after ? std::find(sib.begin(), sib.end(), after) : sib.begin();
  if (after && at != sib.end()) ++at;
  sib.insert(at, c);
}

void Controls::forget(Control* c) {
  // Deepest first, so each entry leaves its parent's list before the parent goes.
  while (!c->children.empty()) forget(c->children.back());
  if (c->parent) {
    auto& sib = c->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), c), sib.end());
  }
  for (auto& e : entries_)
    if (e->collection == c) e->collection = nullptr;
  if (parent_ == c) parent_ = c->parent;
  if (menu_ == c) menu_ = c->parent && (c->parent->kind == ControlKind::Menu) ? c->parent : nullptr;
  QObject::disconnect(c->watch);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [c](const auto& e) { return e.get() == c; }),
                 entries_.end());
}

void Controls::remove(Control* c) {
  std::vector<QPointer<QObject>> objects;
  std::function<void(Control*)> collect = [&](Control* x) {
    for (Control* ch : x->children) collect(ch);
    objects.push_back(x->object);
  };
  collect(c);
  forget(c);
  // Children first; a child already gone with its parent is skipped.
  for (QPointer<QObject>& o : objects)
    if (o) delete o.data();
}

Control* Controls::currentParent() const { return parent_; }
Control* Controls::currentMenu() const { return menu_; }

Control* Controls::lastWindow() const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if ((*it)->kind == ControlKind::Window && (*it)->type == "window") return it->get();
  return nullptr;
}

bool Controls::setCurrentMenuSet(const std::string& name) {
  if (std::find(sets_.begin(), sets_.end(), name) == sets_.end()) return false;
  currentSet_ = name;
  applyMenuSet();
  return true;
}

void Controls::applyMenuSet() {
  for (auto& e : entries_) {
    if (e->kind != ControlKind::Menu || !e->parent || e->parent->kind != ControlKind::Window) continue;
    auto* menu = qobject_cast<QMenu*>(e->object.data());
    if (!menu) continue;
    const bool shown = e->menuSets.empty() ||
                       std::find(e->menuSets.begin(), e->menuSets.end(), currentSet_) != e->menuSets.end();
    menu->menuAction()->setVisible(shown);
  }
  if (Ui* ui = Ui::current())
    if (QWidget* w = ui->mainWindow())
      if (QLayout* l = w->layout()) l->activate();
}

Controls* controls() {
  Ui* ui = Ui::current();
  return ui ? &ui->controls() : nullptr;
}

}  // namespace mqhost::ui
