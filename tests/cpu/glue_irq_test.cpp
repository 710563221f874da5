// Interrupt latches, native delivery and the step main loop.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/machine/machine.h"
#include "tests/cpu/glue_fake.h"

namespace {

class GlueIrq : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gt::start(), 1); }
  void TearDown() override { gt::stop(); }
};

// ---- Pending level on the step path -----------------------------------------

struct PendingCase {
  uint32_t vint, hint;
  uint16_t sr;
  uint8_t reg0;
  uint32_t owns, running;
  int expected;
};

const PendingCase kPending[] = {
    // vint hint  sr    reg0  owns run  level
    {0, 0, 0x2000, 0x10, 1, 1, 0},
    {1, 0, 0x2000, 0x00, 1, 1, 6},
    {1, 0, 0x2500, 0x00, 1, 1, 6},
    {1, 0, 0x2600, 0x00, 1, 1, 0},  // level 6 needs a mask below 6
    {1, 1, 0x2600, 0x10, 1, 1, 0},  // ... and level 4 needs bit 10 clear
    {0, 1, 0x2300, 0x10, 1, 1, 4},
    {0, 1, 0x2300, 0x00, 1, 1, 0},  // horizontal enable (register 0 bit 4) off
    {0, 1, 0x2400, 0x10, 1, 1, 0},
    {1, 1, 0x2300, 0x10, 1, 1, 6},  // 6 wins
    {1, 1, 0x2300, 0x10, 0, 1, 0},  // the step path does not own them
    {1, 1, 0x2300, 0x10, 1, 0, 0},  // the game does not run
    {1, 0, 0x2700, 0x10, 1, 1, 0},
};

TEST_F(GlueIrq, PendingLevelTruthTable) {
  for (const PendingCase& c : kPending) {
    s_own_vint_latched = c.vint;
    s_own_hint_latched = c.hint;
    g_cpu.sr = c.sr;
    g_machine.vdp.regs[0] = c.reg0;
    s_native_full_program = c.owns;
    s_game_running = c.running;
    EXPECT_EQ(genesis_native_pending_interrupt(), c.expected)
        << "vint " << c.vint << " hint " << c.hint << " sr " << std::hex << c.sr << " reg0 " << +c.reg0
        << " owns " << c.owns << " running " << c.running;
  }
}

TEST_F(GlueIrq, BothLatchesTakeSixThenFourAfterTheRte) {
  s_native_full_program = 1;
  g_machine.vdp.regs[0] = 0x10;
  glue_own_interrupt(6, &g_machine.vdp);
  glue_own_interrupt(4, &g_machine.vdp);
  EXPECT_EQ(s_own_vint_latched, 1u);  // latched only: the step CPU takes them
  EXPECT_EQ(s_own_hint_latched, 1u);
  g_cpu.sr = 0x2300;
  ASSERT_EQ(genesis_native_pending_interrupt(), 6);
  EXPECT_EQ(genesis_native_ack_interrupt(6), 1);
  g_cpu.sr = 0x2600;  // inside the handler
  EXPECT_EQ(genesis_native_pending_interrupt(), 0);
  EXPECT_EQ(s_own_hint_latched, 1u);
  g_cpu.sr = 0x2300;  // after its RTE
  EXPECT_EQ(genesis_native_pending_interrupt(), 4);
  EXPECT_EQ(genesis_native_ack_interrupt(4), 1);
  EXPECT_EQ(genesis_native_pending_interrupt(), 0);

  s_native_full_program = 0;
  s_own_hint_latched = 1;
  EXPECT_EQ(genesis_native_ack_interrupt(4), 0);
  EXPECT_EQ(s_own_hint_latched, 1u);
}

TEST_F(GlueIrq, NothingWhileTheGameDoesNotRun) {
  s_game_running = 0;
  glue_own_interrupt(6, &g_machine.vdp);
  EXPECT_EQ(s_own_vint_latched, 0u);
}

// ---- Native delivery ---------------------------------------------------------

M68kCpu s_seen;           // registers at handler entry
uint32_t s_seen_rebase;
uint8_t s_seen_vblank;
uint32_t s_seen_frame_pc;
int s_handlers;

void scribbling_handler(void) {
  s_handlers += 1;
  s_seen = g_cpu;
  s_seen_rebase = g_68k_stamp_rebase;
  s_seen_vblank = g_machine.vdp.vblank;
  EXPECT_EQ(s_irq_native_active, 1u);
  EXPECT_EQ(g_rte_pending_ptr, &s_rte_dummy);
  for (uint32_t i = 0; i < 300; ++i) g_ram[(0xFFFE - 300 + i) & 0xFFFF] = 0xEE;  // below and past the 256
  for (int i = 0; i < 8; ++i) g_cpu.d[i] = 0xBAD0 + i;
  g_cpu.a[7] -= 40;
  g_audio_cycle_counter += 300;
}

