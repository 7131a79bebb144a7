// Viewport 2.0 drawing: the pixels the UI draw manager's drawables give (exact, by the
// rules of docs/host.md), and the life of draw overrides, their user data and textures
// through the draw_probe plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include <maya/MDagPath.h>
#include <maya/MViewport2Renderer.h>
#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>

#include "scene/access.h"
#include "scene/scene.h"
#include "support/host_fixture.h"
#include "ui/projection.h"
#include "ui/vp2.h"

namespace {

using MHWRender::MBlendState;
using MHWRender::MSamplerState;
using MHWRender::MUIDrawManager;
using mqhost::ui::Drawables;
using mqhost::ui::ViewFrame;

// An image of the port with every pixel one colour.
QImage filled(int w, int h, QRgb c) {
  // QImage leaves new pixels uninitialised, so the fill is needed. ARGB32 keeps colour and alpha
  // straight rather than premultiplied, which lets the tests compare a half-transparent pixel's
  // channels as they stand.
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// View pixel (x, y), origin at the bottom-left, of a port image.
QRgb at(const QImage& img, int x, int y) { return img.pixel(x, img.height() - 1 - y); }
// The writing twin of at(), with the same flip: in an image 10 high, view row 6 is image row 3.
// Expected images are built with it, so their coordinates can be checked against those given to
// the draw manager.
void put(QImage& img, int x, int y, QRgb c) { img.setPixel(x, img.height() - 1 - y, c); }

// Alpha comes first, and colours made by qRgb() are opaque, so they start with #ff. The text takes
// nine characters and its end mark, which fits the 16 bytes. Comparing these strings makes a
// failed check show readable colours.
std::string hex(QRgb c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%02x%02x%02x%02x", qAlpha(c), qRed(c), qGreen(c), qBlue(c));
  return b;
}

// Compares whole images; on a difference both are saved for a look.
::testing::AssertionResult sameImage(const QImage& actual, const QImage& expected, const std::string& name) {
  // One common format for both sides keeps a difference in storage format from counting as a
  // difference in pixels.
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32), e = expected.convertToFormat(QImage::Format_ARGB32);
  // The sizes must agree before the loop below, which reads the expected image at the actual
  // image's coordinates.
  if (a.size() != e.size())
    return ::testing::AssertionFailure() << name << ": size " << a.width() << "x" << a.height() << " instead of "
                                         << e.width() << "x" << e.height();
  // The increment sits behind &&, so it runs for differing pixels alone: all of them are counted,
  // but only the first is described. The scan starts at the image's top row, and the reported y is
  // turned back into a view coordinate.
  int differ = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != e.pixel(x, y) && differ++ == 0)
        first = "view (" + std::to_string(x) + ", " + std::to_string(a.height() - 1 - y) + "): " + hex(a.pixel(x, y)) +
                " instead of " + hex(e.pixel(x, y));
  if (!differ) return ::testing::AssertionSuccess();
  // Reached only on a difference. An existing directory is no error here, but two comparisons with
  // the same name would overwrite each other's pictures, so each call needs its own name.
  std::filesystem::create_directories(MQ_TEST_OUTPUT_DIR);
  const std::string base = std::string(MQ_TEST_OUTPUT_DIR) + "/" + name;
  a.save(QString::fromStdString(base + ".actual.png"));
  e.save(QString::fromStdString(base + ".expected.png"));
  return ::testing::AssertionFailure() << name << ": " << differ << " pixel(s) differ, first at " << first
                                       << "; saved " << base << ".actual.png and .expected.png";
}

// The probe plug-in's texture (top row first), as the tests expect to see it.
QRgb probeTexel(int i, int j) {
  // Red grows with the column i and green with the row j, so a mirrored, turned or shifted texture
  // gives wrong colours. Texel (0, 0) is (20, 20, 255) and (3, 3) is (200, 200, 15). The one
  // transparent texel, (3, 0), still carries a colour, (200, 20, 135), which matters where texels
  // are averaged.
  return qRgba(20 + 60 * i, 20 + 60 * j, 255 - 40 * (i + j), (i == 3 && j == 0) ? 0 : 255);
}

// Bytes go out as red, green, blue, alpha, the order of kR8G8B8A8_UNORM, and not as the packed
// QRgb integer, whose byte order depends on the machine. The result is 4 x 4 x 4 = 64 bytes with
// no padding between rows.
std::vector<unsigned char> probeBytes() {
  std::vector<unsigned char> px;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      QRgb c = probeTexel(i, j);
      px.insert(px.end(), {static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                           static_cast<unsigned char>(qBlue(c)), static_cast<unsigned char>(qAlpha(c))});
    }
  return px;
}

int q(double v) { return static_cast<int>(std::floor(v * 255.0 + 0.5)); }

// Straight source over an opaque destination, as the blending rule gives it: the source
// (texel times colour) is laid down at 8 bits a channel first.
QRgb over(QRgb src, double alphaScale, QRgb dst) {
  const double a = q(qAlpha(src) / 255.0 * alphaScale) / 255.0;
  auto ch = [&](int s, int d) { return q(s / 255.0 * a + d / 255.0 * (1.0 - a)); };
  return qRgba(ch(qRed(src), qRed(dst)), ch(qGreen(src), qGreen(dst)), ch(qBlue(src), qBlue(dst)), 255);
}

// ---------------------------------------------------------------------------------------
// The draw manager's drawables on their own

