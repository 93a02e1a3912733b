#include "cli/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/abnormal_end.h"
#include "cli/batch_plan.h"
#include "cli/batch_summary.h"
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
#include "format/heads.h"
#include "io/file_source.h"
#include "ops/op_env.h"
#include "ops/status.h"
#include "pack/worker_pool.h"
#include "params/cfg.h"
#include "params/named_parameters.h"
#include "term/interrupt.h"
#include "term/silent_console.h"
#include "text/charset.h"
#include "text/product.h"
#include "text/secure_clear.h"
#include "text/text.h"
#include "ui/line_editor.h"

namespace orv {
namespace {

// One file's log lines, kept until the lines of the files before it are written.
class FileLog : public LogSink {
 public:
  explicit FileLog(bool enabled) : enabled_(enabled) {}
  void add_line(std::string_view line) override { lines.emplace_back(line); }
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

// A report line cannot carry a line break, nor a control byte that would drive the
// terminal it is shown on (caret form, as the log writes it).
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return caret_form(text);
}

// The heads of a container in a line, as the result box shows them: stored name, date,
// time, description; in the outside form, as the report and the console take the line
// (the record holds the name so already, the description in code page 866).
std::string info_text(const std::string& rec) {
  return parameter_value(rec, "FILE_DECODE") + ", " + parameter_value(rec, "DATE") + " " +
         parameter_value(rec, "TIME") + ", \"" +
         text_to_outside(parameter_value(rec, "DESCRIPTION")) + "\"";
}

// The warnings an operation gives while files run side by side (the name a container
// stores, a stored name cut to fit), kept until the file's turn to be shown comes.
class KeptWarnings : public SilentConsole {
 public:
  void print_whole_line(std::string_view text) override {
    lines.push_back({std::string(text), false});
  }
  void print_whole_outside_line(std::string_view text) override {
    lines.push_back({std::string(text), true});
  }
  void show(Console& console) const {
    for (const Line& line : lines) {
      line.outside ? console.print_whole_outside_line(line.text)
                   : console.print_whole_line(line.text);
    }
  }

  struct Line {
    std::string text;
    bool outside;
  };
  std::vector<Line> lines;
};

struct FileResult {
  FileOutcome outcome;
  std::string output;
  std::string detail;  // the single run's message for a failure, the heads for info
  std::string line;    // what the console and the report show
  std::vector<std::string> log_lines;
  KeptWarnings warnings;
  bool fault = false;       // the operation failed: `detail` is its message
  int signal = 0;           // the signal that broke the file off
  std::string vlsi, login;  // encode: the code used, the login as the operation left it
};

// A file this large runs alone, its packs spread over the cores by the pack engine.
constexpr std::uint64_t alone_bytes = 1u << 20;

// Not missing, and not an empty file: what an operation could read.
bool input_there(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > 0);
}

std::uint64_t file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
             ? static_cast<std::uint64_t>(st.st_size)
             : 0;
}

class Batch {
 public:
  Batch(const LongOptions& options, ConsoleRoutes& routes, DriverEnv& env, RunState& state)
      : options_(options), routes_(routes), env_(env), s_(state), log_(state.logfile) {}

  int run() {
    StepResult end = prepare();
    if (end) return show_abnormal_end(routes_.failures(), log_started_ ? &log_ : nullptr, *end);
    end = code_files();
    Console& console = routes_.console();
    console.print_whole_outside_line(summary_line(outcomes()));
    // --quiet keeps the account of a batch that did not all succeed, as a failure.
    if (s_.silent && batch_status(outcomes(), 0) != 0) {
      routes_.failures().print_whole_outside_line(summary_line(outcomes()));
    }
    log_.write_line(screen_text(summary_line(outcomes())));
    if (!end) end = write_report();
    if (end) return batch_end(*end);
    if (new_code_ && !s_.quiet) show_vlsi(console, s_.vlsi);
    console.newline();
    console.print_line(product_banner);
    console.newline();
    if (!log_.write_line("finish")) {
      console.print_outside_line(log_.error_text());
      return exit_status::abnormal;
    }
    return batch_status(outcomes(), 0);
  }

