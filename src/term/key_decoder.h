// Turns the bytes a VT/xterm terminal sends for key presses into the console's key
// codes: one character, or code 0 and a DOS scan code for an extended key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

struct DecodedKey {
  enum class Status {
    key,        // `key` is ready; `used` bytes were taken
    need_more,  // the bytes start a sequence that is not complete yet
    skip,       // `used` bytes form nothing the console knows: drop them
  };
  Status status = Status::need_more;
  std::string key;
  std::size_t used = 0;
};

// Decodes the first key in `bytes` (not empty). With `no_more` set, no further byte
// is coming soon, so an unfinished escape sequence is resolved: a lone Esc is the
// Esc key, anything longer is dropped.
DecodedKey decode_key(std::string_view bytes, bool no_more);

// The key a typed character gives: its code page 866 byte, or, when code page 866 lacks
// it, the refused key followed by the character's UTF-8 form, so that a field of code
// page 866 text can say no rather than lose it unseen and a file name field can take it.
std::string character_key(char32_t code_point);

}  // namespace orv
