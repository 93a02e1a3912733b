#include "cli/driver.h"

#include "cli/completion.h"
#include "cli/driver_args.h"
#include "cli/driver_dispatch.h"
#include "cli/driver_input.h"
#include "cli/driver_report.h"
#include "cli/driver_status.h"
#include "cli/file_guard.h"
#include "cli/output_names.h"
#include "cli/prompts.h"
#include "cli/session_log.h"
#include "ops/op_context.h"
#include "text/product.h"
#include "text/secure_clear.h"
#include "ui/help_screen.h"
#include "ui/line_editor.h"
#include "ui/progress_bar.h"

namespace orv {
namespace {

// The run from the opened log on: every step that can end it returns its end.
class Run {
 public:
  Run(Console& console, KeySource& keys, DriverEnv& env, RunState& state, SessionLog& log)
      : console_(console), keys_(keys), env_(env), s_(state), log_(log) {}

  StepResult steps() {
    const StepResult values = obtain_values();
    // No file of the run is touched, the log included, before they are known apart.
    const std::string output = values ? std::string() : planned_output(s_);
    if (StepResult end = check_distinct(s_, output)) return end;
    log_started_ = true;
    if (!log_.write_line("start")) return abort_end(log_.error_text());
    if (values) return values;
    if (StepResult end = pending_signal_end()) return end;
    if (StepResult end = check_report_target(s_)) return end;
    OpContext ctx{console_, log_, bar_, env_.random, env_.clock, {}, 0};
    ctx.approve_output = [this](const std::string& target) { return approve(target); };
    dispatch(ctx, s_);
    // The password has done its work: nothing after the operation shows or stores it.
    secure_clear(s_.password);
    if (question_end_) return question_end_;
    if (StepResult end = failure_end(ctx, s_)) return end;
    if (!log_.ok()) return abort_end(log_.error_text());
    // No signal check here: a committed container's new code must still be shown.
    return show_result(console_, s_, CfgStamp{env_.clock.date(), env_.clock.time()});
  }

  // Whether the log has been started, so that an end may be written to it.
  bool log_started() const { return log_started_; }

  // The banner and the finish marker of a completed run; it ends with 0, or with the
  // flag a salvage found.
  int finish() {
    console_.newline();
    console_.print_line(product_banner);
    console_.newline();
    if (log_.write_line("finish")) return s_.salvage_status;
    // The results are on the screen already; the message goes below them.
    console_.print_line(screen_text(log_.error_text()));
    return exit_status::abnormal;
  }

 private:
  StepResult obtain_values() {
    if (s_.orv_keyi.empty()) return ask_values(console_, keys_, editor_, s_);
    return read_input_data(console_, s_);
  }

  // An existing output is replaced with --force, or when the user agrees; with no one
  // to ask, it is kept.
  bool approve(const std::string& target) {
    if (s_.force || !path_taken(target)) return true;
    if (!env_.terminal_to_ask) return false;
    bool yes = false;
    question_end_ = ask_replace(console_, keys_, editor_, target, yes);
    return yes;
  }

  Console& console_;
  KeySource& keys_;
  DriverEnv& env_;
  RunState& s_;
  SessionLog& log_;
  LineEditor editor_;
  ProgressBar bar_;
  bool log_started_ = false;
  StepResult question_end_;  // a signal that broke the replace question
};

int show_help(Console& console, KeySource& keys) {
  video_help(console, keys);
  if (StepResult end = pending_signal_end()) return orvcomlete(console, nullptr, *end);
  return exit_status::success;
}

int show_version(Console& console) {
  for (const std::string& line : version_lines()) console.print_line(line);
  return exit_status::success;
}

}  // namespace

int run_driver(const std::vector<std::string>& args, Console& console, KeySource& keys,
               DriverEnv& env) {
  const LongOptions options = parse_long_options(args);
  set_outside_charset(options.charset);
  if (options.action == LongAction::version) return show_version(console);
  console.clear();
  RunState state;
  // However the run ends, the password and the input data that carried it are cleared.
  const ClearOnExit clear_password(state.password);
  const ClearOnExit clear_input_data(state.datainstruct);
  state.directory = dirgenerate(env.program_path);
  state.strcommand = options.tail;
  if (options.action == LongAction::help || is_help_request(state.strcommand)) {
    return show_help(console, keys);
  }
  if (StepResult end = read_command(state, options)) return orvcomlete(console, nullptr, *end);
  for (const std::string& line : unused_warnings(state.strcommand)) {
    console.print_line(screen_text(line));
  }
  SessionLog log(state.logfile);
  Run run(console, keys, env, state, log);
  if (StepResult end = run.steps()) {
    return orvcomlete(console, run.log_started() ? &log : nullptr, *end);
  }
  return run.finish();
}

}  // namespace orv
