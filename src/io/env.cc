#include "io/env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "text/text.h"

namespace orv {
namespace {

constexpr mode_t new_file_mode = 0666;  // less the umask

int probe_create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, new_file_mode);
  if (fd < 0) return exists_missing;
  ::close(fd);
  return exists_created;
}

int probe_read(const std::string& path) {
  struct stat named {};
  // A FIFO opened and closed again could leave its writer with no reader: never opened.
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return exists_missing;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return exists_missing;
  struct stat st {};
  const bool nonempty = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  ::close(fd);
  return nonempty ? exists_nonempty : exists_missing;
}

}  // namespace

int exists(std::string_view fln, std::string_view par) {
  const std::string path(fln);
  if (path.empty()) return exists_missing;
  return ucase(par) == "S" ? probe_create(path) : probe_read(path);
}

std::string abspath() {
  // The link already names the program by its real path: resolving it again, a name at a
  // time, would cost a look-up in /proc for each part.
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf - 1 || buf[0] != '/') return {};
  buf[n] = '\0';
  // A program deleted while it runs is named "PATH (deleted)": no file has that name.
  struct stat st {};
  if (::stat(buf, &st) != 0) return {};
  return buf;
}

}  // namespace orv
