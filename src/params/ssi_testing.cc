/*
 * Reads single elements back for the tests, by number or one after another. It takes the element
 * list from ssi_elements and adds a cursor holding the byte offset of the next sequential read.
 * That offset carries over from call to call and from record to record.
 */
#include "params/ssi_testing.h"

#include <algorithm>

namespace orv {
namespace {

constexpr std::size_t length_offset = 0;
constexpr std::size_t count_offset = 2;
constexpr std::size_t data_header = 4;   // flag, type code, 16-bit value length
constexpr std::size_t bare_element = 2;  // flag and type code only
constexpr char flag_data = 'D';

std::int32_t header_field(std::string_view rec, std::size_t at) {
  if (rec.size() < ssi_header_size) return 0;
  const auto lo = static_cast<unsigned char>(rec[at]);
  const auto hi = static_cast<unsigned char>(rec[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// Must agree with the sizes the record layer steps by, or the cursor would fall between two
// elements.
std::size_t stored_size(const SsiElement& e) {
  return e.flag == flag_data ? data_header + e.value.size() : bare_element;
}

void give(const SsiElement& e, std::string& value, std::string& ts) {
  value.assign(e.value);
  ts.assign(1, e.type);
}

void give_missing(std::string& value, std::string& ts) {
  value.clear();
  ts = "S";
}

}  // namespace

std::int32_t ssigetlength(std::string_view rec) { return header_field(rec, length_offset); }

std::int32_t ssigetsize(std::string_view rec) { return header_field(rec, count_offset); }

// One instance for the whole program, so a test that needs a known start has to reset it.
SsiCursor& ssi_cursor() {
  static SsiCursor shared;
  return shared;
}

void ssiget(std::string_view rec, std::string& value, std::string& ts, std::int32_t number,
            SsiCursor& cursor) {
  const std::vector<SsiElement> elements = ssi_elements(rec);
  const std::int32_t length = ssigetlength(rec);
  const std::size_t end = length <= 0 ? 0 : std::min(static_cast<std::size_t>(length), rec.size());
  // An offset left by a longer record may lie beyond this one, so reading restarts at the first
  // element.
  if (cursor.nextseek >= end) cursor.nextseek = ssi_header_size;
  if (number >= 1) {
    // A read by number restarts the sequence, even when the element is missing.
    cursor.nextseek = ssi_header_size;
    if (static_cast<std::size_t>(number) > elements.size()) return give_missing(value, ts);
    return give(elements[static_cast<std::size_t>(number) - 1], value, ts);
  }
  std::size_t pos = ssi_header_size;
  for (const SsiElement& e : elements) {
    // Only an offset at the exact start of an element matches. An offset inside one falls through
    // the loop, gives the missing answer and resets the cursor.
    if (pos == cursor.nextseek) {
      give(e, value, ts);
      cursor.nextseek += stored_size(e);
      if (cursor.nextseek >= end) cursor.nextseek = ssi_header_size;
      return;
    }
    pos += stored_size(e);
  }
  cursor.nextseek = ssi_header_size;
  give_missing(value, ts);
}

}  // namespace orv
