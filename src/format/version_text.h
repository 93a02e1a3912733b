// The text side of version records: reading a version text into fields and writing
// fields as text.
#pragma once

#include <string>
#include <string_view>

#include "format/version.h"

namespace orv {

// Reads a text such as "3.00", "3.00 beta" or "12.34.5678 mature" (any case). False when
// a field has too many digits, a digit follows the build, or a letter comes before the
// modification; `fields` is then unspecified.
bool parse_version_text(std::string_view text, VersionFields& fields);

// "number.modification correction[.build][ Status]", the build shown when 1..9999.
std::string version_text(const VersionFields& fields);

}  // namespace orv
