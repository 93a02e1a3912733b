#include "cli/batch_run.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/batch_summary.h"
#include "cli/completion.h"
#include "cli/driver_args.h"
#include "cli/driver_dispatch.h"
#include "cli/driver_input.h"
#include "cli/driver_report.h"
#include "cli/driver_status.h"
#include "cli/driver_text.h"
#include "cli/file_guard.h"
#include "cli/output_names.h"
#include "cli/prompts.h"
#include "cli/result_box.h"
#include "cli/session_log.h"
#include "ops/op_env.h"
#include "ops/status.h"
#include "params/cfg.h"
#include "params/rsp.h"
#include "text/product.h"
#include "text/secure_clear.h"
#include "ui/line_editor.h"

namespace orv {
namespace {

// One file's log lines, kept until the lines of the files before it are written.
class FileLog : public LogSink {
 public:
  explicit FileLog(bool enabled) : enabled_(enabled) {}
  void logdebug(std::string_view line) override { lines.emplace_back(line); }
  bool enabled() const override { return enabled_; }
  std::vector<std::string> lines;

 private:
  bool enabled_;
};

std::string each_usage(const std::string& text) { return "orv: " + text + " (see orv --help)"; }

// What --each cannot be given with, or lacks; "" when the options fit.
std::string option_conflict(const LongOptions& options, const RunState& s) {
  if (options.each_files.empty()) return each_usage("--each needs the files to work on");
  for (const std::string& file : options.each_files) {
    if (file == std_stream_name) {
      return each_usage("--each works on named files; `-` (a standard stream) takes a single run");
    }
  }
  if (!s.stored_name.empty()) return each_usage("--name names one container, not those of --each");
  if (!s.salvage_map.empty())
    return each_usage("--salvage-map lists one file's ranges, not --each's");
  return {};
}

// A report line cannot carry a line break.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// The heads of a container in a line, as the result box shows them: stored name, date,
// time, description.
std::string info_text(const std::string& rec) {
  return rspget(rec, "FILE_DECODE") + ", " + rspget(rec, "DATE") + " " + rspget(rec, "TIME") +
         ", \"" + rspget(rec, "DESCRIPTION") + "\"";
}

struct FileResult {
  FileOutcome outcome;
  std::string output;
  std::string detail;  // the single run's message for a failure, the heads for info
  std::string line;    // what the console and the report show
};

class Batch {
 public:
  Batch(const LongOptions& options, ConsoleRoutes& routes, DriverEnv& env, RunState& state)
      : options_(options), routes_(routes), env_(env), s_(state), log_(state.logfile) {}

  int run() {
    StepResult end = prepare();
    if (end) return orvcomlete(routes_.failures(), log_started_ ? &log_ : nullptr, *end);
    end = code_files();
    Console& console = routes_.console();
    console.print_whole_line(screen_text(summary_line(outcomes())));
    log_.write_line(screen_text(summary_line(outcomes())));
    if (!end) end = write_report();
    if (end) return batch_end(*end);
    if (new_code_ && !s_.quiet) show_vlsi(console, s_.vlsi);
    console.newline();
    console.print_line(product_banner);
    console.newline();
    if (!log_.write_line("finish")) {
      console.print_line(screen_text(log_.error_text()));
      return exit_status::abnormal;
    }
    return batch_status(outcomes(), 0);
  }

 private:
  // An end after files were coded: the lines above stay on the screen and the message
  // goes below them, with a new code that no report holds.
  int batch_end(const RunEnd& end) {
    const std::string text = screen_text(end.message);
    orvcomlete_log(log_, text);
    Console& failures = routes_.failures();
    failures.print_whole_line(text);
    if (!end.vlsi.empty()) show_vlsi(failures, end.vlsi);
    return signal_ != 0 ? batch_status(outcomes(), signal_)
                        : end.status | batch_status(outcomes(), 0);
  }

