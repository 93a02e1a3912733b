// The single exit of every abnormal end: the message and the finish marker go to the log,
// the screen is cleared in light grey on black and shows the message alone.
#pragma once

#include <string>
#include <string_view>

#include "cli/driver_state.h"
#include "cli/session_log.h"
#include "term/console.h"

namespace orv {

// An abnormal end that is not an operation's failure flag (exit status 64).
RunEnd abort_end(std::string message);

// The end after the run-ending signal `signo` (exit status 128 + signo).
RunEnd signal_end(int signo);

// signal_end for a signal recorded meanwhile; nothing when none arrived.
StepResult pending_signal_end();

// Logs (when `log` is given) and shows `end.message`; returns its status.
int show_abnormal_end(Console& console, SessionLog* log, const RunEnd& end);

// A message in the outside form (it may name files) as the log takes it: code page 866,
// with the stored form's letters or "_" for a character that code page 866 lacks. The
// console shows such a message through Console::print_outside.
std::string screen_text(std::string_view text);

}  // namespace orv
