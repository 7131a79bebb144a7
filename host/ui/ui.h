// The host's user interface: the main window with its menu bar, the four model panels
// and their 3-D views, and the time slider. Exists only in a session with a user
// interface (shown, or drawn offscreen).
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"

class QMainWindow;
class QTimer;

namespace mqhost {
class Session;
}

namespace mqhost::ui {

class Controls;
struct Control;
class ScriptEditor;

// Object names of the host's controls, as MEL and MQtUtil know them.
extern const char* const kMainWindowName;   // "MayaWindow", $gMainWindow
extern const char* const kTimeSliderName;   // "timeControl1", $gPlayBackSlider
// A hidden layout of the main window: where controls go while no window or layout is the
// default parent (a plug-in then moves their widgets into its own panels).
extern const char* const kHolderLayoutName;  // "MainHolderLayout"

class Ui {
 public:
  // Builds the window and shows it; offscreen: laid out and drawn, never put on a screen.
  Ui(Session& session, bool offscreen);
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // The user interface of the running session (null in batch mode or without a session).
  static Ui* current();

  Session& session() { return session_; }
  bool offscreen() const { return offscreen_; }
  QMainWindow* mainWindow() const;
  // The MEL windows, layouts, controls and menus (ui_controls.h).
  Controls& controls() { return *controls_; }
  QWidget* timeSlider() const;
  // The script editor, command line and help line (script_editor.h).
  ScriptEditor& scriptEditor() { return *scriptEditor_; }

  const std::vector<std::unique_ptr<View>>& views() const { return views_; }
  View* view(unsigned long id) const;
  View* findPanel(const std::string& name) const;
  // A model panel made by MEL: a new view in `parent`, looking through the camera. It
  // lives as long as its widget (deleting the window or layout it is in removes it).
  View* addView(const std::string& panelName, const std::string& label, const std::string& camera, QWidget* parent);
  // The view with focus: the last one clicked or made active (modelPanel4 at start).
  View* activeView() const;
  void setActiveView(View* view);

  // The host's redraw point: every view drawn again (after each top-level command, on a
  // time change outside a command, on refresh). Nothing while redraws are held.
  void redrawAll();
  void timeChanged();

  // Holds the automatic redraws (playblast draws its own frames); nests.
  class HoldRedraws {
   public:
    explicit HoldRedraws(Ui& ui) : ui_(ui) { ++ui_.held_; }
    ~HoldRedraws() { --ui_.held_; }
    HoldRedraws(const HoldRedraws&) = delete;
    HoldRedraws& operator=(const HoldRedraws&) = delete;

   private:
    Ui& ui_;
  };
  bool redrawsHeld() const { return held_ > 0 || closing_; }

  // The session is ending: no more redraws or idle work from the interface.
  void beginShutdown();

 private:
  void removeView(unsigned long id);
  void addHostMenus(Control* main);

  Session& session_;
  bool offscreen_ = false;
  std::unique_ptr<Controls> controls_;
  std::unique_ptr<ScriptEditor> scriptEditor_;
  QPointer<QMainWindow> window_;
  QPointer<QWidget> timeSlider_;
  QTimer* idleTimer_ = nullptr;
  std::vector<std::unique_ptr<View>> views_;
  unsigned long active_ = 0;
  int held_ = 0;
  bool closing_ = false;
  bool destroying_ = false;
};

}  // namespace mqhost::ui
