// New Layer: asks for a name, a camera and a starting state, then creates the layer (and,
// in a scene without the plug-in's node, the node with it) through the commands.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace mq {

class NewLayerDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NewLayerDialog(QWidget* parent = nullptr);

  // Shows `name` with all of it selected, so typing replaces it.
  void setName(const QString& name);
  // The scene's cameras in the given order; `current` (ignoring case) is selected, and
  // nothing is when it is null or not in the list.
  void setCameras(const QStringList& names, const QString& current);

 public slots:
  void AddLayer();

 private:
  QLineEdit* name_ = nullptr;
  QComboBox* camera_ = nullptr;
  QRadioButton* anim_ = nullptr;
  QRadioButton* static_ = nullptr;
};

// Fills a New Layer dialog with the scene's cameras (the master node's current camera
// preselected) and the name "Layer", and runs it modally under `parent` (the host's main
// window when null).
void launchNewLayerDialog(QWidget* parent = nullptr);

}  // namespace mq
