#include "panels/retiming_dialog.h"

#include <cstdlib>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "panels/command_bridge.h"
#include "panels/panel_manager.h"
#include "prefs/preferences.h"

namespace mq {

namespace {

const PanelRegistration kRetiming(PanelId::Retiming, [](QWidget* parent) -> QDialog* { return new RetimingDialog(parent); });

QPushButton* retimeButton(QWidget* parent, const QString& text, const QString& objectName, int width) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  button->setFixedWidth(width);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

RetimingDialog::RetimingDialog(QWidget* parent) : QDialog(parent) {
  removeContextHelp(*this);
  setWindowTitle(QStringLiteral("Retiming Tool"));
  setObjectName(QStringLiteral("kwMqRetimingTool"));

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);

  auto* holds = new QHBoxLayout;
  for (int n = 1; n <= 6; ++n) {
    QPushButton* b = retimeButton(this, QStringLiteral("%1f").arg(n), QStringLiteral("retime%1fBtn").arg(n), 30);
    connect(b, &QPushButton::clicked, this, &RetimingDialog::RetimeAbsolute);
    holds->addWidget(b);
  }
  layout->addLayout(holds);

  auto* changes = new QHBoxLayout;
  auto relative = [&](int n) {
    const QString text = n < 0 ? QStringLiteral("%1f").arg(n) : QStringLiteral("+%1f").arg(n);
    const QString name = QStringLiteral("retime%1%2fBtn").arg(n < 0 ? QStringLiteral("Minus") : QStringLiteral("Plus")).arg(std::abs(n));
    QPushButton* b = retimeButton(this, text, name, 36);
    connect(b, &QPushButton::clicked, this, &RetimingDialog::RetimeRelative);
    changes->addWidget(b);
  };
  relative(-2);
  relative(-1);
  changes->addStretch();
  relative(1);
  relative(2);
  layout->addLayout(changes);

  moveToNext_ = new QCheckBox(QStringLiteral("Move to Next Frame"), this);
  moveToNext_->setObjectName(QStringLiteral("moveToNextFrameCB"));
  moveToNext_->setChecked(prefs().retimeMoveToNextFrame);
  connect(moveToNext_, &QCheckBox::clicked, this, &RetimingDialog::OnMoveToNextFrameToggled);
  layout->addWidget(moveToNext_);

  restorePanelGeometry(*this, PanelId::Retiming);
}

void RetimingDialog::RetimeAbsolute() { retimeFromButton(false); }
void RetimingDialog::RetimeRelative() { retimeFromButton(true); }

void RetimingDialog::OnMoveToNextFrameToggled() { prefs().retimeMoveToNextFrame = moveToNext_->isChecked(); }

void RetimingDialog::retimeFromButton(bool relative) {
  auto* button = qobject_cast<QPushButton*>(sender());
  if (!button) return;
  QString text = button->text();
  text.chop(1);
  bool ok = false;
  const int frames = text.toInt(&ok, 10);
  if (!ok) return;
  runFrameRetime(frames, relative, moveToNext_->isChecked());
}

void RetimingDialog::closeEvent(QCloseEvent* event) {
  keepPanelGeometry(*this, PanelId::Retiming);
  QDialog::closeEvent(event);
}

void RetimingDialog::showEvent(QShowEvent* event) {
  restorePanelGeometry(*this, PanelId::Retiming);
  moveToNext_->setChecked(prefs().retimeMoveToNextFrame);
  QDialog::showEvent(event);
}

}  // namespace mq
