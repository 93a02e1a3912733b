// Test helpers: a record's element texts as a list, a record built from a list, the
// header's fields, and reads of one element by number or one after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/ssi.h"

namespace orv {

inline std::vector<std::string> ssi_texts(std::string_view rec) {
  std::vector<std::string> out;
  for (const SsiElement& e : ssi_elements(rec)) out.emplace_back(e.value);
  return out;
}

// Every text appended as a text element, as a parameter file's lines are.
inline std::string ssi_record_of(const std::vector<std::string>& texts) {
  std::string rec;
  for (const std::string& t : texts) ssiput(rec, t, "S", 0);
  return rec;
}

// The record length and element count fields; 0 for a string shorter than the header.
std::int32_t ssigetlength(std::string_view rec);
std::int32_t ssigetsize(std::string_view rec);

// The position, within whatever record is read next, of the element a sequential read
// returns; ssi_cursor() is the one the reads share unless given another.
struct SsiCursor {
  std::size_t nextseek = ssi_header_size;
};
SsiCursor& ssi_cursor();

// number >= 1 reads that element; number <= 0 reads the element at the cursor and moves
// it on, back to the first after the last. The elements are those ssi_elements() finds;
// a missing one reads as value "" with type code "S".
void ssiget(std::string_view rec, std::string& value, std::string& ts, std::int32_t number,
            SsiCursor& cursor = ssi_cursor());

}  // namespace orv
