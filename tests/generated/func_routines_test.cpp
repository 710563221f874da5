// The three tiers on the routines of func_routines.s (units frfunc and step
// module frstep, both generated from the same image, and the interpreter on
// the image itself). Each routine runs from the same registers and work RAM
// through its generated function, called as a generated JSR site calls it,
// on the step CPU and in the interpreter; all must end with the same
// registers (PC aside: the whole-function form does not keep it), work RAM
// and instruction count. The tiers charge different cycles and are not
// compared on them. Then what only the whole-function form does: its spans
// taken and not taken (the same machine either way, and the batch test's
// edge cases, with the vblank checks counted), the poll loop's yields, BRA
// to itself until the instruction watchdog, the stack check after a call
// (strict and repaired), the hook stub with and without a hook that handles
// it, the division by zero, and the hook-site lookup of the dispatch unit.
//
// The vblank checks and poll yields of generated code are counted through
// the linker's --wrap (func.cmake), which routes the units' calls through
// the recorders below and on to the real functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/m68k_decode.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/generated/func_gen.h"
#include "runtime/machine/genesis_bus.h"
#include "tests/cpu/interp_flat.h"

extern const StepModule frstep_module;

namespace {

// What the recorders note: the instruction count at every vblank check while
// `recording`, and the poll yields; the yield numbered `release` clears the
// poll flag (the interrupt the loop waits for).
struct Calls {
  bool recording = false;
  std::vector<uint64_t> checks;
  unsigned yields = 0;
  unsigned release = 0;
};
Calls s_calls;

}  // namespace

// The mangled names of glue_check_vblank () and glue_yield_for_interrupt_poll ().
extern "C" void __real__Z17glue_check_vblankv(void);
extern "C" void __real__Z29glue_yield_for_interrupt_pollv(void);
extern "C" void __wrap__Z17glue_check_vblankv(void) {
  if (s_calls.recording) s_calls.checks.push_back(g_native_insn_count);
  __real__Z17glue_check_vblankv();
}
extern "C" void __wrap__Z29glue_yield_for_interrupt_pollv(void) {
  if (++s_calls.yields == s_calls.release) glue_poke8(0xFF0120, 0);
  __real__Z29glue_yield_for_interrupt_pollv();
}

namespace {

enum : uint32_t {
  START = 0x000200,     // the BSR.W list of the routines
  OP_BSR_W = 0x6100,
  STACK = 0xFF8000,
  RETURN = 0x003000,    // the test's return address: no row, no function
  SITE = 0x002FFC,      // the test's call site
  OUT = 0xFF0100,       // the routines' results
  HOOK_SITE = 0x001000,
  POLL_FLAG = 0xFF0120,
  STEP_LIMIT = 1000000,
};

enum Routine : int {
  NESTED = 0, POP4, POP8, POP12, CPOP4, CPOP8, CPOP12, SPLIT, SPLIT2, TABLES, TRAP, LOOPS, SPIN, UNBALANCED, BACKWARD,
  SPANS, SPAN24, POLL, DIVIDE, DIVZERO,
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
const StepBus kBus = {.read8 = bus_read8, .read16 = bus_read16, .write8 = bus_write8, .write16 = bus_write16,
                      .fetch16 = bus_read16,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = nullptr,
                      .read32 = nullptr, .write32 = nullptr};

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

Outcome on_interpreter(uint32_t entry, const M68kCpu& start, uint64_t seed) {
  seed_ram(seed);
  g_cpu = start;
  g_cpu.a[7] -= 4;
  glue_poke32(g_cpu.a[7], RETURN);
  const uint64_t before = g_native_insn_count;
  Outcome o;
  const int status = m68k_interp_run(entry, RETURN);
  EXPECT_EQ(status, M68KI_DONE) << "bad PC $" << std::hex << g_m68ki_bad_pc << " op $" << g_m68ki_bad_op;
  o.returned = status == M68KI_DONE && g_cpu.pc == RETURN;
  o.cpu = g_cpu;
  o.instructions = g_native_insn_count - before;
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

// The span test's two answers on a run outside any chunk: every batch taken
// (no check could act), or none (the instruction watchdog's base a full
// 20,000,000 instructions back, and a threshold no run reaches).
void spans_taken(bool taken) {
  g_vblank_threshold = 0xFFFFFFFFu;
  g_cycle_accumulator = 0;
  g_native_register_budget = taken ? g_native_insn_count : g_native_insn_count - 20000000u;
}

void expect_same(const Outcome& a, const Outcome& b, const char* tiers) {
  SCOPED_TRACE(tiers);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.cpu.d[i], b.cpu.d[i]) << "D" << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.cpu.a[i], b.cpu.a[i]) << "A" << i;
  EXPECT_EQ(a.cpu.sr, b.cpu.sr);
  EXPECT_EQ(a.cpu.usp, b.cpu.usp);
  EXPECT_EQ(a.instructions, b.instructions);
  size_t first = 0;
  while (first < GLUE_RAM_SIZE && a.ram[first] == b.ram[first]) ++first;
  EXPECT_EQ(first, (size_t)GLUE_RAM_SIZE) << "work RAM differs from $" << std::hex << (0xFF0000 + first);
}

class FuncRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    spans_taken(true);
    flat::dispatch_miss = nullptr;
    flat::instruction_hook = nullptr;
    s_calls = Calls{};
  }
  void TearDown() override {
    s_chunk_running = 0;
    s_calls = Calls{};
  }
};

