// The windowed zlib check against zlib's inflate and against libdeflate as a second
// opinion: for streams from every kind of encoder and for damaged copies of them, the
// check gives zlib's verdict and never accepts what libdeflate refuses, and a good
// stream's pieces add up to exactly what it inflates to. Also the codec's checksums,
// against zlib's.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include "model/checksums.h"
#include "model/zlib_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What libdeflate says of `z` as a stream of exactly `size` bytes.
bool LibdeflateAccepts(const Bytes& z, std::size_t size) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  Bytes out(size + 1);
  const bool ok = libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), size, nullptr) ==
                  LIBDEFLATE_SUCCESS;
  libdeflate_free_decompressor(d);
  return ok;
}

// What zlib's inflate says of `z` as a stream of exactly `size` bytes. It is the stricter
// of the two: libdeflate also takes the distance codes 30 and 31 that the format rules
// out, as long as they reach no further back than the output so far.
bool ZlibAccepts(const Bytes& z, std::size_t size) {
  Bytes out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  return uncompress(out.data(), &length, z.data(), static_cast<uLong>(z.size())) == Z_OK &&
         length == size;
}

// Collects the pieces, checking they come in order without gaps.
class Collect : public mq::InflateVisitor {
 public:
  bool Visit(std::size_t offset, const std::uint8_t* data, std::size_t size) override {
    if (offset != bytes.size()) ordered = false;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  Bytes bytes;
  bool ordered = true;
};

bool Check(const Bytes& z, std::size_t size, mq::InflateVisitor* visitor = nullptr) {
  return mq::CheckZlibStream(z.data(), z.size(), size, visitor);
}

// ---- Inputs ------------------------------------------------------------------------------

// Rows of a mostly transparent canvas with a few soft strokes: long zero runs, short
// repeats at the pixel distance, rows that repeat the row above.
Bytes CanvasRows(std::size_t rows) {
  std::mt19937 rng(5);
  Bytes out;
  for (std::size_t y = 0; y < rows; ++y) {
    out.push_back(0);
    for (int x = 0; x < 4096; ++x) {
      const bool ink = (x / 4 + static_cast<int>(y) * 3) % 997 < 20;
      out.push_back(ink ? static_cast<std::uint8_t>(200 + (x & 3) * 10 + rng() % 3) : 0);
    }
  }
  return out;
}

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Random blocks each repeated far back, so matches reach across the check's window
// slides (every 192 KiB of output) up to the full 32 KiB.
Bytes FarRepeats() {
  Bytes out;
  for (int i = 0; i < 12; ++i) {
    const Bytes block = RandomBytes(20000 + 300 * i, static_cast<unsigned>(i));
    out.insert(out.end(), block.begin(), block.end());
    const Bytes gap = RandomBytes(12000, 1000u + static_cast<unsigned>(i));
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

Bytes Text() {
  std::string s;
  for (int i = 0; i < 3000; ++i) s += "layer " + std::to_string(i % 17) + " frame " + std::to_string(i) + "\n";
  return Bytes(s.begin(), s.end());
}

// ---- Encoders ----------------------------------------------------------------------------

// zlib with a level and strategy; `flushEvery` > 0 adds full flushes (an empty stored
// block and a byte boundary) between pieces of that many bytes.
Bytes Zlib(const Bytes& in, int level, int strategy, std::size_t flushEvery = 0) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&s, in.size()) + 64 + (flushEvery ? 16 * (in.size() / flushEvery + 1) : 0));
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  std::size_t at = 0;
  do {
    const std::size_t n = flushEvery ? std::min(flushEvery, in.size() - at) : in.size() - at;
    s.next_in = const_cast<Bytef*>(in.data() + at);
    s.avail_in = static_cast<uInt>(n);
    at += n;
    const int flush = at == in.size() ? Z_FINISH : Z_FULL_FLUSH;
    const int r = deflate(&s, flush);
    EXPECT_TRUE(r == Z_OK || r == Z_STREAM_END);
  } while (at < in.size());
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

Bytes Libdeflate(const Bytes& in, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_zlib_compress_bound(c, in.size()));
  out.resize(libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

struct Case {
  const char* name;
  std::function<Bytes()> input;
  std::function<Bytes(const Bytes&)> encode;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"CanvasLibdeflate1", [] { return CanvasRows(70); }, [](const Bytes& b) { return Libdeflate(b, 1); }},
      {"CanvasLibdeflate12", [] { return CanvasRows(80); }, [](const Bytes& b) { return Libdeflate(b, 12); }},
      {"CanvasZlibRle", [] { return CanvasRows(70); }, [](const Bytes& b) { return Zlib(b, 6, Z_RLE); }},
      {"RandomStored", [] { return RandomBytes(150000, 1); }, [](const Bytes& b) { return Zlib(b, 0, Z_DEFAULT_STRATEGY); }},
      {"RandomHuffmanOnly", [] { return RandomBytes(70000, 2); }, [](const Bytes& b) { return Zlib(b, 6, Z_HUFFMAN_ONLY); }},
      {"TextFixedCodes", Text, [](const Bytes& b) { return Zlib(b, 9, Z_FIXED); }},
      {"TextFlushedPieces", Text, [](const Bytes& b) { return Zlib(b, 6, Z_DEFAULT_STRATEGY, 999); }},
      {"FarRepeatsZlib9", FarRepeats, [](const Bytes& b) { return Zlib(b, 9, Z_DEFAULT_STRATEGY); }},
      {"FarRepeatsLibdeflate6", FarRepeats, [](const Bytes& b) { return Libdeflate(b, 6); }},
      {"Empty", [] { return Bytes(); }, [](const Bytes& b) { return Zlib(b, 6, Z_DEFAULT_STRATEGY); }},
      {"OneByteFixed", [] { return Bytes{42}; }, [](const Bytes& b) { return Zlib(b, 6, Z_FIXED); }},
  };
  return cases;
}

class ZlibCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ZlibCheck, AcceptsTheStreamAndShowsEveryByteOnce) {
  const Bytes input = GetParam().input();
  const Bytes z = GetParam().encode(input);
  ASSERT_TRUE(LibdeflateAccepts(z, input.size()));
  Collect seen;
  EXPECT_TRUE(Check(z, input.size(), &seen));
  EXPECT_TRUE(seen.ordered);
  EXPECT_TRUE(seen.bytes == input);
  // The size must be exact either way; a stream with bytes after it is still the stream.
  EXPECT_FALSE(Check(z, input.size() + 1));
  if (!input.empty()) {
    EXPECT_FALSE(Check(z, input.size() - 1));
  }
  Bytes trailing = z;
  trailing.push_back(0x5a);
  EXPECT_TRUE(Check(trailing, input.size()));
  EXPECT_TRUE(LibdeflateAccepts(trailing, input.size()));
}

// Damaged copies: cut short anywhere, one bit flipped anywhere, a byte overwritten.
TEST_P(ZlibCheck, DamagedCopiesGetTheDecodersVerdict) {
  const Bytes input = GetParam().input();
  const Bytes z = GetParam().encode(input);
  std::mt19937 rng(99);
  int tried = 0;
  auto same = [&](const Bytes& damaged, const std::string& what) {
    ++tried;
    const bool ours = Check(damaged, input.size());
    EXPECT_EQ(ours, ZlibAccepts(damaged, input.size())) << GetParam().name << ": " << what;
    if (ours) {
      EXPECT_TRUE(LibdeflateAccepts(damaged, input.size())) << GetParam().name << ": " << what;
    }
  };
  const std::size_t step = std::max<std::size_t>(1, z.size() / 200);
  for (std::size_t cut = 0; cut < z.size(); cut += step)
    same(Bytes(z.begin(), z.begin() + static_cast<long>(cut)), "cut at " + std::to_string(cut));
  for (int i = 0; i < 400; ++i) {
    Bytes damaged = z;
    const std::size_t at = rng() % z.size();
    const int bit = static_cast<int>(rng() % 8);
    damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << bit));
    same(damaged, "bit " + std::to_string(bit) + " of byte " + std::to_string(at));
  }
  for (int i = 0; i < 200; ++i) {
    Bytes damaged = z;
    const std::size_t at = rng() % z.size();
    damaged[at] = static_cast<std::uint8_t>(rng());
    same(damaged, "byte " + std::to_string(at) + " overwritten");
  }
  EXPECT_GT(tried, 500);
}

