// Asynchronous streams: hand-over of full buffers, writes spanning several
// buffers, formatted lines around the 512-byte local buffer, a file that
// refuses writes, refusals, and the exit drain of streams never destroyed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/host/engine_worker_internal.h"
#include "runtime/host/host_stream.h"
#include "tests/host/host_test_files.h"

namespace {

// Sends known bytes through streams with small buffers and compares the file with what was
// written. The test owns the FILE: it opens it before creating the stream and closes it only after
// destroying the stream. The HostStream tests run once per CPU count, and the exit tests use a
// child process because the drain happens at its exit. The bytes come from a generator whose
// neighbouring buffers differ, so lost or swapped ones show.
std::string pattern(size_t n) {
  std::string s(n, 0);
  // The i / 26 term shifts each run of 26 letters by one: index 0 gives 'a' and index 26 gives
  // 'b'. Without it the text would repeat every 26 bytes.
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 26) % 26);
  return s;
}

// Runs each case with a worker thread (2) and inline (1).
class HostStream : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { genesis_worker_override_cpu_count(GetParam()); }
  // Passes 0 so that the count chosen for this test is not left in force for later ones.
  void TearDown() override { genesis_worker_override_cpu_count(0); }
  TempDir dir;
};

}  // namespace

TEST_P(HostStream, OneBufferReachesTheFileAfterFlush) {
  std::string path = dir.file("one.bin");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  GenesisHostStream* s = genesis_host_stream_create(f, 64);
  ASSERT_NE(s, nullptr);
  std::string bytes = pattern(64);
  EXPECT_EQ(genesis_host_stream_write(s, bytes.data(), bytes.size()), 1);
  EXPECT_EQ(genesis_host_stream_flush(s), 1);
  // Read while f is still open, so the flush must also have emptied the FILE's own buffer.
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(genesis_host_stream_write(s, "tail", 4), 1);  // stays in the buffer
  // Only asks for the hand-over; the tail is checked after destroy and fclose, when it must have
  // arrived.
  EXPECT_EQ(genesis_host_stream_flush_async(s), 1);
  EXPECT_EQ(genesis_host_stream_destroy(s), 1);
  fclose(f);
  EXPECT_EQ(read_file(path), bytes + "tail");
}

// 100 bytes fill six buffers of 16 and leave 4; with the next 37 that makes two more full buffers
// and 9 bytes over. Those 9 reach the file only through the flush.
TEST_P(HostStream, MoreThanTwoBuffersInOneWriteArriveInOrder) {
  std::string path = dir.file("many.bin");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  GenesisHostStream* s = genesis_host_stream_create(f, 16);
  ASSERT_NE(s, nullptr);
  std::string first = pattern(100), second = pattern(37);
  EXPECT_EQ(genesis_host_stream_write(s, first.data(), first.size()), 1);
  EXPECT_EQ(genesis_host_stream_write(s, second.data(), second.size()), 1);
  // Null is accepted with length 0, but refused with any bytes to copy, as the Refusals test
  // shows.
  EXPECT_EQ(genesis_host_stream_write(s, nullptr, 0), 1);
  EXPECT_EQ(genesis_host_stream_flush_all(), 1);
  EXPECT_EQ(read_file(path), first + second);
  EXPECT_EQ(genesis_host_stream_destroy(s), 1);
  fclose(f);
}

TEST_P(HostStream, FormattedLinesArriveWhole) {
  std::string path = dir.file("text.txt");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Smaller than the longer lines, so these also span several stream buffers.
  GenesisHostStream* s = genesis_host_stream_create(f, 100);
  ASSERT_NE(s, nullptr);
  std::string expected;
  // Lengths around the 512-byte local buffer: the longer ones are formatted
  // a second time into an allocation.
  for (size_t n : {0u, 510u, 511u, 512u, 599u}) {
    std::string body = pattern(n);
    // The newline makes n + 1 bytes: 510 gives 511, which fits in 512 with its terminator, while
    // 511 gives 512 and leaves no room for it.
    ASSERT_EQ(genesis_host_stream_printf(s, "%s\n", body.c_str()), 1) << n;
    expected += body + "\n";
  }
  // With a stream present the text goes there and not to the FILE argument, here stderr.
  EXPECT_EQ(genesis_host_stream_fprintf(s, stderr, "%d-%s", 42, "x"), 1);
  expected += "42-x";
  EXPECT_EQ(genesis_host_stream_destroy(s), 1);
  // Without a stream the text goes straight to the FILE. This comes after destroy so that "direct"
  // follows the buffered text.
  EXPECT_EQ(genesis_host_stream_fprintf(nullptr, f, "%s", "direct"), 1);
  fclose(f);
  EXPECT_EQ(read_file(path), expected + "direct");
}

