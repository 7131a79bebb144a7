// Drawing one canvas over another only where it can change a byte, with the same bytes
// as drawing it whole.
//
// Painting a straight-alpha RGBA8888 image goes through premultiplied pixels and back,
// and that round trip is not exact for every target pixel: one of alpha 0 loses its
// colour bytes (the canvases here never hold such a pixel: they start zeroed and every
// painted alpha-0 pixel is stored as zero) and one of alpha 1 drifts a step in its colour
// on every pass, even under a fully transparent source. So where the source is
// transparent, a target tile is left alone only when it holds no alpha-1 pixel; when it
// does, the drift is applied to those pixels from a table of what the painter does to
// them (measured once with the painter itself, for each composition mode and opacity),
// which costs a look at the tile instead of a pass of the painter. The state below keeps,
// per target tile, whether anything was drawn there and whether an alpha-1 pixel may be
// there, both on the safe side.
#pragma once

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
  // After writing to `area` of the image some other way.
  void Touched(const QRect& area);
  // Remembers the image as it now stands; any later write to it (which changes its cache
  // key) makes the next Clear a full one.
  void Seal(const QImage& image) { key_ = image.cacheKey(); }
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
};

// Sets every visible pixel's colour in the given tiles of a straight-alpha RGBA8888
// canvas, keeping its alpha (other formats: the whole image, as LayerManager::Tint).
void TintTiles(QImage& image, const TileMask& tiles, const QColor& color);

}  // namespace mq
