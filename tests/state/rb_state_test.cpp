// The machine-state blob on the end-to-end cartridge (whose descriptor fills
// the game section with its main step CPU), in one process: the round trip
// from frame 300, the refusals (each leaving the machine as it was), capacity,
// the digests against XXH64 computed here, the streamed partition hashes
// against a blob's partitions, the self-test, and the negative control in
// child processes.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "tests/cart/e2e_cart.h"
#include "tests/state/rb_test_util.h"
#include "tests/support/child_process.h"

namespace {

// The machine's frame as this test counts it (the host's own counter is not
// in the blob).
uint64_t s_at;
// Doubles as the mark that the suite has been set up: while it is empty, SetUpTestSuite still has
// to start the machine and record the reference run.
std::vector<uint8_t> s_blob300;
E2eHashes s_hashes600;
RbDigest s_digest600;

// Steps s_at before using it, so the first frame run from 300 takes the pad input of 301. A target
// at or behind s_at runs nothing, so after a load the caller must set s_at back by hand.
void run_to(uint64_t frame) {
  while (s_at < frame) e2e_run_frame(e2e_pad_script(++s_at));
}

void expect_same_hashes(const E2eHashes& a, const E2eHashes& b, const char* what) {
  EXPECT_EQ(a.frame, b.frame) << what;
  EXPECT_EQ(a.ram, b.ram) << what;
  EXPECT_EQ(a.sound, b.sound) << what;
}

class RbState : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A repeated run in the same process enters the set-up again; the filled blob then keeps the
    // machine from being started twice.
    if (!s_blob300.empty()) return;
    ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
    run_to(300);
    s_blob300 = rb_test_save();
    ASSERT_FALSE(s_blob300.empty());
    // Running on from the save gives the reference for frame 600, and leaves the live machine 300
    // frames past the blob, so that loading it has something to undo.
    run_to(600);
    s_hashes600 = e2e_hashes();
    s_digest600 = rb_test_digest();
  }
};

TEST_F(RbState, BlobFromFrame300ReplaysToFrame600) {
  const std::vector<uint8_t>& b = s_blob300;
  ASSERT_GE(b.size(), size_t(RB_BLOB_HEADER));
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "GRB2");
  // The version is stored low byte first in bytes 4 to 7.
  EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 10);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(b[i], 0) << "no replay records: riziderazu id 0";
  RbLayout l;
  ASSERT_EQ(rb_locate(b.data(), b.size(), &l), 1);
  // Pairs of section index and exact byte length. A change to one of these sizes changes the blob
  // layout, so this table has to follow it.
  const size_t fixed[][2] = {{RB_SEC_CPU, 76}, {RB_SEC_SCHED, 192}, {RB_SEC_RAM, 65536},
                             {RB_SEC_MACHINE, 90648}, {RB_SEC_FM, 932}, {RB_SEC_INPUT, 24},
                             {RB_SEC_GAME, 128}};
  for (const auto& f : fixed) EXPECT_EQ(l.length[f[0]], f[1]) << k_sections[f[0]].name;

  ASSERT_EQ(genesis_rb_load(b.data(), b.size()), 1);
  // The load rewinds the machine but not this counter. Left at 600, run_to(600) would return at
  // once and frame 300 would be compared with frame 600.
  s_at = 300;
  run_to(600);
  expect_same_hashes(e2e_hashes(), s_hashes600, "frame 600 again");
  EXPECT_TRUE(rb_test_same(rb_test_digest(), s_digest600));
}

