#include "model/png_codec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "model/checksums.h"
#include "model/zlib_check.h"

namespace mq {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// zlib's level 4, its first with lazy matching: levels 1 to 3 code the long transparent
// runs of a drawing poorly (a blank frame comes out four times larger, a quick note a
// third larger than Qt's own file), while levels above 4 gain a few percent for up to
// half as much time again.
constexpr int kDeflateLevel = 4;
// The sample that chooses between the two ways of compressing: bands of rows spread over
// the canvas, an eighth of a frame in all.
constexpr int kSampleBands = 8;
constexpr int kSampleRows = 16;
constexpr int kMaxAnySize = 8192;

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Appends one chunk: length, type, data, CRC over type and data.
void AppendChunk(QByteArray& out, const char type[4], const uint8_t* data, uint32_t size) {
  const int start = out.size();
  out.resize(start + 12 + static_cast<int>(size));
  auto* p = reinterpret_cast<uint8_t*>(out.data()) + start;
  PutU32(p, size);
  std::memcpy(p + 4, type, 4);
  if (size) std::memcpy(p + 8, data, size);
  PutU32(p + 8 + size, Crc32(0, p + 4, size + 4));
}

// Room enough for either zlib stream of `size` bytes: stored blocks at worst, five bytes
// per 16 KiB block, plus the header and the Adler-32.
size_t ZlibBound(size_t size) { return size + size / 1024 + 64; }

// The general deflate, Qt's zlib at kDeflateLevel: the zlib stream, empty if it fails.
// qCompress puts the size in front of zlib's stream, as four big-endian bytes.
QByteArray DeflateZlib(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(INT_MAX)) return QByteArray();
  QByteArray z = qCompress(data, static_cast<int>(size), kDeflateLevel);
  if (z.size() <= 4) return QByteArray();
  return z.remove(0, 4);
}

// ---- Run-length deflate ---------------------------------------------------------------
//
// Drawings are mostly runs: transparent areas, and, once each row is filtered against its
// left neighbour, the inside of every stroke. For those, a deflate stream with only
// literals and copies of the previous byte (distance 1), Huffman-coded per block, is
// smaller than what a general match finder at a fast level gives, because the short,
// far matches such a finder takes cost more than the literals they replace. It is also
// cheap to make: no match search, only a scan for runs.

// Deflate's length symbols: base length and extra bits of symbols 257..285.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order in which the code length code lengths are sent.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct LengthSymbols {
  uint16_t symbol[259];  // for lengths 3..258: 0..28 (symbol - 257)
  LengthSymbols() {
    for (int code = 0; code < 29; ++code) {
      const int end = code == 28 ? 259 : kLengthBase[code + 1];
      for (int len = kLengthBase[code]; len < end && len < 259; ++len)
        symbol[len] = static_cast<uint16_t>(code);
    }
    // 258 has its own symbol (285) although 227 + 31 would reach it with symbol 284.
    symbol[258] = 28;
  }
};
const LengthSymbols kLengthSymbols;

// Little-endian bit output into a buffer of known capacity; `overflow` once it is full.
class BitWriter {
 public:
  BitWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  void Put(uint32_t value, int count) {
    acc_ |= static_cast<uint64_t>(value) << bits_;
    bits_ += count;
    if (bits_ >= 32) {
      if (pos_ + 4 > capacity_) {
        overflow_ = true;  // everything from here on is dropped
      } else {
        const uint32_t word = static_cast<uint32_t>(acc_);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(out_ + pos_, &word, 4);
#else
        out_[pos_] = static_cast<uint8_t>(word);
        out_[pos_ + 1] = static_cast<uint8_t>(word >> 8);
        out_[pos_ + 2] = static_cast<uint8_t>(word >> 16);
        out_[pos_ + 3] = static_cast<uint8_t>(word >> 24);
#endif
        pos_ += 4;
      }
      acc_ >>= 32;
      bits_ -= 32;
    }
  }
  // Pads to a whole byte and returns the size written, 0 after an overflow.
  size_t Finish() {
    while (bits_ > 0 && !overflow_) {
      if (pos_ >= capacity_) {
        overflow_ = true;
        break;
      }
      out_[pos_++] = static_cast<uint8_t>(acc_);
      acc_ >>= 8;
      bits_ -= 8;
    }
    return overflow_ ? 0 : pos_;
  }
  bool Overflowed() const { return overflow_; }

 private:
  uint8_t* out_;
  size_t capacity_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int bits_ = 0;
  bool overflow_ = false;
};

