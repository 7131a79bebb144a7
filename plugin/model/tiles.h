// Canvas tiles: the 1024 x 1024 canvas cut into 32 x 32 squares, 32 to a row. Composition
// skips the tiles of an image that hold nothing visible, so its cost follows the drawn
// area rather than the number of layers times the canvas.
#pragma once

#include <bitset>

#include <QImage>
#include <QRect>

namespace mq {

constexpr int kTileSide = 32;
constexpr int kTilesPerRow = 1024 / kTileSide;
constexpr int kTileCount = kTilesPerRow * kTilesPerRow;

// Bit `row * kTilesPerRow + column` is set for a tile holding at least one pixel whose
// alpha is above zero.
using TileMask = std::bitset<kTileCount>;

inline QRect TileRect(int row, int column) {
  return QRect(column * kTileSide, row * kTileSide, kTileSide, kTileSide);
}

// The tiles of a straight-alpha RGBA8888 image with any alpha above zero (colour bytes
// under alpha 0 do not count: they draw nothing). A null image has none; an image of
// another format or size is taken as covering every tile its rectangle reaches.
TileMask OccupiedTiles(const QImage& image);

// The tiles `rect` reaches (clipped to the canvas).
TileMask TilesOf(const QRect& rect);

// Calls f(bit) for each set bit of `mask`, in increasing order, at a cost that follows the
// set bits rather than the canvas's 1024 tiles where the library can find them so.
template <class F>
void ForEachTile(const TileMask& mask, F f) {
#if defined(__GLIBCXX__)
  for (size_t bit = mask._Find_first(); bit < mask.size(); bit = mask._Find_next(bit)) f(bit);
#else
  for (size_t bit = 0; bit < mask.size(); ++bit)
    if (mask.test(bit)) f(bit);
#endif
}

}  // namespace mq
