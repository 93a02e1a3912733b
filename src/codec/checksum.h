// Additive checksum: the sum of a string's byte values wrapped to a chosen number of bits,
// used for stored names, descriptions and the credentials' login and password.
#pragma once

#include <cstdint>
#include <string_view>

namespace orv {

inline constexpr int checksum_default_width = 16;
inline constexpr int checksum_max_width = 32;

// The width checksum() works with: 0 or a negative width means 16; widths above 32 act as
// 32. Every width 1..32 is exact: the sum is taken modulo 2^width.
int checksum_width(int bitwidth);

// The checksum of `message` continued from `init`. The wrap follows every byte, so a
// negative `init` is read modulo 2^width; an empty message returns `init` unreduced.
std::int64_t checksum(std::string_view message, std::int64_t init, int bitwidth);

}  // namespace orv
