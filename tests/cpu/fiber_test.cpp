// Fibers: resume and yield, the block layout, refused sizes and misuse, the
// reset, snapshots of a suspended fiber, and a stack overflow stopped by the
// guard.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "runtime/cpu/fiber.h"

namespace {

// Safe to call again on a converted thread: later calls return the same record, which the tests
// use both as a switch target and for comparison.
Fiber* thread_record() {
  Fiber* t = fiber_convert_thread();
  EXPECT_NE(t, nullptr);
  return t;
}

// ---- a counter fiber ----------------------------------------------------

int g_ticks;

// Must loop forever, because an entry that returns is fatal. Called from inside the fiber,
// fiber_convert_thread() still gives the thread's record, so switching to it is how a fiber
// yields.
void ticker(void*) {
  for (;;) {
    ++g_ticks;
    fiber_switch(fiber_convert_thread());
  }
}

TEST(Fiber, ResumeAndYieldAlternate) {
  Fiber* t = thread_record();
  g_ticks = 0;
  Fiber* f = fiber_create(64 * 1024, 0, ticker, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(g_ticks, 0);  // creating does not switch
  for (int i = 1; i <= 5; ++i) {
    // Returns only once the ticker has yielded, so the count can be checked right away: one
    // switch, one tick.
    fiber_switch(f);
    EXPECT_EQ(g_ticks, i);
    EXPECT_EQ(fiber_current(), t);
  }
  fiber_switch(nullptr);  // no effect
  fiber_switch(t);        // the running record: no effect
  EXPECT_EQ(g_ticks, 5);
  fiber_destroy(f);
}

TEST(Fiber, BlockLayout) {
  thread_record();
  Fiber* f = fiber_create(100 * 1024, 40 * 1024, ticker, nullptr);
  ASSERT_NE(f, nullptr);
  size_t page = f->page_size;
  EXPECT_EQ(f->header_size % page, 0u);
  EXPECT_GE(f->header_size, 704u);
  EXPECT_GE(f->guard_size, 64u * 1024);
  // From low to high addresses the block is header, guard, stack. The stack grows down, so an
  // overflow meets the guard before it can reach the header.
  EXPECT_EQ(f->stack_low, f->block_base + f->header_size + f->guard_size);
  EXPECT_EQ(f->stack_high, f->block_base + f->block_size);
  EXPECT_EQ((size_t)(f->stack_high - f->stack_low) % page, 0u);
  EXPECT_GE((size_t)(f->stack_high - f->stack_low), 100u * 1024);
  void* lo = nullptr;
  void* hi = nullptr;
  EXPECT_EQ(fiber_stack_range(f, &lo, &hi), 0);
  EXPECT_EQ(lo, f->stack_low);
  EXPECT_EQ(hi, f->stack_high);
  EXPECT_EQ(fiber_stack_range(f, nullptr, &hi), 0);
  EXPECT_EQ(fiber_stack_range(nullptr, &lo, &hi), -1);
  // A thread record is refused, as null is; only created fibers report a range.
  EXPECT_EQ(fiber_stack_range(fiber_convert_thread(), &lo, &hi), -1);

  // A one-byte request is still served, with the stack raised to at least 32 KiB.
  Fiber* small = fiber_create(1, 1, ticker, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_GE((size_t)(small->stack_high - small->stack_low), 32u * 1024);
  EXPECT_EQ(fiber_create(1 << 16, 0, nullptr, nullptr), nullptr);
  fiber_destroy(small);
  fiber_destroy(f);
}

// The process's mappings as /proc/self/maps lists them, read into a fixed
// buffer so that taking the list allocates nothing itself. Length, or 0.
size_t read_mappings(char* buf, size_t cap) {
  int fd = open("/proc/self/maps", O_RDONLY);
  if (fd < 0) return 0;
  size_t n = 0;
  // A read of this file may return only part of it, so reading goes on until end of file, an error
  // or a full buffer.
  for (ssize_t got; n < cap && (got = read(fd, buf + n, cap - n)) > 0;) n += (size_t)got;
  close(fd);
  return n;
}

// Sizes whose rounding or block total would pass SIZE_MAX, and a stack far
// beyond what can be committed: refused, with nothing left mapped.
TEST(Fiber, AbsurdSizesAreRefusedWithNothingMapped) {
  thread_record();
  Fiber* warm = fiber_create(64 * 1024, 0, ticker, nullptr);  // allocator warmed up
  ASSERT_NE(warm, nullptr);
  const size_t page = warm->page_size;
  const size_t header_and_guard = warm->header_size + warm->guard_size;
  fiber_destroy(warm);
  // The second size is the smallest that cannot be rounded up: with 4096-byte pages it is 2^64 -
  // 4095, whose next page multiple is 2^64, which wraps to 0 in a 64-bit size_t.
  const struct {
    const char* what;
    size_t size_a, size_b;
  } kCases[] = {
      {"SIZE_MAX", SIZE_MAX, SIZE_MAX},
      {"rounds past SIZE_MAX", SIZE_MAX - page + 2, 0},
      {"wraps once the header and guard are added", SIZE_MAX - header_and_guard - page + 1, 0},
      {"committed size far above the stack size", SIZE_MAX / 4, 64 * 1024},
  };
  // Static because 2 MiB is a lot for a thread's stack, and because static storage is mapped
  // before the first listing is taken.
  static char before[1 << 20], after[1 << 20];
  for (const auto& c : kCases) {
    size_t n = read_mappings(before, sizeof before);
    Fiber* f = fiber_create(c.size_a, c.size_b, ticker, nullptr);
    // Taken before any expectation runs, so that nothing but fiber_create stands between the two
    // listings.
    size_t m = read_mappings(after, sizeof after);
    EXPECT_EQ(f, nullptr) << c.what;
    // Two failed reads would both give length 0 and compare as equal, so an empty listing has to
    // fail here.
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(n == m && memcmp(before, after, n) == 0) << c.what << ": the mappings changed";
  }
  // Still a working process: an ordinary fiber runs.
  g_ticks = 0;
  Fiber* f = fiber_create(64 * 1024, 0, ticker, nullptr);
  ASSERT_NE(f, nullptr);
  fiber_switch(f);
  EXPECT_EQ(g_ticks, 1);
  fiber_destroy(f);
}

TEST(Fiber, ResetAndDestroyRefusals) {
  Fiber* t = thread_record();
  Fiber* f = fiber_create(64 * 1024, 0, ticker, nullptr);
  ASSERT_NE(f, nullptr);
  // Copies of a good fiber with one field spoiled, so a refusal can only come from that field.
  // They still carry the real block's addresses.
  Fiber bad = *f;
  bad.magic = 0;
  Fiber no_coro = *f;
  no_coro.coro = nullptr;
  struct { Fiber* fiber; FiberEntry entry; } cases[] = {
      {nullptr, ticker}, {&bad, ticker}, {t, ticker}, {&no_coro, ticker}, {f, nullptr},
  };
  for (auto& c : cases) EXPECT_EQ(fiber_reset(c.fiber, c.entry, nullptr), -1);
  // Ignored by destroy: none, a bad magic, the thread record, no coroutine.
  fiber_destroy(nullptr);
  // The copies point at f's own block. If destroy acted on one, the reset of f further down would
  // work on released memory.
  fiber_destroy(&bad);
  fiber_destroy(t);
  fiber_destroy(&no_coro);
  EXPECT_EQ(fiber_current(), t);
  EXPECT_EQ(fiber_reset(f, ticker, nullptr), 0);
  fiber_destroy(f);
}

// ---- deep frames, reset and snapshots --------------------------------------

struct Probe {
  // Ends at 1 after a full descent, since the frame at depth 0 does not write it. No code sets it
  // negative, which keeps the bottom loop endless.
  int depth_reached;
  long sum_at_bottom;
  // Copied from a local of the bottom frame, so it shows what the fiber's stack holds, not how
  // often the fiber was switched to in total.
  int resumes_at_bottom;
};
// Lives outside the fiber's stack, so loading a snapshot does not rewind it; it shows restored
// values only after the next resume.
Probe g_probe;

// Builds a chain of frames that each hold a value derived from the caller's. From dive(24, 1) the
// first local is 1 * 3 + 24 = 27, the next 27 * 3 + 23 = 104. Volatile keeps the values in stack
// memory, where a wrong restore would show.
long dive(int depth, long acc) {
  volatile long local = acc * 3 + depth;
  if (depth == 0) {
    int resumes = 0;
    for (;;) {
      ++resumes;
      local = local + 1;  // each resume changes a live local of the bottom frame
      g_probe.resumes_at_bottom = resumes;
      g_probe.sum_at_bottom = local;
      fiber_switch(fiber_convert_thread());
      if (g_probe.depth_reached < 0) return local;  // never; keeps the recursion finite to the compiler
    }
  }
  g_probe.depth_reached = depth;
  // The addition after the call keeps this from being a tail call, so all 25 frames, depth 24 down
  // to 0, stay on the stack.
  return dive(depth - 1, local) + local;
}

void diver(void*) {
  dive(24, 1);
  fiber_fatal("unreachable");
}

int g_other_runs;
void other_entry(void*) {
  for (;;) {
    ++g_other_runs;
    fiber_switch(fiber_convert_thread());
  }
}

TEST(Fiber, ResetDiscardsADeepStack) {
  thread_record();
  Fiber* f = fiber_create(256 * 1024, 0, diver, nullptr);
  fiber_switch(f);
  fiber_switch(f);
  EXPECT_EQ(g_probe.resumes_at_bottom, 2);
  g_other_runs = 0;
  // The fiber is suspended 25 frames deep here. The reset drops those frames, and the next switch
  // enters other_entry instead of resuming dive.
  ASSERT_EQ(fiber_reset(f, other_entry, nullptr), 0);
  fiber_switch(f);
  EXPECT_EQ(g_other_runs, 1);
  ASSERT_EQ(fiber_reset(f, diver, nullptr), 0);
  fiber_switch(f);
  EXPECT_EQ(g_probe.resumes_at_bottom, 1);  // started again from the top
  fiber_destroy(f);
}

TEST(FiberSnapshot, RestoresSuspendedFramesAndLocals) {
  thread_record();
  Fiber* f = fiber_create(256 * 1024, 0, diver, nullptr);
  fiber_switch(f);
  fiber_switch(f);
  ASSERT_EQ(g_probe.resumes_at_bottom, 2);
  long sum_at_save = g_probe.sum_at_bottom;

  size_t n = fiber_snapshot_bound(f);
  ASSERT_GT(n, (size_t)FIBER_SNAPSHOT_HEADER);
  std::vector<uint8_t> snap(n);
  // One byte too few, or no buffer, writes no snapshot and returns 0; success returns the full
  // size.
  EXPECT_EQ(fiber_snapshot_save(f, snap.data(), n - 1), 0u);
  EXPECT_EQ(fiber_snapshot_save(f, nullptr, n), 0u);
  ASSERT_EQ(fiber_snapshot_save(f, snap.data(), n), n);

  // Layout read below: magic at 0, version at 4, stack low at 8, stack high at 16, copy start at
  // 24, copy length at 32, context length at 40. The context follows at 48, and 48 + 272 = 320 is
  // where the stack bytes begin.
  uint32_t magic, version;
  uint64_t lo, hi, start, len, ctx;
  std::memcpy(&magic, &snap[0], 4);
  std::memcpy(&version, &snap[4], 4);
  std::memcpy(&lo, &snap[8], 8);
  std::memcpy(&hi, &snap[16], 8);
  std::memcpy(&start, &snap[24], 8);
  std::memcpy(&len, &snap[32], 8);
  std::memcpy(&ctx, &snap[40], 8);
  EXPECT_EQ(magic, 0x46534E50u);
  EXPECT_EQ(version, 1u);
  // The bounds are absolute addresses, which ties a snapshot to the stack it was taken from.
  EXPECT_EQ(lo, (uint64_t)(uintptr_t)f->stack_low);
  EXPECT_EQ(hi, (uint64_t)(uintptr_t)f->stack_high);
  EXPECT_EQ(ctx, 272u);
  EXPECT_EQ(start + len, hi);
  EXPECT_EQ(len + 320, n);

  for (int i = 0; i < 3; ++i) fiber_switch(f);
  EXPECT_EQ(g_probe.resumes_at_bottom, 5);
  EXPECT_EQ(g_probe.sum_at_bottom, sum_at_save + 3);

  // The frame's counter goes back from 5 to 2, so the next resume reports 3; without the load it
  // would report 6.
  ASSERT_EQ(fiber_snapshot_load(f, snap.data(), n), 0);
  fiber_switch(f);
  EXPECT_EQ(g_probe.resumes_at_bottom, 3);  // the saved frame's counter, plus one
  EXPECT_EQ(g_probe.sum_at_bottom, sum_at_save + 1);
  fiber_destroy(f);
}

TEST(FiberSnapshot, RefusalsChangeNothing) {
  Fiber* t = thread_record();
  Fiber* f = fiber_create(256 * 1024, 0, diver, nullptr);
  Fiber* g = fiber_create(256 * 1024, 0, diver, nullptr);
  fiber_switch(f);
  std::vector<uint8_t> good(fiber_snapshot_bound(f));
  ASSERT_EQ(fiber_snapshot_save(f, good.data(), good.size()), good.size());
  std::vector<uint8_t> from_g(fiber_snapshot_bound(g));
  ASSERT_EQ(fiber_snapshot_save(g, from_g.data(), from_g.size()), from_g.size());
  // Moves f one resume past the saved state. A refused load that took effect after all would make
  // the last switch report 2 instead of 3.
  fiber_switch(f);
  ASSERT_EQ(g_probe.resumes_at_bottom, 2);

  // Copies the good snapshot and overwrites one field. For a width of 4 the low half of v is
  // written, which relies on little-endian byte order.
  auto with = [&](size_t off, uint64_t v, int width) {
    std::vector<uint8_t> s = good;
    std::memcpy(&s[off], &v, width);
    return s;
  };
  uint64_t lo = (uint64_t)(uintptr_t)f->stack_low;
  uint64_t start;
  std::memcpy(&start, &good[24], 8);
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  // One byte less than the 320 bytes of header and context, whereas the truncated copy has those
  // whole and lacks only its last stack byte.
  std::vector<uint8_t> tiny(good.begin(), good.begin() + 319);
  // The copy start moved down by 16 with the length kept: start + length != high.
  std::vector<uint8_t> start_moved = with(24, start - 16, 8);
  // A copy start below stack low, length adjusted to still end at high.
  std::vector<uint8_t> start_below = with(24, lo - 16, 8);
  // The saved stack pointer below the copy start.
  std::vector<uint8_t> sp_below = with(48 + 8, start - 8, 8);

  struct Case { const char* what; Fiber* fiber; const std::vector<uint8_t>* data; size_t size; int want; };
  std::vector<uint8_t> bad_magic = with(0, 0x12345678, 4);
  std::vector<uint8_t> bad_version = with(4, 2, 4);
  std::vector<uint8_t> bad_ctx = with(40, 271, 8);
  // The results fall into groups: -1 for an unusable argument, -2 for a wrong size or header
  // field, -3 for a snapshot of another stack, -4 for a copy range or stack pointer that does not
  // fit.
  Case cases[] = {
      {"no fiber", nullptr, &good, good.size(), -1},
      {"thread record", t, &good, good.size(), -1},
      {"no input", f, nullptr, good.size(), -1},
      {"below header", f, &tiny, tiny.size(), -2},
      {"truncated", f, &truncated, truncated.size(), -2},
      {"bad magic", f, &bad_magic, good.size(), -2},
      {"bad version", f, &bad_version, good.size(), -2},
      {"context length", f, &bad_ctx, good.size(), -2},
      {"other fiber's snapshot", f, &from_g, from_g.size(), -3},
      {"copy range off the top", f, &start_moved, good.size(), -4},
      {"copy start below the stack", f, &start_below, good.size(), -4},
      {"stack pointer below the copy", f, &sp_below, good.size(), -4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fiber_snapshot_load(c.fiber, c.data ? c.data->data() : nullptr, c.size), c.want) << c.what;
  }
  fiber_switch(f);
  EXPECT_EQ(g_probe.resumes_at_bottom, 3) << "a refused load changed the fiber";
  fiber_destroy(g);
  fiber_destroy(f);
}

TEST(FiberSnapshot, NeverRunFiberCoversItsInitialFrame) {
  thread_record();
  Fiber* f = fiber_create(64 * 1024, 0, diver, nullptr);
  size_t n = fiber_snapshot_bound(f);
  // Initial stack pointer: 32 bytes of shadow space and the dummy return
  // address below the top; 256 bytes below it are copied too.
  EXPECT_EQ(n, 320u + 32 + 8 + 256);
  std::vector<uint8_t> s(n);
  ASSERT_EQ(fiber_snapshot_save(f, s.data(), n), n);
  uint64_t dummy;
  // The total is 616 bytes and the copy ends at the stack top, so n - 40 = 576 is the initial
  // stack pointer: 8 bytes of return address, then 32 of shadow space.
  std::memcpy(&dummy, &s[n - 40], 8);
  EXPECT_EQ(dummy, 0xDEADDEADDEADDEADull);
  ASSERT_EQ(fiber_snapshot_load(f, s.data(), n), 0);
  fiber_switch(f);  // still starts at its entry
  EXPECT_EQ(g_probe.resumes_at_bottom, 1);
  fiber_destroy(f);
}

// ---- revert ---------------------------------------------------------------

bool g_revert_seen_current;
void reverter(void*) {
  for (;;) {
    fiber_revert_thread();  // a created fiber runs: nothing happens
    g_revert_seen_current = fiber_current() != nullptr;
    fiber_switch(fiber_convert_thread());
  }
}

TEST(Fiber, RevertWhileAFiberRunsDoesNothing) {
  Fiber* t = thread_record();
  Fiber* f = fiber_create(64 * 1024, 0, reverter, nullptr);
  fiber_switch(f);
  EXPECT_TRUE(g_revert_seen_current);
  EXPECT_EQ(fiber_current(), t);
  // Getting the same record back shows that the call inside the fiber did not undo the conversion.
  EXPECT_EQ(fiber_convert_thread(), t);
  fiber_destroy(f);
}

// ---- fatal misuse -----------------------------------------------------------

Fiber* g_target;
void switch_to_target(void*) {
  // The forbidden step, from one created fiber straight to another. The yields after it run only
  // if the switch wrongly comes back.
  fiber_switch(g_target);
  fiber_switch(fiber_convert_thread());
  for (;;) fiber_switch(fiber_convert_thread());
}

const char* g_op;
// Each operation must end the process. If one returned, the loop would yield, run_self_op would
// finish and the death test would fail.
void self_op(void*) {
  Fiber* self = fiber_current();
  std::vector<uint8_t> buf(1 << 16);
  if (!std::strcmp(g_op, "destroy")) fiber_destroy(self);
  if (!std::strcmp(g_op, "reset")) fiber_reset(self, self_op, nullptr);
  if (!std::strcmp(g_op, "bound")) fiber_snapshot_bound(self);
  if (!std::strcmp(g_op, "save")) fiber_snapshot_save(self, buf.data(), buf.size());
  // The buffer is not a valid snapshot, so the fatal text also shows that the running-fiber check
  // comes before the header is examined.
  if (!std::strcmp(g_op, "load")) fiber_snapshot_load(self, buf.data(), buf.size());
  for (;;) fiber_switch(fiber_convert_thread());
}

void returns(void*) {}

void run_self_op(const char* op) {
  thread_record();
  g_op = op;
  fiber_switch(fiber_create(64 * 1024, 0, self_op, nullptr));
}

void fiber_to_fiber() {
  thread_record();
  g_target = fiber_create(64 * 1024, 0, ticker, nullptr);
  fiber_switch(fiber_create(64 * 1024, 0, switch_to_target, nullptr));
}

void thread_to_thread() {
  // The copy has its own address, so the switch is not taken for the harmless one to the running
  // record.
  Fiber other = *thread_record();  // a second thread record, made by hand
  fiber_switch(&other);
}

void bad_magic_target() {
  thread_record();
  Fiber f = {};
  fiber_switch(&f);
}

// The reverse of bad_magic_target: the target's magic is right, but the thread was not converted.
void unconverted() {
  Fiber f = {};
  f.magic = FIBER_MAGIC;
  fiber_switch(&f);
}

void entry_returns() {
  thread_record();
  fiber_switch(fiber_create(64 * 1024, 0, returns, nullptr));
}

TEST(FiberDeathTest, MisuseIsFatalWithItsText) {
  // The threadsafe style re-executes the test program for each death test, so the child starts
  // with a thread no earlier test has converted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case { void (*run)(); const char* text; } cases[] = {
      {fiber_to_fiber, "\\[fiber\\] FATAL: unsupported switch \\(only thread <-> created fiber\\)"},
      {thread_to_thread, "\\[fiber\\] FATAL: unsupported switch \\(only thread <-> created fiber\\)"},
      {bad_magic_target, "\\[fiber\\] FATAL: fiber_switch with an unconverted thread or invalid target"},
      {unconverted, "\\[fiber\\] FATAL: fiber_switch with an unconverted thread or invalid target"},
      {entry_returns, "\\[fiber\\] FATAL: fiber entry returned \\(it is contracted to loop forever\\)"},
      {[] { run_self_op("destroy"); }, "\\[fiber\\] FATAL: fiber_destroy on the currently running fiber"},
      {[] { run_self_op("reset"); }, "\\[fiber\\] FATAL: fiber_reset on the currently running fiber"},
      {[] { run_self_op("bound"); }, "\\[fiber\\] FATAL: fiber_snapshot_bound on the currently running fiber"},
      {[] { run_self_op("save"); }, "\\[fiber\\] FATAL: fiber_snapshot_save on the currently running fiber"},
      {[] { run_self_op("load"); }, "\\[fiber\\] FATAL: fiber_snapshot_load on the currently running fiber"},
  };
  for (const Case& c : cases) EXPECT_DEATH(c.run(), c.text) << c.text;
}

// ---- stack overflow ---------------------------------------------------------

uint8_t* g_guard_lo;
// Exclusive end of the range; it equals the lowest usable stack address.
uint8_t* g_guard_hi;

void on_segv(int, siginfo_t* info, void*) {
  uint8_t* a = static_cast<uint8_t*>(info->si_addr);
  // Exit code 42 means the fault hit the guard, 43 that it hit elsewhere. _exit may be called from
  // a signal handler, unlike exit.
  _exit(a >= g_guard_lo && a < g_guard_hi ? 42 : 43);
}

// Volatile, so the compiler has to assume the recursion can end and cannot reason it away.
volatile bool g_never;

// Each frame takes at least 512 bytes and writes to them, far less than the guard's 64 KiB, so the
// descent cannot step over the guard. The addition after the call prevents a tail call.
int overflow(int n) {
  volatile char pad[512];
  pad[0] = (char)n;
  if (g_never) return 0;
  return overflow(n + 1) + pad[0];
}

void overflower(void*) {
  overflow(0);
  for (;;) fiber_switch(fiber_convert_thread());
}

void overflow_on_guard() {
  thread_record();
  Fiber* f = fiber_create(64 * 1024, 0, overflower, nullptr);
  g_guard_lo = f->block_base + f->header_size;
  g_guard_hi = f->stack_low;
  // The handler needs a stack of its own, because the fiber's is used up when the fault arrives.
  // Static, so it stays valid while registered.
  static std::vector<uint8_t> alt(256 * 1024);
  stack_t ss = {};
  ss.ss_sp = alt.data();
  ss.ss_size = alt.size();
  sigaltstack(&ss, nullptr);
  struct sigaction sa = {};
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &sa, nullptr);
  // The guard bounds, alternate stack and handler must be in place before this. The fiber runs on
  // the same thread, so the thread's alternate stack serves it too.
  fiber_switch(f);
}

TEST(FiberDeathTest, StackOverflowFaultsOnTheGuard) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in a child process, so the SIGSEGV handler never replaces the one in the test runner.
  EXPECT_EXIT(overflow_on_guard(), ::testing::ExitedWithCode(42), "");
}

}  // namespace
