// Code page 866, the console's character set, and its UTF-8 form on a Linux terminal.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The character a byte stands for on the screen. Control bytes 0-31 and 127 map to
// the glyphs a text-mode screen shows for them, so that no byte reaches the terminal
// as a control code.
char32_t cp866_to_unicode(unsigned char byte);

// The byte for `code_point` (printable ASCII and the upper half), or -1 if none.
int cp866_from_unicode(char32_t code_point);

// Appends the UTF-8 form of `code_point`.
void append_utf8(std::string& out, char32_t code_point);

// `text` as UTF-8, byte by byte through cp866_to_unicode.
std::string cp866_to_utf8(std::string_view text);

}  // namespace orv
