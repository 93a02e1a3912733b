// The input-data file (/I): authentication data and file names read from a parameter
// file instead of being asked for.
#pragma once

#include "cli/driver_state.h"
#include "term/console.h"

namespace orv {

// Fills the credentials, the description and both file names from the file, replacing
// the names of the command line. The texts come in as code page 866 (a character it
// lacks ends the run); the names stay as the file gives them. Nothing else is checked.
StepResult read_input_data(Console& console, RunState& state);

}  // namespace orv
