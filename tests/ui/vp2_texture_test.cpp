// Viewport 2.0 textures updated by region and the textured square drawn from what the
// texture keeps: every result is checked against the same thing done the plain way (a
// whole upload into a fresh texture, the square turned by a vanishing angle, which the
// per-pixel path draws, or a straight ARGB32 image).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MViewport2Renderer.h>

#include "support/host_fixture.h"
#include "ui/vp2.h"

namespace {

using MHWRender::MBlendState;
using MHWRender::MSamplerState;
using mqhost::ui::Drawables;
using mqhost::ui::TextureStore;

// Compares whole images; on a difference both are saved for a look.
::testing::AssertionResult sameImage(const QImage& actual, const QImage& expected, const std::string& name) {
  // Both sides become straight ARGB32 first, so pixel() values from a premultiplied, RGB32 or
  // RGBA8888 image can be compared with those of an ARGB32 one.
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32), e = expected.convertToFormat(QImage::Format_ARGB32);
  if (a.size() != e.size()) return ::testing::AssertionFailure() << name << ": sizes differ";
  // The count goes up only where pixels differ, since && skips differ++ otherwise, and the
  // position is kept for the first of them alone, in row order from the top.
  int differ = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != e.pixel(x, y) && differ++ == 0)
        first = "image (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  if (!differ) return ::testing::AssertionSuccess();
  // Nothing is written to disk when the images match. The name goes into the file names, so two
  // failing checks that share a name leave only the later pair of images.
  std::filesystem::create_directories(MQ_TEST_OUTPUT_DIR);
  const std::string base = std::string(MQ_TEST_OUTPUT_DIR) + "/" + name;
  a.save(QString::fromStdString(base + ".actual.png"));
  e.save(QString::fromStdString(base + ".expected.png"));
  return ::testing::AssertionFailure() << name << ": " << differ << " pixel(s) differ, first at " << first << "; saved "
                                       << base << ".actual.png and .expected.png";
}

// RGBA texels, mostly clear, with a few blobs of colour and some lone texels (on the
// edges too), as a sketch is.
std::vector<unsigned char> sparse(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4, 0);
  auto put = [&](int x, int y) {
    // Rows are packed without padding, four bytes a texel: in a 37 x 22 texture the texel (36, 21)
    // starts at (21 * 37 + 36) * 4 = 3252, the last four of 3256 bytes.
    unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
    for (int c = 0; c < 4; ++c) p[c] = static_cast<unsigned char>(rng() % 256);
    // A random alpha of 0 is raised to 1, so a texel put here is never a clear one. Without it a
    // lone texel on an edge could vanish for some seeds.
    if (p[3] == 0) p[3] = 1;
  };
  for (int b = 0; b < 4; ++b) {
    // A blob covers cx - r up to but not including cx + r, cut at the edges. With w = 37, cx = 2
    // and r = 4 it fills columns 0 to 5.
    const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h), r = 1 + static_cast<int>(rng() % 4);
    for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
      for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x) put(x, y);
  }
  for (int k = 0; k < 6; ++k) put(static_cast<int>(rng() % w), static_cast<int>(rng() % h));
  // Two opposite corners are filled whatever the seed, so the first and last row and column hold
  // at least one texel that is not clear.
  put(0, 0);
  put(w - 1, h - 1);
  return px;
}

// Every byte is random, alpha included, so clear texels are rare here where they are the rule in
// sparse(). The same seed gives the same texels again.
std::vector<unsigned char> noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  for (unsigned char& c : px) c = static_cast<unsigned char>(rng() % 256);
  return px;
}

