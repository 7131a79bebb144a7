// Draws the plug-in's tool icons. Run once by hand when an icon changes; the PNGs are
// committed and compiled into the plug-in through marquill2.qrc:
//   g++ -std=c++17 -fPIC make_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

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
  return image.save(dir + QStringLiteral("/draw_context_01.png")) ? 0 : 1;
}
