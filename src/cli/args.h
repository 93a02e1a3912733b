// The command-line grammar "orv [command] [file_in [file_out]] [/keys]": the tail becomes
// a parameter record holding COMMAND, FILE_IN, FILE_OUT and one key_<letter> per key.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// A record whose elements are the maximal runs of `parameterslist` holding none of
// `separatorchars`; no empty words. `complete` turns false when a word could not be held.
std::string split(std::string_view parameterslist, std::string_view separatorchars);
std::string split(std::string_view parameterslist, std::string_view separatorchars,
                  bool& complete);

// The command letter (lower-cased) and key letters are recognised in any case; file
// names and key values keep the case they were typed in; a key without value is "On".
// `complete` turns false when the record could not hold every parameter.
std::string getargs(std::string_view strcommand);
std::string getargs(std::string_view strcommand, bool& complete);

}  // namespace orv
