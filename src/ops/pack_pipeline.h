// The pack loops' pipeline: batches of packs are prepared in order on the calling thread,
// coded on the workers, and taken back in the same order, with a fixed window of batches
// in flight so memory stays bounded whatever the file size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ops/status.h"
#include "ops/worker_pool.h"

namespace orv {

// Packs per batch: eight full packs are 128 KiB of plain data, one system call each way.
inline constexpr std::int64_t batch_packs = 8;

inline std::int64_t batch_count(std::int64_t packs) { return (packs + batch_packs - 1) / batch_packs; }

// Up to this many batches (4 MiB of plain data) a pool sized to the machine is not
// started: coding them on the calling thread takes less time than starting the workers.
inline constexpr std::int64_t inline_batches = 32;

// The workers a pipeline of `batches` starts for a requested thread count (as
// OpContext::threads); 0 when the calling thread codes every batch itself.
inline unsigned pipeline_workers(int threads, std::int64_t batches) {
  if (threads == 0 && batches <= inline_batches) return 0;
  const unsigned n = pack_threads(threads);
  if (n <= 1 || batches <= 1) return 0;
  return static_cast<unsigned>(std::min<std::int64_t>(n, batches));
}

// Batch is a PoolTask. prepare(batch, k) readies batch k (0-based) and returns false
// when no batch may follow it; consume(batch) takes a coded batch and returns a status,
// and the first that is not retf::ok ends the run.
template <class Batch>
class PackPipeline {
 public:
  // `threads` as OpContext::threads; one thread, a single batch, or a small file with
  // the pool sized to the machine works inline.
  PackPipeline(int threads, std::int64_t batches)
      : batches_(batches), slots_(window(threads, batches)), pool_(pipeline_workers(threads, batches)) {}

  template <class Prepare, class Consume>
  int run(Prepare&& prepare, Consume&& consume) {
    std::int64_t submitted = 0;
    std::int64_t consumed = 0;
    bool more = batches_ > 0;
    const auto size = static_cast<std::int64_t>(slots_.size());
    while (consumed < submitted || more) {
      while (more && submitted - consumed < size) {
        Batch& b = slots_[static_cast<std::size_t>(submitted % size)];
        more = prepare(b, submitted) && submitted + 1 < batches_;
        pool_.submit(b);
        ++submitted;
      }
      Batch& b = slots_[static_cast<std::size_t>(consumed % size)];
      pool_.wait(b);
      ++consumed;
      if (const int status = consume(b); status != retf::ok) return status;
    }
    return retf::ok;
  }

 private:
  // Two batches per worker keep every worker busy while the oldest is taken back.
  static std::size_t window(int threads, std::int64_t batches) {
    const unsigned n = pipeline_workers(threads, batches);
    return n == 0 ? 1 : 2 * std::size_t{n};
  }

  std::int64_t batches_;
  std::vector<Batch> slots_;
  WorkerPool pool_;  // after slots_: stopped first, so no worker outlives a batch
};

}  // namespace orv