struct Case {
  const char* what;
  Routine routine;
  uint32_t out0;  // the long at OUT the routine leaves (step code agrees or the comparison fails)
};

TEST_F(FuncRoutines, TheThreeTiersLeaveTheSameMachine) {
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
      {"register-only spans", SPANS, 0},
      {"a poll loop whose flag is clear", POLL, 0},
      {"divisions by a register", DIVIDE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      const M68kCpu start = initial(seed);
      const Outcome step = on_step_code(routine(c.routine), start, seed);
      const Outcome func = on_functions(routine(c.routine), start, seed);
      const Outcome interp = on_interpreter(routine(c.routine), start, seed);
      ASSERT_TRUE(step.returned);
      ASSERT_TRUE(func.returned);
      ASSERT_TRUE(interp.returned);
      expect_same(func, step, "whole-function form and step code");
      expect_same(interp, step, "interpreter and step code");
      EXPECT_EQ(func.cpu.a[7], STACK);
      if (c.out0) {
        EXPECT_EQ(out32(step, 0), c.out0);
      }
    }
  }
}

// The spans' two versions, taken as batches and run per instruction from the
// same seeded registers, leave the same machine.
TEST_F(FuncRoutines, SpansTakenOrNotLeaveTheSameMachine) {
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    const M68kCpu start = initial(seed);
    for (Routine r : {SPANS, SPAN24, DIVIDE}) {
      SCOPED_TRACE(r);
      spans_taken(true);
      const uint64_t spans = g_native_span_count;
      const Outcome batched = on_functions(routine(r), start, seed);
      const uint64_t taken = g_native_span_count - spans;
      spans_taken(false);
      const Outcome single = on_functions(routine(r), start, seed);
      EXPECT_EQ(g_native_span_count - spans, taken) << "a span taken with the watchdog's base 20,000,000 back";
      EXPECT_EQ(taken, r == SPANS ? 3u : r == SPAN24 ? 1u : 0u);
      expect_same(batched, single, "spans taken and not");
    }
  }
}

// The edge cases of the batch test, inside a chunk with its budget far from
// spent: a span of S = 24 that starts 20 cycles below the threshold of
// 109,312 is one batch and one vblank check (then the RTS's); at 255,700 the
// run would pass the budget check's start of 255,712, so it runs per
// instruction, one check each.
TEST_F(FuncRoutines, TheSpanBatchInsideAChunk) {
  const FerroxFunction span24 = ferrox_dispatch_lookup(routine(SPAN24));
  ASSERT_NE(span24, nullptr);
  struct Edge {
    const char* what;
    uint32_t accumulator;
    bool batch;
    std::vector<uint64_t> checks;  // instructions done at each vblank check
  };
  const Edge edges[] = {
      {"20 cycles below the threshold", 109312 - 20, true, {4, 5}},
      {"at 255,700", 255700, false, {1, 2, 3, 4, 5}},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    g_cpu = initial(1);
    g_vblank_threshold = GLUE_VBLANK_THRESHOLD;
    g_cycle_accumulator = e.accumulator;
    g_audio_cycle_counter = 1000;
    g_native_register_budget = g_native_insn_count;
    s_chunk_running = 1;
    s_irq_native_active = 0;
    s_cycle_divisor = 1;
    s_chunk_audio_mark = g_audio_cycle_counter;
    s_chunk_remaining = 100000;
    const uint64_t before = g_native_insn_count, spans = g_native_span_count;
    s_calls.checks.clear();
    s_calls.recording = true;
    span24();
    s_calls.recording = false;
    s_chunk_running = 0;
    EXPECT_EQ(g_native_span_count - spans, e.batch ? 1u : 0u);
    EXPECT_EQ(g_native_insn_count - before, 5u);
    EXPECT_EQ(g_cycle_accumulator, e.accumulator + 24 + 16);
    std::vector<uint64_t> checks;
    for (uint64_t at : s_calls.checks) checks.push_back(at - before);
    EXPECT_EQ(checks, e.checks);
  }
}

