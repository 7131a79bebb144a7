// uiInput, uiQuery, uiGrab (host extensions): a script drives and reads any widget of the
// user interface as a person would, with the Qt events a mouse and keyboard make, and
// answers the modal dialogs and popup menus that open on the way.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <list>
#include <memory>

#include <maya/MQtUtil.h>

#include "core/builtins.h"
#include "ui/held_modifiers.h"
#include "ui/ui.h"

namespace mqhost {

using mel::Value;

namespace {

std::string str(const QString& s) { return s.toStdString(); }

// A label as a person reads it: without mnemonic marks and without the shortcut text.
QString plainText(QString text) {
  const int tab = text.indexOf('\t');
  if (tab >= 0) text.truncate(tab);
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;  // "&&" is a literal ampersand, "&x" marks x
    }
    out += text[i];
  }
  return out;
}

std::string describe(const QWidget* w) {
  if (!w) return "(none)";
  const bool titled = w->isWindow() && !w->windowTitle().isEmpty();
  if (!w->objectName().isEmpty())
    return "'" + str(w->objectName()) + "'" + (titled ? " (\"" + str(w->windowTitle()) + "\")" : std::string());
  if (titled) return "\"" + str(w->windowTitle()) + "\"";
  return std::string("a ") + w->metaObject()->className();
}

// ---- Dialogs that open while the driver acts --------------------------------------------

// The steps a script gave for the dialogs one action opens, in order, and how they went.
struct DialogFrame {
  std::vector<std::string> steps;
  size_t next = 0;       // the steps for the next dialog
  int scheduled = 0;     // dialogs whose steps are waiting for their event loop
  std::vector<std::string> failures;
};

bool isModalOrPopup(const QWidget* w) {
  if (!w->isWindow()) return false;
  if (w->windowType() == Qt::Popup) return true;
  return w->isModal() || w->windowModality() != Qt::NonModal;
}

// Closes a dialog or popup the way its Cancel, Escape or a click outside would.
void dismiss(QWidget* w) {
  if (auto* d = qobject_cast<QDialog*>(w)) {
    d->reject();
  } else {
    w->close();
  }
}

class DialogWatcher : public QObject {
 public:
  DialogWatcher() { qApp->installEventFilter(this); }
  ~DialogWatcher() override { qApp->removeEventFilter(this); }

  // The driver opening a popup of its own (a menu bar menu, a combo box list) is not a
  // dialog the script answers.
  int driving = 0;
  // Shared with the answers still waiting for their dialog's event loop.
  std::list<std::shared_ptr<DialogFrame>> frames;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
    QWidget* w = static_cast<QWidget*>(o);
    if (driving > 0 || !isModalOrPopup(w) || w->property("mqDriverSeen").toBool()) return false;
    w->setProperty("mqDriverSeen", true);
    // The innermost action that still has steps answers it.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      if ((*it)->next < (*it)->steps.size()) {
        std::shared_ptr<DialogFrame> frame = *it;
        std::string steps = frame->steps[frame->next++];
        ++frame->scheduled;
        QPointer<QWidget> target(w);
        // Once its own event loop runs (exec() has started), so the steps can close it.
        QTimer::singleShot(0, w, [this, frame, steps, target] { answer(*frame, steps, target); });
        return false;
      }
    }
    // Offscreen nobody can answer a dialog nobody expected; rather than wait forever, the
    // host closes it after a while and says so.
    // A window its owner closes (a progress window) is not waiting for anyone.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !w->property("mqClosesItself").toBool()) {
      QPointer<QWidget> target(w);
      QTimer::singleShot(5000, w, [target] {
        if (!target || !target->isVisible()) return;
        if (Session* s = Session::currentOrNull())
          s->messages().warning("A dialog (" + describe(target) +
                                ") opened offscreen with no steps to answer it; it was closed");
        dismiss(target);
      });
    }
    return false;
  }

 private:
  void answer(DialogFrame& frame, const std::string& steps, QPointer<QWidget> target) {
    const std::string what = describe(target);
    Session* s = Session::currentOrNull();
    if (s && target && target->isVisible()) {
      current_.push_back(target);
      Session::Exec r = s->execute(steps, false, true);
      current_.pop_back();
      if (!r.status) frame.failures.push_back("the steps for " + what + " failed");
    }
    if (target && target->isVisible() && isModalOrPopup(target)) {
      frame.failures.push_back("the steps left " + what + " open; it was closed");
      dismiss(target);
    }
    --frame.scheduled;
  }

 public:
  // The dialog whose steps are running, innermost first (what -accept and -reject mean).
  QWidget* currentDialog() const {
    for (auto it = current_.rbegin(); it != current_.rend(); ++it)
      if (*it && (*it)->isVisible()) return *it;
    return nullptr;
  }

 private:
  std::vector<QPointer<QWidget>> current_;
};

