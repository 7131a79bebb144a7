// MUIDrawManager and the software drawing of its drawables onto a view image. The pixel
// rules are written down in docs/host.md ("Viewport 2.0 drawing") so tests can be exact.
// The session's headers come before Qt's, which define "emit".
#include "core/session.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "ui/vp2.h"

namespace mqhost::ui {

namespace {

using MHWRender::MBlendState;
using MHWRender::MSamplerState;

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

// Straight-alpha source over the pixel.
inline void blend(QRgb& dst, const Rgba& s) {
  if (s.a <= 0.0) return;
  const double da = kUnit[qAlpha(dst)];
  const double ia = 1.0 - s.a;
  const double oa = s.a + da * ia;
  // Dividing by an out alpha of exactly 1 (the usual case on an opaque image) changes
  // nothing and is left out.
  auto mix = [&](double sc, int dc) {
    if (!(oa > 0.0)) return 0.0;
    const double n = sc * s.a + kUnit[dc] * da * ia;
    return oa == 1.0 ? n : n / oa;
  };
  dst = qRgba(quantize(mix(s.r, qRed(dst))), quantize(mix(s.g, qGreen(dst))), quantize(mix(s.b, qBlue(dst))),
              quantize(oa));
}

// How a pixel of the image being drawn on is read and written. Blending works on
// straight 8-bit ARGB: an ARGB32 (or RGB32, always opaque) pixel is that already; on a
// premultiplied image an opaque pixel reads the same either way, any other is taken out
// of premultiplied form for the blend and put back after it.
struct StraightPixels {
  static void over(QRgb& px, const Rgba& s) { blend(px, s); }
};
struct PremultipliedPixels {
  static void over(QRgb& px, const Rgba& s) {
    if (qAlpha(px) == 255) {
      blend(px, s);
      return;
    }
    QRgb straight = qUnpremultiply(px);
    blend(straight, s);
    px = qPremultiply(straight);
  }
};

// ------------------------------------------------------------------------------- sampling

int address(int i, int n, MSamplerState::TextureAddress mode, bool& outside) {
  outside = false;
  switch (mode) {
    case MSamplerState::kTexWrap:
      return ((i % n) + n) % n;
    case MSamplerState::kTexMirror: {
      int m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    case MSamplerState::kTexBorder:
      if (i < 0 || i >= n) outside = true;
      return std::clamp(i, 0, n - 1);
    case MSamplerState::kTexClamp:
    default:
      return std::clamp(i, 0, n - 1);
  }
}

Rgba texel(const TextureStore::Level& l, int i, int j, MSamplerState::TextureAddress mode) {
  bool ox = false, oy = false;
  i = address(i, l.width, mode, ox);
  j = address(j, l.height, mode, oy);
  if (ox || oy) return Rgba();  // the border colour: transparent black
  const std::uint8_t* p = &l.rgba[(static_cast<std::size_t>(j) * l.width + i) * 4];
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

Rgba sampleLevel(const TextureStore::Level& l, double u, double v, bool linear, MSamplerState::TextureAddress mode) {
  if (!linear) return texel(l, static_cast<int>(std::floor(u * l.width)), static_cast<int>(std::floor(v * l.height)), mode);
  const double x = u * l.width - 0.5, y = v * l.height - 0.5;
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const double fx = x - i, fy = y - j;
  const Rgba t00 = texel(l, i, j, mode), t10 = texel(l, i + 1, j, mode);
  const Rgba t01 = texel(l, i, j + 1, mode), t11 = texel(l, i + 1, j + 1, mode);
  auto mix = [&](double a, double b, double c, double d) {
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
  };
  return {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g), mix(t00.b, t10.b, t01.b, t11.b),
          mix(t00.a, t10.a, t01.a, t11.a)};
}

// How one filled rectangle samples its texture: the level or levels and their filter,
// fixed for the whole rectangle since it maps onto the view without perspective.
struct Sampler {
  const TextureStore* tex = nullptr;
  MSamplerState::TextureAddress address = MSamplerState::kTexClamp;
  int level0 = 0, level1 = 0;
  double mix = 0.0;  // weight of level1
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
      mix = level1 == level0 ? 0.0 : lambda - level0;
    } else {
      level0 = level1 = std::clamp(static_cast<int>(std::ceil(lambda + 0.5)) - 1, 0, last);
    }
  }

