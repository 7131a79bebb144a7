// The Preferences dialog: the interface and layer preferences that have no command of
// their own. It writes the preferences store directly and saves it on OK; only the
// timeline frame colour changes while it is open, so the time slider previews it.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class PreferencesDialog;
}

namespace mq {

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreferencesDialog(QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  // The dialog's values into the preferences, which are then saved; the master node
  // redraws when "Ignore 2D Pan/Zoom" changed.
  void apply();

 public slots:
  void SelectTimelineFrameColor();
  void SetDefaultTimelineFrameColor();

 private:
  void setTimelineColor(const QColor& color);

  std::unique_ptr<Ui::PreferencesDialog> ui_;
};

// Runs the dialog modally under `parent` (the host's main window when null): OK applies
// it, anything else puts back the timeline colour it opened with; the time slider's
// marks are repainted either way.
void launchPreferencesDialog(QWidget* parent = nullptr);

}  // namespace mq
