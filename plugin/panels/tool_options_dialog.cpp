#include "panels/tool_options_dialog.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/ui_links.h"
#include "model/stroke.h"
#include "panels/command_bridge.h"
#include "panels/panel_manager.h"
#include "prefs/preferences.h"

namespace mq {

namespace {

const char* const kToolNames[] = {"Pencil", "Brush", "Eraser", "Text", "Line", "Arrow", "Ellipse", "Rectangle"};

bool knownTool(int tool) { return tool >= Pencil && tool <= Rectangle; }
bool hasPressure(int tool) { return tool == Pencil || tool == Brush || tool == Eraser; }
int sizeLimit(int tool) { return tool >= Line ? 50 : 100; }

QSpinBox* numberBox() {
  auto* box = new QSpinBox;
  // Wide enough for "100" in the panel's font: a narrower box clips the last digit.
  box->setFixedWidth(qMax(32, box->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 12));
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  box->setAlignment(Qt::AlignRight);
  return box;
}

QWidget* side(QWidget* box, QWidget* slider) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box);
  layout->addWidget(slider);
  return row;
}

const PanelRegistration kRegistration(
    PanelId::ToolOptions, [](QWidget* parent) -> QDialog* { return new ToolOptionsDialog(false, Pencil, parent); },
    false, [](UiLinks& links) {
      links.refreshToolOptions = [] {
        if (auto* dialog = static_cast<ToolOptionsDialog*>(existingPanel(PanelId::ToolOptions))) dialog->refresh();
      };
    });

}  // namespace

ToolOptionsDialog* toolOptionsDialog() { return static_cast<ToolOptionsDialog*>(panel(PanelId::ToolOptions)); }

ToolOptionsDialog::ToolOptionsDialog(bool popup, int tool, QWidget* parent)
    : QDialog(parent), popup_(popup), tool_(tool) {
  setObjectName(popup ? QStringLiteral("kwMqToolOptionsPopupDlg") : QStringLiteral("kwMqToolOptionsDlg"));
  if (popup_) {
    setWindowFlags(Qt::Popup);
    setFocusPolicy(Qt::NoFocus);
  } else {
    removeContextHelp(*this);
    restorePanelGeometry(*this, PanelId::ToolOptions);
  }
  setMinimumWidth(250);

  sizeBox_ = numberBox();
  sizeBox_->setObjectName(QStringLiteral("sizeSB"));
  sizeBox_->setMinimum(1);
  sizeSlider_ = new QSlider(Qt::Horizontal);
  sizeSlider_->setObjectName(QStringLiteral("sizeSlider"));
  sizeSlider_->setMinimum(1);
  opacityLabel_ = new QLabel(QStringLiteral("Opacity:"));
  opacityBox_ = numberBox();
  opacityBox_->setObjectName(QStringLiteral("opacitySB"));
  opacityBox_->setRange(1, 100);
  opacitySlider_ = new QSlider(Qt::Horizontal);
  opacitySlider_->setObjectName(QStringLiteral("opacitySlider"));
  opacitySlider_->setRange(1, 100);
  pressureBox_ = new QCheckBox(QStringLiteral("Tablet pressure enabled"));
  pressureBox_->setObjectName(QStringLiteral("tabletPressureCB"));
  fontLabel_ = new QLabel(QStringLiteral("Font:"));
  fontBox_ = new QFontComboBox;
  fontBox_->setObjectName(QStringLiteral("fontFamilyCB"));
  fontBox_->setEditable(true);

  form_ = new QFormLayout;
  form_->addRow(fontLabel_, fontBox_);
  form_->addRow(QStringLiteral("Size:"), side(sizeBox_, sizeSlider_));
  form_->addRow(opacityLabel_, side(opacityBox_, opacitySlider_));
  form_->addRow(new QLabel, pressureBox_);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(form_);

  connect(sizeBox_, &QSpinBox::editingFinished, this, qOverload<>(&ToolOptionsDialog::SetSize));
  connect(sizeSlider_, &QSlider::valueChanged, this, qOverload<int>(&ToolOptionsDialog::SetSize));
  connect(opacityBox_, &QSpinBox::editingFinished, this, qOverload<>(&ToolOptionsDialog::SetOpacity));
  connect(opacitySlider_, &QSlider::valueChanged, this, qOverload<int>(&ToolOptionsDialog::SetOpacity));
  connect(pressureBox_, &QCheckBox::clicked, this, &ToolOptionsDialog::SetTabletPressureEnabled);
  connect(fontBox_, &QComboBox::editTextChanged, this, &ToolOptionsDialog::SetFontFamily);

  refresh();
}

void ToolOptionsDialog::setTool(int tool) {
  tool_ = tool;
  refresh();
}

