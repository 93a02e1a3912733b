/*
 * Writes the usage text to the console line by line from two constant tables. The first page is a
 * blank line, the banner and the version, then usage_lines; note_lines follow once a key has come.
 */
#include "ui/help_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "text/product.h"

namespace orv {
namespace {

// Everything of the first page after the banner and the version line.
constexpr std::array<std::string_view, 21> usage_lines = {
    "",
    "SYNOPSIS:",
    "          orv [command] [file_in [file_out]] [/keys]",
    "",
    "  Commands:",
    "          E - Encode file_in into file_out",
    "          D - Decode file_in into file_out",
    "          I - Show information about file_in",
    "          T - Check file_in for errors",
    "",
    "  File_in - Source file",
    "  File_out - Destination file",
    "",
    "  Keys: ",
    "          /S file   - Create log-file",
    "          /R file   - Create report-file",
    "          /I file   - Use input-data file",
    "                      Report file of previous can be used as input-date file",
    "          /Q        - Suppress VLSI code output on screen",
    "          /B        - Use base directory for log-files",
    "          /V        - Do not update VLSI",
};

// The size must follow the text: a count too large compiles and prints extra blank lines, one too
// small does not compile.
constexpr std::array<std::string_view, 5> note_lines = {
    "",
    "NOTE:",
    "    input-date file contents authenication data such as login, password, ",
    "    VLSI code etc.",
    "    When /I key is skipped user will be asked for them.",
};

template <std::size_t N>
void print_lines(Console& console, const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) console.print_line(line);
}

}  // namespace

void video_help(Console& console, KeySource* keys) {
  console.print_line("");
  console.print_line(product_banner);
  console.print_line(std::string("Version: ") + std::string(product_version));
  // With the three lines above, these 21 make 24, which leaves the bottom row of a 25-row screen
  // for the cursor. One more line would scroll the page before the wait.
  print_lines(console, usage_lines);
  // An empty string means the wait was broken; an extended key such as F1 is not empty and goes on
  // to the notes.
  if (keys != nullptr && keys->read_key().empty()) return;
  print_lines(console, note_lines);
}

}  // namespace orv
