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

// ---- Hand-made streams ------------------------------------------------------------------
//
// Encoders choose their own codes; these streams use codes picked to reach what the
// general cases may not: codes longer than the tables' first level, literal codes short
// enough to share one lookup, copies that overlap their own output at every short
// distance, stored blocks after Huffman-coded data, every way of being cut short.

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A literal (distance 0) or a copy.
struct Token {
  int value;  // the literal, or the copy's length
  int distance;
};

// Code lengths of a block's literal/length and distance codes.
struct CodeSet {
  std::vector<int> literals;  // 257..288 entries
  std::vector<int> distances;
};

// Canonical codes for `lengths`.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int counts[16] = {};
  for (const int l : lengths) ++counts[l];
  counts[0] = 0;
  std::uint32_t next[16] = {};
  for (int l = 1, code = 0; l <= 15; ++l) {
    code = (code + counts[l - 1]) << 1;
    next[l] = static_cast<std::uint32_t>(code);
  }
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

int SymbolFor(const int* base, int count, int value) {
  int s = 0;
  while (s + 1 < count && base[s + 1] <= value) ++s;
  return s;
}

class DeflateWriter {
 public:
  DeflateWriter() : out_{0x78, 0x01} {}
  // `n` bits of `v`, least significant first.
  void Bits(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      if (bit_ == 0) out_.push_back(0);
      out_.back() = static_cast<std::uint8_t>(out_.back() | (((v >> i) & 1u) << bit_));
      bit_ = (bit_ + 1) & 7;
    }
  }
  // A Huffman code, most significant bit first.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }

  // Code lengths sent plainly: symbols 0..15 of the code length code, 4 bits each.
  void DynamicBlock(bool last, const CodeSet& set, const std::vector<Token>& tokens) {
    Bits(last, 1);
    Bits(2, 2);
    Bits(static_cast<std::uint32_t>(set.literals.size() - 257), 5);
    Bits(static_cast<std::uint32_t>(set.distances.size() - 1), 5);
    Bits(19 - 4, 4);
    for (const int s : kCodeLengthOrder) Bits(s < 16 ? 4 : 0, 3);
    for (const int l : set.literals) Code(static_cast<std::uint32_t>(l), 4);
    for (const int l : set.distances) Code(static_cast<std::uint32_t>(l), 4);
    Symbols(set, tokens);
  }
  void FixedBlock(bool last, const std::vector<Token>& tokens) {
    Bits(last, 1);
    Bits(1, 2);
    Symbols(FixedCodes(), tokens);
  }
  void StoredBlock(bool last, const Bytes& bytes) {
    Bits(last, 1);
    Bits(0, 2);
    bit_ = 0;
    Bits(static_cast<std::uint32_t>(bytes.size()), 16);
    Bits(static_cast<std::uint32_t>(~bytes.size() & 0xffff), 16);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  // The stream with the Adler-32 of `inflated`.
  Bytes Finish(const Bytes& inflated) {
    const uLong adler = adler32(1, inflated.data(), static_cast<uInt>(inflated.size()));
    Bytes z = out_;
    for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<std::uint8_t>(adler >> shift));
    return z;
  }

  static CodeSet FixedCodes() {
    CodeSet set;
    set.literals.assign(288, 8);
    std::fill(set.literals.begin() + 144, set.literals.begin() + 256, 9);
    std::fill(set.literals.begin() + 256, set.literals.begin() + 280, 7);
    set.distances.assign(30, 5);
    return set;
  }

 private:
  void Symbols(const CodeSet& set, const std::vector<Token>& tokens) {
    const auto lit = CanonicalCodes(set.literals);
    const auto dist = CanonicalCodes(set.distances);
    auto put = [&](int s) { Code(lit[static_cast<std::size_t>(s)], set.literals[static_cast<std::size_t>(s)]); };
    for (const Token& t : tokens) {
      if (t.distance == 0) {
        put(t.value);
        continue;
      }
      const int l = SymbolFor(kLengthBase, 29, t.value);
      put(257 + l);
      Bits(static_cast<std::uint32_t>(t.value - kLengthBase[l]), kLengthExtra[l]);
      const int d = SymbolFor(kDistBase, 30, t.distance);
      Code(dist[static_cast<std::size_t>(d)], set.distances[static_cast<std::size_t>(d)]);
      Bits(static_cast<std::uint32_t>(t.distance - kDistBase[d]), kDistExtra[d]);
    }
    put(256);
  }

  Bytes out_;
  int bit_ = 0;
};

