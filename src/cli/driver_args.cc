#include "cli/driver_args.h"

#include <utility>

#include "cli/args.h"
#include "cli/completion.h"
#include "cli/output_names.h"
#include "params/rsp.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr std::string_view default_action = "e";

// /B: the file's name part, taken from the program's directory.
void into_directory(const std::string& directory, std::string& path) {
  if (!path.empty()) path = directory + filenamegenerate(path);
}

// The command (default "e"), the file names, the keys and their paths from the record.
void read_argstruct(RunState& state) {
  const std::string& rec = state.argstruct;
  state.orv_action = rspget(rec, "COMMAND");
  state.filein = rspget(rec, "FILE_IN");
  state.fileout = rspget(rec, "FILE_OUT");
  state.orv_keys = rspget(rec, "KEY_S");
  state.orv_keyr = rspget(rec, "KEY_R");
  state.orv_keyi = rspget(rec, "KEY_I");
  state.orv_keyq = rspget(rec, "KEY_Q");
  state.orv_keyb = rspget(rec, "KEY_B");
  state.orv_keyv = rspget(rec, "KEY_V");
  if (state.orv_action.empty()) state.orv_action = default_action;
  if (!state.orv_keyi.empty()) state.inputdatafile = state.orv_keyi;
  if (!state.orv_keyr.empty()) state.reportfile = state.orv_keyr;
  if (!state.orv_keys.empty()) state.logfile = state.orv_keys;
  if (key_on(state.orv_keyb)) {
    into_directory(state.directory, state.logfile);
    into_directory(state.directory, state.reportfile);
    into_directory(state.directory, state.inputdatafile);
  }
}

}  // namespace

std::string command_tail(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  const auto start = tail.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : tail.substr(start);
}

bool is_help_request(std::string_view strcommand) {
  const std::string word = lcase(strcommand);
  return word == "/help" || word == "/?";
}

void read_command(RunState& state) {
  state.argstruct = getargs(state.strcommand);
  read_argstruct(state);
}

StepResult read_command(RunState& state, const LongOptions& options) {
  if (options.action == LongAction::error) return abort_end(options.message);
  state.argstruct = getargs(state.strcommand);
  if (std::string error = apply_long_options(options, state.argstruct); !error.empty()) {
    return abort_end(std::move(error));
  }
  read_argstruct(state);
  state.force = options.force;
  return std::nullopt;
}

}  // namespace orv