// Every refusal leaves the machine as it was: the digests, the streamed
// hashes, and the frames that follow (the fiber stack included, which no
// digest sees) are those of the machine before the attempts.
TEST_F(RbState, RefusedBlobsLeaveTheMachineAsItWas) {
  run_to(s_at + 5);
  const std::vector<uint8_t> before = rb_test_save();
  const RbDigest digest = rb_test_digest();
  const ReplayPartitionHashes hashes = rb_test_hashes();

  const std::vector<uint8_t>& b = s_blob300;  // sections that differ from the live machine
  RbLayout l;
  ASSERT_EQ(rb_locate(b.data(), b.size(), &l), 1);
  // Applies an edit to a copy, so each case starts from the same good blob and differs from it in
  // one place.
  auto edited = [&](auto edit) {
    std::vector<uint8_t> v = b;
    edit(v);
    return v;
  };
  auto malformed = [](size_t n) { return "[rb_state] load: malformed blob (" + std::to_string(n) + " bytes)\n"; };
  // Holds the whole 76-byte section; the case below drops its last byte to get 75.
  const std::vector<uint8_t> cpu75 = rb_test_section(b, RB_SEC_CPU);
  // The adapter's game section: sr's zero half at 66, stopped byte 110, level
  // 111, fault 112, the in-instruction flag 114, padding 115-119.
  auto game_with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> game = rb_test_section(b, RB_SEC_GAME);
    game[at] = value;
    return rb_test_with_section(b, RB_SEC_GAME, game);
  };
  // The 128 bytes are the section's full length, so this line shows that a value inside was
  // refused, not the size.
  const std::string game_rejected = "[rb_state] load: section game rejected (128 bytes)\n";
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
    std::string line;
  };
  // The first five cases break the framing and are reported with the size of the whole blob; the
  // others are well framed and are refused by the named section with that section's size. The edit
  // at four bytes before the game data raises the low byte of its length from 128 to 129, one byte
  // past the end. A refused game section comes after nine others were applied, so those have to be
  // put back.
  std::vector<Case> cases = {
      {"one byte short", std::vector<uint8_t>(b.begin(), b.end() - 1), malformed(b.size() - 1)},
      {"one byte long", edited([](std::vector<uint8_t>& v) { v.push_back(0); }), malformed(b.size() + 1)},
      {"bad magic", edited([](std::vector<uint8_t>& v) { v[3] = '1'; }), malformed(b.size())},
      {"version 9", edited([](std::vector<uint8_t>& v) { v[4] = 9; }), malformed(b.size())},
      {"game length past the end",
       edited([&](std::vector<uint8_t>& v) { v[l.offset[RB_SEC_GAME] - 4] += 1; }), malformed(b.size())},
      {"cpu of 75 bytes",
       rb_test_with_section(b, RB_SEC_CPU, std::vector<uint8_t>(cpu75.begin(), cpu75.end() - 1)),
       "[rb_state] load: section cpu rejected (75 bytes)\n"},
      {"game of 4 bytes, after nine sections applied", rb_test_with_section(b, RB_SEC_GAME, {1, 2, 3, 4}),
       "[rb_state] load: section game rejected (4 bytes)\n"},
      {"game sr's zero half set", game_with(67, 1), game_rejected},
      {"game stopped byte 2", game_with(110, 2), game_rejected},
      {"game interrupt level 8", game_with(111, 8), game_rejected},
      {"game fault 6", game_with(112, 6), game_rejected},
      {"game in-instruction flag 2", game_with(114, 2), game_rejected},
      {"game padding not zero", game_with(119, 1), game_rejected},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(genesis_rb_load(c.blob.data(), c.blob.size()), 0) << c.what;
    const std::string out = ::testing::internal::GetCapturedStderr();
    // Looks for the line anywhere in the output, so other messages on stderr do not fail the case.
    EXPECT_NE(out.find(c.line), std::string::npos) << c.what << ": " << out;
    // Compared with the state before the first case, so a change left behind by one refusal also
    // shows in the cases after it.
    EXPECT_TRUE(rb_test_same(rb_test_digest(), digest)) << c.what;
    EXPECT_TRUE(rb_test_hashes() == hashes) << c.what;
  }
  EXPECT_EQ(genesis_rb_load(nullptr, b.size()), 0);

  // The same 20 frames are run twice: once on the machine that went through the refusals, once
  // after loading the snapshot taken before them. Starting at 605, both runs end at 625 with the
  // same pad input, because s_at is set back in between. Equal hashes then cover state that the
  // digests leave out.
  const uint64_t from = s_at;
  run_to(from + 20);
  const E2eHashes after_refusals = e2e_hashes();
  ASSERT_EQ(genesis_rb_load(before.data(), before.size()), 1);
  s_at = from;
  run_to(from + 20);
  expect_same_hashes(e2e_hashes(), after_refusals, "20 frames on");
}

