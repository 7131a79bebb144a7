// Draws the plug-in's icons. Run when an icon changes (`./mq icons`); the PNGs are
// committed and compiled into the plug-in through marquill2.qrc.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "panel_icons.h"

namespace {

// The two tool icons of the host's tool shelf, 32 x 32 as the host shows them.
int drawContextIcons(const QString& dir) {

  // The draw tool: a sheet with a curved stroke and a pencil tip finishing it.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 1.0));
  p.setBrush(QColor(235, 235, 235, 200));
  p.drawRoundedRect(QRectF(2.5, 4.5, 22, 22), 2, 2);
  QPainterPath stroke;
  stroke.moveTo(5, 22);
  stroke.cubicTo(9, 10, 14, 26, 19, 14);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 190, 230), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(stroke);
  p.translate(19, 14);
  p.rotate(-45);
  p.setPen(QPen(QColor(60, 60, 60), 1.0));
  p.setBrush(QColor(250, 200, 60));
  p.drawRect(QRectF(3, -2.5, 12, 5));
  p.setBrush(QColor(240, 210, 170));
  QPolygonF tip;
  tip << QPointF(3, -2.5) << QPointF(3, 2.5) << QPointF(-1, 0);
  p.drawPolygon(tip);
  p.end();
  if (!image.save(dir + QStringLiteral("/draw_context_01.png"))) return 1;

  // The transform tool: a dashed selection frame, its content turned inside it, and a
  // move cross over one corner.
  QImage transform(32, 32, QImage::Format_ARGB32);
  transform.fill(Qt::transparent);
  QPainter t(&transform);
  t.setRenderHint(QPainter::Antialiasing);
  t.setPen(QPen(QColor(60, 60, 60), 1.0, Qt::DashLine));
  t.setBrush(QColor(235, 235, 235, 160));
  t.drawRect(QRectF(3.5, 3.5, 19, 19));
  t.save();
  t.translate(13, 13);
  t.rotate(20);
  t.setPen(QPen(QColor(0, 190, 230), 2.0));
  t.setBrush(QColor(0, 190, 230, 90));
  t.drawRect(QRectF(-5, -5, 10, 10));
  t.restore();
  t.setPen(QPen(QColor(220, 40, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
  t.drawLine(QPointF(23, 16), QPointF(23, 30));
  t.drawLine(QPointF(16, 23), QPointF(30, 23));
  t.setBrush(QColor(220, 40, 40));
  t.setPen(Qt::NoPen);
  for (int i = 0; i < 4; ++i) {
    t.save();
    t.translate(23, 23);
    t.rotate(90 * i);
    QPolygonF head;
    head << QPointF(0, -9) << QPointF(-3, -5) << QPointF(3, -5);
    t.drawPolygon(head);
    t.restore();
  }
  t.end();
  return transform.save(dir + QStringLiteral("/transform_context_01.png")) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  if (drawContextIcons(dir) != 0) return 1;
  for (const mqicons::Icon& icon : mqicons::panelIcons())
    if (!mqicons::render(icon, mqicons::kPanelIconSize).save(dir + QStringLiteral("/%1.png").arg(QLatin1String(icon.name))))
      return 1;
  return 0;
}
