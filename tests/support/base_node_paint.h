// Drawing straight into a plug-in node's layers, without the draw context: for view tests
// that need known pixels on show. For tests that link the plug-in's core library.
#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <maya/MTime.h>

#include "model/frame.h"
#include "model/layer.h"
#include "viewport/base_node.h"

namespace mqtest {

// A new top layer on `camera` of `on` with a frame at the current time (the active
// layer's, when it already has one there); `regions` of it are filled with `colour`.
inline void paintNewLayer(mq::BaseNode* on, const QString& camera, const std::vector<QRect>& regions,
                          const QColor& colour) {
  const int index = on->addLayer(camera, -1, QString());
  ASSERT_GE(index, 0);
  if (!on->activeLayerHasFrame(camera)) {
    ASSERT_GE(on->addFrame(camera, MTime(1, MTime::uiUnit())), 0);
  }
  mq::Frame* frame = on->layer(camera, index)->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  QImage& image = frame->EditImage();
  for (const QRect& r : regions)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) image.setPixelColor(x, y, colour);
  on->setLayerDirty(camera, index);
}

}  // namespace mqtest
