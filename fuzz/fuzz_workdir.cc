/*
 * Makes a uniquely named directory when a WorkDir is constructed and deletes it with its contents
 * when the object is destroyed. The other methods build a path from the stored name and go
 * straight to the file system, so the object keeps no record of which files exist. work_dir()
 * hands out one shared instance, constructed on first use.
 */
#include "fuzz_workdir.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orv::fuzz {
namespace fs = std::filesystem;

namespace {

std::string parent_dir() {
  if (const char* env = std::getenv("ORV_FUZZ_DIR"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path().string();
}

}  // namespace

WorkDir::WorkDir() {
  std::string tmpl = (fs::path(parent_dir()) / "orv-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real name only after this call succeeds.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create " + tmpl);
  dir_ = tmpl;
}

WorkDir::~WorkDir() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string WorkDir::path(std::string_view name) const { return dir_ + "/" + std::string(name); }

std::vector<std::string> WorkDir::names() const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

bool WorkDir::put(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush brings out write errors still hidden in the buffer; a failed open shows in the same
  // state.
  return static_cast<bool>(out.flush());
}

bool WorkDir::exists(std::string_view name) const {
  return ::access(path(name).c_str(), F_OK) == 0;
}

void WorkDir::remove(std::string_view name) const { ::unlink(path(name).c_str()); }

WorkDir& work_dir() {
  static WorkDir dir;
  return dir;
}

}  // namespace orv::fuzz
