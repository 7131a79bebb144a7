// MUIDrawManager and the software drawing of its drawables onto a view image. The pixel
// rules are written down in docs/host.md ("Viewport 2.0 drawing") so tests can be exact.
// The session's headers come before Qt's, which define "emit".
#include "core/session.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include "ui/vp2.h"

namespace mqhost::ui {

namespace {

using MHWRender::MBlendState;
using MHWRender::MSamplerState;

// Straight-alpha colour in doubles, nominally 0 to 1. Values may leave that range on the way;
// quantize clamps them when a pixel is written.
struct Rgba {
  double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
};

// What 8-bit channel values read as: v / 255, worked out once.
std::array<double, 256> makeUnitValues() {
  std::array<double, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = v / 255.0;
  return t;
}
const std::array<double, 256> kUnit = makeUnitValues();

// ⌊255 v + 0.5⌋ of v clamped to 0..1; the value rounded is never below 0.5, where
// truncation is the floor.
inline int quantize(double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Straight-alpha source over the pixel, on values in 0..1.
inline void blend(QRgb& dst, const Rgba& s) {
  if (s.a <= 0.0) return;
  const double da = kUnit[qAlpha(dst)];
  const double ia = 1.0 - s.a;
  const double oa = s.a + da * ia;
  auto mix = [&](double sc, int dc) { return oa > 0.0 ? (sc * s.a + kUnit[dc] * da * ia) / oa : 0.0; };
  dst = qRgba(quantize(mix(s.r, qRed(dst))), quantize(mix(s.g, qGreen(dst))), quantize(mix(s.b, qBlue(dst))),
              quantize(oa));
}

// The source a drawable lays down: its colour (times the texel) at the image's 8 bits a
// channel, straight ARGB.
inline QRgb sourceOf(const Rgba& s) { return qRgba(quantize(s.r), quantize(s.g), quantize(s.b), quantize(s.a)); }

// An 8-bit straight source over a straight pixel: the blend above on the source's
// values. An opaque source replaces the pixel, and over an opaque pixel the blend is
// ⌊(s a + d (255 − a) + 127) / 255⌋, which is the same value: 255 v + 0.5 of the exact
// result is an odd number of 510ths, never within 1/510 of a whole number, so the
// double precision of the general rule always lands on the same side.
inline void over8(QRgb& dst, QRgb s) {
  const int a = qAlpha(s);
  if (a == 0) return;
  if (a == 255) {
    dst = s;
    return;
  }
  if (qAlpha(dst) == 255) {
    const int ia = 255 - a;
    dst = qRgba((qRed(s) * a + qRed(dst) * ia + 127) / 255, (qGreen(s) * a + qGreen(dst) * ia + 127) / 255,
                (qBlue(s) * a + qBlue(dst) * ia + 127) / 255, 255);
    return;
  }
  blend(dst, {kUnit[qRed(s)], kUnit[qGreen(s)], kUnit[qBlue(s)], kUnit[a]});
}

// How a pixel of the image being drawn on is read and written. Blending works on
// straight 8-bit ARGB: an ARGB32 (or RGB32, always opaque) pixel is that already; on a
// premultiplied image an opaque pixel reads the same either way, any other is taken out
// of premultiplied form for the blend and put back after it.
struct StraightPixels {
  static void over(QRgb& px, QRgb s) { over8(px, s); }
};
struct PremultipliedPixels {
  static void over(QRgb& px, QRgb s) {
    if (qAlpha(s) == 0) return;
    if (qAlpha(px) == 255 || qAlpha(s) == 255) {
      over8(px, s);
      return;
    }
    QRgb straight = qUnpremultiply(px);
    over8(straight, s);
    px = qPremultiply(straight);
  }
};

// ------------------------------------------------------------------------------- sampling

int address(int i, int n, MSamplerState::TextureAddress mode, bool& outside) {
  outside = false;
  switch (mode) {
    case MSamplerState::kTexWrap:
      // The second modulo is for negative i, whose remainder is negative in C++: i = -1, n = 4
      // gives (-1 + 4) % 4 = 3.
      return ((i % n) + n) % n;
    case MSamplerState::kTexMirror: {
      // The pattern repeats every 2n texels, with the edge texel doubled at each fold. For n = 4,
      // i = 4 stays m = 4 and reads texel 3, while i = -1 becomes m = 7 and reads texel 0.
      int m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    case MSamplerState::kTexBorder:
      // The index is still clamped into range, so it can be used for addressing; the flag tells
      // the caller to take the border colour instead.
      if (i < 0 || i >= n) outside = true;
      return std::clamp(i, 0, n - 1);
    case MSamplerState::kTexClamp:
    default:
      return std::clamp(i, 0, n - 1);
  }
}

// Where one pixel column (or row) samples one level: the two texels around it and their
// weights in 256ths, after the address mode (a texel outside under kTexBorder is marked).
// The weight of the second is the distance past the first texel's centre at 8 bits of
// subtexel precision, as graphics hardware filters. Point sampling is one texel at 256.
struct Tap {
  int i0 = 0, i1 = 0;
  bool out0 = false, out1 = false;
  int w0 = 256, w1 = 0;
};

Tap tapOf(double u, int n, bool linear, MSamplerState::TextureAddress mode) {
  Tap t;
  if (!linear) {
    t.i0 = t.i1 = address(static_cast<int>(std::floor(u * n)), n, mode, t.out0);
    t.out1 = t.out0;
    return t;
  }
  const double x = u * n - 0.5;
  const int i = static_cast<int>(std::floor(x));
  t.w1 = static_cast<int>((x - i) * 256.0 + 0.5);
  t.w0 = 256 - t.w1;
  t.i0 = address(i, n, mode, t.out0);
  t.i1 = address(i + 1, n, mode, t.out1);
  return t;
}

// The filtered value of one level, per channel: the four texels (transparent black
// outside) times their weights, in 65536ths of a texel value (0 to 255 * 65536).
inline void filterTexels(const std::uint8_t* t00, const std::uint8_t* t10, const std::uint8_t* t01,
                         const std::uint8_t* t11, int wx0, int wx1, int wy0, int wy1, std::uint32_t* out) {
  for (int c = 0; c < 4; ++c)
    out[c] = static_cast<std::uint32_t>((t00[c] * wx0 + t10[c] * wx1) * wy0 + (t01[c] * wx0 + t11[c] * wx1) * wy1);
}

const std::uint8_t kClearTexel[4] = {0, 0, 0, 0};

// Eight channel values at once, with the compilers' vector extensions.
typedef std::uint8_t U8x8 __attribute__((vector_size(8)));
typedef std::uint16_t U16x8 __attribute__((vector_size(16)));
typedef std::uint16_t U16x4 __attribute__((vector_size(8)));
typedef std::uint32_t U32x4 __attribute__((vector_size(16)));


// The texel value read through the mask and times the colour C (8-bit), at 8 bits: T is
// the value in 2^24ths (0 to 255 * 2^24), and the source ⌊T C / (255 * 2^24) + 1/2⌋.
inline QRgb sourceFromTexel(const std::uint32_t* T, int mask, const int* C) {
  const int bits[4] = {MBlendState::kRedChannel, MBlendState::kGreenChannel, MBlendState::kBlueChannel,
                       MBlendState::kAlphaChannel};
  int v[4];
  for (int c = 0; c < 4; ++c) {
    const std::uint64_t t = (mask & bits[c]) ? T[c] : 255u << 24;
    v[c] = C[c] == 255 ? static_cast<int>((t + (1u << 23)) >> 24)
                       : static_cast<int>((t * C[c] + (255ull << 23)) / (255ull << 24));
  }
  return qRgba(v[0], v[1], v[2], v[3]);
}

// How one filled rectangle samples its texture: the level or levels and their filter,
// fixed for the whole rectangle since it maps onto the view without perspective. Two
// levels are mixed by the fraction of λ at 8 bits: mix 256ths of the second.
struct Sampler {
  const TextureStore* tex = nullptr;
  MSamplerState::TextureAddress address = MSamplerState::kTexClamp;
  int level0 = 0, level1 = 0;
  int mix = 0;  // weight of level1, in 256ths
  bool linear = true;

  Sampler(const TextureStore& t, MSamplerState::TextureFilter filter, MSamplerState::TextureAddress mode,
          double pixelsAcross, double pixelsDown)
      : tex(&t), address(mode) {
    int f = filter == MSamplerState::kAnisotropic ? MSamplerState::kMinMagMipLinear : filter;
    const bool mipLinear = f & 1, magLinear = f & 4, minLinear = f & 16;
    const TextureStore::Level& l0 = t.levels[0];
    const double rho = std::max(l0.width / pixelsAcross, l0.height / pixelsDown);
    const double lambda = std::log2(rho);
    const int last = static_cast<int>(t.levels.size()) - 1;
    if (!(lambda > 0.0)) {
      linear = magLinear;
      return;
    }
    linear = minLinear;
    if (mipLinear) {
      level0 = std::min(static_cast<int>(std::floor(lambda)), last);
      level1 = std::min(level0 + 1, last);
      mix = level1 == level0 ? 0 : static_cast<int>((lambda - level0) * 256.0 + 0.5);
      // A whole weight on either level is that level alone.
      if (mix == 256) level0 = level1;
      if (mix == 0 || mix == 256) mix = 0, level1 = level0;
    } else {
      level0 = level1 = std::clamp(static_cast<int>(std::ceil(lambda + 0.5)) - 1, 0, last);
    }
  }

  // The texel value at (u, v), per channel in 2^24ths.
  void operator()(double u, double v, std::uint32_t* T) const {
    const int levels = mix == 0 ? 1 : 2;
    const int lv[2] = {level0, level1};
    for (int c = 0; c < 4; ++c) T[c] = 0;
    for (int k = 0; k < levels; ++k) {
      const TextureStore::Level& l = tex->levels[lv[k]];
      const Tap tx = tapOf(u, l.width, linear, address), ty = tapOf(v, l.height, linear, address);
      auto at = [&](int i, bool ox, int j, bool oy) {
        return ox || oy ? kClearTexel : &l.rgba[(static_cast<std::size_t>(j) * l.width + i) * 4];
      };
      std::uint32_t L[4];
      filterTexels(at(tx.i0, tx.out0, ty.i0, ty.out0), at(tx.i1, tx.out1, ty.i0, ty.out0),
                   at(tx.i0, tx.out0, ty.i1, ty.out1), at(tx.i1, tx.out1, ty.i1, ty.out1), tx.w0, tx.w1, ty.w0,
                   ty.w1, L);
      const std::uint32_t w = levels == 1 ? 256 : (k == 0 ? 256 - mix : mix);
      for (int c = 0; c < 4; ++c) T[c] += L[c] * w;
    }
  }
};

// ------------------------------------------------------------------------------- coverage

// Visits every pixel whose centre lies in the box given in view coordinates, with that
// centre; the box is clipped to the image.
template <class F>
void forPixels(QImage& img, double minX, double minY, double maxX, double maxY, F&& f) {
  const int w = img.width(), h = img.height();
  // The range is widened by a pixel on each side, so f is also called for centres just outside the
  // box. Callers must do their own exact test, as forRect and paintCircle do.
  const int i0 = std::max(0, static_cast<int>(std::floor(minX - 1))), i1 = std::min(w - 1, static_cast<int>(std::ceil(maxX + 1)));
  // View y up: image row j has its centre at view y = h - j - 0.5.
  const int j0 = std::max(0, static_cast<int>(std::floor(h - maxY - 1))),
            j1 = std::min(h - 1, static_cast<int>(std::ceil(h - minY + 1)));
  for (int j = j0; j <= j1; ++j) {
    // Reading a row as QRgb needs a 32-bit straight ARGB image, which onStraightArgb provides.
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(j));
    // In an image 100 pixels high, row 0 is passed with y = 99.5 and row 99 with y = 0.5.
    for (int i = i0; i <= i1; ++i) f(row[i], i + 0.5, h - j - 0.5);
  }
}

Rgba colourOf(const MColor& c) { return {c.r, c.g, c.b, c.a}; }

// A rectangle with centre (cx, cy), unit axes (rx, ry) across and (ux, uy) along, and
// half sizes hx, hy: covered when -hx < s <= hx and -hy < t <= hy.
template <class F>
void forRect(QImage& img, double cx, double cy, double rx, double ry, double ux, double uy, double hx, double hy, F&& f) {
  // Half extents of the upright box around the turned rectangle. With hx = 3, hy = 1 and up (1,
  // 0), across is (0, -1), giving ex = 1 and ey = 3.
  const double ex = std::abs(rx) * hx + std::abs(ux) * hy, ey = std::abs(ry) * hx + std::abs(uy) * hy;
  forPixels(img, cx - ex, cy - ey, cx + ex, cy + ey, [&](QRgb& px, double x, double y) {
    const double s = (x - cx) * rx + (y - cy) * ry, t = (x - cx) * ux + (y - cy) * uy;
    // One end of each range is open so that two rectangles with the same axes that share an edge
    // do not both paint a pixel whose centre lies on it.
    if (s > -hx && s <= hx && t > -hy && t <= hy) f(px, s, t);
  });
}

template <class Px>
void paintLine(QImage& img, double ax, double ay, double bx, double by, double width, const Rgba& c) {
  double dx = bx - ax, dy = by - ay;
  const double len = std::hypot(dx, dy);
  if (len > 0.0) {
    dx /= len, dy /= len;
  } else {
    dx = 1.0, dy = 0.0;
  }
  // The same pixels whichever way the segment is given: along points to +x (or +y), the
  // normal to +y (or +x).
  if (dx < 0.0 || (dx == 0.0 && dy < 0.0)) std::swap(ax, bx), std::swap(ay, by), dx = -dx, dy = -dy;
  double nx = -dy, ny = dx;
  if (ny < 0.0 || (ny == 0.0 && nx < 0.0)) nx = -nx, ny = -ny;
  const double w = std::max(1.0, width);
  // Square caps: the segment's rectangle reaches w / 2 beyond both ends.
  const double cx = (ax + bx) * 0.5, cy = (ay + by) * 0.5;
  const QRgb source = sourceOf(c);
  forRect(img, cx, cy, dx, dy, nx, ny, len * 0.5 + w * 0.5, w * 0.5, [&](QRgb& px, double, double) { Px::over(px, source); });
}

}  // namespace

// A textured square drawn upright (up (0, 1)) onto an image of one size, and the source
// each of its pixels lays down, kept with the texture: a view redrawn with the same
// square only blends those again, and after an update of the texture samples again just
// the pixels whose texels changed.
//
// s depends on the column alone and t on the row, so each column's and row's taps are
// worked out once; the sums are the general path's, in whole numbers, so the pixels are
// the same. Most of a sketch is clear, and a pixel whose texels all have alpha 0 draws
// nothing: each level knows which runs of texels along a row hold any alpha, so sampling
// a pixel row visits only the columns whose texels lie in such a run of one of the texel
// rows it samples.
struct SquareCache {
  // What the pixels were sampled for.
  double cx = 0, cy = 0, hx = 0, hy = 0;
  int width = 0, height = 0;
  MSamplerState::TextureFilter filter = MSamplerState::kMinMagMipLinear;
  MSamplerState::TextureAddress address = MSamplerState::kTexClamp;
  int mask = 0;
  Rgba colour;
  std::size_t levelCount = 0;
  std::uint64_t synced = 0;  // the texture's serial the pixels were sampled from
  std::uint64_t used = 0;    // when it was last drawn, to keep the latest few

