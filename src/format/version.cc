/*
 * Converts between version texts and four-byte records, with the fields of VersionFields as the
 * step between them. In one direction parse_version_text fills the fields and version_make packs
 * them; in the other version_load unpacks them and version_text writes them out. version_convert
 * chooses the direction and turns away values of unsuitable length before either path starts.
 */
#include "format/version.h"

#include <array>
#include <cstdint>

#include "format/version_text.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr std::size_t max_value_length = 255;
constexpr std::size_t record_size = 4;
// The build is split: its upper 8 bits fill byte 0 and its lower 6 sit above two status bits in
// byte 1. Build 9999 gives 156 and a remainder of 15, stored as 15 * 4 = 60 plus the status bits.
constexpr int build_low_bits = 64;
constexpr int status_low_mask = 3;
// The third status bit does not fit beside the build and travels as the top bit of the number
// byte, which is free because the number stays below 128.
constexpr int status_high_bit = 4;
constexpr unsigned number_status_flag = 128;
constexpr unsigned number_mask = 127;
constexpr unsigned nibble = 16;

struct Range {
  int VersionFields::*field;
  int max;
};
constexpr std::array<Range, 5> ranges{{
    {&VersionFields::vnumber, 99},
    {&VersionFields::vmodification, 9},
    {&VersionFields::vcorrect, 9},
    {&VersionFields::vstatus, 7},
    {&VersionFields::vbuild, 9999},
}};

// Going through unsigned char keeps bytes from 128 up positive where char is signed; the divisions
// and masks in version_load rely on that.
unsigned byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The method lower-cased and without blanks and tabs.
std::string clean_method(std::string_view method) {
  std::string out;
  for (char c : lcase(method)) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

}  // namespace

std::string version_make(VersionFields& fields) {
  // Must run before the packing: a value above its maximum could spill into the bits of a
  // neighbouring field, and a negative one would become huge as unsigned.
  for (const Range& r : ranges) {
    int& v = fields.*(r.field);
    if (v < 0 || v > r.max) v = 0;
  }
  const auto build = static_cast<unsigned>(fields.vbuild);
  const auto status = static_cast<unsigned>(fields.vstatus);
  const unsigned number = static_cast<unsigned>(fields.vnumber) +
                          ((status & status_high_bit) != 0 ? number_status_flag : 0);
  return {static_cast<char>(build / build_low_bits),
          static_cast<char>((build % build_low_bits) * 4 + (status & status_low_mask)),
          static_cast<char>(number),
          static_cast<char>(static_cast<unsigned>(fields.vmodification) * nibble +
                            static_cast<unsigned>(fields.vcorrect))};
}

VersionFields version_load(std::string_view vver) {
  VersionFields f;
  if (vver.size() != record_size) return f;
  f.vbuild = static_cast<int>(byte_at(vver, 0) * build_low_bits + byte_at(vver, 1) / 4);
  f.vstatus =
      static_cast<int>((byte_at(vver, 1) & status_low_mask) +
                       ((byte_at(vver, 2) & number_status_flag) != 0 ? status_high_bit : 0));
  f.vnumber = static_cast<int>(byte_at(vver, 2) & number_mask);
  f.vcorrect = static_cast<int>(byte_at(vver, 3) % nibble);
  f.vmodification = static_cast<int>(byte_at(vver, 3) / nibble);
  return f;
}

std::string version_convert(std::string_view value, std::string_view method) {
  if (value.empty() || value.size() > max_value_length) return "";
  if (clean_method(method) == "ver->bin") {
    VersionFields fields;
    if (!parse_version_text(value, fields)) return "";
    return version_make(fields);
  }
  // version_load answers a wrong length with all zeros, which would come out as "0.00", so the
  // length is checked here first.
  if (value.size() != record_size) return "";
  return version_text(version_load(value));
}

}  // namespace orv
