// The input-data file (/I) and the credentials file (--credentials): authentication
// data, and for the input-data file the file names, read from a parameter file instead
// of being asked for. Either may be a pipe, a FIFO, process substitution or "-"
// (standard input).
#pragma once

#include "cli/driver_state.h"
#include "term/console.h"

namespace orv {

// Ends the run when "-" names the input-data or the credentials file and standard input
// is a terminal: what would be typed there is echoed, a password among it.
StepResult stdin_params_end(const RunState& state, bool stdin_terminal);

// Fills the credentials, the description and both file names from the file, replacing
// the names of the command line. The texts come in as code page 866 (a character it
// lacks ends the run); the names stay as the file gives them. Nothing else is checked.
StepResult read_input_data(Console& console, RunState& state);

// Fills the credentials code, login, password and (encode) the description from the
// credentials file; the file names stay as they are. A regular file that others than
// its owner may read is used, with a warning line on `warnings`.
StepResult read_credentials(Console& console, Console& warnings, RunState& state);

}  // namespace orv
