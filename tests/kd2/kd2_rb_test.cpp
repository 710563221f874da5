// Game 2's "game" section of the machine-state blob: the main step CPU's
// fields outside its register block, byte for byte and with its refusals; a
// blob whose game section has the wrong length refused whole; and, once game
// 2's entry and retire hook fill the descriptor, the synthetic program's STOP
// sleep carried across a blob (skipped until then); the rollback probe's
// rewind test, which game 2 (rewind off) fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/kd2/kd2_internal.h"
#include "runtime/host/game_spec.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/image_file.h"
#include "tests/state/rb_probe_loop.h"
#include "tests/state/rb_test_util.h"
#include "tests/support/child_process.h"

namespace {

using kd2::main_cpu;

uint64_t get_u64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

TEST(Kd2RbSection, MainCpuFieldsOutsideTheRegisterBlock) {
  const StepCpu keep = main_cpu;
  int marker = 0;
  main_cpu.ssp = 0x00FFF000;
  main_cpu.stopped = 1;
  main_cpu.irq_level = 6;
  main_cpu.instructions = 0x123456789ull;
  main_cpu.cycles = 0xABCDEF0123ull;
  main_cpu.user = &marker;
  ASSERT_EQ(g_game_spec.rb_save(nullptr, 0), 24u);
  uint8_t b[32] = {};
  EXPECT_EQ(g_game_spec.rb_save(b, 23), 0u);
  ASSERT_EQ(g_game_spec.rb_save(b, sizeof b), 24u);
  const uint8_t head[8] = {0x00, 0xF0, 0xFF, 0x00, 1, 6, 0, 0};
  EXPECT_EQ(memcmp(b, head, 8), 0);
  EXPECT_EQ(get_u64(b + 8), 0x123456789ull);
  EXPECT_EQ(get_u64(b + 16), 0xABCDEF0123ull);

  memset(&main_cpu, 0, sizeof main_cpu);
  ASSERT_EQ(g_game_spec.rb_load(b, 24), 1);
  EXPECT_EQ(main_cpu.ssp, 0x00FFF000u);
  EXPECT_EQ(main_cpu.stopped, 1);
  EXPECT_EQ(main_cpu.irq_level, 6);
  EXPECT_EQ(main_cpu.instructions, 0x123456789ull);
  EXPECT_EQ(main_cpu.cycles, 0xABCDEF0123ull);
  EXPECT_EQ(main_cpu.user, nullptr) << "host fields are not stored";

  struct Refusal {
    const char* what;
    size_t offset;
    uint8_t value;
    size_t length;
  };
  const Refusal refusals[] = {
      {"stopped 2", 4, 2, 24}, {"level 8", 5, 8, 24},  {"padding", 6, 1, 24}, {"padding", 7, 0x80, 24},
      {"23 bytes", 0, 0, 23},  {"25 bytes", 0, 0, 25}, {"empty", 0, 0, 0},
  };
  const StepCpu loaded = main_cpu;
  for (const Refusal& r : refusals) {
    uint8_t bad[32];
    memcpy(bad, b, sizeof bad);
    if (r.offset) bad[r.offset] = r.value;
    EXPECT_EQ(g_game_spec.rb_load(bad, r.length), 0) << r.what;
    EXPECT_EQ(memcmp(&main_cpu, &loaded, sizeof main_cpu), 0) << r.what;
  }
  EXPECT_EQ(g_game_spec.rb_load(nullptr, 24), 0);
  main_cpu = keep;
}

class Kd2Blob : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(e2e_start_image(image.data(), image.size()), 1);
  }
  static uint64_t s_frame;
  static void run_frames(int n) {
    for (int i = 0; i < n; ++i) {
      e2e_run_frame(0);
      ++s_frame;
    }
  }
};
uint64_t Kd2Blob::s_frame;

// Game 2 fills the game section: a blob whose game section has another length
// (a build without the entries writes it empty) is refused, with the machine
// as it was, on the running program.
TEST_F(Kd2Blob, GameSectionOfAnotherLengthIsRefused) {
  run_frames(30);
  const std::vector<uint8_t> blob = rb_test_save();
  ASSERT_EQ(rb_test_section(blob, RB_SEC_GAME).size(), 24u);
  const RbDigest digest = rb_test_digest();
  const StepCpu cpu = main_cpu;
  for (size_t length : {size_t(4), size_t(0)}) {
    const std::vector<uint8_t> v = rb_test_with_section(blob, RB_SEC_GAME, std::vector<uint8_t>(length, 0));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(genesis_rb_load(v.data(), v.size()), 0) << length;
    const std::string out = ::testing::internal::GetCapturedStderr();
    const std::string line = "[rb_state] load: section game rejected (" + std::to_string(length) + " bytes)\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_TRUE(rb_test_same(rb_test_digest(), digest)) << length;
    EXPECT_EQ(memcmp(&main_cpu, &cpu, sizeof cpu), 0) << length;
  }
  ASSERT_EQ(genesis_rb_load(blob.data(), blob.size()), 1);
}

// The synthetic program sleeps in STOP between its interrupts. A blob taken
// asleep, loaded while the CPU runs, must resume asleep: the same frames follow.
TEST_F(Kd2Blob, StopSleepSurvivesTheBlob) {
  for (int i = 0; i < 120 && !main_cpu.stopped; ++i) run_frames(1);
  ASSERT_EQ(main_cpu.stopped, 1) << "the main loop sleeps in STOP at a frame's end";
  const std::vector<uint8_t> blob = rb_test_save();
  run_frames(30);
  const E2eHashes straight = e2e_hashes();
  const RbDigest digest = rb_test_digest();

  main_cpu.stopped = 0;  // as if the blob arrived while the CPU runs
  ASSERT_EQ(genesis_rb_load(blob.data(), blob.size()), 1);
  EXPECT_EQ(main_cpu.stopped, 1);
  run_frames(30);
  const E2eHashes again = e2e_hashes();
  EXPECT_EQ(again.frame, straight.frame);
  EXPECT_EQ(again.ram, straight.ram);
  EXPECT_EQ(again.sound, straight.sound);
  EXPECT_TRUE(rb_test_same(rb_test_digest(), digest));
}

// ---- The probe's rewind test: the settings are read once, so in a child ----

// Run only by Kd2RbProbe below: the synthetic program in a test loop that
// calls the probe around the simulation step as the runner's frame loop does.
TEST(Kd2RbProbeChild, DISABLED_Loop) {
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  ASSERT_EQ(e2e_start_image(image.data(), image.size()), 1);
  for (int n = 0; n < 200; ++n) ASSERT_EQ(rb_probe_loop_frame(0), 1u) << n;
}

// Game 2 keeps no rewind history: the view does not open, and the automatic
// test ends the process with its failure line and status.
TEST(Kd2RbProbe, RewindTestFailsToOpen) {
  const ChildResult r =
      run_child("/proc/self/exe", {"--gtest_also_run_disabled_tests", "--gtest_filter=Kd2RbProbeChild.*"},
                {{"GENESIS_RB_PROBE", "60"}, {"GENESIS_RB_REWIND_TEST", "100"}});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string line = "rb_probe: rewind test open FAIL\n";
  ASSERT_GE(r.output.size(), line.size()) << r.output;
  EXPECT_EQ(r.output.substr(r.output.size() - line.size()), line) << r.output;
  EXPECT_NE(r.output.find("rb_probe: pass=1 tick=60 depth=8 OK\n"), std::string::npos) << r.output;
}

}  // namespace
