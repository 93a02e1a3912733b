/*
 * Pads, trims, maps case and screens control bytes in plain byte strings, without consulting the
 * locale. The case functions and iequals() go through lcase_char() or ucase_char(), and
 * has_control_bytes() and caret_form() share is_control(), so the answers within each group cannot
 * drift apart.
 */
#include "text/text.h"

#include <algorithm>

namespace orv {

std::string format_euro(int width, std::string_view value) {
  // The sign is tested first because a negative width cast to size_t would be huge. Returning long
  // values here also keeps the subtraction below from wrapping: width 4 and "1F" leave 2 zeros,
  // giving "001F".
  if (width <= 0 || value.size() >= static_cast<std::size_t>(width)) return std::string(value);
  std::string out(static_cast<std::size_t>(width) - value.size(), '0');
  out += value;
  return out;
}

std::string trim(std::string_view value) {
  const auto first = value.find_first_not_of(' ');
  // An empty or all-blank value must leave here, as substr() throws when it starts at npos.
  if (first == std::string_view::npos) return {};
  const auto last = value.find_last_not_of(' ');
  // For "  a b  " first is 2 and last is 4, so 3 characters are kept.
  return std::string(value.substr(first, last - first + 1));
}

char lcase_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ucase_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lcase(std::string_view value) {
  std::string out(value);
  std::transform(out.begin(), out.end(), out.begin(), lcase_char);
  return out;
}

void lcase_in_place(std::string& value) {
  std::transform(value.begin(), value.end(), value.begin(), lcase_char);
}

std::string ucase(std::string_view value) {
  std::string out(value);
  std::transform(out.begin(), out.end(), out.begin(), ucase_char);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads `b` for as many bytes as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lcase_char(x) == lcase_char(y);
         });
}

namespace {

constexpr unsigned char first_printable = 32;
constexpr unsigned char delete_byte = 127;
constexpr unsigned char caret_flip = 0x40;  // ESC 0x1B <-> '[' 0x5B, DEL 0x7F <-> '?' 0x3F

bool is_control(char c) {
  // Where char is signed, byte 0x80 would be negative and pass for a control without this cast.
  const auto b = static_cast<unsigned char>(c);
  return b < first_printable || b == delete_byte;
}

}  // namespace

bool has_control_bytes(std::string_view value) {
  return std::any_of(value.begin(), value.end(), is_control);
}

bool is_printable_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= first_printable && b < delete_byte;
  });
}

std::string caret_form(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (is_control(c)) {
      out += '^';
      // One XOR serves both ends of the control range: CR 0x0D becomes 'M' 0x4D.
      out += static_cast<char>(static_cast<unsigned char>(c) ^ caret_flip);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orv
