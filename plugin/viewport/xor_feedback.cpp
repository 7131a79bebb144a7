#include "viewport/xor_feedback.h"

#include <qopengl.h>

#include <maya/MColor.h>

namespace mq {

bool xorLineLoop(M3dView& view, const QVector<QPointF>& points) {
  const MColor white(1.0f, 1.0f, 1.0f);
  if (!view.beginXorDrawing(true, true, 1.0f, M3dView::kStippleNone, white)) return false;
  // The colour can only be set once GL drawing is under way.
  view.setDrawColor(white);
  glBegin(GL_LINE_LOOP);
  for (const QPointF& p : points) glVertex2d(p.x(), p.y());
  glEnd();
  return bool(view.endXorDrawing());
}

}  // namespace mq
