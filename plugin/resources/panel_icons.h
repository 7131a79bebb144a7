// The panels' icons as drawing code on a 24-unit grid: light line art with one accent
// colour, rendered square at any size (the PNGs are 96 pixels, four times the grid, so
// they stay sharp when a button scales them down to its size at 1x and at 2x).
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <vector>

namespace mqicons {

// Keep this a multiple of 24, so that whole grid units land on whole pixels: render scales by 96 /
// 24 = 4, which makes a 1.8-unit pen 7.2 pixels wide.
constexpr int kPanelIconSize = 96;

// The painter handed to paint is already scaled to the 24-unit grid, with antialiasing on and a
// transparent canvas. Since render makes a new painter for each icon, a paint function may leave
// its pen, brush and transform changed.
struct Icon {
  const char* name;  // the resource is ":/icons/NAME.png"
  void (*paint)(QPainter&);
};

// A mid grey that reads on the host's dark panels and on a light desktop palette alike.
inline QColor ink() { return QColor(150, 150, 150); }
inline QColor accent() { return QColor(0, 190, 230); }

// Round caps add half the width beyond each end point, so a stroke needs that much room inside the
// grid: a 2.4-unit line ending at x = 22 reaches 23.2.
inline QPen line(const QColor& c, qreal width = 1.8) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A sheet: the frame of a drawing, as the frame buttons show it.
inline void sheet(QPainter& p, const QRectF& r, const QColor& c, qreal width = 1.8) {
  // The pen and the empty brush stay set after the call. copy depends on this, as its open path
  // would otherwise be filled.
  p.setPen(line(c, width));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, 1.5, 1.5);
}

// Drawn lying along the x axis around the grid's centre, then turned so that negative x points
// down-left: the tip at (-10.5, 0) lands near (4.6, 19.4).
inline void pencil(QPainter& p) {
  p.translate(12, 12);
  p.rotate(-45);
  // Body, ferrule-free, with a sharpened tip pointing down-left.
  p.setPen(line(ink()));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(-4.5, -3, 13, 6));
  p.drawLine(QPointF(5.5, -3), QPointF(5.5, 3));
  // The cone is left open because the body's left edge already closes it.
  QPainterPath tip;
  tip.moveTo(-4.5, -3);
  tip.lineTo(-10.5, 0);
  tip.lineTo(-4.5, 3);
  p.drawPath(tip);
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  QPainterPath lead;
  // The lead's base sits on the cone's edges: at x = -8.2 the half height is 3 * 2.3 / 6 = 1.15.
  // Its point goes 0.7 past the cone's, to cover the outline there.
  lead.moveTo(-8.2, -1.15);
  lead.lineTo(-11.2, 0);
  lead.lineTo(-8.2, 1.15);
  lead.closeSubpath();
  p.drawPath(lead);
}

// Uses the same turned axis as pencil, so the tuft's point at x = -11.5 ends up at the lower left.
inline void brush(QPainter& p) {
  p.translate(12, 12);
  p.rotate(-45);
  p.setPen(line(ink()));
  p.setBrush(Qt::NoBrush);
  // Handle, ferrule, then the loaded tuft.
  p.drawLine(QPointF(3.5, 0), QPointF(10.5, 0));
  p.drawRect(QRectF(-1.5, -2.2, 5, 4.4));
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  QPainterPath tuft;
  tuft.moveTo(-1.5, -2.6);
  tuft.cubicTo(-6, -3.2, -9, -1.2, -11.5, 0);
  tuft.cubicTo(-9, 1.2, -6, 3.2, -1.5, 2.6);
  tuft.closeSubpath();
  p.drawPath(tuft);
}

inline void eraser(QPainter& p) {
  // The turn must end before the ground line is drawn, or that line would be tilted with the
  // eraser.
  p.save();
  p.translate(12, 10.5);
  p.rotate(-35);
  p.setPen(line(ink()));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(-8, -4, 16, 8), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  p.drawRoundedRect(QRectF(-8, -4, 6.5, 8), 1.5, 1.5);
  p.restore();
  p.setPen(line(ink(), 1.5));
  p.drawLine(QPointF(5, 20.5), QPointF(20, 20.5));
}

