/*
 * Edits the ghosting settings in a modal dialog: the constructor copies the stored preferences
 * into the controls, and Apply sends the controls' values back as commands. The dialog never
 * writes a preference itself, and Cancel sends none of the values. The two colour controls belong
 * to the host and are reached by name, so the same name must be used to make, set and read each
 * one.
 */
#include "panels/ghosting_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/host_interface.h"
#include "panels/command_bridge.h"
#include "panels/panel_manager.h"
#include "prefs/preferences.h"

namespace mq {

namespace {

const char* const kPreviousColor = "kwGhostPrevOverrideColorBtn";
const char* const kNextColor = "kwGhostNextOverrideColorBtn";

QSpinBox* countBox(int value, const char* name) {
  auto* box = new QSpinBox;
  box->setObjectName(QLatin1String(name));
  box->setAlignment(Qt::AlignRight);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // The range is set before the value, so setValue clamps to it: a stored 0 shows as 1 and a
  // stored 12 as 9, and OK then sends the clamped number.
  box->setRange(1, 9);
  box->setValue(value);
  return box;
}

// A host colour control set to `color`, added to `row`; left out when it cannot be made.
void addColorControl(QHBoxLayout* row, const char* name, const QColor& color) {
  QWidget* control = compactColorSliderGrp(QLatin1String(name), 24, 18);
  if (!control) return;
  row->addWidget(control);
  // The colour is set by a command that looks the control up by name, so the control has to exist
  // by now.
  runColorSliderRgb(QLatin1String(name), color);
}

// A control that could not be made or read shows nothing the user chose: the stored
// colour goes back unchanged rather than black.
QColor controlColor(const char* name, const QColor& stored) {
  const QColor shown = colorSliderGrpColor(QLatin1String(name));
  return shown.isValid() ? shown : stored;
}

// exec blocks until the dialog closes, and the dialog is destroyed on return, so each opening
// reads the preferences afresh.
const DialogRegistration kRegistration(DialogId::Ghosting, [](QWidget* parent) {
  GhostingDialog dialog(parent);
  dialog.exec();
});

}  // namespace

GhostingDialog::GhostingDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("kwMqGhostingSettingsDlg"));
  const Preferences& p = prefs();
  setWindowTitle(QStringLiteral("Ghosting Settings"));
  removeContextHelp(*this);
  setMinimumWidth(300);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);

  auto* frames = new QGroupBox(QStringLiteral("Frames to Display"));
  auto* framesRow = new QHBoxLayout(frames);
  previousCount_ = countBox(p.ghostPrevCount, "previousCountSB");
  nextCount_ = countBox(p.ghostNextCount, "nextCountSB");
  framesRow->addWidget(new QLabel(QStringLiteral("Previous:")));
  framesRow->addWidget(previousCount_);
  framesRow->addWidget(new QLabel(QStringLiteral("Next:")));
  framesRow->addWidget(nextCount_);
  framesRow->addStretch();
  column->addWidget(frames);

  auto* colors = new QGroupBox(QStringLiteral("Color Override"));
  auto* colorsColumn = new QVBoxLayout(colors);
  override_ = new QCheckBox(QStringLiteral("Enable Color Override"));
  override_->setObjectName(QStringLiteral("colorOverrideCB"));
  override_->setChecked(p.ghostColorOverride);
  colorsColumn->addWidget(override_);
  // Filled while it has no parent; adding it to colorsColumn below hands its widgets to the group
  // box, which then owns them.
  auto* colorsRow = new QHBoxLayout;
  colorsRow->addWidget(new QLabel(QStringLiteral("Previous:")));
  addColorControl(colorsRow, kPreviousColor, p.ghostColorOverridePrev);
  colorsRow->addWidget(new QLabel(QStringLiteral("Next:")));
  addColorControl(colorsRow, kNextColor, p.ghostColorOverrideNext);
  colorsRow->addStretch();
  colorsColumn->addLayout(colorsRow);
  column->addWidget(colors);
  column->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("okButton"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &GhostingDialog::Apply);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

// Every value is sent, changed or not: the dialog shows the whole setting and OK means
// "this is it".
void GhostingDialog::Apply() {
  runGhostPreviousCount(previousCount_->value());
  runGhostNextCount(nextCount_->value());
  runGhostColorOverride(override_->isChecked());
  // The stored colours are needed only as fallbacks, for a control that is missing or cannot be
  // read.
  const Preferences& p = prefs();
  runGhostColorPrevious(controlColor(kPreviousColor, p.ghostColorOverridePrev));
  runGhostColorNext(controlColor(kNextColor, p.ghostColorOverrideNext));
  // Comes last, after the controls have been read. Closing this way leaves the dialog's result as
  // rejected, for OK as for Cancel, so exec's return value cannot tell them apart.
  close();
}

}  // namespace mq
