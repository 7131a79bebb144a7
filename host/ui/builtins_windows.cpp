// window, showWindow, paneLayout, colorSliderGrp, and the model panels MEL makes: the
// host's windows, layouts and controls as real widgets under the control registry.
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/builtins.h"
#include "scene/scene.h"
#include "ui/control_commands.h"
#include "ui/ui.h"
#include "ui/ui_controls.h"
#include "ui/view.h"

namespace mqhost {

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::Controls;
using ui::boolFlag;
using ui::controlsOrFail;
using ui::notFound;
using ui::parentFor;
using ui::placeIn;

namespace {

// Passes no values, so a "#1" in the script stays as written; an empty script does nothing.
void runCallback(const std::string& script) { ui::runControlCommand(script); }

// ---- window ----------------------------------------------------------------------------------

// A MEL window: closing it deletes it unless it was made with -retain. Its close command
// runs once the window is closed (so, unless retained, it no longer exists for MEL), each
// time it goes from shown to closed: by its title bar's button or the driver, by
// `-e -visible false`, or by deleteUI while it is shown.
class MelWindow : public QWidget {
 public:
  // The Qt::Window flag keeps this a top-level window although it has a parent; the parent still
  // owns it and deletes it with itself.
  explicit MelWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
  }
  QVBoxLayout* column() const { return column_; }
  // The copy closeEvent reads. The Control has its own retain, which queries and `-e -visible
  // false` read, so the two must be kept equal; windowCmd sets both when it makes the window.
  bool retain = false;
  std::string closeCommand;

  // What closing it now should run afterwards: the close command when it is shown.
  std::string commandOnClose() const { return isVisible() ? closeCommand : std::string(); }

 protected:
  // The order matters. The close command is copied while the window still counts as shown, then
  // the name is released, and the script runs last, so it can already make a new window of the
  // same name.
  void closeEvent(QCloseEvent* e) override {
    const std::string after = commandOnClose();
    // Set at each close, so it follows the current retain: a retained window is only hidden and
    // can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, !retain);
    // Gone for MEL at once; the widgets follow when the event loop deletes them.
    if (!retain)
      if (Controls* reg = ui::controls())
        if (Control* c = reg->of(this)) reg->release(c);
    QWidget::closeEvent(e);
    if (!after.empty()) runCallback(after);
  }

 private:
  QVBoxLayout* column_;
};

Value windowCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  ui::Ui& ui = *c.session.ui();
  const MArgDatabase& db = c.db;
  const std::string name = ui::objectName(c);
  // Matching the type as well as the kind is what makes the static_casts to MelWindow below valid:
  // another kind of window in the registry would not be one.
  auto findWindow = [&](const std::string& n) -> Control* {
    Control* w = n.empty() ? nullptr : reg.find(n, {ControlKind::Window});
    return w && w->type == "window" ? w : nullptr;
  };
  // Answered before the name is checked, so an unnamed -exists gives 0 and not an error.
  if (db.isFlagSet("-ex")) return Value(findWindow(name) ? 1 : 0);
  if (db.isQuery() || db.isEdit()) {
    if (name.empty()) c.fail("window: name the window");
    Control* w = findWindow(name);
    // A Control can outlive its widget, so both are checked before use.
    QWidget* widget = w ? w->widget() : nullptr;
    if (!widget) c.fail("window: " + notFound(name));
    if (db.isQuery()) {
      // One query gives one value: the first of these flags that is set, in this order.
      if (db.isFlagSet("-t")) return Value(widget->windowTitle().toStdString());
      if (db.isFlagSet("-wh")) return Value(std::vector<int>{widget->width(), widget->height()});
      if (db.isFlagSet("-vis")) return Value(widget->isVisible() ? 1 : 0);
      if (db.isFlagSet("-ret")) return Value(w->retain ? 1 : 0);
      if (db.isFlagSet("-cc")) return Value(static_cast<MelWindow*>(widget)->closeCommand);
      c.fail("window: nothing to query");
    }
    auto* melWindow = static_cast<MelWindow*>(widget);
    // Set before -visible is handled, so an edit that gives a new close command and hides the
    // window runs the new one.
    if (db.isFlagSet("-cc")) melWindow->closeCommand = c.flagString("-cc");
    if (db.isFlagSet("-t")) widget->setWindowTitle(QString::fromStdString(c.flagString("-t")));
    // An edit raises sizes below 1 to 1 (0 by 200 becomes 1 by 200), while creation refuses them.
    if (db.isFlagSet("-wh")) widget->resize(std::max(1, c.flagInt("-wh", 0)), std::max(1, c.flagInt("-wh", 1)));
    // Handled last, because hiding a window that is not retained removes it and leaves nothing for
    // the other flags to change.
    if (db.isFlagSet("-vis")) {
      if (boolFlag(c, "-vis")) {
        widget->show();
      } else if (w->retain) {
        // Must be read before hide(), since commandOnClose gives an empty string for a hidden
        // window. For the same reason, hiding it a second time runs nothing.
        const std::string after = melWindow->commandOnClose();
        widget->hide();
        if (!after.empty()) runCallback(after);
      } else {
        // Hidden without -retain, a window is gone, as when it is closed.
        const std::string after = melWindow->commandOnClose();
        // The command was copied above because the window's own string goes with the window.
        // Neither w nor widget may be used after this.
        reg.remove(w);
        if (!after.empty()) runCallback(after);
        // Returns the name as it was given, since w can no longer be asked for its path.
        return Value(name);
      }
    }
    return Value(w->path());
  }