// make() uploads a texture and draw() paints it into a new image through a new Drawables. Neither
// the image nor the Drawables outlives a draw, so whatever a later draw can reuse has to be kept
// with the texture.
class Vp2TextureTest : public mqtest::HostTest {
 protected:
  MHWRender::MTextureManager* textures() { return MHWRender::MRenderer::theRenderer()->getTextureManager(); }
  // px must hold w * h * 4 bytes. With mipmaps at 0 the chain goes down to 1 x 1, as the five
  // levels of the 16 x 8 texture below show; another value asks for that many levels.
  MHWRender::MTexture* make(const std::string& name, int w, int h, const std::vector<unsigned char>& px,
                            unsigned int mipmaps = 0) {
    MHWRender::MTextureDescription desc;
    desc.setToDefault2DTexture();
    desc.fWidth = static_cast<unsigned int>(w);
    desc.fHeight = static_cast<unsigned int>(h);
    desc.fMipmaps = mipmaps;
    return textures()->acquireTexture(name.c_str(), desc, px.data(), true);
  }
  // The square drawn onto an opaque image of w x h.
  QImage draw(MHWRender::MTexture* tex, int w, int h, double cx, double cy, double hx, double hy, const MVector& up,
              MSamplerState::TextureFilter filter = MSamplerState::kMinMagMipLinear,
              MSamplerState::TextureAddress address = MSamplerState::kTexClamp,
              MBlendState::ChannelMask mask = MBlendState::kRGBAChannels, float alpha = 1.0f,
              QImage::Format format = QImage::Format_ARGB32) {
    QImage img(w, h, format);
    // The ground is opaque, so formats that differ in how they hold alpha, or hold none, can still
    // end with the same pixels.
    img.fill(QColor(70, 90, 110));
    Drawables d;
    d.manager().beginDrawable();
    d.manager().setTexture(tex);
    d.manager().setTextureSampler(filter, address);
    d.manager().setTextureMask(mask);
    // Red, green and blue differ, which lets a mix-up of channels on one side of a comparison
    // show.
    d.manager().setColor(MColor(0.9f, 1.0f, 0.8f, alpha));
    // hx and hy are half sizes: 32 and 24 make a square of 64 x 48 pixels, one for each texel of a
    // 64 x 48 texture.
    d.manager().rect2d(MPoint(cx, cy), up, hx, hy, true);
    d.manager().endDrawable();
    // The image is handed over only here, so the drawable has to be complete, from beginDrawable
    // to endDrawable, before this call.
    d.paint(img);
    return img;
  }
};

// Up a vanishing angle off (0, 1): the same square, drawn by the per-pixel path.
const MVector kUpright(0.0, 1.0, 0.0), kAlmostUpright(1e-300, 1.0, 0.0);

