// Splitting paths at their last "/" or "\" and the default container name.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Everything up to and including the last separator ("" when there is none).
std::string directory_part(std::string_view pathfile);
// Everything after the last separator (the whole path when there is none).
std::string name_part(std::string_view value);
// The input path with its name's first dot and all after it replaced by ".orv"
// ("noname.orv" for an empty name or one starting with a dot).
std::string container_name_for(std::string_view value);

// True when `path` is a descriptor's name (/dev/fd/63 from process substitution,
// /proc/self/fd/N, /dev/stdin): a name that says nothing of the data, which is named as
// standard input's is.
bool names_descriptor(std::string_view path);

// True when `path` is a descriptor's name for the file standard input holds
// (/dev/stdin, /dev/fd/0 and the like): the data then comes by standard input, which
// cannot also carry the answers to the prompts.
bool names_standard_input(const std::string& path);

// The container name offered for an input: container_name_for's, or "stdin.orv" for
// standard input or a descriptor's name.
std::string default_container(std::string_view filein, bool from_stdin);

// True when `name` is one a decode can take as its output's name: not empty, "." or "..".
bool is_file_name(std::string_view name);

// The name encode stores for standard input: the container's base name without a final
// ".orv" (any letter case), or "stdin" when that leaves no file name or the container
// goes to standard output too.
std::string stdin_stored_name(std::string_view fileout, bool to_stdout);

}  // namespace orv
