// The 32-character credentials code ("VLSI"): it carries the login checksum modulo 10000,
// the password checksum and RAND; the cipher key comes from the password CRC and RAND.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/random_source.h"

namespace orv {

// Shown by the driver when an operation returns retf::bad_vlsi.
inline constexpr std::string_view vlsi_error_message = "Error (VLSI.Load) Не верный VLSI!";

inline constexpr std::size_t vlsi_length = 32;
inline constexpr std::int64_t vlsi_login_modulus = 10000;

// A new code for the given checksums and RAND (0..98); the filler is drawn from `rnd`.
void vlsi_make(std::int64_t login, std::int64_t password, std::int64_t rand, std::string& vlsi,
               RandomSource& rnd);

// Trims and upper-cases `vlsi` in place, then reads its three fields. False for a
// malformed code (markers or length); the numbers are then 0.
bool vlsi_load(std::int64_t& login, std::int64_t& password, std::int64_t& rand, std::string& vlsi);

// RAND for an encode: read from a copy of a 32-character code, else drawn from `rnd`
// (0..98). False when the 32-character code is malformed.
bool code_rand(std::string_view vlsi, RandomSource& rnd, std::int64_t& rand);

// The working key: passcrc - rand, or passcrc + rand when that would be negative.
std::int64_t working_key(std::int64_t passcrc, std::int64_t rand);

}  // namespace orv
