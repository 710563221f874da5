// Per-frame logs, interrupt-poll and SR-write yields, deferred interrupts, the
// state-boundary queries and the game fiber's stack-depth notes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/cpu/glue_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"
#include "tests/cpu/glue_fake.h"

namespace {

class GlueFrame : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gt::start(), 1); }
  void TearDown() override { gt::stop(); }
};

// ---- Frame log ------------------------------------------------------------------

std::string frame_log_path(void) { return ::testing::TempDir() + "glue_frame_log.txt"; }

class GlueFrameDeathTest : public GlueFrame {};

// Every field from its own address: a field read from another one's shows.
void write_frame_log_child(void) {
  setenv("GENESIS_FRAME_LOG", frame_log_path().c_str(), 1);
  const uint8_t counter[] = {0x12, 0x34, 0x56, 0x78};
  memcpy(g_ram + (gt::kFrameCounter & 0xFFFF), counter, 4);
  g_ram[gt::kGameMode & 0xFFFF] = 0x0C;
  g_ram[gt::kVblankFlag & 0xFFFF] = 0x5A;
  g_ram[gt::kFirstObject & 0xFFFF] = 0x9E;
  g_ram[(gt::kFirstObject + 1) & 0xFFFF] = 0x21;
  g_ram[0xF628] = 0xAB;
  g_ram[0xF629] = 0xCD;
  g_ram[0xF700] = 0x01;
  g_ram[0xF701] = 0x02;
  g_ram[0xF680] = 0x03;
  g_ram[0xF681] = 0x04;
  for (int i = 0; i < 10005; ++i) glue_service_vblank();
  exit(g_frame_count == 10005 ? 0 : 1);
}

TEST_F(GlueFrameDeathTest, FrameLogStopsAfterFrame9999) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::remove(frame_log_path().c_str());
  // The variable is read once per process: write the log in a child.
  EXPECT_EXIT(write_frame_log_child(), ::testing::ExitedWithCode(0), "");
  std::ifstream in(frame_log_path());
  std::string line, first, last;
  int lines = 0;
  while (std::getline(in, line)) {
    if (lines == 0) first = line;
    last = line;
    ++lines;
  }
  EXPECT_EQ(lines, 10000);
  EXPECT_EQ(first, "F000 mode=0C vbl=5A cnt=ABCD scrl=0102 plc=0304 fcnt=12345678 obj0=9E/21");
  EXPECT_EQ(last, "F9999 mode=0C vbl=5A cnt=ABCD scrl=0102 plc=0304 fcnt=12345678 obj0=9E/21");
  std::remove(frame_log_path().c_str());
}

void empty_frame_log_child(void) {
  setenv("GENESIS_FRAME_LOG", "", 1);
  glue_service_vblank();
  setenv("GENESIS_FRAME_LOG", frame_log_path().c_str(), 1);  // read once: too late
  glue_service_vblank();
  exit(0);
}

TEST_F(GlueFrameDeathTest, EmptyFrameLogOpensNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::remove(frame_log_path().c_str());
  // Nothing but the start-up lines of the fixture (evidence files, game fiber):
  // no attempt to open a file.
  EXPECT_EXIT(empty_frame_log_child(), ::testing::ExitedWithCode(0),
              "^\\[evidence\\] build [^\n]*\n\\[fiber\\] game stack [0-9]+ bytes[^\n]*\n$");
  EXPECT_FALSE(std::ifstream(frame_log_path()).good());
}

// ---- Forced interpreter ----------------------------------------------------------

