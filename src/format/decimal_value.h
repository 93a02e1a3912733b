// The whole-number reading of a short decimal text such as a clock field ("07", "2024").
#pragma once

#include <cstdint>
#include <string_view>

namespace orv {

// Blanks and tabs are skipped anywhere, an optional sign may lead, and reading stops at
// the first other character; no digits give 0. The value saturates far beyond any date.
std::int64_t decimal_value(std::string_view text);

}  // namespace orv
