/*
 * Turns a run's arguments into the command, names, paths and switches held in RunState. The caller
 * puts the tail and the program's directory in the state first; read_command then parses the tail
 * into a record, lets the long options write into that same record, and copies the result to the
 * state's fields. mark_streams works on those fields, so it comes after read_command, and
 * stdin_carries_data after both. A step that returns nullopt lets the run go on, and any other
 * result ends it.
 */
#include "cli/driver_args.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/abnormal_end.h"
#include "cli/args.h"
#include "cli/output_names.h"
#include "params/named_parameters.h"
#include "text/charset.h"
#include "text/text.h"

namespace orv {
namespace {

// Lower case, as key_letters folds its letters before they are looked up here. The set has to
// match the KEY_ values read_command_record takes from the record, or a working key would be
// warned of.
constexpr std::string_view read_keys = "sriqbv";

// The key text as the grammar gathers it.
std::string key_text(std::string_view tail) {
  // The words are joined without blanks, so `/s /tmp/x.log` becomes `/s/tmp/x.log` and splits into
  // items starting with s, t and x.
  std::string keys;
  for (const std::string& word : key_words(tail)) keys += word;
  return keys;
}

// The distinct key letters, lower-cased, in the order of their first item. An item the
// key text starts with, before any "/", is a stray word's, already warned of.
std::string key_letters(std::string_view keys) {
  std::string letters;
  const std::vector<std::string> items = key_items(keys);
  for (std::size_t i = keys.starts_with('/') ? 0 : 1; i < items.size(); ++i) {
    const char letter = lcase_char(items[i].front());
    if (letters.find(letter) == std::string::npos) letters += letter;
  }
  return letters;
}

constexpr std::size_t max_stored_name = 255;  // the file head's length byte

// /B: the file's name part, taken from the program's directory. "-" stays standard input.
void into_directory(const std::string& directory, std::string& path) {
  // An empty path stays empty, so a key that was not given does not turn into the bare directory.
  // The two parts are simply joined, so `directory` has to end with its separator.
  if (!path.empty() && path != std_stream_name) path = directory + name_part(path);
}

// The command letter the grammar read: e (also when none was given), d, i or t.
Action action_of(std::string_view letter) {
  if (letter == "d") return Action::decode;
  if (letter == "i") return Action::info;
  if (letter == "t") return Action::test;
  return Action::encode;
}

// The command (default encode), the file names, the keys and their paths from the record.
void read_command_record(RunState& state) {
  // A path in the state is replaced only when its key has a value. The /B step comes last because
  // it works on the final paths; input_data_key keeps the text as it was given.
  const std::string& rec = state.command_record;
  state.action = action_of(parameter_value(rec, "COMMAND"));
  state.filein = parameter_value(rec, "FILE_IN");
  state.fileout = parameter_value(rec, "FILE_OUT");
  const std::string log_key = parameter_value(rec, "KEY_S");
  const std::string report_key = parameter_value(rec, "KEY_R");
  state.input_data_key = parameter_value(rec, "KEY_I");
  state.quiet = key_on(parameter_value(rec, "KEY_Q"));
  state.keep_code = key_on(parameter_value(rec, "KEY_V"));
  state.in_program_directory = key_on(parameter_value(rec, "KEY_B"));
  if (!state.input_data_key.empty()) state.inputdatafile = state.input_data_key;
  if (!report_key.empty()) state.reportfile = report_key;
  if (!log_key.empty()) state.logfile = log_key;
  if (state.in_program_directory) {
    into_directory(state.directory, state.logfile);
    into_directory(state.directory, state.reportfile);
    into_directory(state.directory, state.inputdatafile);
  }
}

}  // namespace

std::vector<std::string> unused_warnings(std::string_view tail) {
  std::vector<std::string> lines;
  const std::string keys = key_text(tail);
  // Stray words come first, then key letters. For `e a b c/x` the key text is `c/x`: the word is
  // reported whole, its leading c is skipped as a key, and x gets a line of its own.
  for (const std::string& word : stray_words(tail)) {
    lines.push_back("Word `" + word +
                    "` is taken as key text, not as a file name (a run takes two at most)");
  }
  for (const char letter : key_letters(keys)) {
    if (read_keys.find(letter) != std::string_view::npos) continue;
    lines.push_back("Key /" + std::string(1, letter) +
                    " is not used (absolute paths go after -- or into --log=...)");
  }
  return lines;
}

std::string command_tail(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  // Blanks are cut after the joining, which also removes those left by empty leading arguments:
  // "", "", "d" joins to two blanks and a d, and gives "d".
  const auto start = tail.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : tail.substr(start);
}

bool is_help_request(std::string_view tail) {
  const std::string word = lcase(tail);
  return word == "/help" || word == "/?";
}

StepResult read_command(RunState& state, const LongOptions& options) {
  if (options.action == LongAction::error) return abort_end(options.message);
  state.command_record = getargs(state.tail);
  // The long options go into the record before it is read, so paths they set there pass through
  // the same /B handling as those of the short keys.
  if (std::string error = apply_long_options(options, state.command_record); !error.empty()) {
    return abort_end(std::move(error));
  }
  read_command_record(state);
  state.force = options.force;
  state.silent = options.quiet;
  state.salvage = options.salvage;
  state.salvage_map = options.salvage_map;
  // This check needs the action, which is known only once the record has been read.
  if (state.salvage && state.action != Action::decode && state.action != Action::test) {
    return abort_end("orv: --salvage works with the commands d and t only (see orv --help)");
  }
  if (!options.salvage_map.empty() && !options.salvage) {
    return abort_end("orv: --salvage-map needs --salvage (see orv --help)");
  }
  state.credentials = options.credentials;
  state.stored_name = options.stored_name;
  // The size is taken after conversion, so the limit applies to the converted name and not to the
  // bytes typed: 255 pass, 256 are refused.
  if (name_from_outside(state.stored_name).size() > max_stored_name) {  // as it is stored
    return abort_end("orv: a stored name holds at most " + std::to_string(max_stored_name) +
                     " bytes");
  }
  // Only the last component is stored, and a decode names its output by it.
  if (!state.stored_name.empty() && !is_file_name(name_part(state.stored_name))) {
    return abort_end("orv: option '--name' needs a file name, not '" + state.stored_name +
                     "' (see orv --help)");
  }
  return std::nullopt;
}

StepResult mark_streams(RunState& state, bool names) {
  const bool writes = writes_output(state.action);
  // Only the exact name "-" counts, so `./-` remains an ordinary file.
  state.stdin_file = names && state.filein == std_stream_name;
  state.stdout_file = names && writes && state.fileout == std_stream_name;
  // Standard input can be read through once, so its readers are counted. `e - x.orv --credentials
  // -` gives 1 + 0 + 1 = 2 and is refused; "-" for both input and output counts one reader and
  // passes.
  const int readers = int{state.stdin_file} + int{state.inputdatafile == std_stream_name} +
                      int{state.credentials == std_stream_name};
  if (readers > 1) {
    return abort_end(
        "Orvantis aborted. Standard input can carry only one of the input file, "
        "the input-data file and the credentials file");
  }
  return std::nullopt;
}

bool stdin_carries_data(const RunState& state) {
  // The input file's "-" counts through stdin_file, which is set by mark_streams; the last test is
  // for other names that lead to standard input.
  return state.stdin_file || state.inputdatafile == std_stream_name ||
         state.credentials == std_stream_name || names_standard_input(state.filein);
}

}  // namespace orv
