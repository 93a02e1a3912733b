/*
 * Checks the name encoding from the rounding of a single draw up to whole strings, then the random
 * sources behind it. Scripted draws make the coded bytes predictable, so exact pairs can be
 * compared. Clock draws serve the round trip, where the result must not depend on them, and the
 * check of their own range.
 */
#include "codec/tcd04.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec_testing.h"
#include "codec/random_source_testing.h"

namespace orv {
namespace {

using testing::hex;

// Draws giving multipliers 0, 16 and the halfway cases of the rounding.
constexpr double draw_0 = 0.0;
// 0.999 × 16 = 15.984 rounds to 16, so a draw inside [0, 1) does reach the top multiplier.
constexpr double draw_16 = 0.999;
// Dividing by 16 is exact in binary, so scaling back gives exactly 0.5 and the tie is really
// tested.
constexpr double draw_half_to_0 = 0.5 / 16;  // 0.5 rounds to even 0
constexpr double draw_1_5_to_2 = 1.5 / 16;   // 1.5 rounds to even 2
constexpr double draw_2_5_to_2 = 2.5 / 16;

TEST(Tcd04, MultiplierRoundsHalvesToEven) {
  // 0.2 scales to 3.2 and gives 3; 15.5 goes up because 15 is odd; -0.3 and 1.7 lie outside the
  // range and are clamped.
  const std::pair<double, int> cases[] = {
      {draw_0, 0},   {draw_half_to_0, 0}, {draw_1_5_to_2, 2}, {draw_2_5_to_2, 2}, {0.2, 3},
      {draw_16, 16}, {15.5 / 16, 16},     {-0.3, 0},          {1.7, 16},
  };
  for (const auto& [draw, multiplier] : cases)
    EXPECT_EQ(tcd04_multiplier(draw), multiplier) << draw;
}

TEST(Tcd04, EncodesEachNibbleWithItsDraw) {
  struct Case {
    const char* plain;
    double r1, r2;
    const char* coded;
  };
  // For F0 with 0.3, 4.8 rounds to 5 and 15 × 5 + 15 = 90 = 5A, while the zero digit stays 00
  // whatever its draw.
  const Case cases[] = {
      {"41", draw_0, draw_0, "04 01"},        {"41", draw_16, draw_16, "F4 F1"},
      {"41", draw_1_5_to_2, draw_0, "22 01"}, {"00", draw_16, draw_16, "00 00"},
      {"0F", draw_0, draw_0, "00 0F"},        {"0F", draw_0, draw_16, "00 FF"},
      {"F0", 0.3, draw_16, "5A 00"},          {"FF", draw_16, draw_0, "FF 0F"},
  };
  for (const Case& c : cases) {
    ScriptedRandom rnd({c.r1, c.r2});
    EXPECT_EQ(tcd04c(hex(c.plain), rnd), hex(c.coded)) << c.plain << " " << c.r1 << " " << c.r2;
    EXPECT_EQ(rnd.draws(), 2U) << "both draws are taken even for a zero nibble";
  }
  ScriptedRandom rnd({0.0});
  EXPECT_EQ(tcd04c("", rnd), "");
}

TEST(Tcd04, DecodesAnyPair) {
  // 1E is 30 and 2D is 45, both nonzero multiples of 15, so both digits are F; 10 and 11 are 16
  // and 17, leaving 1 and 2.
  const std::pair<const char*, const char*> cases[] = {
      {"0F 0F", "FF"}, {"FF FF", "FF"}, {"00 00", "00"}, {"04 01", "41"}, {"F4 F1", "41"},
      {"1E 2D", "FF"}, {"10 11", "12"}, {"E0 01", "E1"},  // pairs no encoder makes still decode
  };
  for (const auto& [coded, plain] : cases) EXPECT_EQ(tcd04d(hex(coded)), hex(plain)) << coded;
  EXPECT_EQ(tcd04d(hex("04")), "");
  EXPECT_EQ(tcd04d(hex("04 01 05")), hex("41"));
}

TEST(Tcd04, ModeSelectsTheDirection) {
  ScriptedRandom rnd({0.0});
  // Only spaces and tabs are dropped, so a trailing newline makes the mode unknown, and an unknown
  // mode encodes.
  const std::pair<const char*, bool> modes[] = {
      {"tcd04->ascii", true},    {"TCD04->ASCII", true},    {" Tcd04 -> Ascii\t", true},
      {"\ttcd04->ascii ", true}, {"ascii->tcd04", false},   {"", false},
      {"tcd04-ascii", false},    {"tcd04->ascii\n", false},
  };
  for (const auto& [mode, decodes] : modes) {
    EXPECT_EQ(tcd04(hex("04 01 05"), mode, rnd), decodes ? hex("41") : hex("00 04 00 01 00 05"))
        << mode;
  }
}

TEST(Tcd04, DecodingInvertsEncodingWhateverTheDraws) {
  std::string every_byte;
  for (int v = 0; v < 256; ++v) every_byte += static_cast<char>(v);
  // Three draws against two per byte shift the pairing from byte to byte, so both digits meet each
  // of the three values.
  const std::vector<double> scripts[] = {{0.0}, {0.999}, {0.5 / 16, 0.3, 0.77}, {15.5 / 16}};
  for (const std::vector<double>& script : scripts) {
    ScriptedRandom rnd(script);
    const std::string coded = tcd04(every_byte, tcd04_encode_mode, rnd);
    ASSERT_EQ(coded.size(), 2 * every_byte.size());
    EXPECT_EQ(tcd04(coded, tcd04_decode_mode, rnd), every_byte);
  }
  ClockRandom clock;
  for (const testing::Sample& s : testing::property_samples()) {
    ASSERT_EQ(tcd04(tcd04(s.data, tcd04_encode_mode, clock), tcd04_decode_mode, clock), s.data)
        << s.name;
  }
}

TEST(RandomSource, ClockDrawsStayInTheUnitInterval) {
  ClockRandom rnd(12345);
  double lowest = 1.0;
  double highest = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const double d = rnd.next();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    lowest = std::min(lowest, d);
    highest = std::max(highest, d);
  }
  // About 100 of 100000 evenly spread draws fall in each end zone, so a miss means the source does
  // not cover the interval.
  EXPECT_LT(lowest, 0.001);
  EXPECT_GT(highest, 0.999);
}

TEST(RandomSource, ScriptedValuesRepeatInTurn) {
  ScriptedRandom rnd({0.25, 0.5});
  EXPECT_EQ(rnd.next(), 0.25);
  EXPECT_EQ(rnd.next(), 0.5);
  EXPECT_EQ(rnd.next(), 0.25);
  EXPECT_EQ(rnd.draws(), 3U);
  ScriptedRandom none({});
  EXPECT_EQ(none.next(), 0.0);
}

}  // namespace
}  // namespace orv
