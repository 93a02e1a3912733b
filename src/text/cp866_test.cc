/*
 * Checks the code page 866 table both ways: byte strings turned into UTF-8, and single bytes taken
 * to a code point and back. The string cases run through one parameterised test, while the other
 * tests loop over bytes or code points and expect -1 where no byte exists.
 */
#include "text/cp866.h"

#include <gtest/gtest.h>

#include <string>

#include "text/param_names_testing.h"

namespace orv {
namespace {

struct Utf8Case {
  std::string cp866;
  std::string utf8;
};

class Cp866ToUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Cp866ToUtf8, Maps) { EXPECT_EQ(cp866_to_utf8(GetParam().cp866), GetParam().utf8); }

// Each case is named from its input bytes, so "\x1b" becomes "Esc" and "\xdb" becomes "xDB". Two
// cases with the same input would get the same name, which GoogleTest refuses.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp866ToUtf8,
    ::testing::Values(Utf8Case{"Orv 3.00 ~!", "Orv 3.00 ~!"},
                      Utf8Case{"\xdb", "\xe2\x96\x88"},  // 219 full block
                      Utf8Case{"\xdd", "\xe2\x96\x8c"},  // 221 left half block
                      Utf8Case{"\xdb\xdb\xdd::", "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x8c::"},
                      Utf8Case{"\x80\x9f", "\xd0\x90\xd0\xaf"},          // А Я
                      Utf8Case{"\xa0\xaf", "\xd0\xb0\xd0\xbf"},          // а п
                      Utf8Case{"\xe0\xef", "\xd1\x80\xd1\x8f"},          // р я
                      Utf8Case{"\xf0\xf1", "\xd0\x81\xd1\x91"},          // Ё ё
                      Utf8Case{"\xc4\xb3", "\xe2\x94\x80\xe2\x94\x82"},  // ─ │
                      Utf8Case{"\xfc\xff", "\xe2\x84\x96\xc2\xa0"},      // № nbsp
                      // control bytes become visible glyphs, never terminal controls
                      Utf8Case{"\x1b", "\xe2\x86\x90"},
                      Utf8Case{"\x07\x0d\x0a", "\xe2\x80\xa2\xe2\x99\xaa\xe2\x97\x99"},
                      Utf8Case{"\x7f", "\xe2\x8c\x82"}),
    [](const auto& tp) { return spelled_bytes(tp.param.cp866); });

TEST(Cp866, EveryPrintableByteRoundTrips) {
  for (int b = 32; b < 256; ++b) {
    // Byte 127 is shown as a glyph, U+2302 in the table above, so it is not counted as printable.
    if (b == 127) continue;
    const char32_t cp = cp866_to_unicode(static_cast<unsigned char>(b));
    EXPECT_EQ(cp866_from_unicode(cp), b) << b;
  }
}

TEST(Cp866, CharactersOutsideTheCodePageHaveNoByte) {
  // ESC and DEL have no byte here although bytes 0x1b and 0x7f map to glyphs: the way back starts
  // from the glyph's code point.
  for (char32_t cp : {U'\u00e4', U'\u20ac', U'\U0001F600', U'\u263A', U'\x1b', U'\x7f'}) {
    EXPECT_EQ(cp866_from_unicode(cp), -1) << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace orv