// Both switches are read once per process: run the game in a child. The wait
// routine returns to an ILLEGAL, which the interpreter does not carry out.
void forced_interpreter_child(void) {
  setenv("GENESIS_FORCE_INTERP", "1", 1);
  setenv("GENESIS_COSIM_WAITVBL_PC", "200", 1);  // the test ROM's reset PC
  const uint8_t ret[] = {0x00, 0x00, 0x03, 0x00};  // the wait routine's return address
  memcpy(g_ram + 0xFE00, ret, 4);                  // at the reset SP
  g_rom[0x300] = 0x4A;
  g_rom[0x301] = 0xFC;
  glue_run_game_chunk(488);
  int ok = glue_yield_site() == YIELD_VBLANK && g_cpu.sr == 0x2300 && g_cpu.pc == 0x000200;
  glue_own_interrupt(6, &g_machine.vdp);
  glue_run_game_chunk(488);
  ok = ok && glue_yield_site() == YIELD_PARKED && g_cpu.pc == 0x000300 && g_cpu.a[7] == 0x00FFFE04;
  exit(ok ? 0 : 1);
}

TEST_F(GlueFrameDeathTest, ForcedInterpreterStartsAtTheResetPcAndParksOnAHalt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(forced_interpreter_child(), ::testing::ExitedWithCode(0),
              "\\[FORCE_INTERP\\] driving from reset PC \\$000200\n(.|\n)*"
              "\\[FORCE_INTERP\\] HALT st=1 at PC=\\$000300 op=\\$4AFC \xE2\x80\x94 parking "
              "\\(unimplemented instruction: complete the interpreter\\)\n");
}

// An interrupt handler the interpreter cannot run is reported, once per
// address however often it is delivered. The child counts the lines it wrote
// and exits with that count.
void handler_report_child(void) {
  setenv("GENESIS_FORCE_INTERP", "1", 1);
  FILE* log = tmpfile();
  if (!log || dup2(fileno(log), 2) < 0) exit(100);
  const uint8_t code[] = {0x46, 0xFC, 0x23, 0x00, 0x60, 0xFE};  // MOVE #$2300,SR; BRA.S *
  memcpy(g_rom + 0x200, code, sizeof code);
  glue_run_game_chunk(488);  // the game stands in its loop with the mask at 3
  // Level 6's vector is 0: the handler at $000000 starts with the word $00FF.
  for (int i = 0; i < 3; ++i) glue_own_interrupt(6, &g_machine.vdp);
  fflush(stderr);
  rewind(log);
  char line[256];
  int count = 0;
  while (fgets(line, sizeof line, log))
    if (strcmp(line, "[FORCE_INTERP] interrupt handler $000000 st=1 at PC=$000000 op=$00FF\n") == 0) count++;
  exit(count);
}

TEST_F(GlueFrameDeathTest, AHandlerTheInterpreterCannotRunIsReportedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(handler_report_child(), ::testing::ExitedWithCode(1), "");
}

// ---- Vertical-blank wait: yield log and deferred interrupts ---------------------

int s_wakes;
uint32_t s_wait_a7 = 0xFFFFFF00;
M68kCpu s_woke;  // registers as the last wait returned
void waiting_loop(void) {
  g_cpu.sr = 0x2300;
  g_cpu.a[7] = s_wait_a7;
  for (;;) {
    glue_yield_for_vblank();
    s_woke = g_cpu;
    s_wakes += 1;
  }
}

TEST_F(GlueFrame, VblankWaitWritesTheYieldLogAndClampsA7) {
  s_wakes = 0;
  gt::entry = waiting_loop;
  FILE* log = tmpfile();
  g_yield_log_file = log;
  g_cycle_accumulator = 5;
  const uint8_t counter[] = {0x00, 0x01, 0x02, 0x03};
  memcpy(g_ram + (gt::kFrameCounter & 0xFFFF), counter, 4);
  g_ram[gt::kVblankFlag & 0xFFFF] = 0x2A;
  glue_run_game_chunk(488);
  g_yield_log_file = nullptr;
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK);
  rewind(log);
  char text[64] = {};
  ASSERT_NE(fgets(text, sizeof text, log), nullptr);
  // Frame, accumulator, then the long and byte at the layout's addresses.
  EXPECT_STREQ(text, "0 5 66051 42\n");
  fclose(log);
}

