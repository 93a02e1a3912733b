/*
 * Joins a keyboard and a console into one object, the console holding a pointer to the keys. The
 * default constructor also prepares the process for interrupts and exit.
 */
#include "term/terminal.h"

#include <unistd.h>

#include <cstdlib>

#include "term/interrupt.h"

namespace orv {

Terminal::Terminal()
    : Terminal(STDIN_FILENO, STDOUT_FILENO, output_style_for(STDOUT_FILENO),
               VtKeys::input_kind_for(STDIN_FILENO)) {
  install_interrupt_handlers();  // Ctrl-C must unwind, not kill a raw-mode terminal
  // A local static is initialised once, so further terminals do not register the exit call again.
  static const bool registered = std::atexit(restore_terminal) == 0;
  (void)registered;
}

Terminal::Terminal(int in_fd, int out_fd, OutputStyle style, KeyInput input)
    : keys_(in_fd, input), console_(out_fd, style, &keys_) {}

}  // namespace orv
