// Version texts such as "3.00" or "3.00.1234 Beta" and their 4-byte version records:
// build (14 bits), status (3 bits), number (7 bits), modification and correction (4 bits
// each), most significant byte first.
#pragma once

#include <string>
#include <string_view>

namespace orv {

struct VersionFields {
  int vnumber = 0;        // 0..99
  int vmodification = 0;  // 0..9
  int vcorrect = 0;       // 0..9
  int vstatus = 0;        // 0..7: none, Alpha, Beta, Pre-alpha, Idea, Released, Mature, none
  int vbuild = 0;         // 0..9999, 0 for none
};

// The method is lower-cased and stripped of blanks and tabs; "ver->bin" turns a version
// text into its record, and every other method (any cleaned length but 8 included) turns
// a record into its text. "" for an empty value, one over 255 bytes, or one not valid for
// the method.
std::string version_convert(std::string_view value, std::string_view method);

// The record of `fields`; a field outside its range is set to 0 first, in `fields` too.
std::string version_make(VersionFields& fields);

// The fields of a 4-byte record, taken from its bits unchecked; all 0 for any other length.
VersionFields version_load(std::string_view vver);

}  // namespace orv
