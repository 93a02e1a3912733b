// The end of a successful run: the report file, or the result box on the screen.
#pragma once

#include "cli/driver_state.h"
#include "params/cfg_text.h"
#include "term/console.h"

namespace orv {

// Before an encode: a report file that cannot be written ends the run now, since after
// the encode its failure would leave a container whose new code nobody has seen.
StepResult check_report_target(const RunState& state);

// Writes the result record to the report file when one is named, else shows the box.
StepResult show_result(Console& console, RunState& state, const CfgStamp& stamp);

}  // namespace orv
