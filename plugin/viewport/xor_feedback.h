// Rubber-band feedback in the host's legacy (OpenGL) views: white lines XOR-ed onto the
// view's last frame. Drawing the same lines a second time takes them off again, so the
// feedback follows the pointer without the scene being drawn again at every event; a
// redraw of the view clears it.
#pragma once

#include <QPointF>
#include <QVector>

#include <maya/M3dView.h>

namespace mq {

// A closed loop through `points`, in view pixels (origin bottom-left, y up), drawn with
// XOR in white, one pixel wide, solid, without depth test. False when the view draws no
// GL (a Viewport 2.0 view, batch mode): then nothing is drawn.
bool xorLineLoop(M3dView& view, const QVector<QPointF>& points);

}  // namespace mq
