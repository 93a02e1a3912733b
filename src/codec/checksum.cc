#include "codec/checksum.h"

namespace orv {

int checksum_width(int bitwidth) {
  if (bitwidth <= 0) return checksum_default_width;
  return bitwidth > checksum_max_width ? checksum_max_width : bitwidth;
}

std::int64_t checksum(std::string_view message, std::int64_t init, int bitwidth) {
  if (message.empty()) return init;
  const std::uint64_t mask = (std::uint64_t{1} << checksum_width(bitwidth)) - 1;
  // Unsigned arithmetic wraps modulo 2^64, which keeps every lower power of two exact.
  std::uint64_t value = static_cast<std::uint64_t>(init);
  for (const char c : message) value = (value + static_cast<unsigned char>(c)) & mask;
  return static_cast<std::int64_t>(value);
}

}  // namespace orv