// Huffman code lengths for `count` symbols with frequencies `freq`, none longer than
// `maxBits`. Unused symbols get 0. With fewer than two used symbols, the used one (if
// any) gets length 1.
void HuffmanLengths(const uint32_t* freq, int count, int maxBits, uint8_t* lengths) {
  std::memset(lengths, 0, static_cast<size_t>(count));
  uint32_t weight[288];
  std::copy(freq, freq + count, weight);
  for (;;) {
    // Leaves sorted by weight; internal nodes come out of the merge in weight order, so
    // two queues give the tree without a heap.
    int leaves[288];
    int n = 0;
    for (int s = 0; s < count; ++s)
      if (weight[s] > 0) leaves[n++] = s;
    if (n == 0) return;
    if (n == 1) {
      lengths[leaves[0]] = 1;
      return;
    }
    std::sort(leaves, leaves + n, [&](int a, int b) {
      return weight[a] != weight[b] ? weight[a] < weight[b] : a < b;
    });
    // Nodes 0..n-1 are the leaves in order, n.. the internal nodes.
    uint64_t nodeWeight[2 * 288];
    int parent[2 * 288];
    for (int i = 0; i < n; ++i) nodeWeight[i] = weight[leaves[i]];
    int leaf = 0, inner = n, next = n;
    auto take = [&]() {
      if (leaf < n && (inner >= next || nodeWeight[leaf] <= nodeWeight[inner])) return leaf++;
      return inner++;
    };
    while (next < 2 * n - 1) {
      const int a = take();
      const int b = take();
      nodeWeight[next] = nodeWeight[a] + nodeWeight[b];
      parent[a] = parent[b] = next;
      ++next;
    }
    int depth[2 * 288];
    depth[2 * n - 2] = 0;
    int longest = 0;
    for (int i = 2 * n - 3; i >= 0; --i) {
      depth[i] = depth[parent[i]] + 1;
      if (i < n) longest = std::max(longest, depth[i]);
    }
    if (longest <= maxBits) {
      for (int i = 0; i < n; ++i) lengths[leaves[i]] = static_cast<uint8_t>(depth[i]);
      return;
    }
    // Too deep: flatten the weights and build again (rare; equal weights give a balanced
    // tree, so this ends).
    for (int s = 0; s < count; ++s)
      if (weight[s] > 0) weight[s] = (weight[s] + 1) / 2;
  }
}

