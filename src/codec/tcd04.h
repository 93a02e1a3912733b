// Name encoding: each byte carried as two bytes, one per hexadecimal digit, each digit
// mixed with a random multiple of 15. Decoding needs no key, never fails and ignores the
// random part.
#pragma once

#include <string>
#include <string_view>

#include "codec/random_source.h"

namespace orv {

inline constexpr std::string_view tcd04_decode_mode = "tcd04->ascii";
inline constexpr std::string_view tcd04_encode_mode = "ascii->tcd04";

// The multiplier a draw gives: draw × 16 rounded to nearest, halves to even, kept in
// 0..16 even if a source strays outside [0, 1).
int tcd04_multiplier(double draw);

// The coded pair for the first byte of `cod` (two draws, always taken); "" for "".
std::string tcd04c(std::string_view cod, RandomSource& rnd);

// The byte for the pair in the first two bytes of `cod`; "" when `cod` is shorter.
std::string tcd04d(std::string_view cod);

// The mode as compared: lower-cased, spaces and tabs removed.
std::string tcd04_mode(std::string_view modetype);

// Decodes when the normalised mode is "tcd04->ascii" (a final unpaired byte is dropped),
// encodes otherwise.
std::string tcd04(std::string_view value, std::string_view modetype, RandomSource& rnd);

}  // namespace orv
