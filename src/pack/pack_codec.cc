/*
 * Codes one pack into a head and enciphered run-length data, and back. When a pack fits the
 * prepared keystream, the run-length coder gets the keystream directly; otherwise coder and cipher
 * run one after the other. The CRC is taken over the plain bytes.
 */
#include "pack/pack_codec.h"

#include <algorithm>
#include <cstring>

#include "codec/crc16.h"
#include "codec/rle.h"
#include "format/heads.h"

namespace orv {

std::size_t pack_coded_room(std::size_t plain_size) {
  return packhead_size + rle_coded_bound(plain_size);
}

std::size_t longest_encoded_pack(std::int64_t plain_size) {
  // A negative size counts as 0, and a file longer than pack_plain_size as one full pack.
  return rle_coded_bound(
      static_cast<std::size_t>(std::clamp<std::int64_t>(plain_size, 0, pack_plain_size)));
}

std::size_t longest_stored_pack(std::int64_t container_size) {
  // A pack head that states more than max_coded_pack is refused before its data is read.
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(container_size, 0, std::int64_t{max_coded_pack}));
}

std::size_t PackCodec::encode(std::string_view plain, char* out, std::uint32_t& sizepack,
                              std::uint16_t& crcpack) const {
  crcpack = crc16_block(plain, 0);
  char* data = out + packhead_size;
  std::size_t n = 0;
  // The coded length is not known yet, so its bound must fit the keystream.
  if (rle_coded_bound(plain.size()) <= keystream_.length()) {
    n = RleCompressor::compress_pack_enciphered(plain, data, keystream_.bytes());
  } else {
    n = RleCompressor::compress_pack(plain, data);
    keystream_.apply(data, n);
  }
  sizepack = static_cast<std::uint32_t>(n);
  // The head is made last, since it states the length that coding gave; the data already lies
  // behind its place.
  std::string head;
  save_packhead(head, sizepack, crcpack);
  std::memcpy(out, head.data(), packhead_size);
  return packhead_size + n;
}

bool PackCodec::decode(char* coded, std::size_t n, char* out, std::size_t cap, std::size_t& written,
                       std::uint16_t& crcpack) const {
  if (n <= keystream_.length()) {
    if (!RleExpander::expand_pack_enciphered(coded, n, keystream_.bytes(), out, cap, written))
      return false;
    crcpack = crc16_block(std::string_view(out, written), 0);
    return true;
  }
  keystream_.apply(coded, n);
  if (!RleExpander::expand_pack(std::string_view(coded, n), out, cap, written)) {
    // Applying the keystream again enciphers the bytes back, so the caller finds `coded`
    // unchanged.
    keystream_.apply(coded, n);
    return false;
  }
  crcpack = crc16_block(std::string_view(out, written), 0);
  return true;
}

// Deciphers in place, so `coded` does not keep its stored bytes.
std::uint16_t PackCodec::decode(std::string& coded, std::string& plain) const {
  plain.clear();
  keystream_.apply(coded.data(), coded.size());
  RleExpander{}.expand_block(coded, plain);
  return crc16_block(plain, 0);
}

}  // namespace orv