// What `tokens` inflate to after `out`; a copy from before the start (which a decoder
// refuses) gives zeros.
void Expand(const std::vector<Token>& tokens, Bytes& out) {
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      out.push_back(static_cast<std::uint8_t>(t.value));
      continue;
    }
    const auto distance = static_cast<std::size_t>(t.distance);
    for (int i = 0; i < t.value; ++i) {
      const std::uint8_t byte = distance <= out.size() ? out[out.size() - distance] : 0;
      out.push_back(byte);
    }
  }
}

// Complete codes 1, 2, ... 14, 15, 15 bits long for the symbols listed, in that order, so
// the last few are longer than any table's first level.
std::vector<int> Chain(const std::vector<int>& symbols, std::size_t count) {
  std::vector<int> lengths(count, 0);
  for (std::size_t i = 0; i < symbols.size(); ++i)
    lengths[static_cast<std::size_t>(symbols[i])] = static_cast<int>(std::min(i + 1, symbols.size() - 1));
  return lengths;
}

// Codes up to 15 bits for seven literals, the end of block and eight length symbols, and
// for sixteen distance symbols (distances up to 256).
CodeSet LongCodes() {
  CodeSet set;
  set.literals = Chain({'a', 257, 'b', 258, 'c', 265, 'd', 284, 'e', 270, 'f', 285, 'g', 275, 256, 280}, 286);
  std::vector<int> distances;
  for (int d = 0; d < 16; ++d) distances.push_back(d);
  set.distances = Chain(distances, 30);
  return set;
}

// Every symbol has a code: literals 9 bits, the end and lengths 5 or 6, distances 4 or 5.
CodeSet EveryCode() {
  CodeSet set;
  set.literals.assign(286, 9);
  std::fill(set.literals.begin() + 256, set.literals.end(), 6);
  set.literals[256] = set.literals[257] = 5;
  set.distances.assign(30, 5);
  set.distances[0] = set.distances[1] = 4;
  return set;
}

// Literals and copies drawn from what `set` can code, copies reaching no further back than
// the output so far (`produced` bytes before them).
std::vector<Token> RandomTokens(const CodeSet& set, std::size_t count, std::size_t produced, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> literals, lengths, distances;
  for (int s = 0; s < 256; ++s)
    if (set.literals[static_cast<std::size_t>(s)]) literals.push_back(s);
  for (int s = 257; s < static_cast<int>(set.literals.size()) && s < 286; ++s)
    if (set.literals[static_cast<std::size_t>(s)]) lengths.push_back(s - 257);
  for (int s = 0; s < static_cast<int>(set.distances.size()); ++s)
    if (set.distances[static_cast<std::size_t>(s)]) distances.push_back(s);
  std::vector<Token> tokens;
  while (tokens.size() < count) {
    const int d = distances[rng() % distances.size()];
    const int distance = kDistBase[d] + static_cast<int>(rng() % (1u << kDistExtra[d]));
    if (rng() % 3 != 0 || static_cast<std::size_t>(distance) > produced) {
      tokens.push_back({literals[rng() % literals.size()], 0});
      ++produced;
      continue;
    }
    const int l = lengths[rng() % lengths.size()];
    const int length = kLengthBase[l] + static_cast<int>(rng() % (1u << kLengthExtra[l]));
    tokens.push_back({std::min(length, 258), distance});
    produced += static_cast<std::size_t>(tokens.back().value);
  }
  return tokens;
}

struct HandMade {
  const char* name;
  Bytes z;
  Bytes inflated;
};

