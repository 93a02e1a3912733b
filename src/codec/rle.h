// Run-length codec for the container's packs. Coded form: a byte other than 0xFE stands
// for itself, FE 00 for one 0xFE, and FE N C (N = 4..255) for N copies of C. Both coders
// stream: one byte per call, and an empty call ends the stream and resets the coder.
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

// The coded form of `s`, one run of equal bytes being its intended use. A longer run is
// cut after every 255 bytes and a string of unequal bytes is coded run by run, so the
// result is always what the compressor makes of `s`.
std::string rlejoin(std::string_view s);

class RleCompressor {
 public:
  // `ch` is one input byte, or "" to end the stream. Returns the coded bytes that became
  // final (0 to 6). Several bytes act as that many one-byte calls.
  std::string rlec(std::string_view ch);

  // Appends the coded form of `plain` followed by the end of the stream; continues a run
  // left open by rlec(), so the bytes are those the per-byte calls would give.
  void compress_block(std::string_view plain, std::string& out);

  // Writes the coded form of `plain` as one whole stream (from the idle state, end
  // included) to `out`, which has room for rle_coded_bound(plain.size()) bytes. Returns
  // the number of bytes written.
  static std::size_t compress_pack(std::string_view plain, char* out);

  // As compress_pack(), with each coded byte k written as keystream[k] − byte (mod 256):
  // the packs' cipher applied while the bytes are made. `keystream` holds at least
  // rle_coded_bound(plain.size()) bytes.
  static std::size_t compress_pack_enciphered(std::string_view plain, char* out,
                                              const unsigned char* keystream);

  bool idle() const { return !pending_; }

 private:
  void close_run(std::string& out);

  bool pending_ = false;       // a run is open
  unsigned char oldchar_ = 0;  // the byte of the open run
  std::size_t buffered_ = 0;   // further copies of it, 0..254
};

class RleExpander {
 public:
  // `ch` is one coded byte, or "" to end the stream. Returns 0 to 255 decoded bytes; it
  // runs one coded byte behind its input. Damaged data never fails: a flag at the end of
  // the stream, or a run token cut off after its count, yields nothing.
  std::string rled(std::string_view ch);

  // Appends the decoding of `coded` followed by the end of the stream; finishes a token
  // left open by rled(), so the bytes are those the per-byte calls would give.
  void expand_block(std::string_view coded, std::string& out);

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

  bool idle() const { return !has_old_ && !has_count_; }

 private:
  void step(int ch, std::string& out);
  void reset() { has_old_ = has_count_ = false; }

  bool has_old_ = false;  // a coded byte is waiting to be resolved
  unsigned char old_ = 0;
  bool has_count_ = false;  // a run token's count has arrived, its byte has not
  unsigned char count_ = 0;
};

}  // namespace orv
