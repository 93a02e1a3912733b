/*
 * Turns each byte into two, high digit first, and back, with tcd04() walking the string in the
 * direction the mode selects. Encoding adds 15 times a random multiplier to a digit and decoding
 * takes the remainder by 15, so the random part drops out. Digits 0 and 15 would share remainder
 * 0; they stay apart because 0 is always coded as a plain zero byte.
 */
#include "codec/tcd04.h"

#include <cmath>

#include "text/text.h"

namespace orv {
namespace {

constexpr int nibble_base = 15;
constexpr int draw_scale = 16;
constexpr int max_multiplier = 16;

char code_nibble(int nibble, RandomSource& rnd) {
  const int multiplier = tcd04_multiplier(rnd.next());
  // The largest sum is 15 × 16 + 15 = 255, so it fits a byte.
  return static_cast<char>(nibble == 0 ? 0 : nibble_base * multiplier + nibble);
}

int decode_nibble(char coded) {
  const int v = static_cast<unsigned char>(coded);
  const int rest = v % nibble_base;
  return (rest == 0 && v > 0) ? nibble_base : rest;
}

}  // namespace

int tcd04_multiplier(double draw) {
  const double scaled = draw * draw_scale;
  // Written as a negation so that NaN gives 0 too.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= max_multiplier) return max_multiplier;
  const double floor = std::floor(scaled);
  const double fraction = scaled - floor;
  auto whole = static_cast<int>(floor);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

std::string tcd04c(std::string_view cod, RandomSource& rnd) {
  if (cod.empty()) return {};
  const int v = static_cast<unsigned char>(cod[0]);
  std::string out;
  out += code_nibble(v >> 4, rnd);
  out += code_nibble(v & 0x0F, rnd);
  return out;
}

std::string tcd04d(std::string_view cod) {
  if (cod.size() < 2) return {};
  return std::string(1, static_cast<char>((decode_nibble(cod[0]) << 4) | decode_nibble(cod[1])));
}

std::string tcd04_mode(std::string_view modetype) {
  std::string mode;
  for (const char c : lcase(modetype)) {
    if (c != ' ' && c != '\t') mode += c;
  }
  return mode;
}

std::string tcd04(std::string_view value, std::string_view modetype, RandomSource& rnd) {
  std::string out;
  if (tcd04_mode(modetype) == tcd04_decode_mode) {
    // Comparing i + 1 avoids unsigned wrap-around when the value is empty.
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) out += tcd04d(value.substr(i, 2));
  } else {
    for (std::size_t i = 0; i < value.size(); ++i) out += tcd04c(value.substr(i, 1), rnd);
  }
  return out;
}

}  // namespace orv