  // Image columns col0 .. col0 + cols - 1 and rows row0 .. row0 + rows - 1.
  int col0 = 0, cols = 0, row0 = 0, rows = 0;
  int levels = 1;
  int level[2] = {0, 0};
  int mix = 0;
  bool linear = true;
  int colour8[4] = {255, 255, 255, 255};
  // A column's taps of one level: the texels' byte offsets in their row (-1: outside,
  // transparent black) and the weights of the first and the second.
  struct Column {
    std::ptrdiff_t o0, o1;
    int w0, w1;
  };
  std::vector<Column> colTaps[2];
  std::vector<Tap> rowTaps[2];
  // For each run of a level, the first and last column with a texel in it; with
  // wrapping or mirroring the columns between need not all touch the run, which only
  // means a few more columns are looked at.
  std::vector<int> runFirst[2], runLast[2];
  // rows x cols sources, straight 8-bit ARGB (alpha 0: nothing drawn), and per row the
  // spans of columns [first, last] that draw something.
  std::vector<QRgb> source;
  std::vector<std::vector<std::pair<int, int>>> drawn;

  bool sameSquare(double x, double y, double sx, double sy, int w, int h, MSamplerState::TextureFilter f,
                  MSamplerState::TextureAddress ad, int m, const Rgba& c, std::size_t n) const {
    return cx == x && cy == y && hx == sx && hy == sy && width == w && height == h && filter == f && address == ad &&
           mask == m && colour.r == c.r && colour.g == c.g && colour.b == c.b && colour.a == c.a && levelCount == n;
  }
};

namespace {

void layOut(SquareCache& q, const Sampler& sample) {
  const int w = q.width, h = q.height;
  std::vector<double> us, vs;
  q.cols = q.rows = 0;
  for (int i = std::max(0, static_cast<int>(std::floor(q.cx - q.hx - 1))); i <= std::min(w - 1, static_cast<int>(std::ceil(q.cx + q.hx + 1))); ++i) {
    const double s = (i + 0.5) - q.cx;
    if (!(s > -q.hx && s <= q.hx)) continue;
    if (us.empty()) q.col0 = i;
    us.push_back((s + q.hx) / (2.0 * q.hx));
  }
  for (int j = std::max(0, static_cast<int>(std::floor(h - q.cy - q.hy - 1))); j <= std::min(h - 1, static_cast<int>(std::ceil(h - q.cy + q.hy + 1))); ++j) {
    const double t = (h - j - 0.5) - q.cy;
    if (!(t > -q.hy && t <= q.hy)) continue;
    if (vs.empty()) q.row0 = j;
    vs.push_back((q.hy - t) / (2.0 * q.hy));
  }
  q.cols = static_cast<int>(us.size());
  q.rows = static_cast<int>(vs.size());
  q.levels = sample.mix == 0 ? 1 : 2;
  q.level[0] = sample.level0;
  q.level[1] = sample.level1;
  q.mix = sample.mix;
  q.linear = sample.linear;
  for (int l = 0; l < 2; ++l) {
    q.colTaps[l].clear();
    q.rowTaps[l].clear();
    q.runFirst[l].clear();
    q.runLast[l].clear();
  }
  for (int l = 0; l < q.levels; ++l) {
    const TextureStore::Level& lv = sample.tex->levels[q.level[l]];
    const int runs = (lv.width + TextureStore::kRunTexels - 1) / TextureStore::kRunTexels;
    q.runFirst[l].assign(runs, q.cols);
    q.runLast[l].assign(runs, -1);
    for (int k = 0; k < q.cols; ++k) {
      const Tap t = tapOf(us[k], lv.width, q.linear, q.address);
      q.colTaps[l].push_back({t.out0 ? -1 : std::ptrdiff_t(t.i0) * 4, t.out1 ? -1 : std::ptrdiff_t(t.i1) * 4, t.w0, t.w1});
      for (int i : {t.out0 ? -1 : t.i0, t.out1 ? -1 : t.i1}) {
        if (i < 0) continue;
        const int r = i / TextureStore::kRunTexels;
        q.runFirst[l][r] = std::min(q.runFirst[l][r], k);
        q.runLast[l][r] = std::max(q.runLast[l][r], k);
      }
    }
    for (double v : vs) q.rowTaps[l].push_back(tapOf(v, lv.height, q.linear, q.address));
  }
  q.source.assign(static_cast<std::size_t>(q.rows) * q.cols, 0);
  q.drawn.assign(q.rows, {});
}

// Samples the sources of columns [k0, k1] of rows [r0, r1] again. Each pixel row first
// filters its two texel rows of each level down the column (over the texels its drawn
// columns read), then each column across: the same sums as the four texels' weights
// taken at once, since every term is a whole number. A row reads only the cache's taps
// and the texture and writes only its own sources and spans, so bands of rows can be
// sampled at once on different threads.
void sampleBand(SquareCache& q, const TextureStore& tex, int k0, int k1, int r0, int r1) {
  const TextureStore::Level* lv[2] = {&tex.levels[q.level[0]], &tex.levels[q.level[1]]};
  const int mask = q.mask;
  const bool skipClear = mask & MBlendState::kAlphaChannel;
  // Only monotonic taps (clamped or bordered) let a span of columns name its texels by its
  // ends; wrapping and mirroring filter the whole row.
  const bool monotonic = q.address == MSamplerState::kTexClamp || q.address == MSamplerState::kTexBorder;
  std::vector<std::pair<int, int>> spans;
  std::vector<std::uint64_t> bits;
  std::vector<std::uint16_t> down[2];
  for (int l = 0; l < q.levels; ++l) down[l].resize(static_cast<std::size_t>(lv[l]->width) * 4);
  const std::uint32_t levelWeight[2] = {q.levels == 1 ? 256u : 256u - q.mix, static_cast<std::uint32_t>(q.mix)};
  // Every channel read through the mask at a colour of 255: the source is the value rounded.
  const bool allWhole = mask == MBlendState::kRGBAChannels && q.colour8[0] == 255 && q.colour8[1] == 255 &&
                        q.colour8[2] == 255 && q.colour8[3] == 255;
  // Each column's taps with the level's weight taken in, a texel outside read as the
  // row's first at weight 0: the same terms, with no test per pixel.
  struct Across {
    std::uint32_t o0, o1, w0, w1;
  };
  std::vector<Across> across[2];
  for (int l = 0; l < q.levels; ++l) {
    across[l].reserve(static_cast<std::size_t>(k1 - k0 + 1));
    for (int k = k0; k <= k1; ++k) {
      const SquareCache::Column& tx = q.colTaps[l][k];
      across[l].push_back({tx.o0 < 0 ? 0u : static_cast<std::uint32_t>(tx.o0),
                           tx.o1 < 0 ? 0u : static_cast<std::uint32_t>(tx.o1),
                           tx.o0 < 0 ? 0u : tx.w0 * levelWeight[l], tx.o1 < 0 ? 0u : tx.w1 * levelWeight[l]});
    }
  }
  // Across the columns of the row's spans, from the values down them.
  auto sumAcross = [&](auto levelCount, QRgb* out) {
    constexpr int levels = decltype(levelCount)::value;
    for (const auto& span : spans) {
      for (int k = span.first; k <= span.second; ++k) {
        // The four channels at once (each sum is at most 255 * 2^24).
        U32x4 sum{};
        for (int l = 0; l < levels; ++l) {
          const Across& tx = across[l][k - k0];
          U16x4 v0, v1;
          std::memcpy(&v0, down[l].data() + tx.o0, 8);
          std::memcpy(&v1, down[l].data() + tx.o1, 8);
          sum += __builtin_convertvector(v0, U32x4) * (U32x4{} + tx.w0) +
                 __builtin_convertvector(v1, U32x4) * (U32x4{} + tx.w1);
        }
        const std::uint32_t r = sum[0], g = sum[1], b = sum[2], a = sum[3];
        // Nothing is drawn where the value's alpha is 0 (most of a sketch).
        if (skipClear && a == 0) continue;
        const std::uint32_t T[4] = {r, g, b, a};
        out[k] = allWhole ? qRgba(int((r + (1u << 23)) >> 24), int((g + (1u << 23)) >> 24),
                                  int((b + (1u << 23)) >> 24), int((a + (1u << 23)) >> 24))
                          : sourceFromTexel(T, mask, q.colour8);
      }
    }
  };
  for (int r = r0; r <= r1; ++r) {
    QRgb* out = &q.source[static_cast<std::size_t>(r) * q.cols];
    std::fill(out + k0, out + k1 + 1, 0u);

    spans.clear();
    if (!skipClear) {
      spans.emplace_back(k0, k1);
    } else {
      for (int l = 0; l < q.levels; ++l) {
        const Tap& ty = q.rowTaps[l][r];
        const int words = lv[l]->runWords;
        bits.assign(words, 0);
        if (!ty.out0 && ty.w0)
          for (int w = 0; w < words; ++w) bits[w] |= lv[l]->runRow(ty.i0)[w];
        if (!ty.out1 && ty.w1)
          for (int w = 0; w < words; ++w) bits[w] |= lv[l]->runRow(ty.i1)[w];
        for (int w = 0; w < words; ++w)
          for (std::uint64_t b = bits[w]; b; b &= b - 1) {
            const int run = w * 64 + __builtin_ctzll(b);
            const int first = std::max(k0, q.runFirst[l][run]), last = std::min(k1, q.runLast[l][run]);
            if (first <= last) spans.emplace_back(first, last);
          }
      }
      if (spans.empty()) goto drawnSpans;
      std::sort(spans.begin(), spans.end());
      std::size_t merged = 0;
      for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first <= spans[merged].second + 1)
          spans[merged].second = std::max(spans[merged].second, spans[i].second);
        else
          spans[++merged] = spans[i];
      }
      spans.resize(merged + 1);
    }

