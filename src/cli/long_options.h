// Options for a Linux shell: a pass over the argument vector that takes out --log,
// --report, --input-data, --credentials, --name, --quiet/-q, --base-dir, --keep-code,
// --charset, --force/-f, --salvage, --salvage-map, --help/-h, --version/-V and "--",
// and keeps absolute paths whole, so that the rest reads through getargs as the keys do.
#pragma once

#include <string>
#include <vector>

#include "text/charset.h"

namespace orv {

enum class LongAction {
  run,      // go on: parse `tail` with getargs, then apply_long_options
  help,     // show the help screen
  version,  // print version_lines() and end with success
  error,    // end with `message` as a usage error
};

// One record entry a long option sets, under the name its key letter has in getargs'
// record ("key_s" for --log, ...).
struct LongEntry {
  std::string name;
  std::string value;
};

struct LongOptions {
  LongAction action = LongAction::run;
  std::string message;             // the one-line error for LongAction::error
  std::string tail;                // every other argument, joined by single blanks
  std::vector<LongEntry> entries;  // in the order given; a later one replaces an earlier
  std::vector<std::string> files;  // the arguments after "--", for the free file slots
  // Arguments the grammar would cut: one that holds a blank or a tab and does not begin
  // with "/", and an absolute path (its directory, or the path itself, exists). Each is
  // one name; those the grammar places, as a file or as the value of /s, /r or /i, stand
  // in `tail` as markers that apply_long_options replaces. Spaced names it does not
  // place lead `files`; a path it does not place ends the pass with an error.
  std::vector<std::string> spaced;
  Charset charset = Charset::utf8;  // --charset: the text form of everything outside
  bool force = false;               // --force: an existing output is replaced unasked
  bool quiet = false;               // --quiet, -q: /Q, and nothing shown on success
  bool salvage = false;             // --salvage: decode or test past damaged packs
  std::string salvage_map;          // --salvage-map: where salvage lists the ranges
  std::string credentials;          // --credentials FILE ("" when not given)
  std::string stored_name;          // --name NAME ("" when not given)
  // --each, -m: every file word is an input of its own. `tail` then holds the command
  // and the keys only, and `each_files` the file words in order ("--" names included).
  bool each = false;
  std::vector<std::string> each_files;
};

// Every word beginning with "-" but a lone "-" is an option, up to a "--": "--log" and
// the like, or short ones ("-f", "-fq"); any other word ("-", "./--log", "./-v") stays in
// the tail. The first help, version or error met, reading from the left, decides the
// action. A word where the grammar reads key text that names an existing file (a third
// file name, as a glob gives) is an error: a run takes one input and one output.
LongOptions parse_long_options(const std::vector<std::string>& args);

// Puts the spaced names and paths in their places in `command_record` (a record from getargs),
// stores the entries, replacing the key of the same letter, and puts the "--" names into FILE_IN,
// then FILE_OUT, where these are empty. Returns "" on success, otherwise the one-line error (no
// free file slot left, or a value the record cannot hold); `command_record` may then be partly
// updated.
std::string apply_long_options(const LongOptions& options, std::string& command_record);

// The short list of the long options that --help and -h print after the help screen.
std::vector<std::string> long_option_lines();

// What --version prints: the product banner, then the program's name and version.
std::vector<std::string> version_lines();

}  // namespace orv
