// Standard output as an operation's result file. Bytes go straight through: decode
// writes only packs that passed their CRC, and a failure leaves the output where it
// stopped, since a pipe cannot take bytes back. Encode writes in order (open_in_order):
// on a regular file its heads are corrected in place at the end, and the file is cut
// back to where it began when the encode fails; a pipe or a terminal gets the heads only
// once their values are known, the coded packs having waited aside, so a failed encode
// leaves no bytes of a container behind.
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

  // Prepares the output for bytes that go straight through and are never corrected.
  void open();
  // Prepares the output for a container written in order, heads first: a regular file
  // is corrected in place and cut back on failure; a pipe or a terminal takes the bytes
  // straight through.
  void open_in_order();
  // True when write_at() lands in a regular file.
  bool in_place() const { return in_place_; }

  bool write(std::string_view data) override;
  bool write_at(std::int64_t offset, std::string_view data) override;
  bool write_from(int fd, std::int64_t n, bool give_back) override;
  std::int64_t position() const override { return written_; }
  bool commit() override;
  const std::string& error() const override { return error_; }

 private:
  bool fail(int err);
  // Sends fd[0..n) to the output, by the kernel where it can; false after a failure.
  bool copy_file(int fd, std::int64_t n, bool give_back);

  int out_fd_;
  bool in_place_ = false;  // a regular file: write_at() lands at base_ + offset
  bool to_file_ = false;   // standard output is a regular file
  bool committed_ = false;
  std::int64_t base_ = 0;
  std::int64_t written_ = 0;
  std::string error_;
};

}  // namespace orv
