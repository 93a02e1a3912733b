// How many workers the pack loops start: from the CPUs the process may run on, never from
// the machine's count, and none for a small file when the pool is sized automatically.
#include "pack/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "pack/pack_pipeline.h"

namespace orv {
namespace {

// Narrows the calling thread's affinity mask to its first `keep` CPUs for the test's
// lifetime; the mask is per thread, so the rest of the process is unaffected.
class NarrowedAffinity {
 public:
  explicit NarrowedAffinity(int keep) {
    CPU_ZERO(&saved_);
    ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0 && CPU_COUNT(&saved_) >= keep;
    if (!ok_) return;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < keep; ++cpu) {
      if (!CPU_ISSET(cpu, &saved_)) continue;
      CPU_SET(cpu, &narrow);
      ++kept;
    }
    ok_ = ::sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  NarrowedAffinity(const NarrowedAffinity&) = delete;
  NarrowedAffinity& operator=(const NarrowedAffinity&) = delete;
  ~NarrowedAffinity() {
    if (ok_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  cpu_set_t saved_;
  bool ok_ = false;
};

// Memory that runs out in a worker reaches the thread that waits for the task, which
// can end the run with its message, instead of ending the process.
TEST(WorkerPoolFailure, WhatATaskThrowsOnAWorkerIsThrownByWait) {
  struct NoMemoryTask : PoolTask {
    std::atomic<bool> started{false};
    void run() override {
      started = true;
      throw std::bad_alloc();
    }
  };
  WorkerPool pool(2);
  ASSERT_GT(pool.threads(), 0u);
  NoMemoryTask task;
  pool.submit(task);
  while (!task.started) std::this_thread::yield();  // taken by a worker, not by wait()
  EXPECT_THROW(pool.wait(task), std::bad_alloc);
  // The pool goes on: the next task runs and its wait returns.
  struct CountTask : PoolTask {
    int runs = 0;
    void run() override { ++runs; }
  } next;
  pool.submit(next);
  pool.wait(next);
  EXPECT_EQ(next.runs, 1);
}

// Tasks running at once on two workers work in rooms of their own; a task the waiting
// thread runs itself has one too. The rooms are the pool's, so nothing is registered
// per thread (such a registration can fail with memory short and end the process).
TEST(WorkerPoolScratch, EachThreadHasARoomOfItsOwn) {
  struct RoomTask : PoolTask {
    std::atomic<int>* started = nullptr;
    char* room = nullptr;
    void run() override {
      room = scratch(4096);
      room[0] = 'a';
      room[4095] = 'z';
      ++*started;
      // Both tasks hold their rooms at once.
      while (started->load() < 2) std::this_thread::yield();
    }
  };
  WorkerPool pool(2);
  ASSERT_EQ(pool.threads(), 2u);
  std::atomic<int> started{0};
  RoomTask a, b;
  a.started = b.started = &started;
  pool.submit(a);
  pool.submit(b);
  while (started.load() < 2) std::this_thread::yield();
  pool.wait(a);
  pool.wait(b);
  ASSERT_NE(a.room, nullptr);
  ASSERT_NE(b.room, nullptr);
  EXPECT_NE(a.room, b.room);
  WorkerPool inline_pool(0);
  std::atomic<int> two{1};
  RoomTask here;
  here.started = &two;
  inline_pool.submit(here);
  inline_pool.wait(here);
  EXPECT_NE(here.room, nullptr);
}

// A read the next batches wait for is submitted ahead: it runs before the ordinary
// tasks queued, after those submitted ahead before it.
TEST(WorkerPoolOrder, TasksSubmittedAheadRunFirstInTheirOrder) {
  struct Gate : PoolTask {
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    void run() override {
      started = true;
      while (!open) std::this_thread::yield();
    }
  } gate;
  std::vector<int> order;
  std::atomic<int> ran{0};
  struct Step : PoolTask {
    std::vector<int>* order = nullptr;
    std::atomic<int>* ran = nullptr;
    int id = 0;
    void run() override {
      order->push_back(id);
      ++*ran;
    }
  };
  std::vector<Step> steps(5);
  for (int k = 0; k < 5; ++k) {
    Step& s = steps[static_cast<std::size_t>(k)];
    s.order = &order;
    s.ran = &ran;
    s.id = k;
  }
  WorkerPool pool(1);
  ASSERT_EQ(pool.threads(), 1u);
  pool.submit(gate);
  while (!gate.started) std::this_thread::yield();  // the one worker is held
  pool.submit(steps[0]);
  pool.submit(steps[1]);
  pool.submit(steps[2], true);
  pool.submit(steps[3]);
  pool.submit(steps[4], true);
  gate.open = true;
  // Waited for only once the worker ran them all: a wait would run a queued one itself.
  while (ran < 5) std::this_thread::yield();
  for (Step& s : steps) pool.wait(s);
  pool.wait(gate);
  EXPECT_EQ(order, (std::vector<int>{2, 4, 0, 1, 3}));
}

TEST(WorkerCount, AutomaticCountFollowsTheAffinityMask) {
  for (const int cpus : {1, 2, 3}) {
    const NarrowedAffinity narrowed(cpus);
    if (!narrowed.ok()) continue;  // fewer CPUs here; one is always there
    EXPECT_EQ(usable_cpus(), static_cast<unsigned>(cpus));
    EXPECT_EQ(pack_threads(0), static_cast<unsigned>(cpus));
  }
}

TEST(WorkerCount, AutomaticCountIsCappedAndARequestIsKept) {
  EXPECT_GE(pack_threads(0), 1U);
  EXPECT_LE(pack_threads(0), 8U);
  EXPECT_LE(pack_threads(0), usable_cpus());
  EXPECT_EQ(pack_threads(3), 3U);
  EXPECT_EQ(pack_threads(12), 12U);
}

TEST(WorkerCount, PipelineWorkers) {
  const unsigned automatic = pack_threads(0);
  struct Case {
    int threads;
    std::int64_t batches;
    unsigned workers;
  };
  const std::vector<Case> cases = {
      {0, 1, 0},
      {0, inline_batches, 0},  // a small file is coded on the calling thread
      {0, inline_batches + 1, automatic > 1 ? automatic : 0},
      {1, 1000, 0},
      {2, 1, 0},  // a single batch never waits for a worker
      {3, 2, 2},  // never more workers than batches
      {3, 10, 3},
      {8, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pipeline_workers(c.threads, c.batches), c.workers)
        << c.threads << " threads, " << c.batches << " batches";
  }
}

}  // namespace
}  // namespace orv
