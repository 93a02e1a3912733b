// A pipe whose write end stands in for a terminal's or a stream's output in tests;
// drain() returns everything written so far.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace orv {

class CapturePipe {
 public:
  CapturePipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read_fd_ = fds[0];
      write_fd_ = fds[1];
      ::fcntl(read_fd_, F_SETFL, O_NONBLOCK);
    }
  }
  ~CapturePipe() {
    close_write();
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  CapturePipe(const CapturePipe&) = delete;
  CapturePipe& operator=(const CapturePipe&) = delete;

  int write_fd() const { return write_fd_; }
  int read_fd() const { return read_fd_; }
  void close_write() {
    if (write_fd_ >= 0) ::close(write_fd_);
    write_fd_ = -1;
  }
  void put(const std::string& bytes) const {
    if (::write(write_fd_, bytes.data(), bytes.size()) < 0) return;
  }
  std::string drain() const {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(read_fd_, buf, sizeof buf)) > 0)
      out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// Everything that can be read from `fd` until it has been quiet for `quiet_ms`
// milliseconds (a terminal's master side, where no end of file comes).
inline std::string read_until_quiet(int fd, int quiet_ms) {
  std::string out;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, quiet_ms) > 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace orv
