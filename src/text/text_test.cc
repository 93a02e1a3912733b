/*
 * Checks the byte-string helpers, mostly with small tables of inputs and expected outputs that one
 * loop walks through. The last table drives caret_form(), has_control_bytes() and
 * is_printable_ascii() from the same inputs, so their answers are compared on equal terms.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(FormatEuro, PadsOnTheLeftAndNeverCuts) {
  struct Case {
    int width;
    std::string in, out;
  };
  const Case cases[] = {
      {4, "1F", "001F"}, {2, "ABC", "ABC"}, {2, "", "00"},
      {0, "7", "7"},     {-3, "7", "7"},    {3, "123", "123"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_euro(c.width, c.in), c.out) << c.width << " " << c.in;
}

TEST(Trim, RemovesOnlyBlanksAtTheEnds) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"   ", ""}, {"", ""}, {"\tx\t", "\tx\t"}, {"  a b  ", "a b"}, {" \tx", "\tx"},
  };
  // The brackets make blanks at the ends visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << "[" << c.in << "]";
}

TEST(CaseMapping, TouchesOnlyAsciiLetters) {
  const std::string cp866 = "\x80\xA0\xE0";  // Cyrillic letters in code page 866
  EXPECT_EQ(lcase("AbZ@[" + cp866), "abz@[" + cp866);
  EXPECT_EQ(ucase("azAZ`{" + cp866), "AZAZ`{" + cp866);
  EXPECT_TRUE(iequals("Key_S", "KEY_s"));
  EXPECT_FALSE(iequals("key_s", "key_s "));
  // These are the capital and small forms of one Cyrillic letter, yet they must compare as
  // different.
  EXPECT_FALSE(iequals("\x80", "\xA0"));
}

TEST(CaretForm, ControlBytesBecomeCaretPairsAndTheRestStays) {
  struct Case {
    std::string in, out;
    // Kept apart from `out` because "\x80" passes through caret_form() unchanged and still is not
    // ASCII.
    bool printable_ascii;
  };
  // The case with a zero byte gives its length, since the literal alone would end at that byte.
  const Case cases[] = {
      {"plain text", "plain text", true},
      {"\x1b[31mred", "^[[31mred", false},
      {std::string("a\0b", 3), "a^@b", false},
      {"\t\r\n", "^I^M^J", false},
      {"\x7f", "^?", false},
      {"\x1f ~\x80\xff", "^_ ~\x80\xff", false},  // 32, 126 and the upper half stay
      {" ~", " ~", true},
      {"\x80", "\x80", false},  // no control, but not ASCII either
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caret_form(c.in), c.out) << c.out;
    // Ties the two functions together: true exactly when the caret form differs from the input.
    EXPECT_EQ(has_control_bytes(c.in), c.in != c.out) << c.out;
    EXPECT_EQ(is_printable_ascii(c.in), c.printable_ascii) << c.out;
  }
}

}  // namespace
}  // namespace orv