// One for the process, like the application it watches; steps run in the session of the
// moment.
DialogWatcher& watcher(Session&) {
  static DialogWatcher* w = new DialogWatcher();
  return *w;
}

// ---- Finding widgets ------------------------------------------------------------------------

QWidget* findWidget(const std::string& name) { return MQtUtil::findControl(MString(name.c_str())); }

QWidget* widgetOrFail(BuiltinCall& c, const std::string& name) {
  QWidget* w = findWidget(name);
  if (!w) c.fail(c.name + ": no widget named '" + name + "'");
  return w;
}

// The dialog a step means without naming one: the one whose steps run, else the modal
// widget or popup in front.
QWidget* frontDialog(Session& s) {
  if (QWidget* w = watcher(s).currentDialog()) return w;
  if (QWidget* w = QApplication::activePopupWidget()) return w;
  return QApplication::activeModalWidget();
}

void checkUsable(BuiltinCall& c, QWidget* w, const std::string& name) {
  if (!w->isVisible()) c.fail(c.name + ": '" + name + "' is not shown");
  if (!w->isEnabled()) c.fail(c.name + ": '" + name + "' is not enabled");
}

// ---- Events ----------------------------------------------------------------------------------

void send(QWidget* w, QEvent& e) { QApplication::sendEvent(w, &e); }

// The widget a pointer at `pos` of `w` is over, and the position in its pixels.
QWidget* under(QWidget* w, QPoint& pos) {
  QWidget* child = w->childAt(pos);
  if (!child) return w;
  pos = child->mapFrom(w, pos);
  return child;
}

void mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods) {
  const QPointF local(pos), global(target->mapToGlobal(pos));
  QMouseEvent e(type, local, local, global, button, held, mods);
  const ui::HeldModifiers keys(target, mods);
  send(target, e);
}

enum class Click { Single, Double, Right };

void click(QWidget* w, QPoint pos, Click kind, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  QPointer<QWidget> target(under(w, pos));
  if (kind == Click::Right) button = Qt::RightButton;
  QCursor::setPos(target->mapToGlobal(pos));
  mouse(target, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, mods);
  if (!target) return;
  mouse(target, QEvent::MouseButtonPress, pos, button, button, mods);
  if (!target) return;
  mouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
  if (kind == Click::Double && target) {
    mouse(target, QEvent::MouseButtonDblClick, pos, button, button, mods);
    if (target) mouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
  }
  // As the window system does after a right button: the context menu request.
  if (kind == Click::Right && target) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos), mods);
    const ui::HeldModifiers keys(target, mods);
    send(target, e);
  }
}

struct Key {
  int key = 0;
  Qt::KeyboardModifiers mods;
  QString text;
};

