// File names as they are on this system, drawn on a UTF-8 terminal: the characters code
// page 866 lacks shown as themselves, in the columns a terminal gives them, and nothing
// of a name able to drive the terminal.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/charset.h"
#include "text/cp866.h"

namespace orv {

// How a terminal draws a character beyond U+007F: in one column, in two (East Asian wide
// and fullwidth), in none (a combining mark, drawn on the character before it), or never
// (controls, format characters such as the direction overrides, line separators).
enum class Glyph { narrow, wide, combining, hidden };
Glyph glyph_of(char32_t code_point);

// The columns a shown character takes.
constexpr int glyph_columns(Glyph glyph) {
  return glyph == Glyph::wide ? 2 : glyph == Glyph::combining ? 0 : 1;
}

// Walks an outside text (text/charset.h) as the console shows it, calling
// `draw(code_point, columns)` for each character drawn. A character of code page 866, a
// byte that starts no UTF-8 sequence and a control byte are drawn as the console draws
// that code page 866 byte (a control byte as its glyph, as everywhere on the console),
// so a name shows as its stored form does wherever code page 866 holds it; any other
// character as itself, except a hidden one, which is drawn as "_", the stored form's
// character for it.
template <typename Draw>
void for_each_shown(std::string_view text, Draw&& draw) {
  while (!text.empty()) {
    char32_t cp = 0;
    std::size_t len = utf8_sequence(text, cp);
    if (len == 0) {
      draw(cp866_to_unicode(static_cast<unsigned char>(text[0])), 1);
      len = 1;
    } else if (const int byte = cp866_from_unicode(cp); byte >= 0) {
      draw(cp866_to_unicode(static_cast<unsigned char>(byte)), 1);
    } else if (const Glyph glyph = glyph_of(cp); glyph == Glyph::hidden) {
      draw(U'_', 1);
    } else {
      draw(cp, glyph_columns(glyph));
    }
    text.remove_prefix(len);
  }
}

// The columns for_each_shown() draws `text` in.
std::size_t shown_columns(std::string_view text);

}  // namespace orv
