/*
 * Splits a path by text alone, without asking the file system.
 */
#include "io/path_parts.h"

namespace orv {

std::string path_directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is at 0, and substr would give "".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string path_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace orv