    // Down the columns: each texel of the level's two rows times its row weight.
    for (int l = 0; l < q.levels; ++l) {
      const Tap& ty = q.rowTaps[l][r];
      const std::size_t stride = static_cast<std::size_t>(lv[l]->width) * 4;
      const std::uint8_t* a = ty.out0 ? nullptr : &lv[l]->rgba[ty.i0 * stride];
      const std::uint8_t* b = ty.out1 ? nullptr : &lv[l]->rgba[ty.i1 * stride];
      const unsigned wa = a ? ty.w0 : 0, wb = b ? ty.w1 : 0;
      if (!a) a = b;
      if (!b) b = a;
      std::uint16_t* d = down[l].data();
      auto fill = [&](std::ptrdiff_t from, std::ptrdiff_t to) {  // byte offsets, to excluded
        if (!a) {
          std::fill(d + from, d + to, std::uint16_t(0));
          return;
        }
        // Eight channels at a time (each product fits 16 bits: at most 255 * 256).
        std::ptrdiff_t i = from;
        const U16x8 va = U16x8{} + static_cast<std::uint16_t>(wa), vb = U16x8{} + static_cast<std::uint16_t>(wb);
        for (; i + 8 <= to; i += 8) {
          U8x8 pa, pb;
          std::memcpy(&pa, a + i, 8);
          std::memcpy(&pb, b + i, 8);
          const U16x8 v = __builtin_convertvector(pa, U16x8) * va + __builtin_convertvector(pb, U16x8) * vb;
          std::memcpy(d + i, &v, 16);
        }
        for (; i < to; ++i) d[i] = static_cast<std::uint16_t>(a[i] * wa + b[i] * wb);
      };
      if (!monotonic) {
        fill(0, static_cast<std::ptrdiff_t>(stride));
        continue;
      }
      std::ptrdiff_t done = 0;
      for (const auto& span : spans) {
        const SquareCache::Column& first = q.colTaps[l][span.first];
        const SquareCache::Column& last = q.colTaps[l][span.second];
        const std::ptrdiff_t start = first.o0 >= 0 ? first.o0 : first.o1 >= 0 ? first.o1 : std::ptrdiff_t(stride);
        const std::ptrdiff_t from = std::max(done, start);
        const std::ptrdiff_t to = std::max(last.o0, last.o1) + 4;
        if (from < to) fill(from, to);
        done = std::max(done, to);
      }
    }

