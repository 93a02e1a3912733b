// The run-length coders one byte per call, as the coded form is defined: the reference
// the pack forms of codec/rle.h are held to. Each coder streams: one byte per call, and
// an empty call ends the stream and resets the coder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/rle.h"

namespace orv {

// The coded form of `s`, one run of equal bytes being its intended use. A longer run is
// cut after every 255 bytes and a string of unequal bytes is coded run by run, so the
// result is always what the compressor makes of `s`.
std::string rlejoin(std::string_view s);

class RleByteCompressor {
 public:
  // `ch` is one input byte, or "" to end the stream. Returns the coded bytes that became
  // final (0 to 6). Several bytes act as that many one-byte calls.
  std::string rlec(std::string_view ch);

  // Appends the coded form of `plain` followed by the end of the stream; continues a run
  // left open by rlec(), so the bytes are those the per-byte calls would give.
  void compress_block(std::string_view plain, std::string& out);

  bool idle() const { return !pending_; }

 private:
  void close_run(std::string& out);

  bool pending_ = false;       // a run is open
  unsigned char oldchar_ = 0;  // the byte of the open run
  std::size_t buffered_ = 0;   // further copies of it, 0..254
};

class RleByteExpander {
 public:
  // `ch` is one coded byte, or "" to end the stream. Returns 0 to 255 decoded bytes; it
  // runs one coded byte behind its input. Damaged data never fails: a flag at the end of
  // the stream, or a run token cut off after its count, yields nothing.
  std::string rled(std::string_view ch);

  // Appends the decoding of `coded` followed by the end of the stream; finishes a token
  // left open by rled(), so the bytes are those the per-byte calls would give.
  void expand_block(std::string_view coded, std::string& out);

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