class DrawManagerTest : public mqtest::HostTest {
 protected:
  // The default of 0 levels, with the last argument of acquireTexture true, gives the smaller
  // levels that the minifying test samples. The update test passes 1 to work with the base level
  // alone. The name matters too: acquiring the same name twice gives the same texture.
  MHWRender::MTexture* probeTexture(const char* name = "probe", unsigned int mipmaps = 0) {
    MHWRender::MTextureDescription desc;
    desc.setToDefault2DTexture();
    desc.fWidth = desc.fHeight = 4;
    desc.fMipmaps = mipmaps;
    const std::vector<unsigned char> px = probeBytes();
    return MHWRender::MRenderer::theRenderer()->getTextureManager()->acquireTexture(name, desc, px.data(), true);
  }
  // Collects what is drawn through dm() between beginDrawable and endDrawable; paint() then puts
  // it into an image. Tests that draw in a loop call clear() first, so that each pass starts with
  // no items.
  Drawables drawables;
  MUIDrawManager& dm() { return drawables.manager(); }
};

// At this size each pixel centre falls on a texel centre, so even the linear filter returns
// unmixed texels and whole images can be compared exactly. Pixel x 4 has u = 0.5 / 4, and 0.125 x
// 4 - 0.5 = 0 is the position of texel 0.
TEST_F(DrawManagerTest, TexturedSquareAtOneToOneShowsEveryTexelTopRowAtTheTop) {
  MHWRender::MTexture* tex = probeTexture();
  ASSERT_NE(tex, nullptr);
  const QRgb bg = qRgb(10, 30, 50);
  for (double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    QImage img = filled(12, 10, bg);
    drawables.clear();
    dm().beginDrawable();
    dm().setTexture(tex);
    EXPECT_TRUE(dm().setTextureSampler(MSamplerState::kMinMagMipLinear, MSamplerState::kTexClamp));
    EXPECT_TRUE(dm().setTextureMask(MBlendState::kRGBAChannels));
    // The colour multiplies the texel: white leaves its red, green and blue alone, and alpha
    // scales its opacity.
    dm().setColor(MColor(1.0f, 1.0f, 1.0f, static_cast<float>(alpha)));
    // Centre (6, 5), half side 2: view pixels x 4..7, y 3..6.
    dm().rect2d(MPoint(6.0, 5.0), MVector(0.0, 1.0, 0.0), 2.0, 2.0, true);
    dm().endDrawable();
    drawables.paint(img);

    QImage expected = filled(12, 10, bg);
    // Texel row 0 goes to view row 6, the square's top, and row 3 to view row 3. The transparent
    // texel lands on (7, 6) and leaves the background there.
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) put(expected, 4 + i, 6 - j, over(probeTexel(i, j), alpha, bg));
    EXPECT_TRUE(sameImage(img, expected, alpha == 1.0 ? "vp2_square_1to1" : "vp2_square_1to1_alpha_half"));
  }
}

TEST_F(DrawManagerTest, UpsideDownSquareShowsTheTextureTurnedAboutItsCentre) {
  // Up (0, -1): the rectangle's top is the view's bottom, so the image's top row lands on
  // the lowest pixel row and its left column on the rightmost column.
  MHWRender::MTexture* tex = probeTexture();
  const QRgb bg = qRgb(10, 30, 50);
  QImage img = filled(12, 10, bg);
  // No sampler, mask or colour is set, so the texture is drawn with the state beginDrawable starts
  // from, opaque white.
  dm().beginDrawable();
  dm().setTexture(tex);
  dm().rect2d(MPoint(6.0, 5.0), MVector(0.0, -1.0, 0.0), 2.0, 2.0, true);
  dm().endDrawable();
  drawables.paint(img);
  QImage expected = filled(12, 10, bg);
  // Both axes are reversed, which is a half turn and not a mirroring: texel (0, 0) goes to (7, 3)
  // and texel (3, 3) to (4, 6).
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) put(expected, 7 - i, 3 + j, over(probeTexel(i, j), 1.0, bg));
  EXPECT_TRUE(sameImage(img, expected, "vp2_square_upside_down"));
}

TEST_F(DrawManagerTest, ColourAlphaHalfHalvesTheAlphaDrawnOntoATransparentImage) {
  MHWRender::MTexture* tex = probeTexture();
  // over() cannot supply the expected values here because it assumes an opaque destination, so
  // they are written out. Premultiplied results would show up as halved colours next to alpha 128.
  QImage img = filled(8, 8, qRgba(0, 0, 0, 0));
  dm().beginDrawable();
  dm().setTexture(tex);
  dm().setColor(MColor(1.0f, 1.0f, 1.0f, 0.5f));
  dm().rect2d(MPoint(4.0, 4.0), MVector(0.0, 1.0, 0.0), 2.0, 2.0, true);
  dm().endDrawable();
  drawables.paint(img);
  // An opaque texel keeps its colour and lands at half alpha (127.5 rounds up); the
  // transparent texel adds nothing.
  EXPECT_EQ(hex(at(img, 2, 5)), hex(qRgba(20, 20, 255, 128)));      // texel (0, 0)
  // Texel (2, 2) is 20 + 60 x 2 = 140 in red and green and 255 - 40 x 4 = 95 in blue. The square
  // starts at x 2 and its top row is y 5, which puts the texel at (4, 3).
  EXPECT_EQ(hex(at(img, 4, 3)), hex(qRgba(140, 140, 95, 128)));     // texel (2, 2)
  EXPECT_EQ(hex(at(img, 5, 5)), hex(qRgba(0, 0, 0, 0)));            // texel (3, 0)
  EXPECT_EQ(hex(at(img, 1, 1)), hex(qRgba(0, 0, 0, 0)));            // outside
}

