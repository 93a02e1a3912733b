#include "io/stdout_output.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "io/anon_file.h"
#include "io/fd_write.h"
#include "io/file_source.h"
#include "io/run_signal.h"

namespace orv {
namespace {

constexpr std::size_t copy_chunk = std::size_t{256} << 10;

// A regular file written from where its offset stands, and not in append mode, can be
// corrected at a known place.
bool correctable_in_place(int fd, std::int64_t& base) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0) return false;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  base = at;
  return true;
}

bool regular_file(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

StdoutOutput::StdoutOutput(int fd) : out_fd_(fd) {}

// An encode that did not finish takes back what it wrote into a regular file, so the
// file holds no container that is not one.
StdoutOutput::~StdoutOutput() {
  if (in_place_ && !committed_ && ::ftruncate(out_fd_, static_cast<off_t>(base_)) != 0) {
    // Nothing more can be done for it on the way out.
  }
}

void StdoutOutput::open() {
  widen_pipe(out_fd_);
  to_file_ = regular_file(out_fd_);
}

bool StdoutOutput::write(std::string_view data) {
  const int err = to_file_ ? write_file_fd(out_fd_, data) : write_fd(out_fd_, data);
  if (err != 0) return fail(err);
  written_ += static_cast<std::int64_t>(data.size());
  return true;
}

bool StdoutOutput::write_at(std::int64_t offset, std::string_view data) {
  // Only a regular file written in order can go back; a stream cannot.
  const int err = in_place_ ? pwrite_fd(out_fd_, data, base_ + offset) : EINVAL;
  return err == 0 || fail(err);
}

bool StdoutOutput::commit() {
  committed_ = true;
  return true;
}

void StdoutOutput::open_in_order() {
  widen_pipe(out_fd_);
  to_file_ = regular_file(out_fd_);
  in_place_ = correctable_in_place(out_fd_, base_);
}

bool StdoutOutput::write_from(int fd, std::int64_t n, bool give_back) {
  if (!copy_file(fd, n, give_back)) return false;
  written_ += n;
  return true;
}

bool StdoutOutput::copy_file(int fd, std::int64_t n, bool give_back) {
  // The kernel copies file to pipe itself; a read and write loop where it cannot.
  std::optional<SentPages> sent_pages;
  if (give_back) sent_pages.emplace(fd, out_fd_);
  // A run-ending signal stops the copy: a slow reader could hold the rest for long, and
  // the run is to end at once.
  off_t at = 0;
  while (at < n) {
    const ssize_t sent = ::sendfile(out_fd_, fd, &at, static_cast<std::size_t>(n - at));
    if (pending_signal() != 0) return fail(EINTR);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EINVAL || errno == ENOSYS) && at == 0) break;
    if (sent < 0) return fail(errno);
    if (sent == 0) return fail(EIO);
    if (sent_pages) sent_pages->sent(at);
  }
  if (at == n) return true;
  const auto chunk = std::make_unique_for_overwrite<char[]>(copy_chunk);
  while (at < n) {
    const ssize_t got = ::pread(fd, chunk.get(),
                                static_cast<std::size_t>(std::min<std::int64_t>(
                                    n - at, static_cast<std::int64_t>(copy_chunk))),
                                at);
    if (pending_signal() != 0) return fail(EINTR);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno);
    if (got == 0) return fail(EIO);
    if (const int err =
            write_fd(out_fd_, std::string_view(chunk.get(), static_cast<std::size_t>(got)))) {
      return fail(err);
    }
    at += got;
    if (sent_pages) sent_pages->sent(at);
  }
  return true;
}

bool StdoutOutput::fail(int err) {
  error_ = std::string("Write error on standard output: ") + std::strerror(err);
  return false;
}

}  // namespace orv