 private:
  // An end after files were coded: the lines above stay on the screen and the message
  // goes below them, with a new code that no report holds.
  int batch_end(const RunEnd& end) {
    log_abnormal_end(log_, screen_text(end.message));
    Console& failures = routes_.failures();
    failures.print_whole_outside_line(end.message);
    if (!end.reason.empty()) failures.print_whole_outside_line(end.reason);
    if (!end.vlsi.empty()) show_vlsi(failures, end.vlsi);
    return signal_ != 0 ? batch_status(outcomes(), signal_)
                        : end.status | batch_status(outcomes(), 0);
  }

  StepResult prepare() {
    if (StepResult end = mark_streams(s_, false)) return end;
    if (stdin_carries_data(s_)) routes_.claim_stdin();
    // A pipe has no place for an output beside it, and a piped container tells its
    // stored name only as it is read, too late for the batch's checks.
    for (const std::string& input : options_.each_files) {
      if (names_pipe(input)) {
        return RunEnd{"File: `" + input + "` is a pipe: --each takes files; give a pipe alone",
                      exit_status::abnormal};
      }
    }
    BatchPlan plan = plan_batch(s_.action, options_.each_files, system_lookups());
    if (plan.refusal) return RunEnd{plan.refusal->message, plan.refusal->status};
    files_ = std::move(plan.files);
    if (s_.silent) routes_.silence();
    routes_.console().clear();
    for (const std::string& line : unused_warnings(s_.tail)) {
      routes_.warnings().print_whole_outside_line(line);
    }
    if (StepResult end = obtain_values()) return end;
    // The batch's new code is shown once, at the end, on the console.
    if (makes_new_code(s_) && s_.reportfile.empty() && (s_.silent || routes_.console_discarded())) {
      return code_shown_nowhere();
    }
    // No file of the run is touched, the log included, before they are known apart: the
    // batch's own files among themselves as a single run checks them, then each input
    // and output against them, by the identities the plan found.
    RunState bare = s_;
    bare.filein.clear();
    bare.fileout.clear();
    if (StepResult end = check_distinct(bare, "")) return end;
    if (std::optional<BatchRefusal> refusal = check_run_files(files_, run_files())) {
      return RunEnd{refusal->message, refusal->status};
    }
    log_started_ = true;
    if (!log_.write_line("start")) return abort_end(log_.error_text());
    if (StepResult end = pending_signal_end()) return end;
    if (StepResult end = check_report_target(s_)) return end;
    return decide_replacing();
  }

