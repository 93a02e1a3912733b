// The questions of a run without an input-data file: each label, then the line editor on
// the value, then the check that may end the run.
#pragma once

#include "cli/driver_state.h"
#include "term/console.h"
#include "ui/line_editor.h"

namespace orv {

// Asks for what `state.action` needs and the command line left out. Without `keys`
// (no terminal to read them from) the first value it would ask for ends the run with a
// line saying how to supply it. With `person` (the keys come from a terminal) an encode
// that makes a new code asks for the password a second time, until both agree, since
// nothing else would catch a typing error; piped answers are read once, as ever.
StepResult ask_values(Console& console, KeySource* keys, LineEditor& editor, RunState& state,
                      bool person = false);

// Asks "File `NAME` exists. Replace it? (y/N) " on a line of its own; `yes` only for an
// answer of "y" or "Y". The end of the run when a signal broke the key wait.
StepResult ask_replace(Console& console, KeySource& keys, LineEditor& editor,
                       const std::string& target, bool& yes);

// The question of a run over many files: "File `NAME` exists. Replace it? (y/N/a=all) ";
// "a" or "A" replaces this file and every later one unasked.
enum class ReplaceAnswer { no, yes, all };
StepResult ask_replace_each(Console& console, KeySource& keys, LineEditor& editor,
                            const std::string& target, ReplaceAnswer& answer);

}  // namespace orv
