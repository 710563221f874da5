// The replay writer with its real thread: records read back from the files
// they become, wrapping anywhere in the ring (the seam holds the thread and
// places the indexes), the bounds of the ring and of each call, sticky
// errors, rotation of older sets, the drain at destroy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/state/replay_writer.h"
#include "runtime/state/replay_writer_internal.h"
#include "tests/support/text_file.h"

namespace {

// The expected start of the replay file in these tests. Begin takes it as text and the comparisons
// find it there byte for byte, with nothing added before the first record. Its first line must
// stay "GENESISREPLAY 1" plus a newline: a second begin on the same path rotates the earlier file
// only if it is recognised by that line.
const char k_header[] = "GENESISREPLAY 1\nBUILD 12345678 test\nROM 0badf00d 4096\nSRAM 0\n";
const char k_settings[] = "[video]\nwindow_scale = 2\n";
const char k_mods[] = "(none)\n";

// Eight lowercase digits with leading zeros, the form hashes take in the replay file: 0x1 becomes
// "00000001".
std::string hex8(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "%08x", v);
  return b;
}

// Gives each test a fresh folder and owns the writers the test makes. Tests get writers from
// make() and give them back through destroy(); whatever is left in open_ when a test stops early
// is destroyed in TearDown, which joins no test's outcome but keeps writers from outliving it.
class ReplayWriter : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test records without a folder of
  // its own. The folder is named after the test, so test names within this fixture must stay
  // distinct if tests are to run side by side.
  void SetUp() override {
    const char* base = getenv("GENESIS_USER_DIR");
    ASSERT_TRUE(base && base[0]) << "run with a per-user folder";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::string(base) + "/" + info->name();
    // A folder left by an earlier run would give begin older sets to rotate, and mkdir below fails
    // on one that exists.
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    path_ = dir_ + "/game-feedback.replay";
  }
  void TearDown() override {
    for (GenesisReplayWriter* w : open_) GenesisReplayWriterDestroy(w);
  }

  GenesisReplayWriter* make() {
    GenesisReplayWriter* w = GenesisReplayWriterCreate();
    if (w) open_.push_back(w);
    return w;
  }
  // Destroys w (taken out of the tear-down list); the final error's text.
  const char* destroy(GenesisReplayWriter* w) {
    // Taken out of the list before the destroy, since TearDown would otherwise destroy the same
    // writer a second time. The returned text is compared after the writer is gone, so it must not
    // live inside the writer.
    std::erase(open_, w);
    return GenesisReplayWriterDestroy(w);
  }
  // Queues a begin for path_ with the shared texts. An empty mod_source names no description, so
  // that set gets no ".mods.toml". The return value only says the record was queued; opening and
  // rotating files happens later on the thread.
  int begin(GenesisReplayWriter* w, const char* mod_source = "") {
    return GenesisReplayWriterBegin(w, path_.c_str(), k_header, k_settings, mod_source, k_mods);
  }
  // Waits until the thread has consumed every queued record.
  static void drain(GenesisReplayWriter* w) {
    // An empty ring reports REPLAY_RECORD_MAX bytes free, which is the sign that all was consumed.
    // A thread that has ended consumes nothing more, so the loop leaves then too. It gives up
    // after about five seconds without reporting it; callers check the error code or the files
    // afterwards.
    for (int i = 0; i < 5000 && replay_writer_free(w) != REPLAY_RECORD_MAX && !replay_writer_thread_ended(w); ++i)
      usleep(1000);
  }
  // For tests that expect the thread to fail: its error appears some time after the queueing call
  // has returned 1, so it can be checked only once the thread has stopped. Waits about five
  // seconds at most.
  static void await_end(GenesisReplayWriter* w) {
    for (int i = 0; i < 5000 && !replay_writer_thread_ended(w); ++i) usleep(1000);
  }

  std::string dir_;
  std::string path_;
  std::vector<GenesisReplayWriter*> open_;
};

// ---- Records through the ring ------------------------------------------------