// One texture takes all the regions in turn while expected follows it in plain memory. After each
// update a new texture is made from expected, and the two stores are compared level by level, so
// an error left by one region also shows in the checks after it.
TEST_F(Vp2TextureTest, RegionUpdatesLeaveEveryLevelAsAWholeUploadWould) {
  // An odd size, so levels leave out a last row or column, a full chain and a short one.
  const int w = 37, h = 22;
  struct Region {
    const char* name;
    unsigned int x0, y0, x1, y1;
  };
  // The upper bounds are exclusive: 36, 21, 37, 22 is a single texel. Halving 37 columns gives 18,
  // made from columns 0 to 35, which is why column 36 has no share in the levels below.
  const Region regions[] = {
      {"the first texel", 0, 0, 1, 1},         {"the last texel, which no level below reads", 36, 21, 37, 22},
      {"the last column only", 36, 0, 37, 22}, {"an inner block", 5, 3, 30, 20},
      {"one texel inside", 10, 7, 11, 8},      {"a full-width band", 0, 9, 37, 13},
      {"everything", 0, 0, 37, 22},
  };
  for (unsigned int mipmaps : {0u, 3u}) {
    SCOPED_TRACE(mipmaps);
    std::vector<unsigned char> expected = sparse(w, h, 1);
    MHWRender::MTexture* tex = make("regions", w, h, expected, mipmaps);
    ASSERT_NE(tex, nullptr);
    // Even seeds give sparse texels and odd ones noise, so the regions alternate: the first texel
    // is sparse (10), the last texel noise (11), the inner block noise (13). Filled areas thus
    // both grow and shrink from update to update.
    unsigned seed = 10;
    for (const Region& r : regions) {
      SCOPED_TRACE(r.name);
      // New pixels for the region, in a whole-size buffer the region is read from.
      const std::vector<unsigned char> next = (seed % 2) ? noise(w, h, seed) : sparse(w, h, seed);
      ++seed;
      for (unsigned int y = r.y0; y < r.y1; ++y)
        for (unsigned int x = r.x0; x < r.x1; ++x)
          for (int c = 0; c < 4; ++c) expected[(y * w + x) * 4 + c] = next[(y * w + x) * 4 + c];
      MHWRender::MTextureUpdateRegion region;
      region.fXRangeMin = r.x0, region.fXRangeMax = r.x1, region.fYRangeMin = r.y0, region.fYRangeMax = r.y1;
      // The pointer is to the region's own first texel and the row pitch is that of the whole
      // buffer. For the inner block that is (3 * 37 + 5) * 4 = 464 bytes in, with 148 bytes from
      // row to row.
      ASSERT_TRUE(tex->update(&next[(r.y0 * w + r.x0) * 4], true, w * 4, &region));

      MHWRender::MTexture* whole = make("whole", w, h, expected, mipmaps);
      const auto got = mqhost::ui::Vp2State::storeOf(tex), want = mqhost::ui::Vp2State::storeOf(whole);
      // This has to stop the test on a difference, because the loop indexes both lists with the
      // count of the first.
      ASSERT_EQ(got->levels.size(), want->levels.size());
      for (std::size_t l = 0; l < got->levels.size(); ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(got->levels[l].width, want->levels[l].width);
        EXPECT_EQ(got->levels[l].height, want->levels[l].height);
        EXPECT_TRUE(got->levels[l].rgba == want->levels[l].rgba);
        // The runs are compared besides the texels, since right texels with runs left from before
        // the update would pass the check above.
        EXPECT_TRUE(got->levels[l].runs == want->levels[l].runs);
      }
      // Released before the next pass, which asks for the same name with other pixels.
      textures()->releaseTexture(whole);
    }
    textures()->releaseTexture(tex);
  }
}

// The texture starts with a full chain, loses all but level 0 to an update with mips off, and gets
// the chain back from the same region sent with mips on. The order matters: only the second update
// starts from a single level.
TEST_F(Vp2TextureTest, AnUpdateWithoutMipsLeavesLevelZeroAndTheNextWithMipsBuildsTheChainAgain) {
  const int w = 16, h = 8;
  MHWRender::MTexture* tex = make("chain", w, h, sparse(w, h, 3));
  const std::vector<unsigned char> next = noise(w, h, 4);
  MHWRender::MTextureUpdateRegion region;
  region.fXRangeMin = 2, region.fXRangeMax = 5, region.fYRangeMin = 1, region.fYRangeMax = 3;
  ASSERT_TRUE(tex->update(&next[(1 * w + 2) * 4], false, w * 4, &region));
  EXPECT_EQ(mqhost::ui::Vp2State::storeOf(tex)->levels.size(), 1u);
  // A region with mips on makes the whole chain, from all of level 0.
  ASSERT_TRUE(tex->update(&next[(1 * w + 2) * 4], true, w * 4, &region));
  // Level 0 is read back from the texture itself, so what is compared is how the levels under it
  // were built. They must come from the whole of level 0 and not just from the 3 x 2 region.
  std::vector<unsigned char> all = mqhost::ui::Vp2State::storeOf(tex)->levels[0].rgba;
  MHWRender::MTexture* whole = make("chainWhole", w, h, all);
  const auto got = mqhost::ui::Vp2State::storeOf(tex), want = mqhost::ui::Vp2State::storeOf(whole);
  // 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
  ASSERT_EQ(got->levels.size(), 5u);
  ASSERT_EQ(want->levels.size(), 5u);
  for (std::size_t l = 0; l < 5; ++l) EXPECT_TRUE(got->levels[l].rgba == want->levels[l].rgba) << l;
}

