/*
 * Computes CRC-16 a byte at a time from a 256-entry table. The table is built on first use by
 * running each byte value through eight single-bit steps with the reflected polynomial. Values
 * travel as signed 64-bit integers, and the helpers cut them to their low 16 bits before shifting.
 */
#include "codec/crc16.h"

namespace orv {
namespace {

constexpr std::uint64_t low16 = 0xFFFF;
constexpr int full_width = 16;
constexpr int bits_per_byte = 8;

// The 16-bit pattern of a value; a negative one is read in two's complement.
std::uint64_t pattern(std::int64_t value) { return static_cast<std::uint64_t>(value) & low16; }

Crc16Table build_standard_table() {
  Crc16Table table{};
  // The argument is -32763, whose low 16 bits are 0x8005 again; reflect() turns them into 0xA001.
  tabinit(-(0x10000 - crc16_poly), table);
  return table;
}

}  // namespace

std::int64_t reflect(std::int64_t value, std::int64_t bitwidth) {
  if (bitwidth <= 0 || bitwidth > full_width) bitwidth = full_width;
  const std::uint64_t v = pattern(value);
  std::uint64_t out = 0;
  for (std::int64_t i = 0; i < bitwidth; ++i) {
    if ((v >> i) & 1U) out |= std::uint64_t{1} << (bitwidth - 1 - i);
  }
  return static_cast<std::int64_t>(out);
}

std::int64_t shr(std::int64_t value) {
  return static_cast<std::int64_t>((pattern(value) & 0xFF00) >> 8);
}

std::int64_t shr1(std::int64_t value) {
  return static_cast<std::int64_t>((pattern(value) & 0xFFFE) >> 1);
}

void tabinit(std::int64_t poly, Crc16Table& table) {
  const std::int64_t reflected = reflect(poly, full_width);
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(table.size()); ++i) {
    std::int64_t r = i;
    // Entry 1 becomes 0xA001 after the first step, 0xF001 after the second and 0xC0C1 after the
    // eighth.
    for (int bit = 0; bit < bits_per_byte; ++bit) r = (r & 1) ? (shr1(r) ^ reflected) : shr1(r);
    table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(r);
  }
}

const Crc16Table& crc16table() {
  static const Crc16Table table = build_standard_table();
  return table;
}

std::int64_t crc(std::string_view message, std::int64_t init) {
  const Crc16Table& table = crc16table();
  std::int64_t value = init;
  for (const char c : message) {
    // The index and shr() both go through pattern(), so the first byte already brings a wide or
    // negative init into 16 bits.
    const std::int64_t argum = table[pattern(value ^ static_cast<unsigned char>(c)) & 0xFF];
    value = shr(value) ^ argum;
  }
  return value;
}

}  // namespace orv
