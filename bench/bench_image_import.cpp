// Importing an image sequence as a layer: 24 review frames of a shot read, checked,
// fitted into the canvas and kept as the frames' PNG bytes, on the worker threads, against
// the same work done file after file on one thread. Counters: frames per second, and the
// PNG bytes a frame then holds (what the layer costs in memory and in the scene file).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "model/image_sequence.h"
#include "model/png_codec.h"

namespace {

constexpr int kFrames = 24;

// A render-like frame: a soft gradient, a few shaded shapes, a moving one.
QImage ReviewFrame(int w, int h, int n) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(70, 110, 170));
  sky.setColorAt(1, QColor(200, 190, 160));
  p.fillRect(image.rect(), sky);
  for (int i = 0; i < 12; ++i) {
    QRadialGradient shade(QPointF(w * (i + 1) / 13.0, h * 0.7), h * 0.12);
    shade.setColorAt(0, QColor::fromHsv((i * 29) % 360, 120, 230));
    shade.setColorAt(1, QColor::fromHsv((i * 29) % 360, 160, 90));
    p.setBrush(shade);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * (i + 1) / 13.0, h * 0.7), h * 0.1, h * 0.12);
  }
  p.setBrush(QColor(240, 80, 40));
  p.drawEllipse(QPointF(w * 0.1 + n * w * 0.03, h * 0.35), h * 0.06, h * 0.06);
  return image;
}

struct Sequence {
  QTemporaryDir dir;
  std::vector<mq::SequenceFile> files;
};

const Sequence& SequenceOf(const char* format, int w, int h) {
  static std::map<std::string, std::unique_ptr<Sequence>> made;
  const std::string key = std::string(format) + std::to_string(w) + "x" + std::to_string(h);
  std::unique_ptr<Sequence>& s = made[key];
  if (!s) {
    s = std::make_unique<Sequence>();
    const QString ext = QString::fromLatin1(format).toLower() == "jpeg" ? "jpg" : "png";
    for (int n = 1; n <= kFrames; ++n) {
      const QString path = s->dir.path() + QStringLiteral("/shot.%1.").arg(n, 4, 10, QLatin1Char('0')) + ext;
      ReviewFrame(w, h, n).save(path, format, 90);
      s->files.push_back({path, n});
    }
  }
  return *s;
}

void Report(benchmark::State& state, qint64 bytes, qint64 frames) {
  state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["png_KiB_per_frame"] = double(bytes) / double(frames ? frames : 1) / 1024.0;
}

void BM_ImportThreaded(benchmark::State& state, const char* format, int w, int h) {
  const Sequence& s = SequenceOf(format, w, h);
  qint64 bytes = 0, frames = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<mq::Frame>> out;
    QString error;
    if (!mq::LoadImageSequence(s.files, out, error)) state.SkipWithError(error.toUtf8().constData());
    for (const auto& f : out) bytes += f->CachedPng().size();
    frames += qint64(out.size());
  }
  Report(state, bytes, frames);
}

void BM_ImportOneThread(benchmark::State& state, const char* format, int w, int h) {
  const Sequence& s = SequenceOf(format, w, h);
  qint64 bytes = 0, frames = 0;
  for (auto _ : state) {
    for (const mq::SequenceFile& f : s.files) {
      QImage canvas;
      QString error;
      if (!mq::ReadSequenceImage(f.path, canvas, error)) state.SkipWithError(error.toUtf8().constData());
      bytes += mq::EncodePng(canvas).size();
      ++frames;
    }
  }
  Report(state, bytes, frames);
}

BENCHMARK_CAPTURE(BM_ImportThreaded, jpeg_1920x1080, "JPEG", 1920, 1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportOneThread, jpeg_1920x1080, "JPEG", 1920, 1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportThreaded, png_1920x1080, "PNG", 1920, 1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportOneThread, png_1920x1080, "PNG", 1920, 1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportThreaded, png_1024x1024, "PNG", 1024, 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
