// The Layer Manager panel: every camera that has drawings, with its layers (highest index
// on top), their visibility, state and name, the active layer marked. It is a pure view,
// filled again by the layer model after every layer change; every click is a layer command
// sent through the command bridge. A refill shows each row in the widgets the row at that
// place already had, so one more layer costs one more row, not a new panel.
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
  // Shows another layer (or the same one as it is now).
  void setLayer(const QString& camera, int index, const QString& name, bool visible, int state);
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
  // A refill: rows from index 0 up, each shown in the row already there where there is
  // one; the end takes away the rows left over.
  void beginFill() { filled_ = 0; }
  void fillRow(const QString& name, bool visible, int state);
  void endFill();
  QLabel* header() const { return header_; }

 public slots:
  void ShowContextMenu(const QPoint& pos);
  void SwitchCamera();

 private:
  QString camera_ = QStringLiteral("unknownCamera");
  QLabel* header_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  int filled_ = 0;
};

// The scrolling list of cameras, in the order they were added.
class CameraList : public QWidget {
  Q_OBJECT

 public:
  explicit CameraList(QWidget* parent);
  void clear();
  // Cameras come in the order they are shown, each with its rows from index 0 up.
  void addLayer(const QString& camera, const QString& name, bool visible, int state);
  // A refill (see CameraLayerList): the lists already there show the cameras that come.
  void beginFill();
  void endFill();
  int layerCount(const QString& camera) const;
  QList<CameraLayerList*> cameraLists() const { return lists_; }
  CameraLayerList* find(const QString& camera) const;

 private:
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QList<CameraLayerList*> lists_;
  int used_ = 0;  // lists the refill has reached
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
  void ClearLayers() override;
  void AddLayerRow(const QString& camera, const QString& layerName, bool visible, LayerState state) override {
    addLayer(camera, layerName, visible, static_cast<int>(state));
  }
  void SetCurrentLayer(const QString& camera, int activeLayerIndex) override;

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
  QPointer<LayerItem> selected_;
};

// The layer manager of this load, made on first use; null without a user interface.
LayerManagerDialog* layerManagerDialog();

}  // namespace mq
