/*
 * Holds what the control commands share: finding a parent, registering and placing a new widget,
 * handling the common flags, and running scripts. createControl takes a widget through parentFor,
 * the registry and placeIn, while findForEdit fetches an existing control for a query or edit. The
 * flags declared by controlSyntax are then handled by applyCommonFlags and queryCommonFlag. What a
 * script asked for is kept as properties on the widget, such as mqWidth and mqHidden, because the
 * widget's real size and visibility can differ from it.
 */
#include "ui/control_commands.h"

#include <QLayout>
#include <QPalette>
#include <QVariant>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>

#include "core/session.h"
#include "ui/ui.h"

namespace mqhost::ui {

// Looks in order at -parent, the current parent and the holder layout. A -parent that cannot be
// found is an error and does not fall through to the others.
Control* parentFor(BuiltinCall& c, Controls& reg) {
  if (c.db.isFlagSet("-p")) {
    const std::string p = c.flagString("-p");
    Control* parent = reg.find(p, {ControlKind::Window, ControlKind::Layout});
    if (!parent) c.fail(c.name + ": " + notFound(p));
    return parent;
  }
  if (Control* cur = reg.currentParent()) return cur;
  return reg.find(kHolderLayoutName, {ControlKind::Layout});
}

void placeIn(Control* parent, QWidget* child) {
  // A container with its own arrangement, such as a window's column or a pane layout's cells, sets
  // this hook, which then does all the placing.
  if (parent->place) {
    parent->place(child);
    return;
  }
  QWidget* pw = parent->widget();
  child->setParent(pw);
  // A main window's layout holds its bars and central widget only: it refuses other
  // widgets with a warning and leaks the item made for them. A control made there (the
  // default parent after a script's setParent to the main window) just belongs to it,
  // unshown, until whoever made it puts it somewhere.
  if (pw && pw->layout() && !qobject_cast<QMainWindow*>(pw)) pw->layout()->addWidget(child);
}

// Replaces #1 to #9 with the values: "f #1 #3" with {a, b} gives "f a #3", since a number without
// a value stays as it is. Only one digit is read, so #10 is #1 followed by 0. Inserted values are
// not searched again, so a # inside one is kept.
std::string withArguments(const std::string& script, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(script.size());
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '#' && i + 1 < script.size() && script[i + 1] >= '1' && script[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(script[i + 1] - '1');
      if (n < values.size()) {
        out += values[n];
        ++i;
        continue;
      }
    }
    out += script[i];
  }
  return out;
}

void runControlCommand(const std::string& script, const std::vector<std::string>& values) {
  if (script.empty()) return;
  // Without a current session the script is dropped silently.
  if (Session* s = Session::currentOrNull()) s->execute(withArguments(script, values), false, true);
}

