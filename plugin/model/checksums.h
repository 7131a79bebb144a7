// The two checksums of PNG files: CRC-32 over every chunk, Adler-32 at the end of the
// zlib stream of the pixels. Both continue from a previous value, so data can be fed in
// pieces; start from 0 (CRC-32) and 1 (Adler-32).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mq {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

}  // namespace mq
