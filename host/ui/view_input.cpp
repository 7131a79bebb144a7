// viewInput (host extension): scripted pointer, tablet and key input to a view, sent as
// the Qt events a real mouse, tablet and keyboard would make, so event filters and the
// views' own handlers (and through them the current tool) see what they would see.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "ui/held_modifiers.h"
#include "ui/ui.h"

namespace mqhost {

using mel::Value;

namespace {

// What the scripted pointer holds between viewInput lines.
struct PointerState {
  // A press sets this and a release clears it. In between, drags and the release reuse the button,
  // modifiers, tablet and pressure stored here, because only -press reads those flags for the
  // pointer.
  bool down = false;
  unsigned long view = 0;
  QPoint pos;  // widget pixels
  Qt::MouseButton button = Qt::NoButton;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool tablet = false;
  bool eraser = false;
  double pressure = 1.0;
  unsigned long entered = 0;  // the view the pointer is in
};

PointerState& state() {
  // Function-local static, so one pointer state outlives each viewInput call and even a session,
  // which is why viewInput first drops a press whose view no longer exists.
  static PointerState s;
  return s;
}

// Keys held down by -keyDown until their -keyUp, with the view they went to.
struct HeldKey {
  // The Qt key code, by which -keyUp finds its -keyDown. Since it ignores case, "a" down is
  // matched by "A" up.
  int key;
  QString text;
  // Kept as an id, not a pointer, so a view that has gone is noticed when the id is looked up.
  unsigned long view;
};
std::vector<HeldKey>& heldKeys() {
  static std::vector<HeldKey> keys;
  return keys;
}

// A key by its name: Return (or Enter), Escape, Backspace, or one character. False for
// any other name.
bool keyByName(const std::string& name, int& key, QString& text) {
  if (name == "Return" || name == "Enter") {
    key = Qt::Key_Return;
    text = "\r";
  } else if (name == "Escape") {
    key = Qt::Key_Escape;
    text = QString(QChar(27));
  } else if (name == "Backspace") {
    key = Qt::Key_Backspace;
    text = "\b";
  } else {
    text = QString::fromStdString(name);
    // Counts UTF-16 units, so an empty name and a character that needs a surrogate pair are both
    // refused.
    if (text.size() != 1) return false;
    // Qt's codes for letters are those of the capitals: "f" gives 70, which is Qt::Key_F, while
    // text keeps the lower-case "f".
    key = text.at(0).toUpper().unicode();
  }
  return true;
}

// Delivery is synchronous: the handlers have run when this returns, so the callers can keep their
// events on the stack and look at the accepted flag afterwards.
void send(QWidget* w, QEvent& e) { QApplication::sendEvent(w, &e); }


// A tablet event first, as a tablet makes; a mouse event too when nobody took it.
void pointerEvent(QWidget* w, QEvent::Type mouseType, QEvent::Type tabletType, const PointerState& p,
                  Qt::MouseButtons buttons) {
  // Lives until the function returns, so it spans both the tablet event and the mouse event that
  // may follow.
  const ui::HeldModifiers held(w, p.modifiers);
  const QPointF local(p.pos);
  const QPointF global(w->mapToGlobal(p.pos));
  if (p.tablet) {
    QTabletEvent te(tabletType, local, global, QTabletEvent::Stylus,
                    p.eraser ? QTabletEvent::Eraser : QTabletEvent::Pen, tabletType == QEvent::TabletRelease ? 0.0 : p.pressure,
                    0, 0, 0.0, 0.0, 0, p.modifiers, 1, p.button, buttons);
    // Qt events start out accepted. Clearing the flag first means that finding it set after the
    // send shows a receiver really took the event.
    te.setAccepted(false);
    send(w, te);
    if (te.isAccepted()) return;
  }
  // In Qt a move names no button as its cause; the held ones travel in buttons. A release is the
  // reverse: it names p.button while buttons is already empty.
  QMouseEvent me(mouseType, local, local, global, mouseType == QEvent::MouseMove ? Qt::NoButton : p.button, buttons,
                 p.modifiers);
  send(w, me);
}

// Lets other threads and queued work run for a while (a sampling thread reading the
// cursor sees each step).
void processFor(int ms) {
  if (ms <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    // Time can run out between the loop test and this line, so the limit is kept at 1 ms or more.
    QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(1, ms - static_cast<int>(t.elapsed())));
    // processEvents returns as soon as nothing is pending; the sleep keeps the loop from spinning
    // and gives other threads time.
    QThread::msleep(1);
  }
}

// Checks that exactly one action is given, clears stale state, picks the target view, then handles
// keys, wheel, release, press and drag in turn. The code after each c.fail relies on it not
// returning: ui, for one, is dereferenced right after its null check.
Value viewInput(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  ui::Ui* ui = c.session.ui();
  if (!ui) c.fail("viewInput: there are no views in batch mode");
  int actions = 0;
  for (const char* flag : {"-p", "-d", "-r", "-k", "-kd", "-ku", "-wh"}) actions += db.isFlagSet(flag) ? 1 : 0;
  if (actions != 1) c.fail("viewInput: give one of -press, -drag, -release, -key, -keyDown, -keyUp, -wheel");
  PointerState& p = state();
  // A press or a key left down by an ended session is forgotten.
  if (p.down && !ui->view(p.view)) p = PointerState();
  std::vector<HeldKey>& held = heldKeys();
  held.erase(std::remove_if(held.begin(), held.end(), [&](const HeldKey& k) { return !ui->view(k.view); }),
             held.end());
  ui::View* view = nullptr;
  if (db.isFlagSet("-pnl")) {
    // A named panel wins over the view the press went to, even for a drag or release.
    view = ui->findPanel(c.flagString("-pnl"));
    if (!view) c.fail("viewInput: '" + c.flagString("-pnl") + "' is not a model panel");
  } else if (p.down && (db.isFlagSet("-d") || db.isFlagSet("-r"))) {
    view = ui->view(p.view);  // a drag stays with the view it began in
  } else {
    view = ui->activeView();
  }
  if (!view || !view->widget()) c.fail("viewInput: there is no view to send input to");
  QWidget* w = view->widget();

  if (db.isFlagSet("-k") || db.isFlagSet("-kd") || db.isFlagSet("-ku")) {
    const std::string flag = db.isFlagSet("-k") ? "-k" : db.isFlagSet("-kd") ? "-kd" : "-ku";
    const std::string name = c.flagString(flag.c_str());
    int key = 0;
    QString text;
    if (!keyByName(name, key, text))
      c.fail("viewInput: unknown key '" + name + "' (Return, Escape, Backspace or one character)");
    // Searches the keys held in all views, so a key down in one view counts as down for the others
    // too.
    auto down = std::find_if(held.begin(), held.end(), [&](const HeldKey& k) { return k.key == key; });
    if (flag == "-ku") {
      if (down == held.end()) c.fail("viewInput: key '" + name + "' is not down (-keyDown first)");
      // The release goes where the press went, as a keyboard's does.
      ui::View* pressed = ui->view(down->view);
      QWidget* target = pressed && pressed->widget() ? pressed->widget() : w;
      // Built before the erase below, which invalidates down. It carries the text of the press,
      // whatever case -keyUp was given in.
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, down->text);
      held.erase(down);
      send(target, release);
      return Value();
    }
    // Guards -key as well as -keyDown, since both would send a second press.
    if (down != held.end()) c.fail("viewInput: key '" + name + "' is already down (-keyUp first)");
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    if (flag == "-kd") {
      // Recorded before the send, so a handler that runs viewInput itself already finds the key
      // down.
      held.push_back({key, text, view->id()});
      send(w, press);
      return Value();
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    send(w, press);
    send(w, release);
    return Value();
  }

  if (db.isFlagSet("-wh")) {
    // Steps of a mouse wheel (positive: turned away from the user), at the pointer when
    // it is in this view, else at the view's centre.
    const double steps = c.flagDouble("-wh");
    if (!std::isfinite(steps) || std::fabs(steps) > 1000) c.fail("viewInput: -wheel takes -1000 to 1000 steps");
    // The stored position counts only if the pointer entered this very view and still lies inside
    // the widget, which a drag may have left or a resize cut off.
    const QPoint at = p.entered == view->id() && w->rect().contains(p.pos) ? p.pos : w->rect().center();
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    if (db.isFlagSet("-sh")) mods |= Qt::ShiftModifier;
    if (db.isFlagSet("-ct")) mods |= Qt::ControlModifier;
    if (db.isFlagSet("-al")) mods |= Qt::AltModifier;
    // Qt counts 120 units to a wheel notch: 0.5 steps become 60 and -2 become -240. The 1000-step
    // limit keeps the product within 120000, well inside an int.
    QWheelEvent we(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, static_cast<int>(std::lround(steps * 120))),
                   p.down ? Qt::MouseButtons(p.button) : Qt::MouseButtons(Qt::NoButton), mods, Qt::NoScrollPhase, false);
    const ui::HeldModifiers held(w, mods);
    send(w, we);
    return Value();
  }

