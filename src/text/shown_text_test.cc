/*
 * Checks how a file name is drawn on a UTF-8 terminal and how many columns it takes. The first
 * test collects what for_each_shown() draws as UTF-8 and then asks shown_columns() about the same
 * name, so the drawing and the count are held to one table. The second asks glyph_of() directly
 * about code points, many of them at the first or last place of a range, where a bound that is off
 * by one would show.
 */
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp866.h"

namespace orv {
namespace {

struct ShownCase {
  const char* what;
  // The name's raw bytes, which need not be valid UTF-8.
  std::string outside;
  std::string drawn;  // UTF-8, as a terminal gets it
  // Terminal columns, neither bytes nor code points: "cafe", a combining accent and ".txt" are ten
  // bytes and nine code points but take 8 columns.
  std::size_t columns;
};

std::string drawn(std::string_view text) {
  std::string out;
  // The column argument is dropped because the totals are checked through shown_columns().
  for_each_shown(text, [&out](char32_t cp, int) { append_utf8(out, cp); });
  return out;
}

TEST(ShownText, DrawsEachCharacterInItsColumns) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\x99b" would
  // be read as one escape. In the cut-off sequence 0xE5 and 0xAF each fall back to one code page
  // 866 letter, so with the "a" it takes 3 columns.
  const ShownCase cases[] = {
      {"ascii", "notes.txt", "notes.txt", 9},
      {"accented, composed", "caf\xc3\xa9-r\xc3\xa9sum\xc3\xa9.txt",
       "caf\xc3\xa9-r\xc3\xa9sum\xc3\xa9.txt", 15},
      {"accented, decomposed", "cafe\xcc\x81.txt", "cafe\xcc\x81.txt", 8},
      {"cyrillic, as code page 866 draws it", "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt",
       "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt", 9},
      {"chinese, two columns each", "\xe5\xaf\x86\xe7\xa0\x81.txt", "\xe5\xaf\x86\xe7\xa0\x81.txt",
       8},
      {"fullwidth letter", "\xef\xbc\xa1", "\xef\xbc\xa1", 2},
      {"emoji", "x\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x80", 3},
      {"greek", "\xce\xbb.txt", "\xce\xbb.txt", 5},
      // Never drawn as they are: what would drive the terminal or hide the name's order.
      {"escape byte, as its glyph", "a\x1b[2Jb", "a\xe2\x86\x90[2Jb", 6},
      {"line break, as its glyph", "a\nb",
       "a\xe2\x97\x99"
       "b",
       3},
      {"C1 control",
       "a\xc2\x9b"
       "2Jb",
       "a_2Jb", 5},
      {"right-to-left override",
       "a\xe2\x80\xae"
       "txt.exe",
       "a_txt.exe", 9},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       "a_b", 3},
      {"zero width space",
       "a\xe2\x80\x8b"
       "b",
       "a_b", 3},
      // Bytes that are no UTF-8: the code page 866 characters they are.
      {"latin-1 byte", "caf\xe9", "caf\xd1\x89", 4},
      {"cut-off sequence", "a\xe5\xaf", "a\xd1\x85\xd0\xbf", 3},
      {"overlong slash", "\xc0\xaf", "\xe2\x94\x94\xd0\xbf", 2},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(drawn(c.outside), c.drawn) << c.what;
    EXPECT_EQ(shown_columns(c.outside), c.columns) << c.what;
  }
}

TEST(ShownText, GlyphsAtTheEdgesOfTheirRanges) {
  // Neighbours pin a boundary from both sides: U+036F still combines and U+0370 is narrow, U+115F
  // is wide and U+1160 narrow.
  const struct {
    char32_t cp;
    Glyph glyph;
  } cases[] = {
      {0x00E9, Glyph::narrow},     {0x0080, Glyph::hidden},    {0x009F, Glyph::hidden},
      {0x00A1, Glyph::narrow},     {0x0300, Glyph::combining}, {0x036F, Glyph::combining},
      {0x0370, Glyph::narrow},     {0x1100, Glyph::wide},      {0x115F, Glyph::wide},
      {0x1160, Glyph::narrow},     {0x200D, Glyph::hidden},    {0x202E, Glyph::hidden},
      {0x3042, Glyph::wide},       {0x4E00, Glyph::wide},      {0xAC00, Glyph::wide},
      {0xFE0F, Glyph::combining},  {0xFEFF, Glyph::hidden},    {0xFF21, Glyph::wide},
      {0xFFFD, Glyph::narrow},     {0x1F600, Glyph::wide},     {0x20000, Glyph::wide},
      {0xE0100, Glyph::combining}, {0x10FFFF, Glyph::narrow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyph_of(c.cp), c.glyph) << std::hex << static_cast<unsigned>(c.cp);
  }
}

}  // namespace
}  // namespace orv