MSyntax controlSyntax() {
  MSyntax sx = withObjects(0, 1);
  sx.enableQuery();
  sx.enableEdit();
  sx.addFlag("-ex", "-exists");
  sx.addFlag("-p", "-parent", MSyntax::kString);
  sx.addFlag("-en", "-enable", MSyntax::kBoolean);
  sx.addFlag("-vis", "-visible", MSyntax::kBoolean);
  sx.addFlag("-m", "-manage", MSyntax::kBoolean);
  sx.addFlag("-w", "-width", MSyntax::kLong);
  sx.addFlag("-h", "-height", MSyntax::kLong);
  sx.addFlag("-ann", "-annotation", MSyntax::kString);
  sx.addFlag("-bgc", "-backgroundColor", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  sx.addFlag("-dtg", "-docTag", MSyntax::kString);
  sx.addFlag("-fpn", "-fullPathName");
  sx.addFlag("-io", "-isObscured");
  return sx;
}

namespace {

// Shown unless a script hid it (-visible false) or took it out of its layout (-manage false);
// both leave no gap, as an unmanaged control leaves none in the host.
void showAsFlagged(QWidget* w) {
  // A property that was never set reads as false, so a control is shown by default. Both must be
  // clear: -visible true does not bring back an unmanaged control.
  const bool hidden = w->property("mqHidden").toBool() || w->property("mqUnmanaged").toBool();
  w->setVisible(!hidden);
}

// For a control that is not visible, the size a script asked for comes first, because stretchAlong
// may have lifted the fixed limits. Next come a fixed size, the real size if visible, and the
// layout's hint. With -width 120 stretched to 300, it answers 120 while hidden and 300 while
// visible.
int sizeOf(const QWidget* w, bool width) {
  if (!w->isVisible()) {
    const QVariant asked = w->property(width ? "mqWidth" : "mqHeight");
    if (asked.isValid()) return asked.toInt();
  }
  const int lo = width ? w->minimumWidth() : w->minimumHeight();
  const int hi = width ? w->maximumWidth() : w->maximumHeight();
  if (lo == hi) return lo;
  if (w->isVisible()) return width ? w->width() : w->height();
  // A widget that is not visible may not have been laid out yet, so its current size would mean
  // little.
  const QSize hint = w->sizeHint().expandedTo(w->minimumSize());
  return width ? hint.width() : hint.height();
}

}  // namespace

void applyCommonFlags(BuiltinCall& c, Control* ctl, QWidget* w) {
  const MArgDatabase& db = c.db;
  (void)ctl;
  if (db.isFlagSet("-en")) w->setEnabled(boolFlag(c, "-en"));
  if (db.isFlagSet("-w")) {
    const int v = c.flagInt("-w");
    if (v < 0 || v > 16384) c.fail(c.name + ": -width must be between 0 and 16384");
    w->setFixedWidth(v);
    // Recorded besides the fixed width, so stretchAlong can lift the limit and later restore it,
    // and sizeOf can still report it.
    w->setProperty("mqWidth", v);
  }
  if (db.isFlagSet("-h")) {
    const int v = c.flagInt("-h");
    if (v < 0 || v > 16384) c.fail(c.name + ": -height must be between 0 and 16384");
    w->setFixedHeight(v);
    w->setProperty("mqHeight", v);
  }
  if (db.isFlagSet("-ann")) w->setToolTip(QString::fromStdString(c.flagString("-ann")));
  if (db.isFlagSet("-dtg")) w->setProperty("mqDocTag", QString::fromStdString(c.flagString("-dtg")));
  if (db.isFlagSet("-bgc")) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(std::min(1.0, std::max(0.0, c.flagDouble("-bgc", 0))),
                                                    std::min(1.0, std::max(0.0, c.flagDouble("-bgc", 1))),
                                                    std::min(1.0, std::max(0.0, c.flagDouble("-bgc", 2)))));
    w->setPalette(pal);
    // A plain child widget does not paint its palette's window colour unless this is on.
    w->setAutoFillBackground(true);
  }
  // Without either flag the visibility is left alone, so other edits do not show a control that is
  // still waiting to be placed. Both properties are stored before the widget is updated once.
  if (db.isFlagSet("-vis") || db.isFlagSet("-m")) {
    if (db.isFlagSet("-vis")) w->setProperty("mqHidden", !boolFlag(c, "-vis"));
    if (db.isFlagSet("-m")) w->setProperty("mqUnmanaged", !boolFlag(c, "-m"));
    showAsFlagged(w);
  }
}