// Each case is drawn with both up vectors. The 1e-300 is enough to make the vector differ from (0,
// 1) but is lost in rounding when added to any pixel coordinate, so both paths draw the same
// geometry.
TEST_F(Vp2TextureTest, TheUprightSquareGivesThePixelsOfThePerPixelPath) {
  const int w = 64, h = 48;
  MHWRender::MTexture* tex = make("sparse", w, h, sparse(w, h, 7));
  ASSERT_NE(tex, nullptr);
  struct Case {
    const char* name;
    double cx, cy, hx, hy;
    MSamplerState::TextureFilter filter;
    MSamplerState::TextureAddress address;
    MBlendState::ChannelMask mask;
    float alpha;
  };
  // The half sizes set the scale against the 64 x 48 texture. A half width of 13.4 gives 64 /
  // 26.8, about 2.4 texels a pixel, between levels 1 and 2; 3.7 gives about 8.6, past level 3;
  // 70.3 gives about 2.2 pixels a texel.
  const Case cases[] = {
      {"one to one", 40, 30, 32, 24, MSamplerState::kMinMagMipLinear, MSamplerState::kTexClamp,
       MBlendState::kRGBAChannels, 1.0f},
      {"minified between two levels", 33.3, 21.7, 13.4, 10.1, MSamplerState::kMinMagMipLinear,
       MSamplerState::kTexClamp, MBlendState::kRGBAChannels, 1.0f},
      {"minified far, wrapping", 20, 20, 3.7, 2.9, MSamplerState::kMinMagMipLinear, MSamplerState::kTexWrap,
       MBlendState::kRGBAChannels, 1.0f},
      {"magnified, mirrored", 41.2, 37.9, 70.3, 41.6, MSamplerState::kMinMagMipLinear, MSamplerState::kTexMirror,
       MBlendState::kRGBAChannels, 0.6f},
      {"magnified, border", 50, 40, 45.5, 33.25, MSamplerState::kMinMagMipLinear, MSamplerState::kTexBorder,
       MBlendState::kRGBAChannels, 1.0f},
      {"point sampled, mip point", 30.5, 25.5, 20.25, 11.75, MSamplerState::kMinMagMipPoint, MSamplerState::kTexClamp,
       MBlendState::kRGBAChannels, 1.0f},
      {"alpha masked out: every pixel drawn", 30, 30, 25, 19, MSamplerState::kMinMagMipLinear,
       MSamplerState::kTexClamp, MBlendState::kRGBChannels, 0.5f},
      {"partly off the image", 5, 70, 40, 30, MSamplerState::kMinMagMipLinear, MSamplerState::kTexClamp,
       MBlendState::kRGBAChannels, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage upright = draw(tex, 90, 75, c.cx, c.cy, c.hx, c.hy, kUpright, c.filter, c.address, c.mask, c.alpha);
    const QImage general =
        draw(tex, 90, 75, c.cx, c.cy, c.hx, c.hy, kAlmostUpright, c.filter, c.address, c.mask, c.alpha);
    EXPECT_TRUE(sameImage(upright, general, std::string("vp2_upright_") + c.name));
    // Drawn again unchanged: the same pixels.
    EXPECT_TRUE(sameImage(draw(tex, 90, 75, c.cx, c.cy, c.hx, c.hy, kUpright, c.filter, c.address, c.mask, c.alpha),
                          general, std::string("vp2_upright_again_") + c.name));
  }
}

// Squares large enough that their rows are sampled and blended in bands on several
// threads: the same pixels as the per-pixel path, drawn whole and again after an update
// that reaches across most rows.
TEST_F(Vp2TextureTest, ALargeSquareGivesThePixelsOfThePerPixelPath) {
  const int w = 300, h = 260, vw = 430, vh = 370;
  struct Case {
    const char* name;
    // Chooses the texels: true starts from noise and updates with sparse ones, false does the
    // reverse. The alphas of the noise are random, so this means densely filled, not alpha 255.
    bool opaque;
    double cx, cy, hx, hy;
    MSamplerState::TextureAddress address;
    QImage::Format format;
  };
  const Case cases[] = {
      {"sketch, minified between two levels", false, 200.3, 180.7, 120.4, 110.1, MSamplerState::kTexClamp,
       QImage::Format_ARGB32_Premultiplied},
      {"noise, magnified, partly off the image", true, 230.5, 160.25, 260.3, 200.6, MSamplerState::kTexClamp,
       QImage::Format_ARGB32_Premultiplied},
      {"noise, one to one, wrapping", true, 215, 185, 150, 130, MSamplerState::kTexWrap, QImage::Format_ARGB32},
      {"sketch, magnified, border", false, 214.5, 184.5, 190.25, 170.75, MSamplerState::kTexBorder,
       QImage::Format_RGB32},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> pixels = c.opaque ? noise(w, h, 3) : sparse(w, h, 11);
    MHWRender::MTexture* tex = make("large" + std::to_string(serial++), w, h, pixels);
    ASSERT_NE(tex, nullptr);
    // Draws the square both ways from the same texture. It runs before and after the update, so
    // the second upright draw meets a texture that has been drawn already and then changed.
    auto both = [&](MHWRender::MTexture* t, const std::string& name) {
      const QImage upright = draw(t, vw, vh, c.cx, c.cy, c.hx, c.hy, kUpright, MSamplerState::kMinMagMipLinear,
                                  c.address, MBlendState::kRGBAChannels, 1.0f, c.format);
      const QImage general = draw(t, vw, vh, c.cx, c.cy, c.hx, c.hy, kAlmostUpright,
                                  MSamplerState::kMinMagMipLinear, c.address, MBlendState::kRGBAChannels, 1.0f,
                                  c.format);
      EXPECT_TRUE(sameImage(upright, general, name + c.name));
    };
    both(tex, "vp2_large_");
    // A tall band of new texels: many rows sampled again, in bands.
    const std::vector<unsigned char> next = c.opaque ? sparse(w, h, 12) : noise(w, h, 4);
    // The region covers columns 40 to 259 and rows 5 to 249, which is 245 of the 260 rows, and
    // leaves a margin of old texels on every side.
    const unsigned x0 = 40, x1 = 260, y0 = 5, y1 = 250;
    for (unsigned y = y0; y < y1; ++y)
      for (unsigned x = x0; x < x1; ++x)
        for (int k = 0; k < 4; ++k) pixels[(y * w + x) * 4 + k] = next[(y * w + x) * 4 + k];
    MHWRender::MTextureUpdateRegion region;
    region.fXRangeMin = x0, region.fXRangeMax = x1, region.fYRangeMin = y0, region.fYRangeMax = y1;
    ASSERT_TRUE(tex->update(&next[(y0 * w + x0) * 4], true, w * 4, &region));
    both(tex, "vp2_large_updated_");
    textures()->releaseTexture(tex);
  }
}

// The texture is drawn, updated and drawn again through all the steps without being made anew,
// while pixels records what it should hold. The steps depend on their order: the last one rebuilds
// the chain that the one before it dropped.
TEST_F(Vp2TextureTest, ARedrawAfterUpdatesShowsWhatAFreshTextureWould) {
  const int w = 64, h = 48;
  struct Step {
    const char* name;
    int updates;  // regions written before the redraw
    bool mips;
  };
  const Step steps[] = {
      {"one region", 1, true},
      {"several regions", 5, true},
      {"more regions than the texture remembers", 70, true},
      {"a region without mips: one level left", 1, false},
      {"a region with mips again: the chain rebuilt", 1, true},
  };
  struct Square {
    double cx, cy, hx, hy;
  };
  // Two squares drawn from the texture in turn (two views), each kept apart.
  const Square squares[] = {{33.3, 21.7, 13.4, 10.1}, {41.2, 37.9, 70.3, 41.6}};
  std::vector<unsigned char> pixels = sparse(w, h, 21);
  MHWRender::MTexture* tex = make("redrawn", w, h, pixels);
  // These images are thrown away. The draws are needed so that the first step is already a redraw
  // of both squares, not a first draw.
  for (const Square& s : squares) draw(tex, 90, 75, s.cx, s.cy, s.hx, s.hy, kUpright);
  std::mt19937 rng(5);
  int fresh = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (int u = 0; u < step.updates; ++u) {
      const unsigned x0 = rng() % w, y0 = rng() % h;
      // A region is never empty and never passes the edge: x0 = 60 leaves 4 columns, so x1 is 61
      // to 64. Heights are 1 to 6 rows, fewer near the bottom: y0 = 46 gives y1 = 47 or 48.
      const unsigned x1 = x0 + 1 + rng() % (w - x0), y1 = y0 + 1 + rng() % std::min<unsigned>(6, h - y0);
      // Every third update of a step (u = 2, 5, 8 and so on) writes clear texels, so that areas
      // drawn before must also disappear. Steps with one update have u = 0 and write sparse
      // texels.
      const std::vector<unsigned char> next = (u % 3 == 2) ? std::vector<unsigned char>(w * h * 4, 0)
                                                            : sparse(w, h, 100 + u);
      for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
          for (int c = 0; c < 4; ++c) pixels[(y * w + x) * 4 + c] = next[(y * w + x) * 4 + c];
      MHWRender::MTextureUpdateRegion region;
      region.fXRangeMin = x0, region.fXRangeMax = x1, region.fYRangeMin = y0, region.fYRangeMax = y1;
      ASSERT_TRUE(tex->update(&next[(y0 * w + x0) * 4], step.mips, w * 4, &region));
    }
    // The fresh texture has the levels the updated one has.
    MHWRender::MTexture* ref = make("fresh" + std::to_string(fresh++), w, h, pixels);
    // make() builds the full chain, so after a step without mips the reference is cut to level 0
    // as well. Otherwise the first square, which is minified, would be sampled from smaller levels
    // that the updated texture no longer has.
    if (!step.mips) {
      ASSERT_TRUE(ref->update(pixels.data(), false));
    }
    for (const Square& s : squares)
      EXPECT_TRUE(sameImage(draw(tex, 90, 75, s.cx, s.cy, s.hx, s.hy, kUpright),
                            draw(ref, 90, 75, s.cx, s.cy, s.hx, s.hy, kUpright),
                            std::string("vp2_redraw_") + step.name + "_" + std::to_string(s.hx)));
    textures()->releaseTexture(ref);
  }
  // More squares than the texture keeps: the oldest are sampled again when drawn.
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < 6; ++k) {
      // Half widths of 10, 17, 24, 31, 38 and 45, with heights in the 4 to 3 proportion of the
      // texture. The second round repeats the order, so each square comes back after five others
      // have been drawn.
      const double hx = 10 + 7 * k;
      const QImage a = draw(tex, 90, 75, 45, 37, hx, hx * 0.75, kUpright);
      const QImage b = draw(tex, 90, 75, 45, 37, hx, hx * 0.75, kAlmostUpright);
      EXPECT_TRUE(sameImage(a, b, "vp2_many_squares_" + std::to_string(k)));
    }
}

