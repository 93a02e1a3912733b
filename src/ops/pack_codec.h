// One pack through the codecs: plain bytes → CRC-16 and run-length coding → cipher, and
// back. The coder and the cipher restart for every pack, so packs are independent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/rle.h"
#include "codec/tcd05.h"

namespace orv {

class PackCodec {
 public:
  // Replaces `coded` with the pack data for `plain`; returns the CRC of `plain`.
  std::uint16_t encode(std::string_view plain, std::int64_t key, std::string& coded);
  // Deciphers `coded` in place and replaces `plain` with its expansion; returns the CRC
  // of the expanded bytes. Damaged data never fails (the CRC then differs).
  std::uint16_t decode(std::string& coded, std::int64_t key, std::string& plain);

 private:
  RleCompressor compressor_;
  RleExpander expander_;
  Tcd05 cipher_;
};

}  // namespace orv
