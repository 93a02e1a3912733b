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
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void remember_input_modes(int fd, const termios& modes) {
  if (saved.input_saved != 0) return;
  saved.input_fd = fd;
  saved.input_modes = modes;
  saved.input_saved = 1;
}

void note_output_changes(int fd, bool colours, bool cursor_hidden, bool shape) {
  saved.output_fd = fd;
  if (colours) saved.colours = 1;
  if (cursor_hidden) saved.cursor_hidden = 1;
  if (shape) saved.shape = 1;
}

void restore_terminal() {
  const int saved_errno = errno;
  if (saved.input_saved != 0) {
    ::tcsetattr(saved.input_fd, TCSANOW, &saved.input_modes);
    saved.input_saved = 0;
  }
  const int fd = saved.output_fd;
  if (fd >= 0) {
    if (saved.colours != 0) write_all(fd, "\x1b[0m");
    if (saved.cursor_hidden != 0) write_all(fd, "\x1b[?25h");
    if (saved.shape != 0) write_all(fd, "\x1b[0 q");
    saved.colours = 0;
    saved.cursor_hidden = 0;
    saved.shape = 0;
  }
  errno = saved_errno;
}

}  // namespace orv
