/*
 * Builds a key's stream once by enciphering zeros, then enciphers each pack by subtracting its
 * bytes from that stream, a block at a time with a bytewise tail.
 */
#include <algorithm>
#include <cstring>

#include "codec/bytes16.h"
#include "codec/tcd05.h"
#include "text/secure_clear.h"

namespace orv {

Tcd05Keystream::Tcd05Keystream(std::int64_t key, std::size_t length)
    : key_(key), bytes_(std::min(length, max_length), '\0') {
  // Enciphering zero bytes leaves the keystream itself.
  tcd05_cipher_block(key, bytes_.data(), bytes_.size());
}

Tcd05Keystream::~Tcd05Keystream() {
  secure_clear(&key_, sizeof key_);
  secure_clear(bytes_);
}

void Tcd05Keystream::apply(char* data, std::size_t n) const {
  // The state behind the last stored byte is not kept, so longer data is enciphered afresh from
  // byte 0.
  if (n > bytes_.size()) {
    tcd05_cipher_block(key_, data, n);
    return;
  }
  const char* ks = bytes_.data();
  std::size_t j = 0;
  for (; j + sizeof(Bytes16) <= n; j += sizeof(Bytes16)) {
    Bytes16 k;
    Bytes16 d;
    std::memcpy(&k, ks + j, sizeof k);
    std::memcpy(&d, data + j, sizeof d);
    // Each byte must wrap on its own, as in the tail loop.
    d = k - d;
    std::memcpy(data + j, &d, sizeof d);
  }
  for (; j < n; ++j) {
    data[j] =
        static_cast<char>(static_cast<unsigned char>(ks[j]) - static_cast<unsigned char>(data[j]));
  }
}

}  // namespace orv