// "Return", "Escape", "Tab", "Backspace", "Delete", "Up", "Down", "Left", "Right", "Home",
// "End", "Space", "PageUp", "PageDown", one character, or a combination as Qt writes it
// ("Ctrl+A").
bool parseKey(const std::string& name, Key& k) {
  static const std::pair<const char*, int> named[] = {
      {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},  {"Escape", Qt::Key_Escape},
      {"Tab", Qt::Key_Tab},       {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
      {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},    {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},   {"Home", Qt::Key_Home},    {"End", Qt::Key_End},
      {"Space", Qt::Key_Space},   {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}};
  for (const auto& n : named)
    if (name == n.first) {
      k.key = n.second;
      switch (n.second) {
        case Qt::Key_Return:
        case Qt::Key_Enter: k.text = "\r"; break;
        case Qt::Key_Escape: k.text = QString(QChar(27)); break;
        case Qt::Key_Tab: k.text = "\t"; break;
        case Qt::Key_Backspace: k.text = "\b"; break;
        case Qt::Key_Space: k.text = " "; break;
        default: break;
      }
      return true;
    }
  const QString q = QString::fromStdString(name);
  if (q.size() == 1) {
    k.key = q.at(0).toUpper().unicode();
    k.text = q;
    return true;
  }
  QKeySequence seq(q, QKeySequence::PortableText);
  // Only what reads back as written is a key Qt knows.
  if (seq.count() != 1 || seq[0] == 0 ||
      seq.toString(QKeySequence::PortableText).compare(q, Qt::CaseInsensitive) != 0)
    return false;
  k.key = seq[0] & ~Qt::KeyboardModifierMask;
  k.mods = Qt::KeyboardModifiers(seq[0] & Qt::KeyboardModifierMask);
  if (k.mods == Qt::NoModifier || k.mods == Qt::ShiftModifier) k.text = QKeySequence(k.key).toString().toLower();
  return true;
}

void key(QWidget* w, const Key& k) {
  QPointer<QWidget> target(w);
  const ui::HeldModifiers keys(w, k.mods);
  QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
  send(target, press);
  if (!target) return;
  QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
  send(target, release);
}

// ---- Choosing ------------------------------------------------------------------------------

QAction* actionByText(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isVisible() && plainText(a->text()) == text) return a;
  return nullptr;
}

QStringList actionTexts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions)
    if (!a->isSeparator() && a->isVisible()) out << plainText(a->text());
  return out;
}

// Walks a "Sub|Item" path through a shown menu, opening each submenu as hovering would,
// and clicks the last item.
void chooseInMenu(BuiltinCall& c, DialogWatcher& dw, QMenu* menu, const QStringList& path) {
  std::vector<QPointer<QMenu>> opened;
  for (int i = 0; i < path.size(); ++i) {
    QAction* a = actionByText(menu, path[i]);
    if (!a)
      c.fail(c.name + ": the menu has no item '" + str(path[i]) + "' (it has: " +
             str(actionTexts(menu->actions()).join(", ")) + ")");
    if (!a->isEnabled()) c.fail(c.name + ": the menu item '" + str(path[i]) + "' is not enabled");
    if (i + 1 < path.size()) {
      if (!a->menu()) c.fail(c.name + ": '" + str(path[i]) + "' is not a submenu");
      QMenu* sub = a->menu();
      // Made the active item, as the pointer resting on it makes it, the submenu opens as
      // the menu's own, so choosing in it ends the whole menu.
      ++dw.driving;
      menu->setActiveAction(a);
      if (!sub->isVisible()) sub->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
      --dw.driving;
      opened.push_back(sub);
      menu = sub;
      continue;
    }
    if (a->menu()) c.fail(c.name + ": '" + str(path[i]) + "' is a submenu, not an item");
    const QPoint at = menu->actionGeometry(a).center();
    QPointer<QMenu> guard(menu);
    QCursor::setPos(menu->mapToGlobal(at));
    mouse(menu, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    if (guard) mouse(menu, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    if (guard) mouse(menu, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  }
  for (auto& m : opened)
    if (m && m->isVisible()) m->hide();
}

void chooseInCombo(BuiltinCall& c, DialogWatcher& dw, QComboBox* combo, const QString& text) {
  const int index = combo->findText(text, Qt::MatchExactly);
  if (index < 0) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    c.fail(c.name + ": the combo box has no item '" + str(text) + "' (it has: " + str(items.join(", ")) + ")");
  }
  QAbstractItemView* view = combo->view();
  const QModelIndex mi = combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
  if (!(combo->model()->flags(mi) & Qt::ItemIsEnabled))
    c.fail(c.name + ": the item '" + str(text) + "' is not enabled");
  // As a person does: open the list, point at the item, press Return.
  ++dw.driving;
  combo->showPopup();
  --dw.driving;
  view->scrollTo(mi);
  const QPoint at = view->visualRect(mi).center();
  mouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  if (view->currentIndex() != mi) view->setCurrentIndex(mi);
  key(view, Key{Qt::Key_Return, Qt::NoModifier, "\r"});
  if (combo->currentIndex() != index) c.fail(c.name + ": the combo box did not take '" + str(text) + "'");
}

void chooseInList(BuiltinCall& c, QAbstractItemView* view, const QString& text) {
  QAbstractItemModel* model = view->model();
  if (!model) c.fail(c.name + ": the list has no items");
  const QModelIndexList found =
      model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) c.fail(c.name + ": the list has no item '" + str(text) + "'");
  const QModelIndex mi = found.front();
  if (!(model->flags(mi) & Qt::ItemIsEnabled)) c.fail(c.name + ": the item '" + str(text) + "' is not enabled");
  view->scrollTo(mi);
  click(view->viewport(), view->visualRect(mi).center(), Click::Single, Qt::LeftButton, Qt::NoModifier);
}

void chooseTab(BuiltinCall& c, QTabBar* bar, const QString& text) {
  QStringList tabs;
  for (int i = 0; i < bar->count(); ++i) {
    if (plainText(bar->tabText(i)) != text) {
      tabs << plainText(bar->tabText(i));
      continue;
    }
    if (!bar->isTabEnabled(i)) c.fail(c.name + ": the tab '" + str(text) + "' is not enabled");
    click(bar, bar->tabRect(i).center(), Click::Single, Qt::LeftButton, Qt::NoModifier);
    return;
  }
  c.fail(c.name + ": there is no tab '" + str(text) + "' (there are: " + str(tabs.join(", ")) + ")");
}

// The push button of that label in a dialog (a question's answers), or null.
QPushButton* dialogButton(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->isVisible() && plainText(b->text()) == text) return b;
  return nullptr;
}

