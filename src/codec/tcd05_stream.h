// Keystream arithmetic shared by the cipher's per-byte and block forms.
#pragma once

#include <cstdint>

#include "codec/tcd05.h"

namespace orv {

inline constexpr std::uint32_t tcd05_state_mask = 0xFFFF;
inline constexpr std::uint32_t tcd05_min_state = 0x100;

// A state whose high byte is zero is replaced by crc_default.
inline std::uint32_t tcd05_floor(std::uint32_t state) { return state < tcd05_min_state ? crc_default : state; }

// The low 16 bits of a key; a negative key is read in two's complement.
inline std::uint32_t tcd05_key_state(std::int64_t key) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key) & tcd05_state_mask);
}

// 1 XOR 2 XOR ... XOR n, which follows a period of four in n.
inline std::uint32_t xor_prefix(std::uint32_t n) {
  const std::uint32_t second_bit = (n >> 1) & 1U;
  return (n & 1U) ? (second_bit ^ 1U) : (n | second_bit);
}

}  // namespace orv
