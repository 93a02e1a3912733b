#include <cstdint>
#include <cstring>

#include "codec/tcd05.h"

namespace orv {
namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Byte-wise (k - d) mod 256 of eight bytes at once, no borrow crossing a byte.
std::uint64_t subtract_bytes(std::uint64_t k, std::uint64_t d) {
  return ((k | high_bits) - (d & ~high_bits)) ^ ((k ^ ~d) & high_bits);
}

}  // namespace

Tcd05Keystream::Tcd05Keystream(std::int64_t key) : key_(key), bytes_(max_length, '\0') {
  // Enciphering zero bytes leaves the keystream itself.
  Tcd05{}.cipher_block(key, bytes_.data(), bytes_.size());
}

void Tcd05Keystream::apply(char* data, std::size_t n) const {
  if (n > bytes_.size()) {
    Tcd05{}.cipher_block(key_, data, n);
    return;
  }
  const char* ks = bytes_.data();
  std::size_t j = 0;
  for (; j + sizeof(std::uint64_t) <= n; j += sizeof(std::uint64_t)) {
    std::uint64_t k = 0;
    std::uint64_t d = 0;
    std::memcpy(&k, ks + j, sizeof k);
    std::memcpy(&d, data + j, sizeof d);
    d = subtract_bytes(k, d);
    std::memcpy(data + j, &d, sizeof d);
  }
  for (; j < n; ++j) {
    data[j] = static_cast<char>(static_cast<unsigned char>(ks[j]) - static_cast<unsigned char>(data[j]));
  }
}

}  // namespace orv
