#include "cli/driver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "cli/abnormal_end.h"
#include "cli/batch_run.h"
#include "cli/console_events.h"
#include "cli/driver_args.h"
#include "cli/driver_dispatch.h"
#include "cli/driver_input.h"
#include "cli/driver_report.h"
#include "cli/driver_status.h"
#include "cli/file_guard.h"
#include "cli/output_names.h"
#include "cli/prompts.h"
#include "cli/session_log.h"
#include "io/env.h"
#include "io/file_source.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "term/process_setup.h"
#include "text/product.h"
#include "text/secure_clear.h"
#include "ui/help_screen.h"
#include "ui/line_editor.h"
#include "ui/progress_bar.h"

namespace orv {
namespace {

// The streams the run's names claim: standard input for data, standard output for data
// or for the salvage map (every console line then goes to standard error).
void claim_streams(ConsoleRoutes& routes, const RunState& s) {
  if (stdin_carries_data(s)) routes.claim_stdin();
  if (s.stdout_file || s.salvage_map == std_stream_name) routes.claim_stdout();
}

// No data is read from a terminal: the keys read it too, in raw mode, where no end of
// the input can be typed. Neither a container nor a decoded file is text the terminal
// can be trusted with: encode and decode send one to a terminal only when forced, since
// its bytes would be taken as the terminal's controls.
StepResult terminal_stream_end(ConsoleRoutes& routes, const RunState& s) {
  if (s.stdin_file && routes.stdin_terminal()) {
    return RunEnd{"File: `-` is a terminal: redirect standard input from a file or a pipe",
                  retf::input_missing};
  }
  if (StepResult end = stdin_params_end(s, routes.stdin_terminal())) return end;
  if (s.stdout_file && s.salvage_map == std_stream_name) {
    return abort_end(
        "orv: --salvage-map - needs standard output, which carries the decoded data: name a "
        "file for the map");
  }
  // A closed standard output was given /dev/null at start: data sent there would be lost
  // with the run reporting success.
  const bool data_to_stdout = s.stdout_file || s.salvage_map == std_stream_name;
  if (data_to_stdout && standard_descriptor_was_closed(STDOUT_FILENO)) {
    return abort_end("Orvantis aborted. Write error on standard output: " +
                     std::string(std::strerror(EBADF)));
  }
  const bool writes_data = s.action == Action::encode || s.action == Action::decode;
  if (!writes_data || !s.stdout_file || s.force || !routes.stdout_terminal()) return std::nullopt;
  return RunEnd{"File: `-` access error!",
                retf::output_unusable,
                {},
                "it is a terminal: redirect it, or give --force"};
}

// A console that lost writes ends the run: its output is not what the run made. A signal
// that broke the writes (the reader went away) ends it with the signal's status.
StepResult console_failure(Console& console) {
  const std::string failure = console.failure();
  if (failure.empty()) return std::nullopt;
  if (StepResult end = pending_signal_end()) return end;
  return abort_end("Orvantis aborted. " + failure);
}

// An input named on the command line that its operation would refuse at once (missing,
// empty, a directory, unreadable): the run ends as the operation would end it, but
// before any question is asked.
// A pipe named is never opened here: its bytes are the operation's.
bool input_refused(const RunState& s) {
  return s.input_data_key.empty() && !s.stdin_file && !s.filein.empty() && !names_pipe(s.filein) &&
         exists(s.filein, "") == exists_missing;
}

// The run from the opened log on: every step that can end it returns its end.
class Run {
 public:
  Run(ConsoleRoutes& routes, DriverEnv& env, RunState& state, SessionLog& log)
      : routes_(routes), env_(env), s_(state), log_(log) {}

