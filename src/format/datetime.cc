/*
 * Converts clock text to 16-bit packed words and back, and rearranges dates to put the day first.
 * The two public functions pick the conversion by the lower-cased mode word. Packing cuts fields
 * at fixed character positions, without looking at the separators, and adds them up by weight;
 * unpacking takes the word apart with remainders and divisions by the same weights.
 */
#include "format/datetime.h"

#include <cstdint>
#include <string>

#include "format/decimal_value.h"
#include "text/text.h"

namespace orv {
namespace {

// The weights leave 5 bits for the day, 4 for the month and 7 for the year; in the time word, 5
// for half seconds, 6 for minutes and 5 for hours.
constexpr std::int64_t base_year = 1980;
constexpr std::int64_t year_step = 512;
constexpr std::int64_t month_step = 32;
constexpr std::int64_t hour_step = 2048;
constexpr std::int64_t minute_step = 32;
constexpr int word_mask = 0xFFFF;

// Characters `from`..`to` of `s`, counted from 1, cut to what `s` has.
std::string_view chars(std::string_view s, std::size_t from, std::size_t to) {
  // substr throws for a start beyond the end, so a field the text does not reach is empty.
  if (from > s.size()) return {};
  return s.substr(from - 1, to - from + 1);
}

std::string_view chars_from(std::string_view s, std::size_t from) {
  return from > s.size() ? std::string_view{} : s.substr(from - 1);
}

// The 16-bit word as its two bytes, high byte first.
std::string word_bytes(std::int64_t word) {
  // The unsigned conversion wraps negative words: 01-01-1979 gives -479, kept as 0xFE21.
  const auto w = static_cast<std::uint32_t>(word) & word_mask;
  return {static_cast<char>(w >> 8), static_cast<char>(w & 0xFFu)};
}

// Needs at least two bytes; both callers test the length first.
std::uint32_t bytes_word(std::string_view packed) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(packed[0])) << 8) |
         static_cast<unsigned char>(packed[1]);
}

std::string two_digits(std::uint32_t n) { return format_euro(2, std::to_string(n)); }

std::string pack_date(std::string_view fd) {
  const std::int64_t year = decimal_value(chars(fd, 7, 10));
  const std::int64_t month = decimal_value(chars(fd, 1, 2));
  const std::int64_t day = decimal_value(chars(fd, 4, 5));
  return word_bytes((year - base_year) * year_step + month * month_step + day);
}

std::string unpack_date(std::string_view packed) {
  if (packed.size() < 2) return "";
  const std::uint32_t w = bytes_word(packed);
  // For 0x339F (13215) the day is 31, the month 415 / 32 = 12 and the year 25 + 1980 = 2005.
  const std::uint32_t day = w % month_step;
  const std::uint32_t month = (w % year_step) / month_step;
  const std::uint32_t year = w / year_step + base_year;
  return two_digits(day) + "." + two_digits(month) + "." + std::to_string(year);
}

// Day first; `year_from` picks the four-digit (7) or two-digit (9) year.
std::string reorder_date(std::string_view fd, std::size_t year_from) {
  std::string out(chars(fd, 4, 5));
  out += ".";
  out += chars(fd, 1, 2);
  out += ".";
  out += chars_from(fd, year_from);
  // Only an empty input leaves all three parts empty.
  return out == ".." ? "" : out;
}

std::string pack_time(std::string_view ft) {
  const std::int64_t hours = decimal_value(chars(ft, 1, 2));
  const std::int64_t minutes = decimal_value(chars(ft, 4, 5));
  const std::int64_t seconds = decimal_value(chars(ft, 7, 8));
  // Halving drops an odd second: 7 is stored as 3 and comes back as 6.
  return word_bytes(hours * hour_step + minutes * minute_step + seconds / 2);
}

std::string unpack_time(std::string_view packed) {
  if (packed.size() < 2) return "";
  const std::uint32_t w = bytes_word(packed);
  return two_digits(w / hour_step) + ":" + two_digits((w % hour_step) / minute_step) + ":" +
         two_digits((w % minute_step) * 2);
}

}  // namespace

std::string format_date(std::string_view fd, std::string_view dword) {
  const std::string mode = lcase(dword);
  if (mode == "fat") return pack_date(fd);
  if (mode == "refat") return unpack_date(fd);
  if (mode == "date") return reorder_date(fd, 7);
  return reorder_date(fd, 9);
}

std::string format_time(std::string_view ft, std::string_view tword) {
  const std::string mode = lcase(tword);
  if (mode == "fat") return pack_time(ft);
  if (mode == "refat") return unpack_time(ft);
  return "";
}

}  // namespace orv
