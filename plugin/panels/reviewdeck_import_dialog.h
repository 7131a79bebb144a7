// Import of an image sequence (review frames, reference drawings) as a new layer: the
// user picks any file of the sequence, the camera and the layer name; the layer command
// does the import as one undoable step.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mq {

class ReviewdeckImportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ReviewdeckImportDialog(QWidget* parent = nullptr);

  // The file the import starts from; the sequence it belongs to is shown at once.
  void setPath(const QString& path);
  // The scene's cameras; `current` (ignoring case) is selected when it is in the list.
  void setCameras(const QStringList& names, const QString& current);

 public slots:
  void Import();

 private slots:
  void Browse();
  void UpdateSequence();

 private:
  QLineEdit* path_ = nullptr;
  QLabel* sequence_ = nullptr;
  QComboBox* camera_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* import_ = nullptr;
  QString lastBase_;  // the name field follows the file's base name until the user edits it
};

// Fills an import dialog with the scene's cameras (the master node's current camera, or
// the active view's, preselected) and runs it modally under `parent` (the host's main
// window when null).
void launchImportDialog(QWidget* parent = nullptr);

// Progress of an import in a modal progress dialog, shown only when the import takes
// long enough to need it; false once the user pressed its Cancel.
bool reportImportProgress(int done, int total);

}  // namespace mq
