// Keystream arithmetic shared by the cipher's per-byte and block forms.
#pragma once

#include <cstdint>

#include "codec/tcd05.h"

namespace orv {

inline constexpr std::uint32_t tcd05_state_mask = 0xFFFF;
inline constexpr std::uint32_t tcd05_min_state = 0x100;

// A state whose high byte is zero is replaced by crc_default.
inline std::uint32_t tcd05_floor(std::uint32_t state) {
  return state < tcd05_min_state ? crc_default : state;
}

// The low 16 bits of a key; a negative key is read in two's complement.
inline std::uint32_t tcd05_key_state(std::int64_t key) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key) & tcd05_state_mask);
}

// 1 XOR 2 XOR ... XOR n, which follows a period of four in n.
inline std::uint32_t xor_prefix(std::uint32_t n) {
  const std::uint32_t second_bit = (n >> 1) & 1U;
  const std::uint32_t odd = 0U - (n & 1U);  // all ones for odd n
  return ((second_bit ^ 1U) & odd) | ((n | second_bit) & ~odd);
}

// The same in 16-bit arithmetic, for the vectorised block form.
inline std::uint16_t xor_prefix16(std::uint16_t n) {
  const auto second_bit = static_cast<std::uint16_t>((n >> 1) & 1U);
  const auto odd = static_cast<std::uint16_t>(0U - (n & 1U));
  return static_cast<std::uint16_t>(((second_bit ^ 1U) & odd) | ((n | second_bit) & ~odd));
}

}  // namespace orv