inline void text(QPainter& p) {
  p.setPen(line(ink(), 2.4));
  p.drawLine(QPointF(5, 5), QPointF(19, 5));
  p.drawLine(QPointF(12, 5), QPointF(12, 19.5));
  p.setPen(line(accent(), 1.8));
  p.drawLine(QPointF(9, 19.5), QPointF(15, 19.5));
}

inline void lineTool(QPainter& p) {
  p.setPen(line(ink(), 2.2));
  p.drawLine(QPointF(5.5, 18.5), QPointF(18.5, 5.5));
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  // The dots come after the line and sit half a unit beyond its ends on both axes, so they hide
  // its round caps.
  p.drawEllipse(QPointF(5, 19), 2.6, 2.6);
  p.drawEllipse(QPointF(19, 5), 2.6, 2.6);
}

inline void arrow(QPainter& p) {
  p.setPen(line(ink(), 2.2));
  // The shaft runs past the middle of the head's base, (14.7, 9.3), so no gap shows between them;
  // the head is painted over its end.
  p.drawLine(QPointF(4.5, 19.5), QPointF(16, 8));
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  QPainterPath head;
  head.moveTo(20, 4);
  head.lineTo(18.6, 13.2);
  head.lineTo(10.8, 5.4);
  head.closeSubpath();
  p.drawPath(head);
}

inline void ellipse(QPainter& p) {
  p.setPen(line(ink(), 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(3, 6, 18, 12));
}

inline void rectangle(QPainter& p) {
  p.setPen(line(ink(), 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(3.5, 6, 17, 12));
}

// Onion skin: the current sheet and two fainter ones on the side they come from.
inline void ghosts(QPainter& p, bool previous) {
  // The sign picks the side: with previous set, the two ghosts' left edges fall at x = 0 and 3.5,
  // otherwise at 14 and 10.5.
  const qreal dir = previous ? -1 : 1;
  const QRectF front(7, 5, 10, 14);
  // The farther, fainter sheet goes first, so the nearer one and then the solid front sheet are
  // painted over it.
  for (int i = 2; i >= 1; --i) {
    QColor c = accent();
    c.setAlphaF(i == 2 ? 0.45 : 0.75);
    sheet(p, front.translated(dir * 3.5 * i, 0), c, 1.5);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(ink());
  p.drawRoundedRect(front, 1.5, 1.5);
}
inline void ghostPrev(QPainter& p) { ghosts(p, true); }
inline void ghostNext(QPainter& p) { ghosts(p, false); }

inline void insert(QPainter& p) {
  sheet(p, QRectF(4, 3.5, 12, 16), ink());
  p.setPen(line(accent(), 2.4));
  p.drawLine(QPointF(18, 13), QPointF(18, 21));
  p.drawLine(QPointF(14, 17), QPointF(22, 17));
}

inline void duplicate(QPainter& p) {
  sheet(p, QRectF(3, 3, 10, 14), ink());
  QColor c = accent();
  sheet(p, QRectF(11, 7, 10, 14), c);
}

inline void deleteFrames(QPainter& p) {
  p.setPen(line(ink()));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(4, 6), QPointF(20, 6));
  p.drawLine(QPointF(9.5, 6), QPointF(10, 3.5));
  p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
  p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6));
  // The can's path has no top edge, since the lid line at y = 6 closes it.
  QPainterPath can;
  can.moveTo(6, 6);
  can.lineTo(7.3, 21);
  can.lineTo(16.7, 21);
  can.lineTo(18, 6);
  p.drawPath(can);
  p.setPen(line(accent(), 1.5));
  p.drawLine(QPointF(10, 10), QPointF(10.3, 17.5));
  p.drawLine(QPointF(14, 10), QPointF(13.7, 17.5));
}

