// The whole-function form against step code on the routines of
// func_routines.s (units frfunc and step module frstep, both generated from
// the same image). Each routine runs from the same registers and work RAM
// through its generated function, called as a generated JSR site calls it,
// and on the step CPU; both must end with the same registers (PC aside: the
// whole-function form does not keep it), work RAM and instruction count. The
// forms charge different cycles and are not compared on them. Then what only
// the whole-function form does: BRA to itself until the instruction watchdog,
// the stack check after a call (strict and repaired), the line-F trap, and the
// hook-site lookup of the dispatch unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/m68k_decode.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/generated/func_gen.h"
#include "runtime/machine/genesis_bus.h"
#include "tests/cpu/interp_flat.h"

extern const StepModule frstep_module;

namespace {

enum : uint32_t {
  START = 0x000200,     // the BSR.W list of the routines
  OP_BSR_W = 0x6100,
  STACK = 0xFF8000,
  RETURN = 0x003000,    // the test's return address: no row, no function
  SITE = 0x002FFC,      // the test's call site
  OUT = 0xFF0100,       // the routines' results
  HOOK_SITE = 0x001000,
  STEP_LIMIT = 1000000,
};

enum Routine : int {
  NESTED = 0, POP4, POP8, POP12, CPOP4, CPOP8, CPOP12, SPLIT, SPLIT2, TABLES, TRAP, LOOPS, SPIN, UNBALANCED, BACKWARD,
};

uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

// Routine n of the list, and the target of the BSR.W at an address.
uint32_t bsr_target(uint32_t at) {
  EXPECT_EQ(flat::word(at), OP_BSR_W) << std::hex << at;
  return (at + 2 + sext16(flat::word(at + 2))) & 0xFFFFFFu;
}
uint32_t routine(int n) { return bsr_target(START + 4u * (uint32_t)n); }

class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    FILE* f = fopen(VASK_FUNC_ROUTINES_IMAGE, "rb");
    ASSERT_NE(f, nullptr) << VASK_FUNC_ROUTINES_IMAGE;
    const size_t n = fread(g_rom, 1, GLUE_ROM_SIZE, f);
    fclose(f);
    ASSERT_EQ(n, 0x100000u);
  }
};
[[maybe_unused]] const auto* const s_env = ::testing::AddGlobalTestEnvironment(new Env);

// The step CPU reaches the same flat memory through the fake memory map.
int bus_read8(void*, uint32_t a, uint8_t* out) {
  *out = gbus_read8(nullptr, a);
  return 1;
}
int bus_read16(void*, uint32_t a, uint16_t* out) {
  *out = (uint16_t)gbus_read16(nullptr, a);
  return 1;
}
int bus_write8(void*, uint32_t a, uint8_t v) {
  gbus_write8(nullptr, a, v);
  return 1;
}
int bus_write16(void*, uint32_t a, uint16_t v) {
  gbus_write16(nullptr, a, v);
  return 1;
}
const StepBus kBus = {bus_read8, bus_read16, bus_write8, bus_write16, bus_read16, nullptr, nullptr, nullptr};

// Seeded registers in supervisor mode, interrupts masked; address registers
// point into work RAM.
M68kCpu initial(uint64_t seed) {
  uint64_t x = seed | 1;
  auto next = [&x] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return (uint32_t)x;
  };
  M68kCpu c{};
  for (uint32_t& d : c.d) d = next();
  for (int i = 0; i < 7; ++i) c.a[i] = 0xFF2000u + 0x200u * (uint32_t)i + (next() & 0xFEu);
  c.a[7] = STACK;
  c.usp = 0xFFD000;
  c.sr = 0x2700;
  return c;
}

void seed_ram(uint64_t seed) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ull | 1;
  for (uint32_t i = 0; i < GLUE_RAM_SIZE; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    g_ram[i] = (uint8_t)x;
  }
}

struct Outcome {
  M68kCpu cpu{};
  std::vector<uint8_t> ram;
  uint64_t instructions = 0;
  bool returned = false;
};

Outcome on_step_code(uint32_t entry, const M68kCpu& start, uint64_t seed) {
  seed_ram(seed);
  StepCpu cpu;
  m68k_step_init(&cpu, &kBus, nullptr);
  memcpy(&cpu, &start, STEP_CPU_REGISTER_BLOCK);
  cpu.a[7] -= 4;
  glue_poke32(cpu.a[7], RETURN);
  cpu.pc = entry;
  Outcome o;
  while (cpu.instructions < STEP_LIMIT && cpu.pc != RETURN)
    if (m68k_step_module_execute(&cpu, &frstep_module) != STEP_EXECUTED) break;
  o.returned = cpu.pc == RETURN;
  memcpy(&o.cpu, &cpu, STEP_CPU_REGISTER_BLOCK);
  o.instructions = cpu.instructions;
  o.ram.assign(g_ram, g_ram + GLUE_RAM_SIZE);
  return o;
}

