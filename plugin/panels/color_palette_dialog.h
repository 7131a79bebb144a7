// Sixteen colour swatches that set the draw colour with one click. The colours are the
// custom colours of Qt's colour dialog, shared by the whole process; the plug-in keeps no
// palette of its own.
#pragma once

#include <QDialog>
#include <QList>

class QPoint;

namespace mq {

class FlatButton;

class ColorPaletteDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ColorPaletteDialog(QWidget* parent = nullptr);

  void refreshColors();
  const QList<FlatButton*>& swatches() const { return swatches_; }

 public slots:
  void ShowContextMenu(const QPoint& pos);
  void CustomizeColors();
  void OnColorSelected();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QList<FlatButton*> swatches_;
};

// The palette of this load (made unshown on first use); null without a main window.
ColorPaletteDialog* colorPaletteDialog();

}  // namespace mq
