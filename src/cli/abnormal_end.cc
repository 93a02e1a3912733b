/*
 * Builds the message and exit status of a run that ends early, and shows them. abort_end and
 * signal_end make the RunEnd; pending_signal_end makes one when a signal has been recorded.
 * show_abnormal_end writes to the log first, then to the console, and returns the status for its
 * caller to pass on.
 */
#include "cli/abnormal_end.h"

#include <csignal>
#include <string>
#include <utility>

#include "cli/driver_status.h"
#include "cli/result_box.h"
#include "term/interrupt.h"
#include "text/charset.h"
#include "ui/progress_bar.h"

namespace orv {
namespace {

std::string signal_name(int signo) {
  switch (signo) {
    case SIGINT:
      return "Interrupted (Ctrl-C)";
    case SIGTERM:
      return "Terminated (SIGTERM)";
    case SIGHUP:
      return "Hung up (SIGHUP)";
    case SIGPIPE:
      return "Output closed (SIGPIPE)";
    case SIGQUIT:
      return "Quit (SIGQUIT)";
    default:
      return "Stopped by " + signal_abbreviation(signo);
  }
}

}  // namespace

RunEnd abort_end(std::string message) { return {std::move(message), exit_status::abnormal}; }

RunEnd signal_end(int signo) {
  // SIGINT is 2, which gives 130. Zero or a negative number is no signal and takes the general
  // abnormal status.
  const int status = signo > 0 ? exit_status::signal_base + signo : exit_status::abnormal;
  return {"Orvantis aborted. " + signal_name(signo), status};
}

StepResult pending_signal_end() {
  if (const int signo = pending_signal(); signo != 0) return signal_end(signo);
  return std::nullopt;
}

int show_abnormal_end(Console& console, SessionLog* log, const RunEnd& end) {
  // The log has the stored form of the names; the console shows them as they are.
  if (log != nullptr) log_abnormal_end(*log, screen_text(end.message));
  // This clears the screen, so the optional reason and code must be printed after it.
  completed(console, end.message);
  if (!end.reason.empty()) console.print_whole_outside_line(end.reason);
  if (!end.vlsi.empty()) show_vlsi(console, end.vlsi);
  return end.status;
}

std::string screen_text(std::string_view text) { return name_from_outside(text); }

}  // namespace orv
