/*
 * Turns the path of a PNG or JPEG, or the numbered run of files it belongs to, into frames fitted
 * to the canvas and held as PNG bytes. FindImageSequence pairs files with frame numbers;
 * LoadImageSequence first checks each header through CheckSequenceImage, then has worker threads
 * run ReadSequenceImage and EncodePng file by file. Each input file has its own result slot, so
 * the frames keep the input order whichever thread finishes first. The path-taking steps report
 * failure by returning false with a message in `error`, while FitToCanvas returns a null image.
 */
#include "model/image_sequence.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "model/png_codec.h"
#include "model/worker_wait.h"

namespace mq {

namespace {

enum class Kind { None, Png, Jpeg };

// A compressed file far beyond what the largest accepted image needs is refused unread.
constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

// Judged by the suffix alone, case ignored, so "a.0007.JPEG" is Jpeg; the content is compared with
// it later, in checkHeader.
Kind kindOfName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png")) return Kind::Png;
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return Kind::Jpeg;
  return Kind::None;
}

// Anything but Png reads as "JPEG", None included, so call it only with a kind that nameKind
// accepted.
const char* kindName(Kind kind) { return kind == Kind::Png ? "PNG" : "JPEG"; }

// The length is tested first, so a file shorter than its signature is refused without reading past
// its end.
bool hasSignature(const QByteArray& head, Kind kind) {
  static const char png[] = "\x89PNG\r\n\x1a\n";
  static const char jpeg[] = "\xff\xd8\xff";
  if (kind == Kind::Png) return head.size() >= 8 && std::memcmp(head.constData(), png, 8) == 0;
  return head.size() >= 3 && std::memcmp(head.constData(), jpeg, 3) == 0;
}

// A JPEG ends with its end-of-image marker, found by walking the marker segments and
// the entropy-coded data of each scan. The JPEG decoder pads a cut-off file with grey
// and reports success, so completeness is checked here instead.
bool jpegComplete(const QByteArray& data) {
  const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
  const qint64 n = data.size();
  // The shortest data that passes is FF D8 FF D9, a start marker followed directly by the end
  // marker.
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  qint64 i = 2;
  for (;;) {
    if (i >= n || b[i] != 0xFF) return false;
    while (i < n && b[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) return false;
    const unsigned char marker = b[i++];
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (i + 2 > n) return false;
    // The length is big-endian and counts its own two bytes: 00 10 moves `i` 16 bytes on from the
    // length field, and a value below 2 is malformed.
    const qint64 length = (qint64(b[i]) << 8) | b[i + 1];
    if (length < 2 || i + length > n) return false;
    i += length;
    if (marker != 0xDA) continue;
    // Scan data runs to the next marker other than a stuffed zero or a restart.
    for (;;) {
      if (i >= n) return false;
      if (b[i] != 0xFF) {
        ++i;
        continue;
      }
      if (i + 1 >= n) return false;
      const unsigned char next = b[i + 1];
      // FF 00 stands for a data byte FF, and D0 to D7 are restarts inside the scan, so both bytes
      // are stepped over.
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        i += 2;
      } else if (next == 0xFF) {
        // Only one byte is skipped, because the second FF may itself begin the marker, as in FF FF
        // D9.
        ++i;
      } else {
        // `i` still points at the FF, where the outer loop expects a marker; a progressive file
        // can have further scans after this one.
        break;
      }
    }
  }
}

// The header of `data` (whose name says `kind`): the signature must match and the size
// must be readable and within bounds.
bool checkHeader(QIODevice& device, const QByteArray& head, Kind kind, const QString& path, QString& error) {
  if (!hasSignature(head, kind)) {
    error = QStringLiteral("Not a %1 image: %2").arg(QLatin1String(kindName(kind)), path);
    return false;
  }
  // Reading the size takes only the header, so an oversized image is refused before its pixels are
  // decoded.
  QImageReader reader(&device, kind == Kind::Png ? "png" : "jpeg");
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) {
    error = QStringLiteral("Failed to read image: %1").arg(path);
    return false;
  }
  if (size.width() > kMaxImportSide || size.height() > kMaxImportSide) {
    // The third argument fills both %3 places. The path goes in last, since a later arg() would
    // replace a %1 within a file name.
    error = QStringLiteral("Image too large to import (%1 x %2, at most %3 x %3): %4")
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxImportSide)
                .arg(path);
    return false;
  }
  return true;
}

