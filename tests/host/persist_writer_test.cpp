// Blob writer with a fake store that can block on a latch or fail: a submit
// while a store runs, bytes equal to the committed copy, a failed store, the
// inline path, flush, refusals, and the real atomic store end to end.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/host/engine_worker_internal.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/persist_writer.h"
#include "tests/host/host_test_files.h"

namespace {

// The fake store: records every call; blocks while `hold` is set; fails
// while `fail` is set.
struct FakeStore {
  // Guards `hold` and `stored`, since with a worker the store may run on another thread. The cases
  // read `stored` without the lock, so they must first wait or flush until no store is running.
  std::mutex m;
  std::condition_variable cv;
  bool hold = false, fail = false;
  std::vector<std::string> stored;
};
// The store callback has no user pointer, so it finds its fake through this global. It must be set
// before the first store and stay set until the writer is destroyed.
FakeStore* s_fake;

// Records the bytes before it looks at `fail`, so a failed attempt still shows up in `stored`.
// Returns 1 for success and 0 for failure.
int fake_store(const char*, const void* bytes, size_t length) {
  std::unique_lock<std::mutex> lock(s_fake->m);
  // The predicate is checked before sleeping and after each wakeup, so neither a latch already
  // open nor a spurious wakeup causes trouble.
  s_fake->cv.wait(lock, [] { return !s_fake->hold; });
  s_fake->stored.emplace_back(static_cast<const char*>(bytes), length);
  return s_fake->fail ? 0 : 1;
}

struct Completions {
  std::vector<std::string> seen;
};

// Copies the committed bytes into a string, so the later comparison does not depend on how long
// the writer keeps that buffer.
void on_completed(const char* path, const uint8_t* committed, uint64_t length, void* user) {
  EXPECT_STREQ(path, "blob.srm");
  static_cast<Completions*>(user)->seen.emplace_back(reinterpret_cast<const char*>(committed), length);
}

// Runs each case with a worker thread (2) and inline (1).
class PersistWriter : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The count has to be forced before make() creates the writer, because it selects between the
    // worker and the inline path.
    genesis_worker_override_cpu_count(GetParam());
    s_fake = &fake;
  }
  void TearDown() override {
    genesis_worker_override_cpu_count(0);
    s_fake = nullptr;
  }
  bool inline_path() const { return GetParam() == 1; }
  // The size is 4, so every text submitted to this writer needs at least four bytes: submit and
  // flush take no length. `initial` serves as the first committed copy.
  GenesisPersist* make(const char* initial) {
    GenesisPersist* p = genesis_persist_create("blob.srm", initial, 4, fake_store);
    genesis_persist_on_completed(p, on_completed, &done);
    return p;
  }
  FakeStore fake;
  Completions done;
};

}  // namespace

TEST_P(PersistWriter, BytesEqualToTheCommittedCopyStoreNothing) {
  GenesisPersist* p = make("AAAA");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(genesis_persist_submit(p, "AAAA"), 1);
  EXPECT_EQ(genesis_persist_flush(p, "AAAA"), 1);
  EXPECT_TRUE(fake.stored.empty());
  EXPECT_EQ(genesis_persist_submit_force(p, "AAAA"), 1);  // no comparison
  EXPECT_EQ(genesis_persist_wait(p), 1);
  EXPECT_EQ(fake.stored, std::vector<std::string>{"AAAA"});
  EXPECT_EQ(done.seen, std::vector<std::string>{"AAAA"});
  EXPECT_EQ(genesis_persist_destroy(p), 1);
}

TEST_P(PersistWriter, StoresAdvanceTheCommittedCopy) {
  GenesisPersist* p = make("AAAA");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(genesis_persist_submit(p, "BBBB"), 1);
  // Inline, the store and its completion happen inside the call.
  if (inline_path()) {
    EXPECT_EQ(done.seen, std::vector<std::string>{"BBBB"});
  }
  EXPECT_EQ(genesis_persist_wait(p), 1);
  EXPECT_EQ(done.seen, std::vector<std::string>{"BBBB"});
  EXPECT_EQ(genesis_persist_submit(p, "BBBB"), 1);  // now the committed copy
  // BBBB was just skipped as equal to the committed copy, so CCCC is the second store and the
  // lists below hold exactly two entries.
  EXPECT_EQ(genesis_persist_flush(p, "CCCC"), 1);
  EXPECT_EQ(genesis_persist_poll(p), 1);
  EXPECT_EQ(fake.stored, (std::vector<std::string>{"BBBB", "CCCC"}));
  EXPECT_EQ(done.seen, (std::vector<std::string>{"BBBB", "CCCC"}));
  EXPECT_EQ(genesis_persist_destroy(p), 1);
}

