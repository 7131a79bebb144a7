// The options of one drawing tool: size, opacity, tablet pressure and the text tool's
// font. The docked kind is a panel that follows the active tool; the popup kind belongs to
// the toolbox and shows the tool whose button was right-clicked. Both only show what the
// preferences hold and send each change as a utility command line, whose handler stores
// it and calls refresh() back.
#pragma once

#include <QDialog>

class QCheckBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QSlider;
class QSpinBox;

namespace mq {

class ToolOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  ToolOptionsDialog(bool popup, int tool, QWidget* parent = nullptr);

  // The popup's tool; the docked kind takes the active tool at each refresh.
  void setTool(int tool);
  int tool() const { return tool_; }
  bool isPopup() const { return popup_; }
  // Reads the shown tool's options again.
  void refresh();

 public slots:
  void SetSize();
  void SetSize(int value);
  void SetOpacity();
  void SetOpacity(int value);
  void SetTabletPressureEnabled(bool enable);
  void SetFontFamily(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The shown tool's line with these values; the others as stored.
  void send(int size, int opacity, bool pressure, const QString& fontFamily);

  bool popup_;
  int tool_;
  QFormLayout* form_ = nullptr;
  QSpinBox* sizeBox_ = nullptr;
  QSlider* sizeSlider_ = nullptr;
  QLabel* opacityLabel_ = nullptr;
  QSpinBox* opacityBox_ = nullptr;
  QSlider* opacitySlider_ = nullptr;
  QCheckBox* pressureBox_ = nullptr;
  QLabel* fontLabel_ = nullptr;
  QFontComboBox* fontBox_ = nullptr;
};

// The docked panel of this load (made unshown on first use); null without a main window.
ToolOptionsDialog* toolOptionsDialog();

}  // namespace mq