  StepResult steps() {
    const bool refused = input_refused(s_);
    const StepResult values = refused ? std::nullopt : obtain_values();
    // No file of the run is touched, the log included, before they are known apart.
    const std::string output = values ? std::string() : planned_output(s_);
    if (StepResult end = check_distinct(s_, output)) return end;
    // A refused input makes no code: the run ends with the input's own status.
    if (!values && !refused) {
      if (StepResult end = choose_code_console()) return end;
    }
    log_started_ = true;
    if (!log_.write_line("start")) return abort_end(log_.error_text());
    if (values) return values;
    if (StepResult end = pending_signal_end()) return end;
    if (StepResult end = check_report_target(s_)) return end;
    if (StepResult end = check_salvage_map_target(s_)) return end;
    Console& console = routes_.console();
    ConsoleEvents events(console, bar_);
    OpEnv env{log_, events, env_.random, env_.clock, 0, &approval_};
    const std::optional<Fault> fault = refused
                                           ? Fault{retf::input_missing}
                                           : dispatch(env, *code_console_, &routes_.warnings(), s_);
    // The password has done its work: nothing after the operation shows or stores it.
    secure_clear(s_.password);
    if (question_end_) return question_end_;
    if (fault) return failure_end(*fault, s_, events.packs_seen());
    if (!log_.ok()) return abort_end(log_.error_text());
    // A silent run still says why it ends with a status that is not 0.
    if (s_.silent && s_.salvage_status != retf::ok) {
      routes_.warnings().print_whole_outside_line(s_.filein + ": " + s_.salvage_summary);
    }
    // No signal check here: a committed container's new code must still be shown.
    return show_result(console, routes_.warnings(), s_,
                       CfgStamp{env_.clock.date(), env_.clock.time()}, env_.before_report_check);
  }

  // Whether the log has been started, so that an end may be written to it.
  bool log_started() const { return log_started_; }

  // The banner and the finish marker of a completed run; it ends with 0, or with the
  // flag a salvage found.
  int finish() {
    Console& console = routes_.console();
    console.print_line("");
    console.print_line(product_banner);
    console.print_line("");
    if (StepResult end = console_failure(console)) {
      // The container is in place: a new code shown only on the lost console goes with
      // the message, unless a report holds it.
      if (s_.action == Action::encode && s_.reportfile.empty()) end->vlsi = s_.vlsi;
      return show_abnormal_end(routes_.failures(), &log_, *end);
    }
    if (log_.write_line("finish")) return s_.salvage_status;
    // The results are on the screen already; the message goes below them.
    console.print_outside_line(log_.error_text());
    return exit_status::abnormal;
  }

 private:
  // Input-data file, credentials file, or the prompts, in that order of precedence;
  // names read from an input-data file may claim the standard streams too.
  StepResult obtain_values() {
    if (!s_.input_data_key.empty()) {
      if (StepResult end = read_input_data(routes_.console(), s_)) return end;
      if (StepResult end = mark_streams(s_, true)) return end;
      if (StepResult end = terminal_stream_end(routes_, s_)) return end;
      claim_streams(routes_, s_);
    }
    if (!s_.credentials.empty()) {
      return read_credentials(routes_.console(), routes_.warnings(), s_);
    }
    if (!s_.input_data_key.empty()) return std::nullopt;
    return ask_values(routes_.prompts(), routes_.keys(), editor_, s_, routes_.can_ask());
  }

  // An output that is another file of the run is refused (a decode from standard input
  // learns its name only now). An existing output is replaced with --force, or when the
  // user agrees; with no one to ask, it is kept.
  class Approval : public OutputApproval {
   public:
    explicit Approval(Run& run) : run_(run) {}
    bool approve(const std::string& target, std::string& why) override {
      return run_.approve(target, why);
    }

   private:
    Run& run_;
  };

  bool approve(const std::string& target, std::string& why) {
    if (StepResult end = check_distinct(s_, target)) {
      question_end_ = std::move(end);
      return false;
    }
    if (!path_taken(target)) return true;
    if (keeps_non_container(s_.action, target)) {
      why = non_container_reason;
      return false;
    }
    if (s_.force) return true;
    if (!routes_.can_ask()) {
      why = "exists; --force replaces it";
      return false;
    }
    bool yes = false;
    question_end_ = ask_replace(routes_.prompts(), *routes_.keys(), editor_, target, yes);
    if (!yes) why = "you answered no";
    return yes;
  }