TEST_F(GlueIrq, NativeDeliveryOutsideAScopeRestoresRamAndRegisters) {
  s_handlers = 0;
  gt::vint = scribbling_handler;
  gt::z80_stamp = 5000;
  for (uint32_t i = 0; i < 0x10000; ++i) g_ram[i] = (uint8_t)(i * 7);
  uint8_t before[0x10000];
  memcpy(before, g_ram, sizeof before);
  for (int i = 0; i < 8; ++i) g_cpu.d[i] = 0x100 + i;
  g_cpu.a[7] = 0xFF4000;
  g_cpu.sr = 0x2300;
  g_cpu.pc = 0x001234;
  const M68kCpu regs = g_cpu;
  g_audio_cycle_counter = 100;
  g_68k_stamp_rebase = 17;
  s_game_yielded_vblank = 1;
  s_rte_real = 3;

  glue_own_interrupt(6, &g_machine.vdp);

  ASSERT_EQ(s_handlers, 1);
  EXPECT_EQ(s_seen.a[7], 0xFFFFFEu);           // the scratch stack
  EXPECT_EQ(s_seen.sr, 0x2300);                // no frame, no mask change
  EXPECT_EQ(s_seen_rebase, 5000u - 7u * 100u);  // stamped from the raise point
  EXPECT_EQ(s_seen_vblank, 1);
  // The 256 bytes below the scratch top are back; the handler's writes
  // further down stay (they are the game's own business).
  EXPECT_EQ(memcmp(g_ram + 0xFFFE - 256, before + 0xFFFE - 256, 256), 0);
  EXPECT_EQ(g_ram[0xFFFE - 300], 0xEE);
  EXPECT_EQ(memcmp(&g_cpu, &regs, sizeof regs), 0);
  EXPECT_EQ(g_68k_stamp_rebase, 17u);
  EXPECT_EQ(g_machine.vdp.vblank, 0);
  EXPECT_EQ(g_rte_pending_ptr, &s_rte_real);
  EXPECT_EQ(s_rte_real, 0u);
  EXPECT_EQ(s_irq_native_active, 0u);
  EXPECT_EQ(s_irq_cycle_debt, 300u);
  EXPECT_EQ(s_irq_cycle_debt_level, 6u);
  EXPECT_EQ(s_game_yielded_vblank, 0u);
  EXPECT_EQ(s_native_vblank_completed, 0u);
  EXPECT_EQ(g_cycle_accumulator, 0u);  // no entry cycles outside a scope
}

void frame_editing_handler(void) {
  s_handlers += 1;
  s_seen = g_cpu;
  uint32_t sp = g_cpu.a[7] & 0xFFFF;
  s_seen_frame_pc = (uint32_t)(g_ram[sp + 2] << 24 | g_ram[sp + 3] << 16 | g_ram[sp + 4] << 8 | g_ram[sp + 5]);
  g_ram[sp + 5] = 0x40;  // the handler redirects its return
  g_cpu.d[0] = 0xDEAD;
  g_audio_cycle_counter += 50;
}

TEST_F(GlueIrq, NativeDeliveryInsideAScopeIsARealException) {
  s_handlers = 0;
  gt::hint = frame_editing_handler;
  s_native_pc_scope = 1;  // an interruptible routine between two instructions
  g_cpu.sr = 0x2300;
  g_cpu.pc = 0x000520;
  g_cpu.a[7] = 0xFF8000;
  g_cpu.d[0] = 1;
  g_audio_cycle_counter = 10;
  s_irq_cycle_debt_level = 6;

  glue_own_interrupt(4, &g_machine.vdp);

  ASSERT_EQ(s_handlers, 1);
  EXPECT_EQ(s_seen.a[7], 0xFF7FFAu);
  EXPECT_EQ(s_seen.sr, 0x2400);
  EXPECT_EQ(g_ram[0x7FFA], 0x23);  // stacked SR
  EXPECT_EQ(g_ram[0x7FFB], 0x00);
  EXPECT_EQ(s_seen_frame_pc, 0x000520u);
  EXPECT_EQ(g_cpu.pc, 0x000540u);  // read back from the frame, as an RTE would
  EXPECT_EQ(g_cpu.sr, 0x2300);
  EXPECT_EQ(g_cpu.a[7], 0xFF8000u);
  EXPECT_EQ(g_cpu.d[0], 1u);
  EXPECT_EQ(g_cycle_accumulator, 44u);
  EXPECT_EQ(g_audio_cycle_counter, 10u + 44 + 50);
  EXPECT_EQ(s_chunk_audio_mark, g_audio_cycle_counter);
  EXPECT_EQ(s_irq_cycle_debt, 50u);
  EXPECT_EQ(s_irq_cycle_debt_level, 6u);  // a level-4 debt does not lower a level-6 one
  EXPECT_EQ(s_own_hint_latched, 0u);
}

