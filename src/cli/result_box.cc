/*
 * Prints a run's result as a framed box of 13 lines and, separately, a credentials code in colour.
 * print_result_box fixes the order of the rows and looks most values up by name in the record,
 * while the login comes from its own argument and the password row from a constant. Rows are
 * closed on the left only, so a long value is not clipped to fit.
 */
#include "cli/result_box.h"

#include "params/named_parameters.h"

namespace orv {
namespace {

constexpr std::string_view file_frame =
    "+-----------+----------------------- File information -------------------------+";
constexpr std::string_view authentic_frame =
    "+-----------+--------------------- Authentic information ----------------------+";
constexpr std::string_view closing_frame =
    "+-----------+------------------------------------------------------------------+";
static_assert(file_frame.size() == 80 && authentic_frame.size() == 80 && closing_frame.size() == 80,
              "the frame lines span the screen");

constexpr std::string_view password_shown = "****************";
constexpr int normal_fg = 7;
constexpr int normal_bg = 0;
constexpr int code_fg = 14;

void row(Console& console, std::string_view label, std::string_view value) {
  console.print_line(std::string(label) + std::string(value));
}

void record_row(Console& console, std::string_view record, std::string_view label,
                std::string_view name) {
  // A name the record lacks gives an empty value, so its label still prints and the box keeps its
  // 13 lines.
  row(console, label, parameter_value(record, name));
}

// The record holds file names as the system knows them, and the box shows them so.
void name_row(Console& console, std::string_view record, std::string_view label,
              std::string_view name) {
  console.print_outside_line(std::string(label) + parameter_value(record, name));
}

}  // namespace

void print_result_box(Console& console, std::string_view record, const std::string& login) {
  console.print_line("");
  console.print_line(file_frame);
  name_row(console, record, "|FILE_ENCODE: ", "FILE_ENCODE");
  name_row(console, record, "|FILE_DECODE: ", "FILE_DECODE");
  record_row(console, record, "|DESCRIPTION: ", "DESCRIPTION");
  record_row(console, record, "|TIME       : ", "TIME");
  record_row(console, record, "|DATE       : ", "DATE");
  console.print_line(authentic_frame);
  record_row(console, record, "|VLSI       : ", "VLSI");
  row(console, "|LOGIN      : ", login);
  row(console, "|PASSWORD   : ", password_shown);
  console.print_line(closing_frame);
  console.print_line("");
}

void show_vlsi(Console& console, const std::string& vlsi) {
  console.color(code_fg, normal_bg);
  console.print_line("");
  console.print_line("   VLSI: " + vlsi);
  console.print_line("");
  // Colours are set to 7 on 0 rather than put back to what they were, so a caller that had others
  // must set them again.
  console.color(normal_fg, normal_bg);
}

}  // namespace orv