// Without a widget named: the popup in front, else the one combo box or list of the
// dialog in front.
QWidget* chooseTarget(BuiltinCall& c) {
  if (QWidget* p = QApplication::activePopupWidget()) return p;
  QWidget* d = frontDialog(c.session);
  if (!d) c.fail(c.name + ": no popup menu or dialog is open to choose from");
  QList<QWidget*> candidates;
  for (QComboBox* b : d->findChildren<QComboBox*>())
    if (b->isVisible()) candidates << b;
  for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>())
    if (v->isVisible()) candidates << v;
  if (candidates.size() != 1)
    c.fail(c.name + ": " + describe(d) + " has " + std::to_string(candidates.size()) +
           " combo boxes and lists; name the one to choose from");
  return candidates.front();
}

// ---- Accept and reject -----------------------------------------------------------------------

QAbstractButton* buttonFor(QWidget* dialog, bool accept) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    for (QAbstractButton* b : box->buttons()) {
      const QMessageBox::ButtonRole r = box->buttonRole(b);
      if (accept ? (r == QMessageBox::AcceptRole || r == QMessageBox::YesRole)
                 : (r == QMessageBox::RejectRole || r == QMessageBox::NoRole))
        return b;
    }
    return accept ? nullptr : box->escapeButton();
  }
  for (QDialogButtonBox* bb : dialog->findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* b : bb->buttons()) {
      const QDialogButtonBox::ButtonRole r = bb->buttonRole(b);
      if (accept ? (r == QDialogButtonBox::AcceptRole || r == QDialogButtonBox::YesRole)
                 : (r == QDialogButtonBox::RejectRole || r == QDialogButtonBox::NoRole))
        return b;
    }
  }
  return nullptr;
}

void acceptOrReject(BuiltinCall& c, QWidget* d, bool accept) {
  // A button that says so is clicked, so its own slots run; else the dialog is told.
  if (QAbstractButton* b = buttonFor(d, accept)) {
    if (!b->isEnabled()) c.fail(c.name + ": the " + str(plainText(b->text())) + " button is not enabled");
    click(b, b->rect().center(), Click::Single, Qt::LeftButton, Qt::NoModifier);
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(d)) {
    if (accept)
      dialog->accept();
    else
      dialog->reject();
    return;
  }
  if (accept) c.fail(c.name + ": " + describe(d) + " is not a dialog to accept");
  d->close();
}