TEST_F(DrawManagerTest, MagnifiedSquareFiltersBilinearlyAndClampsAtItsEdges) {
  // A 2 x 1 texture, black then white, over 8 x 2 pixels: texel centres fall at x 2 and 6.
  MHWRender::MTextureDescription desc;
  desc.setToDefault2DTexture();
  desc.fWidth = 2;
  desc.fHeight = 1;
  const unsigned char px[] = {0, 0, 0, 255, 255, 255, 255, 255};
  MHWRender::MTexture* tex = MHWRender::MRenderer::theRenderer()->getTextureManager()->acquireTexture("ramp", desc, px);
  ASSERT_NE(tex, nullptr);
  // The red ground shows up any pixel the square fails to cover, since all the expected colours
  // are greys.
  QImage img = filled(8, 2, qRgb(255, 0, 0));
  dm().beginDrawable();
  dm().setTexture(tex);
  dm().rect2d(MPoint(4.0, 1.0), MVector(0.0, 1.0, 0.0), 4.0, 1.0, true);
  dm().endDrawable();
  drawables.paint(img);
  // u = (x + 0.5) / 8, texel position u * 2 - 0.5: x 0 and 1 sit left of the first centre
  // (clamped), x 3 is 3/8 of the way to white, x 4 5/8, x 6 and 7 clamped to white.
  const int expected[8] = {0, 0, q(0.125), q(0.375), q(0.625), q(0.875), 255, 255};
  // Row 0 is checked against the computed ramp and row 1 against row 0: the texture is one texel
  // high, so with clamping the height must make no difference.
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(hex(at(img, x, 0)), hex(qRgb(expected[x], expected[x], expected[x])));
    EXPECT_EQ(at(img, x, 1), at(img, x, 0));
  }
}

