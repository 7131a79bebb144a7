// Drawing one canvas over another only where it can change a byte, with the same bytes
// as drawing it whole.
//
// Painting a straight-alpha RGBA8888 image goes through premultiplied pixels and back,
// and that round trip is not exact for every target pixel: one of alpha 0 loses its
// colour bytes (the canvases here never hold such a pixel: they start zeroed and every
// painted alpha-0 pixel is stored as zero) and one of alpha 1 drifts a step in its colour
// on every pass, even under a fully transparent source. So where the source is
// transparent, a target tile is left alone only when it holds no alpha-1 pixel; when it
// may, the drift is owed to it from a table of what the painter does to those pixels
// (measured once with the painter itself, for each composition mode and opacity). Owed
// passes add up per tile and are paid in one look at the tile, with the tables of all
// those passes run together, just before the tile is painted again or the image is read:
// a faint tile under ten transparent layers costs one look, not ten. A source tile that
// lands on a transparent tile is copied where the painter, measured once per setting over
// every straight-alpha pixel, leaves such pixels as they are (but alpha 0, stored as
// zero, and alpha 1, whose drift the copy then owes). The state below
// keeps, per target tile, whether anything was drawn there and whether an alpha-1 pixel
// may be there, both on the safe side, and the drift it is owed.
#pragma once

#include <array>
#include <cstdint>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "model/tiles.h"

namespace mq {

class TiledCanvas {
 public:
  // Zeroes the tiles that may hold anything (every tile when the image was written to
  // since the last Seal, or never sealed), then knows the image to be transparent.
  void Clear(QImage& image);
  // Draws `source` over `image` with `mode` and `opacity` wherever the result can differ
  // from the image as it stands: `sourceTiles` must cover every tile of the source with
  // alpha above zero.
  void Draw(QImage& image, const QImage& source, const TileMask& sourceTiles, qreal opacity = 1.0,
            QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
  // Sets every visible pixel's colour in the tiles that may hold anything, keeping its
  // alpha (an image that is not a canvas: every pixel, as LayerManager::Tint).
  void Tint(QImage& image, const QColor& color);
  // Pays every tile's owed drift: the image then holds exactly what drawing every source
  // whole would have left. Before the image is read or written other than through this
  // object (Seal does it too).
  void Settle(QImage& image);
  // After writing to `area` of the image some other way (settled before that write).
  void Touched(const QRect& area);
  // Settles the image and remembers it as it then stands; any later write to it (which
  // changes its cache key) makes the next Clear a full one.
  void Seal(QImage& image) {
    Settle(image);
    key_ = image.cacheKey();
  }
  // Whether the image is still as sealed (so Occupied describes it).
  bool Describes(const QImage& image) const { return key_ != 0 && key_ == image.cacheKey(); }
  // Every tile that may hold a pixel with alpha above zero.
  const TileMask& Occupied() const { return occupied_; }
  // The bounding rectangle of every tile written to since the last Clear (cleared, drawn
  // or touched); empty when the image is as it was before that Clear.
  QRect ChangedArea() const;

 private:
  qint64 key_ = 0;
  TileMask occupied_;
  TileMask fragile_;  // may hold a pixel of alpha 1 (within occupied_)
  TileMask changed_;  // written to since the last Clear
  // Tiles owed drift (within fragile_): that many passes of drift table owedTable_.
  TileMask owed_;
  std::array<std::uint32_t, kTileCount> owedPasses_{};
  std::array<std::uint16_t, kTileCount> owedTable_{};

  void Settle(QImage& image, const TileMask& tiles);
  void SettleTile(QImage& image, size_t bit);
};

}  // namespace mq