void ToolOptionsDialog::refresh() {
  const Preferences& p = prefs();
  if (!popup_) tool_ = p.activeTool;
  if (!knownTool(tool_)) {
    setWindowTitle(QStringLiteral("Unknown Options"));
    return;
  }
  // What a refresh puts into the controls is what is stored: none of it may travel back
  // as an edit. (A range narrowed below the shown value would otherwise report the clamp
  // as the user's change of the newly shown tool.)
  const QSignalBlocker blockers[] = {QSignalBlocker(sizeBox_), QSignalBlocker(sizeSlider_),
                                     QSignalBlocker(opacityBox_), QSignalBlocker(opacitySlider_),
                                     QSignalBlocker(pressureBox_), QSignalBlocker(fontBox_)};

  fontLabel_->hide();
  fontBox_->hide();
  if (form_->indexOf(fontBox_) >= 0) {
    // The row's layout items are ours to delete; the label and the box stay, hidden, for
    // the text tool.
    const QFormLayout::TakeRowResult row = form_->takeRow(fontBox_);
    delete row.labelItem;
    delete row.fieldItem;
  }
  opacityLabel_->show();
  opacityBox_->show();
  opacitySlider_->show();
  pressureBox_->hide();

  const auto tool = static_cast<ToolType>(tool_);
  const int maximum = sizeLimit(tool_);
  sizeBox_->setMaximum(maximum);
  sizeSlider_->setMaximum(maximum);
  sizeBox_->setValue(p.GetToolSize(tool));
  sizeSlider_->setValue(p.GetToolSize(tool));
  opacityBox_->setValue(p.GetToolOpacity(tool));
  opacitySlider_->setValue(p.GetToolOpacity(tool));
  if (tool == Pencil || tool == Brush) {
    pressureBox_->setChecked(p.IsToolTabletEnabled(tool));
    pressureBox_->show();
  }
  if (tool == Eraser) {
    opacityLabel_->hide();
    opacityBox_->hide();
    opacitySlider_->hide();
  }
  if (tool == Text) {
    const int index = fontBox_->findData(p.textFontFamily, Qt::DisplayRole, Qt::MatchFixedString);
    if (index >= 0) fontBox_->setCurrentIndex(index);
    fontLabel_->show();
    fontBox_->show();
    form_->insertRow(0, fontLabel_, fontBox_);
  }
  setWindowTitle(QStringLiteral("%1 Options").arg(QLatin1String(kToolNames[tool_])));
  // Rows came and went: lay them out now, so the window fits them before it is drawn.
  layout()->activate();
}

void ToolOptionsDialog::send(int size, int opacity, bool pressure, const QString& fontFamily) {
  const auto tool = static_cast<ToolType>(tool_);
  const Preferences& p = prefs();
  const int hardness = p.GetToolHardness(tool);
  switch (tool) {
    case Pencil: runPencilOptions(size, opacity, pressure); break;
    case Brush: runBrushOptions(size, opacity, hardness, pressure); break;
    case Eraser: runEraserOptions(size, opacity, hardness, pressure); break;
    case Text: runTextOptions(size, opacity, fontFamily); break;
    case Line: runLineOptions(size, opacity); break;
    case Arrow: runArrowOptions(size, opacity); break;
    case Ellipse: runEllipseOptions(size, opacity); break;
    case Rectangle: runRectangleOptions(size, opacity); break;
  }
}

void ToolOptionsDialog::SetSize() { SetSize(sizeBox_->value()); }

void ToolOptionsDialog::SetSize(int value) {
  if (!knownTool(tool_)) return;
  const auto tool = static_cast<ToolType>(tool_);
  const Preferences& p = prefs();
  if (value == p.GetToolSize(tool)) return;
  send(value, p.GetToolOpacity(tool), p.IsToolTabletEnabled(tool), p.textFontFamily);
}

void ToolOptionsDialog::SetOpacity() { SetOpacity(opacityBox_->value()); }

void ToolOptionsDialog::SetOpacity(int value) {
  if (!knownTool(tool_)) return;
  const auto tool = static_cast<ToolType>(tool_);
  const Preferences& p = prefs();
  if (value == p.GetToolOpacity(tool)) return;
  send(p.GetToolSize(tool), value, p.IsToolTabletEnabled(tool), p.textFontFamily);
}

void ToolOptionsDialog::SetTabletPressureEnabled(bool enable) {
  if (!hasPressure(tool_)) return;
  const auto tool = static_cast<ToolType>(tool_);
  const Preferences& p = prefs();
  if (enable == p.IsToolTabletEnabled(tool)) return;
  send(p.GetToolSize(tool), p.GetToolOpacity(tool), enable, p.textFontFamily);
}

void ToolOptionsDialog::SetFontFamily(const QString& text) {
  if (tool_ != Text || text.isEmpty()) return;
  const Preferences& p = prefs();
  if (text == p.textFontFamily) return;
  send(p.GetToolSize(Text), p.GetToolOpacity(Text), false, text);
}

void ToolOptionsDialog::closeEvent(QCloseEvent* event) {
  if (!popup_) keepPanelGeometry(*this, PanelId::ToolOptions);
  QDialog::closeEvent(event);
}

void ToolOptionsDialog::showEvent(QShowEvent* event) {
  if (!popup_) restorePanelGeometry(*this, PanelId::ToolOptions);
  QDialog::showEvent(event);
}

}  // namespace mq
