#include "pack/pack_lines.h"

#include "format/number_text.h"

namespace orv {
namespace {

constexpr std::string_view line_end = "\r\n";

void put(std::string& text, std::string_view label, std::int64_t value) {
  text += label;
  append_num(text, value);
  text += line_end;
}

}  // namespace

void PackLines::add(std::string_view verb, std::int64_t i, std::int64_t compressed,
                    std::int64_t original, std::int64_t crcpack) {
  text_ += verb;
  text_ += " Pack";
  append_num(text_, i);
  text_ += ": Ok";
  text_ += line_end;
  put(text_, " --> SIZE_PACK_COMPRESS:", compressed);
  put(text_, " --> SIZE_PACK_ORIGINAL:", original);
  put(text_, " --> CRC_PACK          :", crcpack);
  ends_.push_back(text_.size());
}

}  // namespace orv