Outcome on_functions(uint32_t entry, const M68kCpu& start, uint64_t seed) {
  seed_ram(seed);
  g_cpu = start;
  g_ferrox_native_frame = nullptr;
  *g_rte_pending_ptr = 0;
  g_split_sp_popped = 0;
  static uint8_t reported;
  const uint64_t before = g_native_insn_count;
  Outcome o;
  const int unwound = vfg_jsr(ferrox_dispatch_lookup(entry), entry, RETURN, SITE, &reported);
  o.returned = unwound == 0 && g_ferrox_native_frame == nullptr && *g_rte_pending_ptr == 0 && g_split_sp_popped == 0;
  o.cpu = g_cpu;
  o.instructions = g_native_insn_count - before;
  o.ram.assign(g_ram, g_ram + GLUE_RAM_SIZE);
  return o;
}

uint32_t out32(const Outcome& o, uint32_t offset) {
  const uint32_t i = (OUT + offset) & 0xFFFFu;
  return ((uint32_t)o.ram[i] << 24) | ((uint32_t)o.ram[i + 1] << 16) | ((uint32_t)o.ram[i + 2] << 8) | o.ram[i + 3];
}

class FuncRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    g_vblank_threshold = 0xFFFFFFFFu;
    flat::dispatch_miss = nullptr;
  }
};

struct Case {
  const char* what;
  Routine routine;
  uint32_t out0;  // the long at OUT the routine leaves (step code agrees or the comparison fails)
};

TEST_F(FuncRoutines, BothFormsLeaveTheSameMachine) {
  const Case cases[] = {
      {"nested calls", NESTED, 35},
      {"a callee popping 4 bytes", POP4, 1},
      {"a callee popping 8 bytes", POP8, 2},
      {"a callee popping 12 bytes", POP12, 3},
      {"a computed call to a callee popping 4 bytes", CPOP4, 1},
      {"a computed call to a callee popping 8 bytes", CPOP8, 2},
      {"a computed call through a table to a callee popping 12 bytes", CPOP12, 3},
      {"a routine split across functions", SPLIT, 0},
      {"another routine into the same piece", SPLIT2, 0},
      {"PC-relative jump tables", TABLES, 12},
      {"TRAP and its handler's RTE", TRAP, 7},
      {"local loops and a loop back to the entry", LOOPS, 28},
      {"code below the entry", BACKWARD, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      const M68kCpu start = initial(seed);
      const Outcome step = on_step_code(routine(c.routine), start, seed);
      const Outcome func = on_functions(routine(c.routine), start, seed);
      ASSERT_TRUE(step.returned);
      ASSERT_TRUE(func.returned);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(func.cpu.d[i], step.cpu.d[i]) << "D" << i;
      for (int i = 0; i < 8; ++i) EXPECT_EQ(func.cpu.a[i], step.cpu.a[i]) << "A" << i;
      EXPECT_EQ(func.cpu.sr, step.cpu.sr);
      EXPECT_EQ(func.cpu.usp, step.cpu.usp);
      EXPECT_EQ(func.instructions, step.instructions);
      size_t first = 0;
      while (first < GLUE_RAM_SIZE && func.ram[first] == step.ram[first]) ++first;
      EXPECT_EQ(first, (size_t)GLUE_RAM_SIZE) << "work RAM differs from $" << std::hex << (0xFF0000 + first);
      EXPECT_EQ(func.cpu.a[7], STACK);
      if (c.routine != SPLIT && c.routine != SPLIT2) {
        EXPECT_EQ(out32(step, 0), c.out0);
      }
    }
  }
}