TEST_F(ReplayWriter, RecordsWrappingAnywhereReadBackWhole) {
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  std::string attachment(5000, '\0');
  // 7 and 256 share no factor, so 256 neighbouring bytes are all different. A piece lost, repeated
  // or shifted at the wrap therefore shows in the comparison, which a constant fill would hide.
  for (size_t i = 0; i < attachment.size(); ++i) attachment[i] = char(i * 7 + 1);
  const std::string long_line = std::string(99, 'x') + "\n";
  // Each step places the empty ring's indexes, then queues one record there.
  struct Step {
    // A record header takes 8 bytes. At 10 from the end, the header and 2 payload bytes fit before
    // the wrap; at 8 the header ends exactly at the ring's end; at 3 the header itself is split 3
    // and 5. At 4,000 the snapshot has 3,992 payload bytes before the wrap and 1,008 after it.
    uint32_t from_end;  // bytes before the ring's end the record starts
    int kind;           // 0 begin, 1 line, 2 snapshot
    const char* what;
  };
  // The begin must stay first, since lines and snapshots need an open set. The order of the rest
  // is the order expected in the file below.
  const Step steps[] = {
      {3, 0, "begin whose header wraps after 3 bytes"},
      {10, 1, "line whose payload wraps after 2 bytes"},
      {7, 2, "snapshot whose header wraps after 7 bytes"},
      {8, 1, "line whose payload starts at the ring's start"},
      {4000, 2, "snapshot whose payload wraps inside"},
  };
  for (const Step& s : steps) {
    // The thread is held while the indexes move and the record goes in, so it cannot read from a
    // ring that is being rearranged.
    replay_writer_hold(w, 1);
    ASSERT_EQ(replay_writer_place(w, REPLAY_RING_BYTES - s.from_end), 1) << s.what;
    int queued = 0;
    if (s.kind == 0) queued = begin(w);
    if (s.kind == 1) queued = GenesisReplayWriterLine(w, long_line.c_str());
    if (s.kind == 2) queued = GenesisReplayWriterSnapshot(w, attachment.data(), attachment.size());
    ASSERT_EQ(queued, 1) << s.what;
    replay_writer_hold(w, 0);
    // The next step moves the indexes of an empty ring, so this record has to be consumed first.
    drain(w);
    ASSERT_EQ(replay_writer_error_code(w), REPLAY_WRITER_NO_ERROR) << s.what;
  }
  ASSERT_EQ(GenesisReplayWriterEnd(w), 1);
  EXPECT_EQ(destroy(w), nullptr);

  const std::string hash = hex8(replay_fnv1a32(REPLAY_FNV32_BASIS, attachment.data(), attachment.size()));
  // Both snapshots carry the same bytes and hash; only the offset differs, the second starting at
  // 5,000 where the first ended in the ".sav" file.
  EXPECT_EQ(slurp(path_), std::string(k_header) + long_line + "S 0 5000 " + hash + "\n" + long_line +
                              "S 5000 5000 " + hash + "\n");
  EXPECT_EQ(slurp(path_ + ".sav"), attachment + attachment);
  EXPECT_EQ(slurp(path_ + ".config.ini"), k_settings);
  EXPECT_EQ(slurp(path_ + ".mods.txt"), k_mods);
  EXPECT_FALSE(exists(path_ + ".mods.toml")) << "no description named";
}

TEST_F(ReplayWriter, SnapshotLinesCarryOffsetLengthAndHash) {
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w), 1);
  // Null is accepted here because the length is 0; null with a length of 1 is refused in
  // BadArgumentsAreErrorTwo. An empty snapshot still writes its line but leaves the offset where
  // it was, so the offsets below run 0, 0, 3.
  ASSERT_EQ(GenesisReplayWriterSnapshot(w, nullptr, 0), 1);
  ASSERT_EQ(GenesisReplayWriterSnapshot(w, "abc", 3), 1);
  ASSERT_EQ(GenesisReplayWriterSnapshot(w, "", 0), 1);
  ASSERT_EQ(GenesisReplayWriterEnd(w), 1);
  EXPECT_EQ(destroy(w), nullptr);
  // FNV-1a 32 of "abc" is 1a47e90b; of nothing, its basis.
  EXPECT_EQ(slurp(path_), std::string(k_header) + "S 0 0 811c9dc5\nS 0 3 1a47e90b\nS 3 0 811c9dc5\n");
  EXPECT_EQ(slurp(path_ + ".sav"), "abc");
}

