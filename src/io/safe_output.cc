#include "io/safe_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "io/exit_cleanup.h"
#include "io/fd_write.h"
#include "io/path_parts.h"
#include "io/private_file.h"

namespace orv {
namespace {

constexpr std::size_t flush_threshold = std::size_t{1} << 20;
// Data this long goes straight to the file rather than through the buffer.
constexpr std::size_t direct_threshold = std::size_t{64} << 10;
// Output past this size reserves its blocks a step ahead of the writes.
constexpr std::int64_t reserve_from = std::int64_t{16} << 20;
constexpr std::size_t reserve_step = std::size_t{64} << 20;
// A replaced file this large has its cached pages dropped during the run.
constexpr off_t release_from = off_t{16} << 20;
// A replacing file starts its writeback after every this many bytes.
constexpr std::int64_t writeback_step = std::int64_t{32} << 20;
// Parts handed to one writev(2), of at most file_write_piece bytes; well under IOV_MAX.
constexpr int gather_parts = 64;
constexpr std::size_t max_name_in_temp = 200;  // keeps the temporary name under NAME_MAX
constexpr mode_t default_mode = 0666;
constexpr mode_t temp_mode = 0600;  // until commit() gives the file its final mode
constexpr int temp_attempts = 100;
constexpr std::size_t temp_random_chars = 6;
constexpr std::string_view temp_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

bool shared_sticky(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
}

// A link that another user put in a sticky directory everyone may write to (as /tmp) is
// not followed, and a file she put there is not replaced, even by root: the kernel's
// rules for such links and files, which a resolved path and a rename would otherwise
// sidestep. `link` chooses which of the two `path` is tested for.
bool foreign_in_shared_directory(const std::string& path, bool link) {
  struct stat st {};
  struct stat dir {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) != link) return false;
  if (S_ISDIR(st.st_mode)) return false;
  if (::stat(path_directory(path).c_str(), &dir) != 0) return false;
  return shared_sticky(dir) && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid;
}

// Six characters for a temporary name; O_EXCL catches the rare repeat.
std::string random_suffix() {
  unsigned char bytes[temp_random_chars] = {};
  if (::getentropy(bytes, sizeof bytes) != 0) {
    static unsigned counter = 0;
    auto mix =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      b ^= static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string out;
  for (unsigned char b : bytes) out += temp_alphabet[b % temp_alphabet.size()];
  return out;
}

// Root replacing another user's file gives the new file back to that user and group.
bool keep_owner(int fd, const struct stat& st) {
  if (::geteuid() != 0) return true;
  struct stat own {};
  if (::fstat(fd, &own) != 0) return false;
  if (own.st_uid == st.st_uid && own.st_gid == st.st_gid) return true;
  return ::fchown(fd, st.st_uid, st.st_gid) == 0;
}

}  // namespace

bool output_target_usable(const std::string& target, const std::string& input, int* open_error) {
  if (target.empty()) return false;
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    struct stat dir {};
    return ::stat(path_directory(target).c_str(), &dir) == 0 && S_ISDIR(dir.st_mode);
  }
  if (!S_ISREG(st.st_mode)) return false;  // a directory, a device, a pipe
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (open_error != nullptr) *open_error = errno;
    return false;
  }
  ::close(fd);
  struct stat in {};
  return input.empty() || ::stat(input.c_str(), &in) != 0 || !same_file(st, in);
}

SafeOutput::~SafeOutput() { discard(); }

bool SafeOutput::open(const std::string& target, std::optional<mode_t> mode) {
  discard();
  private_ = false;
  mode_ = mode;
  const std::string path = final_path(target);
  const bool link = foreign_in_shared_directory(target, true);
  if (link || foreign_in_shared_directory(path, false)) {
    target_ = target;
    target_changed_ = true;
    error_ = "`" + target + "` is another user's " +
             (link ? "link in a shared directory, not followed"
                   : "file in a shared directory, not replaced") +
             "; choose another name";
    return false;
  }
  return open_in(path, target);
}

bool SafeOutput::open_private(const std::string& target) {
  discard();
  private_ = true;
  mode_.reset();
  if (!open_in(target, target)) return false;
  if (!existed_) return true;
  struct stat st {};
  if (::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail("Cannot replace", errno);
  }
  const std::string why = private_file_refusal(st);
  if (why.empty()) return true;
  discard();
  error_ = "`" + target + "` cannot be used: " + why;
  return false;
}

