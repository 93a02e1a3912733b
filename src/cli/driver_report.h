// The end of a successful run: the report file, or the result box on the screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver_state.h"
#include "params/cfg_text.h"
#include "term/console.h"

namespace orv {

// Before the operation: a report file that cannot be written ends the run now, rather
// than after an encode has made a code nobody has seen, or a decode has replaced a file.
StepResult check_report_target(const RunState& state);

// The same for the salvage map: a map that cannot be put in place ends the run before
// an output is replaced.
StepResult check_salvage_map_target(const RunState& state);
// "Salvage map `path` cannot be written: why".
std::string salvage_map_denied(const std::string& path, const std::string& why);

// The values of `record` made fit for a report line that a terminal may show: each CR
// and LF turned into a blank, since a report line cannot carry them, and every other
// control byte in caret form, as the log writes it. Returns the names of the values
// whose line breaks were blanked, in record order.
std::vector<std::string> one_line_values(std::string& record);

// Puts a report's whole text at `path` through a temporary file, so a failed write leaves
// the old report; `why` gets the reason when the file is refused, was changed meanwhile,
// or could not be opened or written (the system's message).
// `before_final_check` goes to the file (SafeOutput::BeforeFinalCheck).
bool write_report_file(const std::string& path, std::string_view text, std::string& why,
                       const std::function<void(const std::string&)>& before_final_check = {});

// Writes the result record to the report file when one is named, else shows the box.
// A value that held a line break is reported on `warnings`, as every warning is. When
// the report of an encode fails, the end carries the new code, so that it is still shown.
StepResult show_result(Console& console, Console& warnings, RunState& state, const CfgStamp& stamp,
                       const std::function<void(const std::string&)>& before_report_check = {});

}  // namespace orv