TEST_P(HostStream, AFileThatRefusesWritesFailsTheNextHandOverAndAfter) {
  // A Linux device on which writes fail as if the disk were full.
  FILE* f = fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  // Unbuffered, so the failure shows at the write itself instead of staying hidden in the FILE's
  // buffer.
  setvbuf(f, nullptr, _IONBF, 0);
  GenesisHostStream* s = genesis_host_stream_create(f, 16);
  ASSERT_NE(s, nullptr);
  std::string bytes = pattern(16);
  EXPECT_EQ(genesis_host_stream_write(s, bytes.data(), 16), 1);  // handed over; fails on the worker
  EXPECT_EQ(genesis_host_stream_write(s, bytes.data(), 16), 0);  // found at the next hand-over
  // The failure is permanent: even one byte that would fit in the buffer is refused.
  EXPECT_EQ(genesis_host_stream_write(s, "x", 1), 0);
  EXPECT_EQ(genesis_host_stream_printf(s, "%d", 1), 0);
  EXPECT_EQ(genesis_host_stream_flush_async(s), 0);
  EXPECT_EQ(genesis_host_stream_flush(s), 0);
  EXPECT_EQ(genesis_host_stream_flush_all(), 0);
  EXPECT_EQ(genesis_host_stream_destroy(s), 0);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(WorkerAndInline, HostStream, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "Inline" : "Worker"; });

TEST(HostStreamCreate, Refusals) {
  TempDir dir;
  FILE* f = fopen(dir.file("r.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(genesis_host_stream_create(nullptr, 16), nullptr);
  EXPECT_EQ(genesis_host_stream_create(f, 0), nullptr);
  EXPECT_EQ(genesis_host_stream_create(f, UINT64_MAX), nullptr);
  // Two such buffers take 2^64 - 18 bytes, which still fits in 64 bits; adding the record is what
  // overflows.
  EXPECT_EQ(genesis_host_stream_create(f, UINT64_MAX / 2 - 8), nullptr);  // record + two buffers overflow
  EXPECT_EQ(genesis_host_stream_write(nullptr, "x", 1), 0);
  GenesisHostStream* s = genesis_host_stream_create(f, 16);
  ASSERT_NE(s, nullptr);
  // A refused argument does not mark the stream as failed: destroying it below still returns 1.
  EXPECT_EQ(genesis_host_stream_write(s, nullptr, 1), 0);
  EXPECT_EQ(genesis_host_stream_flush(nullptr), 1);
  EXPECT_EQ(genesis_host_stream_destroy(nullptr), 1);
  EXPECT_EQ(genesis_host_stream_destroy(s), 1);
  fclose(f);
}

// A child that ends without destroying its streams: the exit drain writes
// what was buffered, and reports a stream it cannot flush.
TEST(HostStreamExitDrain, WritesBufferedBytesAtExit) {
  TempDir dir;
  std::string path = dir.file("exit.bin");
  std::string bytes = pattern(40);
  // 40 bytes fill two buffers of 16, and the last 8 depend on the drain. exit() does not destroy
  // local objects, so the child leaves the folder for the parent to read; the empty pattern
  // requires a silent stderr.
  EXPECT_EXIT(
      {
        FILE* f = fopen(path.c_str(), "wb");
        GenesisHostStream* s = f ? genesis_host_stream_create(f, 16) : nullptr;
        exit(s && genesis_host_stream_write(s, bytes.data(), bytes.size()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(read_file(path), bytes);
}

TEST(HostStreamExitDrain, ReportsAFailedFinalWrite) {
  // The 8 bytes stay in the 64-byte buffer, so the write succeeds and the exit code is 0. Only the
  // drain meets the error, and the message is its sole trace.
  EXPECT_EXIT(
      {
        FILE* f = fopen("/dev/full", "wb");
        GenesisHostStream* s = f ? genesis_host_stream_create(f, 64) : nullptr;
        exit(s && genesis_host_stream_write(s, "buffered", 8) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^\\[host-stream\\] file write failed at exit\n$");
}
