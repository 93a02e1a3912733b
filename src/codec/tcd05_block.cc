// Block cipher form. Between two replacements by crc_default the state after byte n is
// the state after byte m XOR (m+1) XOR ... XOR n, a closed form with no chain from byte
// to byte, so a chunk's keystream is computed in parallel and redone one byte at a time
// only in the rare chunk where a state drops below 256.
#include <cstddef>

#include "codec/tcd05.h"
#include "codec/tcd05_stream.h"

namespace orv {
namespace {

constexpr std::uint32_t chunk = 64;

struct Stream {
  std::uint32_t code;
  std::uint32_t count;  // modulo 2^16 is all the state ever sees of it
};

// Keystream for the next full chunk assuming no replacement; false if one would occur.
// 16-bit lanes and a fixed trip count let the compiler vectorise the loop.
bool chunk_closed_form(const Stream& s, unsigned char* ks) {
  const auto base = static_cast<std::uint16_t>(s.code ^ xor_prefix(s.count & tcd05_state_mask));
  const auto first = static_cast<std::uint16_t>(s.count + 1);
  std::uint16_t high_and = 0xFFFF;
  for (std::uint16_t j = 0; j < chunk; ++j) {
    const auto state =
        static_cast<std::uint16_t>(base ^ xor_prefix16(static_cast<std::uint16_t>(first + j)));
    // A state below 256 has no high bits; AND-ing a flag per lane finds one.
    high_and &= static_cast<std::uint16_t>(state >= tcd05_min_state ? 0xFFFF : 0);
    ks[j] = static_cast<unsigned char>(state);
  }
  return high_and != 0;
}

void chunk_stepwise(Stream& s, unsigned char* ks, std::size_t m) {
  for (std::size_t j = 0; j < m; ++j) {
    ++s.count;
    s.code = tcd05_floor((s.code ^ s.count) & tcd05_state_mask);
    ks[j] = static_cast<unsigned char>(s.code);
  }
}

void advance(Stream& s, std::size_t m) {
  const std::uint32_t next = s.count + static_cast<std::uint32_t>(m);
  s.code = (s.code ^ xor_prefix(s.count & tcd05_state_mask) ^ xor_prefix(next & tcd05_state_mask)) &
           tcd05_state_mask;
  s.count = next;
}

}  // namespace

void tcd05_cipher_block(std::int64_t key, char* data, std::size_t n) {
  Stream s{tcd05_floor(tcd05_key_state(key)), 0};
  unsigned char ks[chunk];
  for (std::size_t done = 0; done < n;) {
    auto* p = reinterpret_cast<unsigned char*>(data + done);
    if (n - done < chunk) {
      const std::size_t m = n - done;
      chunk_stepwise(s, ks, m);
      for (std::size_t j = 0; j < m; ++j) p[j] = static_cast<unsigned char>(ks[j] - p[j]);
      break;
    }
    if (chunk_closed_form(s, ks)) {
      advance(s, chunk);
    } else {
      chunk_stepwise(s, ks, chunk);
    }
    for (std::size_t j = 0; j < chunk; ++j) p[j] = static_cast<unsigned char>(ks[j] - p[j]);
    done += chunk;
  }
}

}  // namespace orv
