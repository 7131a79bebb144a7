#include "ui/ui.h"

#include <QApplication>
#include <QGridLayout>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <cmath>

#include "core/session.h"
#include "ui/script_editor.h"
#include "ui/ui_controls.h"
#include "ui/time_slider.h"

namespace mqhost::ui {

const char* const kMainWindowName = "MayaWindow";
const char* const kTimeSliderName = "timeControl1";
const char* const kHolderLayoutName = "MainHolderLayout";

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform has no window manager to pass a window's size limits on to and
// says so for every window with a layout; nothing is lost, so the host keeps it quiet.
void quieterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Likewise a popup's or dialog's wish to be raised and to take the keyboard.
  if (message == QLatin1String("This plugin does not support propagateSizeHints()") ||
      message == QLatin1String("This plugin does not support raise()") ||
      message == QLatin1String("This plugin does not support grabbing the keyboard"))
    return;
  if (g_previousHandler) {
    g_previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// View ids are unique in the process, so a handle kept from an ended session names no
// view of a later one.
std::atomic<unsigned long> g_nextViewId{1};

}  // namespace

Ui::Ui(Session& session, bool offscreen) : session_(session), offscreen_(offscreen), controls_(std::make_unique<Controls>()) {
  static const bool quieter = [] {
    g_previousHandler = qInstallMessageHandler(quieterQtMessages);
    return true;
  }();
  (void)quieter;
  auto* window = new QMainWindow();
  window_ = window;
  window->setObjectName(kMainWindowName);
  window->setWindowTitle("mqhost");
  window->menuBar()->setObjectName("mainMenuBar");
  // Offscreen: laid out, sized and drawn like a shown window, but never on a screen.
  if (offscreen) window->setAttribute(Qt::WA_DontShowOnScreen);

  auto* central = new QWidget(window);
  central->setObjectName("MainPane");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* panes = new QWidget(central);
  panes->setObjectName("viewPanes");
  auto* grid = new QGridLayout(panes);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);

