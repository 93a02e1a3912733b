#include "cli/driver_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/abnormal_end.h"
#include "cli/driver_text.h"
#include "io/private_file.h"
#include "ops/vlsi.h"
#include "params/cfg.h"
#include "params/named_parameters.h"
#include "term/interrupt.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

constexpr mode_t shared_bits = S_IRGRP | S_IROTH;
constexpr std::string_view terminal_reason =
    "it is a terminal; redirect standard input from a file or a pipe";
constexpr std::string_view too_large_reason = "larger than 1 MiB, more than a parameter file holds";
constexpr std::string_view foreign_reason = " It belongs to another user: use a file of your own";

enum class Load { ok, missing, refused, interrupted };

// What reading a parameter file came to; `why` follows the message when not empty.
struct Loaded {
  Load load = Load::ok;
  std::string why;
  bool shared = false;  // a regular file that others than its owner may read
};

Loaded missing(std::string_view why = {}) { return {Load::missing, std::string(why)}; }
Loaded missing_errno(int err) { return missing(err == ENOENT ? "" : std::strerror(err)); }

// A parameter file open for reading: "-" is standard input itself, any other name is
// opened without blocking, so that a FIFO without a writer holds no open.
class ParamFile {
 public:
  explicit ParamFile(const std::string& name)
      : fd_(name == std_stream_name
                ? STDIN_FILENO
                : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
        owned_(name != std_stream_name) {
    error_ = fd_ < 0 ? errno : 0;
  }
  ~ParamFile() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  ParamFile(const ParamFile&) = delete;
  ParamFile& operator=(const ParamFile&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_;
  bool owned_;
  int error_;
};

// Before each read: input there, or the run's end when a run-ending signal arrives.
bool wait_for_text(int fd) {
  for (;;) {
    if (wait_readable(fd, -1) >= 0) return true;
    if (errno != EINTR) return true;  // the read says what is wrong
    if (pending_signal() != 0) return false;
  }
}

// A pipe without a name (the shell's "|" or process substitution) or a socket: no name in
// the file system leads to it, so it reached the run only from the user's own processes,
// whoever made it (a pipe into "sudo orv" is the user's, not root's).
bool unnamed_stream(int fd, const struct stat& st) {
  if (S_ISSOCK(st.st_mode)) return true;
  if (!S_ISFIFO(st.st_mode)) return false;
  char link[64] = {};
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), link, sizeof link - 1);
  return n > 0 && std::string_view(link, static_cast<std::size_t>(n)).starts_with("pipe:");
}

// Whether the open file may be read as a parameter file, and what it is.
Loaded check_opened(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return missing_errno(errno);
  if (S_ISDIR(st.st_mode)) return missing();
  if (::isatty(fd) == 1) return missing(terminal_reason);
  // Another user's file (a FIFO or a file planted in a shared directory) could hand over
  // her credentials, or take the ones the user types into it.
  if (!owned_by_running_user(st, true) && !unnamed_stream(fd, st)) {
    return {Load::refused, std::string(foreign_reason)};
  }
  if (S_ISREG(st.st_mode) && st.st_size == 0) return missing();
  return {};
}

// Reads the file named `name` (or standard input for "-") into `rec`. Missing, unreadable,
// empty, too large or a terminal: Load::missing; another user's, or more than a record
// holds: Load::refused.
Loaded load_params(Console& console, const std::string& name, std::string& rec) {
  const ParamFile file(name);
  if (file.fd() < 0) return missing_errno(file.error());
  struct stat st {};
  Loaded loaded = check_opened(file.fd(), st);
  if (loaded.load != Load::ok) return loaded;
  std::string text;
  const ClearOnExit clear_text(text);
  int error = 0;
  switch (cfg_read_text(file.fd(), text, error, wait_for_text)) {
    case CfgRead::read:
      break;
    case CfgRead::too_large:
      return missing(too_large_reason);
    case CfgRead::failed:
      return missing_errno(error);
    case CfgRead::stopped:
      return {Load::interrupted, ""};
  }
  if (text.empty()) return missing();
  // The record layer's overflow warning, shown as it happens.
  const MessageSink warn = [&console](std::string_view line) {
    console.clear();
    console.print_line(line);
  };
  if (cfg_parse(text, rec, warn) != SsiStatus::stored) return {Load::refused, ""};
  loaded.shared = S_ISREG(st.st_mode) && (st.st_mode & shared_bits) != 0;
  return loaded;
}

std::string file_message(std::string_view kind, const std::string& name, std::string_view what) {
  return "Orvantis aborted. File " + std::string(kind) + " `" + name + "`" + std::string(what);
}

// The end of a run whose parameter file could not be used; nothing when it was read.
StepResult load_end(const Loaded& loaded, std::string_view kind, const std::string& name) {
  switch (loaded.load) {
    case Load::ok:
      return std::nullopt;
    case Load::missing:
      return abort_end(
          file_message(kind, name, loaded.why.empty() ? " ERROR" : " ERROR: " + loaded.why));
    case Load::refused:
      return abort_end(file_message(kind, name, " access denied!" + loaded.why));
    case Load::interrupted:
      break;
  }
  return pending_signal_end();
}

}  // namespace

StepResult stdin_params_end(const RunState& state, bool stdin_terminal) {
  if (!stdin_terminal) return std::nullopt;
  const Loaded terminal = missing(terminal_reason);
  if (state.inputdatafile == std_stream_name)
    return load_end(terminal, "param", state.input_data_key);
  if (state.credentials == std_stream_name) return load_end(terminal, "credentials", "-");
  return std::nullopt;
}

StepResult read_input_data(Console& console, RunState& state) {
  const Loaded loaded = load_params(console, state.inputdatafile, state.input_data_record);
  // A file that could not be parsed still gives the names its messages use.
  const bool parsed =
      loaded.load == Load::ok || (loaded.load == Load::refused && loaded.why.empty());
  if (!parsed) return load_end(loaded, "param", state.input_data_key);
  const std::string& rec = state.input_data_record;
  take_texts(rec, state);
  const bool encode = state.action == Action::encode;
  state.filein = parameter_value(rec, encode ? "FILE_DECODE" : "FILE_ENCODE");
  state.fileout = parameter_value(rec, encode ? "FILE_ENCODE" : "FILE_DECODE");
  if (StepResult end = load_end(loaded, "param", state.input_data_key)) return end;
  return texts_from_outside(state);
}

StepResult read_credentials(Console& console, Console& warnings, RunState& state) {
  // The file's text and the values read apart hold the password: cleared however the
  // reading ends.
  std::string rec;
  const ClearOnExit clear_rec(rec);
  const Loaded loaded = load_params(console, state.credentials, rec);
  if (StepResult end = load_end(loaded, "credentials", state.credentials)) return end;
  if (loaded.shared) {
    warnings.print_whole_outside_line("Warning: credentials file `" + state.credentials +
                                      "` is readable by others than its owner");
  }
  // Brought in apart, so that values an input-data file gave are not converted twice.
  RunState read;
  const ClearOnExit clear_read(read.password);
  take_texts(rec, read);
  if (StepResult end = texts_from_outside(read)) return end;
  state.vlsi = read.vlsi;
  state.login = read.login;
  state.password.swap(read.password);  // what it held before is cleared with `read`
  if (state.action == Action::encode) state.description = read.description;
  // The file serves many containers: encode keeps a whole code from it, as /V would.
  state.credentials_code = state.vlsi.size() == vlsi_length;
  return std::nullopt;
}

}  // namespace orv
