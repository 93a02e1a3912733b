/*
 * Reads a regular file, a spooled copy or a stream front to back through one buffer, whose unread
 * bytes lie in [pos_, end_). The descriptor runs buffered() bytes ahead of the reader, so
 * position(), skip() and seek() must allow for them. Reads drain the buffer first, then refill it
 * with fill() or go straight to the caller's memory with read_fd(). The end of the input or a read
 * error sets at_end_, which stops both until seek() clears it. read_at() shares none of this
 * state.
 */
#include "io/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "io/anon_file.h"
#include "io/fd_write.h"
#include "io/run_signal.h"

namespace orv {
namespace {

constexpr std::size_t buffer_size = std::size_t{256} << 10;

constexpr mode_t permission_bits = 0777;  // set-id and sticky bits never travel

std::string read_error(const std::string& path, int err) {
  return "Read error on `" + path + "`: " + std::strerror(err);
}

// The input descriptor is a regular file whose bytes all lie ahead.
bool stdin_in_place(int fd, struct stat& st) {
  // A descriptor can arrive partway through its file. Offsets counted from the file's start would
  // then include bytes that are not part of the input, so such a file is not used in place.
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
}

}  // namespace

void widen_pipe(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  // The writer on the other side then hands over 1 MiB per wake-up, not 64 KiB; a
  // smaller system limit leaves the pipe as it was.
  ::fcntl(fd, F_SETPIPE_SZ, pipe_room);
}

bool names_pipe(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

int open_named_pipe(const std::string& path) {
  // A blocking open: it returns once a writer has the pipe open, so that no byte the
  // writer sends is lost and the writer never finds the pipe without a reader. A signal
  // breaks the wait (the run's handlers do not restart calls).
  for (;;) {
    // Tested on every pass, since an interrupted open() comes back here: a recorded signal ends
    // the wait, any other lets it go on.
    if (pending_signal() != 0) {
      errno = EINTR;
      return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) return fd;
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::open(const std::string& path) {
  path_ = path;
  struct stat st {};
  // Opening a FIFO would wait for its writer, and closing it could leave the writer
  // with no reader: only what is a regular file now is opened.
  if (::stat(path.c_str(), &st) != 0) {
    open_errno_ = errno;
    return false;
  }
  // open_errno_ stays 0 here, which tells "not a regular file" from a failed system call.
  if (!S_ISREG(st.st_mode)) return false;
  // The name may come to mean a FIFO after the stat() above. O_NONBLOCK keeps the open from
  // waiting for a writer, and the fstat() below then turns the descriptor away.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    open_errno_ = errno;
    return false;
  }
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  size_ = st.st_size;
  mode_ = st.st_mode & permission_bits;
  return true;
}

bool FileSource::open_stdin(std::int64_t limit, int fd, std::string_view name) {
  path_ = name;
  struct stat st {};
  if (!stdin_in_place(fd, st)) return spool_stdin(fd, limit);
  return take_stdin_in_place(fd, st);
}

bool FileSource::open_stdin_stream(int fd, std::string_view name) {
  path_ = name;
  struct stat st {};
  if (stdin_in_place(fd, st)) return take_stdin_in_place(fd, st);
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = read_error(path_, errno);
    return false;
  }
  streamed_ = true;
  size_ = -1;
  widen_pipe(fd_);
  return true;
}

bool FileSource::take_stdin_in_place(int fd, const struct stat& st) {
  // The duplicate is this object's to close, and the caller keeps its own. Both share one file
  // offset, so reading here moves the caller's descriptor too.
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = read_error(path_, errno);
    return false;
  }
  size_ = st.st_size;
  mode_ = st.st_mode & permission_bits;
  return true;
}

// Growing also moves the unread bytes to the front. When the capacity already suffices nothing
// moves, and pos_ stays where it was.
void FileSource::ensure_buffer(std::size_t capacity) {
  if (capacity_ >= capacity) return;
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (buffer_) std::memcpy(bigger.get(), buffer_.get() + pos_, buffered());
  end_ = buffered();
  pos_ = 0;
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

bool FileSource::spool_stdin(int fd, std::int64_t limit) {
  fd_ = anonymous_file(error_);
  if (fd_ < 0) return false;
  ensure_buffer(buffer_size);
  std::int64_t total = 0;
  while (total <= limit) {
    if (pending_signal() != 0) return false;
    // One byte past the limit is enough to show that the input is too long. With a limit of 10 and
    // 8 bytes copied, at most 3 more are asked for, and a longer input ends with size_ 11.
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer_size), limit + 1 - total));
    // The buffer is only scratch space here: pos_ and end_ stay 0, so it still counts as empty
    // when the copy is read back.
    const ssize_t n = ::read(fd, buffer_.get(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = read_error(path_, errno);
      return false;
    }
    if (n == 0) break;
    if (const int err =
            write_fd(fd_, std::string_view(buffer_.get(), static_cast<std::size_t>(n)))) {
      const std::string what = path_ == "-" ? "standard input" : "`" + path_ + "`";
      error_ = "Cannot copy " + what + " to a temporary file: " + std::strerror(err);
      return false;
    }
    total += n;
  }
  size_ = total;
  if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
  error_ = read_error(path_, errno);
  return false;
}

std::size_t FileSource::read_fd(char* dst, std::size_t least, std::size_t most) {
  std::size_t got = 0;
  // Each call asks for all the room up to `most`, but the loop stops once `least` is reached. With
  // 100 and 1000, reads of 60 and then 500 bytes return 560.
  while (got < least && !at_end_) {
    const ssize_t r = ::read(fd_, dst + got, most - got);
    if (r < 0 && errno == EINTR) {
      if (pending_signal() != 0) break;
      continue;
    }
    if (r < 0) error_ = read_error(path_, errno);
    if (r <= 0) {
      at_end_ = true;
      break;
    }
    got += static_cast<std::size_t>(r);
    taken_ += r;
  }
  return got;
}

