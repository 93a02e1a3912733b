// Where a run draws and reads: its console (progress, result box, banner, messages),
// its prompts, its keys and its one-line failure message. At the start the console is
// standard output and the keys standard input, as they always were. A run whose
// standard output carries data moves its console to standard error; one whose standard
// input carries data reads its keys from the controlling terminal (/dev/tty), or has
// none to read when there is no terminal.
#pragma once

#include "term/console.h"

namespace orv {

enum class Stream { none, std_in, std_out, std_err, tty };

// What the standard streams are connected to, and which of them carry data.
struct StreamFacts {
  bool stdin_terminal = false;
  bool stdout_terminal = false;
  bool stderr_terminal = false;
  bool tty_available = false;  // /dev/tty opens
  bool stdin_data = false;
  bool stdout_data = false;
};

struct StreamRouting {
  Stream console = Stream::std_out;
  Stream prompts = Stream::std_out;
  Stream keys = Stream::std_in;
  Stream failures = Stream::std_out;
  bool person = false;  // the keys come from a terminal: a question can be answered
  // Warnings go to standard error, so that a redirected standard output never hides
  // them; on the console when both are the one terminal, whose drawing they then join.
  Stream warnings = Stream::std_err;
};

// The console is standard error while standard output carries data. Prompts are drawn
// on the console when it is a terminal; otherwise, when a person answers at a terminal,
// on that terminal, so that they never land in a redirected output; piped answers keep
// them on the console. The failure message is on the console when that is a terminal,
// otherwise on standard error.
StreamRouting route_streams(const StreamFacts& facts);

// The routes a run uses; a claim may come at any point before the operation runs.
class ConsoleRoutes {
 public:
  virtual ~ConsoleRoutes() = default;
  // Standard output carries data from now on.
  virtual void claim_stdout() = 0;
  // Standard input carries data from now on.
  virtual void claim_stdin() = 0;
  virtual Console& console() = 0;
  virtual Console& prompts() = 0;
  // nullptr when there is no terminal to read keys from.
  virtual KeySource* keys() = 0;
  virtual Console& failures() = 0;
  // Where a warning line goes (a run on one console: there).
  virtual Console& warnings() { return failures(); }
  // From now on the console draws nothing; prompts, warnings and failures still do.
  virtual void silence() {}
  // True when what the console draws reaches no one: its stream is /dev/null (a closed
  // one is opened as /dev/null at the start).
  virtual bool console_discarded() { return false; }
  // The terminal a person answers on, when there is one to draw on apart from the
  // console; nullptr otherwise.
  virtual Console* person_terminal() { return nullptr; }
  // True when the keys come from a terminal, so a question can be put and answered.
  virtual bool can_ask() = 0;
  // True when standard input, or standard output, is a terminal.
  virtual bool stdin_terminal() { return false; }
  virtual bool stdout_terminal() { return false; }
};

// Everything on one console and one key source, whatever is claimed: a run on an
// in-memory screen.
class SingleConsole : public ConsoleRoutes {
 public:
  SingleConsole(Console& console, KeySource& keys, bool can_ask)
      : console_(console), keys_(keys), can_ask_(can_ask) {}
  void claim_stdout() override {}
  void claim_stdin() override {}
  Console& console() override { return console_; }
  Console& prompts() override { return console_; }
  KeySource* keys() override { return &keys_; }
  Console& failures() override { return console_; }
  bool can_ask() override { return can_ask_; }

 private:
  Console& console_;
  KeySource& keys_;
  bool can_ask_;
};

}  // namespace orv
