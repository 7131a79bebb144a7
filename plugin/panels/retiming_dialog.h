// The Retiming Tool: one-click buttons that set how many frames the current drawing holds
// (1 to 6) or change it by -2 to +2, each sending one retime line of the frame command.
// "Move to Next Frame" is the "retimeMoveToNextFrame" preference.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace mq {

class RetimingDialog : public QDialog {
  Q_OBJECT

 public:
  explicit RetimingDialog(QWidget* parent = nullptr);

 public slots:
  void RetimeAbsolute();
  void RetimeRelative();
  void OnMoveToNextFrameToggled();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The sending button's text less its "f" is the value; nothing is sent for any other
  // sender or a text that is not a number.
  void retimeFromButton(bool relative);

  QCheckBox* moveToNext_ = nullptr;
};

}  // namespace mq
