#include "cli/driver_input.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "cli/abnormal_end.h"
#include "cli/driver_text.h"
#include "io/env.h"
#include "ops/vlsi.h"
#include "params/cfg.h"
#include "params/rsp.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

constexpr std::string_view stdin_path = "/dev/stdin";
constexpr mode_t shared_bits = S_IRGRP | S_IROTH;

enum class Load { ok, missing, refused };

std::string param_path(const std::string& name) {
  return name == std_stream_name ? std::string(stdin_path) : name;
}

// A regular file is checked before it is read, as always: missing, unreadable or empty
// is refused. Anything else that opens (a pipe, a FIFO) can only be read to be seen.
Load load_params(Console& console, const std::string& name, std::string& rec) {
  const std::string path = param_path(name);
  struct stat st {};
  const bool stated = ::stat(path.c_str(), &st) == 0;
  const bool regular = stated && S_ISREG(st.st_mode);
  if (!stated || S_ISDIR(st.st_mode)) return Load::missing;
  if (regular && exists(path, "") == exists_missing) return Load::missing;
  // The record layer's overflow warning, shown as it happens.
  const MessageSink warn = [&console](std::string_view text) {
    console.clear();
    console.print_line(text);
  };
  int status = cfg_status_failed;
  rsp_load_cfg(path, rec, status, warn);
  if (status != cfg_status_failed) return Load::ok;
  return regular ? Load::refused : Load::missing;
}

std::string file_message(std::string_view kind, const std::string& name, std::string_view what) {
  return "Orvantis aborted. File " + std::string(kind) + " `" + name + "`" + std::string(what);
}

// The end of a run whose parameter file could not be used; nothing when it was read.
StepResult load_end(Load load, std::string_view kind, const std::string& name) {
  if (load == Load::missing) return abort_end(file_message(kind, name, " ERROR"));
  if (load == Load::refused) return abort_end(file_message(kind, name, " access denied!"));
  return std::nullopt;
}

void warn_if_shared(Console& console, const std::string& name) {
  struct stat st {};
  if (::stat(param_path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & shared_bits) == 0) return;
  console.print_line(
      screen_text("Warning: credentials file `" + name + "` is readable by others than its owner"));
}

}  // namespace

StepResult read_input_data(Console& console, RunState& state) {
  const Load load = load_params(console, state.inputdatafile, state.input_data_record);
  state.status = load == Load::ok ? cfg_status_ok : cfg_status_failed;
  if (load == Load::missing) return load_end(load, "param", state.input_data_key);
  const std::string& rec = state.input_data_record;
  take_texts(rec, state);
  const bool encode = state.action == Action::encode;
  state.filein = rspget(rec, encode ? "FILE_DECODE" : "FILE_ENCODE");
  state.fileout = rspget(rec, encode ? "FILE_ENCODE" : "FILE_DECODE");
  if (StepResult end = load_end(load, "param", state.input_data_key)) return end;
  return texts_from_outside(state);
}

StepResult read_credentials(Console& console, RunState& state) {
  // The file's text and the values read apart hold the password: cleared however the
  // reading ends.
  std::string rec;
  const ClearOnExit clear_rec(rec);
  const Load load = load_params(console, state.credentials, rec);
  if (StepResult end = load_end(load, "credentials", state.credentials)) return end;
  warn_if_shared(console, state.credentials);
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