std::vector<HandMade> HandMadeStreams() {
  std::vector<HandMade> streams;
  {
    DeflateWriter w;
    const std::vector<Token> tokens = RandomTokens(LongCodes(), 1500, 0, 3);
    Bytes out;
    Expand(tokens, out);
    w.DynamicBlock(true, LongCodes(), tokens);
    streams.push_back({"codes longer than the first level", w.Finish(out), out});
  }
  {
    // After 20 bytes, copies at each distance 1..20 of lengths around the word and
    // double-word steps, each followed by a literal so the copies start at every
    // alignment.
    std::vector<Token> tokens;
    for (int i = 0; i < 20; ++i) tokens.push_back({'A' + i, 0});
    const int lengths[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,  14,  15,  16,  17,
                           18, 23, 24, 25, 31, 32, 33, 47, 48, 49, 100, 255, 256, 257, 258};
    for (int distance = 1; distance <= 20; ++distance)
      for (const int length : lengths) {
        tokens.push_back({length, distance});
        tokens.push_back({length & 0xff, 0});
      }
    Bytes out;
    Expand(tokens, out);
    DeflateWriter w;
    w.DynamicBlock(true, EveryCode(), tokens);
    streams.push_back({"copies overlapping their output", w.Finish(out), out});
  }
  {
    // Stored data right after the header, after a Huffman block (the decoder holds input
    // bytes ahead), empty, and last; a fixed-code block between.
    DeflateWriter w;
    Bytes out;
    const Bytes first = RandomBytes(1000, 7);
    w.StoredBlock(false, first);
    out.insert(out.end(), first.begin(), first.end());
    const std::vector<Token> dynamic = RandomTokens(LongCodes(), 500, out.size(), 8);
    Expand(dynamic, out);
    w.DynamicBlock(false, LongCodes(), dynamic);
    const Bytes middle = RandomBytes(300, 9);
    w.StoredBlock(false, middle);
    out.insert(out.end(), middle.begin(), middle.end());
    w.StoredBlock(false, Bytes());
    const std::vector<Token> fixed = RandomTokens(DeflateWriter::FixedCodes(), 500, out.size(), 10);
    Expand(fixed, out);
    w.FixedBlock(false, fixed);
    const Bytes last = RandomBytes(2000, 11);
    w.StoredBlock(true, last);
    out.insert(out.end(), last.begin(), last.end());
    streams.push_back({"stored blocks between coded ones", w.Finish(out), out});
  }
  {
    // Literals only, sparse enough to end within the last few input bytes.
    DeflateWriter w;
    std::vector<Token> tokens;
    for (int i = 0; i < 3000; ++i) tokens.push_back({"abcdefg"[i % 7], 0});
    Bytes out;
    Expand(tokens, out);
    w.DynamicBlock(true, LongCodes(), tokens);
    streams.push_back({"short literal codes only", w.Finish(out), out});
  }
  return streams;
}

// Each stream inflates to what its tokens say, in both decoders; cut short anywhere
// (inside a code, between codes, in the stored data, in the Adler-32) it is refused, and
// with a bit of any byte flipped it gets zlib's verdict.
TEST(ZlibCheckHandMade, InflatesAndRefusesAsZlibDoes) {
  for (const HandMade& s : HandMadeStreams()) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(ZlibAccepts(s.z, s.inflated.size()));
    Collect seen;
    EXPECT_TRUE(Check(s.z, s.inflated.size(), &seen));
    EXPECT_TRUE(seen.ordered);
    EXPECT_TRUE(seen.bytes == s.inflated);
    EXPECT_FALSE(Check(s.z, s.inflated.size() - 1));
    EXPECT_FALSE(Check(s.z, s.inflated.size() + 1));
    std::mt19937 rng(17);
    for (std::size_t at = 0; at < s.z.size(); ++at) {
      const Bytes shorter(s.z.begin(), s.z.begin() + static_cast<long>(at));
      EXPECT_FALSE(Check(shorter, s.inflated.size())) << "cut at " << at;
      EXPECT_FALSE(ZlibAccepts(shorter, s.inflated.size())) << "cut at " << at;
      // One bit of each byte, a different one each time.
      Bytes damaged = s.z;
      const int bit = static_cast<int>(rng() % 8);
      damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << bit));
      EXPECT_EQ(Check(damaged, s.inflated.size()), ZlibAccepts(damaged, s.inflated.size()))
          << "bit " << bit << " of byte " << at;
    }
  }
}

