// timeSliderInput (host extension): scripted mouse input to the time slider, with positions
// given in frames. Each event goes where a real one would: to the topmost widget under the
// pointer (a child laid over the slider first, the slider when the child ignores it), and a
// drag and its release to the widget that took the press.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>
#include <string>

#include "core/builtins.h"
#include "ui/time_slider.h"
#include "ui/ui.h"

namespace mqhost {

using mel::Value;

namespace {

struct SliderPointer {
  bool down = false;
  QPointer<QWidget> target;  // the widget the press went to
  QPoint pos;                // slider pixels
  Qt::MouseButton button = Qt::NoButton;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

SliderPointer& pointer() {
  static SliderPointer p;
  return p;
}

std::string frameText(double f) {
  std::string s = std::to_string(f);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void sendMouse(QWidget* slider, QWidget* target, QEvent::Type type, const SliderPointer& p, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  const QPoint global = slider->mapToGlobal(p.pos);
  const QPointF local = target->mapFromGlobal(global);
  QMouseEvent e(type, local, local, QPointF(global), button, buttons, p.modifiers);
  QApplication::sendEvent(target, &e);
}

Value timeSliderInput(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  ui::Ui* ui = c.session.ui();
  if (!ui) c.fail("timeSliderInput: there is no time slider widget in batch mode");
  auto* slider = dynamic_cast<ui::TimeSlider*>(ui->timeSlider());
  if (!slider) c.fail("timeSliderInput: the time slider is gone");
  const int actions = (db.isFlagSet("-p") ? 1 : 0) + (db.isFlagSet("-d") ? 1 : 0) + (db.isFlagSet("-r") ? 1 : 0);
  if (actions != 1) c.fail("timeSliderInput: give one of -press, -drag, -release");
  SliderPointer& p = pointer();
  if (p.down && !p.target) p = SliderPointer();  // pressed in an ended session

  if (db.isFlagSet("-r")) {
    if (!p.down) c.fail("timeSliderInput: no button is down (-press first)");
    p.down = false;
    sendMouse(slider, p.target, QEvent::MouseButtonRelease, p, p.button, Qt::NoButton);
    return Value();
  }

  const char* flag = db.isFlagSet("-p") ? "-p" : "-d";
  const double frame = c.flagDouble(flag);
  int x = 0;
  if (!std::isfinite(frame) || !slider->frameCentre(frame, x))
    c.fail("timeSliderInput: frame " + frameText(frame) +
           " is not a whole frame of the playback range that the slider can show at its width");
  const QPoint at(x, slider->height() / 2);

  if (db.isFlagSet("-p")) {
    if (p.down) c.fail("timeSliderInput: a button is already down (-release first)");
    const std::string name = db.isFlagSet("-b") ? c.flagString("-b") : std::string("left");
    Qt::MouseButton button = Qt::LeftButton;
    if (name == "middle") {
      button = Qt::MiddleButton;
    } else if (name == "right") {
      button = Qt::RightButton;
    } else if (name != "left") {
      c.fail("timeSliderInput: unknown button '" + name + "' (left, middle or right)");
    }
    QWidget* target = slider->childAt(at);
    p = SliderPointer{true, target ? target : slider, at, button,
                      db.isFlagSet("-sh") ? Qt::ShiftModifier : Qt::NoModifier};
    QCursor::setPos(slider->mapToGlobal(at));
    // The press may open a menu that runs until it is closed; the pointer is down already.
    QPointer<QWidget> pressed = p.target;
    sendMouse(slider, pressed, QEvent::MouseButtonPress, p, button, button);
    return Value();
  }

  if (!p.down) c.fail("timeSliderInput: no button is down (-press first)");
  const int steps = db.isFlagSet("-st") ? c.flagInt("-st") : 1;
  if (steps < 1 || steps > 10000) c.fail("timeSliderInput: -steps must be between 1 and 10000");
  const QPoint from = p.pos;
  for (int i = 1; i <= steps && p.target; ++i) {
    const double t = static_cast<double>(i) / steps;
    p.pos = QPoint(static_cast<int>(std::lround(from.x() + (at.x() - from.x()) * t)), at.y());
    QCursor::setPos(slider->mapToGlobal(p.pos));
    sendMouse(slider, p.target, QEvent::MouseMove, p, Qt::NoButton, p.button);
    QCoreApplication::processEvents();
  }
  return Value();
}

}  // namespace

void registerTimeSliderInputBuiltin(Session& s) {
  MSyntax sx;
  sx.addFlag("-p", "-press", MSyntax::kDouble);
  sx.addFlag("-d", "-drag", MSyntax::kDouble);
  sx.addFlag("-r", "-release");
  sx.addFlag("-b", "-button", MSyntax::kString);
  sx.addFlag("-sh", "-shift");
  sx.addFlag("-st", "-steps", MSyntax::kLong);
  addBuiltin(s, "timeSliderInput", sx, timeSliderInput);
}

}  // namespace mqhost
