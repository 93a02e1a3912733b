// The driver's texts at the system's edge: what an input-data file gives comes in as
// code page 866, and the result record goes out to the report in the outside form.
// File names stay in the outside form throughout, so they reach the system unchanged.
#pragma once

#include <string>
#include <string_view>

#include "cli/driver_state.h"

namespace orv {

// Sets the code, login, password and description from a parameter record.
void take_texts(const std::string& rec, RunState& into);

// Brings the code, login, password and description in. A value with a character that
// code page 866 lacks ends the run with a line naming that value; the others are kept.
StepResult texts_from_outside(RunState& state);

// The record with its code, login and description in the outside form.
std::string record_to_outside(std::string_view record);

}  // namespace orv
