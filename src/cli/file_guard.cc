#include "cli/file_guard.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "cli/abnormal_end.h"
#include "cli/output_names.h"
#include "io/path_parts.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "text/text.h"

namespace orv {
namespace {

struct Role {
  std::string_view name;
  const std::string* path;
  bool output = false;
  int stream = -1;  // the standard stream "-" stands for here, or -1 for a named file
};

// What makes two names one file: device and inode when the file exists, else the
// path it would be created at (its directory resolved). A stream that is no regular
// file (a pipe, a terminal) is no file another name could reach: it matches nothing.
struct Identity {
  bool known = true;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;

  bool operator==(const Identity& o) const {
    if (!known || !o.known || exists != o.exists) return false;
    return exists ? dev == o.dev && ino == o.ino : path == o.path;
  }
};

std::string resolved_new_path(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path_directory(path).c_str(), buf) == nullptr) return path;
  return std::string(buf) + "/" + path_name(path);
}

Identity identity_of(const std::string& path) {
  Identity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  } else {
    id.path = resolved_new_path(path);
  }
  return id;
}

Identity identity_of_stream(int fd) {
  Identity id;
  struct stat st {};
  id.known = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

Identity identity_of(const Role& role) {
  return role.stream >= 0 ? identity_of_stream(role.stream) : identity_of(*role.path);
}

// Names the file by the name that is not a stream's "-", when there is one.
RunEnd same_file_end(const Role& a, const Role& b) {
  const std::string& path = a.stream >= 0 && b.stream < 0 ? *b.path : *a.path;
  const std::string message = "File: `" + path + "` is both the " + std::string(a.name) +
                              " and the " + std::string(b.name) + "!";
  return a.output || b.output ? RunEnd{message, retf::output_unusable} : abort_end(message);
}

}  // namespace

std::string planned_output(const RunState& s) {
  if (s.stdout_file) return {};
  if (s.action == Action::encode) {
    return trim(s.fileout).empty() ? default_container(s.filein, s.stdin_file) : s.fileout;
  }
  if (s.action != Action::decode) return {};
  if (!s.fileout.empty()) return s.fileout;
  // A container on standard input tells its name only when it is read.
  return s.stdin_file ? std::string() : stored_output_name(s.filein);
}

StepResult check_distinct(const RunState& s, const std::string& output) {
  const std::string log = trim(s.logfile).empty() ? std::string() : s.logfile;  // blank: no log
  // A standard stream redirected from or to a file is that file. "-" typed as the input
  // at a prompt is a file name; a parameter file's "-" is always standard input.
  const std::string stream(std_stream_name);
  const std::string& out = s.stdout_file ? stream : output;
  const auto stdin_if = [](bool is_stream) { return is_stream ? STDIN_FILENO : -1; };
  const std::array<Role, 7> roles{{
      {"input file", &s.filein, false, stdin_if(s.stdin_file)},
      {"output file", &out, true, s.stdout_file ? STDOUT_FILENO : -1},
      {"log file", &log},
      {"report file", &s.reportfile},
      {"input-data file", &s.inputdatafile, false, stdin_if(s.inputdatafile == stream)},
      {"credentials file", &s.credentials, false, stdin_if(s.credentials == stream)},
      {"salvage map", &s.salvage_map, false, s.salvage_map == stream ? STDOUT_FILENO : -1},
  }};
  std::array<Identity, 7> ids;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    if (roles[i].path->empty()) continue;
    ids[i] = identity_of(roles[i]);
    for (std::size_t j = 0; j < i; ++j) {
      if (!roles[j].path->empty() && ids[j] == ids[i]) return same_file_end(roles[j], roles[i]);
    }
  }
  return std::nullopt;
}

bool path_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace orv
