// The game-2 adapter's entry, retire hook and interrupt runner with the
// synthetic game-2 program on the real machine, in one process: one run with
// English chosen (the record has no spans, so the image stays as it was),
// taken past its verdict; then the retire hook on a stopped CPU, the
// interrupt runner on a hand-pushed frame, and the glyph traces, each on that
// run's machine. The failures that end a run are death tests of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "games/common/step_adapter.h"
#include "games/features/language_options.h"
#include "games/kd2/kd2_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/generated/step_modules.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/hand_frame.h"
#include "tests/support/image_file.h"

namespace {

enum : uint32_t {
  FRAME_COUNT = 0xFF0000,
  VERSION_BYTE = 0xFF000E,  // word: PAD_STATE, then the byte read at $A10001
  TRAP_COUNT = 0xFF0018,
  RESULT = 0xFF0020,
  OVERLAY = 0xFFE294,
  PASS = 0x600D,
  VERDICT_FRAMES = 62,
};

bool start(void) {
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  return image.size() == kd2::ROM_SIZE && e2e_start_image(image.data(), image.size()) == 1;
}

// The row the ROM module holds at pc.
const StepOperation* rom_row(uint32_t pc) {
  for (uint64_t i = 0; i < kd2step_module.row_count; ++i)
    if (kd2step_module.rows[i].pc == pc) return &kd2step_module.rows[i];
  return nullptr;
}

// ---- Failures that end the run (each in a child of its own, run first) ------

// A word poked into the work-RAM routine, which the main loop calls each
// frame: its rows no longer match memory, and neither does anything else.
TEST(Kd2RunDeathTest, APokedWorkRamWordEndsTheRun) {
  EXPECT_DEATH(
      {
        if (!start()) return;
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
        e2e_poke16(OVERLAY, 0x4E71);  // NOP where the routine's MOVEQ was
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
      },
      "\\[AOT\\] missing/invalid operation PC=\\$FFE294 opcode=\\$4E71 result=1\n"
      "native main program miss at \\$FFE294");
}

TEST(Kd2RunDeathTest, AFrameThatDoesNotHoldTheInterruptedPcIsRefused) {
  EXPECT_DEATH(
      {
        if (!start()) return;
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
        setenv("VASK_IRQ_VERIFY", "1", 1);
        glue_retire_start();  // the start routine's read of the switch
        HandFrame f(0x2000, 0x000200, kd2::START_PC, 6);
        kd2::vint();
      },
      "\\[AOT-IRQ\\] INVALID level=6 sp=\\$FF[0-9A-F]{4} saved_pc=\\$000200 interrupted_pc=\\$000738 sr=2600 "
      "saved_sr=2000\n");
}

// A handler that sleeps in STOP never reaches its RTE.
TEST(Kd2RunDeathTest, AHandlerThatNeverReturnsHitsTheGuard) {
  EXPECT_DEATH(
      {
        if (!start()) return;
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
        HandFrame f(0x2000, kd2::START_PC, kd2::START_PC, 6);
        glue_retire_interrupt(0x000200, 6, kd2::retire, &kd2::main_cpu);
      },
      "\\[AOT\\] IRQ instruction guard level=6 PC=\\$00020C opcode=\\$60FA SP=\\$FF[0-9A-F]{4} "
      "frame_sp=\\$FF[0-9A-F]{4} SR=\\$2700 frame_sr=\\$2000 frame_pc=\\$000738\n");
}

TEST(Kd2RunDeathTest, TheSelfTestInterruptsTheFirstInstruction) {
  EXPECT_EXIT(run_irq_selftest_first_frame(start, [] { e2e_run_frame(0); }), ::testing::ExitedWithCode(0),
              VASK_IRQ_SELFTEST_PASS);
}

// After a fiber restart no step main loop owns the interrupts: the core
// delivers them natively on the layout's scratch stack, without a frame. The
// verify check knows that case and lets the handlers run; a frame check would
// read whatever lies above the scratch top.
TEST(Kd2RunDeathTest, VerifyLetsScratchStackHandlersRunAfterARestart) {
  EXPECT_EXIT(
      {
        if (!start()) _exit(2);
        for (int n = 0; n < 3; ++n) e2e_run_frame(0);
        setenv("VASK_IRQ_VERIFY", "1", 1);
        glue_retire_start();
        glue_restart_game_fiber(kd2::START_PC);
        const uint32_t frames = e2e_peek32(FRAME_COUNT);
        for (int n = 0; n < 5; ++n) e2e_run_frame(0);
        _exit(e2e_peek32(FRAME_COUNT) >= frames + 4 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "\\[AOT-IRQ\\] PASS level=6 scratch stack, no frame \\(outside an instruction boundary\\)\n");
}

// ---- One run with English chosen ------------------------------------------------

struct Run {
  bool started = false;
  std::string startup_lines;
  bool rom_unchanged = false;
  uint16_t verdict = 0;
  uint8_t version_read = 0xFF;
};
Run s_run;

class Kd2Run : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (s_run.started) return;
    s_run.started = true;
    ASSERT_EQ(vask_language_english(), 1) << "English is the choice until the language file says otherwise";
    ::testing::internal::CaptureStderr();
    const bool ok = start();
    if (ok) e2e_run_frame(0);  // the entry runs in the first chunk
    s_run.startup_lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
    s_run.rom_unchanged = memcmp(g_rom, image.data(), image.size()) == 0;
    for (uint64_t n = 2; n <= VERDICT_FRAMES; ++n) e2e_run_frame(e2e_pad_script(n));
    s_run.verdict = e2e_peek16(RESULT);
    s_run.version_read = uint8_t(e2e_peek16(VERSION_BYTE));
  }
};

TEST_F(Kd2Run, EnglishChosenWithoutSpansRunsTheImageAsItWas) {
  EXPECT_NE(s_run.startup_lines.find("[language] Japanese original (translation remains partial)\n"),
            std::string::npos)
      << s_run.startup_lines;
  EXPECT_EQ(s_run.startup_lines.find("Language target CRC failed"), std::string::npos) << s_run.startup_lines;
  EXPECT_EQ(vask_language_english(), 0) << "the image's own language became the choice";
  EXPECT_TRUE(s_run.rom_unchanged);
  EXPECT_EQ(s_run.verdict, PASS) << std::hex << s_run.verdict;
  EXPECT_EQ(e2e_peek32(TRAP_COUNT), e2e_peek32(FRAME_COUNT));
}

TEST_F(Kd2Run, TheConsoleIsDomesticNtsc) {
  EXPECT_EQ(s_run.version_read, 0x00);
  EXPECT_EQ(g_machine.bus_io.version, 0x00);
}

// Between frames the program sleeps in STOP with nothing latched.
TEST_F(Kd2Run, AStoppedCpuRetiresAtFourCyclesUntilALevelIsLatched) {
  StepCpu& cpu = kd2::main_cpu;
  ASSERT_EQ(cpu.stopped, 1);
  ASSERT_EQ(cpu.jump, nullptr);
  ASSERT_EQ(genesis_native_pending_interrupt(), 0);
  const uint32_t pc = g_cpu.pc;
  const uint32_t a7 = g_cpu.a[7];
  const uint16_t sr = g_cpu.sr;
  const uint64_t instructions = cpu.instructions;
  for (int n = 0; n < 3; ++n) {
    uint32_t cycles = 0;
    // Nothing watches the PC after the STOP: the main loop may sleep there.
    ASSERT_EQ(kd2::retire(&cpu, &cycles), GENESIS_RETIRE_IDLE);
    EXPECT_EQ(cycles, 4u);
    EXPECT_EQ(g_cpu.pc, pc);
  }
  EXPECT_EQ(cpu.instructions, instructions);

  glue_own_interrupt(6, &g_machine.vdp);
  ASSERT_EQ(genesis_native_pending_interrupt(), 6);
  const StepOperation* first = rom_row(kd2::VINT_HANDLER);
  ASSERT_NE(first, nullptr);
  uint32_t cycles = 0;
  ASSERT_EQ(kd2::retire(&cpu, &cycles), 1);
  EXPECT_EQ(cycles, 44u + (first->cycles & 0xFFFF));
  EXPECT_EQ(g_cpu.pc, kd2::VINT_HANDLER + 2u * first->word_count);
  EXPECT_EQ(cpu.stopped, 0);
  EXPECT_EQ(genesis_native_pending_interrupt(), 0);
  EXPECT_EQ(g_cpu.a[7], a7 - 6);
  EXPECT_EQ(glue_peek16(g_cpu.a[7]), sr);
  EXPECT_EQ(glue_peek32(g_cpu.a[7] + 2), pc);
  EXPECT_EQ((g_cpu.sr >> 8) & 7, 6);
}

// The vertical handler takes a TRAP whose RTE runs below the frame; only the
// RTE at the frame ends the runner. The verify check passes, and says so once;
// the switch counts as the start routine read it, not as it is when the
// runner runs.
TEST_F(Kd2Run, VintReturnsOnlyAtTheOuterRte) {
  setenv("VASK_IRQ_VERIFY", "1", 1);
  ::testing::internal::CaptureStderr();
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    if (call == 1) {
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "set after the start: not read";
      glue_retire_start();
      ::testing::internal::CaptureStderr();
    }
    const uint32_t frames = e2e_peek32(FRAME_COUNT);
    const uint32_t traps = e2e_peek32(TRAP_COUNT);
    const uint64_t executed = g_native_insn_count;
    HandFrame f(0x2000, kd2::START_PC, kd2::START_PC, 6);
    kd2::vint();
    EXPECT_EQ(g_cpu.pc, kd2::START_PC);
    EXPECT_EQ(g_cpu.a[7], f.frame + 6);
    EXPECT_EQ(g_cpu.sr, 0x2000);
    EXPECT_EQ(e2e_peek32(FRAME_COUNT), frames + 1);
    EXPECT_EQ(e2e_peek32(TRAP_COUNT), traps + 1);
    // ADDQ, TRAP, the trap's ADDQ and RTE, CLR, MOVE, MOVE, RTE.
    EXPECT_EQ(g_native_insn_count - executed, 8u);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[AOT-IRQ] PASS level=6 real exception frame\n");
  unsetenv("VASK_IRQ_VERIFY");
  glue_retire_start();
}

struct GlyphCase {
  const char* name;
  uint32_t pc;
  uint32_t a1;
  bool dump;            // a "[glyph-ram]" line follows
  uint32_t dump_words;  // its words
};

// In order: each row's block is compared with the last dumped one.
const GlyphCase kGlyphCases[] = {
    {"SecondRoutineFromRom", 0x05B278, 0x00070000, false, 0},
    {"FromRom", 0x05B174, 0x00070002, false, 0},
    {"WorkRamNearItsEnd", 0x05B174, 0x00FFFF00, true, 128},
    {"SameBlockAgain", 0x05B174, 0x00FFFF10, false, 0},
    {"WorkRamAtMost200Words", 0x05B174, 0x00FF0100, true, 200},
    {"LastWordOfWorkRam", 0x05B174, 0x00FFFFFE, true, 1},
    {"SecondRoutineDumpsNothing", 0x05B278, 0x00FF4000, false, 0},
    {"MirrorBelowWorkRam", 0x05B174, 0x00C00100, false, 0},
};

std::string hex(uint32_t v, int digits) {
  char text[16];
  snprintf(text, sizeof text, "%0*X", digits, v);
  return text;
}

uint32_t ram16(uint32_t address) { return (uint32_t(g_ram[address & 0xFFFF]) << 8) | g_ram[(address + 1) & 0xFFFF]; }

// The glyph routines' traces, with the instruction at each PC run on a
// private CPU (the image holds plain rows there).
TEST_F(Kd2Run, GlyphTraces) {
  setenv("VASK_TRACE_GLYPH", "1", 1);
  const M68kCpu saved = g_cpu;
  StepCpu cpu;
  m68k_step_init(&cpu, &kd2::bus, nullptr);
  for (const GlyphCase& c : kGlyphCases) {
    SCOPED_TRACE(c.name);
    g_cpu = saved;
    g_cpu.pc = c.pc;
    g_cpu.a[0] = 0x12345678;
    g_cpu.a[1] = c.a1;
    g_cpu.a[6] = 0xFF0200;
    glue_poke16(0xFF020C, 0x0040);  // width 16
    const uint32_t a1 = c.a1 & 0xFFFFFF;
    const uint32_t word =
        (c.a1 & 0xC00000) ? ram16(a1) : (uint32_t(g_rom[a1]) << 8) | g_rom[a1 + 1];
    std::string want = std::string(c.pc == 0x05B174 ? "[glyph]" : "[glyph2]") + " a1=" + hex(a1, 6) +
                       " word=" + hex(word, 4) + " width=16 a0=12345678\n";
    if (c.dump) {
      want += "[glyph-ram] a1=" + hex(a1, 6) + " words:";
      for (uint32_t i = 0; i < c.dump_words; ++i) want += " " + hex(ram16(a1 + 2 * i), 4);
      want += "\n";
    }
    ::testing::internal::CaptureStderr();
    uint32_t cycles = 0;
    const int retired = kd2::retire(&cpu, &cycles);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), want);
    EXPECT_EQ(retired, 1);
  }
  g_cpu = saved;
  unsetenv("VASK_TRACE_GLYPH");
}

}  // namespace