TEST_P(PersistWriter, AFailedStoreIsStickyAndNeverCallsBack) {
  fake.fail = true;
  GenesisPersist* p = make("AAAA");
  ASSERT_NE(p, nullptr);
  // With a worker the failure is found later; inline it is found at once.
  EXPECT_EQ(genesis_persist_submit_force(p, "BBBB"), inline_path() ? -1 : 1);
  // Waiting settles both variants: from here the worker's failure is known too, and the remaining
  // expectations no longer depend on the parameter.
  EXPECT_EQ(genesis_persist_wait(p), 0);
  EXPECT_EQ(genesis_persist_poll(p), 0);
  // A refusal after a failure is -1, unlike the 0 that means a store is still running.
  EXPECT_EQ(genesis_persist_submit(p, "CCCC"), -1);
  EXPECT_EQ(genesis_persist_submit_force(p, "CCCC"), -1);
  EXPECT_EQ(genesis_persist_flush(p, "CCCC"), 0);
  EXPECT_EQ(fake.stored, std::vector<std::string>{"BBBB"});
  EXPECT_TRUE(done.seen.empty());
  EXPECT_EQ(genesis_persist_destroy(p), 0);
}

INSTANTIATE_TEST_SUITE_P(WorkerAndInline, PersistWriter, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "Inline" : "Worker"; });

TEST(PersistWriterBusy, ASubmitWhileAStoreRunsReturnsZeroAndChangesNothing) {
  genesis_worker_override_cpu_count(2);
  FakeStore fake;
  // Set before the submit, so the worker is certain to block inside the store and both later
  // submits find it busy.
  fake.hold = true;
  s_fake = &fake;
  Completions done;
  GenesisPersist* p = genesis_persist_create("blob.srm", "AAAA", 4, fake_store);
  ASSERT_NE(p, nullptr);
  genesis_persist_on_completed(p, on_completed, &done);
  EXPECT_EQ(genesis_persist_submit_force(p, "BBBB"), 1);
  EXPECT_EQ(genesis_persist_submit(p, "CCCC"), 0);
  EXPECT_EQ(genesis_persist_submit_force(p, "DDDD"), 0);
  // A store still running is not a failure, so poll answers 1, yet no completion has been
  // delivered.
  EXPECT_EQ(genesis_persist_poll(p), 1);
  EXPECT_TRUE(done.seen.empty());
  {
    // Changing `hold` under the mutex means the store cannot test the old value and then miss the
    // notification.
    std::lock_guard<std::mutex> lock(fake.m);
    fake.hold = false;
    fake.cv.notify_all();
  }
  EXPECT_EQ(genesis_persist_wait(p), 1);
  EXPECT_EQ(fake.stored, std::vector<std::string>{"BBBB"});  // the pending copy was not overwritten
  EXPECT_EQ(done.seen, std::vector<std::string>{"BBBB"});
  EXPECT_EQ(genesis_persist_destroy(p), 1);
  s_fake = nullptr;
  genesis_worker_override_cpu_count(0);
}

TEST(PersistWriterCreate, Refusals) {
  EXPECT_EQ(genesis_persist_create(nullptr, "AAAA", 4, fake_store), nullptr);
  EXPECT_EQ(genesis_persist_create("", "AAAA", 4, fake_store), nullptr);
  EXPECT_EQ(genesis_persist_create("blob.srm", "AAAA", 0, fake_store), nullptr);
  // A size far beyond what can be allocated must give null, not a writer.
  EXPECT_EQ(genesis_persist_create("blob.srm", "AAAA", UINT64_MAX / 2, fake_store), nullptr);
  EXPECT_EQ(genesis_persist_create("blob.srm", nullptr, 4, fake_store), nullptr);
  EXPECT_EQ(genesis_persist_create("blob.srm", "AAAA", 4, nullptr), nullptr);
  EXPECT_EQ(genesis_persist_poll(nullptr), 0);
  EXPECT_EQ(genesis_persist_submit(nullptr, "AAAA"), -1);
  EXPECT_EQ(genesis_persist_submit_force(nullptr, "AAAA"), -1);
  EXPECT_EQ(genesis_persist_wait(nullptr), 0);
  EXPECT_EQ(genesis_persist_destroy(nullptr), 1);
  GenesisPersist* p = genesis_persist_create("blob.srm", "AAAA", 4, fake_store);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(genesis_persist_submit(p, nullptr), -1);
  EXPECT_EQ(genesis_persist_destroy(p), 1);
}

TEST(PersistWriterFile, StoresThroughTheAtomicReplace) {
  TempDir dir;
  std::string path = dir.file("game.srm");
  std::vector<uint8_t> sram(8192, 0xFF);
  GenesisPersist* p = genesis_persist_create(path.c_str(), sram.data(), sram.size(), genesis_atomic_file_store);
  ASSERT_NE(p, nullptr);
  // One changed byte makes the submit differ from the initial copy; with equal bytes nothing would
  // be stored and no file would appear.
  sram[100] = 0x12;
  EXPECT_EQ(genesis_persist_submit(p, sram.data()), 1);
  // No wait comes before this: destroy itself must finish the pending store, or the file read
  // below would lack the new byte.
  EXPECT_EQ(genesis_persist_destroy(p), 1);
  EXPECT_EQ(read_file(path), std::string(sram.begin(), sram.end()));
}
