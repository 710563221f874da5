// Game 2's whole-function form on the synthetic game-2 image (the units its
// build generates with --module kd2special): the game fiber restarted at the
// entry runs the program as whole-function code, the interrupts delivered by
// the descriptor's routines, the work-RAM routine and the RTS at $FF0070 run
// by address; the verdict is the step form's. The routine at $000B88 is the
// one the form counts: the program calls it once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/kd2/kd2_internal.h"
#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cpu.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/image_file.h"

namespace {

enum : uint32_t {
  START = 0x000738,
  RAM_RTS_ROUTINE = 0x000B88,
  FRAME_COUNT = 0xFF0000,
  RESULT = 0xFF0020,
  PASS = 0x600D,
  FRAMES = 70,  // past the verdict at the program's frame 60
};

struct FuncRun {
  bool started = false;
  std::string log;
  uint16_t verdict = 0;
  uint32_t frames = 0;
  uint32_t ram_rts_entries = 0;
  uint64_t main_step_instructions = 0;
};

const FuncRun& func_run() {
  static FuncRun r;
  static bool done = false;
  if (done) return r;
  done = true;
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  ::testing::internal::CaptureStderr();
  r.started = image.size() == kd2::ROM_SIZE && e2e_start_image(image.data(), image.size()) == 1;
  if (r.started) {
    glue_restart_game_fiber(START);
    for (uint32_t n = 1; n <= FRAMES; ++n) e2e_run_frame(0);
  }
  r.log = ::testing::internal::GetCapturedStderr();
  r.verdict = e2e_peek16(RESULT);
  r.frames = e2e_peek32(FRAME_COUNT);
  r.ram_rts_entries = g_native_instrument_count;
  r.main_step_instructions = kd2::main_cpu.instructions;
  return r;
}

TEST(Kd2Func, RestartedAtItsEntryTheProgramPassesItsChecks) {
  const FuncRun& r = func_run();
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.log.find("[fiber] restarted game fiber at $000738"), std::string::npos) << r.log;
  EXPECT_EQ(r.main_step_instructions, 0u) << "the step main loop ran";
  EXPECT_EQ(r.verdict, PASS);
  EXPECT_GE(r.frames, FRAMES - 2u);
  EXPECT_EQ(r.log.find("dispatch miss"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("JSR stack mismatch"), std::string::npos) << r.log;
}

TEST(Kd2Func, OnlyTheRoutineAt000B88CountsItsEntries) {
  const FuncRun& r = func_run();
  ASSERT_NE(ferrox_dispatch_lookup(RAM_RTS_ROUTINE), nullptr);
  EXPECT_EQ(r.ram_rts_entries, 1u) << "start calls it once; nothing else counts";
}

}  // namespace