bool FileSource::fill() {
  if (at_end_ || fd_ < 0) return false;
  ensure_buffer(fill_size_);
  // Successive fills ask for 16, 32, 64, 128 and then 256 KiB, where the growth stops.
  fill_size_ = std::min(buffer_size, 2 * fill_size_);
  const std::size_t have = buffered();
  std::memmove(buffer_.get(), buffer_.get() + pos_, have);
  pos_ = 0;
  end_ = have;
  if (have == capacity_) return true;
  ssize_t n;
  for (;;) {
    n = ::read(fd_, buffer_.get() + have, capacity_ - have);
    if (n >= 0 || errno != EINTR) break;
    // Neither at_end_ nor error_ is set, so failed() does not report a signal as a read error.
    if (pending_signal() != 0) return false;  // a stream may wait long: the run ends
  }
  if (n < 0) error_ = read_error(path_, errno);
  if (n <= 0) at_end_ = true;
  end_ += static_cast<std::size_t>(n > 0 ? n : 0);
  taken_ += n > 0 ? n : 0;
  return n > 0;
}

std::size_t FileSource::read_some(char* dst, std::size_t least, std::size_t most) {
  const std::size_t first = std::min(most, buffered());
  if (first > 0) std::memcpy(dst, buffer_.get() + pos_, first);
  pos_ += first;
  if (first >= least) return first;
  return first + read_fd(dst + first, least - first, most - first);
}

void FileSource::put_back(const char* bytes, std::size_t n) {
  if (n == 0) return;
  if (pos_ < n) {
    ensure_buffer(std::max(buffer_size, buffered() + n));
    if (pos_ < n) {
      // Room must be made in front of the unread bytes. With pos_ 0, 100 bytes unread and 50 to
      // return, the 100 move to offset 50, and the returned bytes then fill 0 to 49.
      std::memmove(buffer_.get() + n, buffer_.get() + pos_, buffered());
      end_ = n + buffered();
      pos_ = n;
    }
  }
  pos_ -= n;
  std::memcpy(buffer_.get() + pos_, bytes, n);
}

bool FileSource::more() { return buffered() > 0 || fill(); }

bool FileSource::read(std::size_t n, std::string& out) {
  out.clear();
  while (out.size() < n) {
    if (buffered() == 0 && !fill()) return false;
    const std::size_t take = std::min(n - out.size(), buffered());
    out.append(buffer_.get() + pos_, take);
    pos_ += take;
  }
  return true;
}

bool FileSource::read_into(char* dst, std::size_t n) {
  const std::size_t first = std::min(n, buffered());
  if (first > 0) std::memcpy(dst, buffer_.get() + pos_, first);
  pos_ += first;
  std::size_t got = first;
  // With this much still wanted the buffer has been drained, so reading directly keeps the bytes
  // in order and saves a copy. Shorter remainders go through fill(), which may read ahead.
  if (n - got >= buffer_size / 2) return got + read_fd(dst + got, n - got, n - got) == n;
  while (got < n) {
    if (!fill()) return false;
    const std::size_t take = std::min(n - got, buffered());
    std::memcpy(dst + got, buffer_.get() + pos_, take);
    pos_ += take;
    got += take;
  }
  return true;
}

std::size_t FileSource::read_at(std::int64_t offset, char* dst, std::size_t n,
                                std::string& error) const {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd_, dst + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) error = read_error(path_, errno);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// A stream cannot seek: what lies between is read through the buffer and dropped.
bool FileSource::skip_stream(std::uint64_t n) {
  // Cannot wrap: skip() comes here only when `n` exceeds the buffered bytes.
  n -= buffered();
  pos_ = end_;
  while (n > 0) {
    if (!fill()) return false;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, buffered()));
    pos_ += take;
    n -= take;
  }
  return true;
}

std::int64_t FileSource::position() const {
  if (streamed_) return taken_ - static_cast<std::int64_t>(buffered());
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  // After a first fill of 16384 bytes and a read of 10, the descriptor is at 16384 with 16374
  // bytes buffered, which gives 10.
  return here < 0 ? -1 : static_cast<std::int64_t>(here) - static_cast<std::int64_t>(buffered());
}

bool FileSource::seek(std::int64_t offset) {
  pos_ = end_ = 0;
  at_end_ = false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
  error_ = read_error(path_, errno);
  return false;
}

bool FileSource::skip(std::uint64_t n) {
  if (n <= buffered()) {
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  if (streamed_) return skip_stream(n);
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  if (here < 0) {
    error_ = read_error(path_, errno);
    return false;
  }
  const std::uint64_t rest = n - buffered();
  pos_ = end_ = 0;
  // A file that grew after it was opened can leave `here` beyond size_; the test keeps the
  // unsigned result from wrapping.
  const std::uint64_t remaining = static_cast<std::uint64_t>(size_ > here ? size_ - here : 0);
  // lseek() would accept an offset past the end, so the length is checked first. With size_ 100,
  // the descriptor at 60 and 20 bytes buffered, skipping 70 leaves 50 to pass but only 40 remain:
  // the source moves to its end and error_ stays as it was.
  if (rest > remaining) {
    ::lseek(fd_, 0, SEEK_END);
    at_end_ = true;
    return false;
  }
  if (::lseek(fd_, static_cast<off_t>(rest), SEEK_CUR) < 0) {
    error_ = read_error(path_, errno);
    return false;
  }
  return true;
}

}  // namespace orv