// Answers the first flag set, in this order. False means none of the common flags was asked for
// and out is untouched, so the caller can try its own.
bool queryCommonFlag(BuiltinCall& c, Control* ctl, QWidget* w, mel::Value& out) {
  const MArgDatabase& db = c.db;
  if (db.isFlagSet("-en")) {
    out = mel::Value(w->isEnabled() ? 1 : 0);
  } else if (db.isFlagSet("-vis")) {
    // Tells what the script asked for and not what is on screen: a control in a window not yet
    // shown answers 1 here and also 1 for -isObscured.
    out = mel::Value(w->property("mqHidden").toBool() ? 0 : 1);
  } else if (db.isFlagSet("-m")) {
    out = mel::Value(w->property("mqUnmanaged").toBool() ? 0 : 1);
  } else if (db.isFlagSet("-w")) {
    out = mel::Value(sizeOf(w, true));
  } else if (db.isFlagSet("-h")) {
    out = mel::Value(sizeOf(w, false));
  } else if (db.isFlagSet("-ann")) {
    out = mel::Value(w->toolTip().toStdString());
  } else if (db.isFlagSet("-dtg")) {
    out = mel::Value(w->property("mqDocTag").toString().toStdString());
  } else if (db.isFlagSet("-bgc")) {
    const QColor col = w->palette().color(QPalette::Window);
    out = mel::Value(std::vector<double>{col.redF(), col.greenF(), col.blueF()});
  } else if (db.isFlagSet("-p")) {
    out = mel::Value(ctl->parent ? ctl->parent->path() : std::string());
  } else if (db.isFlagSet("-fpn")) {
    out = mel::Value(ctl->path());
  } else if (db.isFlagSet("-io")) {
    out = mel::Value(w->isVisible() ? 0 : 1);
  } else {
    return false;
  }
  return true;
}

void stretchAlong(QWidget* w, bool horizontal, bool stretched) {
  const QVariant asked = w->property(horizontal ? "mqWidth" : "mqHeight");
  // A control without a requested size has no limit of ours to lift or restore.
  if (!asked.isValid()) return;
  if (stretched) {
    if (horizontal) {
      w->setMinimumWidth(0);
      // QWIDGETSIZE_MAX is Qt's value for no maximum, so the layout may size the widget freely
      // until the requested size is fixed again below.
      w->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      w->setMinimumHeight(0);
      w->setMaximumHeight(QWIDGETSIZE_MAX);
    }
  } else if (horizontal) {
    w->setFixedWidth(asked.toInt());
  } else {
    w->setFixedHeight(asked.toInt());
  }
}

// Gives plain names in the registry's order. Children of kinds other than these three are left
// out.
mel::Value childArray(const Control* layout) {
  std::vector<std::string> names;
  for (const Control* ch : layout->children)
    if (ch->kind == ControlKind::Control || ch->kind == ControlKind::Layout || ch->kind == ControlKind::Panel)
      names.push_back(ch->name);
  return mel::Value(names);
}

Control* findForEdit(BuiltinCall& c, Controls& reg, const std::vector<std::string>& types,
                     const std::vector<ControlKind>& kinds) {
  std::vector<std::string> objs = c.objects();
  if (objs.empty()) c.fail(c.name + ": name the object to " + (c.db.isQuery() ? "query" : "edit"));
  Control* ctl = reg.find(objs[0], kinds);
  // An empty list of types accepts any. A control of the wrong type is reported as not found, so
  // callers may cast the widget to the type they asked for.
  if (ctl && !types.empty() && std::find(types.begin(), types.end(), ctl->type) == types.end()) ctl = nullptr;
  if (!ctl || !ctl->widget()) c.fail(c.name + ": " + notFound(objs[0]));
  return ctl;
}

// Takes over the widget at once: on any failure here it is deleted before the error goes on, so
// callers must not delete it themselves.
Control* createControl(BuiltinCall& c, Controls& reg, ControlKind kind, const char* type, QWidget* widget) {
  std::vector<std::string> objs = c.objects();
  Control* parent = nullptr;
  try {
    parent = parentFor(c, reg);
  } catch (...) {
    // A bad -parent is reported by throwing, and by then the caller has already made the widget.
    delete widget;
    throw;
  }
  std::string error;
  Control* ctl = reg.create(kind, type, objs.empty() ? std::string() : objs[0], parent, widget, &error);
  if (!ctl) {
    delete widget;
    c.fail(c.name + ": " + error);
  }
  placeIn(parent, widget);
  return ctl;
}

}  // namespace mqhost::ui
