// What the benchmarks draw: a sketch-like canvas, and a brush stroke's pointer path.
#pragma once

#include <cmath>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include "model/stroke.h"

// A sketch-like canvas: transparent with a few strokes.
inline void PaintSketch(QImage& image) {
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 8; ++k) {
    p.setPen(QPen(QColor(40 * k % 255, 90, 200, 150 + k * 12), 4 + 2 * k));
    p.drawLine(50 + 111 * k, 40, 900 - 97 * k, 980);
  }
}

// Pointer samples 8 pixels apart, wandering over the canvas.
inline QPoint StrokeSample(int i) {
  const double t = i * 0.013;
  return QPoint(int(512 + 400 * std::sin(t * 1.7)), int(512 + 400 * std::cos(t * 1.1)));
}

// The brush point of sample `i` added to the stroke, which is marked for composition.
inline void AddBrushPoint(mq::Stroke& stroke, int i) {
  auto* p = new mq::StrokePoint;
  p->pos = StrokeSample(i);
  p->width = 20;
  p->opacity = 0.8f;
  stroke.points.append(p);
  stroke.dirty = true;
}