  auto* widget = new MelWindow(ui.mainWindow());
  std::string error;
  // A window has no parent control, hence the nullptr, though its widget belongs to the main
  // window. The name may be empty; from here on w->name is the one to use.
  Control* w = reg.create(ControlKind::Window, "window", name, nullptr, widget, &error);
  // A control that was refused leaves the widget with us, so it is deleted before the error is
  // reported.
  if (!w) {
    delete widget;
    c.fail("window: " + error);
  }
  // Qt then treats the window as shown, with layout and visibility working as usual, but nothing
  // appears on the screen.
  if (ui.offscreen()) widget->setAttribute(Qt::WA_DontShowOnScreen);
  w->retain = db.isFlagSet("-ret");
  widget->retain = w->retain;
  if (db.isFlagSet("-cc")) widget->closeCommand = c.flagString("-cc");
  // Without -title the window is titled with its registered name, which is there even when the
  // script gave none.
  widget->setWindowTitle(QString::fromStdString(db.isFlagSet("-t") ? c.flagString("-t") : w->name));
  int width = 400, height = 300;
  if (db.isFlagSet("-wh")) {
    width = c.flagInt("-wh", 0);
    height = c.flagInt("-wh", 1);
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
      c.fail("window: -widthHeight must be between 1 and 16384");
  }
  widget->resize(width, height);
  if (db.isFlagSet("-mb") && boolFlag(c, "-mb")) {
    // Set as the layout's menu bar and not added as an item, so it stays above the children and
    // takes no share of their stretch.
    auto* bar = new QMenuBar(widget);
    widget->column()->setMenuBar(bar);
  }
  QVBoxLayout* column = widget->column();
  // The hook placeIn calls for each child. With the same stretch of 1, children share the height
  // evenly where their size limits allow: two in a 300 pixel window get 150 each.
  w->place = [column](QWidget* child) {
    child->setParent(column->parentWidget());
    column->addWidget(child, 1);
  };
  // What is made next goes into the window.
  reg.setCurrentParent(w);
  return Value(w->path());
}

// Without a name it takes the registry's last window. A name that belongs to something other than
// a MEL window is reported as not found.
Value showWindowCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  std::vector<std::string> objs = c.objects();
  Control* w = objs.empty() ? reg.lastWindow() : reg.find(objs[0], {ControlKind::Window});
  if (!w || w->type != "window" || !w->widget()) {
    if (objs.empty()) c.fail("showWindow: there is no window to show");
    c.fail("showWindow: " + notFound(objs[0]));
  }
  QWidget* widget = w->widget();
  // show() alone would leave a minimized window minimized, so its normal state is restored first.
  if (widget->isMinimized()) widget->showNormal();
  widget->show();
  widget->raise();
  // Lays the children out now and not at the next pass of the event loop, so a script that asks
  // for sizes straight away gets the real ones.
  if (QLayout* l = widget->layout()) l->activate();
  return Value();
}

// ---- paneLayout ------------------------------------------------------------------------------

