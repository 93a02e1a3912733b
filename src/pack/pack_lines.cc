/*
 * Appends each pack's log lines to one growing text and notes where they end, so that text() can
 * cut it after a given pack.
 */
#include "pack/pack_lines.h"

#include "format/number_text.h"
#include "io/log_sink.h"

namespace orv {
namespace {

void put(std::string& text, std::string_view label, std::int64_t value) {
  text += label;
  append_num(text, value);
  text += log_line_end;
}

}  // namespace

void PackLines::add(std::string_view verb, std::int64_t i, std::int64_t compressed,
                    std::int64_t original, std::int64_t crcpack) {
  text_ += verb;
  text_ += " Pack";
  append_num(text_, i);
  text_ += ": Ok";
  text_ += log_line_end;
  put(text_, " --> SIZE_PACK_COMPRESS:", compressed);
  put(text_, " --> SIZE_PACK_ORIGINAL:", original);
  put(text_, " --> CRC_PACK          :", crcpack);
  // Taken after the fourth line: ends_[0] is the length of the first pack's lines alone.
  ends_.push_back(text_.size());
}

}  // namespace orv
