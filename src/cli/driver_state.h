// The driver's variables for one run, and how a step that ends the run says so: the
// driver's error convention is that every step returns a StepResult, nothing when the run
// goes on and the RunEnd (message and exit status) when it ends; an operation's Fault
// becomes one through failure_end (cli/driver_dispatch.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The command of a run: the letter e, d, i or t.
enum class Action { encode, decode, info, test };

struct RunState {
  std::string directory;       // the program's directory, ending with its separator
  std::string tail;            // the command tail
  std::string command_record;  // the record parsed from the tail
  Action action = Action::encode;
  std::string filein;
  std::string fileout;
  // /I as given ("" when absent): the input-data file's name before /B moves it.
  std::string input_data_key;
  bool quiet = false;                 // /Q: no new code shown after an encode
  bool silent = false;                // --quiet: nothing on the console on success
  bool in_program_directory = false;  // /B: log, report and input data beside the program
  bool keep_code = false;             // /V: a 32-character code given is kept by encode
  bool force = false;                 // --force: an existing output is replaced without asking
  bool salvage = false;               // --salvage: decode or test keep going past damaged packs
  std::string salvage_map;            // --salvage-map: the file that lists the ranges salvage found
  // What salvage found (the flag plain decode would give): the exit status of a run
  // that otherwise completes.
  int salvage_status = 0;
  std::string salvage_summary;  // a salvage's summary line ("Salvaged 2 of 3 packs; ...")
  // The status a failed run ends with in place of its failure's own, when it keeps one
  // the operation found (a salvage whose map could not be written; 0 when none), and the
  // line that says so.
  int end_status = 0;
  std::string end_reason;
  std::string logfile;
  std::string reportfile;
  std::string inputdatafile;
  std::string vlsi;
  std::string login;
  std::string password;
  std::string description;
  std::string input_data_record;
  std::string credentials;        // --credentials: the file the credentials are read from
  std::string stored_name;        // --name: the name encode stores
  bool credentials_code = false;  // a 32-character code read from --credentials: kept
  // The input file is standard input, the output file standard output: "-" named on
  // the command line or in the input-data file (a name typed at a prompt is a file).
  bool stdin_file = false;
  bool stdout_file = false;
  std::string result_record;  // the operation's result as the report and the box show it
};

// An abnormal end: the one line left on the screen (and in the log) and the exit status.
struct RunEnd {
  std::string message;
  int status = 0;
  std::string vlsi = {};  // a new code that must not be lost: shown below the message
  // Why, where the message cannot say it: a second line after it, never logged (the log
  // keeps exactly its defined lines).
  std::string reason = {};
};

// What a step of the run gives back: nothing when the run goes on.
using StepResult = std::optional<RunEnd>;

// The file name that stands for standard input or output.
inline constexpr std::string_view std_stream_name = "-";

// A key counts as set only when its value is exactly "On".
inline bool key_on(const std::string& value) { return value == "On"; }

// Encode and decode write an output file; info and test only read.
inline bool writes_output(Action action) {
  return action == Action::encode || action == Action::decode;
}

}  // namespace orv
