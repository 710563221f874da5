// Game fiber, chunks and the cycle budget, driven through the test descriptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/machine/machine.h"
#include "tests/cpu/glue_fake.h"

namespace {

// ---- A step main loop whose instructions cost a fixed number of cycles -----

uint32_t s_cost;        // cycles per instruction
// Runs on over the whole test, so chunk() works with differences. s_stall_at is compared with this
// running total, not with a count per chunk.
uint64_t s_executed;    // instructions retired by the callback
int s_entries;          // entry() calls
uint32_t s_entry_a7;
uint16_t s_entry_sr;
uint64_t s_stall_at;    // charge a stall inside this instruction (1-based), 0 none
uint32_t s_stall;

// The stall is charged before the instruction's own cost is handed back, so both land in the same
// instruction: with a stall of 100 and a cost of 8 the first one takes 108 cycles.
int fixed_retire(void*, uint32_t* cycles) {
  s_executed += 1;
  if (s_stall_at && s_executed == s_stall_at) glue_charge_68k_stall(s_stall);
  g_cpu.pc += 2;
  *cycles = s_cost;
  return 1;
}

// A7 and SR are copied before the main loop starts, so the tests see the registers exactly as the
// fiber handed them to the entry point.
void step_entry(void) {
  s_entries += 1;
  s_entry_a7 = g_cpu.a[7];
  s_entry_sr = g_cpu.sr;
  genesis_native_mainloop(0x200, fixed_retire, nullptr);
}

class GlueChunk : public ::testing::Test {
 protected:
  // gt::start clears the glue's state and the hooks but knows nothing of the counters in this
  // file, hence the resets here. The entry hook has to be set after gt::start, which would
  // otherwise null it again.
  void SetUp() override {
    ASSERT_EQ(gt::start(), 1);
    s_cost = 8;
    s_executed = 0;
    s_entries = 0;
    s_stall_at = 0;
    s_stall = 0;
    gt::entry = step_entry;
  }
  void TearDown() override { gt::stop(); }

  // Instructions one chunk ran.
  uint64_t chunk(uint32_t cycles = 488) {
    uint64_t before = s_executed;
    glue_run_game_chunk(cycles);
    return s_executed - before;
  }
};

TEST_F(GlueChunk, ChunkOf488EndsOnBudget) {
  EXPECT_EQ(chunk(), 61u);  // 61 x 8 = 488
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_BUDGET);
  EXPECT_EQ(g_chunk_yield_count, 1u);
  EXPECT_EQ(s_entries, 1);
  EXPECT_EQ(s_entry_a7, 0x00FFFE00u);  // cold start: SP from the reset vector
  EXPECT_EQ(s_entry_sr, 0x2700);
  EXPECT_EQ(chunk(), 61u);
  EXPECT_EQ(s_entries, 1);  // resumed, not restarted
  // The glue's own count must agree with the callback's: 2 x 61 = 122 instructions, and 2 x 488 =
  // 976 cycles on both cycle counters.
  EXPECT_EQ(g_native_insn_count, 122u);
  EXPECT_EQ(g_audio_cycle_counter, 976u);
  EXPECT_EQ(g_cycle_accumulator, 976u);
  EXPECT_EQ(s_chunk_running, 0u);
  EXPECT_EQ(g_native_register_budget, g_native_insn_count);
}

TEST_F(GlueChunk, OvershootIsNotCarried) {
  s_cost = 10;
  // 48 instructions come to 480, still short of the budget, so a 49th runs and ends the chunk 2
  // cycles over.
  EXPECT_EQ(chunk(), 49u);  // 490 >= 488
  EXPECT_EQ(chunk(), 49u);  // a fresh 488, not 486
}

TEST_F(GlueChunk, FirstInstructionExhaustsTheBudget) {
  // A single instruction costs more than a whole chunk. Each chunk must still run one, or the game
  // would make no progress.
  s_cost = 600;
  EXPECT_EQ(chunk(), 1u);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_BUDGET);
  EXPECT_EQ(chunk(), 1u);
}

