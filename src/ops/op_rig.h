// What tests, fuzz targets and seed makers need to run an operation reproducibly: an
// operation context on an in-memory screen and log, a scripted random source and a fixed
// clock, and whole-file helpers. No test framework, so the fuzz tools can use it too.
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

#include "codec/checksum.h"
#include "codec/random_source_testing.h"
#include "codec/tcd04.h"
#include "format/binfield.h"
#include "format/datetime_testing.h"
#include "format/heads.h"
#include "ops/log_sink.h"
#include "ops/op_context.h"
#include "term/memory_screen.h"
#include "text/product.h"
#include "ui/progress_bar.h"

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

// A container of an empty plain file whose file head stores `name` exactly as given (the
// encoder would store only its base name), with `description` in its add head.
inline std::string empty_container(std::string_view name, std::string_view description = "") {
  ScriptedRandom rnd({0.5});
  std::string c;
  save_markhead(c, product_banner, "3.00");
  c.push_back(static_cast<char>(name.size()));
  c += mk(checksum(name, 0, 16), 2);
  c += tcd04(name, tcd04_encode_mode, rnd);
  c += mk(0, 4);
  save_mainhead(c, 0, 0);
  save_addhead(c, static_cast<std::uint32_t>(c.size() + addhead_fixed_size + description.size()),
               "12-21-2024", "10:26:07", description);
  return c;
}

struct Harness {
  // `threads` code the packs: 0 sizes the pool to the machine, 1 keeps them inline.
  explicit Harness(int threads = 0) { ctx.threads = threads; }

  MemoryScreen screen;
  MemoryLog log;
  ProgressBar bar;
  ScriptedRandom random{{0.5}};
  FixedClock clock{"12-21-2024", "10:26:07"};
  OpContext ctx{screen, log, bar, random, clock, {}, 0};
};

}  // namespace orv::testing