    if (q.levels == 1)
      sumAcross(std::integral_constant<int, 1>(), out);
    else
      sumAcross(std::integral_constant<int, 2>(), out);

  drawnSpans:
    // The row's drawn spans: those kept from before outside [k0, k1], and inside it what
    // was sampled now (only the visited spans can hold anything).
    std::vector<std::pair<int, int>>& d = q.drawn[r];
    std::vector<std::pair<int, int>> kept;
    kept.swap(d);
    auto add = [&](int k) {
      if (!d.empty() && d.back().second == k - 1)
        d.back().second = k;
      else
        d.emplace_back(k, k);
    };
    for (const auto& span : kept)
      for (int k = span.first; k <= std::min(span.second, k0 - 1); ++k) add(k);
    for (const auto& span : spans)
      for (int k = span.first; k <= span.second; ++k)
        if (qAlpha(out[k])) add(k);
    for (const auto& span : kept)
      for (int k = std::max(span.first, k1 + 1); k <= span.second; ++k) add(k);
  }
}

// Runs work(0) .. work(n - 1), each once, on the calling thread and up to helpers of
// Qt's global pool at once, and returns when all have run. The calling thread takes
// items too, so the work is done even when the pool's threads are all busy (or it is
// itself one of them); a helper that starts after the last item was taken finds nothing
// to do and touches only the shared count, never the caller's (by then gone) frame.
void inParallel(int n, int helpers, const std::function<void(int)>& work) {
  struct Job {
    explicit Job(int count, const std::function<void(int)>& w) : n(count), work(&w) {}
    const int n;
    const std::function<void(int)>* work;
    std::atomic<int> next{0};
    std::mutex m;
    std::condition_variable cv;
    int done = 0;  // items finished, under m
  };
  auto job = std::make_shared<Job>(n, work);
  auto run = [job] {
    for (int i; (i = job->next.fetch_add(1)) < job->n;) {
      (*job->work)(i);
      std::lock_guard<std::mutex> lock(job->m);
      if (++job->done == job->n) job->cv.notify_all();
    }
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  for (int h = 0; h < helpers; ++h) pool->start(QRunnable::create(run));
  run();
  std::unique_lock<std::mutex> lock(job->m);
  job->cv.wait(lock, [&] { return job->done == job->n; });
}

// Calls work(from, to) on bands of rows [r0, r1] that together take in each row once:
// with many pixels (cols a row) on several threads, with few on this thread alone, where
// handing them out would cost more than it saves. A few bands a thread, so that a thread
// done early (the clear rows of a sketch) takes another.
template <class F>
void inBands(int r0, int r1, int cols, F&& work) {
  constexpr long kPixelsPerBand = 16384;
  static const int threads = std::clamp(QThread::idealThreadCount(), 1, 16);
  const int rows = r1 - r0 + 1;
  const long pixels = static_cast<long>(rows) * cols;
  const int bands = static_cast<int>(std::min<long>({static_cast<long>(rows), pixels / kPixelsPerBand, 4L * threads}));
  if (threads == 1 || bands < 2) {
    if (rows > 0) work(r0, r1);
    return;
  }
  inParallel(bands, std::min(threads, bands) - 1, [&](int b) {
    const int from = r0 + static_cast<int>(static_cast<long>(rows) * b / bands);
    const int to = r0 + static_cast<int>(static_cast<long>(rows) * (b + 1) / bands) - 1;
    if (from <= to) work(from, to);
  });
}

// Samples columns [k0, k1] of rows [r0, r1] again; the pixels are the same however the
// rows are shared out.
void sampleSources(SquareCache& q, const TextureStore& tex, int k0, int k1, int r0, int r1) {
  inBands(r0, r1, k1 - k0 + 1, [&](int from, int to) { sampleBand(q, tex, k0, k1, from, to); });
}

// The columns and rows whose taps of the square's levels read texels one change of the
// texture touched, widened to take them in.
void widenBy(const SquareCache& q, const TextureStore::Change& change, int& k0, int& k1, int& r0, int& r1) {
  for (int l = 0; l < q.levels; ++l) {
    if (q.level[l] >= static_cast<int>(change.levels.size())) continue;
    const TextureStore::Area& a = change.levels[q.level[l]];
    auto in = [](int i, bool out, int lo, int hi) { return !out && i >= lo && i < hi; };
    int c0 = q.cols, c1 = -1, s0 = q.rows, s1 = -1;
    for (int k = 0; k < q.cols; ++k) {
      const SquareCache::Column& t = q.colTaps[l][k];
      if (in(int(t.o0 / 4), t.o0 < 0, a.x0, a.x1) || in(int(t.o1 / 4), t.o1 < 0, a.x0, a.x1)) c0 = std::min(c0, k), c1 = k;
    }
    if (c1 < 0) continue;
    for (int r = 0; r < q.rows; ++r) {
      const Tap& t = q.rowTaps[l][r];
      if (in(t.i0, t.out0, a.y0, a.y1) || in(t.i1, t.out1, a.y0, a.y1)) s0 = std::min(s0, r), s1 = r;
    }
    if (s1 < 0) continue;
    k0 = std::min(k0, c0), k1 = std::max(k1, c1), r0 = std::min(r0, s0), r1 = std::max(r1, s1);
  }
}

// The square's cache brought up to date with the texture: made (or remade) whole when
// the square is new or the texture changed more than its log remembers, else sampled
// again where the texture changed since.
SquareCache& squareFor(const TextureStore& tex, const Sampler& sample, double cx, double cy, double hx, double hy,
                       int w, int h, MSamplerState::TextureFilter filter, const Rgba& c, int mask) {
  constexpr std::size_t kKept = 4;  // a few views, or sizes, drawing one texture
  static std::uint64_t clock = 0;
  SquareCache* q = nullptr;
  for (const auto& e : tex.squares)
    if (e->sameSquare(cx, cy, hx, hy, w, h, filter, sample.address, mask, c, tex.levels.size())) q = e.get();
  if (q) {
    q->used = ++clock;
    if (q->synced == tex.serial) return *q;
    const bool logged = !tex.changes.empty() && tex.changes.front().serial <= q->synced + 1;
    if (logged) {
      int k0 = q->cols, k1 = -1, r0 = q->rows, r1 = -1;
      for (const TextureStore::Change& change : tex.changes)
        if (change.serial > q->synced) widenBy(*q, change, k0, k1, r0, r1);
      if (k0 <= k1 && r0 <= r1) sampleSources(*q, tex, k0, k1, r0, r1);
      q->synced = tex.serial;
      return *q;
    }
  } else {
    if (tex.squares.size() >= kKept) {
      auto oldest = std::min_element(tex.squares.begin(), tex.squares.end(),
                                     [](const auto& a, const auto& b) { return a->used < b->used; });
      tex.squares.erase(oldest);
    }
    tex.squares.push_back(std::make_shared<SquareCache>());
    q = tex.squares.back().get();
    q->cx = cx, q->cy = cy, q->hx = hx, q->hy = hy, q->width = w, q->height = h;
    q->filter = filter, q->address = sample.address, q->mask = mask, q->colour = c;
    q->colour8[0] = quantize(c.r), q->colour8[1] = quantize(c.g), q->colour8[2] = quantize(c.b);
    q->colour8[3] = quantize(c.a);
    q->levelCount = tex.levels.size();
    q->used = ++clock;
  }
  layOut(*q, sample);
  if (q->cols > 0 && q->rows > 0) sampleSources(*q, tex, 0, q->cols - 1, 0, q->rows - 1);
  q->synced = tex.serial;
  return *q;
}

template <class Px>
void paintUprightTextured(QImage& img, const TextureStore& tex, double cx, double cy, double hx, double hy,
                          const Sampler& sample, MSamplerState::TextureFilter filter, const Rgba& c, int mask) {
  // Every sample would be drawn at alpha 0, which changes nothing.
  if (quantize(c.a) == 0) return;
  const SquareCache& q = squareFor(tex, sample, cx, cy, hx, hy, img.width(), img.height(), filter, c, mask);
  // Detached here, once: the bands below only write their own rows through the pointer.
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  inBands(0, q.rows - 1, q.cols, [&](int from, int to) {
    for (int r = from; r <= to; ++r) {
      QRgb* line = reinterpret_cast<QRgb*>(bits + (q.row0 + r) * stride) + q.col0;
      const QRgb* source = &q.source[static_cast<std::size_t>(r) * q.cols];
      for (const auto& span : q.drawn[r])
        for (int k = span.first; k <= span.second; ++k) Px::over(line[k], source[k]);
    }
  });
}

template <class Px>
void paintRect(const Drawable& d, QImage& img) {
  double ux = d.up.x, uy = d.up.y;
  const double ul = std::hypot(ux, uy);
  if (ul > 0.0) {
    ux /= ul, uy /= ul;
  } else {
    ux = 0.0, uy = 1.0;
  }
  const double rx = uy, ry = -ux;  // up turned a quarter clockwise
  const double hx = std::abs(d.scaleX), hy = std::abs(d.scaleY);
  const Rgba c = colourOf(d.color);
  if (!d.filled) {
    const double px[4] = {-hx, hx, hx, -hx}, py[4] = {-hy, -hy, hy, hy};
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) % 4;
      paintLine<Px>(img, d.a.x + px[k] * rx + py[k] * ux, d.a.y + px[k] * ry + py[k] * uy,
                    d.a.x + px[n] * rx + py[n] * ux, d.a.y + px[n] * ry + py[n] * uy, d.lineWidth, c);
    }
    return;
  }
  if (hx <= 0.0 || hy <= 0.0) return;
  if (!d.texture || d.texture->levels.empty()) {
    const QRgb source = sourceOf(c);
    forRect(img, d.a.x, d.a.y, rx, ry, ux, uy, hx, hy, [&](QRgb& px, double, double) { Px::over(px, source); });
    return;
  }
  const Sampler sample(*d.texture, d.filter, d.address, 2.0 * hx, 2.0 * hy);
  const int mask = d.mask;
  if (ux == 0.0 && uy == 1.0) {
    paintUprightTextured<Px>(img, *d.texture, d.a.x, d.a.y, hx, hy, sample, d.filter, c, mask);
    return;
  }
  const int colour8[4] = {quantize(c.r), quantize(c.g), quantize(c.b), quantize(c.a)};
  forRect(img, d.a.x, d.a.y, rx, ry, ux, uy, hx, hy, [&](QRgb& px, double s, double t) {
    // The image's top row at the top: v runs down from the rectangle's top edge.
    std::uint32_t T[4];
    sample((s + hx) / (2.0 * hx), (hy - t) / (2.0 * hy), T);
    Px::over(px, sourceFromTexel(T, mask, colour8));
  });
}

