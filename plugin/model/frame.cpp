#include "model/frame.h"

#include <algorithm>
#include <atomic>

#include "core/frame_numbers.h"
#include "model/parallel_for.h"
#include "model/png_codec.h"

namespace mq {

QImage NewCanvas() {
  QImage image(kCanvasSize, kCanvasSize, QImage::Format_RGBA8888);
  if (!image.isNull()) image.fill(Qt::transparent);
  return image;
}

// Truncation toward zero is the rule for frame numbers (-3.5 is -3).
int FrameNumberOf(const MTime& time) { return SaturatedFrameNumber(time.asUnits(MTime::uiUnit())); }

bool FrameNumberOf(const MTime& time, int& out) { return ToFrameNumber(time.asUnits(MTime::uiUnit()), out); }

Frame::Frame(const MTime& time, const QImage& image) : time_(time) { SetImage(image); }

Frame Frame::FromPng(const MTime& time, const QByteArray& png) {
  Frame frame(time);
  frame.png_ = png;
  return frame;
}

namespace {

// One encoding of the blank canvas serves every frame that was never drawn.
const QByteArray& BlankPng() {
  static const QByteArray png = EncodePng(NewCanvas());
  return png;
}

std::atomic<std::uint64_t> useClock{0};

}  // namespace

// A source without pixels passes on its bytes (possibly none); otherwise filling the
// source's cache on the way spares it an encoding when it is compressed too.
Frame::Frame(const Frame& other)
    : time_(other.time_),
      png_(other.image_.isNull() || other.blank_ ? other.png_ : other.Png()),
      tiles_(other.tiles_),
      tilesValid_(other.tilesValid_) {}

Frame& Frame::operator=(const Frame& other) {
  if (this != &other) {
    Frame copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void Frame::SetFrameNumber(int n) { time_ = MTime(n, MTime::uiUnit()); }

const QImage& Frame::Image() {
  lastUse_ = useClock.fetch_add(1, std::memory_order_relaxed) + 1;
  Decode();
  return image_;
}

void Frame::Decode() {
  if (!image_.isNull()) return;
  if (png_.isEmpty() || !DecodePng(png_, image_, kCanvasSize, kCanvasSize)) {
    // Bytes that do not decode to a canvas describe no pixels we can show or keep.
    png_.clear();
    image_ = NewCanvas();
    blank_ = true;
    tiles_ = TileMask();
    tilesValid_ = !image_.isNull();
  }
}

void Frame::DecodeAll(const std::vector<Frame*>& frames) {
  struct Work {
    Frame* frame;
    QImage canvas;  // where its pixels go, if it needs decoding
  };
  std::vector<Work> work;
  for (Frame* f : frames) {
    if (!f || (!f->image_.isNull() && f->tilesValid_)) continue;
    // The canvases are made here, on the calling thread: memory a worker thread allocates
    // comes from that thread's own heap, where a freed canvas lingers unused by the rest.
    const bool decode = f->image_.isNull() && !f->png_.isEmpty();
    work.push_back({f, decode ? QImage(kCanvasSize, kCanvasSize, QImage::Format_RGBA8888) : QImage()});
  }
  auto one = [](Work& w) {
    Frame* f = w.frame;
    if (!w.canvas.isNull() && DecodePngInto(f->png_, w.canvas)) f->image_ = std::move(w.canvas);
    w.canvas = QImage();
    f->Decode();
    if (!f->tilesValid_) {
      f->tiles_ = OccupiedTiles(f->image_);
      f->tilesValid_ = true;
    }
  };
  // A few helpers: each one's decoding buffers stay with it for as long as it runs.
  constexpr int kHelpers = 2;
  ParallelFor(work.size(), std::min(CoreCount(), kHelpers + 1), [&](std::size_t i) { one(work[i]); });
}

QImage& Frame::EditImage() {
  Image();
  png_.clear();
  blank_ = false;
  tilesValid_ = false;
  return image_;
}

const TileMask& Frame::Tiles() {
  if (!tilesValid_) {
    tiles_ = OccupiedTiles(Image());
    tilesValid_ = true;
  }
  return tiles_;
}

QImage Frame::PixelsForEncoding(qint64& key) const {
  key = PixelKey();
  return image_;
}

bool Frame::AdoptPng(qint64 key, const QByteArray& png) {
  if (png.isEmpty() || !NeedsEncoding() || image_.cacheKey() != key) return false;
  png_ = png;
  return true;
}

void Frame::SetImage(const QImage& image) {
  png_.clear();
  blank_ = false;
  tilesValid_ = false;
  if (image.isNull()) {
    image_ = QImage();
    return;
  }
  QImage canvas = image.format() == QImage::Format_RGBA8888
                      ? image
                      : image.convertToFormat(QImage::Format_RGBA8888);
  // The raster engine works on 1024 x 1024 scanlines; a smaller image would be overrun.
  if (canvas.width() != kCanvasSize || canvas.height() != kCanvasSize)
    canvas = canvas.copy(0, 0, kCanvasSize, kCanvasSize);  // outside pixels become 0
  image_ = canvas;
}

QByteArray Frame::Png() const {
  if (png_.isEmpty()) png_ = image_.isNull() || blank_ ? BlankPng() : EncodePng(image_);
  return png_;
}

void Frame::Compress() {
  if (image_.isNull()) return;
  if (blank_) {
    image_ = QImage();
    blank_ = false;
    return;
  }
  Png();
  // Only drop the pixels once they are safely held as PNG.
  if (!png_.isEmpty()) image_ = QImage();
}

bool Frame::ReleaseDecoded() {
  if (image_.isNull() || (png_.isEmpty() && !blank_)) return false;
  image_ = QImage();
  blank_ = false;
  return true;
}

}  // namespace mq
