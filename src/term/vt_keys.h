// The keyboard of a Linux process: a terminal read in raw mode with its key sequences
// decoded, or piped bytes taken as they are.
#pragma once

#include <string>

#include "term/console.h"

namespace orv {

enum class KeyInput {
  terminal,  // decode escape sequences and UTF-8; raw mode when the fd is a terminal
  plain,     // bytes as keys; CR, LF or CR LF is Enter; end of input reads as Enter
};

class VtKeys : public KeySource {
 public:
  VtKeys(int fd, KeyInput kind) : fd_(fd), kind_(kind) {}

  // Terminal input for a terminal, plain input for anything else.
  static KeyInput input_kind_for(int fd);

  // Raw mode (no line buffering, no echo, Ctrl-C still raises SIGINT) is entered at the
  // first read and kept until restore_terminal(), so keys typed ahead are never echoed.
  std::string read_key() override;

  // Asks the terminal for its cursor position by writing a query to `out_fd`; false
  // when the input is not a terminal or no answer comes within a short time. Keys that
  // arrive meanwhile are kept for read_key().
  bool query_cursor(int out_fd, int& row, int& column);

 private:
  enum class Fill { data, timeout, end, interrupted };
  Fill fill(int timeout_ms);
  void enter_raw_mode();
  std::string read_terminal_key();
  std::string read_plain_key();
  void consume(std::size_t n);
  bool take_cursor_report(int& row, int& column);

  int fd_;
  KeyInput kind_;
  std::string buffer_;
  bool at_end_ = false;
  bool after_cr_ = false;
};

}  // namespace orv