struct PaneConfig {
  const char* name;
  std::vector<std::pair<int, int>> cells;  // row, column of each pane
};
// The order of the cells is the order in which children fill them: in quad the third child goes to
// row 1, column 0. The error text in paneLayoutCmd lists these names, so a new entry belongs there
// too.
const PaneConfig kPaneConfigs[] = {
    {"single", {{0, 0}}},
    {"horizontal2", {{0, 0}, {1, 0}}},
    {"vertical2", {{0, 0}, {0, 1}}},
    {"horizontal3", {{0, 0}, {1, 0}, {2, 0}}},
    {"vertical3", {{0, 0}, {0, 1}, {0, 2}}},
    {"quad", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
};

// Matches the whole name, case included, and gives null for an unknown one. The result points into
// the static table, so a PaneLayout can keep it without owning it.
const PaneConfig* paneConfig(const std::string& name) {
  for (const PaneConfig& p : kPaneConfigs)
    if (name == p.name) return &p;
  return nullptr;
}

// Its children fill the panes in order; those beyond the configuration's panes are kept
// but not shown.
class PaneLayout : public QWidget {
 public:
  // The configuration must not be null: arrange() uses it unchecked.
  explicit PaneLayout(const PaneConfig* config) : config_(config) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(2);
  }
  void add(QWidget* child) {
    child->setParent(this);
    children_.push_back(child);
    arrange();
  }
  void setConfig(const PaneConfig* config) {
    config_ = config;
    arrange();
  }
  const PaneConfig* config() const { return config_; }
  // Leaves out children that were deleted elsewhere, whose QPointer has become null. Those after
  // them move up a pane at the next arrange(): if the second of three is deleted, the third takes
  // the second pane.
  std::vector<QWidget*> panes() const {
    std::vector<QWidget*> out;
    for (const auto& p : children_)
      if (p) out.push_back(p);
    return out;
  }

 private:
  // Takes every live child out of the grid before adding any, so none keeps its old cell. Going
  // from quad to vertical2 with three children puts the first two at columns 0 and 1 of row 0 and
  // hides the third, which comes back when a larger configuration is set.
  void arrange() {
    std::vector<QWidget*> live = panes();
    for (QWidget* w : live) grid_->removeWidget(w);
    for (size_t i = 0; i < live.size(); ++i) {
      if (i < config_->cells.size()) {
        grid_->addWidget(live[i], config_->cells[i].first, config_->cells[i].second);
        // Needed each time: setParent in add() hides a widget, and a smaller configuration may
        // have hidden it earlier.
        live[i]->show();
      } else {
        live[i]->hide();
      }
    }
  }
  const PaneConfig* config_;
  QGridLayout* grid_;
  // In the order they were added. The layout does not decide how long they live, so each is held
  // by a pointer that turns null when its widget is deleted.
  std::vector<QPointer<QWidget>> children_;
};

Value paneLayoutCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  const std::string name = ui::objectName(c);
  auto findPane = [&](const std::string& n) -> Control* {
    Control* l = n.empty() ? nullptr : reg.find(n, {ControlKind::Layout});
    return l && l->type == "paneLayout" ? l : nullptr;
  };
  if (db.isFlagSet("-ex")) return Value(findPane(name) ? 1 : 0);
  // The default for creation. An edit uses config only when -configuration is set, so editing
  // without it does not reset the layout to single.
  const PaneConfig* config = paneConfig("single");
  // A query is left out because there the flag asks for the value and brings none of its own.
  if (db.isFlagSet("-cn") && !db.isQuery()) {
    config = paneConfig(c.flagString("-cn"));
    if (!config) c.fail("paneLayout: unknown configuration '" + c.flagString("-cn") +
                        "' (single, horizontal2, vertical2, horizontal3, vertical3 or quad)");
  }
  if (db.isQuery() || db.isEdit()) {
    if (name.empty()) c.fail("paneLayout: name the pane layout");
    Control* l = findPane(name);
    auto* pane = l ? static_cast<PaneLayout*>(l->widget().data()) : nullptr;
    if (!pane) c.fail("paneLayout: " + notFound(name));
    if (db.isQuery()) {
      if (db.isFlagSet("-cn")) return Value(std::string(pane->config()->name));
      if (db.isFlagSet("-ca")) {
        // Taken from the registry and not from the grid, so children beyond the configuration's
        // panes are listed as well; -numberOfChildren counts them too.
        std::vector<std::string> names;
        for (Control* ch : l->children) names.push_back(ch->name);
        return Value(names);
      }
      if (db.isFlagSet("-nch")) return Value(static_cast<int>(l->children.size()));
      c.fail("paneLayout: nothing to query");
    }
    if (db.isFlagSet("-cn")) pane->setConfig(config);
    return Value(l->path());
  }
  Control* parent = parentFor(c, reg);
  auto* pane = new PaneLayout(config);
  std::string error;
  Control* l = reg.create(ControlKind::Layout, "paneLayout", name, parent, pane, &error);
  if (!l) {
    delete pane;
    c.fail("paneLayout: " + error);
  }
  placeIn(parent, pane);
  // The hook is stored in the Control and may be called after the widget is gone. The guard turns
  // such a call into nothing instead of using a dead pointer.
  QPointer<PaneLayout> guard(pane);
  l->place = [guard](QWidget* child) {
    if (guard) guard->add(child);
  };
  // Controls made next without -parent go into this layout, since parentFor falls back on the
  // current parent.
  reg.setCurrentParent(l);
  return Value(l->path());
}

