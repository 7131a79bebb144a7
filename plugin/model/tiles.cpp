#include "model/tiles.h"

#include <cstdint>
#include <cstring>

#include <QtGlobal>

namespace mq {

TileMask OccupiedTiles(const QImage& image) {
  TileMask mask;
  if (image.isNull()) return mask;
  if (image.format() != QImage::Format_RGBA8888 || image.width() != 1024 || image.height() != 1024)
    return TilesOf(image.rect());
  // Alpha is the fourth byte of each pixel: the top byte of a word read in host order on
  // a little-endian machine, the bottom one on a big-endian one.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  constexpr std::uint32_t kAlpha = 0xff000000u;
#else
  constexpr std::uint32_t kAlpha = 0x000000ffu;
#endif
  for (int y = 0; y < 1024; ++y) {
    const int row = y / kTileSide;
    const uchar* line = image.constScanLine(y);
    for (int column = 0; column < kTilesPerRow; ++column) {
      const size_t bit = size_t(row * kTilesPerRow + column);
      if (mask.test(bit)) continue;
      const uchar* p = line + column * kTileSide * 4;
      std::uint32_t words[kTileSide];
      std::memcpy(words, p, sizeof words);
      std::uint32_t any = 0;
      for (std::uint32_t w : words) any |= w;
      if (any & kAlpha) mask.set(bit);
    }
  }
  return mask;
}

TileMask TilesOf(const QRect& rect) {
  TileMask mask;
  const QRect r = rect & QRect(0, 0, 1024, 1024);
  if (r.isEmpty()) return mask;
  for (int row = r.top() / kTileSide; row <= r.bottom() / kTileSide; ++row)
    for (int column = r.left() / kTileSide; column <= r.right() / kTileSide; ++column)
      mask.set(size_t(row * kTilesPerRow + column));
  return mask;
}

}  // namespace mq