  // Where a new code an encode makes is shown: the console, unless no one reads what it
  // draws (standard output or error is /dev/null) and a person answered on a terminal,
  // which then shows it. A new code that no report holds and nothing would show ends the
  // run before anything is written: it would open the container and be lost.
  StepResult choose_code_console() {
    code_console_ = &routes_.console();
    if (!makes_new_code(s_) || !s_.reportfile.empty()) return std::nullopt;
    if (!s_.silent && !routes_.console_discarded()) return std::nullopt;
    if (!s_.silent && !s_.quiet) {
      if (Console* terminal = routes_.person_terminal()) {
        code_console_ = terminal;
        return std::nullopt;
      }
    }
    return code_shown_nowhere();
  }

  ConsoleRoutes& routes_;
  DriverEnv& env_;
  RunState& s_;
  SessionLog& log_;
  LineEditor editor_;
  ProgressBar bar_;
  bool log_started_ = false;
  StepResult question_end_;  // a signal that broke the replace question
  Console* code_console_ = nullptr;
  Approval approval_{*this};
};

// Off a terminal the help screen is printed whole, without waiting for a key; --help
// and -h add the long options.
int show_help(ConsoleRoutes& routes, bool long_options) {
  Console& console = routes.console();
  console.clear();
  video_help(console, console.on_terminal() ? routes.keys() : nullptr);
  if (StepResult end = pending_signal_end())
    return show_abnormal_end(routes.failures(), nullptr, *end);
  if (long_options) {
    for (const std::string& line : long_option_lines()) console.print_line(line);
  }
  if (StepResult end = console_failure(console))
    return show_abnormal_end(routes.failures(), nullptr, *end);
  return exit_status::success;
}

int show_version(ConsoleRoutes& routes) {
  Console& console = routes.console();
  for (const std::string& line : version_lines()) console.print_line(line);
  if (StepResult end = console_failure(console))
    return show_abnormal_end(routes.failures(), nullptr, *end);
  return exit_status::success;
}

// The run of one command; an allocation failure goes out as std::bad_alloc.
int run_command(const std::vector<std::string>& args, ConsoleRoutes& routes, DriverEnv& env) {
  const LongOptions options = parse_long_options(args);
  set_outside_charset(options.charset);
  if (options.action == LongAction::version) return show_version(routes);
  if (options.action == LongAction::run && options.each) return run_batch(options, routes, env);
  RunState state;
  // However the run ends, the password and the input data that carried it are cleared.
  const ClearOnExit clear_password(state.password);
  const ClearOnExit clear_input_data(state.input_data_record);
  state.directory = directory_part(env.program_path);
  state.tail = options.tail;
  if (options.action == LongAction::help || is_help_request(state.tail)) {
    return show_help(routes, options.action == LongAction::help);
  }
  StepResult end = read_command(state, options);
  // With /I the names come from the input-data file, read after the log is started.
  if (!end) end = mark_streams(state, state.input_data_key.empty());
  if (!end) end = terminal_stream_end(routes, state);
  if (end) return show_abnormal_end(routes.failures(), nullptr, *end);
  claim_streams(routes, state);
  if (state.silent) routes.silence();
  routes.console().clear();
  for (const std::string& line : unused_warnings(state.tail)) {
    routes.warnings().print_whole_outside_line(line);
  }
  SessionLog log(state.logfile);
  Run run(routes, env, state, log);
  if (StepResult failed = run.steps()) {
    return show_abnormal_end(routes.failures(), run.log_started() ? &log : nullptr, *failed);
  }
  return run.finish();
}

}  // namespace

int run_driver(const std::vector<std::string>& args, Console& console, KeySource& keys,
               DriverEnv& env) {
  SingleConsole routes(console, keys, env.terminal_to_ask);
  return run_driver(args, routes, env);
}

int run_driver(const std::vector<std::string>& args, ConsoleRoutes& routes, DriverEnv& env) {
  try {
    return run_command(args, routes, env);
  } catch (const std::bad_alloc&) {
    // Unwinding has freed what the run held and removed its temporary file: the one
    // line needs little.
    return show_abnormal_end(routes.failures(), nullptr, abort_end(out_of_memory_message));
  }
}

}  // namespace orv
