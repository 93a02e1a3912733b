// A few worker threads for the pack loops: tasks run in the order they were submitted,
// and the caller waits for each one it needs, so results are taken in pack order.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

class PoolTask {
 public:
  virtual ~PoolTask() = default;
  virtual void run() = 0;

 private:
  friend class WorkerPool;
  bool done_ = false;           // guarded by the pool's mutex
  std::exception_ptr failure_;  // what run() threw on a worker (memory ran out, say)
};

// The CPUs this process may run on (its affinity mask, as taskset or a container sets it).
unsigned usable_cpus();

// The worker count for a requested thread count: 0 means min(usable_cpus(), 8).
unsigned pack_threads(int requested);

class WorkerPool {
 public:
  // Starts `threads` workers (fewer if the system refuses more). With none, submit()
  // runs the task on the calling thread before it returns.
  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Tasks not yet started are dropped; running ones finish first.
  ~WorkerPool();

  unsigned threads() const { return static_cast<unsigned>(threads_.size()); }
  void submit(PoolTask& task);
  // Returns once `task`, submitted before, has run; one still queued is run here. What
  // the task threw on a worker is thrown here, on the waiting thread.
  void wait(PoolTask& task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<PoolTask*> queue_;
  unsigned sleeping_ = 0;  // workers waiting for a task
  bool waking_ = false;    // one of them has been woken and has not yet looked
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace orv
