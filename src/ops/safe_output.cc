#include "ops/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace orv {
namespace {

constexpr std::size_t flush_threshold = std::size_t{1} << 20;
// Data this long goes straight to the file rather than through the buffer.
constexpr std::size_t direct_threshold = std::size_t{64} << 10;
// Output past this size reserves its blocks a step ahead of the writes.
constexpr std::int64_t reserve_from = std::int64_t{16} << 20;
constexpr std::size_t reserve_step = std::size_t{64} << 20;
constexpr std::size_t max_name_in_temp = 200;  // keeps the temporary name under NAME_MAX
constexpr mode_t default_mode = 0666;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A symbolic link target is written through: the file it points to is replaced.
std::string final_path(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char buf[PATH_MAX];
  return ::realpath(target.c_str(), buf) != nullptr ? std::string(buf) : target;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return default_mode & ~mask;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool output_target_usable(const std::string& target, const std::string& input) {
  if (target.empty()) return false;
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    struct stat dir {};
    return ::stat(directory_of(target).c_str(), &dir) == 0 && S_ISDIR(dir.st_mode);
  }
  if (!S_ISREG(st.st_mode)) return false;  // a directory, a device, a pipe
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  struct stat in {};
  return input.empty() || ::stat(input.c_str(), &in) != 0 || !same_file(st, in);
}

SafeOutput::~SafeOutput() { discard(); }

bool SafeOutput::open(const std::string& target) {
  discard();
  target_ = target;
  error_.clear();
  const std::string path = final_path(target);
  std::string temp = directory_of(path) + "/." + name_of(path).substr(0, max_name_in_temp) +
                     std::string(safe_output_tag) + "XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) return fail("Cannot create a file beside", errno);
  temp_ = temp;
  return true;
}

bool SafeOutput::write(std::string_view data) {
  if (fd_ < 0) return false;
  if (data.size() >= direct_threshold) return flush() && write_all(data);
  buffer_.append(data);
  return buffer_.size() < flush_threshold || flush();
}

bool SafeOutput::write_at(std::int64_t offset, std::string_view data) {
  if (!flush()) return false;
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd_, data.data(), data.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Write error on", n < 0 ? errno : EIO);
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// Blocks taken in large steps ahead of the writes spare the file system allocating them
// page by page; commit() cuts the file back to what was written. Where the system cannot
// (or the disk is too full), the writes simply allocate as usual.
void SafeOutput::reserve_ahead(std::size_t n) {
#if defined(__linux__)
  const std::int64_t end = written_ + static_cast<std::int64_t>(n);
  if (!reserving_ || written_ < reserve_from || end <= reserved_) return;
  reserved_ = std::max(reserved_, written_);
  if (::fallocate(fd_, 0, static_cast<off_t>(reserved_), static_cast<off_t>(reserve_step)) == 0) {
    reserved_ += static_cast<std::int64_t>(reserve_step);
  } else {
    reserving_ = false;
  }
  trim_ = true;
#else
  (void)n;
#endif
}

bool SafeOutput::write_all(std::string_view data) {
  reserve_ahead(data.size());
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Write error on", n < 0 ? errno : EIO);
    data.remove_prefix(static_cast<std::size_t>(n));
    written_ += n;
  }
  return true;
}

bool SafeOutput::flush() {
  if (fd_ < 0) return false;
  if (!write_all(buffer_)) return false;
  buffer_.clear();
  return true;
}

bool SafeOutput::commit() {
  if (!flush()) return false;
  if (trim_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) return fail("Write error on", errno);
  const std::string path = final_path(target_);
  struct stat st {};
  const bool replacing = ::stat(path.c_str(), &st) == 0;
  const mode_t mode = replacing ? (st.st_mode & 07777) : new_file_mode();
  if (::fchmod(fd_, mode) != 0) return fail("Cannot set the permissions of", errno);
  // An existing file is replaced only by data already on the disk, so a crash cannot
  // leave it empty; a new file, like a copy's, is left to the system's write-back.
  if (replacing && ::fsync(fd_) != 0) return fail("Write error on", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("Write error on", errno);
  if (::rename(temp_.c_str(), path.c_str()) != 0) return fail("Cannot replace", errno);
  temp_.clear();
  return true;
}

void SafeOutput::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
  written_ = 0;
  reserved_ = 0;
  reserving_ = true;
  trim_ = false;
}

bool SafeOutput::fail(std::string_view what, int err) {
  error_ = std::string(what) + " `" + target_ + "`: " + std::strerror(err);
  discard();
  return false;
}

}  // namespace orv
