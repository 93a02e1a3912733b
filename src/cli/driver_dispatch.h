// The one operation of a run, and the message and status its failure flag ends it with.
#pragma once

#include "cli/driver_state.h"
#include "ops/op_context.h"

namespace orv {

// Calls the operation `state.orv_action` names with the run's variables. After a
// successful encode the new code is shown in yellow unless /Q is given.
void dispatch(OpContext& ctx, RunState& state);

// The end that `state.retf` calls for, with the file names as the operation left them;
// nothing when the operation succeeded.
StepResult failure_end(const OpContext& ctx, const RunState& state);

}  // namespace orv