TEST_F(DrawManagerTest, SamplerAddressModesFiltersAndChannelMasksTable) {
  // A 2 x 1 texture, opaque black then opaque white, over 8 x 1 pixels on red. Pixel 0
  // samples between texel -1 and texel 0 (weights 0.375 and 0.625), pixel 7 between texel
  // 1 and texel 2 (0.625 and 0.375): the address mode decides what texels -1 and 2 are.
  MHWRender::MTextureDescription desc;
  desc.setToDefault2DTexture();
  desc.fWidth = 2;
  desc.fHeight = 1;
  const unsigned char px[] = {0, 0, 0, 255, 255, 255, 255, 255};
  MHWRender::MTexture* tex = MHWRender::MRenderer::theRenderer()->getTextureManager()->acquireTexture("bw", desc, px);
  ASSERT_NE(tex, nullptr);
  struct Case {
    const char* name;
    MSamplerState::TextureFilter filter;
    MSamplerState::TextureAddress address;
    MBlendState::ChannelMask mask;
    QRgb first, last;
  };
  const Case cases[] = {
      {"clamp: the edge texels repeat", MSamplerState::kMinMagMipLinear, MSamplerState::kTexClamp,
       MBlendState::kRGBAChannels, qRgb(0, 0, 0), qRgb(255, 255, 255)},
      {"wrap: the far texel comes round", MSamplerState::kMinMagMipLinear, MSamplerState::kTexWrap,
       MBlendState::kRGBAChannels, qRgb(96, 96, 96), qRgb(159, 159, 159)},
      {"mirror: the edge texel reflected", MSamplerState::kMinMagMipLinear, MSamplerState::kTexMirror,
       MBlendState::kRGBAChannels, qRgb(0, 0, 0), qRgb(255, 255, 255)},
      // Transparent black beyond the edge, filtered straight: alpha 0.625 of (0, 0, 0) and
      // of (0.625, 0.625, 0.625) over red, the source at 8 bits: 159.375 is 159, so green
      // is 159 * 159 / 255 = 99.1 (not 0.625 * 0.625 * 255 = 99.6).
      {"border: transparent black outside", MSamplerState::kMinMagMipLinear, MSamplerState::kTexBorder,
       MBlendState::kRGBAChannels, qRgb(96, 0, 0), qRgb(195, 99, 99)},
      {"point filter: whole texels", MSamplerState::kMinMagMipPoint, MSamplerState::kTexWrap,
       MBlendState::kRGBAChannels, qRgb(0, 0, 0), qRgb(255, 255, 255)},
      {"alpha masked out: read as 1", MSamplerState::kMinMagMipLinear, MSamplerState::kTexBorder,
       MBlendState::kRGBChannels, qRgb(0, 0, 0), qRgb(159, 159, 159)},
      {"colour masked out: white at the texture's alpha", MSamplerState::kMinMagMipLinear, MSamplerState::kTexBorder,
       MBlendState::kAlphaChannel, qRgb(255, 159, 159), qRgb(255, 159, 159)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawables.clear();
    QImage img = filled(8, 1, qRgb(255, 0, 0));
    dm().beginDrawable();
    dm().setTexture(tex);
    ASSERT_TRUE(dm().setTextureSampler(c.filter, c.address));
    ASSERT_TRUE(dm().setTextureMask(c.mask));
    dm().rect2d(MPoint(4.0, 0.5), MVector(0.0, 1.0, 0.0), 4.0, 0.5, true);
    dm().endDrawable();
    drawables.paint(img);
    EXPECT_EQ(hex(at(img, 0, 0)), hex(c.first));
    EXPECT_EQ(hex(at(img, 7, 0)), hex(c.last));
  }
  EXPECT_FALSE(dm().setTextureSampler(static_cast<MSamplerState::TextureFilter>(2), MSamplerState::kTexClamp));
  EXPECT_FALSE(dm().setTextureSampler(MSamplerState::kMinMagMipLinear, static_cast<MSamplerState::TextureAddress>(0)));
  EXPECT_FALSE(dm().setTextureMask(static_cast<MBlendState::ChannelMask>(16)));
}

TEST_F(DrawManagerTest, MinifiedSquareSamplesTheBoxFilteredMipLevels) {
  MHWRender::MTexture* tex = probeTexture();
  // 4 x 4 texels over 2 x 2 pixels: one level down exactly, each pixel the rounded mean
  // of a 2 x 2 block. Over 1 x 1 pixel: the last level, the mean of those means.
  QImage img = filled(4, 4, qRgba(0, 0, 0, 0));
  // The two rectangles do not overlap: the first covers x 1..2 and y 1..2, the second only pixel
  // (0, 3). One paint can therefore show two mip levels side by side.
  dm().beginDrawable();
  dm().setTexture(tex);
  dm().rect2d(MPoint(2.0, 2.0), MVector(0.0, 1.0, 0.0), 1.0, 1.0, true);
  dm().rect2d(MPoint(0.5, 3.5), MVector(0.0, 1.0, 0.0), 0.5, 0.5, true);
  dm().endDrawable();
  drawables.paint(img);
  // Adding 2 before the division by 4 rounds halves up. Colours are averaged without weighting by
  // alpha, so the transparent texel still counts: mean(2, 0) has red (140 + 200 + 140 + 200 + 2) /
  // 4 = 170 and alpha (765 + 2) / 4 = 191.
  auto mean = [](int i0, int j0) {
    int s[4] = {0, 0, 0, 0};
    for (int j = j0; j < j0 + 2; ++j)
      for (int i = i0; i < i0 + 2; ++i) {
        QRgb c = probeTexel(i, j);
        s[0] += qRed(c), s[1] += qGreen(c), s[2] += qBlue(c), s[3] += qAlpha(c);
      }
    return qRgba((s[0] + 2) / 4, (s[1] + 2) / 4, (s[2] + 2) / 4, (s[3] + 2) / 4);
  };
  // Straight alpha onto a transparent image keeps the colour of the sample.
  EXPECT_EQ(hex(at(img, 1, 2)), hex(mean(0, 0)));
  EXPECT_EQ(hex(at(img, 2, 2)), hex(mean(2, 0)));
  EXPECT_EQ(hex(at(img, 1, 1)), hex(mean(0, 2)));
  EXPECT_EQ(hex(at(img, 2, 1)), hex(mean(2, 2)));
  // The last level is built from the four values already rounded for the level above, not from the
  // sixteen texels, so the expected value repeats both rounding steps. Its alpha is (255 + 191 +
  // 255 + 255 + 2) / 4 = 239.
  const QRgb m[4] = {mean(0, 0), mean(2, 0), mean(0, 2), mean(2, 2)};
  int s[4] = {0, 0, 0, 0};
  for (QRgb c : m) s[0] += qRed(c), s[1] += qGreen(c), s[2] += qBlue(c), s[3] += qAlpha(c);
  EXPECT_EQ(hex(at(img, 0, 3)), hex(qRgba((s[0] + 2) / 4, (s[1] + 2) / 4, (s[2] + 2) / 4, (s[3] + 2) / 4)));
}

TEST_F(DrawManagerTest, LinesCirclesAndOutlinesCoverThePixelsOfTheirRules) {
  // draw is a plain function pointer, so the lambdas in the table cannot capture and take the
  // manager as their argument. on lists view pixels that must have the drawing colour, off those
  // that must stay black; pixels in neither list are not checked.
  struct Case {
    const char* name;
    void (*draw)(MUIDrawManager&);
    std::vector<std::pair<int, int>> on, off;
  };
  // Line ends act as pixel centres, so a line from 10 to 15 covers six pixels, and the outline of
  // a 6 x 4 rectangle covers 7 x 5. Circles measure from the given point to pixel centres: for
  // radius 5, pixel (14, 10) is 4.53 away and belongs to the ring, while (15, 10) is 5.52 away and
  // falls outside 5.5. With up (1, 0) the half height 1 runs along x, giving columns 9 and 10, and
  // the half width 3 along y, giving rows 7 to 12.
  const Case cases[] = {
      {"horizontal line, square caps: row 5, x 10 to 15",
       [](MUIDrawManager& m) { m.line2d(MPoint(10, 5), MPoint(15, 5)); },
       {{10, 5}, {12, 5}, {15, 5}},
       {{9, 5}, {16, 5}, {12, 4}, {12, 6}}},
      {"the same line given backwards",
       [](MUIDrawManager& m) { m.line2d(MPoint(15, 5), MPoint(10, 5)); },
       {{10, 5}, {15, 5}},
       {{9, 5}, {16, 5}, {12, 4}, {12, 6}}},
      {"vertical line: column 3, y 2 to 8",
       [](MUIDrawManager& m) { m.line2d(MPoint(3, 2), MPoint(3, 8)); },
       {{3, 2}, {3, 8}},
       {{2, 5}, {4, 5}, {3, 1}, {3, 9}}},
      {"width 3: rows 4 to 6",
       [](MUIDrawManager& m) {
         // The square caps grow with the width: from the end's centre at 10.5 they reach 1.5
         // further, to 9, so column 9 is drawn and column 8 is not.
         m.setLineWidth(3.0f);
         m.line2d(MPoint(10, 5), MPoint(14, 5));
       },
       {{12, 4}, {12, 5}, {12, 6}, {9, 5}},
       {{12, 3}, {12, 7}, {8, 5}}},
      {"ring of radius 5 about (10, 10)",
       [](MUIDrawManager& m) { m.circle2d(MPoint(10, 10), 5.0); },
       {{14, 10}, {10, 14}, {5, 10}, {10, 5}},
       {{15, 10}, {10, 10}, {13, 10}}},
      {"filled circle",
       [](MUIDrawManager& m) { m.circle2d(MPoint(10, 10), 5.0, true); },
       {{10, 10}, {14, 10}, {5, 10}},
       {{15, 10}, {14, 14}}},
      {"outline of a 6 x 4 rectangle about (10, 10): closed, hollow",
       [](MUIDrawManager& m) { m.rect2d(MPoint(10, 10), MVector(0, 1, 0), 3.0, 2.0, false); },
       {{7, 8}, {13, 8}, {13, 12}, {7, 12}, {10, 8}, {7, 10}},
       {{10, 10}, {6, 8}, {14, 12}, {10, 13}}},
      {"filled rectangle turned by its up vector: (1, 0) up swaps the sides",
       [](MUIDrawManager& m) { m.rect2d(MPoint(10, 10), MVector(1, 0, 0), 3.0, 1.0, true); },
       {{9, 7}, {10, 12}},
       {{9, 6}, {10, 13}, {8, 10}, {11, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawables.clear();
    QImage img = filled(20, 20, qRgb(0, 0, 0));
    dm().beginDrawable();
    dm().setColor(MColor(0.0f, 1.0f, 0.0f));
    c.draw(dm());
    dm().endDrawable();
    drawables.paint(img);
    // The colours must match exactly, so a pixel only partly blended at an edge would fail in
    // either list.
    for (auto [x, y] : c.on) EXPECT_EQ(hex(at(img, x, y)), hex(qRgb(0, 255, 0))) << "at " << x << ", " << y;
    for (auto [x, y] : c.off) EXPECT_EQ(hex(at(img, x, y)), hex(qRgb(0, 0, 0))) << "at " << x << ", " << y;
  }
}

TEST_F(DrawManagerTest, TextIsDrawnWithARealFontOnTheSideItsAlignmentSays) {
  // Says on which sides of the anchor, x 100, ink is expected. Glyph shapes depend on the font in
  // use, so the test checks side, colour and baseline rather than exact pixels.
  struct Case {
    MUIDrawManager::TextAlignment alignment;
    bool inkLeft, inkRight;
  };
  for (const Case& c : {Case{MUIDrawManager::kLeft, false, true}, Case{MUIDrawManager::kCenter, true, true},
                        Case{MUIDrawManager::kRight, true, false}}) {
    SCOPED_TRACE(c.alignment);
    drawables.clear();
    QImage img = filled(200, 60, qRgb(0, 0, 0));
    dm().beginDrawable();
    dm().setColor(MColor(1.0f, 1.0f, 0.0f));
    dm().setFontSize(20);
    dm().text2d(MPoint(100, 20), "Wide Text", c.alignment);
    dm().endDrawable();
    drawables.paint(img);
    int left = 0, right = 0, below = 0, other = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        // Yellow blended over black at any coverage keeps red equal to green and blue at 0. Glyph
        // edges smoothed separately per colour channel would break that and be counted in other.
        QRgb p = at(img, x, y);
        if (p == qRgb(0, 0, 0)) continue;
        if (qBlue(p) != 0 || qRed(p) != qGreen(p)) ++other;  // text ink is yellow, blended
        if (y < 20 - 6) ++below;                               // far under the baseline
        (x < 100 ? left : right)++;
      }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(below, 0);
    // The limit of 20 pixels lets a glyph overhang the anchor a little without counting as text on
    // that side.
    EXPECT_EQ(left > 20, c.inkLeft) << left;
    EXPECT_EQ(right > 20, c.inkRight) << right;
  }
}

TEST_F(DrawManagerTest, DrawablesNeedBeginDrawableWhichStartsFromTheDefaultState) {
  QImage img = filled(10, 10, qRgb(0, 0, 0));
  dm().line2d(MPoint(1, 1), MPoint(8, 1));  // outside begin/end: not drawn
  dm().beginDrawable();
  dm().setColor(MColor(1.0f, 0.0f, 0.0f));
  dm().setLineWidth(5.0f);
  dm().endDrawable();
  // The red colour and the width of 5 from the first drawable must not reach this one; 7 is the
  // selection name its items carry.
  dm().beginDrawable(MUIDrawManager::kNonSelectable, 7);
  dm().line2d(MPoint(1, 5), MPoint(8, 5));  // white, one pixel wide
  dm().endDrawable();
  // One item shows both that the line outside begin and end was dropped and that a drawable with
  // only state calls adds none.
  ASSERT_EQ(drawables.items().size(), 1u);
  EXPECT_EQ(drawables.items()[0].selectionName, 7u);
  drawables.paint(img);
  EXPECT_EQ(hex(at(img, 4, 1)), hex(qRgb(0, 0, 0)));
  EXPECT_EQ(hex(at(img, 4, 5)), hex(qRgb(255, 255, 255)));
  // Rows 4 and 6 would be covered if the width of 5 had survived.
  EXPECT_EQ(hex(at(img, 4, 4)), hex(qRgb(0, 0, 0)));
  EXPECT_EQ(hex(at(img, 4, 6)), hex(qRgb(0, 0, 0)));
}

TEST_F(DrawManagerTest, TexturesAreSharedByNameAndFreedByTheLastRelease) {
  MHWRender::MTextureManager* tm = MHWRender::MRenderer::theRenderer()->getTextureManager();
  mqhost::ui::Vp2State& state = session->vp2();
  MHWRender::MTexture* a = probeTexture("shared");
  // The second acquire returns the same texture and adds a hold on it, so two releases are needed
  // before it goes. After the first release b, the same pointer as a, is still held.
  MHWRender::MTexture* b = probeTexture("shared");
  EXPECT_EQ(a, b);
  EXPECT_EQ(state.textureCount(), 1u);
  MHWRender::MTextureDescription d;
  a->textureDescription(d);
  EXPECT_EQ(d.fWidth, 4u);
  EXPECT_EQ(d.fFormat, MHWRender::kR8G8B8A8_UNORM);
  EXPECT_EQ(a->bytesPerPixel(), 4u);
  tm->releaseTexture(a);
  EXPECT_TRUE(state.holds(b));
  tm->releaseTexture(b);
  EXPECT_EQ(state.textureCount(), 0u);
  tm->releaseTexture(b);  // already gone: ignored, not a crash
  // A released texture set on a drawable draws as no texture: the colour alone.
  QImage img = filled(4, 4, qRgb(0, 0, 0));
  dm().beginDrawable();
  dm().setTexture(b);
  dm().setColor(MColor(0.0f, 0.0f, 1.0f));
  dm().rect2d(MPoint(2, 2), MVector(0, 1, 0), 1, 1, true);
  dm().endDrawable();
  drawables.paint(img);
  EXPECT_EQ(hex(at(img, 1, 1)), hex(qRgb(0, 0, 255)));
  // What the views cannot draw is refused.
  MHWRender::MTextureDescription bad;
  // Each request below has one field changed to a value that is refused, and the field before it
  // is put back first. That way each null result can be traced to the cube type, the float format
  // or the width of 0.
  bad.setToDefault2DTexture();
  bad.fWidth = bad.fHeight = 4;
  bad.fTextureType = MHWRender::kCubeMap;
  EXPECT_EQ(tm->acquireTexture("cube", bad, nullptr), nullptr);
  bad.fTextureType = MHWRender::kImage2D;
  bad.fFormat = MHWRender::kR32G32B32A32_FLOAT;
  EXPECT_EQ(tm->acquireTexture("float", bad, nullptr), nullptr);
  bad.fFormat = MHWRender::kR8G8B8A8_UNORM;
  bad.fWidth = 0;
  EXPECT_EQ(tm->acquireTexture("empty", bad, nullptr), nullptr);
  // A refused request must leave no entry behind under its name.
  EXPECT_EQ(state.textureCount(), 0u);
}

TEST_F(DrawManagerTest, UpdateRewritesThePixelsTheNextDrawShows) {
  // With a single level there are no smaller ones to go stale when update() is told not to rebuild
  // them.
  MHWRender::MTexture* tex = probeTexture("updated", 1);
  std::vector<unsigned char> red(4 * 4 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  ASSERT_TRUE(tex->update(red.data(), false));
  // A region: the top-left texel only, from its own packed row.
  const unsigned char blue[] = {0, 0, 255, 255};
  MHWRender::MTextureUpdateRegion region;
  // The upper limits are exclusive, so 0 to 1 is a single texel in each direction and four bytes
  // are enough.
  region.fXRangeMin = 0, region.fXRangeMax = 1, region.fYRangeMin = 0, region.fYRangeMax = 1;
  ASSERT_TRUE(tex->update(blue, false, 0, &region));
  // Five columns do not fit a texture 4 wide. The source holds only one texel, so the range has to
  // be refused before any pixel is read.
  region.fXRangeMax = 5;
  EXPECT_FALSE(tex->update(blue, false, 0, &region));
  EXPECT_FALSE(tex->update(nullptr, false));
  QImage img = filled(4, 4, qRgb(0, 0, 0));
  dm().beginDrawable();
  dm().setTexture(tex);
  dm().rect2d(MPoint(2, 2), MVector(0, 1, 0), 2, 2, true);
  dm().endDrawable();
  drawables.paint(img);
  // Texel (0, 0) is in the top row and so appears at view y 3. It is still blue here, which shows
  // the two refused updates changed nothing.
  EXPECT_EQ(hex(at(img, 0, 3)), hex(qRgb(0, 0, 255)));
  EXPECT_EQ(hex(at(img, 1, 3)), hex(qRgb(255, 0, 0)));
  EXPECT_EQ(hex(at(img, 3, 0)), hex(qRgb(255, 0, 0)));
}

// ---------------------------------------------------------------------------------------
// Overrides through the probe plug-in, drawn into a port of persp

class DrawOverrideTest : public mqtest::HostTest {
 protected:
  // The base SetUp comes first because it makes the session used here. The projection is worked
  // out once from perspShape for a port of 128 x 96, so a test that changed the camera would have
  // to build the frame again. The sink is cleared last, to keep messages from loading out of the
  // first reports().
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/draw_probe.so\"").status)
        << sink.transcript();
    mqhost::scene::NodePtr cam = session->scene().find("perspShape");
    ASSERT_TRUE(cam);
    mqhost::ui::CameraState cs;
    ASSERT_TRUE(mqhost::ui::readCamera(*cam, cs));
    frame.camera = mqhost::scene::PathAccess::make(cam);
    frame.projection = mqhost::ui::Projection(cs, 128, 96);
    sink.clear();
  }

  // Draws the scene's plug-in nodes into a fresh black port image.
  QImage draw() {
    // Calls the override drawing directly with the frame and an image, which is why these tests
    // can run in a batch session that has no views.
    QImage img = filled(128, 96, qRgb(0, 0, 0));
    mqhost::ui::drawPluginOverrides(*session, frame, img);
    return img;
  }
  // What the probe reported since the last call.
  std::vector<std::string> reports() {
    // The prefix is 11 characters long, so substr(11) leaves the bare message. Other information
    // messages are skipped.
    std::vector<std::string> out;
    for (const std::string& l : infos())
      if (l.rfind("drawProbe: ", 0) == 0) out.push_back(l.substr(11));
    sink.clear();
    return out;
  }
  using Lines = std::vector<std::string>;
  ViewFrame frame;
};

// Overrides and user data are numbered separately, each from 0. The first draw creates the
// override, has no old data to pass and acquires the texture; the second hands back data #0 and
// acquires nothing.
TEST_F(DrawOverrideTest, PreparesThenDrawsAndGetsItsUserDataBack) {
  ok("createNode drawProbe -n probe");
  QImage img = draw();
  draw();
  EXPECT_EQ(reports(), (Lines{"create probe #0",
                              "prepare probe #0 old=none camera=perspShape current=perspShape port=0,0,128x96",
                              "draw probe #0 data=#0", "acquire drawProbeTexture0",
                              "prepare probe #0 old=#0 camera=perspShape current=perspShape port=0,0,128x96",
                              "draw probe #0 data=#0"}));
  // With deleteAfterUse the host deletes each one after its draw.
  ok("setAttr probe.keepData 0");
  // The first of these draws still receives #0, kept from before the change, and deletes it
  // afterwards. The second therefore finds no old data and makes #1.
  draw();
  draw();
  EXPECT_EQ(reports(), (Lines{"prepare probe #0 old=#0 camera=perspShape current=perspShape port=0,0,128x96",
                              "draw probe #0 data=#0", "data deleted #0",
                              "prepare probe #0 old=none camera=perspShape current=perspShape port=0,0,128x96",
                              "draw probe #0 data=#1", "data deleted #1"}));
}

TEST_F(DrawOverrideTest, DrawsTheProbeSquareLineAndCirclePixelExact) {
  ok("createNode drawProbe -n probe");
  const QImage img = draw();
  QImage expected = filled(128, 96, qRgb(0, 0, 0));
  // The square: centre (64, 48), half side 2, x 62..65 and y 46..49, top row at the top.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) put(expected, 62 + i, 49 - j, over(probeTexel(i, j), 1.0, qRgb(0, 0, 0)));
  // The line from (62, 43) to (66, 43), square caps: x 62..66 on row 43.
  for (int x = 62; x <= 66; ++x) put(expected, x, 43, qRgb(0, 255, 0));
  // The ring of radius 8 about (64, 48): centres between 7.5 and 8.5 away.
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 128; ++x) {
      // The three shapes never meet: the square stays within 3 pixels of the centre, the line
      // within about 5.3, and the ring starts at 7.5. The order in which they are put into the
      // expected image makes no difference.
      const double d = std::hypot(x + 0.5 - 64.0, y + 0.5 - 48.0);
      if (d > 7.5 && d <= 8.5) put(expected, x, y, qRgb(0, 0, 255));
    }
  EXPECT_TRUE(sameImage(img, expected, "vp2_probe"));
  // The same with the square's colour at half alpha: every square pixel half blended.
  ok("setAttr probe.alpha 0.5");
  // Only the square's pixels are replaced, blended afresh from black. The line and the ring stay
  // in the expected image at full strength, as the alpha attribute must not affect them.
  const QImage half = draw();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) put(expected, 62 + i, 49 - j, over(probeTexel(i, j), 0.5, qRgb(0, 0, 0)));
  EXPECT_TRUE(sameImage(half, expected, "vp2_probe_alpha_half"));
}