// ---- modelPanel (made by MEL) ----------------------------------------------------------------

Value makeModelPanel(BuiltinCall& c, const std::string& requested) {
  Controls& reg = controlsOrFail(c);
  ui::Ui& ui = *c.session.ui();
  std::string name = requested;
  // A name must be free both among the panels and in the registry, as either may hold one the
  // other does not.
  if (!name.empty() && (ui.findPanel(name) || reg.find(name)))
    c.fail("modelPanel: Object's name '" + name + "' is not unique.");
  // The empty name makes the first test true, so the loop tries modelPanel1 and goes on until both
  // lookups find nothing: with modelPanel1 taken, the result is modelPanel2.
  if (name.empty())
    for (int i = 1; name.empty() || ui.findPanel(name) || reg.find(name); ++i) name = "modelPanel" + std::to_string(i);
  Control* parent = parentFor(c, reg);
  // The view's widget is made inside the parent's, so a parent whose widget is gone cannot be
  // used.
  if (!parent->widget()) c.fail("modelPanel: " + notFound(parent->name));
  std::string camera = "persp";
  if (c.db.isFlagSet("-cam")) {
    camera = c.flagString("-cam");
    // Checked before the view is added, so a wrong camera name leaves no half-made panel behind.
    if (!c.session.scene().find(camera)) c.fail("modelPanel: No object matches name: " + camera);
  }
  const std::string label = c.db.isFlagSet("-l") ? c.flagString("-l") : name;
  ui::View* v = ui.addView(name, label, camera, parent->widget());
  std::string error;
  Control* p = reg.create(ControlKind::Panel, "modelPanel", name, parent, v->widget(), &error);
  if (!p) {
    delete v->widget();
    c.fail("modelPanel: " + error);
  }
  placeIn(parent, v->widget());
  return Value(p->path());
}

// ---- colorSliderGrp --------------------------------------------------------------------------

// The swatch: shows the colour; a click opens the colour editor.
class ColorPort : public QWidget {
 public:
  explicit ColorPort(QWidget* parent, std::function<void()> clicked) : QWidget(parent), clicked_(std::move(clicked)) {
    setObjectName("port");
    setMinimumSize(8, 8);
  }
  // The next paint uses this colour, but setting it does not cause one: call update() afterwards,
  // as setRgb does.
  QColor colour;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colour);
    p.setPen(QColor(40, 40, 40));
    // The pen draws one pixel past a rectangle's width and height, so it is made one smaller to
    // keep the right and bottom edges inside the swatch.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Releasing outside the swatch cancels the click, as with a button.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) clicked_();
  }

 private:
  std::function<void()> clicked_;
};

