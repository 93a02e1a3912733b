// Fixed-width little-endian number fields of 1 to 4 bytes, and hexadecimal digit text.
// Every size, count, checksum and CRC field of the container is written and read here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// A width outside 1..4 is taken as this one.
inline constexpr int default_field_bytes = 2;
inline constexpr int max_field_bytes = 4;

// `value` as a field of `bytes` bytes, least significant first. A negative value is
// written as its 32-bit two's complement; every value is kept modulo 256^bytes.
std::string le_field(std::int64_t value, int bytes);

// The unsigned little-endian value of the first `bytes` bytes of `value`; the width is cut
// to the length of `value`, so an empty string gives 0.
std::uint32_t le_value(std::string_view value, int bytes);

// le_value() of the `bytes` bytes (1..4) at `p`, for a reader that looks at many positions of
// a buffer, such as salvage searching damaged bytes for a pack head.
inline std::uint32_t le_value_at(const unsigned char* p, int bytes) {
  std::uint32_t total = 0;
  for (int i = bytes - 1; i >= 0; --i) total = (total << 8) | p[i];
  return total;
}

// `strg` read as hexadecimal digits, most significant first; either case is accepted and
// any other character counts as the digit 0. Past 8 digits the value is kept modulo 2^32,
// so only the last 8 digits count.
std::uint32_t hex_value(std::string_view strg);

}  // namespace orv
