#include "model/tiled_draw.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

void SetUpPainter(QPainter& painter, qreal opacity, QPainter::CompositionMode mode) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(mode);
  painter.setOpacity(opacity);
}

// What one pass of the painter under a transparent source does to a pixel of alpha 1:
// byte i of colour channel c becomes table[c][i] (alpha stays 1).
struct Drift {
  uchar table[3][256];
};

const Drift& DriftFor(qreal opacity, QPainter::CompositionMode mode) {
  struct Entry {
    qreal opacity;
    QPainter::CompositionMode mode;
    Drift drift;
  };
  static std::vector<Entry> entries;  // main thread only, as painting into canvases is
  for (const Entry& e : entries)
    if (e.opacity == opacity && e.mode == mode) return e.drift;
  QImage target(256, 1, QImage::Format_RGBA8888);
  uchar* p = target.scanLine(0);
  for (int c = 0; c < 256; ++c) {
    p[4 * c] = p[4 * c + 1] = p[4 * c + 2] = uchar(c);
    p[4 * c + 3] = 1;
  }
  QImage source(256, 1, QImage::Format_RGBA8888);
  source.fill(Qt::transparent);
  {
    QPainter painter(&target);
    SetUpPainter(painter, opacity, mode);
    painter.drawImage(0, 0, source);
  }
  Entry e{opacity, mode, {}};
  const uchar* q = target.constScanLine(0);
  for (int c = 0; c < 256; ++c)
    for (int i = 0; i < 3; ++i) e.drift.table[i][c] = q[4 * c + i];
  entries.push_back(e);
  return entries.back().drift;
}

// Applies the drift to the alpha-1 pixels of one tile; false when it has none.
bool DriftTile(QImage& image, int row, int column, const Drift& drift) {
  bool found = false;
  for (int y = row * kTileSide; y < (row + 1) * kTileSide; ++y) {
    const uchar* line = image.constScanLine(y) + column * kTileSide * 4;
    std::uint32_t words[kTileSide];
    std::memcpy(words, line, sizeof words);
    bool here = false;
    for (std::uint32_t w : words) here |= (w & kAlphaMask) == kAlphaOne;
    if (!here) continue;
    found = true;
    uchar* p = image.scanLine(y) + column * kTileSide * 4;
    for (int x = 0; x < kTileSide; ++x, p += 4)
      if (p[3] == 1) {
        p[0] = drift.table[0][p[0]];
        p[1] = drift.table[1][p[1]];
        p[2] = drift.table[2][p[2]];
      }
  }
  return found;
}

}  // namespace

void TiledCanvas::Clear(QImage& image) {
  if (!Describes(image) || !IsCanvas(image)) {
    image.fill(Qt::transparent);
    changed_.set();
  } else if (occupied_.any()) {
    changed_ = occupied_;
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
  } else {
    changed_.reset();
  }
  occupied_.reset();
  fragile_.reset();
  Seal(image);
}

QRect TiledCanvas::ChangedArea() const {
  QRect area;
  if (changed_.none()) return area;
  for (int row = 0; row < kTilesPerRow; ++row)
    for (int column = 0; column < kTilesPerRow; ++column)
      if (changed_.test(size_t(row * kTilesPerRow + column))) area |= TileRect(row, column);
  return area;
}

void TiledCanvas::Draw(QImage& image, const QImage& source, const TileMask& sourceTiles, qreal opacity,
                       QPainter::CompositionMode mode) {
  if (source.isNull()) return;
  if (!IsCanvas(image)) {
    // Not a canvas the tiles describe: drawn whole, and from now on nothing is known.
    QPainter painter(&image);
    SetUpPainter(painter, opacity, mode);
    painter.drawImage(0, 0, source);
    occupied_.set();
    fragile_.set();
    changed_.set();
    return;
  }
  if (sourceTiles.any()) {
    QPainter painter(&image);
    SetUpPainter(painter, opacity, mode);
    // One call per rectangle of tiles: a run of tiles in a tile row, grown downwards while
    // the rows below have the same run (a dense layer is then one call).
    TileMask left = sourceTiles;
    for (int row = 0; row < kTilesPerRow; ++row)
      for (int column = 0; column < kTilesPerRow;) {
        if (!left.test(size_t(row * kTilesPerRow + column))) {
          ++column;
          continue;
        }
        int end = column + 1;
        while (end < kTilesPerRow && left.test(size_t(row * kTilesPerRow + end))) ++end;
        auto sameRun = [&](int r) {
          for (int c = column; c < end; ++c)
            if (!left.test(size_t(r * kTilesPerRow + c))) return false;
          return (column == 0 || !left.test(size_t(r * kTilesPerRow + column - 1))) &&
                 (end == kTilesPerRow || !left.test(size_t(r * kTilesPerRow + end)));
        };
        int bottom = row + 1;
        while (bottom < kTilesPerRow && sameRun(bottom)) ++bottom;
        for (int r = row; r < bottom; ++r)
          for (int c = column; c < end; ++c) left.reset(size_t(r * kTilesPerRow + c));
        const QRect area(column * kTileSide, row * kTileSide, (end - column) * kTileSide,
                         (bottom - row) * kTileSide);
        painter.drawImage(area.topLeft(), source, area);
        column = end;
      }
  }
  // Where the source is transparent, the painter would only have made its alpha-1 pixels
  // drift; whether a drawn tile now holds any is found out when it next matters.
  const TileMask drift = fragile_ & ~sourceTiles;
  if (drift.any()) {
    const Drift& table = DriftFor(opacity, mode);
    for (int row = 0; row < kTilesPerRow; ++row)
      for (int column = 0; column < kTilesPerRow; ++column) {
        const size_t bit = size_t(row * kTilesPerRow + column);
        if (drift.test(bit)) fragile_.set(bit, DriftTile(image, row, column, table));
      }
  }
  occupied_ |= sourceTiles;
  fragile_ |= sourceTiles;
  changed_ |= sourceTiles | drift;
}

void TiledCanvas::Touched(const QRect& area) {
  const TileMask tiles = TilesOf(area);
  occupied_ |= tiles;
  fragile_ |= tiles;
  changed_ |= tiles;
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
