// A private directory for the checks that need real files, made once per process under
// $ORV_FUZZ_DIR (else /dev/shm, else the system's temporary directory) and removed at exit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::fuzz {

class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  std::string path(std::string_view name) const;
  // The names in the directory, sorted.
  std::vector<std::string> names() const;
  // Replaces the file `name` with `bytes`; false when it cannot.
  bool put(std::string_view name, std::string_view bytes) const;
  bool exists(std::string_view name) const;
  void remove(std::string_view name) const;

 private:
  std::string dir_;
};

WorkDir& work_dir();

}  // namespace orv::fuzz