  // The log, the report, the input-data and the credentials file, named as the file
  // guard names them. A parameter file's "-" is standard input: a file only when it is
  // redirected from one.
  std::vector<RunFile> run_files() const {
    const PlanLookups lookups = system_lookups();
    const auto named = [&lookups](const std::string& path) {
      return trim(path).empty() ? std::string() : lookups.identity(path);
    };
    const auto parameters = [&named](const std::string& path) -> std::string {
      if (path != std_stream_name) return named(path);
      struct stat st {};
      if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return {};
      return "=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    };
    return {{"log file", named(s_.logfile)},
            {"report file", named(s_.reportfile)},
            {"input-data file", parameters(s_.inputdatafile)},
            {"credentials file", parameters(s_.credentials)}};
  }

  // The input-data file or the credentials file, read once, or the prompts, asked once;
  // an input-data file's names give way to the files of the command line.
  StepResult obtain_values() {
    if (!s_.input_data_key.empty()) {
      if (StepResult end = read_input_data(routes_.console(), s_)) return end;
    }
    if (!s_.credentials.empty()) {
      return read_credentials(routes_.console(), routes_.warnings(), s_);
    }
    if (!s_.input_data_key.empty()) return std::nullopt;
    // Nothing to ask for when no input is there to read: each file ends as missing.
    if (std::none_of(files_.begin(), files_.end(),
                     [](const BatchFile& file) { return input_there(file.input); })) {
      return std::nullopt;
    }
    // The names are known: the prompts ask for the credentials alone.
    s_.filein = files_.front().input;
    s_.fileout = files_.front().output.empty() ? files_.front().input : files_.front().output;
    return ask_values(routes_.prompts(), routes_.keys(), editor_, s_, routes_.can_ask());
  }

  // Which existing outputs are replaced: all with --force; on a terminal, as answered
  // (once for all with "a"); with no one to ask, none.
  StepResult decide_replacing() {
    replace_.assign(files_.size(), s_.force);
    can_ask_ = routes_.can_ask();
    if (s_.force || !can_ask_) return std::nullopt;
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
    f.input_data_record.clear();
    return f;
  }

  // Every file, in the order given as far as anyone can tell: the lines, the log and
  // the report follow that order, while the files are coded side by side. A large file
  // runs alone on the pack engine, which spreads its packs over the cores; a stretch of
  // smaller ones runs on a pool, one file a worker. An encode that is to make the code
  // runs alone until it has made it, so that every container gets the same one.
  StepResult code_files() {
    for (const BatchFile& file : files_) {
      sizes_.push_back(file_size(file.input));
      total_bytes_ += sizes_.back();
    }
    std::size_t i = 0;
    while (i < files_.size()) {
      if (StepResult end = pending_signal_end()) return stop(*end);
      const bool alone = sizes_[i] >= alone_bytes || (s_.action == Action::encode && !code_fixed_);
      std::size_t j = i + 1;
      while (!alone && j < files_.size() && sizes_[j] < alone_bytes) ++j;
      if (alone || j - i == 1) {
        AloneProgress progress(*this, sizes_[i]);
        if (StepResult end = take(code_file(i, 0, env_.random, progress))) return stop(*end);
      } else if (StepResult end = code_stretch(i, j)) {
        return end;
      }
      i = j;
    }
    return std::nullopt;
  }

  // The files [first, last) on the pool, taken in order as they are done. After an end
  // (a signal, a log that cannot be written) no file is begun; those already done are
  // still accounted for.
  StepResult code_stretch(std::size_t first, std::size_t last) {
    const std::size_t count = last - first;
    std::vector<std::uint32_t> seeds;  // drawn here, so the draws keep the files' order
    for (std::size_t k = 0; k < count; ++k) {
      seeds.push_back(static_cast<std::uint32_t>(env_.random.next() * 4294967296.0));
    }
    std::vector<std::optional<FileResult>> done(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> halt{false};
    // A worker that stops taking files says so: the wait below may be for a file that
    // nobody will take now.
    const auto leave = [&] {
      const std::lock_guard<std::mutex> lock(mutex);
      ready.notify_all();
    };
    const auto work = [&] {
      for (;;) {
        if (halt.load() || pending_signal() != 0) return leave();
        const std::size_t k = next.fetch_add(1);
        if (k >= count) return leave();
        ClockRandom random(seeds[k]);
        NoEvents quiet;
        FileResult result = code_file(first + k, 1, random, quiet);
        const std::lock_guard<std::mutex> lock(mutex);
        done[k] = std::move(result);
        ready.notify_all();
      }
    };
    const unsigned workers = std::min<std::size_t>(pack_threads(0), count);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);
    StepResult end;
    std::size_t k = 0;
    for (; k < count && !end; ++k) {
      std::unique_lock<std::mutex> lock(mutex);
      // A file that no worker will take any more (a signal stopped them) ends the wait.
      ready.wait(lock, [&] {
        return done[k].has_value() || ((halt.load() || pending_signal() != 0) && next.load() <= k);
      });
      if (!done[k]) break;
      FileResult result = std::move(*done[k]);
      lock.unlock();
      end = take(std::move(result));
    }
    halt = true;
    for (std::thread& t : pool) t.join();
    for (; k < count; ++k) {
      if (!done[k]) break;
      take(std::move(*done[k]));
    }
    if (!end && k < count) end = pending_signal_end();
    if (!end) return std::nullopt;
    return stop(*end);
  }

  // A finished file: its line on the console, its lines in the log, the code an encode
  // made for the batch. The end of the batch when the file was broken off by a signal
  // or the log cannot be written.
  StepResult take(FileResult result) {
    log_.add_lines(result.log_lines);
    // A failed file's message follows its lines, as a single run logs it; a signal's
    // message ends the batch's log instead.
    if (result.fault && result.outcome.status != retf::interrupted) {
      log_.write_line(screen_text(result.detail));
    }
    if (result.outcome.status == 0 && s_.action == Action::encode && !code_fixed_) {
      const bool kept = s_.credentials_code || (s_.keep_code && result.vlsi == s_.vlsi);
      new_code_ = !kept;
      code_fixed_ = true;
      s_.vlsi = result.vlsi;
      s_.login = result.login;
    }
    clear_progress();
    result.warnings.show(routes_.warnings());
    show_line(result.line);
    if (s_.silent && result.outcome.status != 0) {
      routes_.failures().print_whole_outside_line(result.line);
    }
    const int status = result.outcome.status;
    const int signo = result.signal;
    results_.push_back(std::move(result));
    done_bytes_ += sizes_[results_.size() - 1];
    show_progress();
    if (!log_.ok()) return abort_end(log_.error_text());
    if (status == retf::interrupted) {
      signal_ = signo;
      return signal_end(signo);
    }
    return std::nullopt;
  }

  // On a terminal the batch's progress stays on the last line, below the files' lines.
  void show_line(const std::string& line) {
    clear_progress();
    routes_.console().print_whole_outside_line(line);
  }

  void clear_progress() {
    if (!progress_shown_) return;
    Console& console = routes_.console();
    console.locate(console.row(), 1);
    console.clear_line_end();
    progress_shown_ = false;
  }

  void show_progress() {
    if (results_.size() < files_.size()) draw_progress(done_bytes_);
  }

  // "3 of 12 files, 81920 of 204800 bytes" on the last line of a terminal.
  void draw_progress(std::uint64_t bytes) {
    Console& console = routes_.console();
    if (!console.on_terminal()) return;
    if (progress_shown_) {
      console.locate(console.row(), 1);
      console.clear_line_end();
    }
    console.print(std::to_string(results_.size()) + " of " + std::to_string(files_.size()) +
                  " files, " + std::to_string(bytes) + " of " + std::to_string(total_bytes_) +
                  " bytes");
    progress_shown_ = true;
  }

  // A file that runs alone moves the batch's line as its packs go by (every 64 packs, a
  // MiB of plain data); the operation calls it on the batch's own thread.
  class AloneProgress : public NoEvents {
   public:
    AloneProgress(Batch& batch, std::uint64_t size) : batch_(batch), size_(size) {}
    void pack(std::int64_t i) override {
      if (i < 1 || (i - 1) % packs_a_step != 0) return;
      const auto bytes = static_cast<std::uint64_t>((i - 1) * pack_plain_size);
      batch_.draw_progress(batch_.done_bytes_ + std::min(bytes, size_));
    }

   private:
    static constexpr std::int64_t packs_a_step = 64;
    Batch& batch_;
    std::uint64_t size_;
  };

  // The files not yet taken are not started.
  StepResult stop(RunEnd end) {
    if (progress_shown_) show_line("");
    for (std::size_t i = results_.size(); i < files_.size(); ++i) {
      FileResult left;
      left.outcome = {files_[i].input, 0, false};
      results_.push_back(std::move(left));
    }
    if (signal_ == 0 && end.status > exit_status::signal_base) {
      signal_ = end.status - exit_status::signal_base;
    }
    if (new_code_ && s_.reportfile.empty()) end.vlsi = s_.vlsi;
    return end;
  }

  // An existing output is replaced as decided before the first file; a kept one says why.
  class Replacing : public OutputApproval {
   public:
    Replacing(const Batch& batch, std::size_t index) : batch_(batch), index_(index) {}
    bool approve(const std::string& target, std::string& why) override {
      if (keeps_non_container(batch_.s_.action, target)) {
        why = std::string(non_container_reason);
        why[0] = 'N';  // it follows "access error!"
        return false;
      }
      if (batch_.replace_[index_] || !path_taken(target)) return true;
      why = batch_.can_ask_ ? "It exists and is kept, as answered"
                            : "It exists: give --force to replace it";
      return false;
    }

   private:
    const Batch& batch_;
    std::size_t index_;
  };

  // One file's own operation, exactly as a single run makes it, with its own log and
  // random source; it changes nothing of the batch, so that files run side by side.
  FileResult code_file(std::size_t index, int threads, RandomSource& random,
                       OpEvents& events) const {
    const BatchFile& file = files_[index];
    RunState f = file_state(file);
    const ClearOnExit clear_password(f.password);
    // The batch's code, once an encode has made it, serves every later container.
    if (code_fixed_) f.credentials_code = true;
    FileLog lines(log_.enabled());
    Replacing replacing(*this, index);
    OpEnv env{lines, events, random, env_.clock, threads, &replacing};
    // Nothing is drawn on it: the file's state is quiet. Its warnings wait for its turn.
    FileResult result;
    const std::optional<Fault> fault = dispatch(env, routes_.console(), &result.warnings, f);
    result.log_lines = std::move(lines.lines);
    result.outcome.name = file.input;
    result.output = f.fileout;
    if (fault) {
      const RunEnd end = failure_end(*fault, f);
      const bool broken = fault->flag == retf::interrupted;
      result.outcome.status = broken ? retf::interrupted : end.status;
      result.signal = broken ? fault->signal : 0;
      // One line a file: the reason follows the message on it.
      result.detail = end.reason.empty() ? end.message : end.message + " " + end.reason;
      result.fault = true;
      // A single run ends before the operation, and so before its warnings, when the
      // input is missing, empty or a directory.
      if (fault->flag == retf::input_missing) result.warnings.lines.clear();
    } else {
      result.outcome.status = f.salvage_status;
      if (f.salvage_status != 0) {
        result.detail = s_.action == Action::decode
                            ? "salvaged: the packs that pass are written, the rest as zeros"
                            : "salvage found damaged packs";
      }
      result.vlsi = f.vlsi;
      result.login = f.login;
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
      put_parameter(rec, "VLSI", "s", 0, s_.vlsi);
      put_parameter(rec, "LOGIN", "s", 0, s_.login);
    }
    if (s_.action == Action::encode) put_parameter(rec, "DESCRIPTION", "s", 0, s_.description);
    put_parameter(rec, "DATE", "s", 0, env_.clock.date());
    put_parameter(rec, "TIME", "s", 0, env_.clock.time());
    std::string report = record_to_outside(rec);
    one_line_values(report);
    std::string text = cfg_format(report, CfgStamp{env_.clock.date(), env_.clock.time()});
    for (const FileResult& r : results_) text += "# " + one_line(r.line) + "\r\n";
    text += "# " + one_line(summary_line(outcomes())) + "\r\n";
    std::string why;
    if (write_report_file(s_.reportfile, text, why, env_.before_report_check)) return std::nullopt;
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
  bool can_ask_ = false;
  std::vector<std::uint64_t> sizes_;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t done_bytes_ = 0;
  bool progress_shown_ = false;
  std::vector<FileResult> results_;
  bool code_fixed_ = false;  // an encode has set the code every later container takes
  bool new_code_ = false;    // and it made that code new: shown once at the end
  int signal_ = 0;
};

}  // namespace

int run_batch(const LongOptions& options, ConsoleRoutes& routes, DriverEnv& env) {
  RunState state;
  const ClearOnExit clear_password(state.password);
  const ClearOnExit clear_input_data(state.input_data_record);
  state.directory = directory_part(env.program_path);
  state.tail = options.tail;
  StepResult end = read_command(state, options);
  if (!end) {
    if (std::string conflict = option_conflict(options, state); !conflict.empty()) {
      end = abort_end(std::move(conflict));
    }
  }
  if (end) return show_abnormal_end(routes.failures(), nullptr, *end);
  Batch batch(options, routes, env, state);
  return batch.run();
}

}  // namespace orv
