// Signals that end a run (SIGINT, SIGTERM, SIGHUP, and SIGPIPE when the reader of the
// output goes away) are only recorded by their handler; the loops that can run long (key
// waits, pack loops) poll for them and unwind cleanly, so that the terminal is restored
// and no temporary file is left.
#pragma once

#include <signal.h>

namespace orv {

// Installs the recording handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE (without
// SA_RESTART, so a blocking read returns EINTR). Safe to call more than once.
void install_interrupt_handlers();

// The set of signals the handler records, for waits that must not miss one.
sigset_t interrupt_signals();

// The number of the first recorded signal, or 0 when none has arrived.
int pending_signal();

// Forgets a recorded signal (for tests).
void clear_pending_signal();

// Records `signo` as if it had arrived (for tests and for the key reader).
void raise_pending_signal(int signo);

}  // namespace orv
