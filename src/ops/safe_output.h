// An operation's result file: written to a new temporary file beside the target and
// renamed into place only when complete, so a failed or interrupted run leaves the
// target exactly as it was and no temporary file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Temporary files are named "." + target name + this + six random characters.
inline constexpr std::string_view safe_output_tag = ".orv-tmp-";

// True when `target` could be written as an operation's output: it is not a directory,
// an existing file there opens for writing (it is not modified), its directory exists,
// and it is not the file `input` on disk (same device and inode). `input` may be "".
bool output_target_usable(const std::string& target, const std::string& input);

class SafeOutput {
 public:
  SafeOutput() = default;
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;
  ~SafeOutput();  // discards an uncommitted file

  // Creates the temporary file for `target` (a symbolic link is followed to its file).
  // False when it cannot be created; the target is then untouched.
  bool open(const std::string& target);
  // Append, buffered unless `data` is long. False, with error() set, on a write error.
  bool write(std::string_view data);
  // Overwrites bytes already written at `offset` (the corrected main head).
  bool write_at(std::int64_t offset, std::string_view data);
  // Bytes written so far.
  std::int64_t position() const { return written_ + static_cast<std::int64_t>(buffer_.size()); }
  // Flushes and renames into place, keeping an existing target's permissions (a new
  // file gets 0666 less the umask); an existing target is synced to disk first. False, with error() set, on failure; the
  // temporary file is then removed.
  bool commit();
  // Removes the temporary file, if any.
  void discard();

  // "Write error on `target`: <system message>" after a failed call.
  const std::string& error() const { return error_; }
  const std::string& temp_path() const { return temp_; }

 private:
  bool flush();
  bool write_all(std::string_view data);
  void reserve_ahead(std::size_t n);
  bool fail(std::string_view what, int err);

  int fd_ = -1;
  std::string target_;
  std::string temp_;
  std::string buffer_;
  std::int64_t written_ = 0;
  std::int64_t reserved_ = 0;  // the file's blocks are taken up to here
  bool reserving_ = true;
  bool trim_ = false;  // the file may be longer than written_
  std::string error_;
};

}  // namespace orv
