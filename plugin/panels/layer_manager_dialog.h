// The Layer Manager panel: every camera that has drawings, with its layers (highest index
// on top), their visibility, state and name, the active layer marked. It is a pure view,
// rebuilt by the layer model after every layer change; every click is a layer command sent
// through the command bridge.
#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "model/layer_panel_link.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mq {

class FlatButton;

// One layer row: visibility and state buttons, then the name.
class LayerItem : public QWidget {
  Q_OBJECT

 public:
  LayerItem(const QString& camera, int index, const QString& name, bool visible, int state, QWidget* parent);
  const QString& camera() const { return camera_; }
  int index() const { return index_; }
  QPushButton* visibilityButton() const { return visibility_; }
  QPushButton* stateButton() const { return state_; }
  QString name() const;
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }

 public slots:
  void OnVisibilityBtnClicked();
  void OnStateBtnClicked();
  void ShowContextMenu(const QPoint& pos);
  void SwitchCamera();
  void ShowLayerPropertiesDialog();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString camera_;
  int index_ = -1;
  QPushButton* visibility_ = nullptr;
  QPushButton* state_ = nullptr;
  QLabel* name_ = nullptr;
  bool selected_ = false;
};

// One camera: a header with its name, then its rows.
class CameraLayerList : public QWidget {
  Q_OBJECT

 public:
  explicit CameraLayerList(QWidget* parent);
  const QString& camera() const { return camera_; }
  void setCamera(const QString& camera);
  int rowCount() const;
  // The row at this position from the top (the highest layer index first); null outside.
  LayerItem* rowAt(int position) const;
  void addRow(const QString& name, bool visible, int state);
  QLabel* header() const { return header_; }

 public slots:
  void ShowContextMenu(const QPoint& pos);
  void SwitchCamera();

 private:
  QString camera_ = QStringLiteral("unknownCamera");
  QLabel* header_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

// The scrolling list of cameras, in the order they were added.
class CameraList : public QWidget {
  Q_OBJECT

 public:
  explicit CameraList(QWidget* parent);
  void clear();
  void addLayer(const QString& camera, const QString& name, bool visible, int state);
  int layerCount(const QString& camera) const;
  QList<CameraLayerList*> cameraLists() const { return lists_; }
  CameraLayerList* find(const QString& camera) const;

 private:
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QList<CameraLayerList*> lists_;
};

class LayerManagerDialog : public QDialog, public LayerPanelLink {
  Q_OBJECT

 public:
  explicit LayerManagerDialog(QWidget* parent);

  void clear();
  void addLayer(const QString& camera, const QString& name, bool visible, int state);
  void setActiveLayer(const QString& camera, int index);
  const QString& activeCamera() const { return activeCamera_; }
  int activeIndex() const { return activeIndex_; }
  CameraList* cameraList() const { return cameras_; }

  // The layer model's feed.
  void ClearLayers() override { clear(); }
  void AddLayerRow(const QString& camera, const QString& layerName, bool visible, LayerState state) override {
    addLayer(camera, layerName, visible, static_cast<int>(state));
  }
  void SetCurrentLayer(const QString& camera, int activeLayerIndex) override { setActiveLayer(camera, activeLayerIndex); }

 public slots:
  void NewLayer();
  void DeleteLayer();
  void MoveLayerUp();
  void MoveLayerDown();
  void RefreshUi();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QString activeCamera_;
  int activeIndex_ = -1;
  CameraList* cameras_ = nullptr;
};

// The layer manager of this load, made on first use; null without a user interface.
LayerManagerDialog* layerManagerDialog();

}  // namespace mq