TEST_F(GlueChunk, InterruptDebtTakesWholeLines) {
  // The debt is paid out of the chunk's budget before the game runs: 1000 - 488 = 512, then 512 -
  // 488 = 24. The third chunk pays the last 24 and has 488 - 24 = 464 cycles left for
  // instructions.
  s_irq_cycle_debt = 1000;
  s_irq_cycle_debt_level = 6;
  EXPECT_EQ(chunk(), 0u);
  EXPECT_EQ(s_irq_cycle_debt, 512u);
  EXPECT_EQ(chunk(), 0u);
  EXPECT_EQ(s_irq_cycle_debt, 24u);
  // The level stays as long as part of the debt is open and is cleared together with the last
  // cycle of it.
  EXPECT_EQ(s_irq_cycle_debt_level, 6u);
  EXPECT_EQ(chunk(), 58u);  // 464 / 8
  EXPECT_EQ(s_chunk_cycles, 464u);
  EXPECT_EQ(s_irq_cycle_debt, 0u);
  EXPECT_EQ(s_irq_cycle_debt_level, 0u);
}

TEST_F(GlueChunk, DebtEqualToTheLineClearsItsLevel) {
  // Boundary case: the debt uses up the budget exactly, so no instruction runs, yet the level must
  // be cleared in this same chunk and the next one gets its full 61 instructions.
  s_irq_cycle_debt = 488;
  s_irq_cycle_debt_level = 4;
  EXPECT_EQ(chunk(), 0u);
  EXPECT_EQ(s_irq_cycle_debt, 0u);
  EXPECT_EQ(s_irq_cycle_debt_level, 0u);
  EXPECT_EQ(chunk(), 61u);
}

TEST_F(GlueChunk, StallShortensTheChunk) {
  s_stall_at = 1;
  s_stall = 100;
  // 108 + 47 x 8 = 484 is still below 488; the 48th further instruction brings it to 492, which is
  // also the 49 x 8 + 100 on the counter.
  EXPECT_EQ(chunk(), 49u);  // 108 after the first, then 48 more instructions pass 488
  EXPECT_EQ(g_audio_cycle_counter, 49u * 8 + 100);
}

TEST_F(GlueChunk, StallOutsideAChunkOnlyAdvancesTheCounter) {
  glue_charge_68k_stall(30);
  EXPECT_EQ(g_audio_cycle_counter, 30u);
  EXPECT_EQ(s_main_cpu_stalls, 0u);
  EXPECT_EQ(chunk(), 61u);  // the chunk's mark starts after the stall
}

TEST_F(GlueChunk, LatchedInterruptsDoNotEndTheStepChunk) {
  EXPECT_EQ(chunk(), 61u);
  glue_own_interrupt(6, &g_machine.vdp);  // the step path owns it: latch only
  EXPECT_EQ(s_own_vint_latched, 1u);
  EXPECT_EQ(chunk(), 61u);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_BUDGET);
  EXPECT_EQ(glue_own_vint_service_latched(&g_machine.vdp), 0);
}

TEST_F(GlueChunk, RestartAtZeroIsAColdStart) {
  chunk();
  // Values that differ from the reset state, so the checks on A7 and SR below fail if the restart
  // keeps the old registers.
  g_cpu.a[7] = 0xFF1234;
  g_cpu.sr = 0x2000;
  s_own_hint_latched = 1;
  glue_restart_game_fiber(0);
  EXPECT_EQ(s_game_running, 1u);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_NONE);
  EXPECT_EQ(s_native_full_program, 0u);
  EXPECT_EQ(g_audio_cycle_counter, 0u);
  EXPECT_EQ(s_own_hint_latched, 1u);  // latches survive a restart
  EXPECT_EQ(s_entries, 1);            // nothing runs before the next chunk
  EXPECT_EQ(chunk(), 61u);
  EXPECT_EQ(s_entries, 2);
  EXPECT_EQ(s_entry_a7, 0x00FFFE00u);
  EXPECT_EQ(s_entry_sr, 0x2700);
}

// ---- Restart at a PC --------------------------------------------------------

uint32_t s_resumed_at;
uint32_t s_resume_a7;

// Returns instead of looping, which is what sends the fiber into its parked state in the test
// below.
void record_resume(uint32_t pc) {
  s_resumed_at = pc;
  s_resume_a7 = g_cpu.a[7];
}

TEST_F(GlueChunk, RestartAtAPcResumesThereAndParksWhenItReturns) {
  // Runs the entry once before the restart. s_entries still being 1 at the end shows that a
  // restart at a non-zero PC goes through the resume hook and not through the entry.
  chunk();
  gt::resume = record_resume;
  s_resumed_at = 0;
  // The capture spans both calls, because the restart note and the message about the returned hook
  // are checked in the same text.
  testing::internal::CaptureStderr();
  glue_restart_game_fiber(0x01012345);  // masked to 24 bits
  glue_run_game_chunk(488);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s_resumed_at, 0x012345u);
  EXPECT_EQ(s_resume_a7, 0xFFFFFEu);  // the layout's resume stack top
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_PARKED);
  EXPECT_NE(err.find("[fiber] restarted game fiber at $012345\n"), std::string::npos);
  EXPECT_NE(err.find("[GAME] GlueTest resume/dispatch returned unexpectedly!\n"), std::string::npos);
  glue_run_game_chunk(488);  // parked for good
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_PARKED);
  EXPECT_EQ(s_entries, 1);
}

