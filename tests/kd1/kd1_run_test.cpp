// The game-1 adapter's entry, retire hook and interrupts with the synthetic
// game-1 program on the real machine, in one process: one run taken past its
// verdict, then the retire hook on a stopped CPU and the interrupt routines on
// a hand-pushed frame, on that run's machine. What ends a run is a death test
// of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "games/kd1/kd1_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/generated/step_modules.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/hand_frame.h"
#include "tests/support/image_file.h"

namespace {

enum : uint32_t {
  FRAME_COUNT = 0xFF0000,
  LINE_COUNT = 0xFF0004,
  VERSION_BYTE = 0xFF000C,  // word: the byte read at $A10001, then PAD_STATE
  FORWARD_RESULT = 0xFF000E,
  FAIL_CODE = 0xFF0010,
  RAM_JUMP = 0xFF0012,
  OBSERVED_CALLS = 0xFF0014,
  RESULT = 0xFF0020,
  LZ_TARGET = 0xFF0100,
  PASS = 0x600D,
  VERDICT_FRAMES = 62,
};

bool start(void) {
  const std::vector<uint8_t> image = read_image_file(VASK_KD1_SYNTH_IMAGE);
  return image.size() == kd1::ROM_SIZE && e2e_start_image(image.data(), image.size()) == 1;
}

const StepOperation* row_at(const StepModule& module, uint32_t pc) {
  for (uint64_t i = 0; i < module.row_count; ++i)
    if (module.rows[i].pc == pc) return &module.rows[i];
  return nullptr;
}

// ---- What ends a run (each in a child of its own, run first) ----------------

// The main loop calls the routine it copied to work RAM: neither module has
// rows there.
TEST(Kd1RunDeathTest, TheWorkRamJumpEndsTheRun) {
  EXPECT_DEATH(
      {
        if (!start()) return;
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
        e2e_poke16(RAM_JUMP, 1);
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
      },
      "\\[AOT\\] missing/invalid operation PC=\\$FF8000 opcode=\\$5240 result=1\n"
      "native main program miss at \\$FF8000");
}

// A failed check makes the verdict jump into work RAM (what the process
// tests rely on): a failure code noted before frame 60 ends the run there.
TEST(Kd1RunDeathTest, AFailedVerdictEndsTheRun) {
  EXPECT_DEATH(
      {
        if (!start()) return;
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
        e2e_poke16(FAIL_CODE, 0xBA01);
        for (uint32_t n = 3; n < VERDICT_FRAMES; ++n) e2e_run_frame(0);
      },
      "\\[AOT\\] missing/invalid operation PC=\\$FF8100 opcode=\\$0000 result=1\n");
}

TEST(Kd1RunDeathTest, TheSelfTestInterruptsTheFirstInstruction) {
  EXPECT_EXIT(run_irq_selftest_first_frame(start, [] { e2e_run_frame(0); }), ::testing::ExitedWithCode(0),
              VASK_IRQ_SELFTEST_PASS);
}

// ---- One run ------------------------------------------------------------------

struct Run {
  bool started = false;
  std::string startup_lines;
  bool rom_unchanged = false;
  uint16_t verdict = 0;
};
Run s_run;

class Kd1Run : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (s_run.started) return;
    s_run.started = true;
    ::testing::internal::CaptureStderr();
    const bool ok = start();
    if (ok) e2e_run_frame(0);  // the entry runs in the first chunk
    s_run.startup_lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    const std::vector<uint8_t> image = read_image_file(VASK_KD1_SYNTH_IMAGE);
    s_run.rom_unchanged = memcmp(g_rom, image.data(), image.size()) == 0;
    for (uint64_t n = 2; n <= VERDICT_FRAMES; ++n) e2e_run_frame(e2e_pad_script(n));
    s_run.verdict = e2e_peek16(RESULT);
  }
};

