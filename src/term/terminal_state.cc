/*
 * Keeps, in one process-wide record, what has been changed on the terminal and how to undo it.
 * Code that changes modes or output notes it here; restore_terminal then undoes it for good, while
 * suspend_terminal undoes it for a pause and resume_terminal puts raw modes and the hidden cursor
 * back. The undo paths use only tcsetattr and write, and leave errno as they found it.
 */
#include "term/terminal_state.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace orv {
namespace {

// Plain data only: restore_terminal() may run inside a signal handler.
struct SavedState {
  volatile std::sig_atomic_t input_saved = 0;
  int input_fd = -1;
  termios input_modes{};
  volatile std::sig_atomic_t raw_active = 0;     // raw_modes are on the input now
  volatile std::sig_atomic_t raw_suspended = 0;  // and go back on when the run continues
  termios raw_modes{};
  volatile std::sig_atomic_t output_fd = -1;
  volatile std::sig_atomic_t colours = 0;
  volatile std::sig_atomic_t cursor_hidden = 0;
  volatile std::sig_atomic_t shape = 0;
};

SavedState saved;

void write_all(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    // A write cut short by a signal is tried again; other failures give up silently, since nothing
    // more can be done here.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void remember_input_modes(int fd, const termios& modes) {
  // The first call wins: a later one could pass modes that are already raw, and those would then
  // be restored as the original.
  if (saved.input_saved != 0) return;
  saved.input_fd = fd;
  saved.input_modes = modes;
  saved.input_saved = 1;
}

void note_raw_modes(const termios& raw) {
  saved.raw_modes = raw;
  saved.raw_active = 1;
}

void note_output_changes(int fd, bool colours, bool cursor_hidden, bool shape) {
  saved.output_fd = fd;
  // Flags are only added, so a call with false does not forget an earlier change.
  if (colours) saved.colours = 1;
  if (cursor_hidden) saved.cursor_hidden = 1;
  if (shape) saved.shape = 1;
}

namespace {

void reset_output() {
  const int fd = saved.output_fd;
  if (fd < 0) return;
  if (saved.colours != 0) write_all(fd, "\x1b[0m");
  if (saved.cursor_hidden != 0) write_all(fd, "\x1b[?25h");
  if (saved.shape != 0) write_all(fd, "\x1b[0 q");
}

}  // namespace

void restore_terminal() {
  const int saved_errno = errno;
  if (saved.input_saved != 0) {
    ::tcsetattr(saved.input_fd, TCSANOW, &saved.input_modes);
    // With this and the flags below cleared, a second call, such as the one at exit, does nothing.
    saved.input_saved = 0;
  }
  saved.raw_active = 0;
  saved.raw_suspended = 0;
  reset_output();
  saved.colours = 0;
  saved.cursor_hidden = 0;
  saved.shape = 0;
  errno = saved_errno;
}

void suspend_terminal() {
  const int saved_errno = errno;
  if (saved.input_saved != 0 && saved.raw_active != 0) {
    ::tcsetattr(saved.input_fd, TCSANOW, &saved.input_modes);
    saved.raw_active = 0;
    saved.raw_suspended = 1;
  }
  // The output flags stay set, so resuming can hide the cursor again and a final restore still
  // resets everything.
  reset_output();
  errno = saved_errno;
}

void resume_terminal() {
  const int saved_errno = errno;
  // An active flag counts too: a stop that cannot be caught skips suspend_terminal, and the modes
  // may have changed meanwhile.
  if (saved.input_saved != 0 && (saved.raw_active != 0 || saved.raw_suspended != 0)) {
    ::tcsetattr(saved.input_fd, TCSANOW, &saved.raw_modes);
    saved.raw_active = 1;
    saved.raw_suspended = 0;
  }
  if (saved.output_fd >= 0 && saved.cursor_hidden != 0) write_all(saved.output_fd, "\x1b[?25l");
  errno = saved_errno;
}

}  // namespace orv
