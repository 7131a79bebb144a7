#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>  // qt_handleKeyEvent: key events through the window system

namespace mqhost::ui {

// The modifier keys of a scripted event held down through the window system while it is
// delivered, as a keyboard holds them, so that QGuiApplication::keyboardModifiers() (which
// tools and widgets read in their event filters and handlers) agrees with the event's own
// modifiers. They are let go when this goes: nothing is left held between script lines or
// sessions. The key events go to the window's focus widget, as a keyboard's would.
class HeldModifiers {
 public:
  HeldModifiers(QWidget* w, Qt::KeyboardModifiers mods) : mods_(mods) {
    window_ = w->window()->windowHandle();
    if (!window_ || mods_ == Qt::NoModifier) return;
    pressed_ = true;
    Qt::KeyboardModifiers down = Qt::NoModifier;
    for (const Key& k : kKeys)
      if (mods_ & k.modifier) {
        down |= k.modifier;
        qt_handleKeyEvent(window_, QEvent::KeyPress, k.key, down);
      }
  }
  ~HeldModifiers() {
    // A window the event closed is gone: its keys are let go all the same (to no window,
    // which the application takes as the keyboard's state).
    if (!pressed_) return;
    Qt::KeyboardModifiers down = mods_;
    for (const Key& k : kKeys)
      if (mods_ & k.modifier) {
        down &= ~k.modifier;
        qt_handleKeyEvent(window_, QEvent::KeyRelease, k.key, down);
      }
  }
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;

 private:
  struct Key {
    Qt::KeyboardModifier modifier;
    int key;
  };
  static constexpr Key kKeys[3] = {
      {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}};
  QPointer<QWindow> window_;
  Qt::KeyboardModifiers mods_;
  bool pressed_ = false;
};

}  // namespace mqhost::ui
