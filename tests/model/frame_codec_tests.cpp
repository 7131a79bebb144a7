// Frames and their PNG codec: byte-exact round trips (through our decoder and through
// Qt's), files from other writers, refused inputs, and the frame's decoded / compressed
// states that the memory design rests on.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "model/frame.h"
#include "model/png_codec.h"

namespace {

// Exact comparison; on failure both images are written under MQ_TEST_OUTPUT_DIR.
::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected,
                                       const QString& name) {
  if (actual.size() == expected.size() && actual.format() == expected.format()) {
    bool same = true;
    for (int y = 0; same && y < actual.height(); ++y)
      same = std::memcmp(actual.constScanLine(y), expected.constScanLine(y),
                         static_cast<size_t>(actual.width()) * 4) == 0;
    if (same) return ::testing::AssertionSuccess();
  }
  const QString dir = QStringLiteral(MQ_TEST_OUTPUT_DIR);
  QDir().mkpath(dir);
  const QString base = dir + "/codec_" + name;
  actual.save(base + "_actual.png");
  expected.save(base + "_expected.png");
  return ::testing::AssertionFailure()
         << "pixels differ (" << actual.width() << "x" << actual.height() << " format "
         << actual.format() << " vs " << expected.width() << "x" << expected.height()
         << " format " << expected.format() << "); saved " << base.toStdString()
         << "_{actual,expected}.png";
}

// Strokes with soft edges over transparency plus a block of noise: every byte value
// occurs in every channel, so a codec that loses or reorders anything shows it.
QImage Drawing() {
  QImage image = mq::NewCanvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 12; ++i) {
    QPen pen(QColor::fromHsv(i * 30, 200, 230, 90 + i * 13), 2 + i * 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(40 + i * 70, 30), QPointF(980 - i * 50, 990));
  }
  p.end();
  std::mt19937 rng(7);
  for (int y = 600; y < 700; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < 200 * 4; ++x) row[x] = static_cast<uchar>(rng());
  }
  return image;
}

QByteArray QtPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", -1);
  return bytes;
}

uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutU32(QByteArray& bytes, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A copy of `png` whose IHDR claims `width` x `height`, with a correct CRC, so only the
// size check can refuse it.
QByteArray WithHeaderSize(QByteArray png, uint32_t width, uint32_t height) {
  PutU32(png, 16, width);
  PutU32(png, 20, height);
  PutU32(png, 29, Crc(reinterpret_cast<const uint8_t*>(png.constData()) + 12, 17));
  return png;
}

// ---- Round trips -------------------------------------------------------------------------

TEST(PngCodec, RoundTripIsByteExactThroughBothDecoders) {
  const QImage image = Drawing();
  const QByteArray png = mq::EncodePng(image);
  ASSERT_FALSE(png.isEmpty());

  QImage ours;
  ASSERT_TRUE(mq::DecodePng(png, ours));
  EXPECT_TRUE(ImagesMatch(ours, image, "roundtrip_ours"));

  QImage theirs;
  ASSERT_TRUE(theirs.loadFromData(png, "PNG"));  // any reader sees the same pixels
  EXPECT_TRUE(ImagesMatch(theirs.convertToFormat(QImage::Format_RGBA8888), image,
                          "roundtrip_qt"));
}

TEST(PngCodec, EncodingIsNoLargerThanQtsOnADrawing) {
  const QImage image = Drawing();
  EXPECT_LE(mq::EncodePng(image).size(), QtPng(image).size());
}

// Canvases like the benchmark's: strokes in one colour each with soft edges over
// transparency, from a quick note to a densely worked frame.
QImage Strokes(int count) {
  QImage image = mq::NewCanvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < count; ++i) {
    QPen pen(QColor::fromHsv((i * 37) % 360, 200, 230, 160 + i % 90), 3 + (i % 12));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF((50 + i * 20) % 1000, (100 + i * 53) % 1000),
               QPointF((900 - i * 15 + 2000) % 1000, (200 + i * 97) % 1000));
  }
  p.end();
  return image;
}

QImage Filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

QImage Noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  std::mt19937 rng(11);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = rng();
  }
  return image;
}

