#include "model/zlib_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/checksums.h"

namespace mq {
namespace {

// The output window: the last 32 KiB (as far back as a distance reaches) plus the span
// written between two slides, plus room for what one step of the decoding loop writes
// past that (two pairs of literals and a match) and the copies' overshoot. About 250 KiB:
// it stays in a core's L2 cache.
constexpr std::size_t kHistory = 32768;
constexpr std::size_t kSpan = 192 * 1024;
constexpr std::size_t kLimit = kHistory + kSpan;
constexpr std::size_t kMaxStep = 4 + 258;
// How far a match copy may write past its end: the last 16-byte step's overshoot, which
// later output overwrites.
constexpr std::size_t kCopyOvershoot = 15;
constexpr std::size_t kSlack = kMaxStep + kCopyOvershoot + 1;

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

  // At least 56 bits buffered afterwards; at least 8 bytes of input must be left.
  void RefillFast() {
    // Bytes beyond the whole ones taken land above `count_`; they are the next bytes of
    // the stream, so the next refill ORs the same bits in again.
    buf_ |= LoadLittleEndian64(p_) << count_;
    p_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  // At least 56 bits buffered afterwards.
  void Refill() {
    if (end_ - p_ >= 8) {
      RefillFast();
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
  std::uint32_t Peek(unsigned n) const { return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1)); }
  void Drop(unsigned n) {
    buf_ >>= n;
    count_ -= n;
  }
  std::uint32_t Take(unsigned n) {
    const std::uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  std::uint64_t Buffer() const { return buf_; }
  void AlignToByte() { Drop(count_ & 7); }
  // Whole bytes buffered that came from the input (not stand-ins); negative once
  // stand-ins have been used.
  long RealBytesBuffered() const { return static_cast<long>(count_ / 8) - pastEnd_; }
  unsigned Count() const { return count_; }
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
  unsigned count_ = 0;
  long pastEnd_ = 0;
};

enum class CodeKind { CodeLengths, Literals, Distances };

// A table entry, one 32-bit word, so that a lookup is one load and what follows needs no
// second table:
//   bits 0-4    how many bits the entry takes from the stream: the code and the extra bits
//               after it
//   bits 8-11   the code's own length, where the extra bits start; for a link, how many
//               bits after the root index the subtable
//   bit 15      literal bytes: the value's low byte, and its high byte too when bit 7 is
//               set (two short codes that fit in the root together)
//   bit 14      nothing to go on with: the end of the block when bit 12 is set too, else a
//               bit pattern no code has or a symbol the format rules out
//   bit 13      a link: the value is where the subtable starts
//   bits 16-31  the value: the literal, a length's or a distance's base, a code length
//               symbol
constexpr std::uint32_t kLiteral = 0x8000u;
constexpr std::uint32_t kSpecial = 0x4000u;
constexpr std::uint32_t kLink = 0x2000u;
constexpr std::uint32_t kEndOfBlock = 0x1000u;
constexpr std::uint32_t kPair = 0x0080u;

// Bits 5 and 6 are always clear: masked with 63, the compiler shifts by the entry itself.
inline unsigned EntryBits(std::uint32_t entry) { return entry & 63; }
inline std::uint32_t EntryValue(std::uint32_t entry) { return entry >> 16; }

// The value plus the extra bits after the code; `bits` is the buffer as it was before the
// entry's bits were dropped.
inline std::uint32_t ValueWithExtra(std::uint32_t entry, std::uint64_t bits) {
  const std::uint64_t taken = bits & ((std::uint64_t{1} << EntryBits(entry)) - 1);
  return EntryValue(entry) + static_cast<std::uint32_t>(taken >> ((entry >> 8) & 0xf));
}

constexpr std::uint32_t MakeEntry(std::uint32_t value, int codeLength, int extraBits, std::uint32_t flags) {
  return (value << 16) | flags | (static_cast<std::uint32_t>(codeLength) << 8) |
         static_cast<std::uint32_t>(codeLength + extraBits);
}

// The entry of symbol `s` with a code of `length` bits.
inline std::uint32_t SymbolEntry(CodeKind kind, int s, int length) {
  const auto symbol = static_cast<std::uint32_t>(s);
  switch (kind) {
    case CodeKind::CodeLengths:
      return MakeEntry(symbol, length, 0, 0);
    case CodeKind::Literals:
      if (s < 256) return MakeEntry(symbol, length, 0, kLiteral);
      if (s == 256) return MakeEntry(0, length, 0, kSpecial | kEndOfBlock);
      // 286 and 287 have fixed codes but no meaning.
      if (s < 286) return MakeEntry(kLengthBase[s - 257], length, kLengthExtra[s - 257], 0);
      break;
    case CodeKind::Distances:
      // So have the distance codes 30 and 31.
      if (s < 30) return MakeEntry(kDistBase[s], length, kDistExtra[s], 0);
      break;
  }
  return MakeEntry(0, length, 0, kSpecial);
}

// A canonical Huffman code as a lookup table: the first `Root` bits index the root; a
// longer code's root entry links to a subtable indexed by the bits after them.
template <int Root, std::size_t Capacity>
class HuffmanTable {
  static_assert(Capacity < 65536, "a link holds the subtable's start in 16 bits");

 public:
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
    used_ = 1 << Root;
    subBits_ = maxLength > Root ? maxLength - Root : 0;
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
    if (left > 0) std::fill(entries_, entries_ + (1 << Root), kSpecial);
    if (maxLength == 0) return true;

    int next[16] = {0};
    for (int l = 1, code = 0; l <= 15; ++l) {
      code = (code + counts[l - 1]) << 1;
      next[l] = code;
    }
    // counts[0] was zeroed, so next[1] starts at 0 as canonical codes do.
    std::uint16_t literalCodes[256];
    for (int s = 0; s < count; ++s) {
      const int length = lengths[s];
      if (!length) continue;
      const std::uint32_t code = static_cast<std::uint32_t>(next[length]++);
      const std::uint32_t reversed = Reverse(code, length);
      if (s < 256) literalCodes[s] = static_cast<std::uint16_t>(reversed);
      const std::uint32_t entry = SymbolEntry(kind, s, length);
      if (length <= Root) {
        for (std::uint32_t i = reversed; i < (1u << Root); i += 1u << length) entries_[i] = entry;
        continue;
      }
      const std::uint32_t root = reversed & ((1u << Root) - 1);
      if (linked_[root] != generation_) {
        linked_[root] = generation_;
        const std::size_t size = std::size_t{1} << subBits_;
        if (used_ + size > Capacity) return false;
        std::fill(entries_ + used_, entries_ + used_ + size, kSpecial);
        entries_[root] = MakeEntry(static_cast<std::uint32_t>(used_), subBits_, 0, kLink);
        used_ += size;
      }
      const std::uint32_t start = EntryValue(entries_[root]);
      const int rest = length - Root;
      for (std::uint32_t i = reversed >> Root; i < (1u << subBits_); i += 1u << rest)
        entries_[start + i] = entry;
    }
    if (kind == CodeKind::Literals) PairLiterals(lengths, literalCodes);
    return true;
  }

  // Where a literal's code leaves room in the root for the code after it and that is a
  // literal too, the entry gives both. `codes` holds the literals' codes, bit-reversed.
  // Without branches: which entries pair up follows no pattern a predictor could learn.
  void PairLiterals(const std::uint8_t* lengths, const std::uint16_t* codes) {
    // The entries of the bits after a first code, as they were before pairing: a first
    // code has at least one bit, so those bits index the lower half.
    std::uint32_t after[1 << (Root - 1)];
    std::copy(entries_, entries_ + (1 << (Root - 1)), after);
    for (int s = 0; s < 256; ++s) {
      const unsigned length = lengths[s];
      if (length == 0 || length >= Root) continue;
      const std::uint32_t first = static_cast<std::uint32_t>(s) << 16 | kLiteral | kPair;
      for (std::uint32_t k = 0; k < (1u << (Root - length)); ++k) {
        const std::uint32_t second = after[k];
        const unsigned bothBits = length + EntryBits(second);
        const std::uint32_t i = codes[s] | (k << length);
        entries_[i] = (second & kLiteral) && bothBits <= Root ? first | ((second & 0xff0000u) << 8) | bothBits
                                                            : entries_[i];
      }
    }
  }

  // The entry of the code at the start of `bits` (at least 15 bits buffered). Its bits
  // are not dropped.
  std::uint32_t Lookup(std::uint64_t bits) const {
    std::uint32_t entry = entries_[bits & ((1u << Root) - 1)];
    if (entry & kLink)
      entry = entries_[EntryValue(entry) + ((bits >> Root) & ((1u << ((entry >> 8) & 0xf)) - 1))];
    return entry;
  }

 private:
  std::uint32_t entries_[Capacity];
  std::uint32_t linked_[1 << Root] = {};
  std::uint32_t generation_ = 0;
  std::size_t used_ = 0;
  int subBits_ = 0;
};

// Room for the root and a subtable per symbol that can have a long code: 288
// literal/length symbols, 32 distance symbols. An 11-bit root holds nearly every literal
// and length code of a frame and pairs many literals; a 12-bit one decodes no faster, as
// building it costs more per block (a dense frame is dozens of blocks) than it saves
// there, and a 10-bit one is slower. Code lengths are at most 7 bits, so their root is
// the whole table.
constexpr int kLiteralRoot = 11;
constexpr int kDistanceRoot = 8;
using LiteralTable = HuffmanTable<kLiteralRoot, (1 << kLiteralRoot) + 288 * (1 << (15 - kLiteralRoot))>;
using DistanceTable = HuffmanTable<kDistanceRoot, (1 << kDistanceRoot) + 32 * (1 << (15 - kDistanceRoot))>;
using CodeLengthTable = HuffmanTable<7, 128>;

inline void Copy8(std::uint8_t* dst, const std::uint8_t* src) {
  std::uint64_t v;
  std::memcpy(&v, src, 8);
  std::memcpy(dst, &v, 8);
}

inline void Copy16(std::uint8_t* dst, const std::uint8_t* src) {
  std::uint64_t v[2];
  std::memcpy(v, src, 16);
  std::memcpy(dst, v, 16);
}

// Copies a match of `length` bytes from `distance` back, whole words at a time, writing
// up to kCopyOvershoot bytes past its end. Where source and destination overlap within a
// word, the period is repeated first.
inline void CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length) {
  std::uint8_t* const end = dst + length;
  if (distance >= 16) {
    const std::uint8_t* src = dst - distance;
    do {
      Copy16(dst, src);
      dst += 16;
      src += 16;
    } while (dst < end);
  } else if (distance >= 8) {
    const std::uint8_t* src = dst - distance;
    do {
      Copy8(dst, src);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (distance == 1 || distance == 2 || distance == 4) {
    // A period that divides 8: one 8-byte pattern repeats it. Runs of one byte (distance
    // 1) are most of what a drawing's rows hold.
    std::uint64_t pattern;
    if (distance == 1) {
      pattern = dst[-1] * 0x0101010101010101ull;
    } else if (distance == 2) {
      std::uint16_t v;
      std::memcpy(&v, dst - 2, 2);
      pattern = v * 0x0001000100010001ull;
    } else {
      std::uint32_t v;
      std::memcpy(&v, dst - 4, 4);
      pattern = v | (std::uint64_t{v} << 32);
    }
    do {
      std::memcpy(dst, &pattern, 8);
      std::memcpy(dst + 8, &pattern, 8);
      dst += 16;
    } while (dst < end);
  } else {
    // 3, 5, 6 or 7: each 8-byte step from one period back adds one period, until a
    // whole number of periods covers at least 8 bytes; from there 8-byte steps copy
    // from that far back, which is written and in phase.
    std::uint8_t* const start = dst;
    do {
      Copy8(dst, dst - distance);
      dst += distance;
    } while (dst < end && dst < start + 8);
    const std::size_t back = static_cast<std::size_t>(dst - start);
    while (dst < end) {
      Copy8(dst, dst - back);
      dst += 8;
    }
  }
}

// Writes a literal entry's one or two bytes; both bytes are stored either way (the
// window has room past any position a literal is written at).
inline void PutLiterals(std::uint8_t* window, std::size_t& pos, std::uint32_t entry) {
  window[pos] = static_cast<std::uint8_t>(entry >> 16);
  window[pos + 1] = static_cast<std::uint8_t>(entry >> 24);
  pos += 1 + ((entry & kPair) >> 7);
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
      const std::uint32_t entry = s_.codeLengths.Lookup(bits.Buffer());
      if (entry & kSpecial) return false;
      bits.Drop(EntryBits(entry));
      const int symbol = static_cast<int>(EntryValue(entry));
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
      // The fast loop: while a whole step fits before both the window's limit and the
      // output's end, and two refills' worth of input is left, nothing in a step can
      // overrun, so only the stream's own validity is checked. A refill gives 56 bits: a
      // length with its extra bits and a distance with its extra bits take at most 48,
      // three literals at most 45.
      const std::size_t fastEnd = std::min(kLimit, end > kMaxStep ? end - kMaxStep : 0);
      while (pos < fastEnd && bits.Left() >= 16) {
        bits.RefillFast();
        std::uint32_t entry = literals.Lookup(bits.Buffer());
        if (entry & kLiteral) {
          bits.Drop(EntryBits(entry));
          PutLiterals(window, pos, entry);
          entry = literals.Lookup(bits.Buffer());
          if (entry & kLiteral) {
            bits.Drop(EntryBits(entry));
            PutLiterals(window, pos, entry);
            entry = literals.Lookup(bits.Buffer());
            if (entry & kLiteral) {
              bits.Drop(EntryBits(entry));
              PutLiterals(window, pos, entry);
              continue;
            }
          }
          // At least 26 bits are left, enough for the code looked up; the refill adds
          // bits above them for the rest.
          bits.RefillFast();
        }
        if (entry & kSpecial) {
          if (entry & kEndOfBlock) {
            bits.Drop(EntryBits(entry));
            ok = true;
          }
          goto done;
        }
        std::uint64_t saved = bits.Buffer();
        bits.Drop(EntryBits(entry));
        const std::size_t length = ValueWithExtra(entry, saved);
        entry = distances.Lookup(bits.Buffer());
        if (entry & kSpecial) goto done;
        saved = bits.Buffer();
        bits.Drop(EntryBits(entry));
        const std::size_t distance = ValueWithExtra(entry, saved);
        // After a slide the window holds the last 32 KiB, as far as any distance reaches.
        if (distance > pos) goto done;
        CopyMatch(window + pos, distance, length);
        pos += length;
      }
      if (pos >= kLimit) continue;
      // One symbol near the end of the input or the output, with every bound checked.
      bits.Refill();
      std::uint32_t entry = literals.Lookup(bits.Buffer());
      if (entry & kLiteral) {
        if (pos + 1 + ((entry & kPair) ? 1 : 0) > end) break;
        bits.Drop(EntryBits(entry));
        PutLiterals(window, pos, entry);
        continue;
      }
      if (entry & kSpecial) {
        if (entry & kEndOfBlock) {
          bits.Drop(EntryBits(entry));
          ok = true;
        }
        break;
      }
      std::uint64_t saved = bits.Buffer();
      bits.Drop(EntryBits(entry));
      const std::size_t length = ValueWithExtra(entry, saved);
      entry = distances.Lookup(bits.Buffer());
      if (entry & kSpecial) break;
      saved = bits.Buffer();
      bits.Drop(EntryBits(entry));
      const std::size_t distance = ValueWithExtra(entry, saved);
      if (distance > pos || length > end - pos) break;
      CopyMatch(window + pos, distance, length);
      pos += length;
    }
  done:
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
