#include "panels/new_layer_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <maya/MQtUtil.h>

#include "core/scene_queries.h"
#include "panels/command_bridge.h"
#include "panels/dialog_buttons.h"
#include "panels/panel_manager.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

const DialogRegistration kNewLayer(DialogId::NewLayer, [](QWidget* parent) { launchNewLayerDialog(parent); });

}  // namespace

NewLayerDialog::NewLayerDialog(QWidget* parent) : QDialog(parent) {
  removeContextHelp(*this);
  setWindowTitle(QStringLiteral("New Layer"));
  setObjectName(QStringLiteral("kwMqNewLayerDialog"));
  setMinimumWidth(300);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("nameLineEdit"));
  camera_ = new QComboBox(this);
  camera_->setObjectName(QStringLiteral("cameraComboBox"));
  anim_ = new QRadioButton(QStringLiteral("Anim"), this);
  anim_->setObjectName(QStringLiteral("animRadioButton"));
  static_ = new QRadioButton(QStringLiteral("Static"), this);
  static_->setObjectName(QStringLiteral("staticRadioButton"));
  (prefs().defaultLayerState == Static ? static_ : anim_)->setChecked(true);

  auto* states = new QHBoxLayout;
  states->addWidget(anim_);
  states->addWidget(static_);
  states->addStretch();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Camera:"), camera_);
  form->addRow(QStringLiteral("Layer State:"), states);

  const OkCancelRow buttons = makeOkCancelRow(this);
  QPushButton* ok = buttons.ok;
  QPushButton* cancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttons.layout);

  connect(ok, &QPushButton::clicked, this, &NewLayerDialog::AddLayer);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void NewLayerDialog::setName(const QString& name) {
  name_->setText(name);
  name_->selectAll();
}

void NewLayerDialog::setCameras(const QStringList& names, const QString& current) {
  camera_->clear();
  camera_->addItems(names);
  if (current.isNull()) return;
  camera_->setCurrentIndex(camera_->findText(current, Qt::MatchFixedString));
}

void NewLayerDialog::AddLayer() {
  const int state = static_->isChecked() ? Static : Anim;
  const QString name = name_->text();
  const QString camera = camera_->currentText();
  if (findMasterNode())
    runLayerAdd(camera, name, state);
  else
    queueNodeWithLayer(camera, name, state);
  runDrawToolDeferred();
  close();
}

void launchNewLayerDialog(QWidget* parent) {
  QStringList cameras;
  allCameraNames(cameras);
  QString current;
  if (BaseNode* node = findMasterNode()) current = node->currentCamera();
  NewLayerDialog dialog(parent ? parent : MQtUtil::mainWindow());
  dialog.setName(QStringLiteral("Layer"));
  dialog.setCameras(cameras, current);
  dialog.exec();
}

}  // namespace mq