// Canonical codes for `lengths`, bit-reversed for a little-endian bit stream.
void CanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int perLength[16] = {};
  for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  int next[16] = {};
  int code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < count; ++s) {
    const int len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    const int c = next[len]++;
    int reversed = 0;
    for (int b = 0; b < len; ++b) reversed |= ((c >> b) & 1) << (len - 1 - b);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

// A token is a literal byte (< 256) or 256 + the length of a copy of the previous byte.
void WriteBlock(BitWriter& bw, const uint16_t* tokens, size_t count, bool final) {
  uint32_t litFreq[286] = {};
  for (size_t i = 0; i < count; ++i) {
    const uint16_t t = tokens[i];
    if (t < 256) ++litFreq[t];
    else ++litFreq[257 + kLengthSymbols.symbol[t - 256]];
  }
  litFreq[256] = 1;
  uint8_t litLen[286];
  HuffmanLengths(litFreq, 286, 15, litLen);
  uint16_t litCode[286];
  CanonicalCodes(litLen, 286, litCode);
  // One distance code, distance 1, sent as the single one-bit code a lone code gets.
  int hlit = 286;
  while (hlit > 257 && litLen[hlit - 1] == 0) --hlit;

  // The code lengths (literal/length codes, then the one distance code), run-length coded.
  uint8_t all[287];
  std::memcpy(all, litLen, static_cast<size_t>(hlit));
  all[hlit] = 1;
  const int total = hlit + 1;
  uint8_t clSymbol[287];
  uint8_t clExtra[287];
  int clCount = 0;
  uint32_t clFreq[19] = {};
  for (int i = 0; i < total;) {
    const uint8_t len = all[i];
    int run = 1;
    while (i + run < total && all[i + run] == len) ++run;
    if (len == 0 && run >= 3) {
      const int r = std::min(run, 138);
      clSymbol[clCount] = r >= 11 ? 18 : 17;
      clExtra[clCount] = static_cast<uint8_t>(r >= 11 ? r - 11 : r - 3);
      ++clFreq[clSymbol[clCount++]];
      i += r;
    } else if (len != 0 && run >= 4) {
      clSymbol[clCount] = len;
      clExtra[clCount] = 0;
      ++clFreq[clSymbol[clCount++]];
      const int r = std::min(run - 1, 6);
      clSymbol[clCount] = 16;
      clExtra[clCount] = static_cast<uint8_t>(r - 3);
      ++clFreq[clSymbol[clCount++]];
      i += 1 + r;
    } else {
      clSymbol[clCount] = len;
      clExtra[clCount] = 0;
      ++clFreq[clSymbol[clCount++]];
      ++i;
    }
  }
  uint8_t clLen[19];
  HuffmanLengths(clFreq, 19, 7, clLen);
  // Readers refuse an incomplete code length code: a lone symbol gets a partner.
  int used = 0;
  for (int s = 0; s < 19; ++s) used += clLen[s] > 0;
  if (used == 1) clLen[clLen[0] ? 1 : 0] = 1;
  uint16_t clCode[19];
  CanonicalCodes(clLen, 19, clCode);
  int hclen = 19;
  while (hclen > 4 && clLen[kCodeLengthOrder[hclen - 1]] == 0) --hclen;

  bw.Put(final ? 1 : 0, 1);
  bw.Put(2, 2);  // dynamic Huffman codes
  bw.Put(static_cast<uint32_t>(hlit - 257), 5);
  bw.Put(0, 5);  // one distance code
  bw.Put(static_cast<uint32_t>(hclen - 4), 4);
  for (int i = 0; i < hclen; ++i) bw.Put(clLen[kCodeLengthOrder[i]], 3);
  for (int i = 0; i < clCount; ++i) {
    const int s = clSymbol[i];
    bw.Put(clCode[s], clLen[s]);
    if (s == 16) bw.Put(clExtra[i], 2);
    else if (s == 17) bw.Put(clExtra[i], 3);
    else if (s == 18) bw.Put(clExtra[i], 7);
  }
  // Every token as one code: a literal's, or a length's with its extra bits and the
  // one-bit distance code (0) after it.
  uint32_t code[256 + 259];
  uint8_t bits[256 + 259];
  for (int t = 0; t < 256; ++t) {
    code[t] = litCode[t];
    bits[t] = litLen[t];
  }
  for (int len = 3; len <= 258; ++len) {
    const int symbol = kLengthSymbols.symbol[len];
    const int extra = kLengthExtra[symbol];
    const int lenBits = litLen[257 + symbol];
    code[256 + len] = litCode[257 + symbol] |
                      (static_cast<uint32_t>(len - kLengthBase[symbol]) << lenBits);
    bits[256 + len] = static_cast<uint8_t>(lenBits + extra + 1);
  }
  for (size_t i = 0; i < count; ++i) {
    const uint16_t t = tokens[i];
    bw.Put(code[t], bits[t]);
  }
  bw.Put(litCode[256], litLen[256]);
}

// How many bytes from `p` (at most `max`) equal `value`.
size_t RunOf(const uint8_t* p, size_t max, uint8_t value) {
  size_t n = 0;
#ifdef __SSE2__
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  while (n + 16 <= max) {
    const int eq = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n)), v));
    if (eq != 0xffff) return n + static_cast<size_t>(__builtin_ctz(~eq & 0xffff));
    n += 16;
  }
#endif
  while (n < max && p[n] == value) ++n;
  return n;
}

// A zlib stream of `data` with runs only, into `out` (at most `capacity` bytes); 0 if it
// does not fit.
size_t RunLengthZlib(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) {
  if (capacity < 16) return 0;
  out[0] = 0x78;  // deflate, 32 KiB window
  out[1] = 0x01;  // no dictionary, check bits
  BitWriter bw(out + 2, capacity - 6);
  constexpr size_t kBlockTokens = size_t(1) << 15;
  std::vector<uint16_t> tokens(kBlockTokens);
  size_t count = 0;
  for (size_t i = 0; i < size;) {
    size_t run = 0;
    if (i > 0 && i + 3 <= size && data[i] == data[i - 1] && data[i + 1] == data[i - 1] &&
        data[i + 2] == data[i - 1])
      run = RunOf(data + i, std::min<size_t>(258, size - i), data[i - 1]);
    if (run >= 3) {
      tokens[count++] = static_cast<uint16_t>(256 + run);
      i += run;
    } else {
      tokens[count++] = data[i];
      ++i;
    }
    if (count == kBlockTokens || i == size) {
      WriteBlock(bw, tokens.data(), count, i == size);
      count = 0;
      if (bw.Overflowed()) return 0;
    }
  }
  if (size == 0) WriteBlock(bw, tokens.data(), 0, true);
  const size_t written = bw.Finish();
  if (written == 0) return 0;
  PutU32(out + 2 + written, Adler32(1, data, size));
  return written + 6;
}