  // The host's four model panels, in its four-view arrangement: top and persp above,
  // front and side below.
  struct PanelDef {
    const char* name;
    const char* label;
    const char* camera;
    int row, col;
  };
  const PanelDef panels[] = {{"modelPanel1", "Top View", "top", 0, 0},
                             {"modelPanel2", "Front View", "front", 1, 0},
                             {"modelPanel3", "Side View", "side", 1, 1},
                             {"modelPanel4", "Persp View", "persp", 0, 1}};
  for (const PanelDef& d : panels) {
    auto v = std::make_unique<View>(*this, g_nextViewId++, d.name, d.label, d.camera, panes);
    grid->addWidget(v->widget(), d.row, d.col);
    views_.push_back(std::move(v));
  }
  grid->setRowStretch(0, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  active_ = views_.back()->id();

  column->addWidget(panes, 1);
  auto* sliderPane = new TimeSliderPane(session_, central);
  timeSlider_ = sliderPane->slider();
  column->addWidget(sliderPane);
  scriptEditor_ = std::make_unique<ScriptEditor>(session_, window);
  column->addWidget(scriptEditor_->makeCommandBar(central));
  // Cached playback is on in a new host's preferences; the time slider shows its bar.
  if (!session_.optionVars().exists("cachedPlaybackEnable"))
    session_.optionVars().set("cachedPlaybackEnable", mel::Value(1));
  auto* holder = new QWidget(central);
  holder->setObjectName(kHolderLayoutName);
  holder->hide();
  window->setCentralWidget(central);
  window->resize(1280, 900);
  Control* main = controls_->create(ControlKind::Window, "mainWindow", kMainWindowName, nullptr, window, nullptr);
  controls_->create(ControlKind::Layout, "layout", kHolderLayoutName, main, holder, nullptr);
  // With the main window as the default parent (after "setParent $gMainWindow"), a new
  // control waits in the holder too: the window's own layout is Qt's, not MEL's.
  QPointer<QWidget> holding(holder);
  main->place = [holding](QWidget* child) {
    if (holding) child->setParent(holding);
  };
  addHostMenus(main);
  window->show();
  if (QLayout* l = window->layout()) l->activate();

  // Deferred work queued from outside any command (a click, a timer) runs when the event
  // loop has nothing else to do.
  idleTimer_ = new QTimer(window);
  idleTimer_->setInterval(20);
  QObject::connect(idleTimer_, &QTimer::timeout, [this] {
    if (closing_ || session_.depth() != 0 || session_.idle().size() == 0) return;
    session_.runIdle();
    redrawAll();
  });
  idleTimer_->start();
  for (auto& v : views_) v->render();
}

// The host's own menus, shown in every menu set ahead of those scripts add; each item
// runs its MEL as a typed line.
void Ui::addHostMenus(Control* main) {
  struct Item {
    const char* label;
    const char* command;
  };
  struct Menu {
    const char* name;
    const char* label;
    std::vector<Item> items;
  };
  const Menu menus[] = {
      {"mainFileMenu", "File", {{"New Scene", "file -new -f"}}},
      {"mainEditMenu", "Edit", {{"Undo", "undo"}, {"Redo", "redo"}}},
      {"mainWindowMenu", "Windows", {{"Script Editor", "ScriptEditor"}}},
  };
  QMenuBar* bar = window_->menuBar();
  for (const Menu& m : menus) {
    auto* menu = new QMenu(QString::fromLatin1(m.label), window_.data());
    Control* mc = controls_->create(ControlKind::Menu, "menu", m.name, main, menu, nullptr);
    for (const Item& it : m.items) {
      QAction* a = menu->addAction(QString::fromLatin1(it.label));
      Control* ic = controls_->create(ControlKind::MenuItem, "menuItem", "", mc, a, nullptr);
      ic->command = it.command;
      const std::string command = it.command;
      QObject::connect(a, &QAction::triggered, a, [this, command] { session_.execute(command, true, true); });
    }
    bar->addMenu(menu);
  }
}

Ui::~Ui() {
  closing_ = true;
  destroying_ = true;
  scriptEditor_.reset();
  // The widgets go first (they refer to their views), then the views; the MEL entries
  // forget them without being told one by one.
  controls_.reset();
  delete window_.data();
  views_.clear();
}

Ui* Ui::current() {
  Session* s = Session::currentOrNull();
  return s ? s->ui() : nullptr;
}

QMainWindow* Ui::mainWindow() const { return window_.data(); }
QWidget* Ui::timeSlider() const { return timeSlider_.data(); }

View* Ui::view(unsigned long id) const {
  for (const auto& v : views_)
    if (v->id() == id) return v.get();
  return nullptr;
}

View* Ui::findPanel(const std::string& name) const {
  for (const auto& v : views_)
    if (v->panelName() == name) return v.get();
  return nullptr;
}

View* Ui::addView(const std::string& panelName, const std::string& label, const std::string& camera,
                  QWidget* parent) {
  auto v = std::make_unique<View>(*this, g_nextViewId++, panelName, label, camera, parent);
  View* raw = v.get();
  const unsigned long id = raw->id();
  views_.push_back(std::move(v));
  QObject::connect(raw->widget(), &QObject::destroyed, window_.data(), [this, id] {
    if (!destroying_) removeView(id);
  });
  raw->render();
  return raw;
}

void Ui::removeView(unsigned long id) {
  for (auto it = views_.begin(); it != views_.end(); ++it)
    if ((*it)->id() == id) {
      (*it)->widgetGone();
      views_.erase(it);
      break;
    }
  // Focus goes back to the perspective view, as when the host starts.
  if (active_ == id && !views_.empty()) active_ = views_[std::min<size_t>(3, views_.size() - 1)]->id();
}

View* Ui::activeView() const { return view(active_); }

void Ui::setActiveView(View* v) {
  if (v) active_ = v->id();
}

void Ui::redrawAll() {
  if (redrawsHeld()) return;
  for (auto& v : views_) v->render();
  // The range or its highlight may have changed too.
  if (timeSlider_) timeSlider_->update();
}

void Ui::timeChanged() {
  if (timeSlider_) timeSlider_->update();
  for (auto& v : views_) v->markDirty();
  // Inside a command the redraw waits for the command to end, except for the frames of a
  // playback (`play -wait` steps inside its command).
  if (session_.depth() == 0 || session_.time().stepping()) redrawAll();
}

void Ui::beginShutdown() {
  closing_ = true;
  if (idleTimer_) idleTimer_->stop();
}

}  // namespace mqhost::ui
