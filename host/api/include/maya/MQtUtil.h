#pragma once

#include <maya/MTypes.h>

#include <QString>

#include <maya/MString.h>

class QAction;
class QObject;
class QWidget;

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The host's Qt user interface: its main window and its controls by their MEL names.
// Without a user interface (batch mode) nothing is found.
class MQtUtil {
 public:
  static QWidget* mainWindow();
  // A control, layout or window by name: a short name, or a full path of '|'-separated
  // names. With an ancestor, only its descendants are searched.
  static QWidget* findControl(MString controlName, const QWidget* ancestor = NULL);
  static QWidget* findLayout(MString layoutName, const QWidget* ancestor = NULL);
  static QWidget* findWindow(MString windowName);
  // A menu item made by MEL (a submenu item gives its menu's action), by name or path.
  static QAction* findMenuItem(MString itemName);
  static MString fullName(const QObject* uiElement);

  static int dpiScale(int size);
  static float dpiScale(float size);

  static MString toMString(const QString& text);
  static QString toQString(const MString& text);
};

OPENMAYA_NAMESPACE_CLOSE
