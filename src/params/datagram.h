// A datagram is the text one named parameter is kept as: name "=" type letter ":"
// value, the value of a number written in upper-case hexadecimal.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Type words "b"/"byte", "w"/"word", "d"/"dword", "q"/"qword" (any letter case) write
// the rounded number as 2, 4, 8 or 16 hexadecimal digits of its two's-complement
// form; any other word writes the letter "s" and `text` unchanged.
std::string datagram_join(std::string_view name, std::string_view type_word, double number,
                          std::string_view text);

// Splits a datagram: blanks in the name are dropped, type and value are trimmed, and a
// text without a recognised type word is read as a text parameter.
void datagram_split(std::string_view datagram, std::string& str_name, std::string& str_type,
                    std::string& str_value);

}  // namespace orv
