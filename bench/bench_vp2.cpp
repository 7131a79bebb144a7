// What a Viewport 2.0 view pays each redraw for the plug-in's drawing: the 1024 x 1024
// RGBA canvas uploaded with its mip chain (MTexture::update), then drawn as a filled,
// textured rect2d over the view image, for a view about as wide as the canvas (1000 x 700,
// square 700 pixels: minified) and a large one (2000 x 1400, square 1400: magnified). Each
// row prints:
//   upload_ms   the upload and its mip chain
//   draw_ms     the textured square drawn (trilinear, clamped, straight-alpha over)
//   qt_ms       for scale, QPainter drawing the same image smoothly scaled into the
//               same square of the same view image
//   x_qt        (upload_ms + draw_ms) / qt_ms
// The host session comes first: its headers must be read before Qt defines "emit".
#include "core/session.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <QPainter>

#include <benchmark/benchmark.h>

#include <maya/MViewport2Renderer.h>
#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>

#include "ui/vp2.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sketch-like canvas: transparent with a few strokes.
QImage Canvas() {
  QImage image(1024, 1024, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 8; ++k) {
    p.setPen(QPen(QColor(40 * k % 255, 90, 200, 150 + k * 12), 4 + 2 * k));
    p.drawLine(50 + 111 * k, 40, 900 - 97 * k, 980);
  }
  return image;
}

void BM_CanvasRedraw(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int vw = side * 10 / 7, vh = side;
  const QImage canvas = Canvas();
  MHWRender::MTextureDescription desc;
  desc.setToDefault2DTexture();
  desc.fWidth = desc.fHeight = 1024;
  desc.fMipmaps = 0;
  MHWRender::MTextureManager* tm = MHWRender::MRenderer::theRenderer()->getTextureManager();
  MHWRender::MTexture* tex = tm->acquireTexture("bench", desc, canvas.constBits(), true);
  QImage view(vw, vh, QImage::Format_RGB32);
  double upload = 0, draw = 0, qt = 0;
  int n = 0;
  for (auto _ : state) {
    view.fill(qRgb(161, 161, 161));
    auto t0 = Clock::now();
    tex->update(canvas.constBits(), true, 0, nullptr);
    auto t1 = Clock::now();
    mqhost::ui::Drawables d;
    d.manager().beginDrawable();
    d.manager().setTexture(tex);
    d.manager().setTextureSampler(MHWRender::MSamplerState::kMinMagMipLinear, MHWRender::MSamplerState::kTexClamp);
    d.manager().setColor(MColor(1.0f, 1.0f, 1.0f, 1.0f));
    d.manager().rect2d(MPoint(vw / 2.0, vh / 2.0), MVector(0.0, 1.0, 0.0), side / 2.0, side / 2.0, true);
    d.manager().endDrawable();
    d.paint(view);
    auto t2 = Clock::now();
    {
      QPainter p(&view);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF((vw - side) / 2.0, (vh - side) / 2.0, side, side), canvas);
    }
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(view.bits());
    upload += std::chrono::duration<double, std::milli>(t1 - t0).count();
    draw += std::chrono::duration<double, std::milli>(t2 - t1).count();
    qt += std::chrono::duration<double, std::milli>(t3 - t2).count();
    ++n;
  }
  tm->releaseTexture(tex);
  state.counters["upload_ms"] = upload / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["qt_ms"] = qt / n;
  state.counters["x_qt"] = (upload + draw) / qt;
}
BENCHMARK(BM_CanvasRedraw)->Arg(700)->Arg(1400)->Unit(benchmark::kMillisecond);

}  // namespace
