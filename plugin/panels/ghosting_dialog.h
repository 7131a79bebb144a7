// "Ghosting Settings": how many neighbouring frames are ghosted and the optional override
// colours. OK sends every value as a utility command line; Cancel sends nothing.
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace mq {

class GhostingDialog : public QDialog {
  Q_OBJECT

 public:
  explicit GhostingDialog(QWidget* parent = nullptr);

 public slots:
  void Apply();

 private:
  QSpinBox* previousCount_ = nullptr;
  QSpinBox* nextCount_ = nullptr;
  QCheckBox* override_ = nullptr;
};

}  // namespace mq
