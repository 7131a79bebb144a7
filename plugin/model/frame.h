// One drawing at one time: a 1024 x 1024 straight-alpha RGBA8888 canvas that lives
// either decoded, as PNG bytes, or both.
//
// Memory: a decoded canvas costs 4 MiB, so a long frame list must not keep every frame
// it ever showed decoded. The PNG bytes are therefore kept as a cache next to the
// decoded image for as long as the pixels are unmodified ("clean"); any write access
// (EditImage, SetImage) drops them. A clean frame can give its decoded image back at
// any time (ReleaseDecoded) and Image() decodes it again, byte for byte the same, so
// callers never see the difference and a memory budget can trim frames freely.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QImage>

#include <maya/MTime.h>

#include "model/tiles.h"

namespace mq {

constexpr int kCanvasSize = 1024;

// A new canvas: 1024 x 1024, RGBA8888, fully transparent. Null only when out of memory.
QImage NewCanvas();

// Frame number of a time: the time in the UI unit, truncated toward zero; a time beyond
// the int range gives the nearest end of it (see core/frame_numbers.h).
int FrameNumberOf(const MTime& time);
// The same when the time has a frame number of its own; false beyond the int range.
bool FrameNumberOf(const MTime& time, int& out);

class Frame {
 public:
  Frame() = default;
  explicit Frame(const MTime& time) : time_(time) {}
  // A frame that starts decoded with `image` (used by the scene readers).
  Frame(const MTime& time, const QImage& image);
  // A frame that starts compressed with `png` (not checked until decoded).
  static Frame FromPng(const MTime& time, const QByteArray& png);

  // Copies start compressed: the copy holds PNG bytes and no decoded image.
  Frame(const Frame& other);
  Frame& operator=(const Frame& other);
  Frame(Frame&&) noexcept = default;
  Frame& operator=(Frame&&) noexcept = default;
  ~Frame() = default;

  MTime Time() const { return time_; }
  void SetTime(const MTime& time) { time_ = time; }
  int FrameNumber() const { return FrameNumberOf(time_); }
  void SetFrameNumber(int n);

  // The pixels for reading, decoded on first use and then kept. Never null unless out of
  // memory: no PNG gives a transparent canvas, and so do PNG bytes that are damaged or
  // not 1024 x 1024 (those bytes are dropped, since they cannot describe this canvas).
  const QImage& Image();
  // Decodes, several at a time on worker threads, the frames of `frames` that are held
  // only as PNG bytes, and works out their tiles; as calling Image() and Tiles() on each,
  // which then cost nothing. The frames must be distinct and nobody else may touch them
  // until it returns.
  static void DecodeAll(const std::vector<Frame*>& frames);
  // The pixels for writing: as Image(), and the frame is from now on modified (its PNG
  // cache is dropped). The reference is valid until the next call that changes the frame.
  QImage& EditImage();
  // Replaces the pixels; the frame is modified. A null image reads back as transparent;
  // an image of another size is cut or padded (transparent) to the canvas at (0, 0).
  void SetImage(const QImage& image);

  // Makes sure PNG bytes exist, then drops the decoded image. A frame with neither stays
  // so, and so does a blank canvas that was never written to (it reads back the same);
  // if encoding fails the pixels are kept rather than lost.
  void Compress();
  // Drops the decoded image only when it can be had back exactly (the PNG bytes still
  // describe it, or it is a blank canvas never written to); false otherwise.
  bool ReleaseDecoded();

  bool IsDecoded() const { return !image_.isNull(); }
  bool HasPng() const { return !png_.isEmpty(); }
  // PNG bytes of the current pixels: the cache when clean, else a fresh encoding (which
  // is then kept as the cache); a frame never drawn gives the PNG of a blank canvas.
  // Empty only when encoding fails.
  QByteArray Png() const;
  // The raw cache, possibly empty; mainly for tests and diagnostics.
  const QByteArray& CachedPng() const { return png_; }

  // Which tiles of the canvas hold any pixel with alpha above zero. Worked out from the
  // pixels the first time it is asked after they changed, and kept while the frame is
  // released (the pixels it describes come back the same).
  const TileMask& Tiles();

  // For the decoded-canvas budget. Bytes held by the decoded image (0 while compressed).
  qint64 DecodedBytes() const { return image_.isNull() ? 0 : image_.sizeInBytes(); }
  // A stamp of the last Image() call; a larger stamp was read later.
  std::uint64_t LastUse() const { return lastUse_; }
  // True while the pixels exist only decoded (modified since they were last encoded).
  bool NeedsEncoding() const { return !image_.isNull() && png_.isEmpty() && !blank_; }
  // The pixels, shared rather than copied, for encoding on another thread; `key` names
  // exactly these pixels: any write to the frame's image (which detaches it from the
  // shared copy) changes the key.
  QImage PixelsForEncoding(qint64& key) const;
  // The key of the pixels as they stand (0 without a decoded image).
  qint64 PixelKey() const { return image_.isNull() ? 0 : image_.cacheKey(); }
  // Takes `png` as the cache when the frame still needs it and still holds the pixels
  // `key` named; false (nothing changed) otherwise.
  bool AdoptPng(qint64 key, const QByteArray& png);

 private:
  // Decodes the PNG bytes (or makes a blank canvas) when there is no image; touches
  // nothing but this frame.
  void Decode();

  MTime time_;
  QImage image_;        // null while held only as PNG
  bool blank_ = false;  // image_ is a fresh transparent canvas nobody has written to
  // When both exist, png_ encodes image_ exactly. Filling it in never changes what the
  // frame holds, so it may happen on a const frame (copies do it).
  mutable QByteArray png_;
  std::uint64_t lastUse_ = 0;
  TileMask tiles_;
  bool tilesValid_ = false;
};

}  // namespace mq
