// The process's own console and keyboard (standard output and input), chosen by what
// they are connected to, and restored when the object goes away.
#pragma once

#include "term/terminal_state.h"
#include "term/vt_console.h"
#include "term/vt_keys.h"

namespace orv {

class Terminal {
 public:
  // Standard input and output; installs the interrupt handlers and registers
  // restore_terminal() to run at exit.
  Terminal();
  Terminal(int in_fd, int out_fd, OutputStyle style, KeyInput input);

  Console& console() { return console_; }
  KeySource& keys() { return keys_; }

 private:
  VtKeys keys_;
  VtConsole console_;
  TerminalGuard guard_;  // destroyed first: modes and colours are back before the rest
};

}  // namespace orv