TEST_F(GlueChunk, EntryThatReturnsParks) {
  gt::entry = [] { s_entries += 1; };
  testing::internal::CaptureStderr();
  glue_run_game_chunk(488);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_PARKED);
  EXPECT_NE(err.find("[GAME] GlueTest entry point returned unexpectedly!\n"), std::string::npos);
}

// ---- Cycle divisor (outside an instruction scope) ---------------------------

void counting_loop(void) {
  // Keeps the books itself, since no step main loop does it here: it advances both counters and
  // then calls check_cycle_budget, the point where the fiber can leave the loop. Without that call
  // the chunk would not end.
  for (;;) {
    s_executed += 1;
    g_native_insn_count += 1;
    g_audio_cycle_counter += 8;
    if (s_stall_at && s_executed == s_stall_at) glue_charge_68k_stall(s_stall);
    check_cycle_budget();
  }
}

TEST_F(GlueChunk, DivisorScalesInstructionsButNotStalls) {
  gt::entry = counting_loop;
  gt::divisor = 2;
  // 8 / 2 = 4 charged cycles, and 488 / 4 = 122. The loop added 122 x 8 = 976 to the audio
  // counter, which the glue is expected to bring down to 488.
  EXPECT_EQ(chunk(), 122u);  // 4 charged cycles each
  EXPECT_EQ(s_cycle_divisor, 2u);
  EXPECT_EQ(g_audio_cycle_counter, 488u);  // rewritten to the charged time
  // s_executed is a running total of 122 here, so the stall falls into instruction 123, the first
  // of the next chunk.
  s_stall_at = s_executed + 1;
  s_stall = 100;
  EXPECT_EQ(chunk(), 97u);  // 100 in full + 97 x 4 = 488
  gt::divisor = 0;          // counts as 1
  EXPECT_EQ(chunk(), 61u);
  EXPECT_EQ(s_cycle_divisor, 1u);
}

// ---- Waiting for the vertical blank ----------------------------------------

int s_waits;
int s_wakes;
int s_vints;

void waiting_loop(void) {
  // Interrupt mask 3 lets a level 6 interrupt through; with the mask at 7 it would be latched and
  // the wait would not end.
  g_cpu.sr = 0x2300;
  for (;;) {
    s_waits += 1;
    glue_yield_for_vblank();
    s_wakes += 1;
  }
}

TEST_F(GlueChunk, VblankWaitBlocksChunksUntilDelivery) {
  s_waits = s_wakes = s_vints = 0;
  gt::entry = waiting_loop;
  gt::vint = [] {
    s_vints += 1;
    g_audio_cycle_counter += 100;  // the handler's cycles become a debt
  };
  glue_run_game_chunk(488);
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_VBLANK);
  EXPECT_EQ(s_game_yielded_vblank, 1u);
  // Chunks alone must not wake the game: the counts stay at one wait and no wake however often the
  // scheduler calls.
  for (int i = 0; i < 3; ++i) glue_run_game_chunk(488);
  EXPECT_EQ(s_waits, 1);
  EXPECT_EQ(s_wakes, 0);

  glue_own_interrupt(6, &g_machine.vdp);  // mask 3: delivered natively now
  EXPECT_EQ(s_vints, 1);
  EXPECT_EQ(s_game_yielded_vblank, 0u);
  EXPECT_EQ(s_irq_cycle_debt, 100u);
  EXPECT_EQ(s_irq_cycle_debt_level, 6u);

  // The chunk returns from the first wait, goes round the loop and stops in the second, hence one
  // wake and two waits.
  glue_run_game_chunk(488);
  EXPECT_EQ(s_wakes, 1);
  EXPECT_EQ(s_waits, 2);
  EXPECT_EQ(g_cycle_accumulator, g_vblank_threshold);  // raised once this host frame
  EXPECT_EQ(s_vblank_fired_this_frame, 1u);
}

