// The lookup cache against the binary search.
#include "runtime/cpu/step_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/cpu/step_cpu_internal.h"
#include "runtime/cpu/step_execute_internal.h"
#include "tests/cpu/step_test_bus.h"

namespace {

// Register-only rows whose effect depends on the row, so a wrong row shows.
void step_mix(StepCpu* cpu) {
  // Multiplying by 31 before adding the address makes d0 depend on the order of the rows as well
  // as on which ran, so one wrong row still shows in the comparisons of later steps.
  cpu->d[0] = cpu->d[0] * 31 + cpu->insn_pc;
  cpu->d[1] += cpu->opcode;
  // insn_cycles starts with the row's own cycles, and what the step function leaves there is
  // charged. The row at $1206 is built with 4 + 6 = 10 cycles and adds $1206 & 6 = 6, so 16 are
  // counted.
  cpu->insn_cycles += cpu->insn_pc & 6;
}

void step_mix_b(StepCpu* cpu) { cpu->d[2] += cpu->insn_pc; }

// `module` points into the storage of `rows`, so the rows must be complete before `module` is
// built and must not grow afterwards.
struct TestModule {
  std::vector<StepOperation> rows;
  StepModule module;
};

// The memcmp relies on the registers lying in the first STEP_CPU_REGISTER_BLOCK bytes of the
// record; counters and fault are compared by name because they lie outside that block.
bool same_registers(const StepCpu& a, const StepCpu& b) {
  return std::memcmp(&a, &b, STEP_CPU_REGISTER_BLOCK) == 0 && a.cycles == b.cycles &&
         a.instructions == b.instructions && a.fault == b.fault;
}

// The cache is reached through free functions and outlives a fixture, so SetUp empties it;
// otherwise a test could start with entries another one filled.
class StepCacheTest : public ::testing::Test {
 protected:
  StepTestBus bus;
  StepBus table = StepTestBus::table();
  TestModule a, b;

