/*
 * Builds and takes apart datagrams of the form NAME=type:value. datagram_join writes a number as
 * fixed-width hex digits, or a text unchanged, with the type word reduced to one letter.
 * datagram_split scans once from left to right and then repairs a missing or unknown type.
 */
#include "params/datagram.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "text/text.h"

namespace orv {
namespace {

constexpr int byte_digits = 2;
constexpr int word_digits = 4;
constexpr int dword_digits = 8;
constexpr int qword_digits = 16;

// Nearest whole number, halves to the even neighbour, held within 64 bits.
std::int64_t round_even(double v) {
  // Converting a NaN to an integer is undefined, so it is turned into 0 first.
  if (std::isnan(v)) return 0;
  constexpr double limit = 9.2233720368547748e18;  // 2^63
  if (v >= limit) return std::numeric_limits<std::int64_t>::max();
  if (v <= -limit) return std::numeric_limits<std::int64_t>::min();
  const double down = std::floor(v);
  const double frac = v - down;
  auto n = static_cast<std::int64_t>(down);
  // 2.5 stays 2 and 3.5 becomes 4; -2.5 has floor -3, which is odd, and so becomes -2.
  if (frac > 0.5 || (frac == 0.5 && n % 2 != 0)) ++n;
  return n;
}

// Fills from the right and keeps only the low bits that fit: 300 (hex 12C) in two digits gives
// "2C", and -1 gives "FF".
std::string hex_field(std::uint64_t bits, int digits) {
  static constexpr char digit_chars[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    *it = digit_chars[bits & 0xFu];
    bits >>= 4;
  }
  return out;
}

// 0 stands for text and for words not known here; letter_for turns both into 's'.
int digits_for(std::string_view type_word) {
  const std::string t = lcase(type_word);
  if (t == "b" || t == "byte") return byte_digits;
  if (t == "w" || t == "word") return word_digits;
  if (t == "d" || t == "dword") return dword_digits;
  if (t == "q" || t == "qword") return qword_digits;
  return 0;
}

char letter_for(int digits) {
  switch (digits) {
    case byte_digits:
      return 'b';
    case word_digits:
      return 'w';
    case dword_digits:
      return 'd';
    case qword_digits:
      return 'q';
    default:
      return 's';
  }
}

bool known_type_word(std::string_view t) {
  return digits_for(t) != 0 || iequals(t, "s") || iequals(t, "string");
}

}  // namespace

std::string datagram_join(std::string_view name, std::string_view type_word, double number,
                          std::string_view text) {
  const int digits = digits_for(type_word);
  std::string out(name);
  out += '=';
  out += letter_for(digits);
  out += ':';
  if (digits == 0) {
    out += text;
  } else {
    out += hex_field(static_cast<std::uint64_t>(round_even(number)), digits);
  }
  return out;
}

void datagram_split(std::string_view datagram, std::string& str_name, std::string& str_type,
                    std::string& str_value) {
  enum class State { name, type, value };
  State state = State::name;
  std::string name, type, value;
  for (const char c : datagram) {
    // Once the value has begun, = and : are ordinary characters, so "TIME=s:23:59:58" keeps
    // "23:59:58" whole.
    if (state != State::value && c == '=') {
      state = State::type;
    } else if (state != State::value && c == ':') {
      state = State::value;
    } else if (state == State::name) {
      if (c != ' ') name += c;
    } else {
      (state == State::type ? type : value) += c;
    }
  }
  type = trim(type);
  value = trim(value);
  // In "A=hello" the text lands in type; with no value it is moved there and the type becomes "s".
  // In "A=x:5" the unknown type x stays.
  if (!known_type_word(type)) {
    if (value.empty()) value.swap(type);
    if (type.empty()) type.assign(1, 's');
  }
  // Assigned only after the scan, so the datagram may be a view into one of these strings.
  str_name = std::move(name);
  str_type = std::move(type);
  str_value = std::move(value);
}

}  // namespace orv