// A label, a colour swatch and a brightness slider. The value is kept as the three
// fractions it was given, so a query answers what was set.
class ColorSliderGroup : public QWidget {
 public:
  ColorSliderGroup() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    label_ = new QLabel(this);
    port_ = new ColorPort(this, [this] { openEditor(); });
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("slider");
    // The slider counts in thousandths of the brightness: 0.25 stands at 250.
    slider_->setRange(0, 1000);
    row->addWidget(label_);
    row->addWidget(port_);
    row->addWidget(slider_);
    setColumnWidths(100, 100, 100);
    setRgb({1.0, 1.0, 1.0});
    QObject::connect(slider_, &QSlider::valueChanged, this, [this](int v) { brightnessMoved(v); });
    // Ends a drag. brightnessMoved holds the change command back while the slider is down, so it
    // runs once here.
    QObject::connect(slider_, &QSlider::sliderReleased, this, [this] { runCallback(changeCommand); });
  }
  void setColumnWidths(int labelW, int portW, int sliderW) {
    label_->setFixedWidth(std::max(0, labelW));
    port_->setFixedWidth(std::max(0, portW));
    slider_->setFixedWidth(std::max(0, sliderW));
  }
  void setLabel(const QString& text) { label_->setText(text); }
  QString label() const { return label_->text(); }
  const std::array<double, 3>& rgb() const { return rgb_; }
  // Every colour change goes through here, keeping fractions, swatch and slider in step. Each part
  // is limited to 0 to 1, and the slider shows the largest: {0.2, 0.5, 0.4} puts it at 500. No
  // command runs; that is left to the callers.
  void setRgb(const std::array<double, 3>& rgb) {
    for (int i = 0; i < 3; ++i) rgb_[i] = std::min(1.0, std::max(0.0, rgb[i]));
    port_->colour = QColor::fromRgbF(rgb_[0], rgb_[1], rgb_[2]);
    port_->update();
    // Without this, setValue would call brightnessMoved, which would run the script's commands and
    // rescale the colour to the slider's rounded step: a grey of 0.12345 would become 0.123.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>(std::lround(*std::max_element(rgb_.begin(), rgb_.end()) * 1000)));
  }
  // The drag command runs at every move of the slider, the change command once the colour is
  // settled; either may be empty.
  std::string changeCommand, dragCommand;

 private:
  // The slider sets the brightness, keeping the hue: the colour scaled to the new value.
  void brightnessMoved(int v) {
    const double target = v / 1000.0;
    const double current = *std::max_element(rgb_.begin(), rgb_.end());
    std::array<double, 3> next;
    // Scaling by target / current keeps the proportions: {0.2, 0.4, 0.8} moved to 400 becomes
    // {0.1, 0.2, 0.4}. Black has no proportions to keep and would divide by zero, so it turns
    // grey: at 300 it becomes {0.3, 0.3, 0.3}.
    for (int i = 0; i < 3; ++i) next[i] = current > 0 ? rgb_[i] * target / current : target;
    setRgb(next);
    runCallback(dragCommand);
    // Keys and clicks on the groove change it at once; a drag when it is let go.
    if (!slider_->isSliderDown()) runCallback(changeCommand);
  }
  void openEditor() {
    QColorDialog editor(port_->colour, window());
    editor.setObjectName("colorEditor");
    editor.setWindowTitle("Color Chooser");
    // Qt's own dialog is made of widgets, which the search below needs; a native one has none to
    // find.
    editor.setOptions(QColorDialog::DontUseNativeDialog);
    // Its colour field named, so a script can type a colour into it.
    for (QLineEdit* e : editor.findChildren<QLineEdit*>())
      if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget())) e->setObjectName("colorEditorHex");
    QPointer<ColorSliderGroup> self(this);
    // exec() runs an event loop in which a script may delete this group, so self is checked before
    // any member is touched. A cancelled editor changes nothing.
    if (editor.exec() != QDialog::Accepted || !self) return;
    const QColor chosen = editor.currentColor();
    setRgb({chosen.redF(), chosen.greenF(), chosen.blueF()});
    runCallback(changeCommand);
  }

  QLabel* label_;
  ColorPort* port_;
  QSlider* slider_;
  std::array<double, 3> rgb_{{1.0, 1.0, 1.0}};
};

