#include "model/checksums.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mq {
namespace {

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so eight
// bytes are folded in with eight independent look-ups instead of a chain of eight.
struct CrcTables {
  std::uint32_t t[8][256];
  constexpr CrcTables() : t() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int b = 0; b < 8; ++b) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
  }
};
constexpr CrcTables kCrc;

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = ~crc;
  while (size >= 8) {
    const std::uint32_t lo = LoadLittleEndian32(data) ^ c;
    const std::uint32_t hi = LoadLittleEndian32(data + 4);
    c = kCrc.t[7][lo & 0xff] ^ kCrc.t[6][(lo >> 8) & 0xff] ^ kCrc.t[5][(lo >> 16) & 0xff] ^
        kCrc.t[4][lo >> 24] ^ kCrc.t[3][hi & 0xff] ^ kCrc.t[2][(hi >> 8) & 0xff] ^
        kCrc.t[1][(hi >> 16) & 0xff] ^ kCrc.t[0][hi >> 24];
    data += 8;
    size -= 8;
  }
  while (size--) c = kCrc.t[0][(c ^ *data++) & 0xff] ^ (c >> 8);
  return ~c;
}

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kMod = 65521;
  // The most bytes after which the sums, started below kMod, still fit in 32 bits; a
  // multiple of 16.
  constexpr std::size_t kMax = 5552;
  std::uint32_t a = adler & 0xffff;
  std::uint32_t b = adler >> 16;
  while (size > 0) {
    std::size_t n = size < kMax ? size : kMax;
    size -= n;
#ifdef __SSE2__
    // Sixteen bytes a step in vector registers: the plain sum by sum of absolute
    // differences from zero, the weighted sum (16 for the first byte down to 1) by
    // multiply-add of the bytes widened to 16 bits, and the running total of the plain
    // sum before each step, which weighs each step's start value of `a` by 16.
    if (n >= 16) {
      const std::size_t steps = n / 16;
      const __m128i zero = _mm_setzero_si128();
      const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      __m128i sums = zero, before = zero, weighted = zero;
      for (std::size_t k = 0; k < steps; ++k, data += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        before = _mm_add_epi32(before, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
      }
      alignas(16) std::uint32_t s[4], p[4], w[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
      _mm_store_si128(reinterpret_cast<__m128i*>(p), before);
      _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
      // The lanes of the plain sums are 64 bits wide, their high halves zero.
      const std::uint64_t sum = std::uint64_t{s[0]} + s[2];
      const std::uint64_t prefix = std::uint64_t{p[0]} + p[2];
      const std::uint64_t weights = std::uint64_t{w[0]} + w[1] + w[2] + w[3];
      b = static_cast<std::uint32_t>((b + 16 * (steps * a + prefix) + weights) % kMod);
      a = static_cast<std::uint32_t>((a + sum) % kMod);
      n -= steps * 16;
    }
#else
    // Sixteen bytes at a time as a plain sum and a weighted one; the same sums as byte by
    // byte.
    for (; n >= 16; n -= 16, data += 16) {
      std::uint32_t sum = 0, weighted = 0;
      for (int k = 0; k < 16; ++k) {
        sum += data[k];
        weighted += static_cast<std::uint32_t>(16 - k) * data[k];
      }
      b += 16 * a + weighted;
      a += sum;
    }
#endif
    for (; n > 0; --n) {
      a += *data++;
      b += a;
    }
    a %= kMod;
    b %= kMod;
  }
  return (b << 16) | a;
}

}  // namespace mq
