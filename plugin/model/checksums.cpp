#include "model/checksums.h"

#include <cstring>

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
  // The most bytes after which the sums, started below kMod, still fit in 32 bits.
  constexpr std::size_t kMax = 5552;
  std::uint32_t a = adler & 0xffff;
  std::uint32_t b = adler >> 16;
  while (size > 0) {
    std::size_t n = size < kMax ? size : kMax;
    size -= n;
    // Sixteen bytes at a time as a plain sum and a weighted one, which the compiler can
    // do in vector registers; the same sums as byte by byte.
    for (; n >= 16; n -= 16, data += 16) {
      std::uint32_t sum = 0, weighted = 0;
      for (int k = 0; k < 16; ++k) {
        sum += data[k];
        weighted += static_cast<std::uint32_t>(16 - k) * data[k];
      }
      b += 16 * a + weighted;
      a += sum;
    }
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