TEST_F(ReplayWriter, HashesAndFrameLines) {
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w), 1);
  const uint32_t hashes[4] = {0x1, 0xdeadbeef, 0x00abcdef, 0xffffffff};
  ASSERT_EQ(GenesisReplayWriterHashes(w, 12, hashes), 1);
  std::vector<uint8_t> ram(65536);
  // Each 256-byte page holds all byte values in an order of its own, so pages swapped or read
  // twice change the hash.
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = uint8_t(i ^ (i >> 8));
  const uint8_t cpu[3] = {1, 2, 3};
  // Four spans of very different sizes, among them a null one of length 0, which must hash like
  // empty input and still fill its column.
  const void* parts[4] = {cpu, ram.data(), nullptr, "x"};
  const uint64_t lengths[4] = {3, ram.size(), 0, 1};
  ASSERT_EQ(GenesisReplayWriterFrame(w, 13, parts, lengths), 1);
  ASSERT_EQ(GenesisReplayWriterEnd(w), 1);
  EXPECT_EQ(destroy(w), nullptr);
  // Computes the expected column independently of the writer: XXH64 with seed 0, its two halves
  // joined by exclusive or. A hash of 0123456789abcdef would give 89abcdef ^ 01234567 = 88888888.
  auto fold = [](const void* p, size_t n) {
    const uint64_t h = XXH64(p, n, 0);
    return hex8(uint32_t(h) ^ uint32_t(h >> 32));
  };
  // Given hashes and hashes made from a frame's spans end up as the same kind of "H" line, so a
  // reader cannot tell which call produced one.
  EXPECT_EQ(slurp(path_), std::string(k_header) + "H 12 00000001 deadbeef 00abcdef ffffffff\nH 13 " + fold(cpu, 3) +
                              " " + fold(ram.data(), ram.size()) + " " + fold(nullptr, 0) + " " + fold("x", 1) +
                              "\n");
}

TEST_F(ReplayWriter, DestroyWritesEveryQueuedRecordFirst) {
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w), 1);
  std::string expected = k_header;
  std::string sav;
  char line[96];
  // Queued with no waiting, so that destroy is likely to find records still in the ring. The frame
  // number in each line makes a lost or reordered one visible.
  for (uint32_t i = 0; i < 6000; ++i) {
    snprintf(line, sizeof line, "I %u 0 0 0 0 0 0 0 0 1 320 224 0 0 0 8 1\n", i);
    ASSERT_EQ(GenesisReplayWriterLine(w, line), 1) << i;
    expected += line;
    // Six snapshots, at i = 999, 1999 and so on to 5999, each 1,000 + i bytes long. The first is
    // 1,999 bytes at offset 0, the second 2,999 bytes at offset 1,999.
    if (i % 1000 == 999) {
      const std::string bytes(1000 + i, char(i));
      ASSERT_EQ(GenesisReplayWriterSnapshot(w, bytes.data(), bytes.size()), 1);
      // The offset is the size of sav before these bytes are added, so the append has to come
      // after this line.
      expected += "S " + std::to_string(sav.size()) + " " + std::to_string(bytes.size()) + " " +
                  hex8(replay_fnv1a32(REPLAY_FNV32_BASIS, bytes.data(), bytes.size())) + "\n";
      sav += bytes;
    }
  }
  // No end record: destroy drains the ring and closes the set itself.
  EXPECT_EQ(destroy(w), nullptr);
  EXPECT_EQ(slurp(path_), expected);
  EXPECT_EQ(slurp(path_ + ".sav"), sav);
}

