// Layer Properties: one layer's name, camera, visibility and state; OK sends a command for
// each value the user changed (rename, visibility, state, camera, in that order).
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace mq {

class LayerPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  LayerPropertiesDialog(const QString& camera, int index, QWidget* parent = nullptr);

  // Each setter also records the value as the one the dialog opened with.
  void setName(const QString& name);
  void setLayerVisible(bool visible);
  void setState(int state);  // 1 Static, 2 Locked, anything else Anim
  // The scene's cameras; the layer's own camera (ignoring case) is selected.
  void setCameras(const QStringList& names);

 public slots:
  void UpdateLayer();

 private:
  const QString camera_;
  const int index_;
  QString openingName_;
  bool openingVisible_ = true;
  int openingState_ = 0;

  QLineEdit* name_ = nullptr;
  QComboBox* cameras_ = nullptr;
  QCheckBox* visible_ = nullptr;
  QRadioButton* anim_ = nullptr;
  QRadioButton* static_ = nullptr;
  QRadioButton* locked_ = nullptr;
};

// Fills a Layer Properties dialog from layer `index` of `camera` in the master node's
// model and runs it modally under `parent` (the host's main window when null). Nothing
// without a master node; "Active layer not found." when there is no such layer.
void launchLayerPropertiesDialog(const QString& camera, int index, QWidget* parent = nullptr);

}  // namespace mq
