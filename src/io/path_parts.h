// A file system path split at its last "/": the directory that holds the file and the
// file's name in it.
#pragma once

#include <string>

namespace orv {

// "." for a bare name, "/" for a file in the root.
std::string path_directory(const std::string& path);
// Everything after the last "/" (the whole path when there is none).
std::string path_name(const std::string& path);

}  // namespace orv
