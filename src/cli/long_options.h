// Long options for a Linux shell: a pass over the argument vector that takes out
// --log, --report, --input-data, --credentials, --name, --quiet, --base-dir,
// --keep-code, --charset, --force, --salvage, --salvage-map, --help/-h, --version and
// "--", so that the rest reads through getargs as before and absolute paths, which the
// key grammar cannot carry, can still be given.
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
  // Arguments that hold a blank or a tab and do not begin with "/": each is one file
  // name. Those the grammar places stand in `tail` as markers that apply_long_options
  // replaces; the others lead `files`.
  std::vector<std::string> spaced;
  Charset charset = Charset::utf8;  // --charset: the text form of everything outside
  bool force = false;               // --force: an existing output is replaced unasked
  bool salvage = false;             // --salvage: decode or test past damaged packs
  std::string salvage_map;          // --salvage-map: where salvage lists the ranges
  std::string credentials;          // --credentials FILE ("" when not given)
  std::string stored_name;          // --name NAME ("" when not given)
};

// Only words beginning with "--", and exactly "-h", are options, up to a "--"; any other
// word (a lone "-", "-5", "./--log") stays in the tail. The first help, version or error
// met, reading from the left, decides the action.
LongOptions parse_long_options(const std::vector<std::string>& args);

// Puts the spaced names in their slots of `argstruct` (a record from getargs), stores
// the entries, replacing the key of the same letter, and puts the "--" names into
// FILE_IN, then FILE_OUT, where these are empty. Returns "" on success, otherwise the
// one-line error (no free file slot left, or a value the record cannot hold);
// `argstruct` may then be partly updated.
std::string apply_long_options(const LongOptions& options, std::string& argstruct);

// The short list of the long options that --help and -h print after the help screen.
std::vector<std::string> long_option_lines();

// What --version prints: the product banner, then the program's name and version.
std::vector<std::string> version_lines();

}  // namespace orv