// Sum of the filtered bytes taken as signed magnitudes, the usual estimate of how well a
// filtered row compresses: 0 for a row of zeros.
uint64_t SignedMagnitude(const uint8_t* p, size_t n) {
  uint64_t sum = 0;
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(magnitude, zero));
  }
  sum = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
  for (; i < n; ++i) sum += p[i] < 128 ? p[i] : 256 - p[i];
  return sum;
}

// Rows y0..y1 - 1 of `image`, each preceded by its filter byte, with filter None, Sub or Up per row,
// whichever leaves the smallest signed magnitudes (None on a tie, so blank rows stay plain
// zeros and run on from the row before). `scratch` holds two rows.
void FilterForRuns(const QImage& image, int y0, int y1, uint8_t* raw, uint8_t* scratch) {
  const size_t rowBytes = static_cast<size_t>(image.width()) * 4;
  uint8_t* sub = scratch;
  uint8_t* up = scratch + rowBytes;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* cur = image.constScanLine(y);
    const uint8_t* prev = y > 0 ? image.constScanLine(y - 1) : nullptr;
    uint8_t* row = raw + static_cast<size_t>(y - y0) * (rowBytes + 1);
    for (size_t i = 0; i < rowBytes && i < 4; ++i) sub[i] = cur[i];
    size_t i = 4;
#ifdef __SSE2__
    for (; i + 16 <= rowBytes; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sub + i),
                       _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - 4))));
#endif
    for (; i < rowBytes; ++i) sub[i] = static_cast<uint8_t>(cur[i] - cur[i - 4]);
    const uint64_t none = SignedMagnitude(cur, rowBytes);
    const uint64_t left = SignedMagnitude(sub, rowBytes);
    uint64_t above = ~uint64_t(0);
    if (prev) {
      size_t k = 0;
#ifdef __SSE2__
      for (; k + 16 <= rowBytes; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(up + k),
                         _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + k)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + k))));
#endif
      for (; k < rowBytes; ++k) up[k] = static_cast<uint8_t>(cur[k] - prev[k]);
      above = SignedMagnitude(up, rowBytes);
    }
    if (none <= left && none <= above) {
      row[0] = 0;
      std::memcpy(row + 1, cur, rowBytes);
    } else if (left <= above) {
      row[0] = 1;
      std::memcpy(row + 1, sub, rowBytes);
    } else {
      row[0] = 2;
      std::memcpy(row + 1, up, rowBytes);
    }
  }
}

// Whether every pixel equals the first (a blank canvas).
bool IsUniform(const QImage& image) {
  const int width = image.width(), height = image.height();
  const uint32_t first = *reinterpret_cast<const uint32_t*>(image.constScanLine(0));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t differs = 0;
    for (int x = 0; x < width; ++x) differs |= row[x] ^ first;
    if (differs) return false;
  }
  return true;
}

uint32_t GetU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// PNG's Paeth predictor.
inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

#ifdef __SSE2__
// One pixel's four bytes as the low four 16-bit lanes, and back (the lanes hold 0..255).
// Adding two such as bytes (_mm_add_epi8) wraps each sum to a byte and leaves the high
// bytes zero.
inline __m128i LoadPixel(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}
inline void StorePixel(uint8_t* p, __m128i lanes) {
  const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
  std::memcpy(p, &v, 4);
}
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}
inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
#endif