TEST_F(GlueChunk, FramePacingSnapshotAndClose) {
  glue_end_of_wall_frame();  // the previous close is the baseline
  chunk();
  // Made outside a chunk, and still expected in the frame's bus count.
  m68k_read16(0xFF0000);
  glue_end_of_wall_frame();
  EXPECT_EQ(g_pace_snap.instructions, 61u);
  EXPECT_EQ(g_pace_snap.bus_accesses, 1u);
  EXPECT_EQ(g_pace_snap.audio_cycles, 488u);
  EXPECT_EQ(g_audio_cycle_counter, 0u);
  EXPECT_GE(g_cycle_accumulator, g_vblank_threshold);
  glue_service_vblank();
  EXPECT_EQ(g_frame_count, 1u);
  chunk();
  glue_end_of_wall_frame();
  // The snapshot holds differences since the previous close: 61 again rather than 122, and no bus
  // access because the single read belonged to the frame before.
  EXPECT_EQ(g_pace_snap.instructions, 61u);
  EXPECT_EQ(g_pace_snap.bus_accesses, 0u);
}

TEST(GlueInit, RefusesAnImageLargerThanTheRomBuffer) {
  // One byte over the limit, 4194304 + 1, filled with a value that the first ROM byte must not
  // show afterwards.
  std::vector<uint8_t> big(GLUE_ROM_SIZE + 1, 0x4E);
  testing::internal::CaptureStderr();
  EXPECT_EQ(glue_init(big.data(), big.size()), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("glue: ROM image of 4194305 bytes exceeds the 4 MiB ROM buffer; refusing it\n"),
            std::string::npos);
  EXPECT_NE(g_rom[0], 0x4E);  // nothing copied
}

TEST(GlueInit, KeepsTheRomPaddingByte) {
  // The largest image that is accepted. The byte just behind it must keep its $FF padding.
  std::vector<uint8_t> full(GLUE_ROM_SIZE, 0x11);
  // There is no fixture here, and gt::start would load the small test ROM, so the reset and
  // glue_init are called separately and the shutdown is part of the test body.
  gt::reset_all();
  testing::internal::CaptureStderr();
  ASSERT_EQ(glue_init(full.data(), full.size()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fiber] game stack 33554432 bytes (engine-owned, committed, guard page)\n");
  EXPECT_EQ(g_rom[GLUE_ROM_SIZE - 1], 0x11);
  EXPECT_EQ(g_rom[GLUE_ROM_SIZE], 0xFF);
  glue_shutdown();
  EXPECT_EQ(s_game_running, 0u);
  glue_run_game_chunk(488);  // no fiber: nothing happens
  glue_restart_game_fiber(0);  // before glue_init: nothing happens
  EXPECT_EQ(s_game_running, 0u);
}

// ---- Fatal paths -------------------------------------------------------------

class GlueChunkDeathTest : public GlueChunk {};

TEST_F(GlueChunkDeathTest, BusWatchdogOnAWrite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The read brings the counter to one below the limit and the write reaches it. The ring is
  // expected to hold one access, so the watchdog fires before the write is recorded.
  EXPECT_EXIT(
      {
        s_watchdog_counter = GLUE_BUS_WATCHDOG - 2;
        m68k_read16(0xFF0000);
        m68k_write16(0xFF0002, 0x1234);  // the 10,000,000th call
      },
      ::testing::ExitedWithCode(2), "watchdog: 10000000 bus accesses without yield(.|\n)*Bus ring \\(last 1 of 1");
}

TEST_F(GlueChunkDeathTest, InstructionWatchdog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The register budget holds the instruction count at the last yield, so the distance is exactly
  // 20000000. The Z80 PC in the expected text is the fixed answer of the fake machine.
  EXPECT_EXIT(
      {
        g_native_register_budget = 5;
        g_native_insn_count = 5 + 20000000;
        glue_check_vblank();
      },
      ::testing::ExitedWithCode(2),
      "\\[OWN-DIAG\\] cpuPC=\\$000000 z80pc=\\$0123(.|\n)*instruction watchdog: 20000000 native insns without "
      "yielding");
}

// One instruction short of the limit above. The calls run in the test process itself, so an exit
// by the watchdog would end the whole run before SUCCEED.
TEST_F(GlueChunkDeathTest, InstructionWatchdogSparesTheLastAllowedInstruction) {
  g_native_register_budget = 0;
  g_native_insn_count = 19999999;
  glue_check_vblank();
  glue_end_of_wall_frame();
  SUCCEED();
}

TEST_F(GlueChunkDeathTest, RestartFromTheGameFiberAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The entry runs on the game fiber, so this restart would replace the very fiber that is
  // executing it.
  gt::entry = [] { glue_restart_game_fiber(0); };
  EXPECT_DEATH(glue_run_game_chunk(488), "glue: glue_restart_game_fiber called off the scheduler fiber");
}

}  // namespace
