// An operation's result file: written to a new temporary file beside the target and
// renamed into place only when complete, so a failed or interrupted run leaves the
// target exactly as it was and no temporary file behind. The target's directory is
// opened once and held: the temporary file is made in it and renamed onto the target's
// name in it, so a path changed meanwhile (a directory moved, a link planted in a shared
// directory) is never followed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "io/output_sink.h"

namespace orv {

// Temporary files are named "." + target name + this + six random characters.
inline constexpr std::string_view safe_output_tag = ".orv-tmp-";

// True when `target` could be written as an operation's output: it is not a directory,
// an existing file there opens for writing (it is not modified), its directory exists,
// and it is not the file `input` on disk (same device and inode). `input` may be "".
// `open_error`, when given, gets the system's error when the target would not open.
bool output_target_usable(const std::string& target, const std::string& input,
                          int* open_error = nullptr);

class SafeOutput : public OutputSink {
 public:
  // Called by commit() with the target's path once the file is complete and closed, just
  // before the last check that the target is still the file open() saw: the moment
  // another process could still change the target. orv gives none; tests change the
  // target there.
  using BeforeFinalCheck = std::function<void(const std::string& target)>;

  SafeOutput() = default;
  explicit SafeOutput(BeforeFinalCheck before_final_check)
      : before_final_check_(std::move(before_final_check)) {}
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;
  ~SafeOutput() override;  // discards an uncommitted file

  // Resolves `target` (a symbolic link named by the caller is followed to its file, here
  // and only here, unless another user put it in a sticky shared directory), holds its
  // directory open and creates the temporary file in it. False when it cannot be
  // created; the target is then untouched. With `mode` (the permission bits of the data
  // written: a container gets its input's, a decoded file its container's) the file put
  // in place has exactly that mode, and the temporary file is never wider (it is made
  // with no more than 0600 of it); without, a new file gets 0666 less the umask and a
  // replaced one keeps its mode.
  bool open(const std::string& target, std::optional<mode_t> mode = std::nullopt);
  // The same for a file that holds the credentials code (ops/private_file.h): `target`
  // itself, never a link, and an existing one only when it is a regular file of the
  // running user; the file put in place has mode 0600.
  bool open_private(const std::string& target);
  // Append, buffered unless `data` is long. False, with error() set, on a write error.
  bool write(std::string_view data) override;
  // The parts with one writev(2) (after anything buffered).
  bool write_gather(std::span<const std::string_view> parts) override;
  // Moves past the zeros, so they take no blocks where the file system has holes (the
  // blocks reserved ahead there are given back).
  bool write_zeros(std::int64_t n) override;
  // Overwrites bytes already written at `offset` (the corrected main head).
  bool write_at(std::int64_t offset, std::string_view data) override;
  // Bytes written so far.
  std::int64_t position() const override {
    return written_ + static_cast<std::int64_t>(buffer_.size());
  }
  // Writes out what is buffered and has the system store it in the temporary file, so
  // that a full file system shows now rather than at commit(). False, with error() set
  // (the file then discarded), when it cannot.
  bool store();
  // Flushes and renames into place with the mode open() settled and, when run as root
  // and replacing a file, that file's owner and group; an
  // existing target is synced to disk first. Just before the rename the target must
  // still be the file seen by open(), or still absent. False, with error() set, on
  // failure; the temporary file is then removed.
  bool commit() override;
  // Removes the temporary file, if any; when the directory refuses that, left_behind()
  // says so.
  void discard();
  // "the temporary file `path` (N bytes) could not be removed: <system message>" after a
  // discard (or a failed commit) that could not remove it; "" otherwise. A failed commit
  // adds it to error() too.
  const std::string& left_behind() const { return left_behind_; }

  // "Write error on `target`: <system message>" after a failed call.
  const std::string& error() const override { return error_; }
  // The system's error number behind error(); 0 when there is none (a refusal).
  int error_number() const { return error_number_; }
  // True after commit() found the target changed since open(), or open() met another
  // user's link in a shared directory: nothing was replaced.
  bool target_changed() const override { return target_changed_; }
  const std::string& temp_path() const { return temp_; }

 private:
  bool flush();
  bool write_all(std::string_view data);
  void reserve_ahead(std::size_t n);
  void start_writeback();
  void release_old_pages(const struct stat& seen);
  void join_release();
  bool fail(std::string_view what, int err);
  bool open_in(const std::string& path, const std::string& target);
  bool unchanged(bool& failed);
  bool refuse_changed();
  bool create_temp(const std::string& name);
  bool rename_into_place();
  void close_dir();

  BeforeFinalCheck before_final_check_;
  int fd_ = -1;
  int dir_fd_ = -1;
  int cleanup_slot_ = -1;
  std::string target_;
  std::string resolved_;   // the target's path as open() resolved it
  std::string name_;       // the target's name in dir_fd_
  std::string temp_name_;  // the temporary file's name in dir_fd_
  std::string temp_;       // its path, for messages and tests
  bool existed_ = false;   // the target was there at open(): dev_, ino_, type_ are its own
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  mode_t type_ = 0;  // a link put where a file was may take that file's inode number
  bool target_changed_ = false;
  bool private_ = false;
  std::optional<mode_t> mode_;  // the data's permission bits, when it has them
  std::string buffer_;
  std::int64_t written_ = 0;
  std::int64_t reserved_ = 0;  // the file's blocks are taken up to here
  std::int64_t flushed_ = 0;   // writeback to the disk started up to here (replacing)
  std::thread release_;        // drops the replaced file's cached pages meanwhile
  bool reserving_ = true;
  bool trim_ = false;  // the file may be longer than written_
  std::string error_;
  int error_number_ = 0;
  std::string left_behind_;
};

}  // namespace orv