template <class Px>
void paintCircle(const Drawable& d, QImage& img) {
  const double r = std::abs(d.radius), w = std::max(1.0, static_cast<double>(d.lineWidth));
  const double outer = d.filled ? r : r + w * 0.5, inner = d.filled ? -1.0 : r - w * 0.5;
  const QRgb c = sourceOf(colourOf(d.color));
  forPixels(img, d.a.x - outer, d.a.y - outer, d.a.x + outer, d.a.y + outer, [&](QRgb& px, double x, double y) {
    const double dist = std::hypot(x - d.a.x, y - d.a.y);
    if (dist > inner && dist <= outer) Px::over(px, c);
  });
}

QFont fontOf(const Drawable& d) {
  QFont f;
  // Sized in pixels rather than points, so the text does not depend on the image's resolution
  // setting. Qt needs a positive size, so 0 becomes 1.
  f.setPixelSize(static_cast<int>(std::max(1u, d.fontSize)));
  return f;
}

// Text goes through QPainter, always onto a straight ARGB32 image (see paintOnto).
void paintText(const Drawable& d, QImage& img) {
  const QFont font = fontOf(d);
  const QFontMetricsF fm(font);
  const double width = fm.horizontalAdvance(d.text);
  double left = d.a.x;
  if (d.alignment == MHWRender::MUIDrawManager::kCenter) left -= width * 0.5;
  if (d.alignment == MHWRender::MUIDrawManager::kRight) left -= width;
  if (d.hasBackground && d.backgroundWidth > 0 && d.backgroundHeight > 0) {
    // The box is centred on the text: across on its advance, up on its ascent and descent.
    const double cx = left + width * 0.5, cy = d.a.y + (fm.ascent() - fm.descent()) * 0.5;
    const QRgb bg = sourceOf(colourOf(d.backgroundColor));
    forRect(img, cx, cy, 1.0, 0.0, 0.0, 1.0, d.backgroundWidth * 0.5, d.backgroundHeight * 0.5,
            [&](QRgb& px, double, double) { over8(px, bg); });
  }
  if (d.text.isEmpty()) return;
  QPainter p(&img);
  p.setFont(font);
  p.setPen(QColor::fromRgbF(std::clamp(static_cast<double>(d.color.r), 0.0, 1.0),
                            std::clamp(static_cast<double>(d.color.g), 0.0, 1.0),
                            std::clamp(static_cast<double>(d.color.b), 0.0, 1.0),
                            std::clamp(static_cast<double>(d.color.a), 0.0, 1.0)));
  // The baseline runs through the position.
  p.drawText(QPointF(left, img.height() - d.a.y), d.text);
}