// poll_wait on a set flag: each taken back edge yields; the third yield
// stands for the interrupt that clears the flag, and the loop ends.
TEST_F(FuncRoutines, APollLoopYieldsUntilTheFlagClears) {
  const uint32_t bsr_s = routine(POLL) + 6;  // after CLR.B POLL_FLAG
  ASSERT_EQ(flat::word(bsr_s) & 0xFF00u, 0x6100u);
  const uint32_t poll_wait = bsr_s + 2 + (uint32_t)(int32_t)(int8_t)(flat::word(bsr_s) & 0xFF);
  const FerroxFunction f = ferrox_dispatch_lookup(poll_wait);
  ASSERT_NE(f, nullptr);
  g_cpu = initial(1);
  glue_poke8(POLL_FLAG, 1);
  s_calls.release = 3;
  // A loop that never yields ends in the instruction watchdog, not a hang.
  g_vblank_threshold = 0;
  const uint64_t before = g_native_insn_count;
  f();
  EXPECT_EQ(s_calls.yields, 3u);
  EXPECT_EQ(g_native_insn_count - before, 4u * 2u + 1u) << "four passes of TST and BNE, then RTS";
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
// instruction, a hook stub.
TEST_F(FuncRoutines, HookSitesAreListed) {
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE), 1);
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE - 2), 0);
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE - 1), 0);
  EXPECT_EQ(game_instruction_hook_site(HOOK_SITE + 2), 0);
  EXPECT_NE(ferrox_dispatch_lookup(HOOK_SITE), nullptr);
  EXPECT_NE(ferrox_dispatch_lookup(HOOK_SITE + 2), nullptr) << "the instruction after a line-F word is an entry";
  EXPECT_EQ(game_insn_cost(HOOK_SITE), 34u);
}

uint32_t s_hooked_pc;

// A hook that handles the word: the stub returns at once, uncharged.
TEST_F(FuncRoutines, AHookThatHandlesTheSiteEndsTheStub) {
  flat::instruction_hook = [](uint32_t pc) {
    s_hooked_pc = pc;
    return 1;
  };
  const uint64_t before = g_native_insn_count;
  const uint32_t accumulator = g_cycle_accumulator;
  ferrox_dispatch_lookup(HOOK_SITE)();
  EXPECT_EQ(s_hooked_pc, (uint32_t)HOOK_SITE);
  EXPECT_EQ(g_native_insn_count, before);
  EXPECT_EQ(g_cycle_accumulator, accumulator);
}

// Without one (the games' descriptors have none) the word traps: the line,
// the crash report, exit code 2.
TEST(FuncRoutinesDeathTest, WithoutAHookTheSiteTraps) {
  flat::instruction_hook = nullptr;
  EXPECT_EXIT(ferrox_dispatch_lookup(HOOK_SITE)(), ::testing::ExitedWithCode(2),
              "\\[ILLEGAL\\] m68k trap vec=11 pc=001000 opcode=F123 \xE2\x80\x94 abort\n");
}

// DIVS by a register holding 0: C cleared, PC at the DIVS, then the trap of
// vector 5 (the crash report shows the registers as the trap found them).
TEST(FuncRoutinesDeathTest, ADivisionByZeroTrapsAtItsDivs) {
  char line[96];
  snprintf(line, sizeof line, "\\[ILLEGAL\\] m68k trap vec=5 pc=%06X opcode=0000 .*SR=\\$2708\n", routine(DIVZERO));
  EXPECT_EXIT(
      {
        M68kCpu c = initial(1);
        c.d[1] = 0xFFFF0000u;  // a zero divisor word
        c.sr = 0x2709;         // N and C set going in
        on_functions(routine(DIVZERO), c, 1);
      },
      ::testing::ExitedWithCode(2), line);
}

}  // namespace