inline void cut(QPainter& p) {
  p.setPen(line(ink()));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(9.2, 14.2), QPointF(17.5, 3));
  p.drawLine(QPointF(14.8, 14.2), QPointF(6.5, 3));
  p.setPen(line(accent(), 1.8));
  // The rings stay hollow because the empty brush set for the blades is still in force.
  p.drawEllipse(QPointF(7.5, 17.5), 3.2, 3.2);
  p.drawEllipse(QPointF(16.5, 17.5), 3.2, 3.2);
}

inline void copy(QPainter& p) {
  sheet(p, QRectF(8, 7, 12, 14), ink());
  QColor c = accent();
  p.setPen(line(c));
  // Just the part of the back sheet that shows past the front one is drawn, so no fill is needed
  // to hide the rest.
  QPainterPath back;
  back.moveTo(5, 17);
  back.lineTo(4, 17);
  back.lineTo(4, 3);
  back.lineTo(15, 3);
  back.lineTo(15, 4.5);
  p.drawPath(back);
}

inline void paste(QPainter& p) {
  sheet(p, QRectF(4.5, 4.5, 15, 17), ink());
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  // Painted after the sheet so that the clip covers the middle of its top edge at y = 4.5.
  p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1, 1);
  p.setPen(line(accent(), 1.5));
  p.drawLine(QPointF(8, 12), QPointF(16, 12));
  p.drawLine(QPointF(8, 16), QPointF(14, 16));
}

inline void refresh(QPainter& p) {
  p.setPen(line(ink(), 2.2));
  p.setBrush(Qt::NoBrush);
  // Three quarters of a circle, its open end carrying the arrow head.
  p.drawArc(QRectF(4.5, 4.5, 15, 15), 90 * 16, 270 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(accent());
  QPainterPath head;
  // The arc's angles are in sixteenths of a degree, counter-clockwise from three o'clock, so it
  // starts at the top, (12, 4.5), and leaves the upper right quarter open. The head's base is
  // centred on that start and points into the gap.
  head.moveTo(12, 0.8);
  head.lineTo(17.6, 4.5);
  head.lineTo(12, 8.2);
  head.closeSubpath();
  p.drawPath(head);
}

inline void deleteLayer(QPainter& p) {
  auto rhombus = [](qreal y) {
    QPainterPath r;
    r.moveTo(2.5, y);
    r.lineTo(10.5, y - 4.5);
    r.lineTo(18.5, y);
    r.lineTo(10.5, y + 4.5);
    r.closeSubpath();
    return r;
  };
  p.setPen(line(ink(), 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(rhombus(13.5));
  // The see-through fill lets the lower layer's outline, drawn before it, show faintly through the
  // upper one.
  p.setBrush(QColor(ink().red(), ink().green(), ink().blue(), 90));
  p.drawPath(rhombus(9));
  p.setPen(line(accent(), 2.2));
  p.drawLine(QPointF(15.5, 16), QPointF(21.5, 22));
  p.drawLine(QPointF(21.5, 16), QPointF(15.5, 22));
}

// Each name becomes a PNG file name in the icon generator as well as a resource name, so names
// must be unique: a repeated one would overwrite the earlier picture.
inline const std::vector<Icon>& panelIcons() {
  static const std::vector<Icon> icons = {
      {"pencil", pencil},       {"brush", brush},         {"eraser", eraser},
      {"text", text},           {"line", lineTool},       {"arrow", arrow},
      {"ellipse", ellipse},     {"rectangle", rectangle}, {"ghost_prev", ghostPrev},
      {"ghost_next", ghostNext}, {"insert", insert},      {"duplicate", duplicate},
      {"delete", deleteFrames}, {"cut", cut},             {"copy", copy},
      {"paste", paste},         {"refresh", refresh},     {"delete_layer", deleteLayer},
  };
  return icons;
}

inline QImage render(const Icon& icon, int size) {
  // Painting is done in the premultiplied format, which Qt's raster painter handles fastest; the
  // result is converted to plain ARGB at the end.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  icon.paint(p);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace mqicons