  void SetUp() override {
    for (uint32_t pc = 0x1000; pc < 0x3400; pc += 2) bus.poke16(pc, static_cast<uint16_t>(pc * 7 + 0x1111));
    fill(a, 0x1000, 0x2000, step_mix);
    // Rows must ascend, so this range is added second. The hole from $2000 to $2FFE gives PCs that
    // lie inside the module's span but have no row.
    fill(a, 0x3000, 0x3400, step_mix);
    // The size reaches 2 bytes past the last range: the row at $33FE has two words and ends at
    // $3402 = $1000 + $2402. Module b ends at $1902 for the same reason.
    a.module = StepModule{"a", 0x1000, 0x2402, 0, a.rows.data(), a.rows.size()};
    fill(b, 0x1800, 0x1900, step_mix_b);
    b.module = StepModule{"b", 0x1800, 0x102, 0, b.rows.data(), b.rows.size()};
    vask_step_cache_clear();
  }
  // Dense rows over [begin, end), one or two words each (overlapping, as in dense modules).
  void fill(TestModule& m, uint32_t begin, uint32_t end, StepFunction step) {
    for (uint32_t pc = begin; pc < end; pc += 2) {
      uint32_t cycles = 4 + (pc & 0xE);
      m.rows.push_back((pc & 2) ? step_test_row(pc, {bus.peek16(pc), bus.peek16(pc + 2)}, cycles, step)
                                : step_test_row(pc, {bus.peek16(pc)}, cycles, step));
    }
  }
  void init(StepCpu& cpu) {
    m68k_step_init(&cpu, &table, &bus);
    // Supervisor mode with T clear, so no trace frame is added to the register-only rows.
    cpu.sr = 0x2700;
  }
};

TEST_F(StepCacheTest, ModulesAreValid) {
  EXPECT_EQ(m68k_step_module_valid(&a.module), 1);
  EXPECT_EQ(m68k_step_module_valid(&b.module), 1);
}

TEST_F(StepCacheTest, RandomSequencesMatchBinarySearch) {
  StepCpu cached, binary;
  init(cached);
  init(binary);
  std::mt19937 rng(12345);
  // PCs: rows, gaps, odd addresses, out of range, and a few colliding pairs.
  std::vector<uint32_t> pool;
  for (uint32_t pc = 0x0FF0; pc < 0x3410; pc += 1) pool.push_back(pc);
  std::vector<uint32_t> colliding;
  for (uint32_t pc = 0x1000; pc < 0x2000; pc += 2) {
    // Flipping bit 11 keeps the partner inside the first range: $1000 pairs with $1800, and $1800
    // with $1000.
    uint32_t other = pc ^ 0x800;  // same entry within one module
    if (vask_step_cache_index(&a.module, pc) == vask_step_cache_index(&a.module, other)) colliding.push_back(pc);
  }
  // An empty list would also make the modulus by colliding.size() below a division by zero.
  ASSERT_FALSE(colliding.empty());
  uint64_t hits_possible = 0;
  uint32_t stale_pc = 0;
  for (int i = 0; i < 200000; i++) {
    uint32_t pc;
    unsigned pick = rng() % 8;
    if (pick < 3)
      pc = colliding[rng() % colliding.size()] ^ ((rng() & 1) ? 0x800 : 0);
    else
      pc = pool[rng() % pool.size()];
    // Module b's rows, $1800 to $18FE, lie inside module a's range, so one PC is looked up under
    // both modules and an entry has to be told apart by module as well as by PC.
    const StepModule* module = (rng() % 4 == 0) ? &b.module : &a.module;
    // Now and then a word in memory changes under a row, and changes back.
    if (rng() % 64 == 0) {
      // At most one word is altered at a time. 0 can mean "none" because the pool starts at $0FF0,
      // and a second XOR with $8000 restores the word.
      if (stale_pc) {
        bus.poke16(stale_pc, static_cast<uint16_t>(bus.peek16(stale_pc) ^ 0x8000));
        stale_pc = 0;
      } else {
        stale_pc = pool[rng() % pool.size()] & ~1u;
        bus.poke16(stale_pc, static_cast<uint16_t>(bus.peek16(stale_pc) ^ 0x8000));
      }
    }
    // Read before the step runs, since the step may replace the entry; it serves both the hit
    // count and the check that a miss leaves the entry as it was.
    StepCacheEntry entry = vask_step_cache_entry(vask_step_cache_index(module, pc));
    if (entry.module == module && entry.pc == pc) hits_possible++;
    cached.pc = pc;
    binary.pc = pc;
    int rc = vask_step_cached(&cached, module);
    int rb = m68k_step_module_execute(&binary, module);
    ASSERT_EQ(rc, rb) << "step " << i << " pc " << pc;
    ASSERT_TRUE(same_registers(cached, binary)) << "step " << i << " pc " << pc;
    ASSERT_TRUE(rc == STEP_EXECUTED || rc == STEP_NOT_HANDLED);
    // Limited to PCs without a row. A row refused because its words changed is also not handled,
    // but it may take an entry.
    if (rc == STEP_NOT_HANDLED && !m68k_step_module_find(module, pc)) {
      StepCacheEntry after = vask_step_cache_entry(vask_step_cache_index(module, pc));
      ASSERT_EQ(0, std::memcmp(&after, &entry, sizeof entry)) << "a miss is not remembered";
    }
  }
  // These floors keep the comparison from passing on a run made almost wholly of misses.
  EXPECT_GT(hits_possible, 10000u);
  EXPECT_GT(cached.instructions, 50000u);
}

TEST_F(StepCacheTest, CollidingPcsAlternate) {
  uint32_t p = 0x1000, q = 0x1000 ^ 0x800;
  ASSERT_EQ(vask_step_cache_index(&a.module, p), vask_step_cache_index(&a.module, q));
  uint32_t index = vask_step_cache_index(&a.module, p);
  StepCpu cpu;
  init(cpu);
  for (int round = 0; round < 4; round++) {
    uint32_t pc = (round & 1) ? q : p;
    cpu.pc = pc;
    // Starting from 0, round 0 gives $1000 and round 1 gives $1000 * 31 + $1800 = $20800; running
    // the other PC's row would give another sum.
    uint32_t d0 = cpu.d[0];
    ASSERT_EQ(vask_step_cached(&cpu, &a.module), STEP_EXECUTED);
    EXPECT_EQ(cpu.d[0], d0 * 31 + pc) << "the row of this PC ran";
    StepCacheEntry e = vask_step_cache_entry(index);
    EXPECT_EQ(e.pc, pc) << "the entry was overwritten";
    EXPECT_EQ(e.row, m68k_step_module_find(&a.module, pc));
  }
}

TEST_F(StepCacheTest, MissesNeverFillAnEntry) {
  StepCpu cpu;
  init(cpu);
  // Two PCs in the hole, an odd one, one below the base, and $3400, which is inside the module's
  // span but past its last row.
  for (uint32_t pc : {0x2000u, 0x2002u, 0x1001u, 0x0u, 0x3400u}) {
    SCOPED_TRACE(pc);
    cpu.pc = pc;
    for (int i = 0; i < 3; i++) EXPECT_EQ(vask_step_cached(&cpu, &a.module), STEP_NOT_HANDLED);
    StepCacheEntry e = vask_step_cache_entry(vask_step_cache_index(&a.module, pc));
    EXPECT_EQ(e.module, nullptr);
  }
  cpu.pc = 0x1000;
  EXPECT_EQ(vask_step_cached(&cpu, nullptr), STEP_NOT_HANDLED);
  // Three rows are claimed behind a null pointer, so the pointer has to be tested as well as the
  // count.
  StepModule no_rows{"x", 0, 0x100, 0, nullptr, 3};
  EXPECT_EQ(vask_step_cached(&cpu, &no_rows), STEP_NOT_HANDLED);
  EXPECT_EQ(cpu.instructions, 0u);
}

TEST_F(StepCacheTest, StaleWordsRefusedOnAHit) {
  StepCpu cpu;
  init(cpu);
  cpu.pc = 0x1204;
  ASSERT_EQ(vask_step_cached(&cpu, &a.module), STEP_EXECUTED);
  bus.poke16(0x1204, static_cast<uint16_t>(bus.peek16(0x1204) + 1));
  // The first run moved the PC past the row; it is set back before the copy is taken so that the
  // refused call must leave exactly this state.
  cpu.pc = 0x1204;
  StepCpu before = cpu;
  StepCacheEntry e = vask_step_cache_entry(vask_step_cache_index(&a.module, 0x1204));
  ASSERT_EQ(e.pc, 0x1204u) << "the row is cached";
  EXPECT_EQ(vask_step_cached(&cpu, &a.module), STEP_NOT_HANDLED);
  EXPECT_TRUE(same_registers(before, cpu));
  vask_step_cache_clear();
  EXPECT_EQ(vask_step_cache_entry(vask_step_cache_index(&a.module, 0x1204)).module, nullptr);
}

// The test bus's bytes below $1800 stand for fixed memory (the ROM image):
// their rows are compared once, when the entry is filled.
uint8_t* s_fixed_memory;
// The callback receives no user pointer, so the bus memory reaches it through the static. The
// range must end at or below $1800: 2 bytes at $1204 end at $1206 and qualify, a row at $1900 gets
// null.
const uint8_t* fixed_below_1800(uint32_t address, uint32_t length) {
  return address + length <= 0x1800 ? s_fixed_memory + address : nullptr;
}

TEST_F(StepCacheTest, RowsInFixedMemoryAreComparedOnceWhenTheEntryIsFilled) {
  s_fixed_memory = bus.mem;
  vask_step_cache_fixed_code(fixed_below_1800);
  const struct {
    const char* name;
    uint32_t pc;
    bool differ_first;     // the words differ from memory before the first run
    uint32_t word_check;   // what the entry knows
    int later;             // result after the words are changed behind the entry
  } cases[] = {
      {"fixed, matching", 0x1204, false, STEP_WORDS_FIXED, STEP_EXECUTED},
      {"fixed, differing", 0x1208, true, STEP_WORDS_DIFFER, STEP_NOT_HANDLED},
      {"past the fixed bytes: checked every time", 0x1900, false, STEP_WORDS_LIVE, STEP_NOT_HANDLED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepCpu cpu;
    init(cpu);
    const uint16_t word = bus.peek16(c.pc);
    if (c.differ_first) bus.poke16(c.pc, static_cast<uint16_t>(word + 1));
    cpu.pc = c.pc;
    EXPECT_EQ(vask_step_cached(&cpu, &a.module), c.differ_first ? STEP_NOT_HANDLED : STEP_EXECUTED);
    const StepCacheEntry e = vask_step_cache_entry(vask_step_cache_index(&a.module, c.pc));
    ASSERT_EQ(e.pc, c.pc) << "the row is cached";
    EXPECT_EQ(e.word_check, c.word_check);
    // Changed behind the entry (fixed memory never changes in a run; the
    // test does it to show where the comparison happens).
    bus.poke16(c.pc, static_cast<uint16_t>(bus.peek16(c.pc) ^ 0x0100));
    cpu.pc = c.pc;
    // With matching fixed words the row runs although memory now differs, because the comparison
    // took place at the fill; the live row is compared again and refused.
    EXPECT_EQ(vask_step_cached(&cpu, &a.module), c.later);
    // A differing row answers as m68k_step_execute would: stopped 2, a latched fault its code.
    if (c.word_check == STEP_WORDS_DIFFER) {
      cpu.pc = c.pc;
      cpu.stopped = 1;
      EXPECT_EQ(vask_step_cached(&cpu, &a.module), STEP_STOPPED);
      cpu.stopped = 0;
      cpu.fault = STEP_BUS_ERROR;
      EXPECT_EQ(vask_step_cached(&cpu, &a.module), STEP_BUS_ERROR);
    }
    // The word goes back because $1204 is run again after the loop and must match its row when the
    // entry is refilled.
    bus.poke16(c.pc, word);
  }
  // A cleared cache keeps the callback; none installed: every row is live.
  vask_step_cache_clear();
  StepCpu cpu;
  init(cpu);
  cpu.pc = 0x1204;
  ASSERT_EQ(vask_step_cached(&cpu, &a.module), STEP_EXECUTED);
  EXPECT_EQ(vask_step_cache_entry(vask_step_cache_index(&a.module, 0x1204)).word_check, uint32_t(STEP_WORDS_FIXED));
  vask_step_cache_fixed_code(nullptr);
  // word_check is decided when an entry is filled, so the old entry has to go before the removed
  // callback can show.
  vask_step_cache_clear();
  cpu.pc = 0x1204;
  ASSERT_EQ(vask_step_cached(&cpu, &a.module), STEP_EXECUTED);
  EXPECT_EQ(vask_step_cache_entry(vask_step_cache_index(&a.module, 0x1204)).word_check, uint32_t(STEP_WORDS_LIVE));
}

TEST_F(StepCacheTest, LookupSwitch) {
  const struct {
    const char* value;  // nullptr: unset
    int binary;
  } cases[] = {{nullptr, 0}, {"", 0}, {"binary", 1}, {"BINARY", 0}, {"cached", 0}, {"binary2", 0}};
  // The match is exact and case-sensitive: unset, empty and longer values all give 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("VASK_AOT_LOOKUP", c.value, 1);
    else
      unsetenv("VASK_AOT_LOOKUP");
    EXPECT_EQ(vask_step_lookup_binary_from_env(), c.binary);
  }
  unsetenv("VASK_AOT_LOOKUP");
  StepCpu one, two;
  init(one);
  init(two);
  // The sweep starts two even PCs below the module, crosses its first range and ends in the hole,
  // so hits and misses are both compared.
  for (uint32_t pc = 0x0FFC; pc < 0x2010; pc += 2) {
    one.pc = two.pc = pc;
    ASSERT_EQ(vask_step_lookup_execute(&one, &a.module, 1), vask_step_lookup_execute(&two, &a.module, 0));
    ASSERT_TRUE(same_registers(one, two));
  }
}

}  // namespace