// A vertical interrupt delivered natively inside an instruction scope while
// the game waits: at the game's next wait its own flag byte says whether the
// frame it waits for has come already. 0 ends that wait at once (clearing the
// accumulator in pacing mode "fiber"); a set flag or a requested state
// boundary waits as usual.
uint8_t s_flag_after_vint;
uint32_t s_accumulator_after_wait;
void scoped_waiting_loop(void) {
  s_native_pc_scope = 1;  // between two instructions of an interruptible routine
  g_cpu.sr = 0x2300;
  g_cpu.a[7] = 0xFFFF00;
  for (;;) {
    glue_yield_for_vblank();
    s_accumulator_after_wait = g_cycle_accumulator;
    s_wakes += 1;
    g_cycle_accumulator = 777;
  }
}

TEST_F(GlueFrame, VblankWaitEndsAtOnceWhenAFinishedVintClearedTheFlag) {
  const struct {
    const char* what;
    uint8_t flag;
    uint32_t pacing;
    int boundary;
    int wakes;                 // after the chunk that follows the interrupt
    uint32_t accumulator;      // as the second wait left it
  } kCases[] = {
      {"flag 0, pacing fiber: over at once", 0, 0, 0, 2, 0},
      {"flag 0, other pacing: over at once, accumulator kept", 0, 1, 0, 2, 777},
      {"flag set: waits a frame", 1, 0, 0, 1, 0},
      {"state boundary requested: waits a frame", 0, 0, 1, 1, 0},
  };
  for (const auto& c : kCases) {
    gt::stop();
    ASSERT_EQ(gt::start(), 1);
    s_wakes = 0;
    s_flag_after_vint = c.flag;
    g_pacing_mode = c.pacing;
    gt::entry = scoped_waiting_loop;
    gt::vint = [] { g_ram[gt::kVblankFlag & 0xFFFF] = s_flag_after_vint; };
    glue_state_boundary_request(c.boundary);
    glue_run_game_chunk(488);
    ASSERT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK) << c.what;
    glue_own_interrupt(6, &g_machine.vdp);  // mask 3: delivered natively, in the scope
    ASSERT_EQ(s_native_vblank_completed, 1u) << c.what;
    glue_run_game_chunk(488);
    EXPECT_EQ(s_wakes, c.wakes) << c.what;
    EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK) << c.what;  // the next wait yields
    if (c.wakes == 2) {
      EXPECT_EQ(s_accumulator_after_wait, c.accumulator) << c.what;
    }
    EXPECT_EQ(s_native_vblank_completed, 0u) << c.what;  // the note is used up
    glue_state_boundary_request(0);
  }
}

// The ceiling applies to the address A7 holds: a sign-extended stack pointer
// below the top is the same stack slot as its 24-bit form and stays put.
TEST_F(GlueFrame, VblankWaitLowersA7ToTheResumeStackTop) {
  const struct {
    uint32_t in, out;
  } kCases[] = {{0x00FFFFFF, 0x00FFFFFE}, {0xFFFFFFFF, 0x00FFFFFE}, {0x00FFFFFE, 0x00FFFFFE},
                {0xFFFFFF00, 0xFFFFFF00}, {0xFFFFF000, 0xFFFFF000}, {0x00FF8000, 0x00FF8000}};
  for (const auto& c : kCases) {
    gt::stop();
    ASSERT_EQ(gt::start(), 1);
    gt::entry = waiting_loop;
    s_wait_a7 = c.in;
    glue_run_game_chunk(488);
    ASSERT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK);
    EXPECT_EQ(g_cpu.a[7], c.out) << std::hex << c.in;
  }
  s_wait_a7 = 0xFFFFFF00;
}

