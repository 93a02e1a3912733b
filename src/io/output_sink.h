// Where an operation writes its result: a file put in place on success (SafeOutput) or
// standard output (StdoutOutput). The pack loops write through this.
//
// The file layer's error convention: a call that can fail returns false (a reader: fewer
// bytes) and keeps one line naming the file and the cause for error(); a run-ending
// signal that broke a call is left for the caller to read from io/run_signal.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orv {

class OutputSink {
 public:
  static constexpr std::int64_t zero_block = 64 * 1024;

  virtual ~OutputSink() = default;
  // Appends `data`. False, with error() set, on a write error.
  virtual bool write(std::string_view data) = 0;
  // Appends the parts in order, as one write() each would; a file takes them in one call.
  virtual bool write_gather(std::span<const std::string_view> parts) {
    for (const std::string_view part : parts) {
      if (!write(part)) return false;
    }
    return true;
  }
  // Appends the first `n` bytes of the file open at `fd`, read from its offset 0. With
  // `give_back`, the file is read this once: its pages may be given back as they go.
  virtual bool write_from(int fd, std::int64_t n, bool give_back);
  // Appends `n` zero bytes; a file leaves them as a hole where its file system can.
  virtual bool write_zeros(std::int64_t n) {
    const std::string zeros(static_cast<std::size_t>(std::min<std::int64_t>(n, zero_block)), '\0');
    for (; n > 0; n -= static_cast<std::int64_t>(zeros.size())) {
      if (!write(std::string_view(zeros).substr(
              0, static_cast<std::size_t>(std::min<std::int64_t>(n, zero_block))))) {
        return false;
      }
    }
    return true;
  }
  // Overwrites bytes already written at `offset` (the corrected main head).
  virtual bool write_at(std::int64_t offset, std::string_view data) = 0;
  // Bytes written so far.
  virtual std::int64_t position() const = 0;
  // Completes the output. False, with error() set, on failure.
  virtual bool commit() = 0;
  // One line naming the output and the cause, after a failed call.
  virtual const std::string& error() const = 0;
  // True when the output failed because its target changed under the run.
  virtual bool target_changed() const { return false; }
};

}  // namespace orv
