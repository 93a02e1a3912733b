// What the program changed on the terminal, and the one routine that puts it back.
// The routine uses only async-signal-safe calls, so it may run on any way out.
#pragma once

#include <termios.h>

namespace orv {

// Saves the input terminal's modes (once) so that restore_terminal() can put them back.
void remember_input_modes(int fd, const termios& modes);
// Notes the raw modes just applied, so that a stopped run can apply them again.
void note_raw_modes(const termios& raw);
// Notes that escape sequences went to `fd`: colours, cursor visibility or shape changed.
void note_output_changes(int fd, bool colours, bool cursor_hidden, bool shape);

// Restores the saved input modes and resets colours, cursor visibility and shape on the
// output that was changed. Safe to call more than once and from a signal handler.
void restore_terminal();

// Before the run stops (Ctrl-Z): the saved input modes, colours and cursor go back as
// restore_terminal() puts them, but stay remembered for resume_terminal().
// Async-signal-safe.
void suspend_terminal();
// On continuing: raw mode again (also after SIGSTOP, when a shell may have reset the
// modes), and the cursor hidden again if it was. Async-signal-safe.
void resume_terminal();

// Restores the terminal when the run's scope ends, however it ends.
class TerminalGuard {
 public:
  TerminalGuard() = default;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() { restore_terminal(); }
};

}  // namespace orv