// No spans: no patch is tried, nothing about it is printed, and the
// translated image runs as it was, in its own language.
TEST_F(Kd1Run, TheImageRunsAsItWasAndPasses) {
  EXPECT_NE(s_run.startup_lines.find("[language] Japanese original (translation remains partial)\n"),
            std::string::npos)
      << s_run.startup_lines;
  EXPECT_EQ(s_run.startup_lines.find("Language target CRC failed"), std::string::npos) << s_run.startup_lines;
  EXPECT_TRUE(s_run.rom_unchanged);
  EXPECT_EQ(s_run.verdict, PASS) << std::hex << s_run.verdict;
  EXPECT_EQ(e2e_peek16(FORWARD_RESULT), (1 + 0x100) * 2);
  EXPECT_GT(e2e_peek32(OBSERVED_CALLS), 7u * 50);
  const char copied[] = "VASKORIN SYNTHETIC LZ 24";
  for (uint32_t i = 0; i < 24; i += 2)
    EXPECT_EQ(e2e_peek16(LZ_TARGET + i), uint16_t((copied[i] << 8) | copied[i + 1])) << i;
}

TEST_F(Kd1Run, TheConsoleIsDomesticNtsc) {
  EXPECT_EQ(e2e_peek16(VERSION_BYTE) >> 8, 0x00);
  EXPECT_EQ(g_machine.bus_io.version, 0x00);
}

// Between frames the program sleeps in STOP with nothing latched; a latched
// vertical interrupt is taken as a real exception and its handler's first
// instruction runs in the same call.
TEST_F(Kd1Run, AStoppedCpuRetiresAtFourCyclesUntilALevelIsLatched) {
  StepCpu& cpu = kd1::main_cpu;
  ASSERT_EQ(cpu.stopped, 1);
  ASSERT_EQ(genesis_native_pending_interrupt(), 0);
  const uint32_t pc = g_cpu.pc;
  const uint32_t a7 = g_cpu.a[7];
  const uint16_t sr = g_cpu.sr;
  const uint64_t instructions = cpu.instructions;
  for (int n = 0; n < 3; ++n) {
    uint32_t cycles = 0;
    // Nothing watches the PC after the STOP: the main loop may sleep there.
    ASSERT_EQ(kd1::retire(&cpu, &cycles), GENESIS_RETIRE_IDLE);
    EXPECT_EQ(cycles, 4u);
    EXPECT_EQ(g_cpu.pc, pc);
  }
  EXPECT_EQ(cpu.instructions, instructions);

  glue_own_interrupt(6, &g_machine.vdp);
  ASSERT_EQ(genesis_native_pending_interrupt(), 6);
  const StepOperation* first = row_at(kd1step_module, kd1::VINT_HANDLER);
  ASSERT_NE(first, nullptr);
  uint32_t cycles = 0;
  ASSERT_EQ(kd1::retire(&cpu, &cycles), 1);
  EXPECT_EQ(cycles, 44u + (first->cycles & 0xFFFF));
  EXPECT_EQ(g_cpu.pc, kd1::VINT_HANDLER + 2u * first->word_count);
  EXPECT_EQ(cpu.stopped, 0);
  EXPECT_EQ(g_cpu.a[7], a7 - 6);
  EXPECT_EQ(glue_peek16(g_cpu.a[7]), sr);
  EXPECT_EQ(glue_peek32(g_cpu.a[7] + 2), pc);
  EXPECT_EQ((g_cpu.sr >> 8) & 7, 6);
}

struct IrqCase {
  const char* name;
  void (*routine)(void);
  uint32_t level;
  uint32_t counter;
};

// vint and hint run the game's handlers through retire and return at their
// RTE, restoring the interrupted state.
TEST_F(Kd1Run, VintAndHintRunTheirHandlers) {
  const IrqCase cases[] = {{"vint", kd1::vint, 6, FRAME_COUNT}, {"hint", kd1::hint, 4, LINE_COUNT}};
  for (const IrqCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t count = e2e_peek32(c.counter);
    HandFrame f(0x2000, 0x0004E0, 0x0004E0, c.level);
    c.routine();
    EXPECT_EQ(g_cpu.pc, 0x0004E0u);
    EXPECT_EQ(g_cpu.a[7], f.frame + 6);
    EXPECT_EQ(g_cpu.sr, 0x2000);
    EXPECT_EQ(e2e_peek32(c.counter), count + 1);
  }
}

}  // namespace