  Rgba operator()(double u, double v) const {
    Rgba a = sampleLevel(tex->levels[level0], u, v, linear, address);
    if (mix == 0.0) return a;
    Rgba b = sampleLevel(tex->levels[level1], u, v, linear, address);
    return {a.r + (b.r - a.r) * mix, a.g + (b.g - a.g) * mix, a.b + (b.b - a.b) * mix, a.a + (b.a - a.a) * mix};
  }
};

// ------------------------------------------------------------------------------- coverage

// Visits every pixel whose centre lies in the box given in view coordinates, with that
// centre; the box is clipped to the image.
template <class F>
void forPixels(QImage& img, double minX, double minY, double maxX, double maxY, F&& f) {
  const int w = img.width(), h = img.height();
  const int i0 = std::max(0, static_cast<int>(std::floor(minX - 1))), i1 = std::min(w - 1, static_cast<int>(std::ceil(maxX + 1)));
  // View y up: image row j has its centre at view y = h - j - 0.5.
  const int j0 = std::max(0, static_cast<int>(std::floor(h - maxY - 1))),
            j1 = std::min(h - 1, static_cast<int>(std::ceil(h - minY + 1)));
  for (int j = j0; j <= j1; ++j) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(j));
    for (int i = i0; i <= i1; ++i) f(row[i], i + 0.5, h - j - 0.5);
  }
}

Rgba colourOf(const MColor& c) { return {c.r, c.g, c.b, c.a}; }

