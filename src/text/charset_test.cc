#include "text/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/charset_testing.h"

namespace orv {
namespace {

struct InCase {
  std::string outside;
  std::optional<std::string> text;  // text_from_outside
  std::string name;                 // name_from_outside
};

TEST(CharsetFromOutside, MapsUtf8AndPassesEverythingElse) {
  const InCase cases[] = {
      {"report 1.txt", "report 1.txt", "report 1.txt"},
      {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c"
       "1",
       "\xaf\xa0\xe0\xae\xab\xec"
       "1",
       "\xaf\xa0\xe0\xae\xab\xec"
       "1"},  // пароль1
      {"\xd0\x81\xd1\x91\xe2\x94\x80\xc2\xa0", "\xf0\xf1\xc4\xff", "\xf0\xf1\xc4\xff"},  // Ёё─nbsp
      // not UTF-8: code page 866 bytes already, left as they are
      {"\xae\xe2\xe7\xf1\xe2.txt", "\xae\xe2\xe7\xf1\xe2.txt", "\xae\xe2\xe7\xf1\xe2.txt"},
      {"\xc0\xaf", "\xc0\xaf", "\xc0\xaf"},                          // overlong "/"
      {"a\xd0", "a\xd0", "a\xd0"},                                   // cut off at the end
      {"\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80"},              // a surrogate
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // past U+10FFFF
      // characters code page 866 lacks
      {"\xe5\xaf\x86\xe7\xa0\x81"
       "abcde",
       std::nullopt, "__abcde"},                          // 密码abcde
      {"x\xf0\x9f\x98\x80.txt", std::nullopt, "x_.txt"},  // an emoji
      {"\xc3\xa4", std::nullopt, "a"},                    // ä: a name takes its letter
      {"\xe2\x98\xba", std::nullopt, "_"},  // a glyph the screen shows for byte 1, not text
  };
  for (const InCase& c : cases) {
    EXPECT_EQ(text_from_outside(c.outside), c.text) << c.outside;
    EXPECT_EQ(name_from_outside(c.outside), c.name) << c.outside;
  }
}

// A name's Latin letter that code page 866 lacks is stored as its unaccented letters; a
// text (login, password) is refused instead, above.
TEST(CharsetFromOutside, NamesTakeTheUnaccentedLetters) {
  const struct {
    const char* outside;
    const char* stored;
  } cases[] = {
      {"café.txt", "cafe.txt"},
      {"café-résumé.txt", "cafe-resume.txt"},
      {"Über Straße.txt", "Uber Strasse.txt"},
      {"mañana", "manana"},
      {"ÆØÅ æøå Œuvre œuf", "AEOA aeoa OEuvre oeuf"},
      {"Łódź Kraków", "Lodz Krakow"},
      {"Dvořák Čapek Šťastný", "Dvorak Capek Stastny"},
      {"ÿ ı ĳ ſ Þórr", "y i ij s THorr"},
      {"2×3÷4", "2_3_4"},                               // no letter: "_"
      {"отчёт ré.txt", "\xae\xe2\xe7\xf1\xe2 re.txt"},  // code page 866 first
      {"ǅ Ɓ", "_ _"},                                   // past Latin Extended-A
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_from_outside(c.outside), c.stored) << c.outside;
    EXPECT_EQ(text_from_outside(c.outside), std::nullopt) << c.outside;
    EXPECT_TRUE(name_loses_characters(c.outside)) << c.outside;
  }
  // Every letter of the two blocks has its letters; only the two signs have none.
  for (char32_t cp = 0xC0; cp < 0x180; ++cp) {
    EXPECT_EQ(unaccented(cp).empty(), cp == 0xD7 || cp == 0xF7) << static_cast<int>(cp);
  }
  EXPECT_FALSE(name_loses_characters("отчёт.txt"));
  EXPECT_FALSE(name_loses_characters("\xae\xe2\xff.txt"));  // not UTF-8: kept as it is
  const ScopedCharset cp866(Charset::cp866);
  EXPECT_EQ(name_from_outside("café.txt"), "café.txt");
  EXPECT_FALSE(name_loses_characters("café.txt"));
}

TEST(CharsetToOutside, KeepsAsciiAndWritesTheUpperHalfAsUtf8) {
  const struct {
    std::string inside, outside;
  } cases[] = {
      {"a\tb\r\n\x01\x7f", "a\tb\r\n\x01\x7f"},
      {"\xae\xe2\xe7\xf1\xe2.txt", "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt"},  // отчёт.txt
      {"\xdb\xdd", "\xe2\x96\x88\xe2\x96\x8c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_to_outside(c.inside), c.outside) << c.inside;
    std::string appended = "x\xae";
    append_to_outside(appended, c.inside);
    EXPECT_EQ(appended, "x\xae" + c.outside) << c.inside;  // what was there stays
  }
}

TEST(CharsetToOutside, EveryByteComesBackIn) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(text_from_outside(text_to_outside(all)), all);
}

TEST(CharsetCp866, EveryBytePassesUnchanged) {
  const ScopedCharset cp866(Charset::cp866);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "\xe5\xaf\x86\xd0\xbf";
  EXPECT_EQ(text_from_outside(all), all);
  EXPECT_EQ(name_from_outside(all), all);
  EXPECT_EQ(text_to_outside(all), all);
}

TEST(CharsetOwnText, IsCodePage866WhenTheOutsideIs) {
  const std::string message = "\xd0\x9d\xd0\xb5 VLSI";  // Не VLSI
  EXPECT_EQ(own_text(message), message);
  const ScopedCharset cp866(Charset::cp866);
  EXPECT_EQ(own_text(message), "\x8d\xa5 VLSI");
}

TEST(CharsetNamed, KnowsTheTwoNames) {
  EXPECT_EQ(charset_named("UTF-8"), Charset::utf8);
  EXPECT_EQ(charset_named("utf8"), Charset::utf8);
  EXPECT_EQ(charset_named("CP866"), Charset::cp866);
  EXPECT_EQ(charset_named("koi8-r"), std::nullopt);
  EXPECT_EQ(charset_named(""), std::nullopt);
}

TEST(Utf8Sequence, GivesLengthAndCodePoint) {
  const struct {
    std::string bytes;
    std::size_t length;
    char32_t cp;
  } cases[] = {
      {"\xd0\xbf", 2, U'\u043f'},
      {"\xe2\x94\x80x", 3, U'\u2500'},
      {"\xf0\x9f\x98\x80", 4, U'\U0001F600'},
      {"a", 0, 0},
      {"\x80", 0, 0},
      {"\xe0\x80\x80", 0, 0},
      {"\xe2\x94", 0, 0},
      {"\xd0x", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(utf8_sequence(c.bytes, cp), c.length) << c.bytes;
    if (c.length != 0) {
      EXPECT_EQ(cp, c.cp) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace orv