TEST_F(ReplayWriter, QueuedLinesReachTheFileWithoutAnEnd) {
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w), 1);
  ASSERT_EQ(GenesisReplayWriterLine(w, "K 1\n"), 1);
  const std::string expected = std::string(k_header) + "K 1\n";
  std::string seen;
  // Polls for up to about five seconds while the writer stays open, since neither an end nor a
  // destroy is there to push the data out.
  for (int i = 0; i < 500 && seen != expected; ++i) {
    usleep(10000);
    seen = slurp(path_);
  }
  EXPECT_EQ(seen, expected) << "the periodic flush hands the data to the system";
  // Recording must go on after a flush: this line lands behind what was already read, not in place
  // of it.
  ASSERT_EQ(GenesisReplayWriterLine(w, "R 1\n"), 1);
  EXPECT_EQ(destroy(w), nullptr);
  EXPECT_EQ(slurp(path_), expected + "R 1\n");
}

// A new begin after an end starts a set of its own, the earlier one rotated.
TEST_F(ReplayWriter, EndThenBeginStartsANewSet) {
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w), 1);
  ASSERT_EQ(GenesisReplayWriterSnapshot(w, "first", 5), 1);
  ASSERT_EQ(GenesisReplayWriterEnd(w), 1);
  ASSERT_EQ(begin(w), 1);
  ASSERT_EQ(GenesisReplayWriterSnapshot(w, "2nd", 3), 1);
  EXPECT_EQ(destroy(w), nullptr);
  // The second begin moved the first set aside under ".previous-1", which goes before the member's
  // suffix: "….replay.previous-1.sav".
  EXPECT_EQ(slurp(path_ + ".previous-1"), std::string(k_header) + "S 0 5 " +
                                              hex8(replay_fnv1a32(REPLAY_FNV32_BASIS, "first", 5)) + "\n");
  EXPECT_EQ(slurp(path_ + ".previous-1.sav"), "first");
  EXPECT_EQ(slurp(path_), std::string(k_header) + "S 0 3 " + hex8(replay_fnv1a32(REPLAY_FNV32_BASIS, "2nd", 3)) +
                              "\n")
      << "the offset starts at 0 for each set";
  EXPECT_EQ(slurp(path_ + ".sav"), "2nd");
}

// ---- Bounds and errors -----------------------------------------------------------

TEST_F(ReplayWriter, BeginNeedsItsWholeRecordFree) {
  struct Case {
    uint32_t free_before;
    int queued;
    int32_t error;
  } cases[] = {{20583, 0, REPLAY_WRITER_QUEUE_FULL}, {20584, 1, REPLAY_WRITER_NO_ERROR}};
  for (const Case& c : cases) {
    GenesisReplayWriter* w = make();
    ASSERT_NE(w, nullptr);
    // With the thread held, free space changes only through the calls below, so the one-byte
    // difference between the cases is exact and the error seen comes from the queueing call.
    replay_writer_hold(w, 1);
    // One attachment takes all but free_before bytes.
    const uint32_t length = REPLAY_RECORD_MAX - c.free_before - REPLAY_RECORD_HEADER;
    std::vector<uint8_t> filler(length);
    ASSERT_EQ(GenesisReplayWriterSnapshot(w, filler.data(), length), 1);
    ASSERT_EQ(replay_writer_free(w), c.free_before);
    EXPECT_EQ(begin(w), c.queued) << c.free_before;
    EXPECT_EQ(replay_writer_error_code(w), c.error) << c.free_before;
    if (c.error) {
      EXPECT_STREQ(GenesisReplayWriterError(w), "replay disk writer fell behind; bounded queue full");
      EXPECT_EQ(GenesisReplayWriterLine(w, "I\n"), 0) << "sticky: later records are refused";
      // A refused record takes no space: neither the begin nor the line left a part of itself in
      // the ring.
      EXPECT_EQ(replay_writer_free(w), c.free_before);
    }
    replay_writer_hold(w, 0);
    destroy(w);
  }
}

