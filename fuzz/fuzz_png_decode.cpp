// The frame PNG decoder on outside bytes (scene files, undo data): DecodePng at the frame
// size, as frames and scene files call it, and at any size. Decoding ends in a refusal or
// in an RGBA8888 image of the size asked for, never a crash, never a read past the bytes;
// a refusal leaves the output as it was; an image it gives back encodes and decodes again
// to the same pixels.
//
// The check a scene load runs on every frame (CheckPng, a windowed inflate that makes no
// pixels) must agree: it never passes what the decoder refuses, and where it refuses
// what the decoder takes, zlib's inflate refuses the pixel data too.
//
// Every input is decoded twice: as it is, and with each chunk's CRC recomputed, so that
// mutations inside chunks reach the code behind the CRC checks instead of stopping there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include <QByteArray>
#include <QImage>

#include "model/png_codec.h"

namespace {

uint32_t Crc32(const uint8_t* p, size_t n) {
  static const struct Table {
    uint32_t v[256];
    Table() {
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        v[i] = c;
      }
    }
  } table;
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) c = table.v[(c ^ p[i]) & 0xffu] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// The bytes with the CRC of every complete chunk after the signature made right.
QByteArray WithRightCrcs(QByteArray png) {
  auto* p = reinterpret_cast<uint8_t*>(png.data());
  const size_t size = static_cast<size_t>(png.size());
  for (size_t pos = 8; pos + 12 <= size;) {
    const uint32_t length = (uint32_t{p[pos]} << 24) | (uint32_t{p[pos + 1]} << 16) |
                            (uint32_t{p[pos + 2]} << 8) | p[pos + 3];
    if (length > size - pos - 12) break;
    const uint32_t crc = Crc32(p + pos + 4, length + 4);
    uint8_t* out = p + pos + 8 + length;
    out[0] = static_cast<uint8_t>(crc >> 24);
    out[1] = static_cast<uint8_t>(crc >> 16);
    out[2] = static_cast<uint8_t>(crc >> 8);
    out[3] = static_cast<uint8_t>(crc);
    pos += 12 + length;
  }
  return png;
}

uint32_t GetU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// True if zlib's inflate takes the IDAT data as the rows of the header's image.
bool ZlibTakesPixelData(const QByteArray& png) {
  const auto* p = reinterpret_cast<const uint8_t*>(png.constData());
  const size_t size = static_cast<size_t>(png.size());
  if (size < 33) return false;
  const uint64_t rows = (uint64_t{GetU32(p + 16)} * 4 + 1) * GetU32(p + 20);
  if (rows > (uint64_t{8192} * 4 + 1) * 8192) return false;
  QByteArray z;
  for (size_t pos = 8; pos + 12 <= size;) {
    const uint32_t length = GetU32(p + pos);
    if (length > size - pos - 12) break;
    if (std::memcmp(p + pos + 4, "IDAT", 4) == 0)
      z.append(reinterpret_cast<const char*>(p + pos + 8), static_cast<int>(length));
    pos += 12 + length;
  }
  std::vector<uint8_t> out(static_cast<size_t>(rows) + 1);
  uLongf n = static_cast<uLongf>(out.size());
  return uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(z.constData()),
                    static_cast<uLong>(z.size())) == Z_OK &&
         n == rows;
}

void SameVerdict(bool decoded, bool checked, const QByteArray& png) {
  if (checked && !decoded) std::abort();
  if (decoded && !checked && ZlibTakesPixelData(png)) std::abort();
}

void CheckDecoded(const QImage& image, int width, int height) {
  if (image.isNull() || image.format() != QImage::Format_RGBA8888) std::abort();
  if (width > 0 && (image.width() != width || image.height() != height)) std::abort();
  QImage again;
  if (!mq::DecodePng(mq::EncodePng(image), again, image.width(), image.height())) std::abort();
  if (again != image) std::abort();
}

void Decode(const QByteArray& png) {
  const QImage untouched(2, 2, QImage::Format_RGBA8888);
  QImage frame = untouched;
  const bool decoded = mq::DecodePng(png, frame);
  SameVerdict(decoded, mq::CheckPng(png), png);
  if (decoded) CheckDecoded(frame, 1024, 1024);
  else if (frame.constBits() != untouched.constBits()) std::abort();

  // Any size is capped by the decoder at 8192 x 8192; only small images are encoded
  // again, to keep runs quick.
  QImage any = untouched;
  const bool decodedAny = mq::DecodePng(png, any, 0, 0);
  SameVerdict(decodedAny, mq::CheckPng(png, 0, 0), png);
  if (decodedAny) {
    if (any.isNull() || any.format() != QImage::Format_RGBA8888) std::abort();
    if (qint64(any.width()) * any.height() <= 512 * 512) CheckDecoded(any, 0, 0);
  } else if (any.constBits() != untouched.constBits()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  // A deep copy: the decoder must not rely on anything past the array's end.
  const QByteArray png(reinterpret_cast<const char*>(data), static_cast<int>(size));
  Decode(png);
  const QByteArray fixed = WithRightCrcs(png);
  if (fixed != png) Decode(fixed);
  return 0;
}
