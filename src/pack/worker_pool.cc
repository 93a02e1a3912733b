#include "pack/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace orv {
namespace {

constexpr unsigned max_pack_threads = 8;

}  // namespace

unsigned usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  // A mask wider than cpu_set_t, or no answer: the machine's count is the best left.
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

unsigned pack_threads(int requested) {
  if (requested > 0) return static_cast<unsigned>(requested);
  return std::clamp(usable_cpus(), 1U, max_pack_threads);
}

WorkerPool::WorkerPool(unsigned threads) {
  scratch_.reserve(std::size_t{threads} + 1);
  for (unsigned k = 0; k <= threads; ++k) scratch_.push_back(std::make_unique<TaskScratch>());
  for (unsigned k = 0; k < threads; ++k) {
    try {
      threads_.emplace_back([this, k] { work(*scratch_[k]); });
    } catch (const std::system_error&) {
      break;  // a thread limit: carry on with the workers there are
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    ahead_ = 0;
  }
  queued_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// The submitter wakes at most one sleeping worker at a time; a worker that takes a task
// and sees more queued wakes the next, so the calling thread, which writes the output,
// does not pay for a wake-up per task.
void WorkerPool::run_here(PoolTask& task) {
  task.scratch_ = scratch_.back().get();
  task.run();
}

void WorkerPool::submit(PoolTask& task, bool ahead) {
  if (threads_.empty()) {
    run_here(task);
    task.done_ = true;
    return;
  }
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    task.done_ = false;
    task.failure_ = nullptr;
    if (ahead) {
      queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(ahead_++), &task);
    } else {
      queue_.push_back(&task);
    }
    wake = sleeping_ > 0 && !waking_;
    waking_ = waking_ || wake;
  }
  if (wake) queued_.notify_one();
}

// A task no worker has started yet is run by the waiting thread itself: it would only
// sleep otherwise, and on a busy machine a woken worker may wait long for a CPU.
void WorkerPool::wait(PoolTask& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto rethrow = [&task] {
    if (task.failure_) std::rethrow_exception(std::exchange(task.failure_, nullptr));
  };
  if (task.done_) return rethrow();
  const auto queued = std::find(queue_.begin(), queue_.end(), &task);
  if (queued != queue_.end()) {
    if (queued - queue_.begin() < static_cast<std::ptrdiff_t>(ahead_)) --ahead_;
    queue_.erase(queued);
    lock.unlock();
    run_here(task);
    lock.lock();
    task.done_ = true;
    return;
  }
  finished_.wait(lock, [&task] { return task.done_; });
  rethrow();
}

void WorkerPool::work(TaskScratch& scratch) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!stopping_ && queue_.empty()) {
      ++sleeping_;
      queued_.wait(lock);
      --sleeping_;
      waking_ = false;
    }
    if (stopping_) return;
    PoolTask* task = queue_.front();
    queue_.pop_front();
    if (ahead_ > 0) --ahead_;
    const bool wake = !queue_.empty() && sleeping_ > 0 && !waking_;
    waking_ = waking_ || wake;
    lock.unlock();
    if (wake) queued_.notify_one();
    // An exception leaving a thread would end the process; the waiter gets it instead.
    std::exception_ptr failure;
    try {
      task->scratch_ = &scratch;
      task->run();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    task->failure_ = failure;
    task->done_ = true;
    finished_.notify_all();
  }
}

}  // namespace orv
