#include "panels/layer_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <maya/MQtUtil.h>

#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "model/layer.h"
#include "panels/command_bridge.h"
#include "panels/dialog_buttons.h"
#include "panels/panel_manager.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

const DialogRegistration kLayerProperties([](const QString& camera, int index, QWidget* parent) {
  launchLayerPropertiesDialog(camera, index, parent);
});

}  // namespace

LayerPropertiesDialog::LayerPropertiesDialog(const QString& camera, int index, QWidget* parent)
    : QDialog(parent), camera_(camera), index_(index) {
  removeContextHelp(*this);
  setWindowTitle(QStringLiteral("Layer Properties"));
  setObjectName(QStringLiteral("kwMqLayerPropertiesDialog"));
  setMinimumWidth(300);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("nameLineEdit"));
  cameras_ = new QComboBox(this);
  cameras_->setObjectName(QStringLiteral("cameraComboBox"));
  visible_ = new QCheckBox(this);
  visible_->setObjectName(QStringLiteral("visibleCheckBox"));
  visible_->setChecked(true);

  auto* stateBox = new QGroupBox(this);
  stateBox->setObjectName(QStringLiteral("stateGroupBox"));
  anim_ = new QRadioButton(QStringLiteral("Anim"), stateBox);
  anim_->setObjectName(QStringLiteral("animRadioButton"));
  static_ = new QRadioButton(QStringLiteral("Static"), stateBox);
  static_->setObjectName(QStringLiteral("staticRadioButton"));
  locked_ = new QRadioButton(QStringLiteral("Locked"), stateBox);
  locked_->setObjectName(QStringLiteral("lockedRadioButton"));
  anim_->setChecked(true);
  auto* states = new QHBoxLayout(stateBox);
  states->addWidget(anim_);
  states->addWidget(static_);
  states->addWidget(locked_);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Camera:"), cameras_);
  form->addRow(QStringLiteral("Visible:"), visible_);
  form->addRow(QStringLiteral("State:"), stateBox);

  const OkCancelRow buttons = makeOkCancelRow(this);
  QPushButton* ok = buttons.ok;
  QPushButton* cancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttons.layout);

  connect(ok, &QPushButton::clicked, this, &LayerPropertiesDialog::UpdateLayer);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void LayerPropertiesDialog::setName(const QString& name) {
  openingName_ = name;
  name_->setText(name);
}

void LayerPropertiesDialog::setLayerVisible(bool visible) {
  openingVisible_ = visible;
  visible_->setChecked(visible);
}

void LayerPropertiesDialog::setState(int state) {
  openingState_ = state;
  (state == Static ? static_ : state == Locked ? locked_ : anim_)->setChecked(true);
}

void LayerPropertiesDialog::setCameras(const QStringList& names) {
  cameras_->clear();
  cameras_->addItems(names);
  if (!camera_.isEmpty()) cameras_->setCurrentIndex(cameras_->findText(camera_, Qt::MatchFixedString));
}

void LayerPropertiesDialog::UpdateLayer() {
  // An emptied name field keeps the old name: no layer goes nameless by accident.
  const QString name = name_->text();
  if (!name.isEmpty() && name != openingName_) runLayerRename(camera_, index_, name);
  if (visible_->isChecked() != openingVisible_) runLayerSetVisible(camera_, index_, visible_->isChecked());
  const int state = static_->isChecked() ? Static : locked_->isChecked() ? Locked : Anim;
  if (state != openingState_) runLayerSetState(camera_, index_, state);
  // The layer is still at (camera, index): the edits above change neither.
  if (cameras_->currentText() != camera_) runLayerMoveToCamera(camera_, index_, cameras_->currentText(), -1);
  close();
}

void launchLayerPropertiesDialog(const QString& camera, int index, QWidget* parent) {
  QStringList cameras;
  allCameraNames(cameras);
  BaseNode* node = findMasterNode();
  if (!node) return;
  Layer* layer = node->layer(camera, index);
  if (!layer) {
    logWarning(QStringLiteral("Active layer not found."));
    return;
  }
  LayerPropertiesDialog dialog(camera, index, parent ? parent : MQtUtil::mainWindow());
  dialog.setName(layer->Name());
  dialog.setLayerVisible(layer->IsVisible());
  dialog.setState(layer->State());
  dialog.setCameras(cameras);
  dialog.exec();
}

}  // namespace mq
