// progressWindow: the one progress window a script or plug-in shows during a long
// operation, with a status line, a gauge and, for an interruptable operation, a Cancel
// button and "Hit ESC to Cancel". With a user interface it is a real dialog, modal to
// the application (the operation owns the session until it ends); in batch mode there
// is no dialog, but the window's values are kept and answer queries, and it is never
// cancelled, so a script runs the same either way and prints nothing extra.
//
// The window closes only through -endProgress: a Cancel hides it and marks it
// cancelled, and the operation (which polls -q -isCancelled) ends it. Edits and the
// cancel query let pending events through, which is how a Cancel click or Escape
// reaches the dialog while the operation keeps the main thread.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>

#include "core/builtins.h"
#include "ui/control_commands.h"
#include "ui/ui.h"
#include "ui/ui_controls.h"

namespace mqhost {

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::Controls;
using ui::boolFlag;

namespace {

// The object names the driver and MQtUtil find its parts by.
const char* const kWindowName = "progressWindow";
const char* const kStatusName = "progressWindowStatus";
const char* const kGaugeName = "progressWindowGauge";
const char* const kHintName = "progressWindowHint";

class ProgressDialog;

// What the window shows and answers; one per session.
struct ProgressState {
  bool showing = false;
  std::string title = "Progress";
  std::string status;
  int min = 0;
  int max = 100;
  int progress = 0;
  bool interruptable = false;
  bool cancelled = false;
  QPointer<ProgressDialog> dialog;

  void clamp() {
    if (max < min) max = min;
    progress = std::clamp(progress, min, max);
  }
};

class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* parent, ProgressState& state) : QDialog(parent), state_(state) {
    setObjectName(kWindowName);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // Its owner ends it; nobody is waiting for an answer from it.
    setProperty("mqClosesItself", true);
    auto* column = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(kStatusName);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(kGaugeName);
    gauge_->setMinimumWidth(300);
    hint_ = new QLabel(QStringLiteral("Hit ESC to Cancel"), this);
    hint_->setObjectName(kHintName);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    column->addWidget(status_);
    column->addWidget(gauge_);
    column->addWidget(hint_);
    column->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::rejected, this, [this] { reject(); });
    refresh();
  }

  void refresh() {
    setWindowTitle(QString::fromStdString(state_.title));
    status_->setText(QString::fromStdString(state_.status));
    status_->setVisible(!state_.status.empty());
    gauge_->setRange(state_.min, state_.max);
    gauge_->setValue(state_.progress);
    hint_->setVisible(state_.interruptable);
    buttons_->button(QDialogButtonBox::Cancel)->setEnabled(state_.interruptable);
  }

  // Cancel, Escape and the title bar's close all come here.
  void reject() override {
    if (!state_.interruptable) return;
    state_.cancelled = true;
    hide();
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    reject();
  }

 private:
  ProgressState& state_;
  QLabel* status_;
  QProgressBar* gauge_;
  QLabel* hint_;
  QDialogButtonBox* buttons_;
};

// Lets a Cancel click or an Escape press through to the dialog.
void deliverEvents(const ProgressState& state) {
  if (state.dialog) QCoreApplication::processEvents();
}

void endProgress(ProgressState& state) {
  if (state.dialog) {
    Controls* reg = ui::controls();
    Control* entry = reg ? reg->of(state.dialog) : nullptr;
    if (entry) {
      reg->remove(entry);  // deletes the dialog
    } else {
      delete state.dialog.data();
    }
  }
  state = ProgressState();
}

// The values of create and edit flags.
void apply(BuiltinCall& c, ProgressState& state) {
  const MArgDatabase& db = c.db;
  if (db.isFlagSet("-t")) state.title = c.flagString("-t");
  if (db.isFlagSet("-st")) state.status = c.flagString("-st");
  if (db.isFlagSet("-min")) state.min = c.flagInt("-min");
  if (db.isFlagSet("-max")) state.max = c.flagInt("-max");
  if (db.isFlagSet("-ii")) state.interruptable = boolFlag(c, "-ii");
  if (db.isFlagSet("-pr")) state.progress = c.flagInt("-pr");
  if (db.isFlagSet("-s")) state.progress += c.flagInt("-s");
  state.clamp();
}

Value progressWindowCmd(BuiltinCall& c, ProgressState& state) {
  const MArgDatabase& db = c.db;
  if (db.isFlagSet("-ep")) {
    endProgress(state);
    return Value();
  }
  if (db.isQuery()) {
    if (db.isFlagSet("-ic")) {
      deliverEvents(state);
      return Value(state.showing && state.cancelled ? 1 : 0);
    }
    if (db.isFlagSet("-pr")) return Value(state.progress);
    if (db.isFlagSet("-st")) return Value(state.status);
    if (db.isFlagSet("-t")) return Value(state.title);
    if (db.isFlagSet("-min")) return Value(state.min);
    if (db.isFlagSet("-max")) return Value(state.max);
    if (db.isFlagSet("-ii")) return Value(state.interruptable ? 1 : 0);
    c.fail("progressWindow: nothing to query");
  }
  if (db.isFlagSet("-ic")) c.fail("progressWindow: -isCancelled can only be queried");
  if (db.isEdit()) {
    if (!state.showing) c.fail("progressWindow: there is no progress window to edit");
    apply(c, state);
    if (state.dialog) state.dialog->refresh();
    deliverEvents(state);
    return Value();
  }
  if (db.isFlagSet("-s")) c.fail("progressWindow: -step can only be edited");
  // Only one at a time: the one showing belongs to someone else.
  if (state.showing) return Value(0);
  state = ProgressState();
  apply(c, state);
  state.progress = db.isFlagSet("-pr") ? state.progress : state.min;
  state.showing = true;
  if (ui::Ui* ui = c.session.ui()) {
    auto* dialog = new ProgressDialog(ui->mainWindow(), state);
    // In the registry, so MQtUtil and the driver find it by its name as any window.
    if (Controls* reg = ui::controls()) reg->create(ControlKind::Window, kWindowName, kWindowName, nullptr, dialog, nullptr);
    state.dialog = dialog;
    dialog->show();
    deliverEvents(state);
  }
  return Value(1);
}

}  // namespace

void registerProgressBuiltins(Session& s) {
  MSyntax sx;
  sx.enableQuery();
  sx.enableEdit();
  sx.addFlag("-t", "-title", MSyntax::kString);
  sx.addFlag("-st", "-status", MSyntax::kString);
  sx.addFlag("-pr", "-progress", MSyntax::kLong);
  sx.addFlag("-s", "-step", MSyntax::kLong);
  sx.addFlag("-min", "-minValue", MSyntax::kLong);
  sx.addFlag("-max", "-maxValue", MSyntax::kLong);
  sx.addFlag("-ii", "-isInterruptable", MSyntax::kBoolean);
  sx.addFlag("-ic", "-isCancelled", MSyntax::kBoolean);
  sx.addFlag("-ep", "-endProgress");
  // The window's values live as long as the session's commands.
  auto state = std::make_shared<ProgressState>();
  addBuiltin(s, "progressWindow", sx, [state](BuiltinCall& c) { return progressWindowCmd(c, *state); });
}

}  // namespace mqhost