// ---- uiInput -------------------------------------------------------------------------------

Value uiInput(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  if (!c.session.ui()) c.fail("uiInput: there is no user interface in batch mode");
  const char* actions[] = {"-c", "-dc", "-rc", "-t", "-k", "-ch", "-mp", "-acc", "-rej", "-cl", "-run"};
  const char* action = nullptr;
  for (const char* a : actions)
    if (db.isFlagSet(a)) {
      if (action) c.fail("uiInput: give one action (-click, -doubleClick, -rightClick, -type, -key, -choose, "
                         "-menuPath, -accept, -reject, -close or -run)");
      action = a;
    }
  if (!action) c.fail("uiInput: give one action (-click, -doubleClick, -rightClick, -type, -key, -choose, -menuPath, "
                      "-accept, -reject, -close or -run)");
  const std::string a = action;
  std::vector<std::string> objs = c.objects();
  if (objs.size() > 1) c.fail("uiInput: name one widget");
  // The widget: named, or for the actions that allow it the dialog or popup in front.
  auto named = [&](bool required) -> QWidget* {
    if (!objs.empty()) return widgetOrFail(c, objs[0]);
    if (required) c.fail("uiInput: name the widget for " + a);
    return nullptr;
  };

  DialogWatcher& dw = watcher(c.session);
  std::vector<std::string> steps;
  for (unsigned i = 0; i < db.numberOfFlagUses("-dlg"); ++i) {
    MArgList list;
    db.getFlagArgumentList("-dlg", i, list);
    steps.push_back(list.asString(0).asChar());
  }
  dw.frames.push_back(std::make_shared<DialogFrame>());
  DialogFrame& frame = *dw.frames.back();
  frame.steps = steps;
  struct PopFrame {
    DialogWatcher& dw;
    ~PopFrame() { dw.frames.pop_back(); }
  } pop{dw};

  Qt::KeyboardModifiers mods = Qt::NoModifier;
  if (db.isFlagSet("-sh")) mods |= Qt::ShiftModifier;
  if (db.isFlagSet("-ct")) mods |= Qt::ControlModifier;
  if (db.isFlagSet("-al")) mods |= Qt::AltModifier;

  if (a == "-c" || a == "-dc" || a == "-rc") {
    QWidget* w = named(true);
    checkUsable(c, w, objs[0]);
    QPoint at = w->rect().center();
    // A check box or radio button is clicked on its box, where a person clicks it.
    if (auto* b = qobject_cast<QCheckBox*>(w)) {
      QStyleOptionButton o;
      o.initFrom(b);
      at = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, b).center();
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
      QStyleOptionButton o;
      o.initFrom(r);
      at = r->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, r).center();
    }
    if (db.isFlagSet("-at")) {
      at = QPoint(c.flagInt("-at", 0), c.flagInt("-at", 1));
      if (!w->rect().contains(at))
        c.fail("uiInput: " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " is outside '" + objs[0] + "' (" +
               std::to_string(w->width()) + " x " + std::to_string(w->height()) + ")");
    }
    Qt::MouseButton button = Qt::LeftButton;
    if (db.isFlagSet("-b")) {
      const std::string b = c.flagString("-b");
      if (b == "middle") {
        button = Qt::MiddleButton;
      } else if (b == "right") {
        button = Qt::RightButton;
      } else if (b != "left") {
        c.fail("uiInput: unknown button '" + b + "' (left, middle or right)");
      }
    }
    click(w, at, a == "-c" ? Click::Single : a == "-dc" ? Click::Double : Click::Right, button, mods);
  } else if (a == "-t") {
    QWidget* w = named(true);
    checkUsable(c, w, objs[0]);
    const QString text = QString::fromStdString(c.flagString("-t"));
    QPointer<QWidget> target(w);
    w->setFocus(Qt::OtherFocusReason);
    for (QChar ch : text) {
      if (!target) break;
      Key k{ch.toUpper().unicode(), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch)};
      key(target, k);
    }
  } else if (a == "-k") {
    Key k;
    if (!parseKey(c.flagString("-k"), k))
      c.fail("uiInput: unknown key '" + c.flagString("-k") +
             "' (Return, Escape, Tab, Backspace, Delete, an arrow, Home, End, Space, PageUp, PageDown, one character "
             "or a combination such as Ctrl+A)");
    k.mods |= mods;
    QWidget* w = named(false);
    if (w) {
      checkUsable(c, w, objs[0]);
    } else {
      QWidget* front = frontDialog(c.session);
      w = QApplication::focusWidget();
      if (front && (!w || (w != front && !front->isAncestorOf(w)))) w = front;
      if (!w) c.fail("uiInput: no widget has the keyboard focus; name one");
    }
    key(w, k);
  } else if (a == "-ch") {
    const QString text = QString::fromStdString(c.flagString("-ch"));
    // A dialog's button of that label, when the dialog in front has one and no widget was
    // named.
    QWidget* front = objs.empty() && !QApplication::activePopupWidget() ? frontDialog(c.session) : nullptr;
    QPushButton* answer = front ? dialogButton(front, text) : nullptr;
    QWidget* w = named(false);
    if (w)
      checkUsable(c, w, objs[0]);
    else if (!answer)
      w = chooseTarget(c);
    // A widget made of one combo box or tab widget and its labels (an option menu, a tab
    // layout) stands for it.
    if (w && !qobject_cast<QMenu*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractItemView*>(w) &&
        !qobject_cast<QTabWidget*>(w) && !qobject_cast<QTabBar*>(w)) {
      const QList<QComboBox*> combos = w->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly);
      const QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
      if (combos.size() == 1) w = combos.front();
      else if (tabs.size() == 1) w = tabs.front();
    }
    if (answer) {
      if (!answer->isEnabled()) c.fail("uiInput: the " + str(text) + " button is not enabled");
      click(answer, answer->rect().center(), Click::Single, Qt::LeftButton, Qt::NoModifier);
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
      chooseInMenu(c, dw, m, text.split('|'));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      chooseInCombo(c, dw, combo, text);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      chooseInList(c, view, text);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      chooseTab(c, tabs->tabBar(), text);
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      chooseTab(c, bar, text);
    } else {
      c.fail("uiInput: " + describe(w) + " is not a menu, combo box or list");
    }
  } else if (a == "-mp") {
    QWidget* host = named(false);
    if (!host) host = c.session.ui()->mainWindow();
    auto* mw = qobject_cast<QMainWindow*>(host);
    QMenuBar* bar = mw ? mw->menuBar() : host->findChild<QMenuBar*>();
    if (!bar) c.fail("uiInput: " + describe(host) + " has no menu bar");
    const QStringList path = QString::fromStdString(c.flagString("-mp")).split('|');
    if (path.size() < 2) c.fail("uiInput: a menu path names a menu and an item in it (\"Menu|Item\")");
    QAction* top = nullptr;
    for (QAction* act : bar->actions())
      if (act->isVisible() && act->menu() && plainText(act->text()) == path[0]) top = act;
    if (!top)
      c.fail("uiInput: the menu bar has no menu '" + str(path[0]) + "' (it has: " + str(actionTexts(bar->actions()).join(", ")) +
             ")");
    if (!top->isEnabled()) c.fail("uiInput: the menu '" + str(path[0]) + "' is not enabled");
    QMenu* menu = top->menu();
    ++dw.driving;
    bar->setActiveAction(top);
    if (!menu->isVisible()) menu->popup(bar->mapToGlobal(bar->actionGeometry(top).bottomLeft()));
    --dw.driving;
    QPointer<QMenu> guard(menu);
    struct Close {
      QPointer<QMenu>& m;
      ~Close() {
        if (m && m->isVisible()) m->hide();
      }
    } close{guard};
    chooseInMenu(c, dw, menu, path.mid(1));
  } else if (a == "-acc" || a == "-rej") {
    QWidget* d = named(false);
    if (!d) d = frontDialog(c.session);
    if (!d) c.fail("uiInput: no dialog is open to " + std::string(a == "-acc" ? "accept" : "reject"));
    acceptOrReject(c, d, a == "-acc");
  } else if (a == "-cl") {
    // As the title bar's close button asks a window to close.
    QWidget* w = named(false);
    if (!w) w = frontDialog(c.session);
    if (!w) c.fail("uiInput: no window is open to close");
    w->window()->close();
  } else {  // -run
    if (!objs.empty()) c.fail("uiInput: -run takes no widget");
    Session::Exec r = c.session.execute(c.flagString("-run"), false, true);
    if (!r.status) frame.failures.push_back("the command failed");
  }

  // A dialog shown without exec() gets its steps at the next turn of the event loop.
  for (int i = 0; i < 1000 && frame.scheduled > 0; ++i) QCoreApplication::processEvents();
  // What the action closed is deleted, as after a turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (frame.next < frame.steps.size())
    frame.failures.push_back(frame.next == 0 ? "no dialog opened"
                                             : "only " + std::to_string(frame.next) + " of " +
                                                   std::to_string(frame.steps.size()) + " dialogs opened");
  if (!frame.failures.empty()) {
    std::string all;
    for (const std::string& f : frame.failures) all += (all.empty() ? "" : "; ") + f;
    c.fail("uiInput: " + all);
  }
  return Value();
}

