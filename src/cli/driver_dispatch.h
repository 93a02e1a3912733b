// The one operation of a run, and the message and status its Fault ends the run with.
#pragma once

#include <optional>

#include "cli/driver_state.h"
#include "ops/op_env.h"
#include "ops/status.h"
#include "term/console.h"

namespace orv {

// Runs the operation `state.action` names with the run's values in `env`. On success
// `state.result_record` holds the result record, the login and code are those the
// operation settled, the output name the one it wrote, and after an encode the new code
// is shown on `console` in yellow unless /Q is given. Otherwise the Fault, with the
// output name it names kept in `state.fileout`.
std::optional<Fault> dispatch(OpEnv& env, Console& console, RunState& state);

// The end that `fault` calls for, with the file names of `state`.
RunEnd failure_end(const Fault& fault, const RunState& state);

}  // namespace orv
