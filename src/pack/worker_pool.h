// A few worker threads for the pack loops: tasks run in the order they were submitted,
// and the caller waits for each one it needs, so results are taken in pack order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

// Room a task works in, owned by the pool for one of its threads and kept from task to
// task, so that it stays in that core's cache.
class TaskScratch {
 public:
  // At least `n` bytes, whose contents are not kept when they grow; std::bad_alloc when
  // memory ran out.
  char* room(std::size_t n) {
    if (n > size_) {
      bytes_.reset();
      size_ = 0;
      bytes_ = std::make_unique_for_overwrite<char[]>(n);
      size_ = n;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

class PoolTask {
 public:
  virtual ~PoolTask() = default;
  virtual void run() = 0;

 protected:
  // While run() runs: the scratch of the thread running it (a worker, or the one that
  // submitted or waits for it), for bytes that need not outlive run().
  char* scratch(std::size_t n) { return scratch_->room(n); }

 private:
  friend class WorkerPool;
  bool done_ = false;           // guarded by the pool's mutex
  std::exception_ptr failure_;  // what run() threw on a worker (memory ran out, say)
  TaskScratch* scratch_ = nullptr;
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
  // A task submitted `ahead` runs before every ordinary task still queued, after the
  // ones submitted ahead before it: a read the next tasks wait for, say.
  void submit(PoolTask& task, bool ahead = false);
  // Returns once `task`, submitted before, has run; one still queued is run here. What
  // the task threw on a worker is thrown here, on the waiting thread.
  void wait(PoolTask& task);

 private:
  void work(TaskScratch& scratch);
  // Runs `task` on the calling thread, with its scratch.
  void run_here(PoolTask& task);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<PoolTask*> queue_;
  std::size_t ahead_ = 0;  // tasks at the front of queue_ that were submitted ahead
  unsigned sleeping_ = 0;  // workers waiting for a task
  bool waking_ = false;    // one of them has been woken and has not yet looked
  bool stopping_ = false;
  // One per worker, and the last for the calling thread; made before any worker starts.
  std::vector<std::unique_ptr<TaskScratch>> scratch_;
  std::vector<std::thread> threads_;
};

}  // namespace orv
