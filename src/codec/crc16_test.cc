/*
 * Checks the CRC-16 code against known values, then uses the per-byte crc() as the reference for
 * the faster forms. Fixed results pin crc(), its table and the bit helpers first. The block forms
 * are then compared with crc() over random and repetitive data, so a fault in crc() itself shows
 * up in the known values and not in those comparisons.
 */
#include "codec/crc16.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec_testing.h"
#include "codec/crc16_paths.h"

namespace orv {
namespace {

using testing::hex;
using testing::random_bytes;

TEST(Crc16, KnownValues) {
  struct Case {
    std::string message;
    std::int64_t init;
    std::int64_t expected;
  };
  // A start value counts modulo 65536 once there is a byte to process: -1 acts as 65535, and both
  // 70000 and 4464 - 65536 act as 4464.
  const Case cases[] = {
      {"123456789", 0, 0xBB3D},
      {"abc", 0, 0x9738},
      {"A", 0, 0x30C0},
      {"123456789", -1, 0x4B37},
      {"123456789", 65535, 0x4B37},
      {"123456789", 70000, crc("123456789", 4464)},
      {"123456789", 4464 - 65536, crc("123456789", 4464)},
      {hex("00"), 0, 0},
      {hex("FF"), 0, 0x4040},
      {hex("00 FF 00"), 0x1234, crc(hex("00 FF 00"), 0x1234 + 3 * 65536)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crc(c.message, c.init), c.expected) << c.message << " from " << c.init;
  }
  // Rules out an oversized start value being treated as zero.
  EXPECT_NE(crc("123456789", 70000), crc("123456789", 0));
}

TEST(Crc16, EmptyMessageReturnsInitUnchanged) {
  // With no byte to process the start value is not even cut to 16 bits: 70000 comes back as 70000,
  // not 4464.
  for (const std::int64_t init : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1},
                                  std::int64_t{65535}, std::int64_t{70000}, std::int64_t{-70000}}) {
    EXPECT_EQ(crc("", init), init);
  }
}

TEST(Crc16, ChainsAcrossCalls) {
  const std::string whole = "123456789";
  std::int64_t running = 0;
  for (const char c : whole) running = crc(std::string(1, c), running);
  EXPECT_EQ(running, 0xBB3D);

  const std::string data = random_bytes(300, 7);
  // Both end cuts, 0 and 300, are included, so an empty half must pass the running value through.
  for (std::size_t cut = 0; cut <= data.size(); ++cut) {
    const std::string_view d = data;
    ASSERT_EQ(crc(d.substr(cut), crc(d.substr(0, cut), 0)), crc(data, 0)) << "cut at " << cut;
  }
}

TEST(Crc16, StandardTableEntries) {
  const Crc16Table& table = crc16table();
  // Entry 128 is the bit-reversed polynomial itself: its single set bit reaches the bottom only on
  // the last of eight shifts.
  const std::pair<std::size_t, std::uint16_t> entries[] = {
      {0, 0x0000}, {1, 0xC0C1}, {2, 0xC181}, {128, 0xA001}, {255, 0x4040},
  };
  for (const auto& [index, value] : entries) EXPECT_EQ(table[index], value) << "entry " << index;
}

TEST(Crc16, TableBuilderTakesAnyPolynomial) {
  Crc16Table from_signed{};
  // -32763 is 0x8005 - 65536, so a negative polynomial must count by its low 16 bits.
  tabinit(-32763, from_signed);
  EXPECT_EQ(from_signed, crc16table());

  Crc16Table ccitt{};
  tabinit(0x1021, ccitt);
  EXPECT_EQ(ccitt[1], 0x1189);
  EXPECT_EQ(ccitt[128], 0x8408);
  EXPECT_EQ(ccitt[255], 0x0F78);
}

