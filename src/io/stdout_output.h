// Standard output as an operation's result file. Bytes go straight through: decode
// writes only packs that passed their CRC, and a failure leaves the output where it
// stopped, since a pipe cannot take bytes back. Encode writes in order (open_in_order):
// on a regular file its heads are corrected in place at the end, and the file is cut
// back to where it began when the encode fails; a pipe or a terminal gets the heads only
// once their values are known, the coded packs having waited aside, so a failed encode
// leaves no bytes of a container behind. open(true) builds the output in an unlinked
// temporary file, copied out by commit().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/output_sink.h"

namespace orv {

class StdoutOutput : public OutputSink {
 public:
  // `fd` is standard output; tests pass another descriptor.
  explicit StdoutOutput(int fd);
  StdoutOutput(const StdoutOutput&) = delete;
  StdoutOutput& operator=(const StdoutOutput&) = delete;
  ~StdoutOutput() override;

  // Prepares the output; `corrected` when write_at() will be needed. False, with
  // error() set, when the temporary file cannot be made.
  bool open(bool corrected);
  // Prepares the output for a container written in order, heads first: a regular file
  // is still corrected in place and cut back on failure as with open(true); a pipe or a
  // terminal takes the bytes straight through, nothing staged.
  void open_in_order();
  // True when write_at() lands in a regular file.
  bool in_place() const { return in_place_; }

  bool write(std::string_view data) override;
  bool write_at(std::int64_t offset, std::string_view data) override;
  bool write_from(int fd, std::int64_t n) override;
  std::int64_t position() const override { return written_; }
  bool commit() override;
  const std::string& error() const override { return error_; }

  // True when the container is being built aside, to be copied out by commit().
  bool staged() const { return stage_fd_ >= 0; }

 private:
  bool fail(int err);
  bool copy_stage();
  // Sends fd[0..n) to the output, by the kernel where it can; false after a failure.
  bool copy_file(int fd, std::int64_t n);

  int out_fd_;
  int stage_fd_ = -1;
  bool in_place_ = false;  // a regular file: write_at() lands at base_ + offset
  bool to_file_ = false;   // standard output is a regular file
  bool committed_ = false;
  std::int64_t base_ = 0;
  std::int64_t written_ = 0;
  std::string error_;
};

}  // namespace orv
