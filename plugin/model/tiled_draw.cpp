#include "model/tiled_draw.h"

#include <cstdint>
#include <cstring>
#include <deque>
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

// Each distinct table once, whichever settings measured it (the drift comes from the
// target's own round trip, so settings tend to share one), with its powers: passes[k - 1]
// is what k passes do. Deques, so that a table handed out stays where it is.
constexpr std::uint32_t kMostPassesAtOnce = 64;
std::deque<std::deque<Drift>>& DriftTables() {
  static std::deque<std::deque<Drift>> tables;  // main thread only, as painting into canvases is
  return tables;
}

std::uint16_t TableIndex(const Drift& drift);

// The index of the table for these settings, measured with the painter the first time.
std::uint16_t DriftFor(qreal opacity, QPainter::CompositionMode mode) {
  struct Entry {
    qreal opacity;
    QPainter::CompositionMode mode;
    std::uint16_t table;
  };
  static std::vector<Entry> entries;
  for (const Entry& e : entries)
    if (e.opacity == opacity && e.mode == mode) return e.table;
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
  Drift drift;
  const uchar* q = target.constScanLine(0);
  for (int c = 0; c < 256; ++c)
    for (int i = 0; i < 3; ++i) drift.table[i][c] = q[4 * c + i];
  const std::uint16_t index = TableIndex(drift);
  entries.push_back({opacity, mode, index});
  return index;
}

// What `passes` (1 to kMostPassesAtOnce) passes under table `index` do, run together.
const Drift& DriftPasses(std::uint16_t index, std::uint32_t passes) {
  std::deque<Drift>& powers = DriftTables()[index];
  while (powers.size() < passes) {
    const Drift& one = powers.front();
    const Drift& last = powers.back();
    Drift next;
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 256; ++c) next.table[i][c] = one.table[i][last.table[i][c]];
    powers.push_back(next);
  }
  return powers[passes - 1];
}

// Whether drawing with these settings onto a transparent target is a copy: every pixel of
// alpha 2 and above comes out as it went in, one of alpha 0 as zero bytes, and one of alpha
// 1 keeps its alpha while its colour goes through drift table `faint`. Measured once per
// setting with the painter itself, over every straight-alpha pixel; when it does not hold,
// such tiles are painted like any other.
struct CopyRule {
  bool holds = false;
  std::uint16_t faint = 0;
};

std::uint16_t TableIndex(const Drift& drift) {
  auto& tables = DriftTables();
  std::uint16_t index = 0;
  while (index < tables.size() && std::memcmp(&tables[index].front(), &drift, sizeof drift) != 0) ++index;
  if (index == tables.size()) tables.emplace_back(1, drift);
  return index;
}

CopyRule CopyRuleFor(qreal opacity, QPainter::CompositionMode mode) {
  struct Entry {
    qreal opacity;
    QPainter::CompositionMode mode;
    CopyRule rule;
  };
  static std::vector<Entry> entries;  // main thread only, as painting into canvases is
  for (const Entry& e : entries)
    if (e.opacity == opacity && e.mode == mode) return e.rule;
  // Row a holds alpha a; each colour channel takes every value once along a row.
  QImage source(256, 256, QImage::Format_RGBA8888);
  for (int a = 0; a < 256; ++a) {
    uchar* p = source.scanLine(a);
    for (int c = 0; c < 256; ++c, p += 4) {
      p[0] = uchar(c);
      p[1] = uchar(255 - c);
      p[2] = uchar(c ^ 0x55);
      p[3] = uchar(a);
    }
  }
  QImage target(256, 256, QImage::Format_RGBA8888);
  target.fill(Qt::transparent);
  {
    QPainter painter(&target);
    SetUpPainter(painter, opacity, mode);
    painter.drawImage(0, 0, source);
  }
  CopyRule rule;
  rule.holds = std::memcmp(target.constScanLine(0), QByteArray(256 * 4, '\0').constData(), 256 * 4) == 0;
  for (int a = 2; rule.holds && a < 256; ++a)
    rule.holds = std::memcmp(target.constScanLine(a), source.constScanLine(a), 256 * 4) == 0;
  if (rule.holds) {
    Drift faint;
    const uchar* q = target.constScanLine(1);
    for (int c = 0; c < 256; ++c, q += 4) {
      faint.table[0][c] = q[0];
      faint.table[1][255 - c] = q[1];
      faint.table[2][c ^ 0x55] = q[2];
      rule.holds = rule.holds && q[3] == 1;
    }
    if (rule.holds) rule.faint = TableIndex(faint);
  }
  entries.push_back({opacity, mode, rule});
  return rule;
}

// The source's pixels of one tile into the target, alpha-0 ones as zero bytes.
void CopyTile(QImage& image, const QImage& source, int row, int column) {
  uchar* to = image.bits();
  const uchar* from = source.constBits();
  const qsizetype toLine = image.bytesPerLine(), fromLine = source.bytesPerLine();
  for (int y = row * kTileSide; y < (row + 1) * kTileSide; ++y) {
    std::uint32_t words[kTileSide];
    std::memcpy(words, from + y * fromLine + column * kTileSide * 4, sizeof words);
    for (std::uint32_t& w : words) w = (w & kAlphaMask) ? w : 0;
    std::memcpy(to + y * toLine + column * kTileSide * 4, words, sizeof words);
  }
}

