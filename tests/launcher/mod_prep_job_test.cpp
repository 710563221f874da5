// The mod commit job alone, with its real worker thread: what report stores
// and answers, queue's refusals, the worker's end texts for every way a
// commit can end, cancellation, and the progress/status pair read by the UI
// thread while the worker writes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "launcher/screens/fui_mod_prep.h"

namespace {

// Polls once a millisecond and gives up after 20 seconds, so a stuck worker fails the test instead
// of hanging it. The join comes only after done is seen, and after it the caller may read the
// job's plain fields, such as succeeded and error.
void wait_done(LauncherModCommitJob& job) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!job.done.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(job.done.load()) << "the worker never finished";
  job.worker.join();
}

int32_t commit_ok(void*, const char*) { return 1; }

TEST(ModCommitJob, ReportStoresTheFractionAndTheText) {
  const std::string long_text(2000, 'x');
  // Fractions outside 0 to 1 and NaN read back as -1, while 0 and 1 themselves are kept. A null
  // text is stored as an empty one, and 2000 characters are cut to 1023.
  const struct {
    float fraction;
    const char* text;
    float progress;
    std::string status;
  } cases[] = {
      {1.5f, "a", -1.0f, "a"},
      {0.25f, nullptr, 0.25f, ""},
      {0.0f, "start", 0.0f, "start"},
      {1.0f, "end", 1.0f, "end"},
      {-0.5f, "b", -1.0f, "b"},
      {std::nanf(""), "nan", -1.0f, "nan"},
      {0.5f, long_text.c_str(), 0.5f, std::string(1023, 'x')},
  };
  for (const auto& c : cases) {
    LauncherModCommitJob job;
    EXPECT_EQ(LauncherModCommitJob::report(&job, c.fraction, c.text), 1);
    // Larger than the 1023 characters a job keeps, so the cut seen in the long case is the one
    // made by report and not by this buffer.
    char status[1100];
    EXPECT_EQ(job.snapshot(status, sizeof status), c.progress) << c.fraction;
    EXPECT_EQ(std::string(status), c.status) << c.fraction;
  }
}

TEST(ModCommitJob, ReportAfterCancelAnswersZeroAndLeavesProgress) {
  LauncherModCommitJob job;
  ASSERT_EQ(LauncherModCommitJob::report(&job, 0.4f, "half"), 1);
  // With the flag set, report answers 0 and drops the whole pair: 0.9 and "later" leave 0.4 and
  // "half" in place.
  job.cancel.store(1);
  EXPECT_EQ(LauncherModCommitJob::report(&job, 0.9f, "later"), 0);
  char status[64];
  EXPECT_EQ(job.snapshot(status, sizeof status), 0.4f);
  EXPECT_STREQ(status, "half");
}

TEST(ModCommitJob, QueueFillsTheJobAndRefusesWhileActive) {
  LauncherModCommitJob job;
  EXPECT_FALSE(job.queue(nullptr, nullptr, nullptr, "rom.bin", nullptr)) << "no commit";
  EXPECT_EQ(job.active, 0);

  // Leaves a mark in the fraction, the text, the cancel flag and the error, so that the checks
  // after queue prove a reset and not just initial values.
  LauncherModCommitJob::report(&job, 0.7f, "old");
  job.cancel.store(1);
  snprintf(job.error, sizeof job.error, "old error");
  int user = 0;
  ASSERT_TRUE(job.queue(commit_ok, nullptr, &user, nullptr, nullptr));
  EXPECT_EQ(job.active, 1);
  // queue starts no thread: start_pending stays 1 until somebody starts the worker, which this
  // test never does.
  EXPECT_EQ(job.start_pending, 1);
  EXPECT_EQ(job.cancel.load(), 0);
  EXPECT_EQ(job.done.load(), 0);
  EXPECT_EQ(job.user, &user);
  EXPECT_EQ(job.rom_path, "") << "a null path is empty";
  EXPECT_STREQ(job.error, "");
  char status[64];
  EXPECT_EQ(job.snapshot(status, sizeof status), -1.0f);
  EXPECT_STREQ(status, "");

  // Both the user pointer and the path differ from the first call, so a refusal that still
  // overwrote a field would show.
  int other = 0;
  EXPECT_FALSE(job.queue(commit_ok, nullptr, &other, "second.bin", nullptr)) << "a second queue while active";
  EXPECT_EQ(job.user, &user);
  EXPECT_EQ(job.rom_path, "");
}

// A worker's end for each way its commit can end.
struct Ending {
  const char* name;
  int32_t (*commit)(void*, const char*);
  const char* (*last_error)(void*);
  bool succeeded;
  // The exact job.error after the worker's end. On success it is empty even if last_error has a
  // text to give.
  const char* error;
};

int32_t commit_fails(void*, const char*) { return 0; }
int32_t commit_throws_runtime(void*, const char*) { throw std::runtime_error("disk full"); }
int32_t commit_throws_empty(void*, const char*) { throw std::runtime_error(""); }
// Not a std::exception, so there is no message to take and the job needs a text of its own for it.
int32_t commit_throws_int(void*, const char*) { throw 5; }
const char* error_text(void*) { return "provider says no"; }
const char* error_empty(void*) { return ""; }

