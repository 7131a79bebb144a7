#include "panels/reviewdeck_import_dialog.h"

#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <maya/MQtUtil.h>

#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "model/image_sequence.h"
#include "panels/command_bridge.h"
#include "core/ui_links.h"
#include "panels/panel_manager.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

const LinkRegistration kImport([](UiLinks& links) {
  links.showImportDialog = [] { launchImportDialog(nullptr); };
  links.importProgress = reportImportProgress;
});

// The folder the file picker opens in: where the last pick was made in this session.
QString& lastFolder() {
  static QString folder;
  return folder;
}

// "shot" for shot.0001.png and for shot.png.
QString baseName(const QString& path) {
  QString name = QFileInfo(path).completeBaseName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    bool number = false;
    name.midRef(dot + 1).toInt(&number);
    if (number) name.truncate(dot);
  }
  return name;
}

}  // namespace

ReviewdeckImportDialog::ReviewdeckImportDialog(QWidget* parent) : QDialog(parent) {
  removeContextHelp(*this);
  setWindowTitle(QStringLiteral("Reviewdeck Import"));
  setObjectName(QStringLiteral("kwMqReviewdeckImportDialog"));
  setMinimumWidth(420);

  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("pathLineEdit"));
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  browse->setObjectName(QStringLiteral("browseButton"));
  browse->setAutoDefault(false);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_);
  pathRow->addWidget(browse);

  sequence_ = new QLabel(QStringLiteral("No file chosen."), this);
  sequence_->setObjectName(QStringLiteral("sequenceLabel"));
  sequence_->setWordWrap(true);
  camera_ = new QComboBox(this);
  camera_->setObjectName(QStringLiteral("cameraComboBox"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("nameLineEdit"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("File:"), pathRow);
  form->addRow(QStringLiteral("Sequence:"), sequence_);
  form->addRow(QStringLiteral("Camera:"), camera_);
  form->addRow(QStringLiteral("Layer Name:"), name_);

  import_ = new QPushButton(QStringLiteral("Import"), this);
  import_->setObjectName(QStringLiteral("importButton"));
  import_->setDefault(true);
  import_->setEnabled(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(import_);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(browse, &QPushButton::clicked, this, &ReviewdeckImportDialog::Browse);
  connect(path_, &QLineEdit::textChanged, this, &ReviewdeckImportDialog::UpdateSequence);
  connect(import_, &QPushButton::clicked, this, &ReviewdeckImportDialog::Import);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ReviewdeckImportDialog::setPath(const QString& path) { path_->setText(path); }

void ReviewdeckImportDialog::setCameras(const QStringList& names, const QString& current) {
  camera_->clear();
  camera_->addItems(names);
  const int found = camera_->findText(current, Qt::MatchFixedString);
  if (!current.isEmpty() && found >= 0) camera_->setCurrentIndex(found);
}

void ReviewdeckImportDialog::Browse() {
  const QString start = path_->text().isEmpty() ? lastFolder() : QFileInfo(path_->text()).absolutePath();
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Choose an Image of the Sequence"), start,
                                   QStringLiteral("Images (*.png *.jpg *.jpeg)"), nullptr,
                                   QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  lastFolder() = QFileInfo(path).absolutePath();
  path_->setText(path);
}

void ReviewdeckImportDialog::UpdateSequence() {
  const QString path = path_->text();
  // The name follows the file until the user types a name of their own.
  const QString base = baseName(path);
  if (name_->text().isEmpty() || name_->text() == lastBase_) name_->setText(base);
  lastBase_ = base;

  std::vector<SequenceFile> files;
  QString error;
  const bool found = !path.isEmpty() && FindImageSequence(path, currentFrame(), files, error);
  import_->setEnabled(found);
  if (path.isEmpty()) {
    sequence_->setText(QStringLiteral("No file chosen."));
  } else if (!found) {
    sequence_->setText(error);
  } else if (files.size() == 1 && files.front().path == QFileInfo(path).absoluteFilePath() &&
             baseName(path) == QFileInfo(path).completeBaseName()) {
    sequence_->setText(QStringLiteral("1 image, at the current frame"));
  } else if (files.size() == 1) {
    sequence_->setText(QStringLiteral("1 image, at frame %1").arg(files.front().frame));
  } else {
    sequence_->setText(QStringLiteral("%1 images, frames %2 to %3")
                           .arg(files.size())
                           .arg(files.front().frame)
                           .arg(files.back().frame));
  }
}

void ReviewdeckImportDialog::Import() {
  const QString path = path_->text();
  const QString camera = camera_->currentText();
  const QString name = name_->text();
  // The layer command needs the node; in a scene without one it is made first, and taken
  // back if the import then fails, so a refused import leaves the scene as it was.
  const bool madeNode = !findMasterNode();
  if (madeNode && !runNodeCreate()) return;
  if (runLayerImportSequence(camera, path, name)) {
    accept();
    return;
  }
  if (madeNode) runCommand(QStringLiteral("undo"), false, false);
  sequence_->setText(QStringLiteral("The images were not imported: the Script Editor says why."));
}

void launchImportDialog(QWidget* parent) {
  QStringList cameras;
  allCameraNames(cameras);
  QString current;
  if (BaseNode* node = findMasterNode()) current = node->currentCamera();
  if (current.isEmpty()) current = activeCameraName();
  ReviewdeckImportDialog dialog(parent ? parent : MQtUtil::mainWindow());
  dialog.setCameras(cameras, current);
  dialog.exec();
}

bool reportImportProgress(int done, int total) {
  static QPointer<QProgressDialog> progress;
  if (done >= total) {
    delete progress;
    return true;
  }
  if (!progress) {
    QWidget* parent = QApplication::activeModalWidget();
    progress = new QProgressDialog(QStringLiteral("Importing images..."), QStringLiteral("Cancel"), 0, total,
                                   parent ? parent : MQtUtil::mainWindow());
    progress->setObjectName(QStringLiteral("kwMqImportProgress"));
    progress->setWindowTitle(QStringLiteral("Reviewdeck Import"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(500);
  }
  progress->setMaximum(total);
  progress->setValue(done);
  // A file can take a while: keep the dialog and its Cancel button answering even when
  // the count did not move (setValue then does nothing).
  if (progress->isVisible()) QCoreApplication::processEvents();
  return !progress->wasCanceled();
}

}  // namespace mq
