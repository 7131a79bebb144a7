/*
 * Makes a QLabel act as a button: the image becomes a scaled, optionally tinted pixmap, the
 * background comes from a style sheet, and mouse events become signals. Image, colour, hover and
 * size changes all lead to repaintImage, which starts from the stored image each time, so repeated
 * scaling loses no quality.
 */
#include "panels/flat_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace mq {

FlatButton::FlatButton(QWidget* parent) : QLabel(parent) {
  // Read before any style sheet is set, so it is the inherited colour that setColors can fall back
  // to.
  defaultBackground_ = palette().color(backgroundRole());
  color_ = defaultBackground_;
  styleBackground_ = color_;
  setFixedSize(30, 30);
  setAlignment(Qt::AlignCenter);
}

void FlatButton::setImage(const QImage& image, int inset) {
  image_ = image;
  inset_ = inset;
  repaintImage(false);
}

void FlatButton::setColors(const QColor& background, const QColor& tint) {
  color_ = background.isValid() ? background : defaultBackground_;
  styleBackground_ = color_;
  tint_ = tint;
  repaintImage(false);
  rebuildStyleSheet();
}

void FlatButton::enterEvent(QEvent* event) {
  hovered_ = true;
  if (hoverEnabled_) repaintImage(true);
  QLabel::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  if (hoverEnabled_) repaintImage(false);
  QLabel::leaveEvent(event);
}

void FlatButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit pressed();
  QLabel::mousePressEvent(event);
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit released();
    // A press taken back by leaving the button before letting go is no click.
    if (rect().contains(event->pos())) emit clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

// The picture follows the button's size, which its users set after making it.
void FlatButton::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  repaintImage(hovered_ && hoverEnabled_);
}

void FlatButton::repaintImage(bool hovered) {
  if (image_.isNull()) {
    clear();
    return;
  }
  // The inset is taken once from each dimension, not from each side: a 30 pixel button with inset
  // 6 leaves 24, about 3 on either side.
  const QSize room(width() - inset_, height() - inset_);
  if (room.width() <= 0 || room.height() <= 0) {
    clear();
    return;
  }
  // Drawn at the screen's pixel density, so the picture stays sharp at 2x.
  const qreal dpr = devicePixelRatioF();
  QPixmap pixmap = QPixmap::fromImage(
      image_.scaled(room * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(dpr);
  if (tint_.isValid() || hovered) {
    QPainter painter(&pixmap);
    // SourceIn keeps the picture's alpha and replaces its colour, so transparent parts stay
    // transparent. A valid tint wins over the hover colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical units: 48 pixels at a ratio of 2 are filled as 24.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(pixmap.size()) / dpr), tint_.isValid() ? tint_ : hoverColor_);
  }
  setPixmap(pixmap);
}

void FlatButton::rebuildStyleSheet() {
  setStyleSheet(QStringLiteral("QLabel { background-color : %1; border-radius: 0; border-width: %2; "
                               "border-color: %3; border-style: solid }")
                    .arg(styleBackground_.name())
                    .arg(borderWidth_)
                    .arg(defaultBackground_.name()));
}

}  // namespace mq
