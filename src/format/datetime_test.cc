/*
 * Checks packing, unpacking and reordering of dates and times, the number reader beneath them and
 * both clocks. Chosen moments are compared with literal bytes, which fixes the bit layout and byte
 * order; full sweeps then show that every value the packed form can hold survives the trip.
 * Further cases cover wrapped years, damaged words, short input and unknown mode words.
 */
#include "format/datetime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "format/datetime_testing.h"
#include "format/decimal_value.h"
#include "text/text.h"

namespace orv {
namespace {

// Built from single characters, so a zero byte stays part of the string.
std::string bytes(unsigned high, unsigned low) {
  return {static_cast<char>(high), static_cast<char>(low)};
}

std::string two(int n) { return format_euro(2, std::to_string(n)); }

struct PackCase {
  const char* text;
  unsigned high, low;
  const char* back;
};

// For 12-21-2024 the word is 44 * 512 + 12 * 32 + 21 = 22933, or 0x5995. The first and last rows
// with years 1980 and 2107 mark the ends of the 7-bit year.
TEST(FormatDate, PacksTheClockDateHighByteFirst) {
  const PackCase cases[] = {
      {"12-21-2024", 0x59, 0x95, "21.12.2024"}, {"01-01-1980", 0x00, 0x21, "01.01.1980"},
      {"12-31-2107", 0xFF, 0x9F, "31.12.2107"}, {"02-29-2000", 0x28, 0x5D, "29.02.2000"},
      {"12-31-2005", 0x33, 0x9F, "31.12.2005"},
  };
  for (const auto& c : cases) {
    const std::string packed = format_date(c.text, "fat");
    EXPECT_EQ(packed, bytes(c.high, c.low)) << c.text;
    EXPECT_EQ(format_date(packed, "refat"), c.back) << c.text;
  }
}

TEST(FormatDate, EveryPackableDateComesBack) {
  for (int year = 1980; year <= 2107; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // Every month runs to 31 because packing knows no calendar; 02-31 must come back unchanged
      // too.
      for (int day = 1; day <= 31; ++day) {
        const std::string text = two(month) + "-" + two(day) + "-" + std::to_string(year);
        const std::string want = two(day) + "." + two(month) + "." + std::to_string(year);
        ASSERT_EQ(format_date(format_date(text, "fat"), "refat"), want) << text;
      }
    }
  }
}

TEST(FormatDate, UnpacksEveryWordUnsigned) {
  // No field is checked on the way back; a damaged word still gives its numbers.
  EXPECT_EQ(format_date(bytes(0xFF, 0xFF), "refat"), "31.15.2107");
  EXPECT_EQ(format_date(bytes(0x00, 0x00), "refat"), "00.00.1980");
  // Only the first two bytes are read; whatever follows is ignored.
  EXPECT_EQ(format_date(bytes(0x33, 0x9F) + "tail", "refat"), "31.12.2005");
}

TEST(FormatDate, DatesOutsideThePackedYearsWrapTheWord) {
  EXPECT_EQ(format_date("01-01-1979", "fat"), bytes(0xFE, 0x21));  // -479 modulo 65536
  // The year part is 128 * 512 = 65536, which vanishes modulo 65536, so the result equals the word
  // for 01-01-1980.
  EXPECT_EQ(format_date("01-01-2108", "fat"), bytes(0x00, 0x21));  // year 128 leaves 16 bits
}

TEST(FormatDate, ModeWordsAnyCaseAndTheOtherWords) {
  struct Case {
    const char* fd;
    const char* mode;
    const char* out;
  };
  // "dat" shows that the whole mode word must match; a part of it falls to the two-digit year.
  const Case cases[] = {
      {"12-21-2024", "DATE", "21.12.2024"},
      {"12-21-2024", "date", "21.12.2024"},
      {"12-21-2024", "short", "21.12.24"},
      {"12-21-2024", "", "21.12.24"},
      {"12-21-2024", "dat", "21.12.24"},
      {"", "date", ""},
      {"", "short", ""},
      {"12-2", "date", "2.12."},  // a cut text gives what it has
      {"", "refat", ""},          // packed input shorter than 2 bytes gives ""
      {"\x33", "refat", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_date(c.fd, c.mode), c.out) << "[" << c.fd << "] " << c.mode;
  }
  EXPECT_EQ(format_date("12-21-2024", "FaT"), bytes(0x59, 0x95));
  EXPECT_EQ(format_date(bytes(0x59, 0x95), "REFAT"), "21.12.2024");
}

TEST(FormatTime, PacksTheClockTimeInTwoSecondSteps) {
  // For 10:26:07 the word is 10 * 2048 + 26 * 32 + 3 = 21315, or 0x5343. The row for 16:00:01 sets
  // the top bit, which would show a word treated as signed.
  const PackCase cases[] = {
      {"10:26:07", 0x53, 0x43, "10:26:06"},  // odd seconds lose one second
      {"23:59:59", 0xBF, 0x7D, "23:59:58"}, {"23:59:58", 0xBF, 0x7D, "23:59:58"},
      {"16:00:01", 0x80, 0x00, "16:00:00"},  // a word above 32767
      {"00:00:00", 0x00, 0x00, "00:00:00"}, {"00:00:01", 0x00, 0x00, "00:00:00"},
  };
  for (const auto& c : cases) {
    const std::string packed = format_time(c.text, "fat");
    EXPECT_EQ(packed, bytes(c.high, c.low)) << c.text;
    EXPECT_EQ(format_time(packed, "refat"), c.back) << c.text;
  }
}

TEST(FormatTime, EveryEvenSecondOfTheDayComesBack) {
  for (int h = 0; h < 24; ++h) {
    for (int m = 0; m < 60; ++m) {
      // Steps of two, because an odd second cannot come back.
      for (int s = 0; s < 60; s += 2) {
        const std::string text = two(h) + ":" + two(m) + ":" + two(s);
        ASSERT_EQ(format_time(format_time(text, "fat"), "refat"), text);
      }
    }
  }
}

TEST(FormatTime, OtherModesAndShortInputGiveEmptyText) {
  EXPECT_EQ(format_time("10:26:07", "date"), "");
  EXPECT_EQ(format_time("10:26:07", ""), "");
  EXPECT_EQ(format_time("", "refat"), "");
  EXPECT_EQ(format_time("\x53", "refat"), "");
  EXPECT_EQ(format_time("10:26:07", "FAT"), bytes(0x53, 0x43));
  EXPECT_EQ(format_time(bytes(0x53, 0x43), "ReFat"), "10:26:06");
}

TEST(DecimalValue, ReadsClockFields) {
  struct Case {
    const char* in;
    std::int64_t out;
  };
  // Blanks inside a number are skipped, so "1 2" is 12, while a sign after a digit ends the
  // reading, so "1-" is 1.
  const Case cases[] = {
      {"07", 7}, {" 7", 7},  {"2024", 2024}, {"", 0},     {"ab", 0},
      {"1-", 1}, {"-3", -3}, {"+4", 4},      {"1 2", 12}, {"\t9", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_value(c.in), c.out) << "[" << c.in << "]";
  // A runaway digit text saturates instead of overflowing.
  EXPECT_GT(decimal_value(std::string(40, '9')), 0);
}

TEST(Clocks, FixedClockShowsItsMomentAndSystemClockTheClockForm) {
  FixedClock fixed("12-31-2005", "23:59:58");
  // Calls go through the base class, as they do for code that is handed a Clock.
  Clock& clock = fixed;
  EXPECT_EQ(clock.date(), "12-31-2005");
  EXPECT_EQ(clock.time(), "23:59:58");
  fixed.set("01-01-1980", "00:00:00");
  EXPECT_EQ(clock.date(), "01-01-1980");

  SystemClock system;
  // The system's moment is unknown to the test, so only its form is matched. The seconds pattern
  // also admits 60, a leap second.
  EXPECT_THAT(system.date(), ::testing::MatchesRegex("(0[1-9]|1[0-2])-[0-3][0-9]-[0-9]{4}"));
  EXPECT_THAT(system.time(), ::testing::MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));
}

}  // namespace
}  // namespace orv
