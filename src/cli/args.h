// The command-line grammar "orv [command] [file_in [file_out]] [/keys]": the tail becomes
// a parameter record holding COMMAND, FILE_IN, FILE_OUT and one key_<letter> per key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// What separates the words of the command tail.
inline constexpr std::string_view word_separators = " \t";

// A record whose elements are the maximal runs of `parameterslist` holding none of
// `separatorchars`; no empty words. `complete` turns false when a word could not be held.
std::string split(std::string_view parameterslist, std::string_view separatorchars);
std::string split(std::string_view parameterslist, std::string_view separatorchars, bool& complete);

// The command letter (lower-cased) and key letters are recognised in any case; file
// names and key values keep the case they were typed in; a key without value is "On".
// `complete` turns false when the record could not hold every parameter.
std::string getargs(std::string_view tail);
std::string getargs(std::string_view tail, bool& complete);

// The words of `tail` that getargs reads as key text, in order; joined, they are
// the text its keys are taken from.
std::vector<std::string> key_words(std::string_view tail);
// The words of `tail` that getargs reads as key text although they stand where a
// file name would: past the two file names, up to the first word that holds a "/".
std::vector<std::string> stray_words(std::string_view tail);
// The items of a key text that getargs makes keys of: the non-empty runs between "/",
// the first 32 of them. Each item's first character is its key letter.
std::vector<std::string> key_items(std::string_view keys);

}  // namespace orv