TEST_F(ReplayWriter, RecordsWithoutAnOpenSetFailTheWriter) {
  // The first pass sends a line before any begin, the second after an end. Both must fail alike,
  // as the thread has no file open in either.
  for (int after_end = 0; after_end < 2; ++after_end) {
    GenesisReplayWriter* w = make();
    ASSERT_NE(w, nullptr);
    if (after_end) {
      ASSERT_EQ(begin(w), 1);
      ASSERT_EQ(GenesisReplayWriterEnd(w), 1);
    }
    ASSERT_EQ(GenesisReplayWriterLine(w, "I 0\n"), 1) << "queued: the thread finds no file";
    await_end(w);
    EXPECT_EQ(replay_writer_error_code(w), REPLAY_WRITER_FILE_FAILED) << after_end;
    EXPECT_STREQ(GenesisReplayWriterError(w), "replay file write failed");
    EXPECT_EQ(GenesisReplayWriterLine(w, "I 1\n"), 0);
    EXPECT_STREQ(destroy(w), "replay file write failed");
  }
  // Only the second pass begins a set, so the header alone is what that pass left.
  EXPECT_EQ(slurp(path_), k_header) << "the line after the end never reached the file";
}

TEST_F(ReplayWriter, BadArgumentsAreErrorTwo) {
  const std::string path_1280(1280, 'p');
  const std::string text_512(512, 'h');
  const std::string text_1200(1200, 's');
  const std::string mods_16384(16384, 'm');
  const std::string mods_16383(16383, 'm');
  // Comes to 1,399 characters whatever the folder's length: a folder of 40 gives 40 + 1 + 1,358.
  // That is the longest path accepted, and one more "r" makes the refused 1,400.
  const std::string long_remove = dir_ + "/" + std::string(1398 - dir_.size(), 'r');
  const void* parts[4] = {nullptr, nullptr, nullptr, nullptr};
  const uint64_t one_null[4] = {0, 1, 0, 0};
  // The buffer behind this span is only REPLAY_SPAN_MAX bytes, so the length has to be refused
  // before a byte is read. The 1ull makes the sum 64 bits wide.
  const uint64_t too_long[4] = {REPLAY_SPAN_MAX + 1ull, 0, 0, 0};
  // Static so that the lambdas can use it without capturing it.
  static std::vector<uint8_t> big(REPLAY_SPAN_MAX);
  const void* big_parts[4] = {big.data(), big.data(), nullptr, nullptr};
  // Each length is half the joint limit plus one, so only their sum goes over REPLAY_SPANS_MAX.
  const uint64_t over_total[4] = {REPLAY_SPANS_MAX / 2 + 1, REPLAY_SPANS_MAX / 2 + 1, 0, 0};
  const char* p = path_.c_str();
  struct Args {
    const char *path, *header, *settings, *source, *mods;
  };
  // Each case runs on a fresh writer with an open set (begin first).
  std::vector<std::pair<std::string, std::function<int(GenesisReplayWriter*)>>> calls;
  // Copies the pointers, not the texts, so the strings above must live until the loop below has
  // made the calls.
  auto b = [](Args a) {
    return [a](GenesisReplayWriter* w) {
      return GenesisReplayWriterBegin(w, a.path, a.header, a.settings, a.source, a.mods);
    };
  };
  calls.push_back({"begin, null path", b({nullptr, k_header, k_settings, "", k_mods})});
  calls.push_back({"begin, null mods", b({p, k_header, k_settings, "", nullptr})});
  calls.push_back({"begin, path of 1,280", b({path_1280.c_str(), k_header, k_settings, "", k_mods})});
  calls.push_back({"begin, header of 512", b({p, text_512.c_str(), k_settings, "", k_mods})});
  calls.push_back({"begin, settings of 1,200", b({p, k_header, text_1200.c_str(), "", k_mods})});
  calls.push_back({"begin, source of 1,200", b({p, k_header, k_settings, text_1200.c_str(), k_mods})});
  calls.push_back({"begin, mods of 16,384", b({p, k_header, k_settings, "", mods_16384.c_str()})});
  calls.push_back(
      {"snapshot, null bytes", [](GenesisReplayWriter* w) { return GenesisReplayWriterSnapshot(w, nullptr, 1); }});
  calls.push_back({"snapshot, 16,777,208", [](GenesisReplayWriter* w) {
                     return GenesisReplayWriterSnapshot(w, big.data(), REPLAY_PAYLOAD_MAX + 1ull);
                   }});
  calls.push_back({"hashes, null", [](GenesisReplayWriter* w) { return GenesisReplayWriterHashes(w, 1, nullptr); }});
  calls.push_back({"frame, null part with a length",
                   [&](GenesisReplayWriter* w) { return GenesisReplayWriterFrame(w, 1, parts, one_null); }});
  calls.push_back({"frame, span too long",
                   [&](GenesisReplayWriter* w) { return GenesisReplayWriterFrame(w, 1, big_parts, too_long); }});
  calls.push_back({"frame, spans too long together",
                   [&](GenesisReplayWriter* w) { return GenesisReplayWriterFrame(w, 1, big_parts, over_total); }});
  calls.push_back(
      {"frame, null spans", [](GenesisReplayWriter* w) { return GenesisReplayWriterFrame(w, 1, nullptr, nullptr); }});
  calls.push_back({"remove, null", [](GenesisReplayWriter* w) { return GenesisReplayWriterRemove(w, nullptr); }});
  calls.push_back({"remove, 1,400 characters",
                   [&](GenesisReplayWriter* w) { return GenesisReplayWriterRemove(w, (long_remove + "r").c_str()); }});
  // A fresh writer for each case, since errors are sticky and the first would make later calls
  // return 0 for the wrong reason. The open set matters for the remove cases, which are refused
  // without one in any case.
  for (auto& [what, call] : calls) {
    GenesisReplayWriter* w = make();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(begin(w), 1) << what;
    EXPECT_EQ(call(w), 0) << what;
    EXPECT_EQ(replay_writer_error_code(w), REPLAY_WRITER_BAD_WRITE) << what;
    EXPECT_STREQ(GenesisReplayWriterError(w), "invalid or oversized replay write") << what;
    destroy(w);
  }
  // At the bounds the same calls pass.
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(GenesisReplayWriterBegin(w, p, k_header, k_settings, "", mods_16383.c_str()), 1);
  // Returns 0 like a refusal but sets no error, so the remove after it is still accepted.
  EXPECT_EQ(GenesisReplayWriterLine(w, nullptr), 0);
  EXPECT_EQ(replay_writer_error_code(w), REPLAY_WRITER_NO_ERROR) << "a null line is no error";
  EXPECT_EQ(GenesisReplayWriterRemove(w, long_remove.c_str()), 1) << "1,399 characters";
  EXPECT_EQ(replay_writer_error_code(w), REPLAY_WRITER_NO_ERROR);
  destroy(w);
  EXPECT_EQ(GenesisReplayWriterLine(nullptr, "x"), 0);
  EXPECT_EQ(GenesisReplayWriterError(nullptr), nullptr);
  EXPECT_EQ(GenesisReplayWriterDestroy(nullptr), nullptr);
}