TEST_F(RbState, BoundAlwaysHasRoomAndLessMayFailSilently) {
  const size_t bound = genesis_rb_bound();
  std::vector<uint8_t> buf(bound + 64);
  const size_t n = genesis_rb_save_untracked(buf.data(), bound);
  ASSERT_GT(n, 0u);
  EXPECT_LE(n, bound);
  RbLayout l;
  EXPECT_EQ(rb_locate(buf.data(), n, &l), 1);
  ::testing::internal::CaptureStderr();
  // The game section (last, never empty here) needs its maximum left over.
  EXPECT_EQ(genesis_rb_save_untracked(buf.data(), bound - 1), 0u);
  // Fifteen bytes cannot hold even the sixteen leading bytes that the round-trip test checks.
  EXPECT_EQ(genesis_rb_save(buf.data(), 15), 0u);
  EXPECT_EQ(genesis_rb_save(nullptr, bound), 0u);
  // Lack of room is told by the zero return alone; a caller that wants a message must print its
  // own.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(RbState, DigestsNameThePartThatChanged) {
  const RbDigest a = rb_test_digest();
  EXPECT_TRUE(rb_test_same(a, rb_test_digest())) << "an unchanged machine digests the same";
  // kRbBasis is the hash seed, so a part still equal to it has had no bytes hashed into it.
  for (uint64_t p : a.parts) EXPECT_NE(p, kRbBasis);

  // Oracles from XXH64 itself: ram and the VDP part of the machine section.
  const std::vector<uint8_t> blob = rb_test_save();
  const std::vector<uint8_t> machine = rb_test_section(blob, RB_SEC_MACHINE);
  EXPECT_EQ(a.parts[RB_PART_RAM], XXH64(g_ram, sizeof g_ram, kRbBasis));
  // The VDP part is the first 65824 bytes of the machine section and the Z80 part runs from 90536
  // to the end, which is 112 bytes of the full 90648. The 24712 bytes between them belong to
  // neither. These offsets must move with the section's layout.
  EXPECT_EQ(a.parts[RB_PART_VDP], XXH64(machine.data(), 65824, kRbBasis));
  EXPECT_EQ(a.parts[RB_PART_Z80], XXH64(machine.data() + 90536, machine.size() - 90536, kRbBasis));
  EXPECT_EQ(a.combined, rb_digest_combine(a.parts));

  // The bit is flipped back straight after the digest is taken, before any check, so the shared
  // machine goes on unchanged to the later tests.
  g_ram[0x1234] ^= 0x01;
  const RbDigest b = rb_test_digest();
  g_ram[0x1234] ^= 0x01;
  // The expected value is itself a comparison: the two digests must differ for the RAM part and
  // agree for the other parts.
  for (uint32_t p = 0; p < RB_PART_COUNT; ++p)
    EXPECT_EQ(a.parts[p] != b.parts[p], p == RB_PART_RAM) << genesis_rb_part_name(p);
  EXPECT_NE(a.combined, b.combined);
  EXPECT_TRUE(rb_test_same(a, rb_test_digest()));

  // The combination of twelve seed parts, FNV-1a worked out apart from the code.
  uint64_t seeds[RB_PART_COUNT];
  for (uint64_t& s : seeds) s = 0x14650FB0739D0383ull;
  EXPECT_EQ(rb_digest_combine(seeds), 0x0F793807AF85AC6Bull);

  // A machine section too short to split leaves its three parts at the seed.
  for (size_t length : {size_t(90623), size_t(90624)}) {
    // 90624 is the shortest length that is split, 24 bytes under the full section; one byte less
    // leaves the VDP, bus and Z80 parts at the seed. The blob is still accepted, since its framing
    // is intact.
    const std::vector<uint8_t> cut(machine.begin(), machine.begin() + long(length));
    const std::vector<uint8_t> v = rb_test_with_section(blob, RB_SEC_MACHINE, cut);
    RbDigest d;
    ASSERT_EQ(rb_digest_blob(v.data(), v.size(), &d), 1);
    for (uint32_t p = RB_PART_VDP; p <= RB_PART_Z80; ++p)
      EXPECT_EQ(d.parts[p] == kRbBasis, length < 90624) << length << " " << genesis_rb_part_name(p);
    EXPECT_EQ(d.parts[RB_PART_RAM], a.parts[RB_PART_RAM]);
  }
  RbDigest none;
  EXPECT_EQ(rb_digest_blob(blob.data(), blob.size() - 1, &none), 0);
  // After a refusal the parts read zero, which tells it apart from the seed value of a section
  // that was too short.
  for (uint64_t p : none.parts) EXPECT_EQ(p, 0u);
}

