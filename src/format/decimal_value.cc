/*
 * Reads signed digit text in one pass from the left, with no failure result.
 */
#include "format/decimal_value.h"

namespace orv {
namespace {

constexpr std::int64_t saturation = 1'000'000'000'000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::int64_t decimal_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t total = 0;
  for (; i < text.size(); ++i) {
    if (is_blank(text[i])) continue;
    if (text[i] < '0' || text[i] > '9') break;
    // Later digits are passed over once the total reaches 10^12, so it stays below 10^13 and
    // cannot overflow.
    if (total < saturation) total = total * 10 + (text[i] - '0');
  }
  return negative ? -total : total;
}

}  // namespace orv
