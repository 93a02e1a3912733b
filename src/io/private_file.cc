#include "io/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv {
namespace {

constexpr int open_attempts = 3;  // a file that appears or goes between two looks

}  // namespace

bool owned_by_running_user(const struct stat& st, bool or_root) {
  return st.st_uid == ::geteuid() || (or_root && st.st_uid == 0);
}

std::string private_file_refusal(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link; name its target";
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file; name a regular one";
  if (!owned_by_running_user(st)) return "owned by another user; remove it";
  return "";
}

namespace {

// Why an open that did not succeed failed: a refusal when lstat explains it.
std::string open_failure(const std::string& path, int err) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (std::string why = private_file_refusal(st); !why.empty()) return why;
  }
  return std::strerror(err);
}

// The checks and settings on a file just opened; "" when it may be used.
std::string settle(int fd, bool truncate) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (std::string why = private_file_refusal(st); !why.empty()) return why;
  if ((st.st_mode & 07777) != private_file_mode && ::fchmod(fd, private_file_mode) != 0) {
    return std::strerror(errno);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::strerror(errno);
  if (truncate && ::ftruncate(fd, 0) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

std::string private_file_refusal(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  return private_file_refusal(st);
}

int open_private_file(const std::string& path, bool truncate, std::string& error) {
  // O_NONBLOCK: a FIFO without a reader must not hang the run before it is refused.
  constexpr int common = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int err = ENOENT;
  for (int attempt = 0; attempt < open_attempts; ++attempt) {
    int fd = ::open(path.c_str(), common | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), common | O_CREAT | O_EXCL, private_file_mode);
      if (fd < 0 && errno == EEXIST) {
        err = EEXIST;
        continue;
      }
    }
    if (fd < 0) {
      err = errno;
      break;
    }
    error = settle(fd, truncate);
    if (error.empty()) return fd;
    ::close(fd);
    return -1;
  }
  error = open_failure(path, err);
  return -1;
}

}  // namespace orv
