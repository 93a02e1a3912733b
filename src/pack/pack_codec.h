// One pack through the codecs: plain bytes → CRC-16 and run-length coding → cipher, and
// back. The coder and the cipher restart for every pack, so packs are independent and
// any number of them can be coded at once with one PackCodec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/tcd05.h"

namespace orv {

// Room one pack's head and data may need when coded from `plain_size` bytes.
std::size_t pack_coded_room(std::size_t plain_size);

// The longest pack data a run meets, so that a small file's PackCodec builds only the
// keystream it uses: the coded bound of the largest pack of a `plain_size`-byte file
// being encoded; for a container of `container_size` bytes being read, no more than the
// whole container, nor than the longest pack a pack head may state.
std::size_t longest_encoded_pack(std::int64_t plain_size);
std::size_t longest_stored_pack(std::int64_t container_size);

class PackCodec {
 public:
  // `longest` bounds the pack data the fast forms serve: encode takes them for plain
  // packs whose coded bound fits, decode for coded packs that fit; longer ones take the
  // block cipher, with the same bytes.
  explicit PackCodec(std::int64_t key, std::size_t longest = Tcd05Keystream::max_length)
      : keystream_(key, longest) {}

  // Writes the pack head and the pack data for `plain` to `out`, which has room for
  // pack_coded_room(plain.size()) bytes. Returns the bytes written; `sizepack` gets the
  // length of the pack data and `crcpack` the CRC of `plain`.
  std::size_t encode(std::string_view plain, char* out, std::uint32_t& sizepack,
                     std::uint16_t& crcpack) const;

  // Deciphers coded[0..n) in place, or enciphers deciphered bytes back.
  void decipher(char* coded, std::size_t n) const { keystream_.apply(coded, n); }

  // Deciphers coded[0..n) and expands it into out[0..cap). False, with coded[0..n) as
  // it was, when the expansion needs more room; else `written` gets its length and
  // `crcpack` its CRC.
  bool decode(char* coded, std::size_t n, char* out, std::size_t cap, std::size_t& written,
              std::uint16_t& crcpack) const;

  // As above with no limit: `plain` gets the whole expansion, however long.
  std::uint16_t decode(std::string& coded, std::string& plain) const;

 private:
  Tcd05Keystream keystream_;
};

}  // namespace orv
