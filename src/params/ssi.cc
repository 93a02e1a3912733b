/*
 * Stores and reads typed elements packed end to end in one byte string behind a small header. A
 * put encodes the value, then appends it or swaps it for an existing element; both paths check the
 * limits before they change bytes, and afterwards bring the header into line. Elements differ in
 * size and there is no index, so finding one means walking from the header and adding up sizes.
 * The walk checks each element against the end of the data before reading it.
 */
#include "params/ssi.h"

#include <algorithm>
#include <optional>

#include "text/text.h"

namespace orv {
namespace {

constexpr std::size_t length_offset = 0;
constexpr std::size_t count_offset = 2;
constexpr std::size_t data_header = 4;   // flag, type code, 16-bit value length
constexpr std::size_t bare_element = 2;  // flag and type code only
constexpr char flag_data = 'D';
constexpr char flag_empty = 'U';
constexpr char text_type = 'S';
constexpr std::int32_t max_count = 32767;

// The caller must make sure that both bytes exist. Going through unsigned char keeps a low byte of
// 0x80 or more from spreading its sign, while the final cast makes FF FF read as -1.
std::int32_t get_i16(std::string_view s, std::size_t at) {
  const auto lo = static_cast<unsigned char>(s[at]);
  const auto hi = static_cast<unsigned char>(s[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void set_i16(std::string& s, std::size_t at, std::size_t v) {
  s[at] = static_cast<char>(v & 0xFFu);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFFu);
}

std::string i16_bytes(std::size_t v) {
  std::string out(2, '\0');
  set_i16(out, 0, v);
  return out;
}

// This value is stored as a bare "U" element without length or data. It depends on the type: "0"
// is data under S but the empty value under N.
std::string_view empty_value(char type) { return type == text_type ? "" : "0"; }

// The header's fields; 0 for a string shorter than the header.
std::int32_t length_field(std::string_view rec) {
  return rec.size() < ssi_header_size ? 0 : get_i16(rec, length_offset);
}

std::int32_t count_field(std::string_view rec) {
  return rec.size() < ssi_header_size ? 0 : get_i16(rec, count_offset);
}

// Where the elements end for reading: the length field, never beyond the string.
std::size_t read_end(std::string_view rec) {
  const std::int32_t field = length_field(rec);
  // A zero or negative length field yields no elements, even when more bytes follow the header.
  if (field <= 0) return 0;
  return std::min(static_cast<std::size_t>(field), rec.size());
}

std::int32_t count_of(std::string_view rec) { return std::max<std::int32_t>(count_field(rec), 0); }

// An element together with the bytes it occupies in the record, which a walk adds to its position
// to reach the next one.
struct Located {
  SsiElement element;
  std::size_t size;
};

// Gives nothing when part of the element lies at or beyond `end`. With 3 bytes left, "DS" and one
// length byte fail the 4-byte check, so the length is not read past the data.
std::optional<Located> element_at(std::string_view rec, std::size_t pos, std::size_t end) {
  if (pos < ssi_header_size || pos + bare_element > end) return std::nullopt;
  const char flag = rec[pos];
  const char type = rec[pos + 1];
  if (flag != flag_data) return Located{{flag, type, empty_value(type)}, bare_element};
  if (pos + data_header > end) return std::nullopt;
  const std::int32_t len = get_i16(rec, pos + 2);
  if (len < 0 || pos + data_header + static_cast<std::size_t>(len) > end) return std::nullopt;
  return Located{{flag, type, rec.substr(pos + data_header, static_cast<std::size_t>(len))},
                 data_header + static_cast<std::size_t>(len)};
}

// Offset of element `number` (1-based), or nothing when the record does not hold it.
std::optional<std::size_t> offset_of(std::string_view rec, std::int32_t number, std::size_t end) {
  std::size_t pos = ssi_header_size;
  for (std::int32_t i = 1; i < number; ++i) {
    const auto here = element_at(rec, pos, end);
    if (!here) return std::nullopt;
    pos += here->size;
  }
  // The loop has only stepped over the elements before the target, so the target itself still has
  // to be checked.
  if (!element_at(rec, pos, end)) return std::nullopt;
  return pos;
}

// Only the first character counts, in upper case: "s " gives 'S', and " s" gives a blank because
// just an all-blank text is refused.
std::optional<char> type_code(std::string_view ts) {
  const std::string code = ucase(ts);
  const auto last = code.find_last_not_of(' ');
  if (last == std::string::npos) return std::nullopt;
  return code[0];
}

// The value must already be within ssi_max_value, or its size would not fit the signed 16-bit
// length.
std::string encode_element(std::string_view value, char type) {
  if (value == empty_value(type)) return {flag_empty, type};
  std::string out{flag_data, type};
  out += i16_bytes(value.size());
  out += value;
  return out;
}

void warn_if_large(std::size_t measured, const MessageSink& warn) {
  if (measured >= ssi_warn_record && warn) warn(ssi_overflow_warning);
}

// The count is capped because one more than 32767 would read back as negative. The measure for the
// warning leaves out the 4 bytes before the value, so a 16379-byte value in an empty record
// measures exactly 16383 and warns.
SsiStatus append(std::string& rec, std::string_view value, const std::string& element,
                 const MessageSink& warn) {
  const std::int32_t count = count_of(rec);
  if (count >= max_count || rec.size() + element.size() > ssi_max_record) {
    return SsiStatus::record_too_long;
  }
  warn_if_large(rec.size() + value.size(), warn);
  rec += element;
  set_i16(rec, length_offset, rec.size());
  set_i16(rec, count_offset, static_cast<std::size_t>(count + 1));
  return SsiStatus::stored;
}

// The warning here measures the complete new record, unlike in append. Swapping the 7-byte element
// "abc" for the 6-byte "zz" in a 13-byte record gives 13 - 7 + 6 = 12. The count stays as it is.
SsiStatus replace(std::string& rec, std::int32_t number, const std::string& element,
                  const MessageSink& warn) {
  const auto pos = offset_of(rec, number, rec.size());
  if (!pos) return SsiStatus::no_such_element;
  const std::size_t old_size = element_at(rec, *pos, rec.size())->size;
  const std::size_t total = rec.size() - old_size + element.size();
  if (total > ssi_max_record) return SsiStatus::record_too_long;
  warn_if_large(total, warn);
  rec.replace(*pos, old_size, element);
  set_i16(rec, length_offset, rec.size());
  return SsiStatus::stored;
}

}  // namespace

SsiStatus ssiput(std::string& rec, std::string_view value, std::string_view ts, std::int32_t number,
                 const MessageSink& warn) {
  if (rec.size() < ssi_header_size) rec.assign(ssi_header_size, '\0');
  const auto type = type_code(ts);
  if (!type) return SsiStatus::no_type_code;
  // This has to come before encoding, which writes the size into two bytes.
  if (value.size() > ssi_max_value) return SsiStatus::value_too_long;
  const std::string element = encode_element(value, *type);
  if (number <= 0) return append(rec, value, element, warn);
  if (number > count_of(rec)) return SsiStatus::no_such_element;
  return replace(rec, number, element, warn);
}

// Stops at the count or at the first incomplete element, whichever comes first. The values view
// `rec`, which must outlive the result.
std::vector<SsiElement> ssi_elements(std::string_view rec) {
  std::vector<SsiElement> out;
  const std::size_t end = read_end(rec);
  const std::int32_t count = count_of(rec);
  std::size_t pos = ssi_header_size;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto here = element_at(rec, pos, end);
    if (!here) break;
    out.push_back(here->element);
    pos += here->size;
  }
  return out;
}

}  // namespace orv
