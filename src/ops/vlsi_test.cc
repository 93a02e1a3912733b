/*
 * Checks a 32-character text code that packs a login, a 16-bit password and a two-digit rand among
 * random filler. The tests build codes from scripted draws, so exact strings can be compared, then
 * load them back. They also cover malformed codes, the choice of rand and the working key.
 */
#include "ops/vlsi.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/random_source_testing.h"

namespace orv {
namespace {

TEST(Vlsi, MadeCodeHasTheFixedLayout) {
  ScriptedRandom rnd({0.5});  // fillers 50, letters C
  std::string code;
  vlsi_make(447, 0x0286, 49, code, rnd);
  // The password's hexadecimal digits are scattered: 0x0286 puts 0 and 2 at offsets 4 and 5, 8 at
  // 19 and 6 at 31. The draws land on ties: 49.5 becomes 50, while 12.5 becomes 12, the letter C.
  EXPECT_EQ(code, "044702 505050 VL50C849C-QC 50506");
  EXPECT_EQ(rnd.draws(), 8u);
}

TEST(Vlsi, FillerAndLettersAreDrawnInOrderAndRounded) {
  // Six filler draws (x 99) then two letter draws (x 5 + 10).
  ScriptedRandom rnd({0.0, 0.999, 0.125, 0.1, 0.25, 0.0, 0.0, 0.999});
  std::string code;
  vlsi_make(0, 0xFFFF, 0, code, rnd);
  // 0.999 x 99 = 98.9 gives 99, and 0.125 x 99 = 12.4 gives 12; the last letter is 14.995, rounded
  // to 15, F.
  EXPECT_EQ(code, "0000FF 009912 VL10AF00F-QC 2500F");
}

struct LoadCase {
  std::int64_t login;
  std::int64_t password;
  std::int64_t rand;
  // Only four decimal digits of the login survive, so 12345 loads as 2345 and 10000 as 0.
  std::int64_t login_field;
};

TEST(Vlsi, LoadReturnsWhatMakePutIn) {
  const LoadCase cases[] = {
      {0, 0, 0, 0},          {447, 0x0286, 49, 447},   {9999, 0xFFFF, 98, 9999},
      {10000, 0x1000, 7, 0}, {65535, 0x0FFF, 9, 5535}, {12345, 0xABCD, 98, 2345},
  };
  for (const auto& c : cases) {
    ScriptedRandom rnd({0.37, 0.81, 0.12});
    std::string code;
    vlsi_make(c.login, c.password, c.rand, code, rnd);
    ASSERT_EQ(code.size(), 32u);
    // Starting at -1 shows that a loaded 0 was really written.
    std::int64_t login = -1;
    std::int64_t password = -1;
    std::int64_t rand = -1;
    ASSERT_TRUE(vlsi_load(login, password, rand, code)) << code;
    EXPECT_EQ(login, c.login_field) << code;
    EXPECT_EQ(password, c.password) << code;
    EXPECT_EQ(rand, c.rand) << code;
  }
}

TEST(Vlsi, SmallValuesAreZeroPadded) {
  ScriptedRandom rnd({0.5});
  std::string code;
  vlsi_make(5, 0x0ABC, 7, code, rnd);
  EXPECT_EQ(code.substr(0, 4), "0005");
  EXPECT_EQ(code[4], '0');  // first hexadecimal digit of 0x0ABC
  EXPECT_EQ(code.substr(20, 2), "07");
}

TEST(Vlsi, LoadTrimsAndUpperCasesInPlace) {
  std::string code = "  044702 505050 vl50c849c-qc 50506 ";
  std::int64_t login = 0;
  std::int64_t password = 0;
  std::int64_t rand = 0;
  ASSERT_TRUE(vlsi_load(login, password, rand, code));
  EXPECT_EQ(code, "044702 505050 VL50C849C-QC 50506");
  EXPECT_EQ(login, 447);
  EXPECT_EQ(password, 0x0286);
  EXPECT_EQ(rand, 49);
}

TEST(Vlsi, MalformedCodesAreRejected) {
  const char* bad[] = {
      "",
      "044702 505050 XX50C849C-QC 50506",   // no VL
      "044702 505050 VL50C849C+QC 50506",   // no -QC
      "044702 505050 VL50C849C-QC 5050",    // 31 characters
      "044702 505050 VL50C849C-QC 505066",  // 33 characters
      "044702 505050 VL",                   // cut after the first marker
  };
  for (const char* text : bad) {
    // Loading edits its argument in place, so each case needs its own string.
    std::string code = text;
    std::int64_t login = 1;
    std::int64_t password = 1;
    std::int64_t rand = 1;
    EXPECT_FALSE(vlsi_load(login, password, rand, code)) << text;
  }
}

TEST(Vlsi, RandComesFromASuppliedCodeOrFromTheSource) {
  ScriptedRandom rnd({0.999999});
  std::int64_t rand = -1;
  ASSERT_TRUE(code_rand("", rnd, rand));
  EXPECT_EQ(rand, 98);
  ASSERT_TRUE(code_rand("short code", rnd, rand));
  EXPECT_EQ(rand, 98);
  ASSERT_TRUE(code_rand("044702 505050 vl50c849c-qc 50506", rnd, rand));
  EXPECT_EQ(rand, 49);
  // The 32-character code supplied 49 itself, so only the first two calls drew.
  EXPECT_EQ(rnd.draws(), 2u);
  EXPECT_FALSE(code_rand("044702 505050 XX50C849C-QC 50506", rnd, rand));
}

TEST(Vlsi, KeyIsTheDifferenceOrTheSumWhenRandExceedsTheCrc) {
  const std::int64_t cases[][3] = {
      {1000, 49, 951}, {49, 49, 0}, {10, 49, 59}, {65535, 98, 65437}, {0, 98, 98}, {777, 0, 777},
  };
  for (const auto& c : cases) EXPECT_EQ(working_key(c[0], c[1]), c[2]);
}

}  // namespace
}  // namespace orv
