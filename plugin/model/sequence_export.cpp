#include "model/sequence_export.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <QFile>
#include <QPainter>
#include <QRectF>

#include "model/frame.h"
#include "model/png_codec.h"
#include "model/worker_wait.h"

namespace mq {

namespace {

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

// Files only: a folder that happens to bear the name is not ours to take away.
void RemoveQuietly(const QString& path) { QFile::remove(path); }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  return written && file.error() == QFileDevice::NoError;
}

// Each worker keeps the pixels it decoded for the frame before, so a drawing held over
// many frames is decoded once per run of frames, not once per frame.
class DecodedSources {
 public:
  explicit DecodedSources(const std::vector<ExportPixels>& sources) : sources_(sources) {}

  // The pixels of every source of `frame`; null images for blank or damaged ones.
  void For(const ExportFrame& frame, std::vector<QImage>& out) {
    out.clear();
    // What the frame before decoded and this one does not show is a canvas to decode
    // into: a fresh 4 MiB image each time costs its page faults, and with a worker a core
    // those serialise in the kernel.
    std::vector<QImage> spare;
    for (auto& was : decoded_)
      if (std::find(frame.sources.begin(), frame.sources.end(), was.first) == frame.sources.end())
        spare.push_back(std::move(was.second));
    std::vector<std::pair<int, QImage>> kept;
    for (int index : frame.sources) {
      const ExportPixels& pixels = sources_[size_t(index)];
      QImage image = pixels.image;
      if (image.isNull() && !pixels.png.isEmpty()) {
        const auto was = std::find_if(decoded_.begin(), decoded_.end(), [index](const auto& d) { return d.first == index; });
        if (was != decoded_.end()) {
          image = was->second;
        } else {
          image = Decode(pixels.png, spare);
        }
        kept.emplace_back(index, image);
      }
      out.push_back(image);
    }
    decoded_ = std::move(kept);
  }

 private:
  // Undecodable bytes show nothing, as the frame itself would.
  static QImage Decode(const QByteArray& png, std::vector<QImage>& spare) {
    QImage image;
    if (!spare.empty()) {
      image = std::move(spare.back());
      spare.pop_back();
      if (DecodePngInto(png, image)) return image;
    }
    if (!DecodePng(png, image, kCanvasSize, kCanvasSize)) image = QImage();
    return image;
  }

 private:
  const std::vector<ExportPixels>& sources_;
  std::vector<std::pair<int, QImage>> decoded_;
};

}  // namespace

QImage ScaleForExport(const QImage& canvas, const QSize& size) {
  if (size == canvas.size()) return canvas;
  QImage out(size, QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  {
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = size.width();
    painter.drawImage(QRectF(0.0, (size.height() - side) / 2.0, side, side),
                      canvas.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
  }
  return out.convertToFormat(QImage::Format_RGBA8888);
}

namespace {

// The frame at the canvas size, composed in `scratch` when there is more than the one
// image to give: a worker keeps its scratch canvas from frame to frame, sparing a fresh
// 4 MiB allocation (and its page faults) every time.
const QImage& ComposeCanvas(const std::vector<QImage>& sources, bool compose, QImage& scratch) {
  if (!compose) {
    for (const QImage& image : sources)
      if (!image.isNull()) return image;
  }
  if (scratch.isNull() || !scratch.isDetached()) scratch = NewCanvas();
  if (scratch.isNull()) return scratch;
  scratch.fill(Qt::transparent);
  if (!compose) return scratch;
  // The view's composite: a transparent canvas, each layer drawn over it bottom first
  // with the composite's painter settings, so the bytes are the ones the view shows.
  QPainter painter(&scratch);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const QImage& image : sources)
    if (!image.isNull()) painter.drawImage(0, 0, image);
  return scratch;
}

}  // namespace

QImage ExportImage(const std::vector<QImage>& sources, bool compose, const QSize& size) {
  QImage scratch;
  return ScaleForExport(ComposeCanvas(sources, compose, scratch), size);
}

QString ExportFileName(const QString& pattern, int number) {
  const int slash = pattern.lastIndexOf(QLatin1Char('/'));
  const QString folder = pattern.left(slash + 1);
  QString name = pattern.mid(slash + 1);
  if (!name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) name += QLatin1String(".png");
  auto digits = [number](int width) {
    const qint64 magnitude = number < 0 ? -qint64(number) : qint64(number);
    return (number < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude).rightJustified(width, QLatin1Char('0'));
  };
  const int hash = name.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    int end = hash;
    while (end < name.size() && name[end] == QLatin1Char('#')) ++end;
    name.replace(hash, end - hash, digits(end - hash));
  } else {
    name.insert(name.size() - 4, QLatin1Char('.') + digits(4));
  }
  return folder + name;
}

QString TemporaryPath(const QString& path) { return path + QStringLiteral(".partial"); }

ExportOutcome WriteSequence(const ExportJob& job, const std::function<bool(int, int)>& progress, QString& error) {
  const int total = static_cast<int>(job.frames.size());
  const int workers = std::max(1, std::min(job.threads, total));
  // Runs of neighbouring frames per turn keep held drawings decoded; the runs shrink as
  // the frames left do, down to one, so no worker is left alone with a long last run.
  auto runAt = [&](int first) { return std::max(1, std::min(8, (total - first) / (workers * 2))); };
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  int finished = 0;
  QString failure;  // guarded by mutex

  auto work = [&] {
    DecodedSources decoded(job.sources);
    std::vector<QImage> images;
    QImage scratch;
    for (;;) {
      int first = next.load();
      int run = 0;
      do {
        if (first >= total) return;
        run = runAt(first);
      } while (!next.compare_exchange_weak(first, first + run));
      for (int i = first; i < std::min(total, first + run); ++i) {
        if (stop.load()) return;
        const ExportFrame& frame = job.frames[size_t(i)];
        decoded.For(frame, images);
        const QImage& canvas = ComposeCanvas(images, job.compose, scratch);
        const QByteArray png = EncodePng(job.size == canvas.size() ? canvas : ScaleForExport(canvas, job.size));
        const bool ok = !png.isEmpty() && WriteFile(TemporaryPath(frame.path), png);
        {
          std::lock_guard<std::mutex> lock(mutex);
          ++finished;
          if (!ok && failure.isEmpty()) failure = QStringLiteral("Failed to write file: %1").arg(frame.path);
        }
        if (!ok) stop.store(true);
        wake.notify_one();
      }
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(size_t(workers));
  for (int t = 0; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads there are share the frames
    }
  }
  if (threads.empty()) work();

  const bool cancelled = WaitForWorkers(mutex, wake, finished, total, stop, progress, std::chrono::milliseconds(30));
  for (std::thread& t : threads) t.join();
  if (progress) progress(finished, total);

  if (cancelled || !failure.isEmpty()) {
    for (const ExportFrame& frame : job.frames) RemoveQuietly(TemporaryPath(frame.path));
    if (!cancelled) {
      error = failure;
      return ExportOutcome::Failed;
    }
    return ExportOutcome::Cancelled;
  }
  // Every file is whole: now they take their names.
  for (size_t i = 0; i < job.frames.size(); ++i) {
    std::error_code ec;
    std::filesystem::rename(FsPath(TemporaryPath(job.frames[i].path)), FsPath(job.frames[i].path), ec);
    if (ec) {
      error = QStringLiteral("Failed to write file: %1").arg(job.frames[i].path);
      for (size_t k = i; k < job.frames.size(); ++k) RemoveQuietly(TemporaryPath(job.frames[k].path));
      return ExportOutcome::Failed;
    }
  }
  return ExportOutcome::Written;
}

}  // namespace mq