// A recording's files stay in its own folder: remove records name nothing else.
TEST_F(ReplayWriter, RemoveStaysInsideTheBegunReplaysFolder) {
  const std::string inside = dir_ + "/replay-loaded-state.bin";
  // Shares the folder's whole path as a text prefix, so a prefix comparison that leaves out the
  // slash would accept it.
  const std::string outside = dir_ + "-other.bin";
  mkdir((dir_ + "/sub").c_str(), 0755);
  const std::string deeper = dir_ + "/sub/x.bin";
  for (const std::string& f : {inside, outside, deeper}) write_file(f, "data");
  // Refusals are made by the call itself, which returns 0 and sets the error before anything
  // reaches the thread. The first two cases use the same file on purpose: the first must leave it
  // for the second to delete.
  struct Case {
    std::string path;
    bool begun;
    int queued;
  } cases[] = {
      {inside, false, 0},                   // no begun replay: no folder to hold to
      {inside, true, 1},                    // directly in the folder
      {outside, true, 0},                   // a sibling of the folder
      {deeper, true, 0},                    // below it
      {dir_ + "/../x", true, 0},            // out through ".."
      {dir_ + "/..", true, 0},
      {dir_ + "/", true, 0},                // the folder itself
      {"replay-loaded-state.bin", true, 0}, // relative to somewhere else
      {dir_ + "/missing.bin", true, 1},     // a missing file is no error
  };
  for (const Case& c : cases) {
    GenesisReplayWriter* w = make();
    ASSERT_NE(w, nullptr);
    if (c.begun) {
      ASSERT_EQ(begin(w), 1);
    }
    EXPECT_EQ(GenesisReplayWriterRemove(w, c.path.c_str()), c.queued) << c.path;
    EXPECT_EQ(replay_writer_error_code(w), c.queued ? REPLAY_WRITER_NO_ERROR : REPLAY_WRITER_BAD_WRITE) << c.path;
    EXPECT_STREQ(destroy(w), c.queued ? nullptr : "invalid or oversized replay write") << c.path;
  }
  // Each destroy drained its ring, so an accepted remove has been carried out by now.
  EXPECT_FALSE(exists(inside));
  EXPECT_TRUE(exists(outside));
  EXPECT_TRUE(exists(deeper));
}

