// The files of a run kept apart: the input, the output, the log, the report and the
// input-data file must be different files, checked before any of them is written or
// emptied; and an existing output is replaced only when the user says so.
#pragma once

#include <string>

#include "cli/driver_state.h"

namespace orv {

// The output the run will write as far as it is known before the operation: the name
// encode writes (the default container name for a blank one), decode's given output or
// else the name its container stores; "" for info and test, or when nothing tells.
std::string planned_output(const RunState& state);

// Ends the run when two of the run's files are one file: the same device and inode for
// files that exist, the same resolved path for names about to be created. The message
// names both roles and the file; the status is 2 when the output is one of them, else
// 64. `output` is the planned output ("" when none).
StepResult check_distinct(const RunState& state, const std::string& output);

// True when something stands at `path`, a symbolic link that leads nowhere included.
bool path_taken(const std::string& path);

}  // namespace orv
