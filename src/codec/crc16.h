// CRC-16 with the reflected polynomial 0x8005 (CRC-16/ARC when started from 0), continued
// from any initial value so a running CRC can be carried across calls by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orv {

using Crc16Table = std::array<std::uint16_t, 256>;

// The polynomial in its normal form, as the table builder is handed it (its signed
// 16-bit reading is -32763).
inline constexpr std::int64_t crc16_poly = 0x8005;

// The low `bitwidth` bits of `value` in reverse order; higher bits are dropped. A width of
// 0 or less, or above 16, means 16. A negative value is read as its 16-bit pattern.
std::int64_t reflect(std::int64_t value, std::int64_t bitwidth);

// Bits 8..15 of the 16-bit pattern of `value` moved down to bits 0..7.
std::int64_t shr(std::int64_t value);

// The 16-bit pattern of `value` shifted right by one (logical).
std::int64_t shr1(std::int64_t value);

// Fills `table` for `poly` given unreflected; a negative value is its 16-bit pattern.
void tabinit(std::int64_t poly, Crc16Table& table);

// The table for crc16_poly, built on first use (thread-safe) and shared afterwards.
const Crc16Table& crc16table();

// Reference form, one table step per byte. An empty message returns `init` unchanged,
// whatever its value; otherwise `init` acts modulo 65536 and the result is 0..65535.
std::int64_t crc(std::string_view message, std::int64_t init);

// Block form: the same value as crc(data, init), sixteen bytes per step.
std::uint16_t crc16_block(std::string_view data, std::uint16_t init);

}  // namespace orv
