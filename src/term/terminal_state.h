// What the program changed on the terminal, and the one routine that puts it back.
// The routine uses only async-signal-safe calls, so it may run on any way out.
#pragma once

#include <termios.h>

namespace orv {

// Saves the input terminal's modes (once) so that restore_terminal() can put them back.
void remember_input_modes(int fd, const termios& modes);
// Notes that escape sequences went to `fd`: colours, cursor visibility or shape changed.
void note_output_changes(int fd, bool colours, bool cursor_hidden, bool shape);

// Restores the saved input modes and resets colours, cursor visibility and shape on the
// output that was changed. Safe to call more than once and from a signal handler.
void restore_terminal();

// Restores the terminal when the run's scope ends, however it ends.
class TerminalGuard {
 public:
  TerminalGuard() = default;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() { restore_terminal(); }
};

}  // namespace orv
