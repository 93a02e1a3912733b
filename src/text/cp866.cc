/*
 * Maps code page 866 bytes to Unicode by table index and back by searching the same upper-half
 * table, so the two directions cannot disagree there. The way back is narrower: the glyphs for
 * control bytes and for byte 127 have no byte, as they are pictures on a screen rather than text.
 * The UTF-8 encoder is separate from the tables, and converting a whole string chains the two for
 * each byte.
 */
#include "text/cp866.h"

#include <array>

namespace orv {
namespace {

constexpr unsigned char first_upper = 128;
constexpr unsigned char delete_byte = 127;

// Glyphs of the control bytes 0-31 as a text-mode screen draws them.
constexpr std::array<char32_t, 32> control_glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Bytes 128-255: Cyrillic letters, box drawing and blocks, and a few symbols.
constexpr std::array<char32_t, 128> upper_half = {
    // 0x80-0x9F: А..Я
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    // 0xA0-0xAF: а..п
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    // 0xB0-0xDF: shades, box drawing, blocks
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // 0xE0-0xEF: р..я
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
    // 0xF0-0xFF
    0x0401,
    0x0451,
    0x0404,
    0x0454,
    0x0407,
    0x0457,
    0x040E,
    0x045E,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x2116,
    0x00A4,
    0x25A0,
    0x00A0,
};

// Kept out of upper_half so that the reverse search does not find it.
constexpr char32_t house_glyph = U'\u2302';

}  // namespace

// The three tests leave bytes 32 to 126, which equal their ASCII code points. Byte 0xE1 takes
// entry 0xE1 - 128 = 97 of the upper half, U+0441.
char32_t cp866_to_unicode(unsigned char byte) {
  if (byte < control_glyphs.size()) return control_glyphs[byte];
  if (byte == delete_byte) return house_glyph;
  if (byte >= first_upper) return upper_half[byte - first_upper];
  return byte;
}

int cp866_from_unicode(char32_t code_point) {
  // Code points below the space and 127 itself fail this test, are not in the table either, and so
  // give -1.
  if (code_point >= U' ' && code_point < delete_byte) return static_cast<int>(code_point);
  // An entry's index plus 128 is its byte: U+0451 sits at index 113 and gives 241, or 0xF1.
  for (std::size_t i = 0; i < upper_half.size(); ++i) {
    if (upper_half[i] == code_point) return static_cast<int>(first_upper + i);
  }
  return -1;
}

// Each branch covers what its form can carry: two bytes hold 5 + 6 bits, hence the limit 0x800,
// and three hold 4 + 6 + 6, hence 0x10000. The value is encoded as given, so it must be a valid
// code point.
void append_utf8(std::string& out, char32_t cp) {
  const auto byte = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2500 splits into 0x2, 0x14 and 0x00 and is written as E2 94 80.
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  }
}

std::string cp866_to_utf8(std::string_view text) {
  std::string out;
  // A lower bound only: an upper-half byte takes two or three bytes in UTF-8.
  out.reserve(text.size());
  // Line ends become glyphs here too, so a text of several lines has to be split before the call
  // if its breaks are to survive.
  for (char c : text) append_utf8(out, cp866_to_unicode(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace orv
