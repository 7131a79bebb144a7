// Export of a 500-frame shot as a PNG sequence (kwMarquillExport's engine): three layers
// of pencil-like drawings, each held for two frames and staggered, kept as PNG bytes as
// a loaded scene holds them. One run times, on the same job:
//   - the export on one worker thread and on one per core: "scaling" is their ratio,
//     "per_core" that ratio over the cores (the goal is at least 0.7); on a machine busy
//     with other work (see "load_avg_1min") the cores are not all ours, so
//     "cpu_all_over_one", the processor time of the parallel run over that of one thread,
//     says what the threads themselves cost (1: nothing);
//   - the same frames composed and written one after another with QImage::save:
//     "vs_qimage_save" is how many times faster the parallel export is per frame, and
//     "codec_vs_save" the same for one thread (the codec alone against Qt's writer).
// Files go to a temporary folder and are removed between runs.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "model/frame.h"
#include "model/png_codec.h"
#include "model/sequence_export.h"

namespace {

constexpr int kFrames = 500;
constexpr int kLayers = 3;
constexpr int kHold = 2;

// A few strokes of a rough animation drawing: curves with soft edges, moving a little
// from drawing to drawing.
QImage RoughDrawing(int layer, int n) {
  QImage image = mq::NewCanvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int s = 0; s < 6; ++s) {
    QPainterPath path;
    const double x = 150 + 110 * s + 6 * std::sin(n * 0.3 + s + layer);
    const double y = 200 + 90 * layer + 4 * std::cos(n * 0.2 + s);
    path.moveTo(x, y);
    path.cubicTo(x + 80, y - 60, x + 40, y + 200, x + 120, y + 320 + 10 * std::sin(n * 0.1));
    p.setPen(QPen(QColor(30 + 60 * layer, 30, 160 - 40 * layer, 200), 3 + s % 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
  }
  return image;
}

mq::ExportJob MakeJob(const QString& dir) {
  mq::ExportJob job;
  std::vector<std::vector<int>> drawingOf(kLayers);  // per layer: source of each frame
  for (int layer = 0; layer < kLayers; ++layer) {
    const int drawings = kFrames / kHold + 1;
    const int first = int(job.sources.size());
    job.sources.resize(size_t(first + drawings));
    std::vector<std::thread> makers;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < cores; ++t)
      makers.emplace_back([&, t] {
        for (int d = int(t); d < drawings; d += int(cores)) job.sources[size_t(first + d)].png = mq::EncodePng(RoughDrawing(layer, d));
      });
    for (std::thread& m : makers) m.join();
    for (int f = 0; f < kFrames; ++f) drawingOf[size_t(layer)].push_back(first + (f + layer) / kHold);
  }
  for (int f = 0; f < kFrames; ++f) {
    mq::ExportFrame frame;
    frame.number = f + 1;
    frame.path = mq::ExportFileName(dir + "/shot", frame.number);
    for (int layer = 0; layer < kLayers; ++layer) frame.sources.push_back(drawingOf[size_t(layer)][size_t(f)]);
    job.frames.push_back(frame);
  }
  return job;
}

// Wall-clock seconds of `work`; `cpu` gets the processor seconds the process spent on it
// (all threads, user and system), which a machine shared with other work does not inflate.
double Seconds(const std::function<void()>& work, double* cpu = nullptr) {
  const std::clock_t cpuStart = std::clock();
  const auto start = std::chrono::steady_clock::now();
  work();
  if (cpu) *cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The machine's one-minute load average, to read the wall-clock scaling against.
double LoadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().split(' ').value(0).toDouble();
}

void Clear(const QString& dir) {
  QDir d(dir);
  for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
}

void BM_Export500Frames(benchmark::State& state) {
  QTemporaryDir dir;
  mq::ExportJob job = MakeJob(dir.path());
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  double one = 0, all = 0, save = 0, cpuOne = 0, cpuAll = 0;
  for (auto _ : state) {
    QString error;
    job.threads = 1;
    one = Seconds([&] { mq::WriteSequence(job, {}, error); }, &cpuOne);
    Clear(dir.path());
    job.threads = cores;
    all = Seconds([&] { mq::WriteSequence(job, {}, error); }, &cpuAll);
    Clear(dir.path());
    // The same images, composed and saved one after another by Qt's writer.
    save = Seconds([&] {
      std::vector<QImage> images;
      for (const mq::ExportFrame& frame : job.frames) {
        images.clear();
        for (int s : frame.sources) {
          QImage image;
          mq::DecodePng(job.sources[size_t(s)].png, image);
          images.push_back(image);
        }
        mq::ExportImage(images, true, job.size).save(frame.path, "PNG");
      }
    });
    Clear(dir.path());
    state.SetIterationTime(all);
  }
  state.counters["cores"] = cores;
  state.counters["ms_per_frame_1_thread"] = 1000 * one / kFrames;
  state.counters["ms_per_frame_all"] = 1000 * all / kFrames;
  state.counters["ms_per_frame_qimage_save"] = 1000 * save / kFrames;
  state.counters["scaling"] = one / all;
  state.counters["per_core"] = one / all / cores;
  state.counters["vs_qimage_save"] = save / all;
  state.counters["codec_vs_save"] = save / one;
  // The work the threads add to it (1 = none): how far it could scale on idle cores.
  state.counters["cpu_all_over_one"] = cpuAll / cpuOne;
  state.counters["load_avg_1min"] = LoadAverage();
}
BENCHMARK(BM_Export500Frames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