TEST_F(GlueIrq, MaskedLevelsLatchUntilTheServiceCanDeliver) {
  s_handlers = 0;
  gt::vint = [] { s_handlers += 1; };
  gt::hint = [] { s_handlers += 100; };
  g_cpu.sr = 0x2700;
  glue_own_interrupt(6, &g_machine.vdp);
  glue_own_interrupt(4, &g_machine.vdp);
  EXPECT_EQ(s_handlers, 0);
  EXPECT_EQ(s_own_vint_latched, 1u);
  EXPECT_EQ(s_own_hint_latched, 1u);
  EXPECT_EQ(glue_own_vint_service_latched(&g_machine.vdp), 0);
  g_cpu.sr = 0x2300;
  EXPECT_EQ(glue_own_vint_service_latched(&g_machine.vdp), 1);
  EXPECT_EQ(s_handlers, 1);
  EXPECT_EQ(glue_own_hint_service_latched(&g_machine.vdp), 0);  // register 0 bit 4 clear
  g_machine.vdp.regs[0] = 0x10;
  EXPECT_EQ(glue_own_hint_service_latched(&g_machine.vdp), 1);
  EXPECT_EQ(s_handlers, 101);
  EXPECT_EQ(s_own_hint_latched, 0u);
}

TEST_F(GlueIrq, OpenInstructionOnlyLatches) {
  s_handlers = 0;
  gt::vint = [] { s_handlers += 1; };
  s_native_pc_scope = 1;
  s_native_instruction_open = 1;
  g_cpu.sr = 0x2000;
  glue_own_interrupt(6, &g_machine.vdp);
  EXPECT_EQ(s_handlers, 0);
  EXPECT_EQ(s_own_vint_latched, 1u);
  EXPECT_EQ(glue_own_vint_service_latched(&g_machine.vdp), 0);
}

// ---- Step main loop without the interrupts --------------------------------------

int s_retires;
std::vector<int> s_order;  // levels of the handlers, in the order they ran
M68kCpu s_at_vint, s_at_hint;

int counting_retire(void*, uint32_t* cycles) {
  s_retires += 1;
  g_cpu.pc += 2;
  *cycles = 8;
  return 1;
}

void mainloop_entry(void) {
  g_cpu.sr = 0x2300;
  g_cpu.a[7] = 0xFF8000;
  genesis_native_mainloop(0x200, counting_retire, nullptr);
}

// A loaded "sched" section may say the step path does not own the interrupts:
// the loop then delivers latched levels itself before the next instruction,
// as real exceptions inside its scope.
TEST_F(GlueIrq, MainLoopDeliversLatchedLevelsOnceItNoLongerOwnsThem) {
  s_retires = 0;
  s_order.clear();
  gt::entry = mainloop_entry;
  gt::vint = [] {
    s_order.push_back(6);
    s_at_vint = g_cpu;
    g_audio_cycle_counter += 100;
  };
  gt::hint = [] {
    s_order.push_back(4);
    s_at_hint = g_cpu;
  };
  g_machine.vdp.regs[0] = 0x10;
  glue_run_game_chunk(488);
  ASSERT_EQ(s_retires, 61);
  glue_own_interrupt(6, &g_machine.vdp);
  glue_own_interrupt(4, &g_machine.vdp);
  EXPECT_TRUE(s_order.empty());  // latched: the step path owns them
  const uint32_t pc = g_cpu.pc;

  s_native_full_program = 0;
  glue_run_game_chunk(488);
  ASSERT_EQ(s_order, (std::vector<int>{6, 4}));
  EXPECT_EQ(s_at_vint.sr, 0x2600);
  EXPECT_EQ(s_at_vint.a[7], 0xFF7FFAu);  // SR and PC stacked below the game's A7
  EXPECT_EQ(s_at_hint.sr, 0x2400);       // SR back from the vint's frame first
  EXPECT_EQ(s_at_hint.a[7], 0xFF7FFAu);
  EXPECT_EQ(s_own_vint_latched, 0u);
  EXPECT_EQ(s_own_hint_latched, 0u);
  EXPECT_EQ(s_native_vblank_completed, 1u);
  EXPECT_EQ(s_irq_cycle_debt, 100u);
  EXPECT_EQ(s_retires, 122);  // the handlers' cycles went to the debt, not to this line
  EXPECT_EQ(g_cpu.pc, pc + 61 * 2);
  EXPECT_EQ(g_cpu.a[7], 0xFF8000u);
  EXPECT_EQ(g_cpu.sr, 0x2300);
}

