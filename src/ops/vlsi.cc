/*
 * Builds and reads the 32-character code and derives the RAND and key used with it. vlsi_make and
 * vlsi_load share one fixed layout: login at 0-3, password hex digits at 4, 5, 19 and 31, RAND at
 * 20-21, markers at 14 and 23. A position changed in one must change in the other.
 */
#include "ops/vlsi.h"

#include <cmath>

#include "format/binfield.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr int filler_groups = 6;
constexpr double filler_scale = 99.0;
constexpr double letter_scale = 5.0;
constexpr int letter_base = 10;  // hexadecimal A
constexpr double rand_scale = 99.0;
constexpr std::string_view hex_digits = "0123456789ABCDEF";

// Nearest whole number, halves to the even one.
int round_even(double x) { return static_cast<int>(std::nearbyint(x)); }

std::string padded(std::int64_t value, int width) {
  return format_euro(width, std::to_string(value));
}

// Keeps the low 16 bits, highest digit first: 6699 gives "1A2B".
std::string hex4(std::int64_t value) {
  std::string s;
  for (int shift = 12; shift >= 0; shift -= 4) {
    s.push_back(hex_digits[static_cast<std::size_t>((value >> shift) & 0xF)]);
  }
  return s;
}

// The leading decimal digits of `text` (blanks before them skipped); 0 when none.
std::int64_t decimal_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
  return v;
}

}  // namespace

void vlsi_make(std::int64_t login, std::int64_t password, std::int64_t rand, std::string& vlsi,
               RandomSource& rnd) {
  const std::string login_field = padded(login % vlsi_login_modulus, 4);
  std::string filler;
  // Six two-digit groups make 12 characters, spent below as 6, 2 and 4. They are drawn before the
  // letters, so reordering the draws changes the code a scripted source yields.
  for (int i = 0; i < filler_groups; ++i)
    filler += padded(round_even(rnd.next() * filler_scale), 2);
  // A draw from 0 to 1 gives index 10 to 15, A to F: 0.5 scales to 2.5, rounds to 2 and picks C.
  const char letter1 =
      hex_digits[static_cast<std::size_t>(round_even(rnd.next() * letter_scale) + letter_base)];
  const char letter2 =
      hex_digits[static_cast<std::size_t>(round_even(rnd.next() * letter_scale) + letter_base)];
  const std::string pw = hex4(password);
  vlsi = login_field + pw.substr(0, 2) + " " + filler.substr(0, 6) + " VL" + filler.substr(6, 2) +
         letter1 + pw[2] + padded(rand, 2) + letter2 + "-QC " + filler.substr(8, 4) + pw[3];
}

bool vlsi_load(std::int64_t& login, std::int64_t& password, std::int64_t& rand, std::string& vlsi) {
  // Cleared first so that the early returns leave zeros.
  login = password = rand = 0;
  vlsi = ucase(trim(vlsi));
  const std::string_view code = vlsi;
  // The size is tested first because substr throws when its start is past the end.
  if (code.size() < 16 || code.substr(14, 2) != "VL") return false;
  if (code.size() < 26 || code.substr(23, 3) != "-QC") return false;
  if (code.size() != vlsi_length) return false;
  login = decimal_value(code.substr(0, 4));
  const std::string pw{code[4], code[5], code[19], code[31]};
  password = hex_value(pw);
  rand = decimal_value(code.substr(20, 2));
  return true;
}

bool code_rand(std::string_view vlsi, RandomSource& rnd, std::int64_t& rand) {
  if (vlsi.size() != vlsi_length) {
    // Rounds down, unlike the filler: 0.5 gives 49.5, so 49.
    rand = static_cast<std::int64_t>(std::floor(rnd.next() * rand_scale));
    return true;
  }
  // vlsi_load rewrites its argument. A 32-character code with outer blanks gets shorter there and
  // is rejected.
  std::string copy(vlsi);
  std::int64_t login = 0;
  std::int64_t password = 0;
  return vlsi_load(login, password, rand, copy);
}

std::int64_t working_key(std::int64_t passcrc, std::int64_t rand) {
  // With RAND 40, a CRC of 100 gives 60, while 10 would give -30 and so yields 50.
  const std::int64_t key = passcrc - rand;
  return key < 0 ? passcrc + rand : key;
}

}  // namespace orv