// What the routines are built to exercise really is in the units.
TEST_F(FuncRoutines, TheRoutinesHaveTheShapesTheirNamesSay) {
  // The branch target of both split routines is a function of its own.
  M68kInsn in;
  RomImage view{};
  view.data = g_rom;
  view.size = GLUE_ROM_SIZE;
  uint32_t pc = routine(SPLIT);
  uint32_t tail = 0;
  for (int i = 0; i < 4 && !tail; ++i) {
    ASSERT_EQ(m68k_decode(&view, pc, &in), 1);
    if (in.op == M68K_OP_BRA) tail = (uint32_t)in.target;
    pc += in.length;
  }
  ASSERT_NE(tail, 0u);
  EXPECT_NE(ferrox_dispatch_lookup(tail), nullptr) << "the split piece is not a function";
  // The cases of both jump tables are entries.
  pc = routine(TABLES);
  std::vector<uint32_t> calls;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(m68k_decode(&view, pc, &in), 1);
    if (in.op == M68K_OP_BSR) calls.push_back((uint32_t)in.target);
    pc += in.length;
  }
  ASSERT_EQ(calls.size(), 2u);
  // Word offsets from the base (three cases), then four-byte branches.
  for (size_t t = 0; t < calls.size(); ++t) {
    pc = calls[t];
    while (m68k_decode(&view, pc, &in) == 1 && in.op != M68K_OP_JMP) pc += in.length;
    const uint32_t base = pc + 2 + (uint32_t)(int32_t)(int8_t)(in.words[1] & 0xFF);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t target = t == 0 ? base + sext16(flat::word(base + 2 * k)) : base + 4 * k;
      EXPECT_NE(ferrox_dispatch_lookup(target), nullptr) << "case " << k << " of the table at $" << std::hex << base;
    }
  }
}

// BRA to itself: only the instruction watchdog inside glue_check_vblank ends it.
TEST(FuncRoutinesDeathTest, BraToItselfRunsUntilTheWatchdog) {
  EXPECT_EXIT(
      {
        g_vblank_threshold = 0;  // every pass calls glue_check_vblank
        on_functions(routine(SPIN), initial(1), 1);
      },
      ::testing::ExitedWithCode(2), "instruction watchdog");
}

std::string mismatch_line(uint32_t pre, uint32_t slot, uint32_t post) {
  const uint32_t site = routine(UNBALANCED);
  char buf[160];
  snprintf(buf, sizeof buf, "JSR stack mismatch at \\$%06X -> \\$%06X: pre=\\$%08X slot=\\$%08X post=\\$%08X", site,
           bsr_target(site), pre, slot, post);
  return buf;
}

// A callee that leaves two bytes more on the stack: with the strict check
// defined (any value) the site ends the program with the three stack values.
TEST(FuncRoutinesDeathTest, StrictStackCheckEndsTheProgram) {
  const std::string line = mismatch_line(STACK - 4, STACK - 8, STACK - 10);
  EXPECT_EXIT(
      {
        setenv("GENESIS_STRICT_JSR_STACK", "0", 1);
        on_functions(routine(UNBALANCED), initial(1), 1);
      },
      ::testing::ExitedWithCode(3), line);
}

// Without it the site repairs A7 and says so, once.
TEST_F(FuncRoutines, AStackMismatchIsRepairedAndReportedOnce) {
  unsetenv("GENESIS_STRICT_JSR_STACK");
  ::testing::internal::CaptureStderr();
  const Outcome first = on_functions(routine(UNBALANCED), initial(1), 1);
  const Outcome second = on_functions(routine(UNBALANCED), initial(2), 2);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Repaired twice, by the routine's site and by the test's: still 2 bytes low.
  EXPECT_EQ(first.cpu.a[7], STACK - 2);
  EXPECT_EQ(second.cpu.a[7], STACK - 2);
  char at[32];
  snprintf(at, sizeof at, "at $%06X ->", routine(UNBALANCED));
  size_t count = 0;
  for (size_t p = log.find(at); p != std::string::npos; p = log.find(at, p + 1)) count++;
  EXPECT_EQ(count, 1u) << log;
  EXPECT_NE(log.find("repaired"), std::string::npos) << log;
}

// The dispatch unit lists the hook site; the site is a function of one
// instruction, which traps like any line-F word.
TEST_F(FuncRoutines, HookSitesAreListedAndTrap) {
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE), 1);
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE - 2), 0);
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE - 1), 0);
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE + 2), 0);
  const FerroxFunction site = ferrox_dispatch_lookup(HOOK_SITE);
  ASSERT_NE(site, nullptr);
  EXPECT_NE(ferrox_dispatch_lookup(HOOK_SITE + 2), nullptr) << "the instruction after a line-F word is an entry";
  EXPECT_EQ(game_insn_cost(HOOK_SITE), 34u);
  EXPECT_DEATH(site(), "\\[ILLEGAL\\] m68k trap vec=11 pc=001000 opcode=F123");
}

}  // namespace
