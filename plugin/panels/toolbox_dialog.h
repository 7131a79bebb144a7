// The toolbox: one button per drawing tool, the draw colour, the two ghosting switches and
// the frame edits. It acts only through the command bridge and shows what the preferences
// hold; the utility command calls refresh() after it changed any of it.
#pragma once

#include <QColor>
#include <QDialog>

class QPoint;

namespace mq {

class FlatButton;
class ToolOptionsDialog;

class ToolboxDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ToolboxDialog(QWidget* parent = nullptr);

  // The active tool highlighted, the colour control set to the draw colour, the ghost
  // buttons highlighted while their ghosting is on.
  void refresh();
  // The options popup reads its tool's options again, while it is shown.
  void refreshOptions();

  FlatButton* toolButton(int tool) const { return tools_[tool]; }
  FlatButton* ghostPreviousButton() const { return ghostPrev_; }
  FlatButton* ghostNextButton() const { return ghostNext_; }
  ToolOptionsDialog* optionsPopup() const { return popup_; }
  QColor baseColor() const { return baseColor_; }
  QColor highlightColor() const { return highlightColor_; }

 public slots:
  void SetPencilTool();
  void SetBrushTool();
  void SetEraserTool();
  void SetTextTool();
  void SetLineTool();
  void SetArrowTool();
  void SetEllipseTool();
  void SetRectangleTool();
  void ToggleGhostPrevious();
  void ToggleGhostNext();
  void InsertKey();
  void DuplicateKey();
  void DeleteKey();
  void CutKey();
  void CopyKey();
  void PasteKey();
  void SetGhostPreviousCount();
  void SetGhostNextCount();
  void ShowGhostingSettings();
  void ShowContextMenu(const QPoint& pos);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  FlatButton* tools_[8] = {};
  FlatButton* ghostPrev_ = nullptr;
  FlatButton* ghostNext_ = nullptr;
  ToolOptionsDialog* popup_ = nullptr;
  QWidget* colorControl_ = nullptr;
  QColor baseColor_;
  QColor highlightColor_;
};

// The toolbox of this load (made unshown on first use); null without a main window.
ToolboxDialog* toolboxDialog();

}  // namespace mq
