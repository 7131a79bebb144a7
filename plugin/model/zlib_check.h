// Checking a zlib stream without keeping what it inflates to.
//
// Opening a scene checks every frame's PNG before any of them is shown. Inflating a frame
// in one piece writes 4 MiB per frame, and with every core doing that at once the check
// is bound by memory bandwidth, not by the cores. This inflater keeps only a window of
// the output, small enough to stay in a core's own cache, and shows each piece of it to
// the caller once (the PNG reader looks at the row filter bytes there).
//
// It is as strict as zlib's inflate: the header's check bits, no preset dictionary,
// block types, stored lengths, code length sets that are neither over-subscribed nor
// incomplete (a lone distance code of one bit excepted), end-of-block present, every
// length and distance symbol valid, no distance reaching before the start, the Adler-32
// of the output. Bytes after the Adler-32 are ignored, as the full inflater ignores them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mq {

// Receives the inflated output in order, a piece at a time: `offset` is where `data`
// starts in the whole output. Returning false stops the check, which then fails.
class InflateVisitor {
 public:
  virtual bool Visit(std::size_t offset, const std::uint8_t* data, std::size_t size) = 0;

 protected:
  ~InflateVisitor() = default;
};

// True if `data` is one well-formed zlib stream that inflates to exactly `expectedSize`
// bytes with a matching Adler-32, and `visitor` (if any) accepted every piece. Uses a
// fixed window of a few hundred KiB per thread, whatever the stream claims.
bool CheckZlibStream(const std::uint8_t* data, std::size_t size, std::size_t expectedSize,
                     InflateVisitor* visitor);

}  // namespace mq