// ---- The cache's inline execute against m68k_step_execute -------------------

namespace matched {

// A row that writes memory, so that both sides' bus traffic can be compared.
void step_store(StepCpu* cpu) {
  cpu->d[3] += 0x11;
  m68k_step_write16(cpu, 0x8000, cpu->d[3]);
}
// A row whose word read faults (odd address): nothing after it runs.
void step_odd_read(StepCpu* cpu) {
  cpu->d[4] = m68k_step_read16(cpu, 0x8001);
  cpu->d[5] = 1;
}

// The fields are compared one by one because the two records belong to different buses, so their
// user pointers differ even when everything else agrees.
bool same_record(const StepCpu& x, const StepCpu& y) {
  return std::memcmp(&x, &y, STEP_CPU_REGISTER_BLOCK) == 0 && x.ssp == y.ssp && x.cycles == y.cycles &&
         x.instructions == y.instructions && x.insn_pc == y.insn_pc && x.fault_address == y.fault_address &&
         x.opcode == y.opcode && x.stopped == y.stopped && x.fault == y.fault && x.vector == y.vector &&
         x.jump == y.jump && x.insn_cycles == y.insn_cycles && x.tracking == y.tracking &&
         x.read_region.host == y.read_region.host && x.write_region.host == y.write_region.host;
}

}  // namespace matched

