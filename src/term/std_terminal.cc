#include "term/std_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "term/interrupt.h"

namespace orv {

StdTerminal::StdTerminal() {
  install_interrupt_handlers();  // Ctrl-C must unwind, not kill a raw-mode terminal
  static const bool registered = std::atexit(restore_terminal) == 0;
  (void)registered;
  tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  facts_.stdin_terminal = ::isatty(STDIN_FILENO) == 1;
  facts_.stdout_terminal = ::isatty(STDOUT_FILENO) == 1;
  facts_.stderr_terminal = ::isatty(STDERR_FILENO) == 1;
  facts_.tty_available = tty_fd_ >= 0;
  reroute();
}

StdTerminal::~StdTerminal() {
  // The consoles write out their last lines before the terminal they use is closed.
  out_.reset();
  err_.reset();
  tty_.reset();
  restore_terminal();
  if (tty_fd_ >= 0) ::close(tty_fd_);
}

void StdTerminal::claim_stdout() {
  facts_.stdout_data = true;
  reroute();
}

void StdTerminal::claim_stdin() {
  facts_.stdin_data = true;
  reroute();
}

bool StdTerminal::console_discarded() {
  const int fd = routing_.console == Stream::std_err ? STDERR_FILENO : STDOUT_FILENO;
  struct stat st {};
  struct stat null {};
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 &&
         st.st_rdev == null.st_rdev;
}

Console* StdTerminal::person_terminal() {
  if (!routing_.person || tty_fd_ < 0) return nullptr;
  return &console_on(Stream::tty);
}

// Consoles made earlier ask the current keys for the cursor position from now on, so a
// claimed standard input is never read for a terminal's answer.
void StdTerminal::reroute() {
  routing_ = route_streams(facts_);
  VtKeys* keys = keys_on(routing_.keys);
  for (VtConsole* c : {out_.get(), err_.get(), tty_.get()}) {
    if (c != nullptr) c->set_keys(keys);
  }
}

VtConsole& StdTerminal::console_on(Stream stream) {
  std::unique_ptr<VtConsole>* slot = &out_;
  int fd = STDOUT_FILENO;
  if (stream == Stream::std_err) {
    slot = &err_;
    fd = STDERR_FILENO;
  } else if (stream == Stream::tty) {
    slot = &tty_;
    fd = tty_fd_;
  }
  if (!*slot) *slot = std::make_unique<VtConsole>(fd, output_style_for(fd), keys_on(routing_.keys));
  return **slot;
}

VtKeys* StdTerminal::keys_on(Stream stream) {
  if (stream == Stream::std_in) {
    if (!stdin_keys_) {
      stdin_keys_ = std::make_unique<VtKeys>(STDIN_FILENO, VtKeys::input_kind_for(STDIN_FILENO));
    }
    return stdin_keys_.get();
  }
  if (stream == Stream::tty && tty_fd_ >= 0) {
    if (!tty_keys_) tty_keys_ = std::make_unique<VtKeys>(tty_fd_, KeyInput::terminal);
    return tty_keys_.get();
  }
  return nullptr;
}

}  // namespace orv
