// The software Viewport 2.0 path next to QPainter, all in one run.
//
// BM_TexturedSquare/SIDE/DENSE: the 1024 x 1024 canvas, already uploaded with its mip
// chain, drawn as a filled, textured rect2d (trilinear, clamped, straight-alpha over) into
// a SIDE x SIDE square of a view image in the views' own format (premultiplied ARGB32),
// 1000 x 700 with a 700 square (minified) and 2000 x 1400 with a 1400 one (magnified).
// DENSE 0 is a sketch (transparent with a few strokes), 1 an opaque image (an imported
// reference frame, every texel drawn). Rows print:
//   cold_ms     the textured square right after the whole texture was updated: every
//               pixel of the square sampled again
//   draw_ms     the same square drawn again, the texture unchanged (a view's redraw for
//               anything else: the grid, a tool's feedback, another node)
//   qt_ms       QPainter drawing the same image smoothly scaled into the same square of
//               the same view image
//   x_qt        draw_ms / qt_ms (at most 1: as fast as QPainter), x_qt_cold cold_ms / qt_ms
//   cold_wall_ms, qt_wall_ms, x_qt_cold_wall: the cold square and QPainter's draw in
//               wall-clock time. A square sampled whole shares its rows out to a few
//               threads, whose time the benchmark thread's CPU time leaves out: the wall
//               clock is the one to compare there.
//
// BM_TextureUpdate/SIDE: MTexture::update of a SIDE x SIDE region of the canvas (mips on),
// next to an update of the whole canvas with its mip chain. Rows print:
//   region_ms, full_ms, x_full = region_ms / full_ms, and area = the region's share of
//   the canvas (x_full follows area, plus a small fixed cost)
//
// BM_StrokeRedraw: the plug-in's node (one layer holding a sketch) in the persp view at
// 1280 x 720 while a brush stroke is drawn, one new segment of 8 pixels per iteration:
//   compose_ms  the composition alone (the segment rasterised, the composite's area redone)
//   redraw_ms   the view's redraw after it: background and grid, the draw override's
//               preparation, the texture update of the changed area, the textured square
//   frame_ms    compose_ms + redraw_ms: composition, texture update, drawing (target 8)
//   qt_ms       one QPainter smooth-scaled draw of the composite into the same square of
//               the same view image
//   side        the square's side in view pixels
// Times are the benchmark thread's CPU time, in milliseconds, but for the *_wall_ms rows.
// The host session comes first: its headers must be read before Qt defines "emit".
#include "core/session.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MTextureManager.h>
#include <maya/MTime.h>
#include <maya/MUIDrawManager.h>
#include <maya/MViewport2Renderer.h>

#include "bench_drawings.h"
#include "bench_session.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/stroke.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "ui/vp2.h"
#include "viewport/base_node.h"

namespace {

// The thread's CPU time: on a machine shared with other builds, waiting for a core does
// not count.
struct Clock {
  using time_point = double;  // milliseconds
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
};

double Ms(Clock::time_point a, Clock::time_point b) { return b - a; }

// Elapsed time, in milliseconds.
double WallNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QImage Sketch() {
  QImage image(1024, 1024, QImage::Format_RGBA8888);
  PaintSketch(image);
  return image;
}

// An opaque canvas: a gradient under the same strokes.
QImage Opaque() {
  QImage image = Sketch();
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
  QLinearGradient g(0, 0, 1024, 1024);
  g.setColorAt(0, QColor(230, 220, 200));
  g.setColorAt(1, QColor(60, 80, 120));
  p.fillRect(image.rect(), g);
  return image;
}

MHWRender::MTextureManager* Textures() { return MHWRender::MRenderer::theRenderer()->getTextureManager(); }

MHWRender::MTexture* Acquire(const char* name, const QImage& canvas) {
  MHWRender::MTextureDescription desc;
  desc.setToDefault2DTexture();
  desc.fWidth = desc.fHeight = 1024;
  desc.fMipmaps = 0;
  return Textures()->acquireTexture(name, desc, canvas.constBits(), true);
}

void BM_TexturedSquare(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int vw = side * 10 / 7, vh = side;
  const QImage canvas = state.range(1) ? Opaque() : Sketch();
  MHWRender::MTexture* tex = Acquire("benchSquare", canvas);
  QImage view(vw, vh, QImage::Format_ARGB32_Premultiplied);
  double wall = 0;  // the last square's, wall-clock
  auto square = [&] {
    mqhost::ui::Drawables d;
    d.manager().beginDrawable();
    d.manager().setTexture(tex);
    d.manager().setTextureSampler(MHWRender::MSamplerState::kMinMagMipLinear, MHWRender::MSamplerState::kTexClamp);
    d.manager().setColor(MColor(1.0f, 1.0f, 1.0f, 1.0f));
    d.manager().rect2d(MPoint(vw / 2.0, vh / 2.0), MVector(0.0, 1.0, 0.0), side / 2.0, side / 2.0, true);
    d.manager().endDrawable();
    const auto t0 = Clock::now();
    const double w0 = WallNow();
    d.paint(view);
    wall = WallNow() - w0;
    return Ms(t0, Clock::now());
  };
  double cold = 0, draw = 0, qt = 0, coldWall = 0, qtWall = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tex->update(canvas.constBits(), true, 0, nullptr);
    view.fill(qRgb(161, 161, 161));
    state.ResumeTiming();
    cold += square();
    coldWall += wall;
    view.fill(qRgb(161, 161, 161));
    draw += square();
    view.fill(qRgb(161, 161, 161));
    const auto t0 = Clock::now();
    const double w0 = WallNow();
    {
      QPainter p(&view);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF((vw - side) / 2.0, (vh - side) / 2.0, side, side), canvas);
    }
    qtWall += WallNow() - w0;
    qt += Ms(t0, Clock::now());
    benchmark::DoNotOptimize(view.bits());
    ++n;
  }
  Textures()->releaseTexture(tex);
  state.counters["cold_ms"] = cold / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["qt_ms"] = qt / n;
  state.counters["x_qt"] = draw / qt;
  state.counters["x_qt_cold"] = cold / qt;
  state.counters["cold_wall_ms"] = coldWall / n;
  state.counters["qt_wall_ms"] = qtWall / n;
  state.counters["x_qt_cold_wall"] = coldWall / qtWall;
}
BENCHMARK(BM_TexturedSquare)->Args({700, 0})->Args({1400, 0})->Args({700, 1})->Args({1400, 1})->Unit(benchmark::kMillisecond);