// Streams that break one rule each, against the same stream keeping it.
TEST(ZlibCheckHandMade, RefusesEachBrokenRule) {
  struct Rule {
    const char* name;
    std::function<Bytes(bool broken, Bytes& out)> make;
  };
  const std::vector<Token> prefix = {{'a', 0}, {'b', 0}, {'c', 0}};
  const Rule rules[] = {
      {"a distance back past the output's start",
       [&](bool broken, Bytes& out) {
         std::vector<Token> tokens = prefix;
         tokens.push_back({10, broken ? 4 : 3});
         Expand(tokens, out);
         DeflateWriter w;
         w.DynamicBlock(true, EveryCode(), tokens);
         return w.Finish(out);
       }},
      {"a distance back past the output's start, far from the end",
       [&](bool broken, Bytes& out) {
         std::vector<Token> tokens = prefix;
         tokens.push_back({10, broken ? 4 : 3});
         for (int i = 0; i < 2000; ++i) tokens.push_back({i & 0xff, 0});
         Expand(tokens, out);
         DeflateWriter w;
         w.DynamicBlock(true, EveryCode(), tokens);
         return w.Finish(out);
       }},
      {"an over-subscribed literal code",
       [&](bool broken, Bytes& out) {
         CodeSet set = EveryCode();
         if (broken) set.literals[300 - 15] = 0, set.literals[0] = 8;
         Expand(prefix, out);
         DeflateWriter w;
         w.DynamicBlock(true, broken ? set : EveryCode(), prefix);
         return w.Finish(out);
       }},
      {"an incomplete distance code",
       [&](bool broken, Bytes& out) {
         CodeSet set = EveryCode();
         if (broken) set.distances[29] = 0;
         Expand(prefix, out);
         DeflateWriter w;
         w.DynamicBlock(true, set, prefix);
         return w.Finish(out);
       }},
      {"a lone one-bit distance code is the one incomplete code allowed",
       [&](bool broken, Bytes& out) {
         CodeSet set = EveryCode();
         set.distances.assign(1, broken ? 2 : 1);
         std::vector<Token> tokens = prefix;
         tokens.push_back({5, 1});
         Expand(tokens, out);
         DeflateWriter w;
         w.DynamicBlock(true, set, tokens);
         return w.Finish(out);
       }},
      {"length symbols 286 and 287 of the fixed code",
       [&](bool broken, Bytes& out) {
         Expand(prefix, out);
         DeflateWriter w;
         w.Bits(1, 1);
         w.Bits(1, 2);
         const auto codes = CanonicalCodes(DeflateWriter::FixedCodes().literals);
         for (const Token& t : prefix) w.Code(codes[static_cast<std::size_t>(t.value)], 8);
         if (broken) w.Code(codes[286], 8);
         w.Code(codes[256], 7);
         return w.Finish(out);
       }},
      {"distance symbols 30 and 31 of the fixed code",
       [&](bool broken, Bytes& out) {
         std::vector<Token> tokens = prefix;
         tokens.push_back({3, 1});
         Expand(tokens, out);
         DeflateWriter w;
         w.Bits(1, 1);
         w.Bits(1, 2);
         const auto codes = CanonicalCodes(DeflateWriter::FixedCodes().literals);
         for (const Token& t : prefix) w.Code(codes[static_cast<std::size_t>(t.value)], 8);
         w.Code(codes[257], 7);
         w.Code(broken ? 30 : 0, 5);
         w.Code(codes[256], 7);
         return w.Finish(out);
       }},
      {"a stored block's length and its complement",
       [&](bool broken, Bytes& out) {
         out = RandomBytes(100, 4);
         DeflateWriter w;
         w.StoredBlock(true, out);
         Bytes z = w.Finish(out);
         if (broken) z[5] = static_cast<std::uint8_t>(z[5] ^ 1);
         return z;
       }},
      {"block type 3",
       [&](bool broken, Bytes& out) {
         Expand(prefix, out);
         DeflateWriter w;
         if (broken) {
           w.Bits(1, 1);
           w.Bits(3, 2);
         } else {
           w.FixedBlock(true, prefix);
         }
         return w.Finish(out);
       }},
  };
  for (const Rule& r : rules) {
    for (const bool broken : {false, true}) {
      Bytes out;
      const Bytes z = r.make(broken, out);
      EXPECT_EQ(Check(z, out.size()), !broken) << r.name << (broken ? ", broken" : ", kept");
      EXPECT_EQ(ZlibAccepts(z, out.size()), !broken) << r.name << (broken ? ", broken" : ", kept");
    }
  }
}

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