// Holds the directory of `path` (resolved already) and makes the temporary file in it.
bool SafeOutput::open_in(const std::string& path, const std::string& target) {
  target_ = target;
  error_.clear();
  error_number_ = 0;
  target_changed_ = false;
  resolved_ = path;
  name_ = path_name(path);
  dir_fd_ = ::open(path_directory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0 || name_.empty()) {
    return fail("Cannot create a file beside", dir_fd_ < 0 ? errno : EISDIR);
  }
  struct stat st {};
  existed_ = ::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existed_ && errno != ENOENT) return fail("Cannot create a file beside", errno);
  dev_ = existed_ ? st.st_dev : 0;
  ino_ = existed_ ? st.st_ino : 0;
  type_ = existed_ ? st.st_mode & S_IFMT : 0;
  if (!create_temp("." + name_.substr(0, max_name_in_temp) + std::string(safe_output_tag))) {
    return fail("Cannot create a file beside", errno);
  }
  temp_ = (path.find('/') == std::string::npos ? "" : path_directory(path) + "/") + temp_name_;
  if (existed_) release_old_pages(st);
  return true;
}

// The rename that replaces a file also drops the old file's pages from the page cache,
// which for a large cached file took longer than the whole encode (0.6 s for 1 GiB here).
// A helper thread asks the system to drop them while the packs are coded, so the rename
// finds little left to do. The old file is only read about: its data and the decision
// to replace it are untouched, and a failed run leaves it as it was, merely uncached.
void SafeOutput::release_old_pages(const struct stat& seen) {
#if defined(__linux__)
  if (private_ || !S_ISREG(seen.st_mode) || seen.st_size < release_from) return;
  const int old =
      ::openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (old < 0) return;
  struct stat st {};
  if (::fstat(old, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
    ::close(old);
    return;
  }
  try {
    release_ = std::thread([old] {
      ::posix_fadvise(old, 0, 0, POSIX_FADV_DONTNEED);
      ::close(old);
    });
  } catch (const std::system_error&) {
    ::close(old);  // no thread to spare: the rename frees the old file on this one
  }
#else
  (void)seen;
#endif
}

void SafeOutput::join_release() {
  if (release_.joinable()) release_.join();
}

bool SafeOutput::create_temp(const std::string& prefix) {
  for (int attempt = 0; attempt < temp_attempts; ++attempt) {
    std::string name = prefix + random_suffix();
    fd_ = ::openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode_ ? temp_mode & *mode_ : temp_mode);
    if (fd_ >= 0) {
      temp_name_ = std::move(name);
      cleanup_slot_ = hold_temp_file(dir_fd_, temp_name_);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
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

bool SafeOutput::write_zeros(std::int64_t n) {
  if (n <= 0) return fd_ >= 0;
  if (!flush()) return false;
#if defined(__linux__)
  if (reserved_ > written_) {
    const std::int64_t taken = std::min(n, reserved_ - written_);
    if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written_),
                    static_cast<off_t>(taken)) != 0) {
      return OutputSink::write_zeros(n);
    }
  }
#endif
  if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0) return fail("Write error on", errno);
  written_ += n;
  trim_ = true;  // a file that ends in a hole gets its length from commit()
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
    const ssize_t n = ::write(fd_, data.data(), std::min(data.size(), file_write_piece));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Write error on", n < 0 ? errno : EIO);
    data.remove_prefix(static_cast<std::size_t>(n));
    written_ += n;
  }
  start_writeback();
  return true;
}