// The six states m68k_step_execute_matched leaves to m68k_step_execute_validated,
// the usual state it runs itself, and a faulting row: each gives the same
// result, record, memory and data accesses as m68k_step_execute.
TEST(StepExecuteMatched, MatchedEqualsExecute) {
  static unsigned char running;  // stands for an instruction's exit point
  static uint8_t window[16];
  const struct {
    const char* name;
    StepFunction step;
    // A plain function pointer takes only lambdas without captures, which is why `running` and
    // `window` are static.
    void (*state)(StepCpu&);
    int result;
  } cases[] = {
      {"usual", matched::step_store, [](StepCpu&) {}, STEP_EXECUTED},
      {"instruction running", matched::step_store, [](StepCpu& c) { c.jump = &running; }, STEP_REENTERED},
      {"fault latched", matched::step_store, [](StepCpu& c) { c.fault = STEP_ADDRESS_ERROR; }, STEP_ADDRESS_ERROR},
      {"stopped", matched::step_store, [](StepCpu& c) { c.stopped = 1; }, STEP_STOPPED},
      {"no fetch slot", matched::step_store, [](StepCpu& c) { c.bus_table.fetch16 = nullptr; }, STEP_NOT_HANDLED},
      {"tracking on",
       matched::step_store,
       [](StepCpu& c) {
         c.tracking = 1;
         c.read_region = StepRegion{0x9000, sizeof window, window};
       },
       STEP_EXECUTED},
      {"trace bit", matched::step_store, [](StepCpu& c) { c.sr |= 0x8000; }, STEP_EXECUTED},
      {"faulting row", matched::step_odd_read, [](StepCpu&) {}, STEP_ADDRESS_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepTestBus bus_m, bus_e;
    const StepBus table = StepTestBus::table();
    StepCpu cpu_m, cpu_e;
    for (StepTestBus* bus : {&bus_m, &bus_e}) {
      bus->poke_words(0x1000, {0x3043, 0x1234});
      bus->poke32(0x24, 0x2000);  // trace vector
    }
    const StepOperation row = step_test_row(0x1000, {0x3043, 0x1234}, 12, c.step);
    m68k_step_init(&cpu_m, &table, &bus_m);
    m68k_step_init(&cpu_e, &table, &bus_e);
    for (StepCpu* cpu : {&cpu_m, &cpu_e}) {
      cpu->sr = 0x2700;
      cpu->pc = 0x1000;
      // Room for the trace case's frame, which goes to $3FFA, 6 bytes below.
      cpu->a[7] = 0x4000;
      cpu->d[3] = 0x100;
      c.state(*cpu);
    }
    const int result_m = m68k_step_execute_matched(&cpu_m, &row);
    const int result_e = m68k_step_execute(&cpu_e, &row);
    EXPECT_EQ(result_m, c.result);
    EXPECT_EQ(result_e, c.result);
    EXPECT_TRUE(matched::same_record(cpu_m, cpu_e));
    // m68k_step_execute also logs a fetch for each instruction word it checks; data_log leaves
    // fetches out, so the two forms can be compared.
    EXPECT_EQ(bus_m.data_log(), bus_e.data_log());
    EXPECT_EQ(0, std::memcmp(bus_m.mem, bus_e.mem, 1u << 24));
  }
}