template <class Px>
void paintInto(const Drawable& d, QImage& img) {
  switch (d.kind) {
    case Drawable::Rect:
      paintRect<Px>(d, img);
      break;
    case Drawable::Line:
      paintLine<Px>(img, d.a.x, d.a.y, d.b.x, d.b.y, d.lineWidth, colourOf(d.color));
      break;
    case Drawable::Circle:
      paintCircle<Px>(d, img);
      break;
    case Drawable::Text:
      break;
  }
}

// Blending is done on straight 8-bit ARGB. ARGB32, RGB32 and premultiplied ARGB32 images
// (the views' own) are drawn on in place, pixel by pixel. Other formats are converted to
// straight ARGB32 and back around the whole list, and so is text on the in-place formats
// but straight ARGB32, since QPainter draws it.
void paintOnto(const Drawable* first, const Drawable* last, QImage& image) {
  if (image.isNull()) return;
  const QImage::Format format = image.format();
  auto onStraight = [](const Drawable& d, QImage& img) {
    d.kind == Drawable::Text ? paintText(d, img) : paintInto<StraightPixels>(d, img);
  };
  if (format != QImage::Format_ARGB32 && format != QImage::Format_RGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    QImage work = image.convertToFormat(QImage::Format_ARGB32);
    for (const Drawable* d = first; d != last; ++d) onStraight(*d, work);
    image = work.convertToFormat(format);
    return;
  }
  for (const Drawable* d = first; d != last; ++d) {
    if (format == QImage::Format_ARGB32) {
      onStraight(*d, image);
    } else if (d->kind == Drawable::Text) {
      QImage work = image.convertToFormat(QImage::Format_ARGB32);
      paintText(*d, work);
      image = work.convertToFormat(format);
    } else if (format == QImage::Format_ARGB32_Premultiplied) {
      paintInto<PremultipliedPixels>(*d, image);
    } else {
      paintInto<StraightPixels>(*d, image);
    }
  }
}

