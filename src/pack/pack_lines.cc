#include "pack/pack_lines.h"

#include "format/number_text.h"

namespace orv {
namespace {

void put(std::string& line, std::string_view label, std::int64_t value) {
  line.assign(label);
  append_num(line, value);
}

}  // namespace

void PackLines::add(std::string_view verb, std::int64_t i, std::int64_t compressed,
                    std::int64_t original, std::int64_t crcpack) {
  if (lines_.size() < used_ + per_pack) lines_.resize(used_ + per_pack);
  std::string* line = lines_.data() + used_;
  line[0].assign(verb);
  line[0] += " Pack";
  append_num(line[0], i);
  line[0] += ": Ok";
  put(line[1], " --> SIZE_PACK_COMPRESS:", compressed);
  put(line[2], " --> SIZE_PACK_ORIGINAL:", original);
  put(line[3], " --> CRC_PACK          :", crcpack);
  used_ += per_pack;
}

}  // namespace orv