TEST_F(ReplayWriter, ModDescriptionIsCopiedWhenItExists) {
  const std::string source = dir_ + "/mods-source.toml";
  std::string description;
  // Makes 51,427 bytes, which is six full chunks of 8,192 and a last one of 2,275, so both full
  // and partial reads are covered.
  for (int i = 0; i < 3000; ++i) description += "key" + std::to_string(i) + " = " + std::to_string(i * i) + "\n";
  write_file(source, description);
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w, source.c_str()), 1);
  ASSERT_EQ(GenesisReplayWriterEnd(w), 1);
  // The second begin does two jobs: it rotates the copied description to ".previous-1", and it
  // shows that a missing source leaves the new set without a ".mods.toml".
  ASSERT_EQ(begin(w, (dir_ + "/missing.toml").c_str()), 1);
  EXPECT_EQ(destroy(w), nullptr) << "a missing description is no error";
  EXPECT_EQ(slurp(path_ + ".previous-1.mods.toml"), description) << "copied in 8 KiB chunks, rotated";
  EXPECT_FALSE(exists(path_ + ".mods.toml"));
}

// ---- Rotation ------------------------------------------------------------------

TEST_F(ReplayWriter, BeginRotatesTwoOlderGenerations) {
  const char* members[5] = {"", ".sav", ".config.ini", ".mods.toml", ".mods.txt"};
  auto name = [&](int g, int m) {
    return g == 0 ? path_ + members[m] : path_ + ".previous-" + std::to_string(g) + members[m];
  };
  // Generation 0 whole; 1 without ".sav" and ".mods.toml"; 2 whole.
  for (int g = 0; g < 3; ++g)
    for (int m = 0; m < 5; ++m) {
      // Generation 2 does have these two members, so after the rotation stale copies would stay
      // there if only existing files were moved over it.
      if (g == 1 && (m == 1 || m == 3)) continue;
      // The main file needs the magic line or the rotation is refused; the sidecars are not
      // replays and carry plain text.
      write_file(name(g, m), m == 0 ? "GENESISREPLAY 1\ngen " + std::to_string(g) + "\n"
                                    : "gen " + std::to_string(g) + " member " + std::to_string(m));
    }
  GenesisReplayWriter* w = make();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(begin(w), 1);
  EXPECT_EQ(destroy(w), nullptr);
  for (int m = 0; m < 5; ++m) {
    // The old generation 1 is now 2: its missing members leave none behind.
    if (m == 1 || m == 3)
      EXPECT_FALSE(exists(name(2, m))) << m;
    else
      EXPECT_EQ(slurp(name(2, m)), m == 0 ? "GENESISREPLAY 1\ngen 1\n" : "gen 1 member " + std::to_string(m)) << m;
    EXPECT_EQ(slurp(name(1, m)), m == 0 ? "GENESISREPLAY 1\ngen 0\n" : "gen 0 member " + std::to_string(m)) << m;
  }
  EXPECT_EQ(slurp(path_), k_header);
  EXPECT_EQ(slurp(path_ + ".sav"), "");
  EXPECT_FALSE(exists(path_ + ".mods.toml"));
}