TEST(Crc16, BitHelpers) {
  struct Case {
    const char* what;
    std::int64_t got;
    std::int64_t expected;
  };
  // Widths outside 1 to 16 fall back to 16, which sends bit 0 to bit 15 (0x8000). The shifts cut
  // to 16 bits first, so -1 gives 0xFF and 0x7FFF instead of staying negative.
  const Case cases[] = {
      {"reflect 16 bits", reflect(0x8005, 16), 0xA001},
      {"reflect 4 bits", reflect(0b0001, 4), 0b1000},
      {"reflect drops high bits", reflect(0x1F0, 4), 0},
      {"reflect width 0 means 16", reflect(1, 0), 0x8000},
      {"reflect negative width means 16", reflect(1, -3), 0x8000},
      {"reflect width 17 means 16", reflect(1, 17), 0x8000},
      {"reflect negative value", reflect(-32763, 16), 0xA001},
      {"shr", shr(0xABCD), 0xAB},
      {"shr negative value", shr(-1), 0xFF},
      {"shr ignores bits above 15", shr(0x1ABCD), 0xAB},
      {"shr1", shr1(0xABCD), 0x55E6},
      {"shr1 negative value", shr1(-1), 0x7FFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Crc16, BlockFormMatchesPerByteForm) {
  const std::string data = random_bytes(4099, 11);
  const std::string_view d = data;
  for (const std::uint16_t init :
       {std::uint16_t{0}, std::uint16_t{0xFFFF}, std::uint16_t{0x1234}}) {
    // Seventeen offsets cover every alignment within 16 bytes, and lengths up to 69 leave varied
    // tails.
    for (std::size_t offset = 0; offset < 17; ++offset) {
      for (std::size_t len = 0; len < 70; ++len) {
        const std::string_view part = d.substr(offset, len);
        ASSERT_EQ(crc16_block(part, init), crc(part, init))
            << offset << "+" << len << " from " << init;
      }
    }
    EXPECT_EQ(crc16_block(d, init), crc(d, init));
  }
  for (const std::string& adversarial :
       {std::string(1000, '\0'), std::string(1000, '\xFF'), hex("16*FE 16*01")}) {
    EXPECT_EQ(crc16_block(adversarial, 0), crc(adversarial, 0));
  }
  EXPECT_EQ(crc16_block("123456789", 0), 0xBB3D);
}

// Each block form on its own, over every length across the foldings' 64- and 128-byte steps.
TEST(Crc16, SlicingAndFoldingMatchThePerByteForm) {
  const bool folding = crc16_folding_available();
  const bool wide = crc16_wide_folding_available();
  // Each folding form runs only where its own availability check passed, as its instructions may
  // not exist elsewhere.
  const auto check = [folding, wide](std::string_view part, std::uint16_t init) {
    const std::int64_t expected = crc(part, init);
    EXPECT_EQ(crc16_slicing(part, init), expected) << part.size() << " bytes from " << init;
    if (folding) {
      EXPECT_EQ(crc16_folding(part, init), expected) << part.size() << " bytes from " << init;
    }
    if (wide) {
      EXPECT_EQ(crc16_wide_folding(part, init), expected) << part.size() << " bytes from " << init;
    }
  };
  const std::string data = random_bytes(20000, 12);
  const std::string_view d = data;
  for (const std::uint16_t init :
       {std::uint16_t{0}, std::uint16_t{0xFFFF}, std::uint16_t{0x8005}, std::uint16_t{0x00FF}}) {
    for (std::size_t offset = 0; offset < 3; ++offset) {
      for (std::size_t len = 0; len < 1100; ++len) check(d.substr(offset, len), init);
    }
    // Lengths on or beside multiples of 128 exercise long folds with empty, tiny and nearly full
    // tails: 16383 is 127 steps plus 127 bytes.
    for (const std::size_t len : {2047, 2048, 2049, 3071, 4111, 16384, 16383, 19999})
      check(d.substr(0, len), init);
  }
  for (const std::string& adversarial :
       {std::string(5000, '\0'), std::string(5000, '\xFF'), hex("300*FE 300*01")}) {
    // A nonzero start matters for the zero bytes: from 0 they would leave 0 at any length, hiding
    // a miscounted step.
    check(adversarial, 0x1D0F);
  }
  // Skipping comes last, so the slicing checks have already run and their failures still count.
  if (!folding)
    GTEST_SKIP() << "no carry-less multiply on this processor: only the tables were checked";
}

}  // namespace
}  // namespace orv