TEST(ModCommitJob, WorkerEndsDoneWithTheRightText) {
  // The rows with exceptions keep a last_error that answers "provider says no", which shows that
  // it is not used there: the exception's own message wins, and an empty message falls back to the
  // default text.
  const Ending cases[] = {
      {"success", commit_ok, error_text, true, ""},
      {"refused with a text", commit_fails, error_text, false, "provider says no"},
      {"refused with an empty text", commit_fails, error_empty, false, "The mod operation failed."},
      {"refused without last_error", commit_fails, nullptr, false, "The mod operation failed."},
      {"standard exception", commit_throws_runtime, error_text, false, "disk full"},
      {"exception without a message", commit_throws_empty, error_text, false, "The mod operation failed."},
      {"an int thrown", commit_throws_int, error_text, false, "The mod operation raised an exception."},
  };
  for (const Ending& c : cases) {
    LauncherModCommitJob job;
    ASSERT_TRUE(job.queue(c.commit, c.last_error, nullptr, "rom.bin", nullptr)) << c.name;
    job.start();
    wait_done(job);
    EXPECT_EQ(job.succeeded != 0, c.succeeded) << c.name;
    EXPECT_STREQ(job.error, c.error) << c.name;
  }
}

// The worker hands the ROM path and itself to the commit with progress,
// which wins over the plain commit.
struct Seen {
  std::string rom;
  void* context = nullptr;
  bool plain = false;
};
// Written on the worker and read by the test only after wait_done has joined it, so it needs no
// lock.
Seen g_seen;
int32_t plain_commit(void*, const char*) {
  g_seen.plain = true;
  return 1;
}
int32_t progress_commit(void* user, const char* rom, FerroxLauncherCModCommitReport report, void* context) {
  g_seen.rom = rom;
  g_seen.context = context;
  // The answer of report becomes the commit's result: 1 here, as nobody cancels. The user pointer
  // carries the status text to report.
  return report(context, 1.0f, static_cast<const char*>(user));
}

TEST(ModCommitJob, ProgressCommitGetsThePathAndTheJob) {
  g_seen = {};
  LauncherModCommitJob job;
  char label[] = "all done";
  ASSERT_TRUE(job.queue(plain_commit, nullptr, label, "/roms/game.bin", progress_commit));
  job.start();
  wait_done(job);
  EXPECT_TRUE(job.succeeded);
  EXPECT_FALSE(g_seen.plain);
  EXPECT_EQ(g_seen.rom, "/roms/game.bin");
  // The context must be the job itself, because report finds the job to write to through its first
  // argument.
  EXPECT_EQ(g_seen.context, &job);
  char status[64];
  EXPECT_EQ(job.snapshot(status, sizeof status), 1.0f);
  EXPECT_STREQ(status, "all done");
}

int32_t commit_until_cancelled(void*, const char*, FerroxLauncherCModCommitReport report, void* context) {
  // The full loop sleeps for at least 200000 x 200 us = 40 s, twice the limit in wait_done, so a
  // cancellation that is not noticed fails as a timeout and cannot pass as a normal end.
  for (int i = 0; i < 200000; ++i) {
    if (!report(context, -1.0f, "waiting")) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return 1;
}

TEST(ModCommitJob, CancelStopsACommitWithProgress) {
  LauncherModCommitJob job;
  ASSERT_TRUE(job.queue(commit_ok, error_text, nullptr, "rom.bin", commit_until_cancelled));
  job.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(job.done.load());
  job.cancel.store(1);
  wait_done(job);
  EXPECT_FALSE(job.succeeded);
  // The job stores the provider's text for a cancelled commit as for a refused one; it has no
  // cancel text of its own.
  EXPECT_STREQ(job.error, "provider says no");
}

TEST(ModCommitJob, ARecordEndingWithARunningWorkerCancelsAndJoinsIt) {
  // Held by pointer so that the test chooses the moment of destruction, while the commit is still
  // looping.
  auto job = std::make_unique<LauncherModCommitJob>();
  ASSERT_TRUE(job->queue(commit_ok, nullptr, nullptr, "rom.bin", commit_until_cancelled));
  job->start();
  job.reset();  // would terminate the program with a joinable thread
  SUCCEED();
}

// The worker writes pairs whose text names the fraction; every copy the UI
// thread takes must be one pair.
constexpr int kPairs = 20000;
int32_t commit_writes_pairs(void*, const char*, FerroxLauncherCModCommitReport report, void* context) {
  char text[32];
  for (int i = 0; i <= kPairs; ++i) {
    // Each pair can be checked on its own: step 5000 writes "5000" with 5000 / 20000 = 0.25.
    snprintf(text, sizeof text, "%d", i);
    report(context, float(i) / float(kPairs), text);
  }
  return 1;
}

TEST(ModCommitJob, TheProgressAndStatusPairIsNeverTorn) {
  LauncherModCommitJob job;
  ASSERT_TRUE(job.queue(commit_ok, nullptr, nullptr, "rom.bin", commit_writes_pairs));
  job.start();
  int reads = 0, torn = 0;
  char status[64];
  while (!job.done.load()) {
    const float progress = job.snapshot(status, sizeof status);
    if (progress < 0.0f) continue;  // not reported yet
    ++reads;
    // Uses the same float division as the writer, so an exact comparison is right. "5001" read
    // together with 0.25 would count as torn.
    if (float(std::atoi(status)) / float(kPairs) != progress) ++torn;
  }
  wait_done(job);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // The last pair outlives the worker: step 20000 gives 1.0 and "20000".
  EXPECT_EQ(job.snapshot(status, sizeof status), 1.0f);
  EXPECT_STREQ(status, "20000");
}

}  // namespace