INSTANTIATE_TEST_SUITE_P(Streams, ZlibCheck, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZlibCheckHeader, RefusesWhatIsNotAZlibStream) {
  const Bytes good = Zlib(Text(), 6, Z_DEFAULT_STRATEGY);
  const std::size_t size = Text().size();
  struct Bad {
    const char* name;
    std::function<void(Bytes&)> damage;
  } bad[] = {
      {"check bits", [](Bytes& z) { z[1] = static_cast<std::uint8_t>(z[1] ^ 1); }},
      {"not deflate", [](Bytes& z) { z[0] = 0x79; z[1] = static_cast<std::uint8_t>(31 - (0x79 * 256 % 31)); }},
      {"preset dictionary", [](Bytes& z) {
         z[1] = static_cast<std::uint8_t>((z[1] | 0x20) & 0xe0);
         z[1] = static_cast<std::uint8_t>(z[1] + (31 - (z[0] * 256 + z[1]) % 31));
       }},
      {"adler", [](Bytes& z) { z.back() = static_cast<std::uint8_t>(z.back() ^ 0x80); }},
      {"no adler", [](Bytes& z) { z.resize(z.size() - 4); }},
  };
  for (const Bad& b : bad) {
    Bytes z = good;
    b.damage(z);
    EXPECT_FALSE(Check(z, size)) << b.name;
    EXPECT_FALSE(ZlibAccepts(z, size)) << b.name;
  }
  EXPECT_FALSE(mq::CheckZlibStream(nullptr, 0, 0, nullptr));
}

// A visitor that refuses stops the check, whatever the stream.
TEST(ZlibCheckVisitor, ARefusalFailsTheCheck) {
  class RefuseAfter : public mq::InflateVisitor {
   public:
    bool Visit(std::size_t offset, const std::uint8_t*, std::size_t size) override {
      return offset + size <= 100000;
    }
  } refuse;
  const Bytes input = CanvasRows(300);  // 1.2 MB: several pieces
  EXPECT_FALSE(Check(Libdeflate(input, 1), input.size(), &refuse));
}

// Lengths around the eight-byte steps of the CRC and the sixteen-byte steps and 5552-byte
// blocks of the Adler sums; all-0xff bytes are the ones that bring the sums nearest to
// overflow. Fed whole and in uneven pieces, both give zlib's values.
TEST(Checksums, MatchZlibsForEveryLengthAndSplit) {
  std::mt19937 rng(9);
  for (const bool ones : {false, true}) {
    for (const std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 5551, 5552, 5553, 5552 * 3 + 21, 1 << 20}) {
      SCOPED_TRACE(std::to_string(length) + (ones ? " bytes of 0xff" : " random bytes"));
      Bytes data(length, 0xff);
      if (!ones)
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      const uLong zCrc = crc32(0, data.data(), static_cast<uInt>(length));
      const uLong zAdler = adler32(1, data.data(), static_cast<uInt>(length));
      EXPECT_EQ(mq::Crc32(0, data.data(), length), zCrc);
      EXPECT_EQ(mq::Adler32(1, data.data(), length), zAdler);
      std::uint32_t crc = 0, adler = 1;
      for (std::size_t at = 0; at < length;) {
        const std::size_t n = std::min<std::size_t>(length - at, 1 + rng() % 9000);
        crc = mq::Crc32(crc, data.data() + at, n);
        adler = mq::Adler32(adler, data.data() + at, n);
        at += n;
      }
      EXPECT_EQ(crc, zCrc);
      EXPECT_EQ(adler, zAdler);
    }
  }
}

}  // namespace