bool nameKind(const QString& path, Kind& kind, QString& error) {
  kind = kindOfName(path);
  if (kind != Kind::None) return true;
  error = QStringLiteral("Not a PNG or JPEG file: %1").arg(path);
  return false;
}

}  // namespace

// A name without a number gives one entry at `currentFrame`; a numbered one gives its whole run
// and ignores `currentFrame`. Gaps stay gaps: files 1 and 3 give two entries.
bool FindImageSequence(const QString& path, int currentFrame, std::vector<SequenceFile>& files, QString& error) {
  files.clear();
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) {
    error = QStringLiteral("File does not exist: %1").arg(path);
    return false;
  }
  Kind kind = Kind::None;
  if (!nameKind(path, kind, error)) return false;

  // BASE.NNNN.EXT; up to nine digits, so every number is a frame an int can hold.
  static const QRegularExpression numbered(QStringLiteral("^(.*)\\.(\\d{1,9})\\.([^.]+)$"));
  // The first group is greedy, so "a.12.0034.png" has base "a.12" and number 0034.
  const QRegularExpressionMatch match = numbered.match(info.fileName());
  if (!match.hasMatch()) {
    files.push_back({info.absoluteFilePath(), currentFrame});
    return true;
  }
  const QString base = match.captured(1);
  const QString suffix = match.captured(3);
  const QDir dir = info.absoluteDir();
  std::map<int, QString> byFrame;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QRegularExpressionMatch m = numbered.match(name);
    // The base must match in case but the suffix need not: a.1.png and a.2.PNG belong together,
    // a.1.jpg and a.2.jpeg do not.
    if (!m.hasMatch() || m.captured(1) != base || m.captured(3).compare(suffix, Qt::CaseInsensitive) != 0) continue;
    const int frame = m.captured(2).toInt();
    const QString file = dir.absoluteFilePath(name);
    // Numbers are compared by value, so a.1.png and a.0001.png clash and neither is picked
    // silently.
    auto found = byFrame.find(frame);
    if (found != byFrame.end()) {
      error = QStringLiteral("Two files of the sequence have frame number %1: %2, %3").arg(frame).arg(found->second, file);
      return false;
    }
    byFrame.emplace(frame, file);
  }
  // The map yields ascending frame numbers, so 2 comes before 10 although the listing by name may
  // put them the other way round.
  for (const auto& entry : byFrame) files.push_back({entry.second, entry.first});
  if (files.empty()) {
    // The named file vanished while the folder was read.
    error = QStringLiteral("File does not exist: %1").arg(path);
    return false;
  }
  return true;
}

bool CheckSequenceImage(const QString& path, QString& error) {
  Kind kind = Kind::None;
  if (!nameKind(path, kind, error)) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QString::fromLatin1(file.exists() ? "Failed to read image: %1" : "File does not exist: %1").arg(path);
    return false;
  }
  // Peeking leaves the position at the start, where the reader in checkHeader has to begin.
  const QByteArray head = file.peek(8);
  return checkHeader(file, head, kind, path, error);
}

QImage FitToCanvas(const QImage& image) {
  if (image.isNull()) return QImage();
  if (image.width() == kCanvasSize && image.height() == kCanvasSize)
    return image.convertToFormat(QImage::Format_RGBA8888);
  // The smaller ratio makes both sides fit, enlarging small images too: 2048 x 1024 gets 0.5 and
  // becomes 1024 x 512, with 256 transparent rows above and below.
  const double scale = std::min(double(kCanvasSize) / image.width(), double(kCanvasSize) / image.height());
  // Sides are rounded to the nearest pixel but kept at least 1: a 4096 x 1 image scales to a
  // height of 0.25, which would otherwise round to 0.
  const int w = std::max(1, std::min(kCanvasSize, int(image.width() * scale + 0.5)));
  const int h = std::max(1, std::min(kCanvasSize, int(image.height() * scale + 0.5)));
  // Filtering premultiplied pixels keeps transparent neighbours from bleeding their
  // (meaningless) colour into the edges.
  const QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888);
  QImage canvas = NewCanvas();
  if (scaled.isNull() || canvas.isNull()) return QImage();
  const int x0 = (kCanvasSize - w) / 2;
  const int y0 = (kCanvasSize - h) / 2;
  // Rows are copied singly because the canvas's rows can be longer than the image's; what they
  // don't cover stays transparent.
  for (int y = 0; y < h; ++y)
    std::memcpy(canvas.scanLine(y0 + y) + x0 * 4, scaled.constScanLine(y), size_t(w) * 4);
  return canvas;
}