TEST_F(RbState, StreamedHashesEqualThoseOfASavedBlob) {
  const std::vector<uint8_t> blob = rb_test_save();
  ReplayPartitionHashes live;
  ASSERT_EQ(genesis_rb_replay_hashes(&live, genesis_rb_bound()), 1);
  // The partitions worked out from the framing here.
  RbLayout l;
  ASSERT_EQ(rb_locate(blob.data(), blob.size(), &l), 1);
  // Start and end offsets of the four partitions. The first and third span several sections, so
  // the framing between those sections is hashed too: the first is longer than the 76 + 192 = 268
  // data bytes of cpu and sched.
  const size_t ranges[4][2] = {
      {l.offset[RB_SEC_CPU], l.offset[RB_SEC_SCHED] + l.length[RB_SEC_SCHED]},
      {l.offset[RB_SEC_RAM], l.offset[RB_SEC_RAM] + l.length[RB_SEC_RAM]},
      {l.offset[RB_SEC_MACHINE], l.offset[RB_SEC_INPUT] + l.length[RB_SEC_INPUT]},
      {l.offset[RB_SEC_GAME], l.offset[RB_SEC_GAME] + l.length[RB_SEC_GAME]},
  };
  const uint8_t* parts[4];
  size_t lengths[4];
  ASSERT_EQ(genesis_rb_replay_parts(blob.data(), blob.size(), parts, lengths), 1);
  for (int k = 0; k < 4; ++k) {
    // The parts point into the caller's blob and are not copies, so they are valid only as long as
    // the blob is.
    EXPECT_EQ(parts[k], blob.data() + ranges[k][0]) << k;
    EXPECT_EQ(lengths[k], ranges[k][1] - ranges[k][0]) << k;
    // Seeded with 0, unlike the digests, which start from kRbBasis. The 64-bit hash is then folded
    // to 32 bits by XOR of its halves.
    uint64_t h = XXH64(blob.data() + ranges[k][0], ranges[k][1] - ranges[k][0], 0);
    EXPECT_EQ(live.part[k], uint32_t(h ^ (h >> 32))) << k;
  }
  EXPECT_EQ(replay_hash_matches_blob(blob.data(), blob.size(), genesis_rb_bound()), 1);
  EXPECT_EQ(genesis_rb_replay_parts(blob.data(), blob.size() + 1, parts, lengths), 0);

  // Refusals leave the output as it was.
  const ReplayPartitionHashes marks = {{1, 2, 3, 4}};
  // Even one byte under the bound is refused, so a caller has to pass at least genesis_rb_bound().
  for (size_t limit : {size_t(0), size_t(55), genesis_rb_bound() - 1}) {
    ReplayPartitionHashes h = marks;
    EXPECT_EQ(genesis_rb_replay_hashes(&h, limit), 0) << limit;
    EXPECT_TRUE(h == marks) << limit;
  }
  EXPECT_EQ(genesis_rb_replay_hashes(nullptr, genesis_rb_bound()), 0);

  // A machine that moved on no longer matches, and the line names the partition.
  g_ram[0x10] ^= 0xFF;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(replay_hash_matches_blob(blob.data(), blob.size(), genesis_rb_bound()), 0);
  const std::string out = ::testing::internal::GetCapturedStderr();
  // RAM is put back before the check, so a failure here does not spoil the tests that follow.
  g_ram[0x10] ^= 0xFF;
  // Partition 1 is the RAM range, the second row above. Finding the text at position 0 means it
  // must open the output.
  EXPECT_EQ(out.rfind("[rb_selftest] replay-stream part=1 actual=", 0), 0u) << out;
}

