#pragma once

#include <maya/MTypes.h>

#include <maya/MStatus.h>

namespace mqhost {
struct EventAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// A pointer event as a tool context sees it. Positions are in view pixels, origin at the
// bottom-left of the view.
class MEvent {
 public:
  enum ModifierType { shiftKey = 1 << 0, controlKey = 1 << 2 };
  enum MouseButtonType { kLeftMouse = 1 << 6, kMiddleMouse = kLeftMouse << 1 };

  MEvent();
  virtual ~MEvent();

  MStatus getPosition(short& x_pos, short& y_pos) const;
  MStatus setPosition(short x_pos, short y_pos);
  // Screen position of the pointer when the event happened.
  MStatus getWindowPosition(short& x_pos, short& y_pos) const;

  // kFailure when the event carries no button (the event toolOnSetup gets).
  MouseButtonType mouseButton(MStatus* ReturnStatus = nullptr) const;
  bool isModifierNone(MStatus* ReturnStatus = nullptr) const;
  bool isModifierShift(MStatus* ReturnStatus = nullptr) const;
  bool isModifierControl(MStatus* ReturnStatus = nullptr) const;
  bool isModifierKeyRelease(MStatus* ReturnStatus = nullptr) const;
  bool isModifierMiddleMouseButton(MStatus* ReturnStatus = nullptr) const;
  bool isModifierLeftMouseButton(MStatus* ReturnStatus = nullptr) const;
  ModifierType modifiers(MStatus* ReturnStatus = nullptr) const;
  MStatus setModifiers(const ModifierType& modType);

  static const char* className();

 private:
  friend struct mqhost::EventAccess;
  short x_ = 0, y_ = 0;
  short windowX_ = 0, windowY_ = 0;
  int button_ = 0;     // a MouseButtonType, or 0 for none
  int modifiers_ = 0;  // ModifierType bits
  int held_ = 0;       // other buttons held (MouseButtonType bits)
  bool keyRelease_ = false;
};

OPENMAYA_NAMESPACE_CLOSE
