/*
 * Tests the version records from both sides: texts packed and shown again, fields packed and
 * loaded again, and raw bytes loaded without any packing. The expected records are spelled out
 * byte by byte, so a change of the bit layout fails even if packing and unpacking still agree with
 * each other. Refused texts, cleaned methods and out-of-range fields have their own tables, and a
 * random round trip covers combinations the tables lack.
 */
#include "format/version.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "format/version_text.h"

namespace orv {
namespace {

// Takes unsigned values and casts each one, so that bytes above 127 such as 0x9C can be written
// plainly in the tables.
std::string rec(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
  return {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
          static_cast<char>(b3)};
}

// VersionFields has no equality operator of its own, so the five fields are compared one by one.
bool same(const VersionFields& a, const VersionFields& b) {
  return a.vnumber == b.vnumber && a.vmodification == b.vmodification && a.vcorrect == b.vcorrect &&
         a.vstatus == b.vstatus && a.vbuild == b.vbuild;
}

TEST(VersionConvert, TextToRecordAndBack) {
  struct Case {
    const char* text;
    std::string record;
    const char* back;
  };
  // The text that comes back is the normal form and may differ from the input: "3" returns as
  // "3.00", and the unknown word "rel" leaves status 0. In "12.34.5678 mature" the build gives
  // 5678 / 64 = 88 (0x58) with 46 left, so byte 1 is 46 * 4 + 2 = 0xBA; status 6 also sets the top
  // bit of byte 2, 128 + 12 = 0x8C.
  const Case cases[] = {
      {"3.00", rec(0, 0, 3, 0), "3.00"},
      {"3", rec(0, 0, 3, 0), "3.00"},
      {"3.0.0", rec(0, 0, 3, 0), "3.00"},
      {"3.00 rel", rec(0, 0, 3, 0), "3.00"},
      {"3.1", rec(0, 0, 3, 0x10), "3.10"},
      {"3.12", rec(0, 0, 3, 0x12), "3.12"},
      {"3.00 beta", rec(0, 2, 3, 0), "3.00 Beta"},
      {"3.00b", rec(0, 2, 3, 0), "3.00 Beta"},
      {"3.00 idea", rec(0, 0, 0x83, 0), "3.00 Idea"},
      {"3.00 Released", rec(0, 1, 0x83, 0), "3.00 Released"},
      {"3.00 ALPHA", rec(0, 1, 3, 0), "3.00 Alpha"},
      {"3.00 c", rec(0, 3, 3, 0), "3.00 Pre-alpha"},
      {"3.00 prealpha", rec(0, 3, 3, 0), "3.00 Pre-alpha"},
      {"3.00 m", rec(0, 2, 0x83, 0), "3.00 Mature"},
      {"12.34.5678 mature", rec(0x58, 0xBA, 0x8C, 0x34), "12.34.5678 Mature"},
      {"3.1.2", rec(0, 0x08, 3, 0x10), "3.10.2"},
      {"3,00;7", rec(0, 0x1C, 3, 0), "3.00.7"},
      {"1.2-rc", rec(0, 0, 1, 0x20), "1.20"},
      {"99.99.9999", rec(0x9C, 0x3C, 99, 0x99), "99.99.9999"},
      {" 3 . 0 0 ", rec(0, 0, 3, 0), "3.00"},
  };
  for (const auto& c : cases) {
    const std::string record = version_convert(c.text, "ver->bin");
    EXPECT_EQ(record, c.record) << c.text;
    EXPECT_EQ(version_convert(record, "bin->ver"), c.back) << c.text;
  }
}

TEST(VersionConvert, InvalidTextsGiveEmptyText) {
  const char* const texts[] = {
      "100",         // a third digit of the number
      "3.123",       // a second correction digit
      "3.00.12345",  // a fifth build digit
      "3.00.1.2",    // a digit after the build
      "beta",        // a letter before the modification
      "V3.00",      "3.b", "",
  };
  for (const char* t : texts) EXPECT_EQ(version_convert(t, "ver->bin"), "") << t;
  EXPECT_EQ(version_convert(std::string(256, '3'), "ver->bin"), "");
  // Four characters and 251 blanks make 255 bytes, the longest value accepted; one more blank is
  // refused although the reader would skip it.
  EXPECT_EQ(version_convert("3.00" + std::string(251, ' '), "ver->bin"), rec(0, 0, 3, 0));
  EXPECT_EQ(version_convert("3.00" + std::string(252, ' '), "ver->bin"), "");
}

TEST(VersionConvert, MethodIsCleanedAndDefaultsToRecordToText) {
  const std::string record = rec(0, 2, 3, 0);
  struct Case {
    const char* method;
    std::string value;
    std::string out;
  };
  const Case cases[] = {
      {" BIN -> VER ", record, "3.00 Beta"},
      {"bin->ver", record, "3.00 Beta"},
      {"xyz", record, "3.00 Beta"},       // any cleaned length but 8 means bin->ver
      {"abcdefgh", record, "3.00 Beta"},  // and so does any other 8-letter word
      {"", record, "3.00 Beta"},
      {"\tVER->BIN", "3.00 beta", record},
      {"ver - > bin", "3.00 beta", record},
      {"bin->ver", rec(0, 0, 3, 0).substr(0, 3), ""},
      {"bin->ver", rec(0, 0, 3, 0) + "x", ""},
      {"bin->ver", "", ""},
      {"ver->bin", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version_convert(c.value, c.method), c.out) << "[" << c.method << "]";
  }
}

TEST(VersionMake, StatusSevenSetsBothStatusPlacesAndShowsNoWord) {
  // The initialisers follow the member order: number, modification, correction, status, build.
  // Status 7 puts 3 in the low bits of byte 1 and sets the flag in byte 2, but the word table ends
  // at 6.
  VersionFields f{3, 0, 0, 7, 0};
  const std::string record = version_make(f);
  EXPECT_EQ(record, rec(0, 3, 0x83, 0));
  EXPECT_EQ(version_convert(record, "bin->ver"), "3.00");
}

TEST(VersionMake, OutOfRangeFieldsBecomeZeroInTheCallersFields) {
  struct Case {
    VersionFields in, kept;
  };
  // Each pair holds the fields passed in and the fields expected afterwards; one bad field is
  // zeroed without touching the others, and the row of maxima passes unchanged.
  const Case cases[] = {
      {{100, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},       {{5, 10, 2, 3, 4}, {5, 0, 2, 3, 4}},
      {{5, 1, -1, 3, 4}, {5, 1, 0, 3, 4}},        {{5, 1, 2, 8, 4}, {5, 1, 2, 0, 4}},
      {{5, 1, 2, 3, 10000}, {5, 1, 2, 3, 0}},     {{-1, -1, 10, -7, -1}, {0, 0, 0, 0, 0}},
      {{99, 9, 9, 7, 9999}, {99, 9, 9, 7, 9999}},
  };
  for (const auto& c : cases) {
    // version_make takes a non-const reference and writes its corrections there, so it needs a
    // copy of the constant row.
    VersionFields f = c.in;
    const std::string record = version_make(f);
    EXPECT_TRUE(same(f, c.kept)) << c.in.vnumber << " " << c.in.vbuild;
    EXPECT_TRUE(same(version_load(record), c.kept)) << c.in.vnumber << " " << c.in.vbuild;
  }
}

TEST(VersionLoad, TakesTheBitsUncheckedAndZerosForWrongLengths) {
  const VersionFields all = version_load(rec(0xFF, 0xFF, 0xFF, 0xFF));
  // All bits set give the largest value each place can hold: the build is 255 * 64 + 63 = 16383.
  // As text, the modification and correction then take two digits each, while the build, above
  // 9999, and status 7 are left out.
  EXPECT_TRUE(same(all, VersionFields{127, 15, 15, 7, 16383}));
  EXPECT_EQ(version_convert(rec(0xFF, 0xFF, 0xFF, 0xFF), "bin->ver"), "127.1515");
  for (const std::string& wrong : {std::string(), std::string(3, '\x01'), std::string(5, '\x01')}) {
    EXPECT_TRUE(same(version_load(wrong), VersionFields{})) << wrong.size();
  }
}

TEST(VersionMake, LoadGivesBackEveryFieldInRange) {
  // The fixed seed makes the generator produce the same sequence on every run, so a failure can be
  // repeated.
  std::mt19937 gen(7);
  auto pick = [&gen](int max) { return std::uniform_int_distribution<int>(0, max)(gen); };
  for (int i = 0; i < 5000; ++i) {
    VersionFields f{pick(99), pick(9), pick(9), pick(7), pick(9999)};
    // Kept before the call because version_make may change f; comparing with f itself would hide a
    // field wrongly set to zero.
    const VersionFields want = f;
    ASSERT_TRUE(same(version_load(version_make(f)), want)) << want.vnumber << "." << want.vbuild;
  }
}

TEST(VersionText, ShowsTheBuildOnlyWhenSet) {
  EXPECT_EQ(version_text({3, 0, 0, 0, 0}), "3.00");
  EXPECT_EQ(version_text({3, 0, 0, 2, 1}), "3.00.1 Beta");
  // 16383 fits the 14 bits of a record but is beyond the four digits a text can hold, so no build
  // is shown.
  EXPECT_EQ(version_text({3, 0, 0, 0, 16383}), "3.00");
}

}  // namespace
}  // namespace orv