int s_hooks;
M68kCpu s_in_hook;
void clobbering_hook(void) {
  s_hooks += 1;
  s_in_hook = g_cpu;
  for (uint32_t i = 0; i < 8; ++i) g_cpu.d[i] = g_cpu.a[i] = 0xDEAD0000u + i;
  g_cpu.sr = 0x2700;
  g_cpu.pc = 0x004444;
  g_cpu.usp = 0xFF7000;
}

TEST_F(GlueFrame, VblankWaitHookRunsWhileTheRoutineWordIsSetWithRegistersSaved) {
  s_wakes = 0;
  s_hooks = 0;
  gt::entry = waiting_loop;
  gt::vblank_wait = clobbering_hook;
  glue_run_game_chunk(488);
  glue_own_interrupt(6, &g_machine.vdp);  // mask 3: delivered natively, the wait ends
  glue_run_game_chunk(488);
  EXPECT_EQ(s_wakes, 1);
  EXPECT_EQ(s_hooks, 0);  // routine word 0

  g_ram[gt::kVblankRoutine & 0xFFFF] = 0x12;
  const M68kCpu waiting = g_cpu;
  glue_own_interrupt(6, &g_machine.vdp);
  glue_run_game_chunk(488);
  EXPECT_EQ(s_wakes, 2);
  ASSERT_EQ(s_hooks, 1);
  EXPECT_EQ(memcmp(&s_in_hook, &waiting, sizeof waiting), 0);
  M68kCpu want = waiting;  // D0-D7, A0-A7, SR and PC come back; USP is the hook's
  want.usp = 0xFF7000;
  EXPECT_EQ(memcmp(&s_woke, &want, sizeof want), 0);
}

uint32_t s_seen_in_progress;
uint32_t s_seen_a7;
uint16_t s_seen_sr;
void deferred_handler(void) {
  s_seen_in_progress = s_irq_in_progress;
  s_seen_a7 = g_cpu.a[7];
  s_seen_sr = g_cpu.sr;
  memset(g_ram + 0xFF00, 0xEE, 0xFE);
  g_audio_cycle_counter += 70;
}

TEST_F(GlueFrame, InterleavedVintRunsOnTheGameFiberAsItLeavesItsWait) {
  s_wakes = 0;
  s_interleave_irq = 1;
  gt::entry = waiting_loop;
  gt::vint = deferred_handler;
  glue_run_game_chunk(488);
  ASSERT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK);
  glue_own_interrupt(6, &g_machine.vdp);
  EXPECT_EQ(s_pending_irq, 6u);  // deferred: nothing ran on the scheduler
  EXPECT_EQ(s_game_yielded_vblank, 0u);
  EXPECT_EQ(s_seen_in_progress, 0u);
  const M68kCpu regs = g_cpu;
  glue_run_game_chunk(488);
  EXPECT_EQ(s_seen_in_progress, 1u);
  EXPECT_EQ(s_seen_a7, 0xFFFFFEu);
  EXPECT_EQ(s_seen_sr, 0x2600);
  EXPECT_EQ(s_pending_irq, 0u);
  EXPECT_EQ(s_irq_in_progress, 0u);
  EXPECT_EQ(s_wakes, 1);
  EXPECT_EQ(g_ram[0xFF00], 0);  // scratch bytes restored
  EXPECT_EQ(memcmp(&g_cpu, &regs, sizeof regs), 0);
  EXPECT_EQ(s_irq_cycle_debt, 0u);  // no debt for a deferred handler
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK);
  s_interleave_irq = -1;
}

// ---- Site 5: interrupt poll, SR write, deliverable latched vint ------------------

int s_phase;
void sr_game(void) {
  g_cpu.sr = 0x2700;
  glue_yield_for_interrupt_poll();
  s_phase = 1;
  g_cpu.sr = 0x2300;
  glue_sr_written();
  s_phase = 2;
  for (;;) {
    g_native_insn_count += 1;
    g_audio_cycle_counter += 8;
    check_cycle_budget();
  }
}

