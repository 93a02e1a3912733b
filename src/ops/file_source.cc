/*
 * Hands out the bytes of a regular file in order through a 256 KiB buffer. buffer_ holds what was
 * taken from the descriptor and pos_ the next unread byte; read drains it and calls fill when it
 * is used up, while skip moves inside it or seeks.
 */
#include "ops/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv {
namespace {

constexpr std::size_t buffer_size = std::size_t{256} << 10;

}  // namespace

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::open(const std::string& path) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  size_ = st.st_size;
  return true;
}

bool FileSource::fill() {
  if (at_end_ || fd_ < 0) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t have = buffer_.size();
  buffer_.resize(buffer_size);
  ssize_t n;
  // A read broken off by a signal is repeated, not reported as an error.
  do {
    n = ::read(fd_, buffer_.data() + have, buffer_size - have);
  } while (n < 0 && errno == EINTR);
  if (n < 0) error_ = "Read error on `" + path_ + "`: " + std::strerror(errno);
  if (n <= 0) at_end_ = true;
  buffer_.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
  return n > 0;
}

// When the file ends early, out keeps the bytes that were there.
bool FileSource::read(std::size_t n, std::string& out) {
  out.clear();
  while (out.size() < n) {
    if (pos_ == buffer_.size() && !fill()) return false;
    const std::size_t take = std::min(n - out.size(), buffer_.size() - pos_);
    out.append(buffer_, pos_, take);
    pos_ += take;
  }
  return true;
}

bool FileSource::skip(std::uint64_t n) {
  const std::uint64_t buffered = buffer_.size() - pos_;
  if (n <= buffered) {
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  if (here < 0) {
    error_ = "Read error on `" + path_ + "`: " + std::strerror(errno);
    return false;
  }
  // The descriptor already stands behind the buffered bytes: skipping 100 with 30 buffered seeks
  // only 70.
  const std::uint64_t rest = n - buffered;
  buffer_.clear();
  pos_ = 0;
  const std::uint64_t remaining =
      static_cast<std::uint64_t>(size_ > here ? size_ - here : 0);
  // lseek accepts positions past the end, so a skip that is too long must be caught here.
  if (rest > remaining) {
    ::lseek(fd_, 0, SEEK_END);
    at_end_ = true;
    return false;
  }
  if (::lseek(fd_, static_cast<off_t>(rest), SEEK_CUR) < 0) {
    error_ = "Read error on `" + path_ + "`: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace orv