bool ReadSequenceImage(const QString& path, QImage& canvas, QString& error) {
  Kind kind = Kind::None;
  if (!nameKind(path, kind, error)) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QString::fromLatin1(file.exists() ? "Failed to read image: %1" : "File does not exist: %1").arg(path);
    return false;
  }
  // Tested before readAll, which would hold the whole file in memory.
  if (file.size() > kMaxFileBytes) {
    error = QStringLiteral("Image file too large to import: %1").arg(path);
    return false;
  }
  // One read: the header is checked on the very bytes that are decoded.
  const QByteArray data = file.readAll();
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  if (!checkHeader(buffer, data.left(8), kind, path, error)) return false;

  QImage image;
  bool decoded = false;
  if (kind == Kind::Png) {
    decoded = DecodePng(data, image, 0, 0);
  } else if (jpegComplete(data)) {
    // checkHeader has already read from this buffer, so the decoder needs it rewound.
    buffer.seek(0);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);  // a camera's orientation tag, as every image viewer honours it
    decoded = reader.read(&image);
  }
  // A JPEG that jpegComplete refused ends here too, as `decoded` is still false.
  if (!decoded || image.isNull()) {
    error = QStringLiteral("Failed to read image: %1").arg(path);
    return false;
  }
  canvas = FitToCanvas(image);
  if (canvas.isNull()) {
    error = QStringLiteral("Not enough memory to import image: %1").arg(path);
    return false;
  }
  return true;
}

// An empty list succeeds with no frames. On failure `frames` stays empty, since it is filled only
// after every slot has proved free of errors.
bool LoadImageSequence(const std::vector<SequenceFile>& files, std::vector<std::unique_ptr<Frame>>& frames,
                       QString& error, const std::function<bool(int, int)>& progress) {
  frames.clear();
  // Checking all headers first makes a wrong last file fail before the others have been decoded.
  for (const SequenceFile& f : files)
    if (!CheckSequenceImage(f.path, error)) return false;

  const int total = static_cast<int>(files.size());
  struct Slot {
    QByteArray png;
    QString error;
  };
  // Sized once and never resized while the threads run; each writes only the slot whose index it
  // claimed, so the slots need no lock.
  std::vector<Slot> results(files.size());
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  int finished = 0;
  std::mutex mutex;
  std::condition_variable wake;

  auto work = [&] {
    for (;;) {
      // Tested before an index is claimed: files already under way are finished, but no new one is
      // begun.
      if (stop.load()) return;
      const int i = next.fetch_add(1);
      if (i >= total) return;
      Slot& slot = results[size_t(i)];
      QImage canvas;
      if (ReadSequenceImage(files[size_t(i)].path, canvas, slot.error)) {
        slot.png = EncodePng(canvas);
        if (slot.png.isEmpty()) slot.error = QStringLiteral("Not enough memory to import image: %1").arg(files[size_t(i)].path);
      }
      if (!slot.error.isEmpty()) stop.store(true);  // one bad file ends the import
      {
        // Failed files count as finished too.
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
      }
      wake.notify_one();
    }
  };

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Three files on eight cores get three threads; an empty list still gets one, which returns at
  // once.
  const int workers = std::max(1, std::min(total, static_cast<int>(cores)));
  std::vector<std::thread> threads;
  threads.reserve(size_t(workers));
  for (int t = 0; t < workers; ++t) threads.emplace_back(work);

  const bool cancelled = WaitForWorkers(mutex, wake, finished, total, stop, progress, std::chrono::milliseconds(40));
  // The threads use this function's locals by reference, so they must end before it returns and
  // before the slots are read.
  for (std::thread& t : threads) t.join();
  if (progress) progress(total, total);

  if (cancelled) {
    error = QStringLiteral("Import cancelled.");
    return false;
  }
  // If several files failed, the first in input order is reported, not the first to fail.
  for (const Slot& slot : results) {
    if (!slot.error.isEmpty()) {
      error = slot.error;
      return false;
    }
  }
  frames.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    // A temporary frame turns the number into a time in the UI unit.
    Frame at;
    at.SetFrameNumber(files[i].frame);
    frames.push_back(std::make_unique<Frame>(Frame::FromPng(at.Time(), results[i].png)));
    results[i].png.clear();
  }
  return true;
}

}  // namespace mq
