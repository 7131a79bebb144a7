// Composition while a stroke is drawn: one new brush segment (width 20) per composition,
// with 1, 4 and 10 visible layers, previous and next ghosts on, the stroke on the bottom
// layer (so every other layer lies above it, the costliest place). Each row prints:
//   compose_ms   one composition: the segment rasterised and the composite brought up
//                to date (it is exact: byte-identical to a full composition)
//   memcpy_ms    one 4 MiB memcpy, measured in the same run
//   x_memcpy     the ratio; target at most 2 with 10 layers and ghosts
// BM_FullComposition shows, for scale, what one composition from scratch costs (the first
// composition of a stroke, or any change outside it).
// BM_FrameChange: a frame change of a camera with 10 layers of 8 frames, all decoded,
// each step to the next frame (the time set, the composite brought up to date):
//   arg 0: sparse layers (three short strokes a frame), ghosts off
//   arg 1: the same with three previous and three next ghosts
//   arg 2: dense layers (every pixel drawn), ghosts off
//   arg 3: dense layers with ghosts
// Each row prints change_ms, memcpy_ms and x_memcpy (target at most 10 for sparse layers,
// with ghosts or without).

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench_drawings.h"
#include "core/host_interface.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace {

using Clock = std::chrono::steady_clock;
const QString kCam = QStringLiteral("persp");

double MemcpyMs() {
  static double ms = [] {
    std::vector<char> a(4 << 20, 1), b(4 << 20, 2);
    std::memcpy(b.data(), a.data(), a.size());
    const int n = 200;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
      std::memcpy(i % 2 ? a.data() : b.data(), i % 2 ? b.data() : a.data(), a.size());
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / n;
  }();
  return ms;
}

// A sparse drawing, like a sketch layer: a few thick strokes.
QImage Sketch(int seed) {
  QImage image = mq::NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 6; ++k) {
    painter.setPen(QPen(QColor(30 * seed % 255, 90, 200, 160 + k * 10), 6 + k));
    painter.drawLine(60 + 97 * ((seed + k) % 9), 50 + 71 * k, 400 + 61 * ((seed * k) % 9), 900 - 53 * k);
  }
  return image;
}

struct Scene {
  std::unique_ptr<mq::LayerManager> m = std::make_unique<mq::LayerManager>();
  explicit Scene(int layers) {
    mq::prefs().ghostPrev = mq::prefs().ghostNext = true;
    mq::prefs().activeTool = mq::Brush;
    for (int i = 0; i < layers; ++i) {
      mq::Layer* layer = m->LayerAt(kCam, m->AddLayer(kCam, -1, "L"));
      for (int f = 1; f <= 3; ++f)
        layer->InsertFrame(std::make_unique<mq::Frame>(MTime(f, MTime::uiUnit()), Sketch(i * 3 + f)));
    }
    mq::setCurrentFrame(2);
    m->UpdateTime(2, false);
    m->SetActiveLayer(kCam, 0, true);
    m->Compose(kCam);
  }
};

void BM_ComposeDuringStroke(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  mq::LayerManager& m = *scene.m;
  mq::Stroke* stroke = nullptr;
  int i = 0;
  auto begin = [&] {
    m.CancelStroke();
    stroke = m.BeginStroke(kCam, false);
    stroke->kind = mq::Brush;
    i = 0;
  };
  auto add = [&] { AddBrushPoint(*stroke, i++); };
  begin();
  add();
  m.Compose(kCam);  // the stroke's first composition is a full one
  double total = 0;
  long long count = 0;
  for (auto _ : state) {
    if (i >= 3000) {
      state.PauseTiming();
      begin();
      add();
      m.Compose(kCam);
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    add();
    if (m.NeedsRecompose(kCam)) benchmark::DoNotOptimize(m.Compose(kCam));
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++count;
  }
  m.CancelStroke();
  const double ms = total / double(count);
  state.counters["compose_ms"] = ms;
  state.counters["memcpy_ms"] = MemcpyMs();
  state.counters["x_memcpy"] = ms / MemcpyMs();
}
BENCHMARK(BM_ComposeDuringStroke)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_FullComposition(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.m->MarkCameraDirty(kCam);
    benchmark::DoNotOptimize(scene.m->Compose(kCam));
  }
  state.counters["memcpy_ms"] = MemcpyMs();
}
BENCHMARK(BM_FullComposition)->Arg(10)->Unit(benchmark::kMillisecond);

// A sparse frame: three short strokes somewhere on the canvas.
QImage SparseFrame(int seed) {
  QImage image = mq::NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 3; ++k) {
    const int x = 80 + (seed * 131 + k * 277) % 800, y = 80 + (seed * 71 + k * 389) % 800;
    painter.setPen(QPen(QColor(30 * seed % 255, 90, 200, 220), 4 + k));
    painter.drawLine(x, y, x + 60 + 20 * k, y + 40 - 30 * k);
  }
  return image;
}

// A dense frame: every pixel drawn, partly transparent.
QImage DenseFrame(int seed) {
  QImage image = mq::NewCanvas();
  image.fill(QColor(20 * seed % 255, 120, 60, 100 + seed % 100));
  QPainter painter(&image);
  painter.setPen(QPen(QColor(200, 10, 10, 255), 9));
  painter.drawEllipse(QPoint(512, 512), 100 + seed * 7, 300);
  return image;
}

void BM_FrameChange(benchmark::State& state) {
  const bool dense = state.range(0) >= 2;
  const bool ghosts = state.range(0) % 2 == 1;
  constexpr int kLayers = 10, kFrames = 8;
  mq::prefs() = mq::Preferences();
  mq::prefs().ghostPrev = mq::prefs().ghostNext = ghosts;
  auto m = std::make_unique<mq::LayerManager>();
  for (int i = 0; i < kLayers; ++i) {
    mq::Layer* layer = m->LayerAt(kCam, m->AddLayer(kCam, -1, "L"));
    for (int f = 1; f <= kFrames; ++f) {
      const int seed = i * kFrames + f;
      layer->InsertFrame(std::make_unique<mq::Frame>(MTime(f, MTime::uiUnit()), dense ? DenseFrame(seed) : SparseFrame(seed)));
    }
  }
  m->SetActiveLayer(kCam, kLayers / 2, true);
  int f = 0;
  auto step = [&] {
    f = f % kFrames + 1;
    mq::setCurrentFrame(f);
    m->UpdateTime(f, false);
    benchmark::DoNotOptimize(m->Compose(kCam));
  };
  for (int i = 0; i < 2 * kFrames; ++i) step();  // every frame decoded, every image made
  double total = 0;
  long long count = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    step();
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++count;
  }
  const double ms = total / double(count);
  state.counters["change_ms"] = ms;
  state.counters["memcpy_ms"] = MemcpyMs();
  state.counters["x_memcpy"] = ms / MemcpyMs();
  m.reset();
  mq::prefs() = mq::Preferences();
}
BENCHMARK(BM_FrameChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