void BM_TextureUpdate(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  // Two canvases taken in turn, so every update writes different pixels.
  const QImage canvases[2] = {Sketch(), Opaque()};
  MHWRender::MTexture* tex = Acquire("benchUpdate", canvases[0]);
  double region = 0, full = 0;
  int n = 0;
  for (auto _ : state) {
    const QImage& c = canvases[n % 2];
    // The region wanders over the canvas.
    const int x0 = (n * 97) % (1024 - side + 1), y0 = (n * 61) % (1024 - side + 1);
    MHWRender::MTextureUpdateRegion r;
    r.fXRangeMin = x0, r.fXRangeMax = x0 + side, r.fYRangeMin = y0, r.fYRangeMax = y0 + side;
    const auto t0 = Clock::now();
    tex->update(c.constScanLine(y0) + x0 * 4, true, static_cast<unsigned int>(c.bytesPerLine()), &r);
    const auto t1 = Clock::now();
    tex->update(canvases[(n + 1) % 2].constBits(), true, 0, nullptr);
    const auto t2 = Clock::now();
    region += Ms(t0, t1);
    full += Ms(t1, t2);
    ++n;
  }
  Textures()->releaseTexture(tex);
  state.counters["region_ms"] = region / n;
  state.counters["full_ms"] = full / n;
  state.counters["x_full"] = region / full;
  state.counters["area"] = double(side) * side / (1024.0 * 1024.0);
}
BENCHMARK(BM_TextureUpdate)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

mq::BaseNode* NodeNamed(const std::string& name) {
  MSelectionList list;
  MObject object;
  if (!list.add(MString(name.c_str())) || !list.getDependNode(0, object)) return nullptr;
  return dynamic_cast<mq::BaseNode*>(MFnDependencyNode(object).userNode());
}

void BM_StrokeRedraw(benchmark::State& state) {
  mqhost::Session& session = mqhost::Session::current();
  auto run = [&](const std::string& mel) { return bool(session.execute(mel, false, false).status); };
  if (!run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"")) {
    state.SkipWithError("the plug-in did not load");
    return;
  }
  const std::string shape = session.execute("createNode kwMarquill", false, false).value.asString();
  mq::BaseNode* node = NodeNamed(shape);
  mqhost::ui::Ui* ui = mqhost::ui::Ui::current();
  mqhost::ui::View* view = nullptr;
  if (ui)
    for (const auto& v : ui->views())
      if (v->cameraName() == "persp") view = v.get();
  if (!node || !view || !view->widget()) {
    state.SkipWithError("no node or no persp view");
    return;
  }
  view->widget()->resize(1280, 720);
  const QString cam = QStringLiteral("persp");
  const int index = node->addLayer(cam, -1, QString());
  if (index < 0 || (!node->activeLayerHasFrame(cam) && node->addFrame(cam, MTime(1, MTime::uiUnit())) < 0)) {
    state.SkipWithError("no layer or frame");
    return;
  }
  node->layer(cam, index)->CurrentFrame()->EditImage() = Sketch();
  node->setLayerDirty(cam, index);
  view->render();
  if (view->portWidth() != 1280 || view->portHeight() != 720) {
    state.SkipWithError("the view is not 1280 x 720");
    return;
  }

  mq::Stroke* stroke = nullptr;
  int i = 0;
  auto begin = [&] {
    node->cancelStroke();
    stroke = node->beginStroke(cam, false);
    stroke->kind = mq::Brush;
    i = 0;
  };
  auto add = [&] { AddBrushPoint(*stroke, i++); };
  begin();
  add();
  node->compose(cam);  // the stroke's first composition is a full one
  view->render();
  double compose = 0, redraw = 0, qt = 0;
  int n = 0;
  for (auto _ : state) {
    if (i >= 3000) {
      state.PauseTiming();
      begin();
      add();
      node->compose(cam);
      view->render();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    add();
    QImage* composite = node->compose(cam);
    const auto t1 = Clock::now();
    view->render();
    const auto t2 = Clock::now();
    state.PauseTiming();
    QImage target = view->image().copy();
    const mq::ViewMapping& m = node->viewMapping();
    const double s = m.displaySize;
    const QRectF square(m.imageCentre.x - s / 2, target.height() - m.imageCentre.y - s / 2, s, s);
    state.ResumeTiming();
    const auto t3 = Clock::now();
    {
      QPainter p(&target);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(square, *composite);
    }
    const auto t4 = Clock::now();
    benchmark::DoNotOptimize(target.bits());
    compose += Ms(t0, t1);
    redraw += Ms(t1, t2);
    qt += Ms(t3, t4);
    ++n;
  }
  node->cancelStroke();
  state.counters["compose_ms"] = compose / n;
  state.counters["redraw_ms"] = redraw / n;
  state.counters["frame_ms"] = (compose + redraw) / n;
  state.counters["qt_ms"] = qt / n;
  state.counters["side"] = node->viewMapping().displaySize;
}
BENCHMARK(BM_StrokeRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
