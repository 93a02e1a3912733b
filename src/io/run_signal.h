// The signal that ends the run, as its handler (term/interrupt.h) records it: the file
// layer and the pack loops poll it and unwind, removing what they made. Only the first
// signal is kept. Every function is async-signal-safe.
#pragma once

namespace orv {

// The number of the first recorded signal, or 0 when none has arrived.
int pending_signal();

// Forgets a recorded signal (for tests).
void clear_pending_signal();

// Records `signo` unless a signal was recorded already: the handler's store, and a way for
// tests and the key reader to act as if it had arrived.
void raise_pending_signal(int signo);

}  // namespace orv