// A retire that reports an idle CPU (stopped, nothing to observe) is not
// called again while nothing can have changed: the loop counts its 4 cycles
// as retires until the fiber is resumed or an interrupt is latched.
int s_idle_calls;

int idle_retire(void*, uint32_t* cycles) {
  s_idle_calls += 1;
  g_cpu_changed = 0;  // as a step adapter's main CPU takes g_cpu in
  *cycles = 4;
  return GENESIS_RETIRE_IDLE;
}

TEST_F(GlueIrq, AnIdleRetireIsNotCalledAgainUntilTheFiberResumesOrALevelIsLatched) {
  s_idle_calls = 0;
  gt::entry = [] {
    g_cpu.sr = 0x2000;
    genesis_native_mainloop(0x200, idle_retire, nullptr);
  };
  const uint64_t instructions = g_native_insn_count;
  const uint32_t audio = g_audio_cycle_counter;
  glue_run_game_chunk(488);
  EXPECT_EQ(s_idle_calls, 1);
  EXPECT_EQ(g_native_insn_count - instructions, 122u);  // one a retire's 4 cycles
  EXPECT_EQ(g_audio_cycle_counter - audio, 488u);
  EXPECT_EQ(glue_yield_site(), uint32_t(YIELD_BUDGET));
  glue_run_game_chunk(488);
  EXPECT_EQ(s_idle_calls, 2) << "once again after the resume";
  glue_own_interrupt(4, &g_machine.vdp);  // latched; the retire takes nothing
  glue_run_game_chunk(488);
  EXPECT_EQ(s_idle_calls, 2 + 122) << "called before every instruction while a level is latched";
  EXPECT_EQ(g_native_insn_count - instructions, 3u * 122u);
}

// ---- Interruptible routine -----------------------------------------------------

int rts_stepper(void*, uint32_t* cycles) {
  uint16_t op = glue_peek16(g_cpu.pc);
  if (op == 0x4E75) {
    g_cpu.a[7] += 4;
    g_cpu.pc = 0x000300;
  } else {
    g_cpu.pc += 2;
  }
  *cycles = 4;
  return 1;
}

TEST_F(GlueIrq, InterruptibleRoutineRunsToItsOwnRts) {
  static uint8_t rom[0x210] = {};
  rom[0x20A] = 0x4E;  // RTS at $00020A
  rom[0x20B] = 0x75;
  gt::stop();
  gt::reset_all();
  ASSERT_EQ(glue_init(rom, sizeof rom), 1);
  g_cpu.a[7] = 0xFF9000;
  EXPECT_EQ(genesis_interruptible_native(0x200, rts_stepper, nullptr), 1);
  EXPECT_EQ(g_native_insn_count, 6u);
  EXPECT_EQ(g_cpu.a[7], 0xFF9000u);
  EXPECT_EQ(s_native_pc_scope, 0u);
  EXPECT_EQ(genesis_interruptible_native(0x200, nullptr, nullptr), 0);
}

// ---- Step main loop aborts ------------------------------------------------------

struct MissCase {
  const char* name;
  int result;
  uint32_t cycles;
};

const MissCase kMisses[] = {{"callback answered 0", 0, 4}, {"no cycles", 1, 0}, {"too many cycles", 1, 65536}};

int s_miss_result;
uint32_t s_miss_cycles;
int miss_retire(void*, uint32_t* cycles) {
  *cycles = s_miss_cycles;
  return s_miss_result;
}

int s_good;
int good_then_miss(void*, uint32_t* cycles) {
  if (s_good-- > 0) {
    g_cpu.pc += 2;
    *cycles = 65535;  // the largest count accepted
    return 1;
  }
  return 0;
}

class GlueIrqDeathTest : public GlueIrq {};

TEST_F(GlueIrqDeathTest, MainLoopAbortsOnAMiss) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const MissCase& c : kMisses) {
    s_miss_result = c.result;
    s_miss_cycles = c.cycles;
    EXPECT_DEATH(genesis_native_mainloop(0x01000200, miss_retire, nullptr), "native main program miss at \\$000200\n")
        << c.name;
    EXPECT_DEATH(genesis_interruptible_native(0x01000200, miss_retire, nullptr),
                 "native instruction scope failed at \\$000200\n")
        << c.name;
  }
  s_good = 2;
  EXPECT_DEATH(genesis_native_mainloop(0x200, good_then_miss, nullptr), "native main program miss at \\$000204\n");
}

}  // namespace