  if (db.isFlagSet("-r")) {
    if (!p.down) c.fail("viewInput: no button is down (-press first)");
    pointerEvent(w, QEvent::MouseButtonRelease, QEvent::TabletRelease, p, Qt::NoButton);
    // Only down is cleared; pos and entered stay, so a later -wheel can still land where the
    // pointer was left.
    p.down = false;
    return Value();
  }

  const char* flag = db.isFlagSet("-p") ? "-p" : "-d";
  const double vx = c.flagDouble(flag, 0), vy = c.flagDouble(flag, 1);
  // The 30000 limit keeps the rounded values within a short, whose maximum is 32767, for the casts
  // below.
  if (!std::isfinite(vx) || !std::isfinite(vy) || std::fabs(vx) > 30000 || std::fabs(vy) > 30000)
    c.fail("viewInput: the position is out of range");
  // View y goes up and widget y down: in a port 400 high, y 0 becomes row 399 and y 399 becomes
  // row 0.
  const QPoint target = view->toWidget(static_cast<short>(std::lround(vx)), static_cast<short>(std::lround(vy)));

  if (db.isFlagSet("-p")) {
    if (p.down) c.fail("viewInput: a button is already down (-release first)");
    // Only a press must lie inside the widget; a drag may go past its edges.
    if (!w->rect().contains(target))
      c.fail("viewInput: " + std::to_string(std::lround(vx)) + " " + std::to_string(std::lround(vy)) +
             " is outside the view (" + std::to_string(view->portWidth()) + " x " + std::to_string(view->portHeight()) +
             ")");
    std::string button = db.isFlagSet("-b") ? c.flagString("-b") : std::string("left");
    Qt::MouseButton b = Qt::LeftButton;
    if (button == "middle") {
      b = Qt::MiddleButton;
    } else if (button == "right") {
      b = Qt::RightButton;
    } else if (button != "left") {
      c.fail("viewInput: unknown button '" + button + "' (left, middle or right)");
    }
    double pressure = 1.0;
    if (db.isFlagSet("-pr")) {
      pressure = c.flagDouble("-pr");
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (!(pressure >= 0.0 && pressure <= 1.0)) c.fail("viewInput: -pressure must be between 0 and 1");
    }
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    if (db.isFlagSet("-sh")) mods |= Qt::ShiftModifier;
    if (db.isFlagSet("-ct")) mods |= Qt::ControlModifier;
    if (db.isFlagSet("-al")) mods |= Qt::AltModifier;
    // Either -pressure or -eraser makes this a tablet stroke, at full pressure if only -eraser is
    // given. The whole state is replaced, so entered is carried over for the test below.
    p = PointerState{true, view->id(), target, b, mods, db.isFlagSet("-pr") || db.isFlagSet("-er"),
                     db.isFlagSet("-er"), pressure, p.entered};
    // The real cursor moves before the event is sent, so code that reads QCursor::pos() in a
    // handler sees the same place.
    QCursor::setPos(w->mapToGlobal(target));
    if (p.entered != view->id()) {
      p.entered = view->id();
      QEvent enter(QEvent::Enter);
      send(w, enter);
    }
    pointerEvent(w, QEvent::MouseButtonPress, QEvent::TabletPress, p, b);
    return Value();
  }

