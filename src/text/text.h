// Small byte-string helpers used everywhere: zero padding, blank trimming and the
// A–Z-only case mapping the system applies to names, logins and keys.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// `value` padded on the left with '0' to `width`; a text of `width` or more stays whole.
std::string format_euro(int width, std::string_view value);

// `value` without leading and trailing blanks (code 32 only; tabs stay).
std::string trim(std::string_view value);

// Case mapping and comparison that touch only the letters A–Z / a–z; every other byte,
// code page 866 letters included, is left as it is.
std::string lcase(std::string_view value);
// Lower-cases `value` in its own buffer, so that no copy of a secret is left behind.
void lcase_in_place(std::string& value);
std::string ucase(std::string_view value);
char lcase_char(char c);
char ucase_char(char c);
bool iequals(std::string_view a, std::string_view b);

// `value` with each control byte (below 32, and 127) in caret form: ESC as "^[", CR as
// "^M", DEL as "^?"; every other byte as it is. Text so shown cannot drive a terminal.
std::string caret_form(std::string_view value);
// True when caret_form would change `value`.
bool has_control_bytes(std::string_view value);
// True when every byte of `value` is printable ASCII (32 to 126): text that is the same
// in every form this system writes.
bool is_printable_ascii(std::string_view value);

}  // namespace orv