// Creation and edit share apply(), so a flag set on a new group means the same as in a later edit.
// None of these flags runs the change or drag command.
Value colorSliderGrpCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const MArgDatabase& db = c.db;
  const std::string name = ui::objectName(c);
  auto findGroup = [&](const std::string& n) -> Control* {
    Control* g = n.empty() ? nullptr : reg.find(n, {ControlKind::Control});
    return g && g->type == "colorSliderGrp" ? g : nullptr;
  };
  if (db.isFlagSet("-ex")) return Value(findGroup(name) ? 1 : 0);
  auto rgbArgs = [&]() -> std::array<double, 3> {
    std::array<double, 3> v{{c.flagDouble("-rgb", 0), c.flagDouble("-rgb", 1), c.flagDouble("-rgb", 2)}};
    // Only infinities and NaN are refused. A finite number outside the range passes and is limited
    // by setRgb, so 1.5 becomes 1.0.
    for (double x : v)
      if (!std::isfinite(x)) c.fail("colorSliderGrp: -rgbValue takes three numbers from 0 to 1");
    return v;
  };
  auto apply = [&](ColorSliderGroup* g) {
    if (db.isFlagSet("-l")) g->setLabel(QString::fromStdString(c.flagString("-l")));
    if (db.isFlagSet("-cw3")) g->setColumnWidths(c.flagInt("-cw3", 0), c.flagInt("-cw3", 1), c.flagInt("-cw3", 2));
    if (db.isFlagSet("-rgb")) g->setRgb(rgbArgs());
    if (db.isFlagSet("-cc")) g->changeCommand = c.flagString("-cc");
    if (db.isFlagSet("-dc")) g->dragCommand = c.flagString("-dc");
    if (db.isFlagSet("-en")) g->setEnabled(boolFlag(c, "-en"));
  };
  if (db.isQuery() || db.isEdit()) {
    if (name.empty()) c.fail("colorSliderGrp: name the control");
    Control* ctl = findGroup(name);
    auto* g = ctl ? static_cast<ColorSliderGroup*>(ctl->widget().data()) : nullptr;
    if (!g) c.fail("colorSliderGrp: " + notFound(name));
    if (db.isQuery()) {
      if (db.isFlagSet("-rgb")) return Value(std::vector<double>(g->rgb().begin(), g->rgb().end()));
      if (db.isFlagSet("-l")) return Value(g->label().toStdString());
      if (db.isFlagSet("-cc")) return Value(g->changeCommand);
      if (db.isFlagSet("-dc")) return Value(g->dragCommand);
      if (db.isFlagSet("-en")) return Value(g->isEnabled() ? 1 : 0);
      c.fail("colorSliderGrp: nothing to query");
    }
    apply(g);
    return Value(ctl->path());
  }
  // Looked up before the widget is made, so a bad -parent leaves nothing to delete.
  Control* parent = parentFor(c, reg);
  auto* g = new ColorSliderGroup();
  std::string error;
  Control* ctl = reg.create(ControlKind::Control, "colorSliderGrp", name, parent, g, &error);
  if (!ctl) {
    delete g;
    c.fail("colorSliderGrp: " + error);
  }
  apply(g);
  placeIn(parent, g);
  return Value(ctl->path());
}

}  // namespace

// The close command deleting this window now should run afterwards ("" for none: not a
// MEL window, not shown, or without one).
std::string windowCloseCommand(QObject* window) {
  // The cast gives null for a null pointer or another type. Ask before the window is hidden or its
  // destructor has run: after either, the answer is empty.
  auto* w = dynamic_cast<MelWindow*>(window);
  return w ? w->commandOnClose() : std::string();
}

// Used by modelPanel (builtins_ui.cpp) for its create mode.
Value makeModelPanelFromMel(BuiltinCall& c, const std::string& name) { return makeModelPanel(c, name); }

// The short names given here are the ones the commands test with isFlagSet, so the two must change
// together. Each command takes at most one object, its name; without one, creation picks a name
// and showWindow takes the last window.
void registerWindowBuiltins(Session& s) {
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-ret", "-retain");
    sx.addFlag("-t", "-title", MSyntax::kString);
    sx.addFlag("-wh", "-widthHeight", MSyntax::kLong, MSyntax::kLong);
    sx.addFlag("-vis", "-visible", MSyntax::kBoolean);
    sx.addFlag("-mb", "-menuBar", MSyntax::kBoolean);
    sx.addFlag("-s", "-sizeable", MSyntax::kBoolean);
    sx.addFlag("-rtf", "-resizeToFitChildren", MSyntax::kBoolean);
    sx.addFlag("-cc", "-closeCommand", MSyntax::kString);
    addBuiltin(s, "window", sx, windowCmd);
  }
  addBuiltin(s, "showWindow", withObjects(0, 1), showWindowCmd);
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-cn", "-configuration", MSyntax::kString);
    sx.addFlag("-ca", "-childArray");
    sx.addFlag("-nch", "-numberOfChildren");
    addBuiltin(s, "paneLayout", sx, paneLayoutCmd);
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-rgb", "-rgbValue", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    sx.addFlag("-cw3", "-columnWidth3", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-dc", "-dragCommand", MSyntax::kString);
    sx.addFlag("-en", "-enable", MSyntax::kBoolean);
    addBuiltin(s, "colorSliderGrp", sx, colorSliderGrpCmd);
  }
}

}  // namespace mqhost
