/*
 * Runs one pack through coder and cipher; decode undoes encode's steps in reverse order.
 */
#include "ops/pack_codec.h"

#include "codec/crc16.h"

namespace orv {

std::uint16_t PackCodec::encode(std::string_view plain, std::int64_t key, std::string& coded) {
  coded.clear();
  compressor_.compress_block(plain, coded);
  // Ciphering comes after run-length coding, because ciphered bytes would leave few runs to
  // shorten.
  cipher_.cipher_block(key, coded.data(), coded.size());
  return crc16_block(plain, 0);
}

std::uint16_t PackCodec::decode(std::string& coded, std::int64_t key, std::string& plain) {
  plain.clear();
  cipher_.cipher_block(key, coded.data(), coded.size());
  expander_.expand_block(coded, plain);
  return crc16_block(plain, 0);
}

}  // namespace orv
