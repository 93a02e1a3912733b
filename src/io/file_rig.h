// Whole-file helpers for tests, fuzz targets and seed makers: files read and written
// whole, a standard stream redirected, a file size limit, deterministic bytes. No test
// framework, so the fuzz tools can use it too.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace orv::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Standard input or output (`fd`) replaced while the object lives: by the file `path`
// opened with `flags` (created 0600), or by a duplicate of the descriptor `from`.
class RedirectedStream {
 public:
  RedirectedStream(int fd, const std::string& path, int flags) : fd_(fd), saved_(::dup(fd)) {
    const int file = ::open(path.c_str(), flags, 0600);
    ok_ = saved_ >= 0 && file >= 0 && ::dup2(file, fd) == fd;
    if (file >= 0) ::close(file);
  }
  RedirectedStream(int fd, int from) : fd_(fd), saved_(::dup(fd)) {
    ok_ = saved_ >= 0 && ::dup2(from, fd) == fd;
  }
  ~RedirectedStream() {
    if (saved_ < 0) return;
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  RedirectedStream(const RedirectedStream&) = delete;
  RedirectedStream& operator=(const RedirectedStream&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_;
  int saved_;
  bool ok_ = false;
};

// Limits the size of the files this process writes to `bytes` while it lives, with
// SIGXFSZ ignored, so that a write past the limit fails with EFBIG as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  struct rlimit old_ {};
  void (*previous_)(int);
};

// Deterministic bytes of every value.
inline std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

}  // namespace orv::testing
