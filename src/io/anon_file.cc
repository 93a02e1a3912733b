#include "io/anon_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orv {
namespace {

constexpr mode_t private_mode = 0600;

std::string temp_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

int anonymous_file(std::string& error) {
  const std::string dir = temp_directory();
  int fd = -1;
#if defined(O_TMPFILE)
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, private_mode);
  if (fd >= 0) return fd;
#endif
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name = dir + "/.orv-spool-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "Cannot create a temporary file in `" + dir + "`: " + std::strerror(errno);
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

}  // namespace orv
