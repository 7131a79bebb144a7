#include <maya/MEvent.h>

namespace {
MStatus ok(MStatus* st) {
  if (st) *st = MS::kSuccess;
  return MS::kSuccess;
}
}  // namespace

MEvent::MEvent() = default;
MEvent::~MEvent() = default;

MStatus MEvent::getPosition(short& x_pos, short& y_pos) const {
  x_pos = x_;
  y_pos = y_;
  return MS::kSuccess;
}

MStatus MEvent::setPosition(short x_pos, short y_pos) {
  x_ = x_pos;
  y_ = y_pos;
  return MS::kSuccess;
}

MStatus MEvent::getWindowPosition(short& x_pos, short& y_pos) const {
  x_pos = windowX_;
  y_pos = windowY_;
  return MS::kSuccess;
}

MEvent::MouseButtonType MEvent::mouseButton(MStatus* st) const {
  if (st) *st = button_ ? MS::kSuccess : MS::kFailure;
  return static_cast<MouseButtonType>(button_);
}

bool MEvent::isModifierNone(MStatus* st) const {
  ok(st);
  return modifiers_ == 0;
}
bool MEvent::isModifierShift(MStatus* st) const {
  ok(st);
  return (modifiers_ & shiftKey) != 0;
}
bool MEvent::isModifierControl(MStatus* st) const {
  ok(st);
  return (modifiers_ & controlKey) != 0;
}
bool MEvent::isModifierKeyRelease(MStatus* st) const {
  ok(st);
  return keyRelease_;
}
bool MEvent::isModifierMiddleMouseButton(MStatus* st) const {
  ok(st);
  return (held_ & kMiddleMouse) != 0;
}
bool MEvent::isModifierLeftMouseButton(MStatus* st) const {
  ok(st);
  return (held_ & kLeftMouse) != 0;
}

MEvent::ModifierType MEvent::modifiers(MStatus* st) const {
  ok(st);
  return static_cast<ModifierType>(modifiers_);
}

MStatus MEvent::setModifiers(const ModifierType& modType) {
  if (modType & ~(shiftKey | controlKey)) return MS::kInvalidParameter;
  modifiers_ = modType;
  return MS::kSuccess;
}

const char* MEvent::className() { return "MEvent"; }