// The row filter bytes of an encoded file, from its inflated IDAT data.
std::vector<int> RowFilters(const QByteArray& png, const QImage& image) {
  QByteArray zlib;
  for (int pos = 8; pos + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.constData()) + pos;
    const int length =
        int((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
    if (std::memcmp(p + 4, "IDAT", 4) == 0) zlib.append(png.mid(pos + 8, length));
    pos += 12 + length;
  }
  const int rowBytes = image.width() * 4 + 1;
  QByteArray sized(4, '\0');
  PutU32(sized, 0, static_cast<uint32_t>(rowBytes * image.height()));
  const QByteArray raw = qUncompress(sized + zlib);
  std::vector<int> filters;
  for (int y = 0; y < image.height() && (y + 1) * rowBytes <= raw.size(); ++y)
    filters.push_back(static_cast<uint8_t>(raw[y * rowBytes]));
  return filters;
}

// The encoder picks per canvas between plain rows under a general deflate and rows
// filtered for runs under a deflate of runs (which a dense canvas spreads over many
// blocks, and noise makes give up). Whichever it picks, both readers see the same pixels.
struct EncodingCase {
  const char* name;
  std::function<QImage()> make;
  bool filtered;  // whether rows come out filtered (the runs' way on a canvas with content)
};

TEST(PngCodec, EveryWayOfEncodingDecodesToTheSamePixelsInBothReaders) {
  const EncodingCase cases[] = {
      {"blank", [] { return mq::NewCanvas(); }, false},
      {"one colour at alpha 0", [] { return Filled(1024, 1024, QColor(20, 200, 90, 0)); }, true},
      {"a single dot", [] {
         QImage image = mq::NewCanvas();
         image.setPixel(500, 500, qRgba(1, 2, 3, 4));
         return image;
       }, false},
      {"quick note", [] { return Strokes(5); }, false},
      {"sparse sketch", [] { return Strokes(40); }, true},
      {"dense drawing", [] { return Strokes(400); }, true},
      {"noise", [] { return Noise(1024, 1024); }, false},
      {"small odd-sized dense drawing", [] { return Strokes(400).copy(13, 29, 333, 201); }, true},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = c.make();
    const QByteArray png = mq::EncodePng(image);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_TRUE(mq::CheckPng(png, image.width(), image.height()));
    QImage ours;
    ASSERT_TRUE(mq::DecodePng(png, ours, image.width(), image.height()));
    EXPECT_TRUE(ImagesMatch(ours, image, QString("ways_ours_") + c.name));
    QImage theirs;
    ASSERT_TRUE(theirs.loadFromData(png, "PNG"));
    EXPECT_TRUE(ImagesMatch(theirs.convertToFormat(QImage::Format_RGBA8888), image,
                            QString("ways_qt_") + c.name));
    const std::vector<int> filters = RowFilters(png, image);
    ASSERT_EQ(filters.size(), static_cast<size_t>(image.height()));
    const bool anyFiltered =
        std::any_of(filters.begin(), filters.end(), [](int f) { return f != 0; });
    EXPECT_EQ(anyFiltered, c.filtered);
    EXPECT_TRUE(std::all_of(filters.begin(), filters.end(), [](int f) { return f <= 2; }));
  }
}

// Blank frames (every new frame's undo data) and dense ones are where a fast general
// deflate falls behind Qt's writer; the file must be no larger on those as on the rest.
TEST(PngCodec, EncodingIsNoLargerThanQtsFromBlankToDense) {
  const struct {
    const char* name;
    int strokes;
  } cases[] = {{"blank", 0}, {"note", 5}, {"sketch", 40}, {"dense", 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = Strokes(c.strokes);
    EXPECT_LE(mq::EncodePng(image).size(), QtPng(image).size());
  }
}

TEST(PngCodec, OtherFormatsAreConvertedBeforeEncoding) {
  QImage argb = Drawing().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage decoded;
  ASSERT_TRUE(mq::DecodePng(mq::EncodePng(argb), decoded));
  EXPECT_TRUE(ImagesMatch(decoded, argb.convertToFormat(QImage::Format_RGBA8888), "converted"));
  EXPECT_TRUE(mq::EncodePng(QImage()).isEmpty());
}

struct ForeignCase {
  const char* name;
  QImage::Format format;
};

class ForeignPng : public ::testing::TestWithParam<ForeignCase> {};

// Qt's writer filters rows adaptively (every filter type occurs) and writes RGB, grey and
// palette files for those formats: all of them must read back as Qt itself reads them.
TEST_P(ForeignPng, DecodesAsQtDoes) {
  const QImage source = Drawing().convertToFormat(GetParam().format);
  const QByteArray png = QtPng(source);
  QImage expected;
  ASSERT_TRUE(expected.loadFromData(png, "PNG"));
  EXPECT_TRUE(mq::CheckPng(png));
  QImage decoded;
  ASSERT_TRUE(mq::DecodePng(png, decoded));
  EXPECT_TRUE(ImagesMatch(decoded, expected.convertToFormat(QImage::Format_RGBA8888),
                          QString("foreign_") + GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Formats, ForeignPng,
                         ::testing::Values(ForeignCase{"Rgba", QImage::Format_RGBA8888},
                                           ForeignCase{"Rgb", QImage::Format_RGB32},
                                           ForeignCase{"Grey", QImage::Format_Grayscale8},
                                           ForeignCase{"Palette", QImage::Format_Indexed8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A PNG built by hand from raw rows: each row's filter byte is given, the zlib stream
// comes from Qt's zlib and is cut into IDAT chunks of `idatSize` bytes. `before` holds
// whole chunks (a palette, transparency) to put ahead of the image data.
struct HandMadeHeader {
  uint32_t width = 1024;
  uint32_t height = 1024;
  int depth = 8;
  int colourType = 6;
  int interlace = 0;
};

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type, 4) + data;
  QByteArray head(4, 0);
  PutU32(head, 0, static_cast<uint32_t>(data.size()));
  QByteArray crc(4, 0);
  PutU32(crc, 0, Crc(reinterpret_cast<const uint8_t*>(body.constData()), body.size()));
  out += head + body + crc;
}

QByteArray HandMadePng(const QByteArray& rawRows, int idatSize, const HandMadeHeader& h = {},
                       const QByteArray& before = {}) {
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr(13, 0);
  PutU32(ihdr, 0, h.width);
  PutU32(ihdr, 4, h.height);
  ihdr[8] = static_cast<char>(h.depth);
  ihdr[9] = static_cast<char>(h.colourType);
  ihdr[12] = static_cast<char>(h.interlace);
  AppendChunk(out, "IHDR", ihdr);
  out += before;
  const QByteArray zlib = qCompress(rawRows, 1).mid(4);  // drop Qt's length prefix
  for (int at = 0; at < zlib.size(); at += idatSize) AppendChunk(out, "IDAT", zlib.mid(at, idatSize));
  AppendChunk(out, "IEND", QByteArray());
  return out;
}

// Every filter type on every row position (Paeth and Average at the left edge and on the
// first row included), split over many IDAT chunks: decoded exactly as Qt decodes it.
TEST(PngCodec, EveryRowFilterAndSplitDataDecodeAsQtDoes) {
  std::mt19937 rng(11);
  QByteArray raw(1024 * 4097, 0);
  for (int y = 0; y < 1024; ++y) {
    char* row = raw.data() + y * 4097;
    row[0] = static_cast<char>(y < 5 ? y : rng() % 5);
    for (int i = 1; i <= 4096; ++i) row[i] = static_cast<char>(rng() % 7 == 0 ? rng() : 0);
  }
  const QByteArray png = HandMadePng(raw, 1000);
  QImage expected;
  ASSERT_TRUE(expected.loadFromData(png, "PNG"));
  EXPECT_TRUE(mq::CheckPng(png));
  QImage decoded;
  ASSERT_TRUE(mq::DecodePng(png, decoded));
  EXPECT_TRUE(ImagesMatch(decoded, expected.convertToFormat(QImage::Format_RGBA8888),
                          "all_filters"));

  QByteArray badFilter = raw;
  badFilter[5 * 4097] = 5;  // no such filter type
  QByteArray lastRowBadFilter = raw;
  lastRowBadFilter[1023 * 4097] = 7;
  for (const QByteArray& bad : {HandMadePng(badFilter, 1 << 20), HandMadePng(lastRowBadFilter, 777),
                                HandMadePng(raw.left(raw.size() - 1), 1 << 20),
                                HandMadePng(raw + '\0', 1 << 20)}) {
    EXPECT_FALSE(mq::DecodePng(bad, decoded));
    EXPECT_FALSE(mq::CheckPng(bad));
  }
}

// Rows of random bytes under every filter, the first row under each in turn: decoded
// exactly as Qt decodes them. Every byte is random, so Paeth meets every order of its
// three neighbours; every other row takes only three values, so its ties come up often.
TEST(PngCodec, EveryRowFilterOnDenseRowsDecodesAsQtDoes) {
  std::mt19937 rng(23);
  constexpr int kHeight = 40;
  for (const int width : {1, 3, 37}) {
    for (int first = 0; first < 5; ++first) {
      HandMadeHeader header;
      header.width = static_cast<uint32_t>(width);
      header.height = kHeight;
      const int stride = width * 4 + 1;
      QByteArray raw(stride * kHeight, 0);
      for (int y = 0; y < kHeight; ++y) {
        char* row = raw.data() + y * stride;
        row[0] = static_cast<char>(y == 0 ? first : static_cast<int>(rng() % 5));
        const unsigned values = y % 2 ? 256 : 3;
        for (int i = 1; i < stride; ++i) row[i] = static_cast<char>(rng() % values);
      }
      const QByteArray png = HandMadePng(raw, 1 << 20, header);
      QImage expected;
      ASSERT_TRUE(expected.loadFromData(png, "PNG"));
      QImage decoded;
      ASSERT_TRUE(mq::DecodePng(png, decoded, width, kHeight));
      EXPECT_TRUE(ImagesMatch(decoded, expected.convertToFormat(QImage::Format_RGBA8888),
                              QString("dense_filters_w%1_first%2").arg(width).arg(first)));
    }
  }
}

// Files of the kinds our writer never makes, built by hand with known pixels: 16-bit
// samples (rounded to the nearest 8-bit value), interlacing (including passes that are
// empty on a small image), a packed palette with transparency. Each must decode to those
// pixels through both entry points, and lose or gain one byte of image data and be refused.
struct HandMadeCase {
  const char* name;
  HandMadeHeader header;
  QByteArray before;
  std::function<uint32_t(int x, int y)> sample;  // the source value of a pixel
  std::function<QColor(uint32_t sample)> colour;  // what it must decode to
};

// The raw rows (filter None) of `c`: pixels packed most significant bit first, big-endian
// 16-bit samples, in seven Adam7 passes when interlaced.
QByteArray RawRowsOf(const HandMadeCase& c) {
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const int bits = c.header.depth * kChannels[c.header.colourType];
  struct Pass { int x0, y0, dx, dy; };
  std::vector<Pass> passes = {{0, 0, 1, 1}};
  if (c.header.interlace)
    passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  QByteArray raw;
  const int w = static_cast<int>(c.header.width), h = static_cast<int>(c.header.height);
  for (const Pass& p : passes) {
    const int pw = w > p.x0 ? (w - p.x0 + p.dx - 1) / p.dx : 0;
    const int ph = h > p.y0 ? (h - p.y0 + p.dy - 1) / p.dy : 0;
    if (pw == 0) continue;
    for (int j = 0; j < ph; ++j) {
      QByteArray row((pw * bits + 7) / 8, 0);
      for (int i = 0; i < pw; ++i) {
        const uint64_t v = c.sample(p.x0 + i * p.dx, p.y0 + j * p.dy);
        for (int b = 0; b < bits; ++b)
          if ((v >> (bits - 1 - b)) & 1) {
            const int at = i * bits + b;
            row[at / 8] = static_cast<char>(row[at / 8] | (0x80 >> (at % 8)));
          }
      }
      raw += '\0' + row;
    }
  }
  return raw;
}

TEST(PngCodec, OtherKindsOfFileDecodeToTheirPixels) {
  std::mt19937 rng(5);
  std::vector<uint64_t> noise(64 * 48);
  for (auto& v : noise) v = (uint64_t{rng()} << 32) | rng();
  auto round16 = [](uint64_t v) { return static_cast<int>(((v & 0xffff) * 255 + 32767) / 65535); };
  const uint32_t palette[4] = {0xff0000, 0x00ff00, 0x0000ff, 0x102030};
  const char paletteAlpha[3] = {0, 'x', static_cast<char>(255)};  // the fourth entry stays opaque
  QByteArray plte;
  for (uint32_t c : palette) plte += QByteArray::fromHex(QByteArray::number(c | 0x1000000, 16).mid(1));
  QByteArray paletteChunks;
  AppendChunk(paletteChunks, "PLTE", plte);
  AppendChunk(paletteChunks, "tRNS", QByteArray(paletteAlpha, 3));
  const HandMadeCase cases[] = {
      {"rgba16", {64, 48, 16, 6, 0}, {},
       [&](int x, int y) { return static_cast<uint32_t>(y * 64 + x); },
       [&](uint32_t i) {
         const uint64_t v = noise[i];
         return QColor(round16(v >> 48), round16(v >> 32), round16(v >> 16), round16(v));
       }},
      {"grey interlaced", {37, 29, 8, 0, 1}, {},
       [](int x, int y) { return static_cast<uint32_t>((x * 7 + y * 13) & 0xff); },
       [](uint32_t g) { return QColor(int(g), int(g), int(g)); }},
      {"tiny interlaced rgba", {3, 2, 8, 6, 1}, {},
       [](int x, int y) { return static_cast<uint32_t>(0x10203000 + x * 16 + y); },
       [](uint32_t v) { return QColor(int(v >> 24), int(v >> 16) & 0xff, int(v >> 8) & 0xff, int(v & 0xff)); }},
      {"2-bit palette with tRNS", {13, 5, 2, 3, 0}, paletteChunks,
       [](int x, int y) { return static_cast<uint32_t>((x + 3 * y) % 4); },
       [&](uint32_t i) {
         const uint32_t c = palette[i];
         return QColor(int(c >> 16), int(c >> 8) & 0xff, int(c & 0xff), i < 3 ? uint8_t(paletteAlpha[i]) : 255);
       }},
  };
  for (const HandMadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = static_cast<int>(c.header.width), h = static_cast<int>(c.header.height);
    // The 16-bit case's sample is an index into `noise`, whose four 16-bit parts are
    // written big-endian; the packed kinds are written from their samples.
    QByteArray raw;
    if (c.header.depth == 16) {
      for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x)
          for (int s = 3; s >= 0; --s) {
            const uint16_t v = static_cast<uint16_t>(noise[static_cast<size_t>(y * 64 + x)] >> (16 * s));
            raw += static_cast<char>(v >> 8);
            raw += static_cast<char>(v & 0xff);
          }
      }
    } else {
      raw = RawRowsOf(c);
    }
    QImage expected(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected.setPixelColor(x, y, c.colour(c.sample(x, y)));

    const QByteArray png = HandMadePng(raw, 100, c.header, c.before);
    EXPECT_TRUE(mq::CheckPng(png, w, h));
    QImage decoded;
    ASSERT_TRUE(mq::DecodePng(png, decoded, w, h));
    EXPECT_TRUE(ImagesMatch(decoded, expected, QString("handmade_") + c.name));
    QImage canvas(w, h, QImage::Format_RGBA8888);
    canvas.fill(Qt::red);
    ASSERT_TRUE(mq::DecodePngInto(png, canvas));
    EXPECT_TRUE(ImagesMatch(canvas, expected, QString("handmade_into_") + c.name));

    for (const QByteArray& bad : {HandMadePng(raw.left(raw.size() - 1), 100, c.header, c.before),
                                  HandMadePng(raw + '\0', 100, c.header, c.before)}) {
      EXPECT_FALSE(mq::CheckPng(bad, w, h));
      EXPECT_FALSE(mq::DecodePng(bad, decoded, w, h));
    }
  }
}

// ---- Refused input -----------------------------------------------------------------------

struct BadCase {
  const char* name;
  std::function<QByteArray(const QByteArray& good)> damage;
};

class RefusedPng : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusedPng, IsRefusedAndLeavesTheOutputUntouched) {
  const QByteArray good = mq::EncodePng(Drawing());
  QImage out(3, 3, QImage::Format_RGBA8888);
  out.fill(Qt::red);
  EXPECT_FALSE(mq::DecodePng(GetParam().damage(good), out));
  EXPECT_FALSE(mq::CheckPng(GetParam().damage(good)));
  EXPECT_EQ(out.size(), QSize(3, 3));
  EXPECT_EQ(out.pixelColor(1, 1), QColor(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPng,
    ::testing::Values(
        BadCase{"Empty", [](const QByteArray&) { return QByteArray(); }},
        BadCase{"NotAPng", [](const QByteArray&) { return QByteArray(4000, 'x'); }},
        BadCase{"SignatureOnly", [](const QByteArray& g) { return g.left(8); }},
        BadCase{"TruncatedInThePixels", [](const QByteArray& g) { return g.left(g.size() / 2); }},
        BadCase{"MissingEnd", [](const QByteArray& g) { return g.left(g.size() - 12); }},
        BadCase{"FlippedPixelByte",
                [](const QByteArray& g) {
                  QByteArray b = g;
                  b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40);
                  return b;
                }},
        BadCase{"SmallerCanvas",
                [](const QByteArray&) {
                  QImage small(512, 512, QImage::Format_RGBA8888);
                  small.fill(Qt::blue);
                  return mq::EncodePng(small);
                }},
        BadCase{"HeaderClaimsOneByteMore", [](const QByteArray& g) { return WithHeaderSize(g, 1025, 1024); }},
        BadCase{"HeaderClaimsAHugeImage",
                [](const QByteArray& g) { return WithHeaderSize(g, 60000, 60000); }},
        BadCase{"HeaderClaimsZeroWidth", [](const QByteArray& g) { return WithHeaderSize(g, 0, 1024); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngCodec, AnySizeIsAcceptedOnlyWhenAsked) {
  QImage small(7, 5, QImage::Format_RGBA8888);
  small.fill(QColor(10, 20, 30, 40));
  const QByteArray png = mq::EncodePng(small);
  QImage out;
  EXPECT_FALSE(mq::DecodePng(png, out));
  EXPECT_FALSE(mq::CheckPng(png));
  EXPECT_TRUE(mq::CheckPng(png, 0, 0));
  ASSERT_TRUE(mq::DecodePng(png, out, 0, 0));
  EXPECT_TRUE(ImagesMatch(out, small, "any_size"));
  EXPECT_FALSE(mq::DecodePng(WithHeaderSize(png, 9000, 5), out, 0, 0));
}

TEST(PngCodec, DecodingIntoACanvasUsesItsMemoryOrRefuses) {
  const QImage image = Drawing();
  const QByteArray png = mq::EncodePng(image);
  QImage canvas(1024, 1024, QImage::Format_RGBA8888);
  canvas.fill(Qt::red);
  const uchar* memory = canvas.constBits();
  ASSERT_TRUE(mq::DecodePngInto(png, canvas));
  EXPECT_EQ(canvas.constBits(), memory);
  EXPECT_TRUE(ImagesMatch(canvas, image, "decode_into"));

  struct Refused {
    const char* name;
    QByteArray png;
    QImage canvas;
  };
  QImage shared(1024, 1024, QImage::Format_RGBA8888);
  const QImage holder = shared;  // writing would detach: not the caller's memory any more
  const Refused refused[] = {
      {"shared canvas", png, shared},
      {"null canvas", png, QImage()},
      {"wrong size", png, QImage(1024, 512, QImage::Format_RGBA8888)},
      {"wrong format", png, QImage(1024, 1024, QImage::Format_ARGB32)},
      {"damaged bytes", png.left(png.size() / 2), QImage(1024, 1024, QImage::Format_RGBA8888)},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    QImage target = r.canvas;
    if (std::string(r.name) != "shared canvas") target.detach();
    EXPECT_FALSE(mq::DecodePngInto(r.png, std::string(r.name) == "shared canvas" ? shared : target));
  }
  EXPECT_EQ(holder.constBits(), shared.constBits());
}

// ---- Frames ------------------------------------------------------------------------------

class FrameTest : public mqtest::HostTest {};

TEST_F(FrameTest, NewFrameReadsBackTransparent) {
  mq::Frame frame(MTime(3, MTime::uiUnit()));
  const QImage& image = frame.Image();
  ASSERT_EQ(image.size(), QSize(1024, 1024));
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
  EXPECT_TRUE(ImagesMatch(image, mq::NewCanvas(), "new_frame"));
  EXPECT_EQ(frame.FrameNumber(), 3);
}

TEST_F(FrameTest, CompressThenReadGivesTheSamePixels) {
  const QImage drawing = Drawing();
  mq::Frame frame(MTime(1, MTime::uiUnit()), drawing);
  frame.Compress();
  EXPECT_FALSE(frame.IsDecoded());
  EXPECT_TRUE(frame.HasPng());
  EXPECT_TRUE(ImagesMatch(frame.Image(), drawing, "compress_read"));
}

TEST_F(FrameTest, CopiesStartCompressedAndLeaveTheSourceAlone) {
  const QImage drawing = Drawing();
  mq::Frame decoded(MTime(4, MTime::uiUnit()), drawing);
  mq::Frame compressed = decoded;
  compressed.Compress();

  for (const mq::Frame* source : {&decoded, &compressed}) {
    mq::Frame copy(*source);
    EXPECT_FALSE(copy.IsDecoded());
    EXPECT_TRUE(copy.HasPng());
    EXPECT_EQ(copy.FrameNumber(), 4);
    EXPECT_TRUE(ImagesMatch(copy.Image(), drawing, "copy"));
  }
  EXPECT_TRUE(decoded.IsDecoded());
  EXPECT_FALSE(compressed.IsDecoded());

  mq::Frame empty(MTime(2, MTime::uiUnit()));
  mq::Frame emptyCopy(empty);
  EXPECT_FALSE(emptyCopy.HasPng());
  EXPECT_TRUE(ImagesMatch(emptyCopy.Image(), mq::NewCanvas(), "empty_copy"));
}

// A clean frame can drop its pixels and get exactly the same ones back; a modified one
// cannot until it is compressed again.
TEST_F(FrameTest, OnlyCleanFramesReleaseTheirPixels) {
  const QImage drawing = Drawing();
  mq::Frame frame = mq::Frame::FromPng(MTime(1, MTime::uiUnit()), mq::EncodePng(drawing));
  EXPECT_FALSE(frame.ReleaseDecoded());  // nothing decoded yet
  frame.Image();
  EXPECT_TRUE(frame.HasPng());  // reading keeps the cache
  EXPECT_TRUE(frame.ReleaseDecoded());
  EXPECT_TRUE(ImagesMatch(frame.Image(), drawing, "released"));

  frame.EditImage().setPixelColor(5, 5, QColor(1, 2, 3, 4));
  EXPECT_FALSE(frame.HasPng());
  EXPECT_FALSE(frame.ReleaseDecoded());
  frame.Compress();
  EXPECT_EQ(frame.Image().pixelColor(5, 5), QColor(1, 2, 3, 4));
  EXPECT_TRUE(frame.ReleaseDecoded());

  frame.SetImage(drawing);
  EXPECT_FALSE(frame.ReleaseDecoded());
  EXPECT_TRUE(ImagesMatch(frame.Image(), drawing, "set_image"));
}

// A frame that was shown but never drawn on holds a blank canvas that can always be
// dropped, and still gives a real PNG to whoever saves it.
TEST_F(FrameTest, NeverDrawnFramesCanAlwaysBeReleased) {
  mq::Frame frame(MTime(1, MTime::uiUnit()));
  frame.Image();
  EXPECT_TRUE(frame.ReleaseDecoded());
  EXPECT_FALSE(frame.IsDecoded());
  frame.Image();
  frame.Compress();
  EXPECT_FALSE(frame.IsDecoded());

  QImage decoded;
  ASSERT_TRUE(mq::DecodePng(frame.Png(), decoded));
  EXPECT_TRUE(ImagesMatch(decoded, mq::NewCanvas(), "blank_png"));

  mq::Frame drawn(MTime(1, MTime::uiUnit()));
  drawn.EditImage();  // written to, even if nothing changed: no longer known to be blank
  EXPECT_FALSE(drawn.ReleaseDecoded());
}

// The undo data of a stroke relies on this: decoded pixels and the cached PNG always agree.
TEST_F(FrameTest, CachedPngAlwaysDescribesTheCurrentPixels) {
  mq::Frame frame(MTime(1, MTime::uiUnit()), Drawing());
  const QByteArray first = frame.Png();
  frame.EditImage().fill(Qt::green);
  const QByteArray second = frame.Png();
  EXPECT_NE(first, second);
  QImage decoded;
  ASSERT_TRUE(mq::DecodePng(second, decoded));
  EXPECT_EQ(decoded.pixelColor(100, 100), QColor(Qt::green));
}

struct BadFrameCase {
  const char* name;
  std::function<QByteArray()> png;
};

class DamagedFrame : public mqtest::HostTest,
                     public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(DamagedFrame, ReadsBackAsATransparentCanvas) {
  mq::Frame frame = mq::Frame::FromPng(MTime(1, MTime::uiUnit()), GetParam().png());
  EXPECT_TRUE(ImagesMatch(frame.Image(), mq::NewCanvas(), GetParam().name));
  EXPECT_FALSE(frame.HasPng());  // bytes that describe no canvas are not kept as its PNG
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFrame,
                         ::testing::Values(BadFrameCase{"Garbage", [] { return QByteArray(100, 'q'); }},
                                           BadFrameCase{"WrongSize",
                                                        [] {
                                                          QImage i(64, 64, QImage::Format_RGBA8888);
                                                          i.fill(Qt::red);
                                                          return mq::EncodePng(i);
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, ImagesOfAnotherSizeAreFittedToTheCanvas) {
  QImage small(10, 10, QImage::Format_ARGB32);
  small.fill(Qt::red);
  mq::Frame frame(MTime(1, MTime::uiUnit()), small);
  const QImage& image = frame.Image();
  ASSERT_EQ(image.size(), QSize(1024, 1024));
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(image.pixelColor(9, 9), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
}

}  // namespace

namespace {

TEST_F(FrameTest, DecodingSeveralAtOnceGivesWhatEachGivesAlone) {
  const QByteArray png = mq::EncodePng(Drawing());
  QImage other = Drawing();
  other.fill(QColor(1, 2, 3, 1));
  const QByteArray otherPng = mq::EncodePng(other);
  struct Source {
    const char* name;
    std::function<mq::Frame()> make;
  };
  const Source sources[] = {
      {"drawing", [&] { return mq::Frame::FromPng(MTime(1, MTime::uiUnit()), png); }},
      {"faint everywhere", [&] { return mq::Frame::FromPng(MTime(2, MTime::uiUnit()), otherPng); }},
      {"damaged bytes", [&] { return mq::Frame::FromPng(MTime(3, MTime::uiUnit()), png.left(900)); }},
      {"never drawn", [] { return mq::Frame(MTime(4, MTime::uiUnit())); }},
      {"decoded already", [&] { return mq::Frame(MTime(5, MTime::uiUnit()), other); }},
  };
  std::vector<mq::Frame> together, alone;
  for (int round = 0; round < 3; ++round)
    for (const Source& s : sources) {
      together.push_back(s.make());
      alone.push_back(s.make());
    }
  std::vector<mq::Frame*> pointers;
  for (mq::Frame& f : together) pointers.push_back(&f);
  mq::Frame::DecodeAll(pointers);
  for (size_t i = 0; i < together.size(); ++i) {
    SCOPED_TRACE(sources[i % 5].name);
    EXPECT_TRUE(together[i].IsDecoded());
    EXPECT_TRUE(ImagesMatch(together[i].Image(), alone[i].Image(), QString("decode_all_") + sources[i % 5].name));
    EXPECT_EQ(together[i].Tiles(), mq::OccupiedTiles(alone[i].Image()));
    EXPECT_EQ(together[i].CachedPng(), alone[i].CachedPng());
  }
}

}  // namespace