TEST_F(DrawOverrideTest, WorldPositionsReachTheViewThroughTheViewsProjection) {
  // With shapes set to 1 only the square is drawn, which the check that all pixels outside it stay
  // black depends on.
  ok("createNode drawProbe -n probe; setAttr probe.useWorld 1; setAttr probe.shapes 1;"
     "move 1 2 -3 probe");
  const QImage img = draw();
  double x = 0, y = 0;
  ASSERT_TRUE(frame.projection.worldToView(MPoint(1, 2, -3), x, y));
  // The square is centred on the projected point: its 4 x 4 pixels are the ones whose
  // centres lie within 2 of it (the top-right one, near the transparent texel, may stay
  // dark).
  int drawn = 0;
  for (int py = 0; py < 96; ++py)
    for (int px = 0; px < 128; ++px) {
      // Open below and closed above, the range holds exactly four columns whatever the fraction of
      // x. For x = 50.3 the centres 48.5 to 51.5 qualify, so columns 48 to 51. The fourth column's
      // centre is near x + 1.5, hence floor(x + 1.5) = 51 for the transparent corner.
      const bool inside = px + 0.5 - x > -2 && px + 0.5 - x <= 2 && py + 0.5 - y > -2 && py + 0.5 - y <= 2;
      const bool topRight = px == static_cast<int>(std::floor(x + 1.5)) && py == static_cast<int>(std::floor(y + 1.5));
      const bool shown = at(img, px, py) != qRgb(0, 0, 0);
      if (shown) ++drawn;
      if (inside && !topRight) {
        EXPECT_TRUE(shown) << px << ", " << py;
      }
      if (!inside) {
        EXPECT_FALSE(shown) << px << ", " << py;
      }
    }
  // Sixteen pixels less the corner that may stay dark.
  EXPECT_GE(drawn, 15);
}