// ---- uiQuery ---------------------------------------------------------------------------------

QString textOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return plainText(b->text());
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentText();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* m = qobject_cast<QMenu*>(w)) return plainText(m->title());
  if (w->isWindow()) return w->windowTitle();
  return QString();
}

// Named widgets right below this one, looking through unnamed ones between.
void namedChildren(const QObject* o, QStringList& out) {
  for (QObject* ch : o->children()) {
    if (!ch->isWidgetType()) continue;
    if (!ch->objectName().isEmpty() && !ch->objectName().startsWith(QLatin1String("qt_")))
      out << ch->objectName();
    else
      namedChildren(ch, out);
  }
}

// Layouts a script changed are laid out again at the event loop's next turn; what is read
// or pictured is the interface as it will be shown, so that turn's layout comes first.
void settleLayouts() {
  for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

Value uiQuery(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  std::vector<std::string> objs = c.objects();
  if (objs.size() != 1) c.fail("uiQuery: name one widget");
  if (db.isFlagSet("-ex")) return Value(c.session.ui() && findWidget(objs[0]) ? 1 : 0);
  if (!c.session.ui()) c.fail("uiQuery: there is no user interface in batch mode");
  QWidget* w = widgetOrFail(c, objs[0]);
  settleLayouts();
  if (db.isFlagSet("-tx")) return Value(str(textOf(w)));
  if (db.isFlagSet("-chk")) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return Value(b->isChecked() ? 1 : 0);
    if (auto* g = qobject_cast<QGroupBox*>(w)) return Value(g->isChecked() ? 1 : 0);
    c.fail("uiQuery: '" + objs[0] + "' is not a button or group box that can be checked");
  }
  if (db.isFlagSet("-en")) return Value(w->isEnabled() ? 1 : 0);
  if (db.isFlagSet("-vis")) return Value(w->isVisible() ? 1 : 0);
  if (db.isFlagSet("-geo")) {
    const QRect r = w->isWindow() ? w->geometry() : QRect(w->pos(), w->size());
    return Value(std::vector<int>{r.x(), r.y(), r.width(), r.height()});
  }
  if (db.isFlagSet("-wt")) return Value(str(w->window()->windowTitle()));
  if (db.isFlagSet("-tt")) return Value(str(w->toolTip()));
  if (db.isFlagSet("-cls")) return Value(std::string(w->metaObject()->className()));
  if (db.isFlagSet("-v")) {
    if (auto* s = qobject_cast<QSpinBox*>(w)) return Value(static_cast<double>(s->value()));
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) return Value(s->value());
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) return Value(static_cast<double>(s->value()));
    if (auto* cb = qobject_cast<QComboBox*>(w)) return Value(static_cast<double>(cb->currentIndex()));
    if (auto* p = qobject_cast<QProgressBar*>(w)) return Value(static_cast<double>(p->value()));
    c.fail("uiQuery: '" + objs[0] + "' has no value (a spin box, slider, combo box or progress bar has)");
  }
  if (db.isFlagSet("-itm")) {
    std::vector<std::string> items;
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < cb->count(); ++i) items.push_back(str(cb->itemText(i)));
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
      if (QAbstractItemModel* m = v->model())
        for (int i = 0; i < m->rowCount(v->rootIndex()); ++i)
          items.push_back(str(m->data(m->index(i, 0, v->rootIndex())).toString()));
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
      for (const QString& t : actionTexts(m->actions())) items.push_back(str(t));
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      for (const QString& t : actionTexts(bar->actions())) items.push_back(str(t));
    } else {
      c.fail("uiQuery: '" + objs[0] + "' has no items (a combo box, list, menu or menu bar has)");
    }
    return Value(items);
  }
  if (db.isFlagSet("-ch")) {
    QStringList names;
    namedChildren(w, names);
    std::vector<std::string> out;
    for (const QString& n : names) out.push_back(str(n));
    return Value(out);
  }
  c.fail("uiQuery: give what to read (-text, -checked, -enabled, -visible, -geometry, -windowTitle, -toolTip, "
         "-className, -value, -items, -children or -exists)");
}