  StepResult prepare() {
    if (StepResult end = mark_streams(s_, false)) return end;
    if (stdin_carries_data(s_)) routes_.claim_stdin();
    BatchPlan plan = plan_batch(s_.action, options_.each_files, system_lookups());
    if (plan.refusal) return RunEnd{plan.refusal->message, plan.refusal->status};
    files_ = std::move(plan.files);
    routes_.console().clear();
    for (const std::string& line : unused_warnings(s_.strcommand)) {
      routes_.console().print_line(screen_text(line));
    }
    if (StepResult end = obtain_values()) return end;
    // No file of the run is touched, the log included, before they are known apart.
    for (const BatchFile& file : files_) {
      if (StepResult end = check_distinct(file_state(file), file.output)) return end;
    }
    log_started_ = true;
    if (!log_.write_line("start")) return abort_end(log_.error_text());
    if (StepResult end = pending_signal_end()) return end;
    if (StepResult end = check_report_target(s_)) return end;
    return decide_replacing();
  }

  // The input-data file or the credentials file, read once, or the prompts, asked once;
  // an input-data file's names give way to the files of the command line.
  StepResult obtain_values() {
    if (!s_.input_data_key.empty()) {
      if (StepResult end = read_input_data(routes_.console(), s_)) return end;
    }
    if (!s_.credentials.empty()) return read_credentials(routes_.console(), s_);
    if (!s_.input_data_key.empty()) return std::nullopt;
    // The names are known: the prompts ask for the credentials alone.
    s_.filein = files_.front().input;
    s_.fileout = files_.front().output.empty() ? files_.front().input : files_.front().output;
    return ask_values(routes_.prompts(), routes_.keys(), editor_, s_);
  }

