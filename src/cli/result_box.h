// The framed result box shown at the end of a run that writes no report file.
#pragma once

#include <string>
#include <string_view>

#include "term/console.h"

namespace orv {

// The box for the result record `record` and the login as the operation left it,
// one line a row in the current colours; the password row always shows 16 asterisks.
void print_result_box(Console& console, std::string_view record, const std::string& login);

// The new credentials code in yellow between two empty lines: "   VLSI: " + `vlsi`.
void show_vlsi(Console& console, const std::string& vlsi);

}  // namespace orv
