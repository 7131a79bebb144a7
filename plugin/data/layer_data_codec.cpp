#include "data/layer_data_codec.h"

#include "model/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <charconv>

namespace mq {
namespace layerdata {

void AppendEscaped(std::string& out, const QByteArray& utf8) {
  out.reserve(out.size() + static_cast<std::size_t>(utf8.size()));
  for (const char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
}

void AppendInt(std::string& out, int value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

namespace {

// "%.<precision>g" in the C locale; returns the end of the text in buf.
char* FormatGeneral(char* buf, std::size_t size, double value, int precision) {
  return std::to_chars(buf, buf + size, value, std::chars_format::general, precision).ptr;
}

}  // namespace

void AppendDefaultDouble(std::string& out, double value) {
  if (value == 0.0) value = 0.0;  // "-0" would read back as the integer 0 and write as "0"
  char buf[64];
  out.append(buf, FormatGeneral(buf, sizeof buf, value, 6));
}

void AppendExactDouble(std::string& out, double value) {
  if (value == 0.0) value = 0.0;  // as above
  char buf[64];
  char* end = buf;
  // 17 significant digits always identify a double, so the loop ends there at the latest.
  for (int precision = 6; precision <= 17; ++precision) {
    end = FormatGeneral(buf, sizeof buf, value, precision);
    double back = 0.0;
    const auto r = std::from_chars(buf, end, back);
    if (r.ec == std::errc() && back == value) break;
  }
  out.append(buf, end);
}

void AppendHex(std::string& out, const char* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out.resize(start + 2 * size);
  char* p = &out[start];
  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    *p++ = kDigits[b >> 4];
    *p++ = kDigits[b & 15];
  }
}

namespace {

// 0..15 for a hexadecimal digit, -1 otherwise.
// The value of each byte as a hexadecimal digit, -1 for every other byte: one lookup per
// digit, where the draw data of a scene is tens of megabytes of them.
struct HexDigits {
  signed char value[256];
  constexpr HexDigits() : value() {
    for (int c = 0; c < 256; ++c) {
      value[c] = -1;
      if (c >= '0' && c <= '9') value[c] = static_cast<signed char>(c - '0');
      if (c >= 'a' && c <= 'f') value[c] = static_cast<signed char>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') value[c] = static_cast<signed char>(c - 'A' + 10);
    }
  }
};
constexpr HexDigits kHexDigits;

}  // namespace

bool DecodeHex(const char* text, std::size_t size, QByteArray& out) {
  out.clear();
  // QByteArray sizes are int; a longer text cannot be a frame anyway.
  if (size % 2 != 0 || size / 2 > 0x3fffffffu) return false;
  out.resize(static_cast<int>(size / 2));
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  // A bad digit (-1) makes `bad` negative; it is looked at once, after the loop, so the
  // loop has no branch.
  int bad = 0;
  for (std::size_t i = 0; i < size; i += 2) {
    const int hi = kHexDigits.value[in[i]];
    const int lo = kHexDigits.value[in[i + 1]];
    bad |= hi | lo;
    *p++ = static_cast<unsigned char>(((hi & 0xf) << 4) | (lo & 0xf));
  }
  if (bad < 0) {
    out.clear();
    return false;
  }
  return true;
}

namespace {
std::atomic<int> gWorkerThreads{0};
}  // namespace

void SetWorkerThreads(int count) { gWorkerThreads = std::max(0, count); }

int WorkerThreads() {
  const int set = gWorkerThreads;
  return set > 0 ? set : CoreCount();
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
  mq::ParallelFor(count, WorkerThreads(), work);
}

}  // namespace layerdata
}  // namespace mq