TEST_F(DrawOverrideTest, OneOverridePerNodeDeletedWithItsNodeAndMadeAgainOnUndo) {
  ok("createNode drawProbe -n a; createNode drawProbe -n b");
  draw();
  draw();
  // Two draws are made but each node may appear only once among the create lines, so the second
  // draw must have reused both overrides.
  Lines made;
  for (const std::string& l : reports())
    if (l.rfind("create", 0) == 0) made.push_back(l);
  EXPECT_EQ(made, (Lines{"create a #0", "create b #1"}));
  EXPECT_EQ(session->vp2().overrideCount(), 2u);
  EXPECT_EQ(session->vp2().textureCount(), 2u);

  ok("delete a");
  draw();
  Lines r = reports();
  // At least three rather than exactly three, because the lines for drawing b follow. The order is
  // fixed: the override goes, its texture is released, then its user data is deleted.
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0], "destroy #0");
  EXPECT_EQ(r[1], "release drawProbeTexture0");
  EXPECT_EQ(r[2], "data deleted #0");
  EXPECT_EQ(session->vp2().overrideCount(), 1u);
  EXPECT_EQ(session->vp2().textureCount(), 1u);

  // Undo brings back the node but not its old override: the next draw makes a new one, and since
  // numbers are not reused it is #2.
  ok("undo");
  draw();
  r = reports();
  EXPECT_NE(std::find(r.begin(), r.end(), "create a #2"), r.end()) << ::testing::PrintToString(r);

  // A hidden node (or one under a hidden transform) is not drawn at all.
  ok("setAttr b.visibility 0");
  // The override of b may still exist; what must be missing is any line about creating, preparing
  // or drawing it.
  draw();
  for (const std::string& l : reports()) EXPECT_EQ(l.find(" b #"), std::string::npos) << l;
}

