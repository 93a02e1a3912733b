// The credentials every fuzzed container is opened with. The seed generator encodes
// with the same ones, so mutated seeds get past authentication into the packs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/checksum.h"
#include "codec/random_source_testing.h"
#include "ops/vlsi.h"

namespace orv::fuzz {

inline constexpr std::string_view fuzz_login = "fuzzer";
inline constexpr std::string_view fuzz_password = "seed-secret";
inline constexpr std::int64_t fuzz_rand = 42;
inline constexpr int fuzz_checksum_bits = 16;

inline std::string fuzz_vlsi() {
  ScriptedRandom filler({0.25, 0.5, 0.75});
  std::string vlsi;
  vlsi_make(checksum(fuzz_login, 0, fuzz_checksum_bits),
            checksum(fuzz_password, 0, fuzz_checksum_bits), fuzz_rand, vlsi, filler);
  return vlsi;
}

}  // namespace orv::fuzz