TEST_F(GlueFrame, LatchedVintEndsTheChunkOnceTheMaskAllowsIt) {
  int vints = 0;
  static int* counter;
  counter = &vints;
  s_phase = 0;
  gt::entry = sr_game;
  gt::vint = [] { *counter += 1; };
  glue_run_game_chunk(488);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_IRQ_POLL);
  glue_own_interrupt(6, &g_machine.vdp);  // mask 7: latched
  EXPECT_EQ(vints, 0);
  glue_run_game_chunk(488);
  EXPECT_EQ(s_phase, 1);  // the SR write ended the chunk
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_IRQ_POLL);
  EXPECT_EQ(glue_own_vint_service_latched(&g_machine.vdp), 1);
  EXPECT_EQ(vints, 1);
  glue_run_game_chunk(488);
  EXPECT_EQ(s_phase, 2);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_BUDGET);
  uint64_t before = g_native_insn_count;
  s_own_vint_latched = 1;  // latched while masked, mask since lowered by an RTE
  glue_run_game_chunk(488);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_IRQ_POLL);
  EXPECT_EQ(g_native_insn_count - before, 1u);  // at the first budget check
}

TEST_F(GlueFrame, StateBoundaryQueries) {
  EXPECT_EQ(glue_state_boundary_ready(), 0);
  s_state_parked = 1;
  EXPECT_EQ(glue_state_boundary_ready(), 1);  // boundary mode 0
  glue_state_boundary_request(1);
  EXPECT_EQ(s_state_parked, 1u);
  glue_state_boundary_request(0);
  EXPECT_EQ(s_state_parked, 0u);
  EXPECT_EQ(s_state_requested, 0u);
}

TEST(GlueLog, LogOnChangePrintsOnlyANewPair) {
  const std::string long_a(70, 'a');
  std::string long_b = long_a;
  long_b[69] = 'b';  // differs past the 64th character
  testing::internal::CaptureStderr();
  log_on_change("mode", 1);
  log_on_change("mode", 1);
  log_on_change("mode", 2);
  log_on_change("other", 2);
  log_on_change(long_a.c_str(), 2);
  log_on_change(long_b.c_str(), 2);
  log_on_change(long_b.c_str(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "LOG mode = $00000001\nLOG mode = $00000002\nLOG other = $00000002\nLOG " +
                                                        long_a + " = $00000002\nLOG " + long_b + " = $00000002\n");
}

// ---- Stack-depth notes -------------------------------------------------------------

int deep(int n) {
  volatile char pad[60000];
  pad[0] = (char)n;
  pad[59999] = 1;
  if (n == 0) {
    glue_yield_for_interrupt_poll();
    return pad[0];
  }
  return deep(n - 1) + pad[59999];
}

int s_depth;
void deep_game(void) {
  for (;;) deep(s_depth);
}

TEST_F(GlueFrame, DeepYieldsAreReportedPerMebibyte) {
  s_depth = 20;  // about 1.2 MB
  gt::entry = deep_game;
  testing::internal::CaptureStderr();
  glue_run_game_chunk(488);
  glue_run_game_chunk(488);  // the same depth again: no second line
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[STACK] reason=irq-poll used=", 0), 0u) << err;
  EXPECT_NE(err.find(" frame=0 a7=FFFE00 vblank_service=0\n"), std::string::npos);
  EXPECT_EQ(err.find("[STACK]", 1), std::string::npos);
  EXPECT_GE(s_game_stack_last_report, (size_t)(1u << 20));
}

TEST_F(GlueFrameDeathTest, StackRunawayExitsWithCode2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  s_depth = 500;  // about 30 MB of the 32 MiB stack
  gt::entry = deep_game;
  EXPECT_EXIT(glue_run_game_chunk(488), ::testing::ExitedWithCode(2), "game fiber stack runaway: [0-9]+ bytes used at irq-poll");
}

}  // namespace
