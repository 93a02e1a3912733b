// Slicing-by-16: sixteen tables let one step fold sixteen bytes into the register.
#include <cstddef>

#include "codec/crc16.h"
#include "codec/crc16_paths.h"

namespace orv {
namespace {

constexpr std::size_t slices = 16;
using SliceTables = std::array<Crc16Table, slices>;

// tables[k][b] is the register after byte b followed by k zero bytes, from 0.
SliceTables build_slice_tables() {
  SliceTables tables{};
  tables[0] = crc16table();
  for (std::size_t k = 1; k < slices; ++k) {
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint16_t prev = tables[k - 1][b];
      tables[k][b] = static_cast<std::uint16_t>((prev >> 8) ^ tables[0][prev & 0xFF]);
    }
  }
  return tables;
}

const SliceTables& slice_tables() {
  static const SliceTables tables = build_slice_tables();
  return tables;
}

}  // namespace

std::uint16_t crc16_block(std::string_view data, std::uint16_t init) {
  // Below a few blocks the tables win over setting up the folding.
  constexpr std::size_t folding_from = 256;
  constexpr std::size_t wide_from = 1024;
  if (data.size() >= wide_from && crc16_wide_folding_available())
    return crc16_wide_folding(data, init);
  if (data.size() >= folding_from && crc16_folding_available()) return crc16_folding(data, init);
  return crc16_slicing(data, init);
}

std::uint16_t crc16_slicing(std::string_view data, std::uint16_t init) {
  const SliceTables& t = slice_tables();
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  std::uint32_t value = init;
  for (; n >= slices; n -= slices, p += slices) {
    std::uint32_t folded =
        t[slices - 1][(p[0] ^ value) & 0xFF] ^ t[slices - 2][p[1] ^ (value >> 8)];
    for (std::size_t k = 2; k < slices; ++k) folded ^= t[slices - 1 - k][p[k]];
    value = folded;
  }
  for (; n > 0; --n, ++p) value = (value >> 8) ^ t[0][(value ^ *p) & 0xFF];
  return static_cast<std::uint16_t>(value);
}

}  // namespace orv