TEST_F(DrawOverrideTest, DeregisteringTheCreatorDeletesItsOverridesAndRegisteringAgainMakesNewOnes) {
  ok("createNode drawProbe -n probe");
  draw();
  reports();
  ok("drawProbeCtl -deregister");
  // The confirmation comes last, so by the time deregistering returns the override, its texture
  // and its data are already gone.
  EXPECT_EQ(reports(), (Lines{"destroy #0", "release drawProbeTexture0", "data deleted #0", "deregistered ok"}));
  EXPECT_EQ(session->vp2().overrideCount(), 0u);
  EXPECT_EQ(session->vp2().textureCount(), 0u);
  // The node is still in the scene, but without a creator nothing is made for it and the image
  // stays black.
  const QImage img = draw();
  EXPECT_TRUE(sameImage(img, filled(128, 96, qRgb(0, 0, 0)), "vp2_deregistered"));
  EXPECT_TRUE(reports().empty());
  // A second attempt finds no creator to remove. The plug-in reports that in its message, while
  // the command itself still succeeds.
  ok("drawProbeCtl -deregister");
  EXPECT_EQ(reports(), (Lines{"deregistered failed"}));
  ok("drawProbeCtl -register");
  draw();
  Lines r = reports();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0], "registered ok");
  // The existing node gets a new override at the next draw, without having to be created again.
  EXPECT_EQ(r[1], "create probe #1");
}

