// The first steps of a run: the command tail, the help request, the command, the file
// names and the keys read from the parsed tail, and the paths the keys name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/driver_state.h"
#include "cli/long_options.h"

namespace orv {

// The arguments joined by single blanks, without leading blanks (trailing ones kept).
std::string command_tail(const std::vector<std::string>& args);

// True for a tail of exactly "/help" or "/?", in any letter case.
bool is_help_request(std::string_view tail);

// One warning line for each thing the grammar stores from `tail` and the driver
// never reads: a key letter other than s, r, i, q, b, v ("Key /t is not used ..."), and
// a word past the two file names, which the grammar reads as key text.
std::vector<std::string> unused_warnings(std::string_view tail);

// Parses `state.tail`, adds what the long options set, and sets the command
// (default "e"), the file names, the six keys and the log, report and input-data paths;
// /B moves those three into `state.directory`. The usage error that ends the run when the
// long options cannot be taken.
StepResult read_command(RunState& state, const LongOptions& options);

// Marks "-" as the input file (every command) and as the output file (e and d) as the
// standard streams; without `names` (the names are still to come from the input-data
// file) neither is marked. Ends the run when standard input would carry more than one
// of the input file, the input-data file and the credentials file.
StepResult mark_streams(RunState& state, bool names);

// True when something of the run is read from standard input, so it cannot carry keys.
bool stdin_carries_data(const RunState& state);

}  // namespace orv
