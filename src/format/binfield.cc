/*
 * Converts numbers to and from little-endian byte fields and reads hexadecimal text; widths out of
 * range, short input and stray characters each give a defined result instead of an error.
 */
#include "format/binfield.h"

namespace orv {
namespace {

constexpr int bits_per_byte = 8;

int field_width(int bytes) {
  return (bytes < 1 || bytes > max_field_bytes) ? default_field_bytes : bytes;
}

std::uint32_t hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return 0;
}

}  // namespace

std::string le_field(std::int64_t value, int bytes) {
  const int width = field_width(bytes);
  // Two's complement of the 64-bit value agrees with the 32-bit one in the low 4 bytes.
  auto rest = static_cast<std::uint64_t>(value);
  std::string out;
  for (int i = 0; i < width; ++i) {
    out.push_back(static_cast<char>(rest & 0xFFu));
    rest >>= bits_per_byte;
  }
  return out;
}

std::uint32_t le_value(std::string_view value, int bytes) {
  int width = field_width(bytes);
  // Missing high bytes count as zero, so empty input gives 0.
  if (static_cast<std::size_t>(width) > value.size()) width = static_cast<int>(value.size());
  std::uint32_t total = 0;
  // Starts at the most significant byte, the last one: 34 12 gives 0x12, then 0x1234.
  for (int i = width - 1; i >= 0; --i) {
    total =
        (total << bits_per_byte) | static_cast<unsigned char>(value[static_cast<std::size_t>(i)]);
  }
  return total;
}

// A character that is no hex digit still takes a place as 0, so "1G" gives 0x10. Past eight digits
// only the last eight remain.
std::uint32_t hex_value(std::string_view strg) {
  std::uint32_t total = 0;
  for (char c : strg) total = (total << 4) | hex_digit(c);
  return total;
}

}  // namespace orv