  // -drag
  if (!p.down) c.fail("viewInput: no button is down (-press first)");
  const int steps = db.isFlagSet("-st") ? c.flagInt("-st") : 1;
  const int ms = db.isFlagSet("-ms") ? c.flagInt("-ms") : 0;
  // The lower bound also protects the two divisions by steps in the loop.
  if (steps < 1 || steps > 10000) c.fail("viewInput: -steps must be between 1 and 10000");
  if (ms < 0 || ms > 60000) c.fail("viewInput: -ms must be between 0 and 60000");
  const QPoint from = p.pos;
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // Each step is worked out from the fixed start, so rounding doesn't add up. From (10, 20) to
    // (20, 50) in 4 steps, the first lands on (13, 28), and the last, with t = 1, exactly on the
    // target.
    p.pos = QPoint(static_cast<int>(std::lround(from.x() + (target.x() - from.x()) * t)),
                   static_cast<int>(std::lround(from.y() + (target.y() - from.y()) * t)));
    QCursor::setPos(w->mapToGlobal(p.pos));
    pointerEvent(w, QEvent::MouseMove, QEvent::TabletMove, p, p.button);
    // Whole-number division: 100 ms over 3 steps waits 33 ms each, and 5 ms over 10 steps gives 0,
    // which still processes pending events once per step.
    processFor(ms / steps);
  }
  return Value();
}

}  // namespace

void registerViewInputBuiltin(Session& s) {
  MSyntax sx;
  // Two doubles, x and y in view pixels, which viewInput reads by index 0 and 1. It looks flags up
  // by their short names, so those must stay in step with the ones here.
  sx.addFlag("-p", "-press", MSyntax::kDouble, MSyntax::kDouble);
  sx.addFlag("-d", "-drag", MSyntax::kDouble, MSyntax::kDouble);
  sx.addFlag("-r", "-release");
  sx.addFlag("-k", "-key", MSyntax::kString);
  sx.addFlag("-kd", "-keyDown", MSyntax::kString);
  sx.addFlag("-ku", "-keyUp", MSyntax::kString);
  sx.addFlag("-wh", "-wheel", MSyntax::kDouble);
  sx.addFlag("-pnl", "-panel", MSyntax::kString);
  sx.addFlag("-b", "-button", MSyntax::kString);
  sx.addFlag("-sh", "-shift");
  sx.addFlag("-ct", "-ctrl");
  sx.addFlag("-al", "-alt");
  sx.addFlag("-pr", "-pressure", MSyntax::kDouble);
  sx.addFlag("-er", "-eraser");
  sx.addFlag("-st", "-steps", MSyntax::kLong);
  sx.addFlag("-ms", "-ms", MSyntax::kLong);
  addBuiltin(s, "viewInput", sx, viewInput);
}

}  // namespace mqhost
