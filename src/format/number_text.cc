#include "format/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace orv {
namespace {

constexpr int significant_digits = 7;
// Enough for every digit of the exact decimal value of a float.
constexpr int exact_precision = 120;
constexpr std::size_t text_room = exact_precision + 16;

// A positive value as decimal digits d1 d2 ... (no trailing zeros) times 10^exponent,
// where exponent is the power of ten of d1.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal exact_decimal(float magnitude) {
  char buf[text_room];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(magnitude),
                                 std::chars_format::scientific, exact_precision);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = text.find('e');
  Decimal d;
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  d.exponent);
  return d;
}

// Keeps the first 7 digits, rounding halves up, and drops trailing zeros.
void round_to_significant(Decimal& d) {
  const bool up = d.digits.size() > significant_digits && d.digits[significant_digits] >= '5';
  if (d.digits.size() > significant_digits) d.digits.resize(significant_digits);
  if (up) {
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exponent;
    } else {
      ++d.digits[i - 1];
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// Whole numbers up to 7 digits, and fractions whose digits fit in 7 places after the point.
bool fits_fixed(const Decimal& d) {
  if (d.exponent >= 0) return d.exponent < significant_digits;
  return -d.exponent - 1 + static_cast<int>(d.digits.size()) <= significant_digits;
}

std::string fixed_form(const Decimal& d) {
  if (d.exponent < 0) {
    return "." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const auto whole = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= whole) return d.digits + std::string(whole - d.digits.size(), '0');
  return d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

std::string exponent_form(const Decimal& d) {
  std::string out = d.digits.substr(0, 1);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  const int e = std::abs(d.exponent);
  out += d.exponent < 0 ? "E-" : "E+";
  if (e < 10) out += '0';
  return out + std::to_string(e);
}

}  // namespace

std::string number_text(float value) {
  const std::string sign = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return sign + "Inf";
  if (value == 0.0f) return " 0";
  Decimal d = exact_decimal(std::fabs(value));
  round_to_significant(d);
  return sign + (fits_fixed(d) ? fixed_form(d) : exponent_form(d));
}

std::string number_text(double value) {
  // Halfway between the largest single and the next power of two: from here on a
  // conversion to single would give an infinity.
  constexpr double overflow = 0x1.ffffffp+127;
  if (std::isfinite(value) && std::fabs(value) >= overflow) {
    const float inf = std::numeric_limits<float>::infinity();
    return number_text(value > 0 ? inf : -inf);
  }
  return number_text(static_cast<float>(value));
}

namespace {

constexpr std::int64_t fixed_form_limit = 10'000'000;

}  // namespace

std::string num(std::int64_t value) {
  std::string out;
  append_num(out, value);
  return out;
}

void append_num(std::string& out, std::int64_t value) {
  // Below the exponent form a whole number is its sign or a blank, then its digits.
  if (value <= -fixed_form_limit || value >= fixed_form_limit) {
    out += number_text(static_cast<double>(value));
    return;
  }
  out += value < 0 ? '-' : ' ';
  char digits[16];
  const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  out.append(digits, end);
}

}  // namespace orv
