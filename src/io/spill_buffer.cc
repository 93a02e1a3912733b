/*
 * Collects bytes in a string while they fit the limit, then moves them to an unlinked file and
 * appends the rest through a fixed set of reused chunks. The producer fills one chunk and
 * hands_off() queues it; a single writer thread takes chunks in queue order, so the file keeps the
 * order of the writes. The mutex guards the queue, the free list and the flags, not the chunk
 * bytes. Call finish() before send_to().
 */
#include "io/spill_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "io/anon_file.h"
#include "io/fd_write.h"

namespace orv {
namespace {

// Chunks of this size, this many: the writer may fall 2 MiB behind before the thread
// that fills them waits (a write of 1 MiB into the page cache takes 0.25 to 2 ms here).
constexpr std::size_t chunk_size = std::size_t{512} << 10;
constexpr std::size_t chunk_count = 4;

}  // namespace

// Chunks still queued are dropped. The join comes before the close, so the writer never uses a
// closed descriptor.
SpillBuffer::~SpillBuffer() {
  if (writer_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_one();
    writer_.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

bool SpillBuffer::failed(int err) {
  error_ =
      std::string("Cannot set the coded packs aside in a temporary file: ") + std::strerror(err);
  return false;
}

bool SpillBuffer::spill() {
  fd_ = anonymous_file(error_);
  if (fd_ < 0) return false;
  if (const int err = write_file_fd(fd_, memory_)) return failed(err);
  // Swapping with an empty string releases the memory, which clear() would keep.
  std::string().swap(memory_);
  chunks_.resize(chunk_count);
  for (std::size_t k = 0; k < chunk_count; ++k) {
    chunks_[k].bytes = std::make_unique_for_overwrite<char[]>(chunk_size);
    if (k > 0) free_.push_back(k);
  }
  filling_ = 0;
  try {
    writer_ = std::thread([this] { write_chunks(); });
  } catch (const std::system_error&) {
    // No thread to be had: hand_off() writes each chunk itself.
  }
  return true;
}

bool SpillBuffer::write(std::string_view data) {
  // With a limit of 10 and 8 bytes held, 2 more stay in memory; 3 more spill the 8 first, then go
  // to chunk 0.
  if (fd_ < 0 && memory_.size() + data.size() <= memory_limit_) {
    memory_.append(data);
    size_ += static_cast<std::int64_t>(data.size());
    return true;
  }
  if (fd_ < 0 && !spill()) return false;
  size_ += static_cast<std::int64_t>(data.size());
  while (!data.empty()) {
    Chunk& chunk = chunks_[filling_];
    const std::size_t n = std::min(data.size(), chunk_size - chunk.size);
    std::memcpy(chunk.bytes.get() + chunk.size, data.data(), n);
    chunk.size += n;
    data.remove_prefix(n);
    if (chunk.size == chunk_size && !hand_off()) return false;
  }
  return true;
}

bool SpillBuffer::hand_off() {
  if (!writer_.joinable()) {
    Chunk& chunk = chunks_[filling_];
    const int err = write_file_fd(fd_, std::string_view(chunk.bytes.get(), chunk.size));
    chunk.size = 0;
    return err == 0 || failed(err);
  }
  std::unique_lock lock(mutex_);
  queued_.push_back(filling_);
  work_.notify_one();
  // Waiting releases the mutex, which the writer needs to free a chunk.
  done_.wait(lock, [this] { return !free_.empty() || write_errno_ != 0; });
  if (write_errno_ != 0) return failed(write_errno_);
  filling_ = free_.back();
  free_.pop_back();
  chunks_[filling_].size = 0;
  return true;
}

bool SpillBuffer::finish() {
  if (fd_ < 0) return true;
  if (chunks_[filling_].size > 0 && !writer_.joinable()) return hand_off();
  std::unique_lock lock(mutex_);
  if (chunks_[filling_].size > 0) {
    queued_.push_back(filling_);
    work_.notify_one();
  }
  // An empty queue is not enough: the last chunk may be taken but not yet written.
  done_.wait(lock, [this] { return (queued_.empty() && !writing_) || write_errno_ != 0; });
  return write_errno_ == 0 || failed(write_errno_);
}

void SpillBuffer::write_chunks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || !queued_.empty(); });
    if (stop_) return;
    const std::size_t k = queued_.front();
    queued_.pop_front();
    writing_ = true;
    lock.unlock();
    Chunk& chunk = chunks_[k];
    // Read without the lock, as only this thread sets write_errno_. After a failure later chunks
    // are skipped but still freed.
    const int err =
        write_errno_ == 0 ? write_file_fd(fd_, std::string_view(chunk.bytes.get(), chunk.size)) : 0;
    chunk.size = 0;
    lock.lock();
    writing_ = false;
    if (err != 0 && write_errno_ == 0) write_errno_ = err;
    free_.push_back(k);
    done_.notify_one();
  }
}

bool SpillBuffer::write_at(std::int64_t, std::string_view) {
  error_ = "The coded packs set aside are not corrected";
  return false;
}

bool SpillBuffer::send_to(OutputSink& out) {
  if (fd_ < 0) return out.write(memory_);
  // The file begins with the bytes first held in memory, so size_ is its whole length.
  return out.write_from(fd_, size_, true);
}

}  // namespace orv
