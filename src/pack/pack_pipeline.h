// The pack loops' pipeline: batches of packs are prepared in order on the calling thread,
// coded on the workers, and taken back in the same order, with a fixed window of batches
// in flight so memory stays bounded whatever the file size. The bytes of the batches
// taken back are held and written together, about 1 MiB per system call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "io/output_sink.h"
#include "pack/pack_status.h"
#include "pack/worker_pool.h"

namespace orv {

// Packs per batch: thirty-two full packs are 512 KiB of plain data, one hand-off to a
// worker; two batches taken back make one write of the output.
inline constexpr std::int64_t batch_packs = 32;

inline std::int64_t batch_count(std::int64_t packs) {
  return (packs + batch_packs - 1) / batch_packs;
}

// Up to this many batches (4 MiB of plain data) a pool sized to the machine is not
// started: coding them on the calling thread takes less time than starting the workers.
inline constexpr std::int64_t inline_batches = 8;

// A small file coded on the calling thread takes batches of this many packs, so that
// its buffers touch a few pages of memory where full batches would fault in a megabyte
// and more for a file that needs none of it. Each page costs a fault on first touch and
// a free at the end, a few microseconds on a virtual machine, where a read or a write
// more costs about one: four packs are 64 KiB a write, half what cp takes at a time.
inline constexpr std::int64_t small_batch_packs = 4;

// Held bytes are written once they reach this much (or this many batches are held):
// writes of about 1 MiB fill the page cache fastest here, larger ones were slower.
inline constexpr std::size_t write_chunk = std::size_t{1} << 20;
inline constexpr std::int64_t hold_batches = 2;

// The workers a pipeline of `batches` starts for a requested thread count (as
// PackRun::threads); 0 when the calling thread codes every batch itself.
inline unsigned pipeline_workers(int threads, std::int64_t batches) {
  if (threads == 0 && batches <= inline_batches) return 0;
  const unsigned n = pack_threads(threads);
  if (n <= 1 || batches <= 1) return 0;
  return static_cast<unsigned>(std::min<std::int64_t>(n, batches));
}

// True when a run of `batches` full batches is a small file coded on the calling thread.
inline bool small_run(int threads, std::int64_t batches) {
  return batches <= inline_batches && pipeline_workers(threads, batches) == 0;
}

// Bytes of taken-back batches, written in order in one call when flushed. What they
// point into must stay unchanged until then; the pipeline keeps those batches out of
// reuse. With no output (test) everything is dropped.
class HeldWrites {
 public:
  explicit HeldWrites(OutputSink* out) : out_(out) {}

  void hold(std::string_view bytes) {
    if (out_ == nullptr || bytes.empty()) return;
    parts_.push_back(bytes);
    bytes_ += bytes.size();
  }
  // Writes what is held, then `bytes`, which need not outlive the call.
  bool write_now(std::string_view bytes) {
    return flush() && (out_ == nullptr || out_->write(bytes));
  }
  bool flush() {
    if (parts_.empty()) return true;
    const bool ok = out_->write_gather(parts_);
    parts_.clear();
    bytes_ = 0;
    return ok;
  }
  bool full() const { return bytes_ >= write_chunk; }

 private:
  OutputSink* out_;
  std::vector<std::string_view> parts_;
  std::size_t bytes_ = 0;
};

// Batch is a PoolTask. prepare(batch, k) readies batch k (0-based) and returns false
// when no batch may follow it; consume(batch) takes a coded batch, holding its bytes in
// `held`, and returns a status, and the first that is not retf::ok ends the run;
// flush() writes what is held and returns a status. What was held before a failing
// batch is still written, so a stream output keeps every pack that was sound.
template <class Batch>
class PackPipeline {
 public:
  // `threads` as PackRun::threads; one thread, a single batch, or a small file with
  // the pool sized to the machine works inline. `batches` sizes the pool and bounds the
  // run; a run whose batches vary in size gives its bound as `most`.
  // `slots` batches in flight in place of window()'s, for a run whose batches cost little.
  PackPipeline(int threads, std::int64_t batches, HeldWrites& held, std::int64_t most = 0,
               std::size_t slots = 0)
      : batches_(std::max(batches, most)),
        held_(held),
        hold_(pipeline_workers(threads, batches) == 0 ? 1 : hold_batches),
        slots_(slots > 0 ? slots : window(threads, batches)),
        pool_(pipeline_workers(threads, batches)) {}

  // One batch per worker, the held ones and the one prepared next keep every worker
  // busy while memory stays at about a megabyte per worker. Coding inline, one batch is
  // written as soon as it is coded: a small file needs no more memory than that.
  static std::size_t window(int threads, std::int64_t batches) {
    const unsigned n = pipeline_workers(threads, batches);
    return n == 0 ? 1 : std::size_t{n} + static_cast<std::size_t>(hold_batches) + 1;
  }

  // The workers, for other tasks a prepare step hands them ahead of its batch's.
  WorkerPool& pool() { return pool_; }

  template <class Prepare, class Consume, class Flush>
  int run(Prepare&& prepare, Consume&& consume, Flush&& flush) {
    std::int64_t submitted = 0;
    std::int64_t consumed = 0;
    std::int64_t released = 0;  // batches before this one may be prepared again
    bool more = batches_ > 0;
    const auto size = static_cast<std::int64_t>(slots_.size());
    while (consumed < submitted || more) {
      while (more && submitted - released < size) {
        Batch& b = slots_[static_cast<std::size_t>(submitted % size)];
        more = prepare(b, submitted) && submitted + 1 < batches_;
        pool_.submit(b);
        ++submitted;
      }
      Batch& b = slots_[static_cast<std::size_t>(consumed % size)];
      pool_.wait(b);
      ++consumed;
      if (const int status = consume(b); status != retf::ok) {
        held_.flush();  // the run's status stands, whatever this write gives
        return status;
      }
      const bool last = consumed == submitted && !more;
      if (last || held_.full() || consumed - released >= hold_) {
        if (const int status = flush(); status != retf::ok) return status;
        released = consumed;
      }
    }
    return retf::ok;
  }

 private:
  std::int64_t batches_;
  HeldWrites& held_;
  std::int64_t hold_;  // batches held at most before they are written
  std::vector<Batch> slots_;
  WorkerPool pool_;  // after slots_: stopped first, so no worker outlives a batch
};

}  // namespace orv