// ---- uiGrab ----------------------------------------------------------------------------------

Value uiGrab(BuiltinCall& c) {
  std::vector<std::string> objs = c.objects();
  if (objs.size() != 2) c.fail("uiGrab: give the widget and the PNG file to write");
  if (!c.session.ui()) c.fail("uiGrab: there is no user interface in batch mode");
  QWidget* w = widgetOrFail(c, objs[0]);
  if (!w->isVisible()) c.fail("uiGrab: '" + objs[0] + "' is not shown");
  settleLayouts();
  const QString file = QString::fromStdString(objs[1]);
  const QString dir = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(dir)) c.fail("uiGrab: cannot make the folder " + str(dir));
  if (!w->grab().save(file, "PNG")) c.fail("uiGrab: cannot write " + objs[1]);
  return Value();
}

}  // namespace

void registerUiDriverBuiltins(Session& s) {
  {
    MSyntax sx = withObjects(0, 1);
    sx.addFlag("-c", "-click");
    sx.addFlag("-dc", "-doubleClick");
    sx.addFlag("-rc", "-rightClick");
    sx.addFlag("-at", "-at", MSyntax::kLong, MSyntax::kLong);
    sx.addFlag("-b", "-button", MSyntax::kString);
    sx.addFlag("-t", "-type", MSyntax::kString);
    sx.addFlag("-k", "-key", MSyntax::kString);
    sx.addFlag("-ch", "-choose", MSyntax::kString);
    sx.addFlag("-mp", "-menuPath", MSyntax::kString);
    sx.addFlag("-acc", "-accept");
    sx.addFlag("-rej", "-reject");
    sx.addFlag("-cl", "-close");
    sx.addFlag("-run", "-run", MSyntax::kString);
    sx.addFlag("-dlg", "-dialog", MSyntax::kString);
    sx.makeFlagMultiUse("-dlg");
    sx.addFlag("-sh", "-shift");
    sx.addFlag("-ct", "-ctrl");
    sx.addFlag("-al", "-alt");
    addBuiltin(s, "uiInput", sx, uiInput);
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.addFlag("-tx", "-text");
    sx.addFlag("-chk", "-checked");
    sx.addFlag("-en", "-enabled");
    sx.addFlag("-vis", "-visible");
    sx.addFlag("-geo", "-geometry");
    sx.addFlag("-wt", "-windowTitle");
    sx.addFlag("-tt", "-toolTip");
    sx.addFlag("-cls", "-className");
    sx.addFlag("-v", "-value");
    sx.addFlag("-itm", "-items");
    sx.addFlag("-ch", "-children");
    sx.addFlag("-ex", "-exists");
    addBuiltin(s, "uiQuery", sx, uiQuery);
  }
  addBuiltin(s, "uiGrab", withObjects(0, 2), uiGrab);
  // Watching from the start, so a dialog no step expected is noticed too.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) watcher(s);
}

}  // namespace mqhost
