#include "model/zlib_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/checksums.h"

namespace mq {
namespace {

// The output window: the last 32 KiB (as far back as a distance reaches) plus the span
// written between two slides, plus room for one more match and the 8-byte copies'
// overshoot. About 250 KiB: it stays in a core's L2 cache.
constexpr std::size_t kHistory = 32768;
constexpr std::size_t kSpan = 192 * 1024;
constexpr std::size_t kLimit = kHistory + kSpan;
constexpr std::size_t kSlack = 258 + 16;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                         33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline std::uint64_t LoadLittleEndian64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// Bit-reversed bytes: deflate sends Huffman codes most significant bit first, into a
// stream read least significant bit first.
struct ReversedBytes {
  std::uint8_t value[256];
  constexpr ReversedBytes() : value() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
      value[i] = static_cast<std::uint8_t>(r);
    }
  }
};
constexpr ReversedBytes kReversed;

inline std::uint32_t Reverse(std::uint32_t code, int length) {
  const std::uint32_t r16 = (std::uint32_t{kReversed.value[code & 0xff]} << 8) | kReversed.value[(code >> 8) & 0xff];
  return r16 >> (16 - length);
}

// Bits of the stream, least significant first. Past the end of the input zero bytes stand
// in so decoding never reads outside it; they are counted, and a stream that needed them
// is refused at its end.
class BitReader {
 public:
  BitReader(const std::uint8_t* begin, const std::uint8_t* end) : p_(begin), end_(end) {}

