#include "cli/file_guard.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <string_view>

#include "cli/completion.h"
#include "cli/output_names.h"
#include "ops/operations.h"
#include "ops/path_parts.h"
#include "ops/status.h"
#include "text/text.h"

namespace orv {
namespace {

struct Role {
  std::string_view name;
  const std::string* path;
  bool output = false;
};

// What makes two names one file: device and inode when the file exists, else the
// path it would be created at (its directory resolved).
struct Identity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;

  bool operator==(const Identity& o) const {
    if (exists != o.exists) return false;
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

RunEnd same_file_end(const Role& a, const Role& b) {
  const std::string message = "File: `" + *a.path + "` is both the " + std::string(a.name) +
                              " and the " + std::string(b.name) + "!";
  return a.output || b.output ? RunEnd{message, retf::output_unusable} : abort_end(message);
}

}  // namespace

std::string planned_output(const RunState& s) {
  if (s.stdout_file) return {};
  if (s.orv_action == "e") {
    return trim(s.fileout).empty() ? default_container(s.filein, s.stdin_file) : s.fileout;
  }
  if (s.orv_action != "d") return {};
  if (!s.fileout.empty()) return s.fileout;
  // A container on standard input tells its name only when it is read.
  return s.stdin_file ? std::string() : stored_output_name(s.filein);
}

StepResult check_distinct(const RunState& s, const std::string& output) {
  const std::string log = trim(s.logfile).empty() ? std::string() : s.logfile;  // blank: no log
  // Standard input is no file of the run's to keep apart.
  const std::string in = s.stdin_file ? std::string() : s.filein;
  const std::string data = s.inputdatafile == std_stream_name ? std::string() : s.inputdatafile;
  const std::array<Role, 6> roles{{{"input file", &in},
                                   {"output file", &output, true},
                                   {"log file", &log},
                                   {"report file", &s.reportfile},
                                   {"input-data file", &data},
                                   {"salvage map", &s.salvage_map}}};
  std::array<Identity, 6> ids;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    if (roles[i].path->empty()) continue;
    ids[i] = identity_of(*roles[i].path);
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
