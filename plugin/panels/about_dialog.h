// The About box: the product's name, version, author, web address and legal notice.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class AboutDialog;
}

namespace mq {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  ~AboutDialog() override;

 private:
  std::unique_ptr<Ui::AboutDialog> ui_;
};

// Runs the About box modally under `parent` (the host's main window when null).
void launchAboutDialog(QWidget* parent = nullptr);

}  // namespace mq
