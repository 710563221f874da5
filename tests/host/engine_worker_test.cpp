// Worker threads: a second start waits for the first job, busy spans the
// job, destroy waits for a running job, try-start refuses a busy worker, and
// the one-processor (null worker) path runs jobs inline.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/host/engine_worker.h"
#include "runtime/host/engine_worker_internal.h"

namespace {

// A gate a job waits at until the test opens it.
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [this] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
};

struct Log {
  std::mutex m;
  std::vector<std::string> lines;
  void add(const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(s);
  }
};

struct SlowJob {
  Log* log;
  std::string name;
};

void slow_job(void* arg) {
  SlowJob* j = static_cast<SlowJob*>(arg);
  j->log->add(j->name + " begin");
  // Widens the window in which a second start that did not wait would overtake.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  j->log->add(j->name + " end");
}

struct GatedJob {
  Latch latch;
  int done = 0;
};

void gated_job(void* arg) {
  GatedJob* j = static_cast<GatedJob*>(arg);
  j->latch.wait();
  j->done = 1;
}

void count_job(void* arg) { ++*static_cast<int*>(arg); }

class EngineWorker : public ::testing::Test {
 protected:
  // Two processors whatever the machine has, so a thread is made.
  void SetUp() override { genesis_worker_override_cpu_count(2); }
  void TearDown() override { genesis_worker_override_cpu_count(0); }
};

}  // namespace

TEST_F(EngineWorker, SecondStartWaitsForTheFirstJob) {
  GenesisWorker* w = genesis_worker_create();
  ASSERT_NE(w, nullptr);
  Log log;
  SlowJob a{&log, "A"}, b{&log, "B"};
  EXPECT_EQ(genesis_worker_start(w, slow_job, &a), 1);
  EXPECT_EQ(genesis_worker_start(w, slow_job, &b), 1);
  log.add("second start returned");
  genesis_worker_join(w);
  // B may begin before the main thread logs; the second start returns only
  // after A has ended.
  std::vector<std::string> jobs;
  size_t returned = 0;
  for (size_t i = 0; i < log.lines.size(); ++i) {
    if (log.lines[i] == "second start returned") returned = i;
    else jobs.push_back(log.lines[i]);
  }
  EXPECT_EQ(jobs, (std::vector<std::string>{"A begin", "A end", "B begin", "B end"}));
  EXPECT_GE(returned, 2u);
  EXPECT_EQ(genesis_worker_completed(w), 2u);
  genesis_worker_destroy(w);
}

TEST_F(EngineWorker, BusyFromStartUntilTheJobEnds) {
  GenesisWorker* w = genesis_worker_create();
  ASSERT_NE(w, nullptr);
  GatedJob job;
  EXPECT_EQ(genesis_worker_busy(w), 0);
  ASSERT_EQ(genesis_worker_start(w, gated_job, &job), 1);
  EXPECT_EQ(genesis_worker_busy(w), 1);
  int other = 0;
  EXPECT_EQ(genesis_worker_try_start(w, count_job, &other), 0);  // a job is set
  EXPECT_EQ(genesis_worker_completed(w), 0u);
  job.latch.release();
  genesis_worker_join(w);
  EXPECT_EQ(genesis_worker_busy(w), 0);
  EXPECT_EQ(job.done, 1);
  EXPECT_EQ(genesis_worker_completed(w), 1u);
  EXPECT_EQ(genesis_worker_try_start(w, count_job, &other), 1);
  genesis_worker_join(w);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(genesis_worker_start(w, nullptr, nullptr), 0);
  EXPECT_EQ(genesis_worker_completed(w), 2u);
  genesis_worker_destroy(w);
}

TEST_F(EngineWorker, DestroyWaitsForTheRunningJob) {
  GenesisWorker* w = genesis_worker_create();
  ASSERT_NE(w, nullptr);
  GatedJob job;
  ASSERT_EQ(genesis_worker_start(w, gated_job, &job), 1);
  std::thread opener([&job] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.latch.release();
  });
  genesis_worker_destroy(w);
  EXPECT_EQ(job.done, 1);
  opener.join();
}

TEST_F(EngineWorker, OneProcessorRunsJobsInline) {
  genesis_worker_override_cpu_count(1);
  EXPECT_EQ(genesis_worker_cpu_count(), 1);
  GenesisWorker* w = genesis_worker_create();
  EXPECT_EQ(w, nullptr);
  int runs = 0;
  EXPECT_EQ(genesis_worker_start(w, count_job, &runs), 0);
  EXPECT_EQ(runs, 1);  // already ran on this thread
  EXPECT_EQ(genesis_worker_try_start(w, count_job, &runs), 0);
  EXPECT_EQ(runs, 1);
  genesis_worker_join(w);
  EXPECT_EQ(genesis_worker_busy(w), 0);
  EXPECT_EQ(genesis_worker_completed(w), 0u);
  genesis_worker_destroy(w);
}
