// Bytes set aside to be sent on in one piece once what must go before them is known:
// the coded packs of a container encoded into a pipe, whose heads need the plain size,
// the pool size and the pack count. They stay in memory up to a limit, then go to an
// unlinked temporary file, so that a large stream is written once into the page cache
// and sent from there, the file giving its pages back as they go out. The file is
// written by a thread of its own, so the thread that reads the stream and takes back the
// coded packs only copies them into a few chunks of memory, which are reused.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
  // Waits until every byte written is set aside. False, with error() set, when the
  // temporary file failed; nothing may be written after.
  bool finish();
  // Appends every byte set aside to `out`, in order, once finish() passed, giving the
  // temporary file's pages back as they go: it can be sent only once. False with
  // out.error() set.
  bool send_to(OutputSink& out);

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  bool spill();
  bool failed(int err);
  // Queues the chunk being filled for the file and takes a free one, waiting for the
  // writer when it is behind.
  bool hand_off();
  void write_chunks();

  std::size_t memory_limit_;
  std::string memory_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string error_;

  // Once spilled. The chunk being filled belongs to this thread; a queued one to the
  // writer until it is free again.
  std::vector<Chunk> chunks_;
  std::size_t filling_ = 0;
  std::deque<std::size_t> queued_;
  std::vector<std::size_t> free_;
  bool writing_ = false;  // the writer holds a chunk it took from the queue
  bool stop_ = false;
  int write_errno_ = 0;  // of the writer's first failed write
  std::mutex mutex_;
  std::condition_variable work_;  // to the writer: a chunk queued, or stop
  std::condition_variable done_;  // from the writer: a chunk written
  std::thread writer_;            // not started where the system gives no thread
};

}  // namespace orv
