// The borderless picture-or-colour button of the panels: a label showing a scaled image,
// optionally recoloured, on a flat background, which emits its own click signals.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>

namespace mq {

class FlatButton : public QLabel {
  Q_OBJECT

 public:
  explicit FlatButton(QWidget* parent = nullptr);

  // The picture, scaled into the button less `inset` pixels in each direction.
  void setImage(const QImage& image, int inset = 0);
  // An invalid background means the palette's; a valid tint recolours the picture's
  // opaque pixels.
  void setColors(const QColor& background, const QColor& tint = QColor());
  QColor color() const { return color_; }
  QColor tint() const { return tint_; }
  void setHoverEnabled(bool enabled) { hoverEnabled_ = enabled; }

 signals:
  void clicked();
  void pressed();
  void released();

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void repaintImage(bool hovered);
  void rebuildStyleSheet();

  QImage image_;
  int inset_ = 0;
  QColor color_;
  QColor tint_;
  QColor styleBackground_;
  QColor defaultBackground_;
  QColor hoverColor_{255, 255, 255};
  int borderWidth_ = 0;
  bool hoverEnabled_ = true;
  bool hovered_ = false;
};

}  // namespace mq
