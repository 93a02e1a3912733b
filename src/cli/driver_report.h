// The end of a successful run: the report file, or the result box on the screen.
#pragma once

#include "cli/driver_state.h"
#include "params/cfg_text.h"
#include "term/console.h"

namespace orv {

// Before the operation: a report file that cannot be written ends the run now, rather
// than after an encode has made a code nobody has seen, or a decode has replaced a file.
StepResult check_report_target(const RunState& state);

// Writes the result record to the report file when one is named, else shows the box.
StepResult show_result(Console& console, RunState& state, const CfgStamp& stamp);

}  // namespace orv