// A rectangle with centre (cx, cy), unit axes (rx, ry) across and (ux, uy) along, and
// half sizes hx, hy: covered when -hx < s <= hx and -hy < t <= hy.
template <class F>
void forRect(QImage& img, double cx, double cy, double rx, double ry, double ux, double uy, double hx, double hy, F&& f) {
  const double ex = std::abs(rx) * hx + std::abs(ux) * hy, ey = std::abs(ry) * hx + std::abs(uy) * hy;
  forPixels(img, cx - ex, cy - ey, cx + ex, cy + ey, [&](QRgb& px, double x, double y) {
    const double s = (x - cx) * rx + (y - cy) * ry, t = (x - cx) * ux + (y - cy) * uy;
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
  forRect(img, cx, cy, dx, dy, nx, ny, len * 0.5 + w * 0.5, w * 0.5, [&](QRgb& px, double, double) { Px::over(px, c); });
}

// Where one pixel column (or row) samples one level: the two texels around it and the
// weight of the second, after the address mode (a texel outside under kTexBorder is
// marked). Point sampling is the same with one texel and weight 0, which gives that
// texel's value exactly.
struct Tap {
  int i0 = 0, i1 = 0;
  bool out0 = false, out1 = false;
  double f = 0.0;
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
  t.f = x - i;
  t.i0 = address(i, n, mode, t.out0);
  t.i1 = address(i + 1, n, mode, t.out1);
  return t;
}

// The textured rectangle with up (0, 1): s depends on the column alone and t on the row,
// so each column's and row's taps are worked out once. The arithmetic is the general
// path's, term for term, so the pixels are the same.
//
// Most of a sketch is clear, and a pixel whose texels all have alpha 0 draws nothing.
// Each level knows which runs of texels along a row hold any alpha, so a pixel row only
// visits the columns whose texels lie in such a run of one of the texel rows it samples;
// the others are left as they are without being looked at.
template <class Px>
void paintUprightTextured(QImage& img, double cx, double cy, double hx, double hy, const Sampler& sample,
                          const Rgba& c, int mask) {
  // Every sample would be drawn at alpha 0 or below, which changes nothing.
  if (c.a <= 0.0) return;
  const int w = img.width(), h = img.height();
  std::vector<int> cols, rows;
  std::vector<double> us, vs;
  for (int i = std::max(0, static_cast<int>(std::floor(cx - hx - 1))); i <= std::min(w - 1, static_cast<int>(std::ceil(cx + hx + 1))); ++i) {
    const double s = (i + 0.5) - cx;
    if (s > -hx && s <= hx) cols.push_back(i), us.push_back((s + hx) / (2.0 * hx));
  }
  for (int j = std::max(0, static_cast<int>(std::floor(h - cy - hy - 1))); j <= std::min(h - 1, static_cast<int>(std::ceil(h - cy + hy + 1))); ++j) {
    const double t = (h - j - 0.5) - cy;
    if (t > -hy && t <= hy) rows.push_back(j), vs.push_back((hy - t) / (2.0 * hy));
  }
  if (cols.empty() || rows.empty()) return;
  const int levels = sample.mix == 0.0 ? 1 : 2;
  const int count = static_cast<int>(cols.size());
  const TextureStore::Level* lv[2] = {&sample.tex->levels[sample.level0], &sample.tex->levels[sample.level1]};
  const std::array<double, 256>& unit = kUnit;

  // A column's taps of one level: the texels' byte offsets in their row (-1: outside,
  // transparent black) and the weights of the first and the second.
  struct Column {
    std::ptrdiff_t o0, o1;
    double g, f;
  };
  std::vector<Column> colTaps[2];
  std::vector<Tap> rowTaps[2];
  // For each run of a level, the first and last column (index into cols) with a texel
  // in it; with wrapping or mirroring the columns between need not all touch the run,
  // which only means a few more columns are looked at.
  std::vector<int> runFirst[2], runLast[2];
  for (int l = 0; l < levels; ++l) {
    const int runs = (lv[l]->width + TextureStore::kRunTexels - 1) / TextureStore::kRunTexels;
    runFirst[l].assign(runs, count);
    runLast[l].assign(runs, -1);
    for (int k = 0; k < count; ++k) {
      const Tap t = tapOf(us[k], lv[l]->width, sample.linear, sample.address);
      colTaps[l].push_back({t.out0 ? -1 : std::ptrdiff_t(t.i0) * 4, t.out1 ? -1 : std::ptrdiff_t(t.i1) * 4, 1 - t.f, t.f});
      for (int i : {t.out0 ? -1 : t.i0, t.out1 ? -1 : t.i1}) {
        if (i < 0) continue;
        const int r = i / TextureStore::kRunTexels;
        runFirst[l][r] = std::min(runFirst[l][r], k);
        runLast[l][r] = std::max(runLast[l][r], k);
      }
    }
    for (double v : vs) rowTaps[l].push_back(tapOf(v, lv[l]->height, sample.linear, sample.address));
  }

  const bool skipClear = mask & MBlendState::kAlphaChannel;
  std::vector<std::pair<int, int>> spans;
  std::vector<std::uint64_t> bits;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::uint8_t* texRow[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    double fy[2] = {0.0, 0.0}, gy[2] = {1.0, 1.0};
    for (int l = 0; l < levels; ++l) {
      const Tap& ty = rowTaps[l][r];
      const std::size_t stride = static_cast<std::size_t>(lv[l]->width) * 4;
      texRow[l][0] = ty.out0 ? nullptr : &lv[l]->rgba[ty.i0 * stride];
      texRow[l][1] = ty.out1 ? nullptr : &lv[l]->rgba[ty.i1 * stride];
      fy[l] = ty.f, gy[l] = 1 - ty.f;
    }

    spans.clear();
    if (!skipClear) {
      spans.emplace_back(0, count - 1);
    } else {
      for (int l = 0; l < levels; ++l) {
        const Tap& ty = rowTaps[l][r];
        const int words = lv[l]->runWords;
        bits.assign(words, 0);
        if (!ty.out0)
          for (int q = 0; q < words; ++q) bits[q] |= lv[l]->runRow(ty.i0)[q];
        if (!ty.out1)
          for (int q = 0; q < words; ++q) bits[q] |= lv[l]->runRow(ty.i1)[q];
        for (int q = 0; q < words; ++q)
          for (std::uint64_t b = bits[q]; b; b &= b - 1) {
            const int run = q * 64 + __builtin_ctzll(b);
            if (runFirst[l][run] <= runLast[l][run]) spans.emplace_back(runFirst[l][run], runLast[l][run]);
          }
      }
      if (spans.empty()) continue;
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

    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(rows[r]));
    for (const auto& span : spans) {
      for (int k = span.first; k <= span.second; ++k) {
        // Where the sample is transparent nothing is drawn: find that out from the
        // alpha alone.
        if (skipClear) {
          bool clear = true;
          for (int l = 0; l < levels && clear; ++l) {
            const Column& tx = colTaps[l][k];
            auto alpha = [&](const std::uint8_t* row, std::ptrdiff_t o) { return row && o >= 0 ? row[o + 3] : 0; };
            clear = (alpha(texRow[l][0], tx.o0) | alpha(texRow[l][0], tx.o1) | alpha(texRow[l][1], tx.o0) |
                     alpha(texRow[l][1], tx.o1)) == 0;
          }
          if (clear) continue;
        }
        double out[2][4];
        for (int l = 0; l < levels; ++l) {
          const Column& tx = colTaps[l][k];
          static const std::uint8_t kClear[4] = {0, 0, 0, 0};
          auto texel = [&](const std::uint8_t* row, std::ptrdiff_t o) { return row && o >= 0 ? row + o : kClear; };
          const std::uint8_t* t00 = texel(texRow[l][0], tx.o0);
          const std::uint8_t* t10 = texel(texRow[l][0], tx.o1);
          const std::uint8_t* t01 = texel(texRow[l][1], tx.o0);
          const std::uint8_t* t11 = texel(texRow[l][1], tx.o1);
          const double fx = tx.f, gx = tx.g;
          for (int ch = 0; ch < 4; ++ch)
            out[l][ch] = (unit[t00[ch]] * gx + unit[t10[ch]] * fx) * gy[l] + (unit[t01[ch]] * gx + unit[t11[ch]] * fx) * fy[l];
        }
        Rgba tx{out[0][0], out[0][1], out[0][2], out[0][3]};
        if (levels == 2) {
          const double m = sample.mix;
          tx = {out[0][0] + (out[1][0] - out[0][0]) * m, out[0][1] + (out[1][1] - out[0][1]) * m,
                out[0][2] + (out[1][2] - out[0][2]) * m, out[0][3] + (out[1][3] - out[0][3]) * m};
        }
        if (!(mask & MBlendState::kRedChannel)) tx.r = 1.0;
        if (!(mask & MBlendState::kGreenChannel)) tx.g = 1.0;
        if (!(mask & MBlendState::kBlueChannel)) tx.b = 1.0;
        if (!(mask & MBlendState::kAlphaChannel)) tx.a = 1.0;
        Px::over(line[cols[k]], {tx.r * c.r, tx.g * c.g, tx.b * c.b, tx.a * c.a});
      }
    }
  }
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
    forRect(img, d.a.x, d.a.y, rx, ry, ux, uy, hx, hy, [&](QRgb& px, double, double) { Px::over(px, c); });
    return;
  }
  const Sampler sample(*d.texture, d.filter, d.address, 2.0 * hx, 2.0 * hy);
  const int mask = d.mask;
  if (ux == 0.0 && uy == 1.0) {
    paintUprightTextured<Px>(img, d.a.x, d.a.y, hx, hy, sample, c, mask);
    return;
  }
  forRect(img, d.a.x, d.a.y, rx, ry, ux, uy, hx, hy, [&](QRgb& px, double s, double t) {
    // The image's top row at the top: v runs down from the rectangle's top edge.
    Rgba tx = sample((s + hx) / (2.0 * hx), (hy - t) / (2.0 * hy));
    if (!(mask & MBlendState::kRedChannel)) tx.r = 1.0;
    if (!(mask & MBlendState::kGreenChannel)) tx.g = 1.0;
    if (!(mask & MBlendState::kBlueChannel)) tx.b = 1.0;
    if (!(mask & MBlendState::kAlphaChannel)) tx.a = 1.0;
    Px::over(px, {tx.r * c.r, tx.g * c.g, tx.b * c.b, tx.a * c.a});
  });
}

template <class Px>
void paintCircle(const Drawable& d, QImage& img) {
  const double r = std::abs(d.radius), w = std::max(1.0, static_cast<double>(d.lineWidth));
  const double outer = d.filled ? r : r + w * 0.5, inner = d.filled ? -1.0 : r - w * 0.5;
  const Rgba c = colourOf(d.color);
  forPixels(img, d.a.x - outer, d.a.y - outer, d.a.x + outer, d.a.y + outer, [&](QRgb& px, double x, double y) {
    const double dist = std::hypot(x - d.a.x, y - d.a.y);
    if (dist > inner && dist <= outer) Px::over(px, c);
  });
}

QFont fontOf(const Drawable& d) {
  QFont f;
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
    const Rgba bg = colourOf(d.backgroundColor);
    forRect(img, cx, cy, 1.0, 0.0, 0.0, 1.0, d.backgroundWidth * 0.5, d.backgroundHeight * 0.5,
            [&](QRgb& px, double, double) { blend(px, bg); });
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
Drawables::~Drawables() { Vp2Access::deleteManager(manager_); }

const std::vector<Drawable>& Drawables::items() const { return Vp2Access::list(*manager_); }

void Drawables::paint(QImage& image) const {
  const std::vector<Drawable>& list = items();
  if (!list.empty()) paintOnto(list.data(), list.data() + list.size(), image);
}

void Drawables::clear() { Vp2Access::list(*manager_).clear(); }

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
MUIDrawManager::~MUIDrawManager() { delete static_cast<DrawList*>(list_); }

void MUIDrawManager::beginDrawable(Selectability selectability, unsigned int selectionName) {
  DrawList& l = *static_cast<DrawList*>(list_);
  // Every drawable starts from the default state.
  l.state = Drawable();
  l.state.selectability = selectability;
  l.state.selectionName = selectionName;
  l.open = true;
}

void MUIDrawManager::endDrawable() { static_cast<DrawList*>(list_)->open = false; }

void MUIDrawManager::setColor(const MColor& color) { static_cast<DrawList*>(list_)->state.color = color; }
void MUIDrawManager::setLineWidth(float value) { static_cast<DrawList*>(list_)->state.lineWidth = value; }
void MUIDrawManager::setFontSize(unsigned int fontSize) { static_cast<DrawList*>(list_)->state.fontSize = fontSize; }

void MUIDrawManager::setTexture(MTexture* texture) {
  // A texture the manager no longer holds (released already) draws as no texture rather
  // than reading freed memory.
  mqhost::Session* s = mqhost::Session::currentOrNull();
  const bool held = texture && s && s->vp2().holds(texture);
  static_cast<DrawList*>(list_)->state.texture = held ? Vp2State::storeOf(texture) : nullptr;
}

MStatus MUIDrawManager::setTextureSampler(MSamplerState::TextureFilter filter, MSamplerState::TextureAddress address) {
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
  if (address < MSamplerState::kTexWrap || address > MSamplerState::kTexBorder) return MS::kInvalidParameter;
  DrawList& l = *static_cast<DrawList*>(list_);
  l.state.filter = filter;
  l.state.address = address;
  return MS::kSuccess;
}

MStatus MUIDrawManager::setTextureMask(MBlendState::ChannelMask mask) {
  if (static_cast<int>(mask) < 0 || static_cast<int>(mask) > MBlendState::kRGBAChannels) return MS::kInvalidParameter;
  static_cast<DrawList*>(list_)->state.mask = mask;
  return MS::kSuccess;
}

void MUIDrawManager::rect2d(const MPoint& center, const MVector& up, double scaleX, double scaleY, bool filled) {
  DrawList& l = *static_cast<DrawList*>(list_);
  if (!l.open) return;
  Drawable d = l.state;
  d.kind = Drawable::Rect;
  d.a = center;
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
  d.radius = radius;
  d.filled = filled;
  l.items.push_back(std::move(d));
}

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
