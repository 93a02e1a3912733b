// The block forms behind crc16_block(), named so tests can hold each to the per-byte
// form: slicing-by-16 tables, and carry-less multiply folding (16-byte or 32-byte
// registers) where the processor has it.
#pragma once

#include <cstdint>
#include <string_view>

namespace orv {

std::uint16_t crc16_slicing(std::string_view data, std::uint16_t init);

// True when crc16_folding() can run on this processor.
bool crc16_folding_available();
// Carry-less multiply folding, 64 bytes per step; only where crc16_folding_available().
std::uint16_t crc16_folding(std::string_view data, std::uint16_t init);

// True when crc16_wide_folding() can run on this processor (32-byte carry-less multiply).
bool crc16_wide_folding_available();
// Folding in 32-byte registers, 128 bytes per step; only where crc16_wide_folding_available().
std::uint16_t crc16_wide_folding(std::string_view data, std::uint16_t init);

}  // namespace orv
