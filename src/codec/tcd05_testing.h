// The byte cipher's per-byte form, one keystream byte after the other: the reference the
// block form (tcd05_cipher_block) is held to in tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/tcd05.h"

namespace orv {

inline constexpr std::string_view tcd05_init_command = "init";
inline constexpr std::string_view tcd05_init_reply = "TCD05 initialized...";

class Tcd05 {
 public:
  // "init" (any case) restarts the stream from the low 16 bits of `curkey` and returns
  // the init reply; "" returns "" and leaves the state alone; a byte returns its
  // enciphered byte (several bytes are taken in turn). `curkey` is read only at "init".
  std::string tcd05(std::string_view inputbyte, std::int64_t curkey);

  // tcd05_cipher_block(): the bytes tcd05() would return after "init". Leaves this
  // object's stream untouched.
  void cipher_block(std::int64_t key, char* data, std::size_t n) const {
    tcd05_cipher_block(key, data, n);
  }

 private:
  unsigned char next_keystream();

  std::uint32_t code_ = 0;   // generator state, 0..65535
  std::uint64_t count_ = 0;  // bytes since the last init
};

}  // namespace orv
