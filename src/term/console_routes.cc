/*
 * Derives the routes from the stream facts in one pass, settling console and keys first because
 * the later choices read them.
 */
#include "term/console_routes.h"

namespace orv {

StreamRouting route_streams(const StreamFacts& f) {
  StreamRouting r;
  r.console = f.stdout_data ? Stream::std_err : Stream::std_out;
  const bool console_terminal = f.stdout_data ? f.stderr_terminal : f.stdout_terminal;
  if (f.stdin_data) {
    r.keys = f.tty_available ? Stream::tty : Stream::none;
  } else {
    r.keys = Stream::std_in;
  }
  // Standard input counts only when it is a terminal; tty needs no check, being chosen only when
  // it opens.
  r.person = r.keys == Stream::tty || (r.keys == Stream::std_in && f.stdin_terminal);
  r.prompts = r.console;
  if (!console_terminal && r.person && f.tty_available) r.prompts = Stream::tty;
  r.failures = console_terminal ? r.console : Stream::std_err;
  r.warnings = console_terminal && f.stderr_terminal ? r.console : Stream::std_err;
  return r;
}

}  // namespace orv
