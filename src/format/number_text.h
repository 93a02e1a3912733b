// The one text form of numbers in every log and console line: the value as a
// single-precision number shows it, with a blank before values of zero or more and "-"
// before negative ones, at most 7 significant digits and no fraction for whole numbers
// (" 0", "-5", " 9999999"). From 10,000,000 on, and for fractions that would need more
// than 7 digit places, the exponent form is written (" 1E+07", " 1.073725E+09",
// " 3.333333E-02"); fractions below 1 have no leading zero (" .5", "-.25").
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

namespace orv {

// Rounded to 7 significant digits from the exact value, halves away from zero. NaN and
// infinities, which no count or size becomes, are written " NaN", " Inf" and "-Inf".
std::string number_text(float value);

// The value is first rounded to single precision (nearest, halves to even); a magnitude
// beyond the single range becomes an infinity.
std::string number_text(double value);

// Sizes and counts stay exact integers in memory; only their text is rounded.
template <std::integral T>
requires(!std::same_as<T, bool>) std::string number_text(T value) {
  return number_text(static_cast<float>(value));
}

// A whole number in that form, quickly for the values below the exponent form (" 5",
// "-5", " 1.073725E+09"): the pack loops write several per pack.
std::string num(std::int64_t value);
// The same appended to `out`.
void append_num(std::string& out, std::int64_t value);

}  // namespace orv
