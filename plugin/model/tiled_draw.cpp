#include "model/tiled_draw.h"

#include <cstdint>
#include <cstring>

#include <QtGlobal>

#include "model/layer_manager.h"

namespace mq {
namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr std::uint32_t kAlphaMask = 0xff000000u;
constexpr std::uint32_t kAlphaOne = 0x01000000u;
#else
constexpr std::uint32_t kAlphaMask = 0x000000ffu;
constexpr std::uint32_t kAlphaOne = 0x00000001u;
#endif

bool IsCanvas(const QImage& image) {
  return image.format() == QImage::Format_RGBA8888 && image.width() == kTilesPerRow * kTileSide &&
         image.height() == kTilesPerRow * kTileSide;
}

bool HasAlphaOne(const QImage& image, int row, int column) {
  for (int y = row * kTileSide; y < (row + 1) * kTileSide; ++y) {
    const uchar* p = image.constScanLine(y) + column * kTileSide * 4;
    std::uint32_t words[kTileSide];
    std::memcpy(words, p, sizeof words);
    for (std::uint32_t w : words)
      if ((w & kAlphaMask) == kAlphaOne) return true;
  }
  return false;
}

}  // namespace

void TiledCanvas::Clear(QImage& image) {
  if (!Describes(image) || !IsCanvas(image)) {
    image.fill(Qt::transparent);
  } else if (occupied_.any()) {
    for (int row = 0; row < kTilesPerRow; ++row)
      for (int column = 0; column < kTilesPerRow;) {
        if (!occupied_.test(size_t(row * kTilesPerRow + column))) {
          ++column;
          continue;
        }
        int end = column + 1;
        while (end < kTilesPerRow && occupied_.test(size_t(row * kTilesPerRow + end))) ++end;
        for (int y = row * kTileSide; y < (row + 1) * kTileSide; ++y)
          std::memset(image.scanLine(y) + column * kTileSide * 4, 0, size_t(end - column) * kTileSide * 4);
        column = end;
      }
  }
  occupied_.reset();
  fragile_.reset();
  Seal(image);
}

void TiledCanvas::Draw(QImage& image, const QImage& source, const TileMask& sourceTiles, qreal opacity,
                       QPainter::CompositionMode mode) {
  if (source.isNull()) return;
  const TileMask draw = sourceTiles | fragile_;
  if (draw.none()) return;
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(mode);
  painter.setOpacity(opacity);
  // One call per run of tiles in a tile row: the painter's set-up costs more than a tile.
  for (int row = 0; row < kTilesPerRow; ++row)
    for (int column = 0; column < kTilesPerRow;) {
      if (!draw.test(size_t(row * kTilesPerRow + column))) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < kTilesPerRow && draw.test(size_t(row * kTilesPerRow + end))) ++end;
      const QRect area(column * kTileSide, row * kTileSide, (end - column) * kTileSide, kTileSide);
      painter.drawImage(area.topLeft(), source, area);
      column = end;
    }
  painter.end();
  occupied_ |= sourceTiles;
  if (!IsCanvas(image)) {
    fragile_ = occupied_;
    return;
  }
  for (int row = 0; row < kTilesPerRow; ++row)
    for (int column = 0; column < kTilesPerRow; ++column) {
      const size_t bit = size_t(row * kTilesPerRow + column);
      if (draw.test(bit)) fragile_.set(bit, HasAlphaOne(image, row, column));
    }
}

void TiledCanvas::Touched(const QRect& area) {
  const TileMask tiles = TilesOf(area);
  occupied_ |= tiles;
  fragile_ |= tiles;
}

void TintTiles(QImage& image, const TileMask& tiles, const QColor& color) {
  if (!IsCanvas(image)) {
    LayerManager::Tint(image, color);
    return;
  }
  const uchar r = uchar(color.red()), g = uchar(color.green()), b = uchar(color.blue());
  for (int row = 0; row < kTilesPerRow; ++row)
    for (int column = 0; column < kTilesPerRow; ++column) {
      if (!tiles.test(size_t(row * kTilesPerRow + column))) continue;
      for (int y = row * kTileSide; y < (row + 1) * kTileSide; ++y) {
        uchar* p = image.scanLine(y) + column * kTileSide * 4;
        for (int x = 0; x < kTileSide; ++x, p += 4)
          if (p[3] != 0) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
          }
      }
    }
}

}  // namespace mq
