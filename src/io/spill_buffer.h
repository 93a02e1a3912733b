// Bytes set aside to be sent on in one piece once what must go before them is known:
// the coded packs of a container encoded from a stream into a pipe, whose heads need the
// plain size and the pack count. They stay in memory up to a limit, then go to an
// unlinked temporary file, so that a large stream is written once into the page cache
// and sent from there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/output_sink.h"

namespace orv {

class SpillBuffer : public OutputSink {
 public:
  explicit SpillBuffer(std::size_t memory_limit) : memory_limit_(memory_limit) {}
  SpillBuffer(const SpillBuffer&) = delete;
  SpillBuffer& operator=(const SpillBuffer&) = delete;
  ~SpillBuffer() override;

  bool write(std::string_view data) override;
  bool write_at(std::int64_t offset, std::string_view data) override;
  std::int64_t position() const override { return size_; }
  bool commit() override { return true; }
  const std::string& error() const override { return error_; }

  // True once the bytes went to the temporary file.
  bool spilled() const { return fd_ >= 0; }
  // Appends every byte set aside to `out`, in order. False with out.error() set.
  bool send_to(OutputSink& out) const;

 private:
  bool spill();

  std::size_t memory_limit_;
  std::string memory_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string error_;
};

}  // namespace orv
