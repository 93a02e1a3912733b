// Run-length codec for the container's packs. Coded form: a byte other than 0xFE stands
// for itself, FE 00 for one 0xFE, and FE N C (N = 4..255) for N copies of C. A run longer
// than 255 bytes is cut after 255. Every pack is coded as one whole stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

inline constexpr unsigned char rle_flag = 0xFE;
inline constexpr std::size_t rle_max_run = 255;
inline constexpr std::size_t rle_min_token_run = 4;

// Room the coded form of n bytes may need: no byte codes to more than two.
constexpr std::size_t rle_coded_bound(std::size_t n) { return 2 * n; }

class RleCompressor {
 public:
  // Writes the coded form of `plain` as one whole stream to `out`, which has room for
  // rle_coded_bound(plain.size()) bytes. Returns the number of bytes written.
  static std::size_t compress_pack(std::string_view plain, char* out);

  // As compress_pack(), with each coded byte k written as keystream[k] − byte (mod 256):
  // the packs' cipher applied while the bytes are made. `keystream` holds at least
  // rle_coded_bound(plain.size()) bytes.
  static std::size_t compress_pack_enciphered(std::string_view plain, char* out,
                                              const unsigned char* keystream);
};

class RleExpander {
 public:
  // Appends the decoding of `coded`, one whole stream, to `out`, however long it is.
  // Damaged data never fails: a flag at the end of the stream, or a run token cut off
  // after its count, yields nothing.
  static void expand_block(std::string_view coded, std::string& out);

  // Writes the decoding of `coded` as one whole stream to out[0..cap) and sets `written`.
  // False, with nothing promised about `out`, when the decoding needs more than `cap`
  // bytes; a caller that expects at most one pack of data learns so without holding more.
  static bool expand_pack(std::string_view coded, char* out, std::size_t cap, std::size_t& written);

  // As expand_pack() for the deciphered data, coded byte k being read as keystream[k] −
  // coded[k] (mod 256): the packs' cipher undone in the same pass. coded[0..n) is left
  // as it is; `keystream` holds n bytes.
  static bool expand_pack_enciphered(const char* coded, std::size_t n,
                                     const unsigned char* keystream, char* out, std::size_t cap,
                                     std::size_t& written);
};

}  // namespace orv
