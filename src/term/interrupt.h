// Every signal that would end the process by default (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE when the reader of the output goes away, SIGUSR1, SIGALRM and the rest) is
// only recorded by its handler; the loops that can run long (key waits, pack loops) poll
// for it and unwind cleanly, so that the terminal is restored and no temporary file is
// left. Ctrl-Z stops the run with the terminal restored and raw mode comes back when it
// continues. A crash restores the terminal and removes the temporary files before the
// process dies of it.
#pragma once

#include <signal.h>

#include <string>

#include "io/run_signal.h"

namespace orv {

// Installs the handlers: recording for the run-ending signals (without SA_RESTART, so a
// blocking read returns EINTR), stop and continue for SIGTSTP and SIGCONT, cleanup for
// the crash signals; SIGXFSZ is ignored, so a file size limit is a write error. Safe to
// call more than once.
void install_interrupt_handlers();

// The set of signals the handler records, for waits that must not miss one.
sigset_t interrupt_signals();

// Waits up to `timeout_ms` (-1: without limit) for input on `fd`, as poll(2) does, or
// until a run-ending signal is recorded: then -1 with errno EINTR, also for one recorded
// before the call. The signals are blocked from the check until the wait begins and open
// during it, so one arriving in between still breaks the wait.
int wait_readable(int fd, int timeout_ms);

// The usual short name of a recorded signal: "SIGUSR1", "SIGRTMIN+2"; "signal N" for
// others.
std::string signal_abbreviation(int signo);

}  // namespace orv