TEST_F(DrawOverrideTest, UnloadDeletesOverridesWhileTheCodeIsThereAndReportsLeftovers) {
  ok("createNode drawProbe -n probe");
  draw();
  reports();
  // The destructors of the override and its data are code inside the plug-in's library, so they
  // have to run before it is unloaded. Their reports show that they did.
  ok("unloadPlugin -force draw_probe");
  Lines r = reports();
  EXPECT_EQ(r, (Lines{"destroy #0", "release drawProbeTexture0", "data deleted #0"}));
  EXPECT_EQ(session->vp2().overrideCount(), 0u);
  EXPECT_EQ(session->vp2().textureCount(), 0u);
  for (const std::string& w : warnings()) EXPECT_EQ(w.find("draw override"), std::string::npos) << w;

  // A plug-in that leaves its creator registered and a texture acquired is cleaned up
  // with a warning for each.
  ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/draw_probe.so\"").status);
  ok("createNode drawProbe -n again; drawProbeCtl -leak -keepCreatorAtUnload");
  draw();
  sink.clear();
  ok("unloadPlugin -force draw_probe");
  // The two leftovers produce separate warnings in no assumed order, so each is looked for by its
  // full text and noted.
  bool creatorWarned = false, textureWarned = false;
  for (const std::string& w : warnings()) {
    if (w == "Plug-in \"draw_probe\" left draw override creator \"drawProbePlugin\" for \"drawdb/geometry/drawProbe\" "
             "registered; removed")
      creatorWarned = true;
    if (w == "Plug-in \"draw_probe\" left 1 texture(s) acquired; released") textureWarned = true;
  }
  EXPECT_TRUE(creatorWarned) << sink.transcript();
  EXPECT_TRUE(textureWarned) << sink.transcript();
  EXPECT_EQ(session->vp2().overrideCount(), 0u);
  EXPECT_EQ(session->vp2().textureCount(), 0u);
}

TEST_F(DrawOverrideTest, TheTextureIsAcquiredOnceAndUploadedAtEveryDraw) {
  ok("createNode drawProbe -n probe");
  // The first draw acquires the texture and the next two have to reuse it, so one acquire line is
  // expected from three draws.
  for (int i = 0; i < 3; ++i) draw();
  int acquires = 0;
  for (const std::string& l : reports())
    if (l.rfind("acquire", 0) == 0) ++acquires;
  EXPECT_EQ(acquires, 1);
  MHWRender::MTexture* t = session->vp2().findTexture("drawProbeTexture0");
  ASSERT_NE(t, nullptr);
  // Uploaded with mipmaps on: the full chain of a 4 x 4 texture.
  EXPECT_EQ(mqhost::ui::Vp2State::storeOf(t)->levels.size(), 3u);
}

TEST_F(DrawOverrideTest, NothingIsDrawnInBatchModeWhereThereAreNoViews) {
  ok("createNode drawProbe -n probe; currentTime 5; select -cl");
  // run() is used in place of ok() because the command is expected to fail, and its result is not
  // checked here.
  run("playblast -format image -filename \"" + prefs->path() + "/blast\"");  // refused: no view
  EXPECT_TRUE(reports().empty());
  // Creating the node makes no override; that happens only when something is drawn, and this test
  // never calls draw().
  EXPECT_EQ(session->vp2().overrideCount(), 0u);
}

}  // namespace
