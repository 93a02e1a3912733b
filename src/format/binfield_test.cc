/*
 * Checks the little-endian fields and the hexadecimal reader against tables of literal results.
 * Bytes are compared as spaced hex text, so a failing case prints what was really written. Writing
 * and reading are each pinned on their own before they are joined in a round trip, because a round
 * trip alone would also pass if both sides used the same wrong byte order.
 */
#include "format/binfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "format/binfield_testing.h"

namespace orv {
namespace {

std::string hex_bytes(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    // A plain char may be signed, and 0xFF would then shift to -1 and index before the table.
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

TEST(Mk, WritesLittleEndianFieldsOfTheGivenWidth) {
  struct Case {
    std::int64_t value;
    int bytes;
    const char* out;
  };
  const Case cases[] = {
      {1, 2, "01 00"},
      {4660, 2, "34 12"},
      {16384, 4, "00 40 00 00"},
      {0, 4, "00 00 00 00"},
      {0, 1, "00"},
      {65541, 2, "05 00"},  // kept modulo 256^2
      {0x12345678, 1, "78"},
      {0x12345678, 3, "78 56 34"},
      {2147483647, 4, "FF FF FF 7F"},
      {4294967295LL, 4, "FF FF FF FF"},
      {4294967296LL + 7, 4, "07 00 00 00"},
      {-1, 2, "FF FF"},  // 32-bit two's complement, then cut
      {-1, 4, "FF FF FF FF"},
      {-2, 4, "FE FF FF FF"},
      {-2147483648LL, 4, "00 00 00 80"},
      {4660, 0, "34 12"},  // widths outside 1..4 act as 2
      {4660, 5, "34 12"},
      {4660, -1, "34 12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex_bytes(le_field(c.value, c.bytes)), c.out) << c.value << " width " << c.bytes;
  }
}

TEST(MkSingle, RoundsTheSingleValueHalvesToEven) {
  struct Case {
    double value;
    int bytes;
    const char* out;
  };
  // The value passes through a float before it is rounded. Floats near 2^32 lie 512 apart, so 2^32
  // + 512 is kept exactly and leaves 512 (00 02) after the reduction. 1e30 as a float is a
  // multiple of 2^32 and leaves 0, while 1e300 is beyond the float range and is replaced by 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2.5, 2, "02 00"},
      {3.5, 2, "04 00"},
      {0.5, 2, "00 00"},
      {1.5, 2, "02 00"},
      {2.4999, 2, "02 00"},
      {2.5001, 2, "03 00"},
      {-0.5, 2, "00 00"},
      {-2.5, 2, "FE FF"},
      {-1.0, 4, "FF FF FF FF"},
      {16777217.0, 4, "00 00 00 01"},  // a single holds 16777216
      {4294967296.0 + 512, 4, "00 02 00 00"},
      {1e30, 4, "00 00 00 00"},
      {nan, 2, "00 00"},
      {inf, 2, "00 00"},
      {1e300, 4, "00 00 00 00"},
      {4660.0, 7, "34 12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex_bytes(mk_single(c.value, c.bytes)), c.out) << c.value << " width " << c.bytes;
  }
}

TEST(Cv, ReadsUnsignedLittleEndianFields) {
  struct Case {
    std::string value;
    int bytes;
    std::uint32_t out;
  };
  // Values with zero bytes are built with an explicit length, since a plain literal would end at
  // its first zero.
  const Case cases[] = {
      {"\x34\x12", 2, 4660},
      {"\x34\x12\xAB", 2, 4660},  // bytes past the width are ignored
      {"\x34", 4, 52},            // width cut to the string's length
      {"\xFF\xFF", 2, 65535},
      {"", 4, 0},
      {"", 0, 0},
      {std::string("\x00\x40\x00\x00", 4), 4, 16384},
      {std::string("\x00\x00\x00\x80", 4), 4, 2147483648u},
      {"\xFF\xFF\xFF\xFF", 4, 4294967295u},
      {"\x01\x02\x03", 3, 0x030201},
      {"\x01\x02\x03", 1, 1},
      {"\x01\x02\x03", 0, 0x0201},  // widths outside 1..4 act as 2
      {"\x01\x02\x03", 5, 0x0201},
      {"\x01\x02\x03", -1, 0x0201},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(le_value(c.value, c.bytes), c.out) << hex_bytes(c.value) << " width " << c.bytes;
  }
}

TEST(Cv, ReadsBackWhatMkWrote) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 gen(20240521);
  std::uniform_int_distribution<std::int64_t> any(0, 2147483647);
  for (int n = 1; n <= 4; ++n) {
    // At width 4 the modulus is 2^32, which needs more than 32 bits.
    const std::uint64_t modulus = std::uint64_t{1} << (8 * n);
    for (int i = 0; i < 2000; ++i) {
      const std::int64_t v = any(gen);
      ASSERT_EQ(le_value(le_field(v, n), n), static_cast<std::uint64_t>(v) % modulus)
          << v << " width " << n;
    }
  }
  // Negative values come back as their 32-bit two's complement.
  for (const std::int64_t v : {-1LL, -2LL, -65536LL, -2147483648LL}) {
    // The conversion to 32 bits gives the expected pattern; -65536, for instance, becomes
    // 0xFFFF0000.
    EXPECT_EQ(le_value(le_field(v, 4), 4), static_cast<std::uint32_t>(v)) << v;
  }
}

TEST(Valhex, ReadsHexDigitsOfEitherCase) {
  struct Case {
    const char* in;
    std::uint32_t out;
  };
  // A "0x" prefix needs no handling of its own: x counts as 0, so "0x1A" is 0, 0, 1, 10, which
  // makes 26.
  const Case cases[] = {
      {"FF", 255},
      {"ff", 255},
      {"1234", 4660},
      {"1G", 16},  // a non-hex character is the digit 0
      {"zz", 0},
      {"0x1A", 26},
      {"", 0},
      {"7FFFFFFF", 2147483647u},
      {"80000000", 2147483648u},
      {"FFFFFFFF", 4294967295u},
      {"123456789", 0x23456789u},  // past 8 digits only the last 8 count
      {"aBcDeF", 0xABCDEFu},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_value(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orv
