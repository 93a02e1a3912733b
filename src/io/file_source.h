// A file read front to back through a large buffer, as the operations read their input:
// the plain file on encode, the container on decode, test and info. Errors as in
// io/output_sink.h: false or a short read, failed() and error() then say why.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/heads.h"

namespace orv {

// A pipe read or written in large blocks is given room for this many bytes.
inline constexpr int pipe_room = 1 << 20;
// Gives the pipe at `fd` pipe_room bytes of room where the system allows; anything else
// is left alone.
void widen_pipe(int fd);

// True when `path` names a pipe: a FIFO, or a pipe's descriptor by its name (/dev/fd/63
// from process substitution, /dev/stdin on a pipe).
bool names_pipe(const std::string& path);
// The pipe named `path` opened for reading, waiting for a writer until one comes or a
// run-ending signal arrives; -1 with errno set (EINTR after the signal) when it cannot,
// ENXIO when `path` is no longer a pipe.
int open_named_pipe(const std::string& path);

class FileSource : public ByteSource {
 public:
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  // Opens a regular file for reading and takes its length. False when it cannot, with
  // open_errno() the system's reason when it had one; anything else (a pipe a probe
  // must not read from, a device) is not opened at all.
  bool open(const std::string& path);
  int open_errno() const { return open_errno_; }
  // Standard input as the file, named "-" in messages; or the descriptor `fd` (a pipe
  // opened by name), named `name`, which stays the caller's to close. A regular file read
  // from its start is used in place; anything else (a pipe, a terminal) is read once, up
  // to `limit` + 1 bytes, into an unlinked temporary file, so that packs can be read at
  // their offsets while memory stays at one buffer. False when the copy failed (error()
  // says why) or a run-ending signal stopped it.
  bool open_stdin(std::int64_t limit, int fd = STDIN_FILENO, std::string_view name = "-");
  // Standard input (or `fd`, as open_stdin) read front to back only: a regular file from
  // its start as open_stdin, anything else as a stream, with no copy. A stream's size()
  // is -1; position() counts the bytes taken, read_at() and seek() are not for it, and
  // skip() reads what it passes over. False, with error() set, when standard input cannot
  // be taken.
  bool open_stdin_stream(int fd = STDIN_FILENO, std::string_view name = "-");
  bool streamed() const { return streamed_; }
  std::int64_t size() const { return size_; }
  // The permission bits of the file read, so that the output can have them too; nullopt
  // for a stream (a pipe or a terminal on standard input), which has none.
  std::optional<mode_t> mode() const { return mode_; }

  bool read(std::size_t n, std::string& out) override;
  bool skip(std::uint64_t n) override;
  // The next `n` bytes into dst[0..n); a long read bypasses the buffer. False when the
  // file ended or failed first.
  bool read_into(char* dst, std::size_t n);
  // At least `least` bytes and at most `most` into dst, in as few reads as the file
  // gives: the buffered bytes first, then straight from the file. Fewer than `least`
  // only when the file ended, failed or a run-ending signal came first.
  std::size_t read_some(char* dst, std::size_t least, std::size_t most);
  // Returns bytes taken by read_some() and not used, to be read again next.
  void put_back(const char* bytes, std::size_t n);
  // True when at least one more byte can be read.
  bool more();

  // The offset of the next byte read() would return, and a move there from anywhere.
  std::int64_t position() const;
  bool seek(std::int64_t offset);

  // Reads dst[0..n) from `offset`, apart from the sequential position and safe to call
  // from several threads at once. Returns the bytes read: fewer than `n` at the end of
  // the file, or on a read error, which then sets `error` ("Read error on `path`: ...").
  std::size_t read_at(std::int64_t offset, char* dst, std::size_t n, std::string& error) const;

  // True after a read failed for a reason other than the end of the file; error() then
  // reads "Read error on `path`: <system message>".
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool fill();
  bool skip_stream(std::uint64_t n);
  bool take_stdin_in_place(int fd, const struct stat& st);
  // Makes room for `capacity` bytes, keeping the buffered ones.
  void ensure_buffer(std::size_t capacity);
  bool spool_stdin(int fd, std::int64_t limit);
  std::size_t buffered() const { return end_ - pos_; }
  // read(2), asking for up to `most` bytes, until `least` came, the end, an error or a
  // run-ending signal; returns the bytes read.
  std::size_t read_fd(char* dst, std::size_t least, std::size_t most);

  int fd_ = -1;
  int open_errno_ = 0;
  std::optional<mode_t> mode_;
  std::string path_;
  std::int64_t size_ = 0;
  bool streamed_ = false;
  std::int64_t taken_ = 0;  // bytes read from a stream's descriptor
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;  // of buffer_
  // The buffer starts small and doubles with each fill up to its full size: what is read
  // through it is mostly heads of a few hundred bytes (the packs are read apart from it),
  // and every page a full first read touched would be faulted in and freed for nothing.
  static constexpr std::size_t first_fill = std::size_t{16} << 10;
  std::size_t fill_size_ = first_fill;  // the room the next fill makes
  std::size_t pos_ = 0;                 // next unread byte of buffer_
  std::size_t end_ = 0;                 // end of the bytes in buffer_
  bool at_end_ = false;
  std::string error_;
};

}  // namespace orv