TEST_F(Vp2TextureTest, ViewImageFormatsGetThePixelsOfAStraightImage) {
  // The views' premultiplied images and RGB32 are drawn on in place, others through a
  // copy; on an opaque image all show what straight ARGB32 shows.
  const int w = 64, h = 48;
  MHWRender::MTexture* tex = make("formats", w, h, sparse(w, h, 9));
  // The format is left at its default, ARGB32, which makes this the reference for the loop. The
  // alpha of 0.7 makes even opaque texels blend with the ground, so the blending is compared too.
  const QImage straight = draw(tex, 90, 75, 33.3, 21.7, 30.4, 20.1, kUpright, MSamplerState::kMinMagMipLinear,
                               MSamplerState::kTexClamp, MBlendState::kRGBAChannels, 0.7f);
  for (QImage::Format f : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_RGBA8888}) {
    SCOPED_TRACE(f);
    const QImage img = draw(tex, 90, 75, 33.3, 21.7, 30.4, 20.1, kUpright, MSamplerState::kMinMagMipLinear,
                            MSamplerState::kTexClamp, MBlendState::kRGBAChannels, 0.7f, f);
    // Drawing through a copy must still leave the caller's image in its own format; sameImage
    // converts both sides and would not notice a change.
    EXPECT_EQ(img.format(), f);
    EXPECT_TRUE(sameImage(img, straight, "vp2_format_" + std::to_string(f)));
  }
}

}  // namespace