  // At least 56 bits buffered afterwards.
  void Refill() {
    if (end_ - p_ >= 8) {
      // Bytes beyond the whole ones taken land above `count_`; they are the next bytes
      // of the stream, so the next refill ORs the same bits in again.
      buf_ |= LoadLittleEndian64(p_) << count_;
      p_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (p_ < end_) byte = *p_++;
      else ++pastEnd_;
      buf_ |= byte << count_;
      count_ += 8;
    }
  }
  std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1)); }
  void Drop(int n) {
    buf_ >>= n;
    count_ -= n;
  }
  std::uint32_t Take(int n) {
    const std::uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  std::uint64_t Buffer() const { return buf_; }
  void AlignToByte() { Drop(count_ & 7); }
  // Whole bytes buffered that came from the input (not stand-ins); negative once
  // stand-ins have been used.
  long RealBytesBuffered() const { return count_ / 8 - pastEnd_; }
  int Count() const { return count_; }
  // For stored data read straight from the input: the buffer must be empty.
  const std::uint8_t* Position() const { return p_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  void Skip(std::size_t n) {
    p_ += n;
    buf_ = 0;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint64_t buf_ = 0;
  int count_ = 0;
  long pastEnd_ = 0;
};

enum class CodeKind { CodeLengths, Literals, Distances };

// A canonical Huffman code as a lookup table: the first `Root` bits index the root; a
// longer code's root entry links to a subtable indexed by the bits after them. An entry
// holds the symbol (low 16 bits) and the code's whole length (bits 16-20); length 0
// marks a bit pattern no code has.
template <int Root, std::size_t Capacity>
class HuffmanTable {
 public:
  static constexpr int kFast = Root;

  bool Build(const std::uint8_t* lengths, int count, CodeKind kind) {
    int counts[16] = {0};
    for (int s = 0; s < count; ++s) ++counts[lengths[s]];
    counts[0] = 0;
    int maxLength = 0;
    for (int l = 1; l <= 15; ++l)
      if (counts[l]) maxLength = l;
    // Root entries are not cleared for a complete code, so which of them link to this
    // build's subtables is told by a stamp.
    if (++generation_ == 0) {
      std::fill(linked_, linked_ + (1 << Root), 0u);
      generation_ = 1;
    }
    used_ = 1 << kFast;
    subBits_ = maxLength > kFast ? maxLength - kFast : 0;
    // No codes at all is a valid table that refuses every pattern (a block may have
    // no distances); otherwise over-subscribed sets are refused, and incomplete ones
    // too, except a single one-bit code for literals or distances.
    int left = 1;
    for (int l = 1; l <= 15; ++l) {
      left = (left << 1) - counts[l];
      if (left < 0) return false;
    }
    if (maxLength > 0 && left > 0 && (kind == CodeKind::CodeLengths || maxLength != 1)) return false;
    // A complete code writes every root entry below; the others leave gaps to refuse.
    if (left > 0) std::fill(entries_, entries_ + (1 << kFast), 0u);
    if (maxLength == 0) return true;

    int next[16] = {0};
    for (int l = 1, code = 0; l <= 15; ++l) {
      code = (code + counts[l - 1]) << 1;
      next[l] = code;
    }
    // counts[0] was zeroed, so next[1] starts at 0 as canonical codes do.
    for (int s = 0; s < count; ++s) {
      const int length = lengths[s];
      if (!length) continue;
      const std::uint32_t code = static_cast<std::uint32_t>(next[length]++);
      const std::uint32_t reversed = Reverse(code, length);
      const std::uint32_t entry = static_cast<std::uint32_t>(s) | (static_cast<std::uint32_t>(length) << 16);
      if (length <= kFast) {
        for (std::uint32_t i = reversed; i < (1u << kFast); i += 1u << length) entries_[i] = entry;
        continue;
      }
      const std::uint32_t root = reversed & ((1u << kFast) - 1);
      if (linked_[root] != generation_) {
        linked_[root] = generation_;
        const std::size_t size = std::size_t{1} << subBits_;
        if (used_ + size > Capacity) return false;
        std::fill(entries_ + used_, entries_ + used_ + size, 0u);
        entries_[root] = kLink | static_cast<std::uint32_t>(used_);
        used_ += size;
      }
      const std::uint32_t start = entries_[root] & 0xffffu;
      const int rest = length - kFast;
      for (std::uint32_t i = reversed >> kFast; i < (1u << subBits_); i += 1u << rest)
        entries_[start + i] = entry;
    }
    return true;
  }

  // Needs at least 15 bits buffered.
  bool Decode(BitReader& bits, int& symbol) const {
    std::uint32_t entry = entries_[bits.Peek(kFast)];
    if (entry & kLink)
      entry = entries_[(entry & 0xffffu) +
                       ((bits.Buffer() >> kFast) & ((std::uint64_t{1} << subBits_) - 1))];
    const int length = static_cast<int>((entry >> 16) & 0x1f);
    if (!length) return false;
    bits.Drop(length);
    symbol = static_cast<int>(entry & 0xffffu);
    return true;
  }

 private:
  static constexpr std::uint32_t kLink = 0x80000000u;
  std::uint32_t entries_[Capacity];
  std::uint32_t linked_[1 << Root] = {};
  std::uint32_t generation_ = 0;
  std::size_t used_ = 0;
  int subBits_ = 0;
};

// Room for the root and a subtable per symbol that can have a long code: 288
// literal/length symbols, 32 distance symbols. Small roots keep building a block's tables
// cheap (a sparse canvas under a fast deflate is dozens of blocks); code lengths are at
// most 7 bits, so their root is the whole table.
using LiteralTable = HuffmanTable<10, 1024 + 288 * 32>;
using DistanceTable = HuffmanTable<8, 256 + 32 * 128>;
using CodeLengthTable = HuffmanTable<7, 128>;

// Copies a match of `length` bytes from `distance` back. Writes up to 7 bytes past the
// end, which the window's slack absorbs and later output overwrites.
inline void CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length) {
  const std::uint8_t* src = dst - distance;
  if (distance >= 8) {
    std::uint8_t* const end = dst + length;
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (distance == 1) {
    std::memset(dst, src[0], length);
  } else if (distance == 2 || distance == 4) {
    // A period that divides 8: one 8-byte pattern repeats it.
    std::uint64_t pattern;
    if (distance == 4) {
      std::uint32_t v;
      std::memcpy(&v, src, 4);
      pattern = v | (std::uint64_t{v} << 32);
    } else {
      std::uint16_t v;
      std::memcpy(&v, src, 2);
      pattern = v * 0x0001000100010001ull;
    }
    for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, &pattern, 8);
  } else {
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
  }
}

struct Scratch {
  std::uint8_t window[kLimit + kSlack];
  LiteralTable literals;
  DistanceTable distances;
  CodeLengthTable codeLengths;
  LiteralTable fixedLiterals;
  DistanceTable fixedDistances;
  bool fixedBuilt = false;
};

Scratch& ThreadScratch() {
  thread_local std::unique_ptr<Scratch> scratch(new Scratch);
  return *scratch;
}

class Inflater {
 public:
  Inflater(Scratch& s, std::size_t expected, InflateVisitor* visitor)
      : s_(s), buf_(s.window), expected_(expected), visitor_(visitor) {}

  bool Run(BitReader& bits) {
    bool last = false;
    do {
      bits.Refill();
      last = bits.Take(1) != 0;
      const std::uint32_t type = bits.Take(2);
      bool ok = false;
      if (type == 0) ok = Stored(bits);
      else if (type == 1) ok = FixedTables() && Codes(bits, s_.fixedLiterals, s_.fixedDistances);
      else if (type == 2) ok = DynamicTables(bits) && Codes(bits, s_.literals, s_.distances);
      if (!ok) return false;
    } while (!last);
    return Flush() && base_ + pos_ == expected_;
  }

  std::uint32_t Adler() const { return adler_; }

 private:
  // Shows the caller what it has not seen yet.
  bool Flush() {
    const std::size_t n = pos_ - flushed_;
    if (n) {
      adler_ = Adler32(adler_, buf_ + flushed_, n);
      if (visitor_ && !visitor_->Visit(base_ + flushed_, buf_ + flushed_, n)) return false;
    }
    flushed_ = pos_;
    return true;
  }

  // Keeps the last 32 KiB at the start of the window.
  bool Slide() {
    if (!Flush()) return false;
    const std::size_t keep = std::min(pos_, kHistory);
    std::memmove(buf_, buf_ + pos_ - keep, keep);
    base_ += pos_ - keep;
    pos_ = keep;
    flushed_ = keep;
    return true;
  }

  bool Stored(BitReader& bits) {
    bits.AlignToByte();
    bits.Refill();
    const std::uint32_t length = bits.Take(16);
    const std::uint32_t inverse = bits.Take(16);
    if (bits.RealBytesBuffered() < 0 || length != (~inverse & 0xffffu)) return false;
    if (base_ + pos_ + length > expected_) return false;
    std::size_t left = length;
    // Whole bytes already in the bit buffer come first, then the input directly.
    while (left > 0 && bits.Count() >= 8) {
      if (bits.RealBytesBuffered() <= 0) return false;
      if (pos_ >= kLimit && !Slide()) return false;
      buf_[pos_++] = static_cast<std::uint8_t>(bits.Take(8));
      --left;
    }
    if (left == 0) return true;
    if (bits.Left() < left) return false;
    const std::uint8_t* from = bits.Position();
    bits.Skip(left);
    while (left > 0) {
      if (pos_ >= kLimit && !Slide()) return false;
      const std::size_t n = std::min(left, kLimit + kSlack - pos_);
      std::memcpy(buf_ + pos_, from, n);
      pos_ += n;
      from += n;
      left -= n;
    }
    return true;
  }

  bool FixedTables() {
    if (s_.fixedBuilt) return true;
    std::uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    std::uint8_t distances[32];
    std::fill(distances, distances + 32, 5);
    s_.fixedBuilt = s_.fixedLiterals.Build(lengths, 288, CodeKind::Literals) &&
                    s_.fixedDistances.Build(distances, 32, CodeKind::Distances);
    return s_.fixedBuilt;
  }

  bool DynamicTables(BitReader& bits) {
    bits.Refill();
    const int literals = static_cast<int>(bits.Take(5)) + 257;
    const int distances = static_cast<int>(bits.Take(5)) + 1;
    const int codeLengths = static_cast<int>(bits.Take(4)) + 4;
    if (literals > 286 || distances > 30) return false;
    std::uint8_t cl[19] = {0};
    for (int i = 0; i < codeLengths; ++i) {
      bits.Refill();
      cl[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits.Take(3));
    }
    if (!s_.codeLengths.Build(cl, 19, CodeKind::CodeLengths)) return false;

    std::uint8_t lengths[286 + 30];
    const int total = literals + distances;
    for (int n = 0; n < total;) {
      bits.Refill();
      int symbol = 0;
      if (!s_.codeLengths.Decode(bits, symbol)) return false;
      if (symbol < 16) {
        lengths[n++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      int repeat = 0;
      if (symbol == 16) {
        if (n == 0) return false;
        value = lengths[n - 1];
        repeat = 3 + static_cast<int>(bits.Take(2));
      } else if (symbol == 17) {
        repeat = 3 + static_cast<int>(bits.Take(3));
      } else {
        repeat = 11 + static_cast<int>(bits.Take(7));
      }
      if (n + repeat > total) return false;
      std::fill(lengths + n, lengths + n + repeat, value);
      n += repeat;
    }
    if (lengths[256] == 0) return false;  // a block must be able to end
    return s_.literals.Build(lengths, literals, CodeKind::Literals) &&
           s_.distances.Build(lengths + literals, distances, CodeKind::Distances);
  }

  bool Codes(BitReader& stream, const LiteralTable& literals, const DistanceTable& distances) {
    // Local copies of the bit reader and the write position: the window's byte stores
    // could alias the members, which would keep them out of registers.
    BitReader bits = stream;
    std::uint8_t* const window = buf_;
    std::size_t pos = pos_;
    // Output may not pass `end` (in window positions); moved by a slide.
    std::size_t end = expected_ - base_;
    bool ok = false;
    for (;;) {
      if (pos >= kLimit) {
        pos_ = pos;
        if (!Slide()) break;
        pos = pos_;
        end = expected_ - base_;
      }
      // 56 bits cover the longest symbol: 15 + 5 extra + 15 + 13 extra.
      bits.Refill();
      int symbol = 0;
      if (!literals.Decode(bits, symbol)) break;
      if (symbol < 256) {
        if (pos >= end) break;
        window[pos++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      if (symbol == 256) {
        ok = true;
        break;
      }
      symbol -= 257;
      if (symbol >= 29) break;
      const std::size_t length = kLengthBase[symbol] + bits.Take(kLengthExtra[symbol]);
      int code = 0;
      if (!distances.Decode(bits, code) || code >= 30) break;
      const std::size_t distance = kDistBase[code] + bits.Take(kDistExtra[code]);
      // After a slide the window holds the last 32 KiB, as far as any distance reaches.
      if (distance > pos || length > end - pos) break;
      CopyMatch(window + pos, distance, length);
      pos += length;
    }
    stream = bits;
    pos_ = pos;
    return ok;
  }

  Scratch& s_;
  std::uint8_t* buf_;
  std::size_t expected_;
  InflateVisitor* visitor_;
  std::size_t pos_ = 0;      // next byte of the window to write
  std::size_t flushed_ = 0;  // the window's bytes before this were shown
  std::size_t base_ = 0;     // output offset of the window's first byte
  std::uint32_t adler_ = 1;
};

}  // namespace

bool CheckZlibStream(const std::uint8_t* data, std::size_t size, std::size_t expectedSize,
                     InflateVisitor* visitor) {
  if (!data || size < 6) return false;
  const unsigned header = (unsigned{data[0]} << 8) | data[1];
  if (header % 31 != 0 || ((header >> 8) & 0xf) != 8 || (header >> 12) > 7 || (header & 0x20))
    return false;
  // The compressed data may not reach into the last four bytes, which are at least the
  // Adler-32 (it follows the data directly; anything after it is ignored).
  BitReader bits(data + 2, data + size - 4);
  Inflater inflater(ThreadScratch(), expectedSize, visitor);
  if (!inflater.Run(bits)) return false;
  bits.AlignToByte();
  const long real = bits.RealBytesBuffered();
  if (real < 0) return false;
  const std::uint8_t* adler = bits.Position() - real;
  const std::uint32_t stored = (std::uint32_t{adler[0]} << 24) | (std::uint32_t{adler[1]} << 16) |
                               (std::uint32_t{adler[2]} << 8) | adler[3];
  return stored == inflater.Adler();
}

}  // namespace mq