// What an MUIDrawManager's list_ points to. Setters change state, and the drawing calls copy it
// into items, so later setters do not affect drawables already queued.
struct DrawList {
  std::vector<Drawable> items;
  Drawable state;      // the drawing state the next drawable takes
  bool open = false;   // inside beginDrawable ... endDrawable
};

}  // namespace

void paintDrawable(const Drawable& d, QImage& image) { paintOnto(&d, &d + 1, image); }

// ---------------------------------------------------------------------------------------
// Drawables

Drawables::Drawables() : manager_(Vp2Access::newManager()) {}
// The manager belongs to this object, so references from manager() and items() end with it.
Drawables::~Drawables() { Vp2Access::deleteManager(manager_); }

const std::vector<Drawable>& Drawables::items() const { return Vp2Access::list(*manager_); }

void Drawables::paint(QImage& image) const {
  const std::vector<Drawable>& list = items();
  if (!list.empty()) paintOnto(list.data(), list.data() + list.size(), image);
}

// Empties the queue but keeps the drawing state and the open flag, so a beginDrawable in progress
// stays in effect.
void Drawables::clear() { Vp2Access::list(*manager_).clear(); }

// Defined here because DrawList is local to this source. The reference is to the live queue, and
// queuing more can move its elements.
std::vector<Drawable>& Vp2Access::list(MHWRender::MUIDrawManager& m) { return static_cast<DrawList*>(m.list_)->items; }
const std::vector<Drawable>& Vp2Access::list(const MHWRender::MUIDrawManager& m) {
  return static_cast<const DrawList*>(m.list_)->items;
}

}  // namespace mqhost::ui