// What a run that died before its first flush leaves (an empty replay, or
// one cut inside its first line) moves aside with its sidecars like any
// replay, and the new set is recorded.
TEST_F(ReplayWriter, CutShortReplaysAreRotatedAside) {
  // Nothing at all, the magic line without its newline, and a piece of it. Each is a beginning of
  // "GENESISREPLAY 1" plus newline, which is what sets them apart from the foreign files in the
  // next test.
  const char* const contents[] = {"", "GENESISREPLAY 1", "GENES"};
  for (const char* content : contents) {
    // The quote closes before the slash and star so that the shell expands the star. The folder
    // itself stays, as path_ lies in it.
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
    write_file(path_, content);
    write_file(path_ + ".sav", "");
    write_file(path_ + ".mods.txt", "(none)\n");
    // A whole older replay, which must move on to ".previous-2" and not be overwritten by the cut
    // one.
    write_file(path_ + ".previous-1", "GENESISREPLAY 1\nolder\n");
    GenesisReplayWriter* w = make();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(begin(w), 1);
    ASSERT_EQ(GenesisReplayWriterLine(w, "E 0\n"), 1);
    EXPECT_EQ(destroy(w), nullptr) << content;
    EXPECT_EQ(slurp(path_), std::string(k_header) + "E 0\n") << content;
    EXPECT_EQ(slurp(path_ + ".previous-1"), content) << content;
    EXPECT_TRUE(exists(path_ + ".previous-1.sav")) << content;
    EXPECT_EQ(slurp(path_ + ".previous-1.mods.txt"), "(none)\n") << content;
    EXPECT_EQ(slurp(path_ + ".previous-2"), "GENESISREPLAY 1\nolder\n") << content;
  }
}

TEST_F(ReplayWriter, FilesThatAreNotReplaysAreNeverReplaced) {
  const std::string gen1 = path_ + ".previous-1";
  struct Case {
    const char* what;
    std::string target;   // the file that is not a replay
    std::string content;
  } cases[] = {
      {"notes at the replay path", path_, "my notes\n"},
      {"magic followed by something else", path_, "GENESISREPLAY 1 x\n"},
      {"another version", path_, "GENESISREPLAY 2\n"},
      {"a foreign older generation", gen1, "not a replay"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
    write_file(path_ + ".previous-2", "GENESISREPLAY 1\noldest\n");
    // When the older generation is the foreign file, the replay path holds a proper replay, so the
    // refusal can come only from ".previous-1".
    if (c.target != path_) write_file(path_, "GENESISREPLAY 1\nnewest\n");
    write_file(c.target, c.content);
    GenesisReplayWriter* w = make();
    ASSERT_NE(w, nullptr);
    // Still returns 1, because the files are looked at by the thread; the refusal shows up later
    // as a failed write.
    ASSERT_EQ(begin(w), 1);
    ASSERT_EQ(GenesisReplayWriterLine(w, "I 0\n"), 1);
    await_end(w);
    EXPECT_STREQ(destroy(w), "replay file write failed") << c.what;
    EXPECT_EQ(slurp(c.target), c.content) << c.what;
    // Nothing moved: the refusal comes before any generation is touched.
    EXPECT_EQ(slurp(path_ + ".previous-2"), "GENESISREPLAY 1\noldest\n") << c.what;
    if (c.target != path_) {
      EXPECT_EQ(slurp(path_), "GENESISREPLAY 1\nnewest\n") << c.what;
    }
    // The refused set was never opened, so it leaves no sidecar beside the foreign file.
    EXPECT_FALSE(exists(path_ + ".sav")) << c.what;
  }
}

}  // namespace
