// Test helpers: a record's element texts as a list, and a record built from a list.
#pragma once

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

}  // namespace orv