  // Which existing outputs are replaced: all with --force; on a terminal, as answered
  // (once for all with "a"); with no one to ask, none.
  StepResult decide_replacing() {
    replace_.assign(files_.size(), s_.force);
    if (s_.force || !routes_.can_ask()) return std::nullopt;
    bool all = false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].output.empty() || !path_taken(files_[i].output)) continue;
      if (all) {
        replace_[i] = true;
        continue;
      }
      ReplaceAnswer answer = ReplaceAnswer::no;
      if (StepResult end = ask_replace_each(routes_.prompts(), *routes_.keys(), editor_,
                                            files_[i].output, answer)) {
        return end;
      }
      all = answer == ReplaceAnswer::all;
      replace_[i] = answer != ReplaceAnswer::no;
    }
    return std::nullopt;
  }

  // The run's state for one file: the batch's credentials and the file's names.
  RunState file_state(const BatchFile& file) const {
    RunState f = s_;
    f.filein = file.input;
    f.fileout = file.output;
    f.stdin_file = false;
    f.stdout_file = false;
    // What the operations show for a single run (the "Encoding file" line, the bar, the
    // code) is left out: a batch shows one line per file instead.
    f.quiet = true;
    f.result_record.clear();
    f.datainstruct.clear();
    return f;
  }

  // Every file in the order given; a signal ends the batch after the file it broke off.
  StepResult code_files() {
    Console& console = routes_.console();
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (StepResult end = pending_signal_end()) return stop(i, *end);
      FileResult result = code_file(i);
      console.print_whole_line(screen_text(result.line));
      results_.push_back(std::move(result));
      if (!log_.ok()) return abort_end(log_.error_text());
      if (results_.back().outcome.status == retf::interrupted) {
        return stop(i + 1, signal_end(signal_));
      }
    }
    return std::nullopt;
  }

  // The files from `next` on are not started; the end names the signal.
  StepResult stop(std::size_t next, RunEnd end) {
    for (std::size_t i = next; i < files_.size(); ++i) {
      FileResult left;
      left.outcome = {files_[i].input, 0, false};
      results_.push_back(std::move(left));
    }
    if (signal_ == 0) signal_ = end.status - exit_status::signal_base;
    if (new_code_ && s_.reportfile.empty()) end.vlsi = s_.vlsi;
    return end;
  }

  // An existing output is replaced as decided before the first file; a kept one says why.
  class Replacing : public OutputApproval {
   public:
    Replacing(const Batch& batch, std::size_t index) : batch_(batch), index_(index) {}
    bool approve(const std::string& target, std::string& why) override {
      if (batch_.replace_[index_] || !path_taken(target)) return true;
      why = batch_.routes_.can_ask() ? "It exists and is kept, as answered"
                                     : "It exists: give --force to replace it";
      return false;
    }

   private:
    const Batch& batch_;
    std::size_t index_;
  };

  FileResult code_file(std::size_t index) {
    const BatchFile& file = files_[index];
    RunState f = file_state(file);
    const ClearOnExit clear_password(f.password);
    // The batch's code, once an encode has made it, serves every later container.
    if (code_fixed_) f.credentials_code = true;
    FileLog lines(log_.enabled());
    NoEvents quiet;
    Replacing replacing(*this, index);
    OpEnv env{lines, quiet, env_.random, env_.clock, 0, &replacing};
    const std::optional<Fault> fault = dispatch(env, routes_.console(), f);
    log_.logdebug_lines(lines.lines);
    FileResult result;
    result.outcome.name = file.input;
    result.output = f.fileout;
    if (fault) {
      const RunEnd end = failure_end(*fault, f);
      result.outcome.status = fault->flag == retf::interrupted ? retf::interrupted : end.status;
      if (result.outcome.status == retf::interrupted) signal_ = fault->signal;
      result.detail = end.message;
      log_.write_line(screen_text(end.message));
    } else {
      result.outcome.status = f.salvage_status;
      if (f.salvage_status != 0) result.detail = "salvaged: the packs that passed are written";
      if (s_.action == Action::encode && !code_fixed_) {
        const bool kept = s_.credentials_code || (s_.keep_code && f.vlsi == s_.vlsi);
        new_code_ = !kept;
        code_fixed_ = true;
        s_.vlsi = f.vlsi;
        s_.login = f.login;
      }
      if (s_.action == Action::info) result.detail = info_text(f.result_record);
    }
    result.line = file_line(result.outcome, result.output, result.detail);
    if (s_.action == Action::info && result.outcome.status == 0)
      result.line += ": " + result.detail;
    return result;
  }

  std::vector<FileOutcome> outcomes() const {
    std::vector<FileOutcome> out;
    out.reserve(results_.size());
    for (const FileResult& r : results_) out.push_back(r.outcome);
    return out;
  }

  // One report for the batch: the credentials as a single run's report holds them, and
  // each file's line as a comment, so that the report still serves as input data.
  StepResult write_report() {
    if (s_.reportfile.empty()) return std::nullopt;
    std::string rec;
    if (s_.action != Action::info) {
      rspput(rec, "VLSI", "s", 0, s_.vlsi);
      rspput(rec, "LOGIN", "s", 0, s_.login);
    }
    if (s_.action == Action::encode) rspput(rec, "DESCRIPTION", "s", 0, s_.description);
    rspput(rec, "DATE", "s", 0, env_.clock.date());
    rspput(rec, "TIME", "s", 0, env_.clock.time());
    std::string report = record_to_outside(rec);
    blank_line_breaks(report);
    std::string text = cfg_format(report, CfgStamp{env_.clock.date(), env_.clock.time()});
    for (const FileResult& r : results_) text += "# " + one_line(r.line) + "\r\n";
    text += "# " + one_line(summary_line(outcomes())) + "\r\n";
    std::string why;
    if (write_report_file(s_.reportfile, text, why)) return std::nullopt;
    RunEnd end = abort_end("File report `" + s_.reportfile + "` access denied" +
                           (why.empty() ? "" : ": " + why));
    if (new_code_) end.vlsi = s_.vlsi;
    return end;
  }

  const LongOptions& options_;
  ConsoleRoutes& routes_;
  DriverEnv& env_;
  RunState& s_;
  SessionLog log_;
  LineEditor editor_;
  bool log_started_ = false;
  std::vector<BatchFile> files_;
  std::vector<bool> replace_;
  std::vector<FileResult> results_;
  bool code_fixed_ = false;  // an encode has set the code every later container takes
  bool new_code_ = false;    // and it made that code new: shown once at the end
  int signal_ = 0;
};

}  // namespace

int run_batch(const LongOptions& options, ConsoleRoutes& routes, DriverEnv& env) {
  RunState state;
  const ClearOnExit clear_password(state.password);
  const ClearOnExit clear_input_data(state.datainstruct);
  state.directory = dirgenerate(env.program_path);
  state.strcommand = options.tail;
  StepResult end = read_command(state, options);
  if (!end) {
    if (std::string conflict = option_conflict(options, state); !conflict.empty()) {
      end = abort_end(std::move(conflict));
    }
  }
  if (end) return orvcomlete(routes.failures(), nullptr, *end);
  Batch batch(options, routes, env, state);
  return batch.run();
}

}  // namespace orv