TEST_F(RbState, SelfTestPasses) {
  const RbDigest before = rb_test_digest();
  const std::vector<uint8_t> blob = rb_test_save();
  RbLayout l;
  ASSERT_EQ(rb_locate(blob.data(), blob.size(), &l), 1);
  ::testing::internal::CaptureStderr();
  const int failures = genesis_rb_selftest();
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failures, 0) << out;
  const std::string last = "[rb_selftest] PASS (0 failure(s))\n";
  // Without this check a shorter output would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
  EXPECT_NE(out.find("[rb_selftest] replay-stream partitions=4 equal=1 bounded=1 unchanged=1 OK\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("[rb_selftest] truncated framing rejected=1 unchanged=1 OK\n"), std::string::npos);
  EXPECT_NE(out.find("[rb_selftest] exec     len=" + std::to_string(l.length[RB_SEC_EXEC])),
            std::string::npos) << out;
  EXPECT_NE(out.find("skipped (no mutable byte: host addresses or empty)\n"), std::string::npos);
  for (const char* name : {"cpu", "sched", "ram", "machine", "fm", "psg", "input", "game"}) {
    std::string lead = "[rb_selftest] " + std::string(name);
    // The lead "[rb_selftest] " is 14 characters and the name is padded with spaces to 8, so "cpu"
    // is followed by five spaces. The padding has to match the self-test's own columns.
    lead.resize(14 + 8, ' ');
    const size_t at = out.find(lead);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_EQ(line.substr(line.size() - 3), " OK") << line;
  }
  // The match is case-sensitive, so the closing "0 failure(s)" is not counted.
  EXPECT_EQ(rb_test_count(out, " FAIL"), 0u);
  EXPECT_TRUE(rb_test_same(rb_test_digest(), before)) << "the self-test leaves the machine as it found it";
}

TEST(RbPartNames, TableAndOutOfRange) {
  // Parts are finer than sections: the machine section is split into vdp, bus and z80, which is
  // why "machine" is not a part name.
  const char* names[] = {"exec", "cpu", "sched", "ram", "vdp", "bus", "z80", "fm", "psg", "evq", "input", "game"};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_STREQ(genesis_rb_part_name(i), names[i]);
  EXPECT_STREQ(genesis_rb_part_name(12), "?");
  EXPECT_STREQ(genesis_rb_part_name(0xFFFFFFFFu), "?");
  // The fold is an XOR of the two halves: 1 ^ 2 = 3.
  EXPECT_EQ(genesis_rb_fold32(0x0000000100000002ull), 3u);
  EXPECT_EQ(genesis_rb_fold32(0xFFFFFFFF00000000ull), 0xFFFFFFFFu);
  EXPECT_STREQ(genesis_rb_digest_implementation(), "XXH64-v0.8.3");
}

// ---- Negative control: read once per process, so each value runs in a child.

// Run only by RbNegativeControl below, in a child with GENESIS_RB_NEGCTL_SKIP set.
TEST(RbNegativeControlChild, DISABLED_LoadTwice) {
  const char* skip = getenv("GENESIS_RB_NEGCTL_SKIP");
  // The DISABLED_ prefix keeps this test out of ordinary runs; started by hand without the
  // variable, it stops here before the machine starts.
  ASSERT_NE(skip, nullptr);
  ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
  run_to(10);
  const std::vector<uint8_t> blob = rb_test_save();
  const std::vector<uint8_t> saved_ram = rb_test_section(blob, RB_SEC_RAM);
  const M68kCpu saved_cpu = g_cpu;
  run_to(20);
  const std::vector<uint8_t> live_ram(g_ram, g_ram + sizeof g_ram);
  // If RAM had not changed in these ten frames, restored and skipped RAM would look the same and
  // the checks below would prove nothing.
  ASSERT_NE(live_ram, saved_ram);
  // The second load shows that the skip still holds, and lets the parent check that its message is
  // printed only once.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(genesis_rb_load(blob.data(), blob.size()), 1);
    EXPECT_EQ(memcmp(&g_cpu, &saved_cpu, sizeof g_cpu), 0) << "the cpu section is restored";
    const std::vector<uint8_t> ram(g_ram, g_ram + sizeof g_ram);
    // Only "ram" names a section here. With "nothing" the same load has to restore RAM in full,
    // which shows that the skip goes by name and not by the variable merely being set.
    if (std::string(skip) == "ram")
      EXPECT_EQ(ram, live_ram) << "work RAM keeps its live contents";
    else
      EXPECT_EQ(ram, saved_ram);
  }
}

TEST(RbNegativeControl, ChildProcesses) {
  for (const char* value : {"ram", "nothing"}) {
    // On Linux this path is the running test binary itself, so the child runs the same code with a
    // fresh environment reading. Both flags are needed: the filter alone would not run a disabled
    // test.
    ChildResult r = run_child("/proc/self/exe",
                              {"--gtest_also_run_disabled_tests", "--gtest_filter=RbNegativeControlChild.*"},
                              {{"GENESIS_RB_NEGCTL_SKIP", value}});
    EXPECT_EQ(r.exit_code, 0) << value << "\n" << r.output;
    // A filter that matched no test would also exit with 0, so the count of passed tests is
    // checked as well.
    EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
    const std::string line = std::string("[rb_state] NEGATIVE CONTROL: section '") + value + "' is not restored\n";
    // Exactly one line for the two loads in the child, printed even for a value that names no
    // section.
    EXPECT_EQ(rb_test_count(r.output, line), 1u) << value << "\n" << r.output;
  }
}

}  // namespace