// Whether one tile row of 32 pixels holds a pixel of alpha 1: two pixels to a 64-bit word,
// their alpha bytes tested for 1 at once (a byte of (alpha ^ 1) that is zero), branch-free
// so that the compiler can run several words side by side.
bool RowHasAlphaOne(const uchar* line) {
  constexpr std::uint64_t kAlphas = std::uint64_t(kAlphaMask) << 32 | kAlphaMask;
  constexpr std::uint64_t kOnes = std::uint64_t(kAlphaOne) << 32 | kAlphaOne;
  constexpr std::uint64_t kHigh = kOnes << 7;  // the top bit of each alpha byte
  std::uint64_t words[kTileSide / 2];
  std::memcpy(words, line, sizeof words);
  std::uint64_t hit = 0;
  for (std::uint64_t w : words) {
    // Only the alpha bytes are left, each zero where the alpha was 1; subtracting 1 from
    // a zero byte sets its top bit (borrowing past it only from a zero byte below).
    const std::uint64_t v = (w & kAlphas) ^ kOnes;
    hit |= (v - kOnes) & ~v & kHigh;
  }
  return hit != 0;
}

// Applies the drift to the alpha-1 pixels of one tile; false when it has none.
bool DriftTile(QImage& image, int row, int column, const Drift& drift) {
  bool found = false;
  const qsizetype stride = image.bytesPerLine();
  uchar* tile = image.bits() + row * kTileSide * stride + column * kTileSide * 4;
  for (int y = 0; y < kTileSide; ++y) {
    uchar* p = tile + y * stride;
    if (!RowHasAlphaOne(p)) continue;
    found = true;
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
  owed_.reset();  // the tiles owing drift were zeroed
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
  // Where the source is transparent, the painter would only make the alpha-1 pixels drift.
  const TileMask drift = fragile_ & ~sourceTiles;
  // Over a transparent tile, drawing may come down to a copy.
  TileMask paint = sourceTiles, copy;
  CopyRule rule;
  if (IsCanvas(source)) rule = CopyRuleFor(opacity, mode);
  if (rule.holds) {
    copy = sourceTiles & ~occupied_;
    paint &= occupied_;
  }
  // A tile about to be painted pays what it owes first: the painter reads it.
  Settle(image, paint);
  if (paint.any()) {
    QPainter painter(&image);
    SetUpPainter(painter, opacity, mode);
    // One call per rectangle of tiles: a run of tiles in a tile row, grown downwards while
    // the rows below have the same run (a dense layer is then one call).
    TileMask left = paint;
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
  // A copied tile owes what the painter would have done to its alpha-1 pixels.
  ForEachTile(copy, [&](size_t bit) {
    CopyTile(image, source, int(bit) / kTilesPerRow, int(bit) % kTilesPerRow);
    owed_.set(bit);
    owedTable_[bit] = rule.faint;
    owedPasses_[bit] = 1;
  });
  // The tiles that may hold alpha-1 pixels under a transparent source owe that pass until
  // they are next painted or read.
  if (drift.any()) {
    const std::uint16_t table = DriftFor(opacity, mode);
    ForEachTile(drift, [&](size_t bit) {
      if (owed_.test(bit) && (owedTable_[bit] != table || owedPasses_[bit] == kMostPassesAtOnce)) {
        SettleTile(image, bit);
        if (!fragile_.test(bit)) return;
      }
      if (!owed_.test(bit)) {
        owed_.set(bit);
        owedTable_[bit] = table;
        owedPasses_[bit] = 0;
      }
      ++owedPasses_[bit];
    });
  }
  occupied_ |= sourceTiles;
  fragile_ |= sourceTiles;
  changed_ |= sourceTiles | drift;
}

void TiledCanvas::SettleTile(QImage& image, size_t bit) {
  const int row = int(bit) / kTilesPerRow, column = int(bit) % kTilesPerRow;
  fragile_.set(bit, DriftTile(image, row, column, DriftPasses(owedTable_[bit], owedPasses_[bit])));
  owed_.reset(bit);
}

void TiledCanvas::Settle(QImage& image, const TileMask& tiles) {
  const TileMask due = owed_ & tiles;
  if (due.any()) ForEachTile(due, [&](size_t bit) { SettleTile(image, bit); });
}

void TiledCanvas::Settle(QImage& image) {
  if (owed_.any()) Settle(image, owed_);
}

void TiledCanvas::Touched(const QRect& area) {
  const TileMask tiles = TilesOf(area);
  occupied_ |= tiles;
  fragile_ |= tiles;
  changed_ |= tiles;
}

void TiledCanvas::Tint(QImage& image, const QColor& color) {
  if (!IsCanvas(image)) {
    LayerManager::Tint(image, color);
    return;
  }
  Settle(image);
  const uchar r = uchar(color.red()), g = uchar(color.green()), b = uchar(color.blue());
  ForEachTile(occupied_, [&](size_t bit) {
    const int row = int(bit) / kTilesPerRow, column = int(bit) % kTilesPerRow;
    for (int y = row * kTileSide; y < (row + 1) * kTileSide; ++y) {
      uchar* p = image.scanLine(y) + column * kTileSide * 4;
      for (int x = 0; x < kTileSide; ++x, p += 4)
        if (p[3] != 0) {
          p[0] = r;
          p[1] = g;
          p[2] = b;
        }
    }
  });
}

}  // namespace mq
