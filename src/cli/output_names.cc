/*
 * Works out file names for containers and for the data stored in them. Paths are split after the
 * last slash or backslash, so directory and name always join back into the original text. Except
 * for names_standard_input, which asks the system about open files, the functions look only at the
 * text of a path.
 */
#include "cli/output_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include "text/text.h"

namespace orv {
namespace {

constexpr std::string_view stdin_stem = "stdin";
constexpr std::string_view container_extension = ".orv";

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::size_t name_start(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

std::string directory_part(std::string_view pathfile) {
  return std::string(pathfile.substr(0, name_start(pathfile)));
}

std::string name_part(std::string_view value) {
  return std::string(value.substr(name_start(value)));
}

std::string container_name_for(std::string_view value) {
  const std::string dir = directory_part(value);
  const std::string name = name_part(value);
  const std::size_t dot = name.find('.');
  // The cut is at the first dot, so "d/a.tar.gz" becomes "d/a.orv". An empty name, or one starting
  // with a dot, falls through to "noname.orv".
  if (dot != std::string::npos && dot > 0) return dir + name.substr(0, dot + 1) + "orv";
  if (!name.empty() && dot == std::string::npos) return dir + name + ".orv";
  return dir + "noname.orv";
}

bool names_descriptor(std::string_view path) {
  if (path == "/dev/stdin" || path.starts_with("/dev/fd/") || path.starts_with("/proc/self/fd/"))
    return true;
  constexpr std::string_view proc = "/proc/";
  if (!path.starts_with(proc)) return false;
  const std::size_t digits = path.find_first_not_of("0123456789", proc.size());
  // At least one digit has to stand between "/proc/" and "/fd/": "/proc/12/fd/0" matches and
  // "/proc/fd/0" does not.
  return digits > proc.size() && digits != std::string_view::npos &&
         path.substr(digits).starts_with("/fd/");
}

bool names_standard_input(const std::string& path) {
  if (!names_descriptor(path)) return false;
  struct stat named {};
  struct stat input {};
  // Equal device and inode numbers mean the same open file, whatever the path is called; a failed
  // call counts as no.
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
         named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

std::string default_container(std::string_view filein, bool from_stdin) {
  if (from_stdin || names_descriptor(filein))
    return std::string(stdin_stem) + std::string(container_extension);
  return container_name_for(filein);
}

bool is_file_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

std::string stdin_stored_name(std::string_view fileout, bool to_stdout) {
  std::string name = to_stdout ? std::string() : name_part(fileout);
  // "Box.ORV" gives "Box", while ".orv" becomes empty and falls back to "stdin".
  if (lcase(name).ends_with(container_extension))
    name.resize(name.size() - container_extension.size());
  return is_file_name(name) ? name : std::string(stdin_stem);
}

}  // namespace orv