using mqhost::ui::Drawable;
using mqhost::ui::DrawList;
using mqhost::ui::Vp2State;

OPENMAYA_MAJOR_NAMESPACE_OPEN
namespace MHWRender {

MUIDrawManager::MUIDrawManager() : list_(new DrawList()) {}
// The cast back is needed: deleting through a void pointer would not run DrawList's destructor and
// free the queued items.
MUIDrawManager::~MUIDrawManager() { delete static_cast<DrawList*>(list_); }

void MUIDrawManager::beginDrawable(Selectability selectability, unsigned int selectionName) {
  DrawList& l = *static_cast<DrawList*>(list_);
  // Every drawable starts from the default state.
  l.state = Drawable();
  // Set after the reset, which would otherwise wipe them. For the same reason, a colour or texture
  // set before beginDrawable is lost.
  l.state.selectability = selectability;
  l.state.selectionName = selectionName;
  l.open = true;
}

// Queued items stay for painting. Drawing calls made from here until the next beginDrawable are
// ignored.
void MUIDrawManager::endDrawable() { static_cast<DrawList*>(list_)->open = false; }

void MUIDrawManager::setColor(const MColor& color) { static_cast<DrawList*>(list_)->state.color = color; }
void MUIDrawManager::setLineWidth(float value) { static_cast<DrawList*>(list_)->state.lineWidth = value; }
void MUIDrawManager::setFontSize(unsigned int fontSize) { static_cast<DrawList*>(list_)->state.fontSize = fontSize; }

void MUIDrawManager::setTexture(MTexture* texture) {
  // A texture the manager no longer holds (released already) draws as no texture rather
  // than reading freed memory.
  mqhost::Session* s = mqhost::Session::currentOrNull();
  const bool held = texture && s && s->vp2().holds(texture);
  // The drawable shares the pixel store instead of keeping the MTexture pointer, so painting does
  // not need to touch the texture object. A null texture switches texturing off.
  static_cast<DrawList*>(list_)->state.texture = held ? Vp2State::storeOf(texture) : nullptr;
}

MStatus MUIDrawManager::setTextureSampler(MSamplerState::TextureFilter filter, MSamplerState::TextureAddress address) {
  // The accepted values are listed one by one because Sampler reads the number as bit flags, and
  // an arbitrary number would still be taken for some filter.
  switch (filter) {
    case MSamplerState::kMinMagMipPoint:
    case MSamplerState::kMinMagPoint_MipLinear:
    case MSamplerState::kMinPoint_MagLinear_MipPoint:
    case MSamplerState::kMinPoint_MagMipLinear:
    case MSamplerState::kMinLinear_MagMipPoint:
    case MSamplerState::kMinLinear_MagPoint_MipLinear:
    case MSamplerState::kMinMagLinear_MipPoint:
    case MSamplerState::kMinMagMipLinear:
    case MSamplerState::kAnisotropic:
      break;
    default:
      return MS::kInvalidParameter;
  }
  // Relies on kTexWrap and kTexBorder being the lowest and highest address modes. Both checks come
  // before the writes, so a refused call leaves the state unchanged.
  if (address < MSamplerState::kTexWrap || address > MSamplerState::kTexBorder) return MS::kInvalidParameter;
  DrawList& l = *static_cast<DrawList*>(list_);
  l.state.filter = filter;
  l.state.address = address;
  return MS::kSuccess;
}

MStatus MUIDrawManager::setTextureMask(MBlendState::ChannelMask mask) {
  // Any combination of channel bits is accepted, including none, in which case the texture has no
  // influence and the rectangle is drawn in its plain colour.
  if (static_cast<int>(mask) < 0 || static_cast<int>(mask) > MBlendState::kRGBAChannels) return MS::kInvalidParameter;
  static_cast<DrawList*>(list_)->state.mask = mask;
  return MS::kSuccess;
}

void MUIDrawManager::rect2d(const MPoint& center, const MVector& up, double scaleX, double scaleY, bool filled) {
  DrawList& l = *static_cast<DrawList*>(list_);
  // Outside beginDrawable and endDrawable the call is dropped without an error, as in the other
  // drawing calls.
  if (!l.open) return;
  Drawable d = l.state;
  d.kind = Drawable::Rect;
  d.a = center;
  // Stored as given; paintRect normalises it and handles a zero vector.
  d.up = up;
  d.scaleX = scaleX;
  d.scaleY = scaleY;
  d.filled = filled;
  l.items.push_back(std::move(d));
}

void MUIDrawManager::line2d(const MPoint& startPoint, const MPoint& endPoint) {
  DrawList& l = *static_cast<DrawList*>(list_);
  if (!l.open) return;
  Drawable d = l.state;
  d.kind = Drawable::Line;
  // Lines do not sample a texture, so the copy lets go of the pixels. The state keeps them for
  // later rectangles.
  d.texture.reset();
  d.a = startPoint;
  d.b = endPoint;
  l.items.push_back(std::move(d));
}

void MUIDrawManager::circle2d(const MPoint& center, double radius, bool filled) {
  DrawList& l = *static_cast<DrawList*>(list_);
  if (!l.open) return;
  Drawable d = l.state;
  d.kind = Drawable::Circle;
  d.texture.reset();
  d.a = center;
  // The sign is dropped when painting, so -5 draws the same circle as 5.
  d.radius = radius;
  d.filled = filled;
  l.items.push_back(std::move(d));
}

// The last parameter is unnamed and has no effect here.
void MUIDrawManager::text2d(const MPoint& position, const MString& text, TextAlignment alignment,
                            const int* backgroundSize, const MColor* backgroundColor, bool) {
  DrawList& l = *static_cast<DrawList*>(list_);
  if (!l.open) return;
  Drawable d = l.state;
  d.kind = Drawable::Text;
  d.texture.reset();
  d.a = position;
  d.text = QString::fromUtf8(text.asChar(), static_cast<int>(text.length()));
  d.alignment = alignment;
  // Both pointers are needed for a box; with either one null the text has none. backgroundSize
  // must point to two integers, width then height, which are copied along with the colour, so the
  // caller's data need not outlive the call.
  if (backgroundSize && backgroundColor) {
    d.hasBackground = true;
    d.backgroundWidth = backgroundSize[0];
    d.backgroundHeight = backgroundSize[1];
    d.backgroundColor = *backgroundColor;
  }
  l.items.push_back(std::move(d));
}

}  // namespace MHWRender
OPENMAYA_NAMESPACE_CLOSE