// Reverses one row's filter into `out`; `prev` is the previous unfiltered row or null.
bool Unfilter(int type, const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n) {
  constexpr size_t bpp = 4;
  switch (type) {
    case 0:
      std::memcpy(out, in, n);
      return true;
    case 1: {
      size_t i = 0;
#ifdef __SSE2__
      // Four pixels at a time: a running sum over the pixels of the group, plus the last
      // pixel of the group before.
      __m128i carry = _mm_setzero_si128();
      for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        carry = _mm_shuffle_epi32(x, 0xff);
      }
#endif
      for (; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
      return true;
    }
    case 2: {
      if (!prev) {
        std::memcpy(out, in, n);
        return true;
      }
      size_t i = 0;
#ifdef __SSE2__
      for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
#endif
      for (; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
      return true;
    }
    case 3:
#ifdef __SSE2__
      // Each pixel depends on the one before: a pixel's four channels at a time.
      if (prev && n % bpp == 0) {
        __m128i left = _mm_setzero_si128();
        for (size_t i = 0; i < n; i += bpp) {
          const __m128i average = _mm_srli_epi16(_mm_add_epi16(left, LoadPixel(prev + i)), 1);
          left = _mm_add_epi8(LoadPixel(in + i), average);
          StorePixel(out + i, left);
        }
        return true;
      }
#endif
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? out[i - bpp] : 0;
        const int up = prev ? prev[i] : 0;
        out[i] = static_cast<uint8_t>(in[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
#ifdef __SSE2__
      // As Paeth above, a pixel's four channels at a time: the nearest of left, up and
      // upper left to left + up - upper left, ties going to left, then up.
      if (prev && n % bpp == 0) {
        __m128i left = _mm_setzero_si128(), upLeft = _mm_setzero_si128();
        for (size_t i = 0; i < n; i += bpp) {
          const __m128i up = LoadPixel(prev + i);
          const __m128i fromUp = _mm_sub_epi16(up, upLeft);      // p - left
          const __m128i fromLeft = _mm_sub_epi16(left, upLeft);  // p - up
          const __m128i pa = Abs16(fromUp);
          const __m128i pb = Abs16(fromLeft);
          const __m128i pc = Abs16(_mm_add_epi16(fromUp, fromLeft));
          const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
          __m128i predictor = Select(_mm_cmpeq_epi16(pb, least), up, upLeft);
          predictor = Select(_mm_cmpeq_epi16(pa, least), left, predictor);
          left = _mm_add_epi8(LoadPixel(in + i), predictor);
          StorePixel(out + i, left);
          upLeft = up;
        }
        return true;
      }
#endif
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? out[i - bpp] : 0;
        const int up = prev ? prev[i] : 0;
        const int upLeft = prev && i >= bpp ? prev[i - bpp] : 0;
        out[i] = static_cast<uint8_t>(in[i] + Paeth(left, up, upLeft));
      }
      return true;
    default:
      return false;
  }
}

// The zlib stream of a PNG's IDAT chunks, each chunk's CRC checked, up to IEND. A single
// chunk (the usual case) is used where it lies; several are joined into `joined`.
bool GatherIdat(const uint8_t* png, size_t size, const uint8_t*& zdata, size_t& zsize,
                QByteArray& joined) {
  zdata = nullptr;
  zsize = 0;
  bool sawEnd = false;
  for (size_t pos = 8; pos + 12 <= size;) {
    const uint32_t length = GetU32(png + pos);
    if (length > 0x7fffffffu || length > size - pos - 12) return false;
    const uint8_t* type = png + pos + 4;
    const uint8_t* data = png + pos + 8;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (GetU32(data + length) != Crc32(0, type, length + 4)) return false;
      if (!zdata) {
        zdata = data;
        zsize = length;
      } else {
        if (joined.isEmpty()) joined.append(reinterpret_cast<const char*>(zdata), static_cast<int>(zsize));
        joined.append(reinterpret_cast<const char*>(data), static_cast<int>(length));
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      sawEnd = true;
      break;
    }
    pos += 12 + length;
  }
  if (!zdata || !sawEnd) return false;
  if (!joined.isEmpty()) {
    zdata = reinterpret_cast<const uint8_t*>(joined.constData());
    zsize = static_cast<size_t>(joined.size());
  }
  return true;
}

// Refuses a row whose filter byte names no filter: all that unfiltering could find wrong
// with rows of the right number of bytes. The rows come as runs of equal rows (one run
// for a plain image, one per pass for an interlaced one).
class RowFilterCheck : public InflateVisitor {
 public:
  struct Rows {
    size_t stride;  // filter byte and row bytes
    size_t count;
  };
  explicit RowFilterCheck(std::vector<Rows> rows) : rows_(std::move(rows)) { Skip(); }
  bool Visit(size_t offset, const uint8_t* data, size_t size) override {
    while (run_ < rows_.size() && next_ < offset + size) {
      if (data[next_ - offset] > 4) return false;
      next_ += rows_[run_].stride;
      if (++row_ == rows_[run_].count) {
        ++run_;
        row_ = 0;
        Skip();
      }
    }
    return true;
  }

 private:
  void Skip() {
    while (run_ < rows_.size() && rows_[run_].count == 0) ++run_;
  }
  std::vector<Rows> rows_;
  size_t run_ = 0;
  size_t row_ = 0;
  size_t next_ = 0;
};

// Unfilters rows into `image` as the inflater shows them. A row that lies whole in a
// piece is read where it is; one split between pieces is put together first. The row
// above is the image's own, already unfiltered.
class RowUnfilter : public InflateVisitor {
 public:
  explicit RowUnfilter(QImage& image)
      : image_(image), rowBytes_(static_cast<size_t>(image.width()) * 4), split_(rowBytes_ + 1) {}
  bool Visit(size_t, const uint8_t* data, size_t size) override {
    const size_t stride = rowBytes_ + 1;
    while (size > 0) {
      if (filled_ == 0 && size >= stride) {
        if (!Emit(data)) return false;
        data += stride;
        size -= stride;
        continue;
      }
      const size_t take = std::min(stride - filled_, size);
      std::memcpy(split_.data() + filled_, data, take);
      filled_ += take;
      data += take;
      size -= take;
      if (filled_ == stride) {
        if (!Emit(split_.data())) return false;
        filled_ = 0;
      }
    }
    return true;
  }

 private:
  bool Emit(const uint8_t* row) {
    if (y_ >= image_.height()) return false;
    const uint8_t* prev = y_ > 0 ? image_.constScanLine(y_ - 1) : nullptr;
    if (!Unfilter(row[0], row + 1, prev, image_.scanLine(y_), rowBytes_)) return false;
    ++y_;
    return true;
  }
  QImage& image_;
  size_t rowBytes_;
  std::vector<uint8_t> split_;
  size_t filled_ = 0;
  int y_ = 0;
};

// The common case, 8-bit RGBA without interlace (what EncodePng writes and what most
// painting programs write), with its header already checked: the IDAT data is inflated
// through the checking inflater's small window and each row unfiltered straight into the
// image, so the rows are never held whole. False if anything about the file is off;
// `image` is then partly written.
bool DecodeRgba8(const uint8_t* png, size_t size, QImage& image) {
  const uint8_t* zdata = nullptr;
  size_t zsize = 0;
  QByteArray joined;
  if (!GatherIdat(png, size, zdata, zsize, joined)) return false;
  const size_t rawSize = (static_cast<size_t>(image.width()) * 4 + 1) * static_cast<size_t>(image.height());
  RowUnfilter rows(image);
  return CheckZlibStream(zdata, zsize, rawSize, &rows);
}

// What the header says, checked.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;
  uint8_t colourType = 0;
  uint8_t interlace = 0;
  bool rgba8() const { return depth == 8 && colourType == 6 && interlace == 0; }
  // The rows of the IDAT data: one run of `height` rows, or one per interlace pass.
  std::vector<RowFilterCheck::Rows> Rows() const {
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t bitsPerPixel = uint64_t{depth} * static_cast<uint64_t>(kChannels[colourType]);
    auto stride = [&](uint64_t w) { return static_cast<size_t>(1 + (w * bitsPerPixel + 7) / 8); };
    if (interlace == 0) return {{stride(width), height}};
    // Adam7: first column and row, and the steps between, of each pass.
    static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<RowFilterCheck::Rows> rows;
    for (const auto& p : kPass) {
      const uint64_t w = width > uint32_t(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
      const uint64_t h = height > uint32_t(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
      if (w > 0 && h > 0) rows.push_back({stride(w), static_cast<size_t>(h)});
    }
    return rows;
  }
  size_t RawSize() const {
    size_t total = 0;
    for (const auto& r : Rows()) total += r.stride * r.count;
    return total;
  }
};

// The signature and the IHDR chunk (first, with its CRC), its values valid and the size
// the one required, or within the limit when any size is accepted. Nothing else is read,
// so a wrong size is refused before anything is sized from it.
bool ReadHeader(const QByteArray& png, int requiredWidth, int requiredHeight, PngHeader& header) {
  if (png.size() < 8 + 25) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(png.constData());
  if (std::memcmp(p, kSignature, 8) != 0) return false;
  if (GetU32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
  if (GetU32(p + 29) != Crc32(0, p + 12, 17)) return false;
  const uint8_t* d = p + 16;
  header.width = GetU32(d);
  header.height = GetU32(d + 4);
  header.depth = d[8];
  header.colourType = d[9];
  header.interlace = d[12];
  if (d[10] != 0 || d[11] != 0 || d[12] > 1) return false;
  bool depthOk = false;
  switch (header.colourType) {
    case 0: depthOk = header.depth == 1 || header.depth == 2 || header.depth == 4 || header.depth == 8 || header.depth == 16; break;
    case 3: depthOk = header.depth == 1 || header.depth == 2 || header.depth == 4 || header.depth == 8; break;
    case 2:
    case 4:
    case 6: depthOk = header.depth == 8 || header.depth == 16; break;
    default: break;
  }
  if (!depthOk) return false;
  if (header.width == 0 || header.height == 0) return false;
  const bool anySize = requiredWidth <= 0 || requiredHeight <= 0;
  if (anySize) return header.width <= uint32_t(kMaxAnySize) && header.height <= uint32_t(kMaxAnySize);
  return header.width == static_cast<uint32_t>(requiredWidth) &&
         header.height == static_cast<uint32_t>(requiredHeight);
}

// The zlib data of any PNG with a checked header: chunk CRCs of the IDATs, IEND present,
// the stream well formed and exactly as long as the header's rows, every filter byte
// valid. Qt's reader is lenient about some of these (a stream too long or cut short,
// a missing end); the files it is given must pass this first.
bool CheckImageData(const QByteArray& png, const PngHeader& header) {
  const uint8_t* zdata = nullptr;
  size_t zsize = 0;
  QByteArray joined;
  if (!GatherIdat(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()),
                  zdata, zsize, joined))
    return false;
  RowFilterCheck filters(header.Rows());
  return CheckZlibStream(zdata, zsize, header.RawSize(), &filters);
}

// Any other valid PNG: checked as above, then read by Qt (palettes, tRNS, grey, 16-bit,
// interlace) and converted to straight-alpha RGBA8888.
bool DecodeOther(const QByteArray& png, const PngHeader& header, QImage& decoded) {
  if (!CheckImageData(png, header)) return false;
  QImage loaded;
  if (!loaded.loadFromData(png, "PNG")) return false;
  if (loaded.width() != static_cast<int>(header.width) || loaded.height() != static_cast<int>(header.height))
    return false;
  decoded = loaded.convertToFormat(QImage::Format_RGBA8888);
  return !decoded.isNull() && decoded.bytesPerLine() == decoded.width() * 4;
}

}  // namespace

QByteArray EncodePng(const QImage& source) {
  if (source.isNull()) return QByteArray();
  const QImage image = source.format() == QImage::Format_RGBA8888
                           ? source
                           : source.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return QByteArray();

  const int width = image.width();
  const int height = image.height();
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const size_t rawSize = (rowBytes + 1) * static_cast<size_t>(height);
  const size_t bound = ZlibBound(rawSize);
  if (bound > 0x7fffffffu - 64) return QByteArray();
  // Kept between calls: a frame is 4 MiB of rows, and fresh pages cost more than the
  // copying into them.
  thread_local std::vector<uint8_t> raw;
  thread_local std::vector<uint8_t> runs;
  raw.resize(rawSize + 2 * rowBytes);

  uint8_t ihdr[13];
  PutU32(ihdr, static_cast<uint32_t>(width));
  PutU32(ihdr + 4, static_cast<uint32_t>(height));
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 6;   // colour type: RGBA
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering method
  ihdr[12] = 0;  // no interlace
  // The IDAT's zlib stream is made in one of two ways: run-length coding of rows filtered
  // for runs, or a general deflate of the plain rows (copied straight into its place in
  // the output). Run-length coding wins on blank and nearly blank canvases and on dense
  // drawings. On sparse ones the deflate's matches across rows make the file smaller, by
  // about a tenth on most, at more than twice the time, and a save of a long shot waits on
  // every frame. A sample of the rows, run-length coded, tells which a canvas is: nearly
  // blank (both are made, the smaller kept), or else the sample is deflated as well;
  // sparse, run-length coding unless the deflate saves more than an eighth; dense, the
  // smaller of the two (both made when the samples are too close to tell).
  auto plainRows = [&](int y0, int y1, uint8_t* dst) {
    // Each row is its filter byte (0, none) followed by the row's RGBA bytes.
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = dst + static_cast<size_t>(y - y0) * (rowBytes + 1);
      row[0] = 0;
      std::memcpy(row + 1, image.constScanLine(y), rowBytes);
    }
  };
  bool tryRuns = true, tryPlain = true;
  if (IsUniform(image)) {
    tryPlain = false;
  } else if (height >= kSampleBands * kSampleRows * 2) {
    const size_t bandSize = (rowBytes + 1) * kSampleRows;
    const size_t sampleSize = bandSize * kSampleBands;
    runs.resize(ZlibBound(bandSize));
    auto bandStart = [&](int b) { return (height - kSampleRows) * b / (kSampleBands - 1); };
    size_t runsSample = 0;
    for (int b = 0; b < kSampleBands; ++b) {
      FilterForRuns(image, bandStart(b), bandStart(b) + kSampleRows, raw.data(), raw.data() + rawSize);
      const size_t n = RunLengthZlib(raw.data(), bandSize, runs.data(), runs.size());
      runsSample += n ? n : bandSize;
    }
    if (runsSample * 200 >= sampleSize) {  // else nearly blank: both
      size_t plainSample = 0;
      for (int b = 0; b < kSampleBands; ++b) {
        plainRows(bandStart(b), bandStart(b) + kSampleRows, raw.data());
        plainSample += static_cast<size_t>(DeflateZlib(raw.data(), bandSize).size());
      }
      if (runsSample * 10 < sampleSize) {
        // Sparse: one way only, run-length coding unless it costs more than an eighth.
        tryRuns = runsSample <= plainSample + plainSample / 8;
        tryPlain = !tryRuns;
      } else {
        tryRuns = runsSample <= plainSample + plainSample / 20;
        tryPlain = plainSample <= runsSample + runsSample / 20;
      }
    }
  }
  size_t runsSize = 0;
  if (tryRuns) {
    FilterForRuns(image, 0, height, raw.data(), raw.data() + rawSize);
    runs.resize(bound);
    runsSize = RunLengthZlib(raw.data(), rawSize, runs.data(), bound);
  }
  QByteArray plain;
  if (tryPlain || runsSize == 0) {
    plainRows(0, height, raw.data());
    plain = DeflateZlib(raw.data(), rawSize);
  }
  const uint8_t* zlib = runs.data();
  size_t zlibSize = runsSize;
  if (!plain.isEmpty() && (runsSize == 0 || static_cast<size_t>(plain.size()) < runsSize)) {
    zlib = reinterpret_cast<const uint8_t*>(plain.constData());
    zlibSize = static_cast<size_t>(plain.size());
  }
  if (zlibSize == 0) return QByteArray();

  // The file is made at its final size: no buffer of the worst case outlives the call.
  QByteArray out;
  out.reserve(static_cast<int>(sizeof kSignature + 25 + 12 + zlibSize + 12));
  out.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  AppendChunk(out, "IHDR", ihdr, sizeof ihdr);
  AppendChunk(out, "IDAT", zlib, static_cast<uint32_t>(zlibSize));
  AppendChunk(out, "IEND", nullptr, 0);
  return out;
}

bool DecodePng(const QByteArray& png, QImage& out, int requiredWidth, int requiredHeight) {
  PngHeader header;
  if (!ReadHeader(png, requiredWidth, requiredHeight, header)) return false;
  if (!header.rgba8()) {
    QImage decoded;
    if (!DecodeOther(png, header, decoded)) return false;
    out = decoded;
    return true;
  }
  QImage image(static_cast<int>(header.width), static_cast<int>(header.height), QImage::Format_RGBA8888);
  if (image.isNull() || image.bytesPerLine() != static_cast<int>(header.width) * 4) return false;
  if (!DecodeRgba8(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()), image))
    return false;
  out = image;
  return true;
}

bool DecodePngInto(const QByteArray& png, QImage& canvas) {
  if (canvas.isNull() || !canvas.isDetached() || canvas.format() != QImage::Format_RGBA8888 ||
      canvas.bytesPerLine() != canvas.width() * 4)
    return false;
  PngHeader header;
  if (!ReadHeader(png, canvas.width(), canvas.height(), header)) return false;
  if (header.rgba8())
    return DecodeRgba8(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()), canvas);
  QImage decoded;
  if (!DecodeOther(png, header, decoded)) return false;
  std::memcpy(canvas.bits(), decoded.constBits(), static_cast<size_t>(decoded.sizeInBytes()));
  return true;
}

bool CheckPng(const QByteArray& png, int requiredWidth, int requiredHeight) {
  PngHeader header;
  if (!ReadHeader(png, requiredWidth, requiredHeight, header)) return false;
  if (!header.rgba8()) {
    QImage scratch;
    return DecodeOther(png, header, scratch);
  }
  return CheckImageData(png, header);
}

}  // namespace mq
