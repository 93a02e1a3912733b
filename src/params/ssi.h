// The parameter record: one byte string with a 4-byte header (record length, element
// count, both signed 16-bit little-endian) followed by typed elements, stored by number
// and read as the list of its elements. A store that can be refused says why with an
// SsiStatus (or false, the record then unchanged); lookups give "" for what is absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Receives the record layer's warnings; an empty sink drops them.
using MessageSink = std::function<void(std::string_view)>;

inline constexpr std::size_t ssi_header_size = 4;
inline constexpr std::size_t ssi_max_value = 16379;   // value bytes one element can hold
inline constexpr std::size_t ssi_max_record = 32767;  // what the record length field can hold
inline constexpr std::size_t ssi_warn_record = 16383;
inline constexpr std::string_view ssi_overflow_warning = "Overflow. SSIPut (SSI 2.00)";

enum class SsiStatus {
  stored,
  no_such_element,  // replacing an element number above the count: record unchanged
  value_too_long,   // the value exceeds ssi_max_value: record unchanged
  record_too_long,  // the record would exceed ssi_max_record: record unchanged
  no_type_code,     // an empty or all-blank type text: record unchanged
};

// number <= 0 appends; 1..count replaces in place; above the count changes nothing.
// A string shorter than the header is first made an empty record in `rec`.
SsiStatus ssiput(std::string& rec, std::string_view value, std::string_view ts, std::int32_t number,
                 const MessageSink& warn = {});

// One element as found by walking a record; `value` views the record (or a literal for
// an element flagged "U"), so it lives as long as the record string does.
struct SsiElement {
  char flag;
  char type;
  std::string_view value;
};

// Every complete element of `rec` in order, up to its element count; a truncated
// element at the end is left out.
std::vector<SsiElement> ssi_elements(std::string_view rec);

}  // namespace orv
