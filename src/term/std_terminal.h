// The process's own streams as a run's routes: standard input, output and error, and
// the controlling terminal when standard input carries data or standard output is
// redirected. The terminal is restored when the object goes away.
#pragma once

#include <memory>

#include "term/console_routes.h"
#include "term/silent_console.h"
#include "term/terminal_state.h"
#include "term/vt_console.h"
#include "term/vt_keys.h"

namespace orv {

class StdTerminal : public ConsoleRoutes {
 public:
  // Installs the interrupt handlers and registers restore_terminal() to run at exit.
  StdTerminal();
  ~StdTerminal() override;
  StdTerminal(const StdTerminal&) = delete;
  StdTerminal& operator=(const StdTerminal&) = delete;

  void claim_stdout() override;
  void claim_stdin() override;
  Console& console() override {
    if (silent_) return silent_console_;
    return console_on(routing_.console);
  }
  void silence() override { silent_ = true; }
  bool console_discarded() override;
  Console* person_terminal() override;
  Console& prompts() override { return console_on(routing_.prompts); }
  KeySource* keys() override { return keys_on(routing_.keys); }
  Console& failures() override { return console_on(routing_.failures); }
  Console& warnings() override { return console_on(routing_.warnings); }
  bool can_ask() override { return routing_.person; }
  bool stdin_terminal() override { return facts_.stdin_terminal; }
  bool stdout_terminal() override { return facts_.stdout_terminal; }

 private:
  void reroute();
  VtConsole& console_on(Stream stream);
  VtKeys* keys_on(Stream stream);

  StreamFacts facts_;
  StreamRouting routing_;
  int tty_fd_ = -1;
  std::unique_ptr<VtKeys> stdin_keys_;
  std::unique_ptr<VtKeys> tty_keys_;
  std::unique_ptr<VtConsole> out_;
  std::unique_ptr<VtConsole> err_;
  std::unique_ptr<VtConsole> tty_;
  SilentConsole silent_console_;
  bool silent_ = false;
  TerminalGuard guard_;  // destroyed first: modes and colours are back before the rest
};

}  // namespace orv