bool SafeOutput::write_gather(std::span<const std::string_view> parts) {
  if (!flush()) return false;
  std::size_t total = 0;
  for (const std::string_view part : parts) total += part.size();
  if (total == 0) return true;
  reserve_ahead(total);
  std::size_t next = 0;  // first part not wholly written
  std::size_t done = 0;  // bytes of parts[next] written
  while (next < parts.size()) {
    iovec iov[gather_parts];
    int count = 0;
    std::size_t room = file_write_piece;
    for (std::size_t k = next; k < parts.size() && count < gather_parts && room > 0; ++k, ++count) {
      const std::size_t skip = k == next ? done : 0;
      iov[count].iov_base = const_cast<char*>(parts[k].data() + skip);
      iov[count].iov_len = std::min(parts[k].size() - skip, room);
      room -= iov[count].iov_len;
    }
    const ssize_t n = ::writev(fd_, iov, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Write error on", n < 0 ? errno : EIO);
    written_ += n;
    for (auto left = static_cast<std::size_t>(n); next < parts.size();) {
      const std::size_t rest = parts[next].size() - done;
      if (left < rest) {
        done += left;
        break;
      }
      left -= rest;
      done = 0;
      ++next;
    }
  }
  start_writeback();
  return true;
}

// A file that replaces another is synced before the rename; starting its writeback every
// few tens of MiB lets the disk work while the packs are still coded, so the final fsync
// waits only for the last stretch. Failures surface at that fsync.
void SafeOutput::start_writeback() {
#if defined(__linux__)
  if (!existed_ || written_ - flushed_ < writeback_step) return;
  ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                    SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
#endif
}

bool SafeOutput::flush() {
  if (fd_ < 0) return false;
  if (!write_all(buffer_)) return false;
  buffer_.clear();
  return true;
}

bool SafeOutput::store() {
  if (!flush()) return false;
  if (::fdatasync(fd_) != 0) return fail("Write error on", errno);
  return true;
}

// True when the target's name still leads to the file seen at open() (or, for a new
// file, still to nothing).
bool SafeOutput::unchanged(bool& failed) {
  struct stat st {};
  const bool present = ::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  failed = !present && errno != ENOENT;
  if (failed) return false;
  if (!existed_) return !present;
  return present && st.st_dev == dev_ && st.st_ino == ino_ && (st.st_mode & S_IFMT) == type_;
}

bool SafeOutput::refuse_changed() {
  const std::string target = target_;
  discard();
  target_changed_ = true;
  error_ = "File `" + target +
           "` was replaced by another file or link during the run, so "
           "nothing was written to it: check who else writes in its directory";
  return false;
}

bool SafeOutput::commit() {
  if (!flush()) return false;
  if (trim_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0)
    return fail("Write error on", errno);
  struct stat st {};
  const bool replacing =
      existed_ && ::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing && !private_ && !keep_owner(fd_, st)) return fail("Cannot set the owner of", errno);
  const mode_t mode = private_    ? private_file_mode
                      : mode_     ? *mode_
                      : replacing ? (st.st_mode & 07777)
                                  : new_file_mode();
  if (::fchmod(fd_, mode) != 0) return fail("Cannot set the permissions of", errno);
  // An existing file is replaced only by data already on the disk, so a crash cannot
  // leave it empty; a new file, like a copy's, is left to the system's write-back.
  if (replacing && ::fsync(fd_) != 0) return fail("Write error on", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("Write error on", errno);
  join_release();
  if (before_final_check_) before_final_check_(resolved_);
  bool failed = false;
  if (!unchanged(failed)) return failed ? fail("Cannot replace", errno) : refuse_changed();
  if (!rename_into_place()) return false;
  release_temp_file(cleanup_slot_);
  cleanup_slot_ = -1;
  temp_.clear();
  temp_name_.clear();
  close_dir();
  return true;
}

// A new file's name is taken only while still free, so nothing planted after the last
// check is replaced; file systems without that form fall back to the plain rename.
bool SafeOutput::rename_into_place() {
  const char* from = temp_name_.c_str();
  const char* to = name_.c_str();
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (!existed_) {
    if (::renameat2(dir_fd_, from, dir_fd_, to, RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return refuse_changed();
    if (errno != EINVAL && errno != ENOSYS) return fail("Cannot replace", errno);
  }
#endif
  if (::renameat(dir_fd_, from, dir_fd_, to) == 0) return true;
  return fail("Cannot replace", errno);
}

void SafeOutput::discard() {
  join_release();
  const std::int64_t size = position();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A directory that no longer takes the unlink (made read-only meanwhile) keeps the
  // file: it is named, with its size, so that the user can remove it.
  if (!temp_name_.empty() && ::unlinkat(dir_fd_, temp_name_.c_str(), 0) != 0 && errno != ENOENT) {
    left_behind_ = "the temporary file `" + temp_ + "` (" + std::to_string(size) +
                   " bytes) could not be removed: " + std::strerror(errno);
  }
  release_temp_file(cleanup_slot_);
  cleanup_slot_ = -1;
  temp_.clear();
  temp_name_.clear();
  close_dir();
  buffer_.clear();
  written_ = 0;
  reserved_ = 0;
  flushed_ = 0;
  reserving_ = true;
  trim_ = false;
}

void SafeOutput::close_dir() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}

bool SafeOutput::fail(std::string_view what, int err) {
  error_ = std::string(what) + " `" + target_ + "`: " + std::strerror(err);
  error_number_ = err;
  discard();
  if (!left_behind_.empty()) error_ += "; " + left_behind_;
  return false;
}

}  // namespace orv
