// Table runner for the arithmetic, shift and bit step bodies: each case names
// an instruction by its words, which the test's generated row list holds; the
// row runs once on the step CPU over the scripted test bus, and the whole
// register file, cycles, result, listed memory bytes and (when given) the
// order of data accesses are compared with the case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/cpu/step_test_bus.h"

// Register keys of a case: D0-D7 0-7, A0-A7 8-15, then the rest.
enum : int {
  AR_D0 = 0,
  AR_A0 = 8,
  AR_SR = 16,
  AR_USP,
  AR_SSP,
  AR_PC,
  AR_CYCLES,
  AR_RESULT,
  AR_VECTOR,
};

struct ArithReg {
  int key;
  uint32_t value;
};
struct ArithByte {
  uint32_t address;
  uint8_t value;
};
struct ArithAccess {
  int slot;  // TSLOT_READ8 .. TSLOT_WRITE16
  uint32_t address;
};

struct ArithCase {
  const char* name = "";
  std::vector<uint16_t> words = {};        // the instruction (a row of the test's list)
  std::vector<ArithReg> in = {};           // start state over the defaults below
  std::vector<ArithByte> mem_in = {};
  std::vector<ArithReg> out = {};          // what differs afterwards (PC: next instruction unless listed)
  std::vector<ArithByte> mem_out = {};
  std::vector<ArithAccess> accesses = {};  // data accesses in order, checked when non-empty
  int fail_slot = -1;                  // this slot refuses its fail_nth-th access (1-based)
  int fail_nth = 0;
};

// Defaults: supervisor mode with the mask at 7, A7 the supervisor stack, the
// user stack in usp, every other register zero; handlers for the vectors the
// bodies raise (5 zero divide at $4100, 8 privilege at $4000).
constexpr uint32_t kArithSsp = 0x7F00, kArithUsp = 0x6000;
constexpr uint32_t kArithZeroDivide = 0x4100, kArithPrivilege = 0x4000;

inline const StepOperation* arith_find_row(const StepOperation* rows, uint64_t count,
                                           const std::vector<uint16_t>& words) {
  for (uint64_t i = 0; i < count; i++) {
    const StepOperation& r = rows[i];
    if (r.word_count != words.size()) continue;
    if (std::equal(words.begin(), words.end(), r.words)) return &r;
  }
  return nullptr;
}

struct ArithRun {
  StepCpu cpu;
  int result;
};

// Runs row once with the case's start state on bus (cleared first).
inline ArithRun arith_run(StepTestBus& bus, const StepOperation& row, const ArithCase& c) {
  std::memset(bus.mem, 0, 1u << 24);
  bus.log.clear();
  for (auto& s : bus.script) s.clear();
  bus.poke32(5 * 4, kArithZeroDivide);
  bus.poke32(8 * 4, kArithPrivilege);
  for (int i = 0; i < row.word_count; i++) bus.poke16(row.pc + 2u * (uint32_t)i, row.words[i]);
  for (const ArithByte& m : c.mem_in) bus.poke8(m.address, m.value);
  if (c.fail_slot >= 0) {
    for (int i = 1; i < c.fail_nth; i++) bus.script[c.fail_slot].push_back(1);
    bus.script[c.fail_slot].push_back(3);
  }
  StepBus table = StepTestBus::table();
  ArithRun run;
  m68k_step_init(&run.cpu, &table, &bus);
  run.cpu.sr = 0x2700;
  run.cpu.a[7] = kArithSsp;
  run.cpu.usp = kArithUsp;
  run.cpu.pc = row.pc;
  for (const ArithReg& r : c.in) {
    if (r.key < 8) run.cpu.d[r.key] = r.value;
    else if (r.key < 16) run.cpu.a[r.key - 8] = r.value;
    else if (r.key == AR_SR) run.cpu.sr = (uint16_t)r.value;
    else if (r.key == AR_USP) run.cpu.usp = r.value;
    else if (r.key == AR_SSP) run.cpu.ssp = r.value;
  }
  run.result = m68k_step_execute(&run.cpu, &row);
  return run;
}

// Runs every case of the table against the rows and reports each difference.
inline void arith_check_table(const std::vector<ArithCase>& table, const StepOperation* rows, uint64_t count) {
  StepTestBus bus;
  for (const ArithCase& c : table) {
    SCOPED_TRACE(c.name);
    const StepOperation* row = arith_find_row(rows, count, c.words);
    ASSERT_NE(row, nullptr) << "no generated row for these words";
    ASSERT_NE(row->step, &m68k_step_illegal);
    ASSERT_NE(row->step, &m68k_step_unimplemented);
    // Expected state: the start state with the listed changes.
    uint32_t d[8] = {}, a[8] = {};
    uint32_t sr = 0x2700, usp = kArithUsp, ssp = 0, cycles = row->cycles, vector = 0;
    uint32_t pc = (row->pc + 2u * row->word_count) & 0xFFFFFF;
    int result = STEP_EXECUTED;
    a[7] = kArithSsp;
    auto apply = [&](const std::vector<ArithReg>& list) {
      for (const ArithReg& r : list) {
        if (r.key < 8) d[r.key] = r.value;
        else if (r.key < 16) a[r.key - 8] = r.value;
        else if (r.key == AR_SR) sr = r.value;
        else if (r.key == AR_USP) usp = r.value;
        else if (r.key == AR_SSP) ssp = r.value;
        else if (r.key == AR_PC) pc = r.value;
        else if (r.key == AR_CYCLES) cycles = r.value;
        else if (r.key == AR_RESULT) result = (int)r.value;
        else if (r.key == AR_VECTOR) vector = r.value;
      }
    };
    apply(c.in);
    apply(c.out);
    ArithRun run = arith_run(bus, *row, c);
    EXPECT_EQ(run.result, result);
    for (int i = 0; i < 8; i++) EXPECT_EQ(run.cpu.d[i], d[i]) << "D" << i;
    for (int i = 0; i < 8; i++) EXPECT_EQ(run.cpu.a[i], a[i]) << "A" << i;
    EXPECT_EQ(run.cpu.sr, sr) << "SR";
    EXPECT_EQ(run.cpu.usp, usp) << "USP";
    EXPECT_EQ(run.cpu.ssp, ssp) << "SSP";
    if (result == STEP_EXECUTED) {
      EXPECT_EQ(run.cpu.pc, pc) << "PC";
      EXPECT_EQ(run.cpu.cycles, cycles) << "cycles";
      EXPECT_EQ(run.cpu.vector, vector) << "vector";
    }
    for (const ArithByte& m : c.mem_out) EXPECT_EQ(bus.peek8(m.address), m.value) << "byte at " << m.address;
    if (!c.accesses.empty()) {
      std::vector<StepTestAccess> log = bus.data_log();
      std::vector<std::pair<int, uint32_t>> got, want;
      for (const StepTestAccess& x : log) got.push_back({x.slot, x.address});
      for (const ArithAccess& x : c.accesses) want.push_back({x.slot, x.address});
      EXPECT_EQ(got, want) << "data accesses (slot, address)";
    }
  }
}

// One register-only run for the exhaustive checks: d0/d1 and SR in, row once.
struct ArithQuick {
  StepTestBus bus;
  StepBus table = StepTestBus::table();
  const StepOperation* row;
  StepCpu cpu;
  explicit ArithQuick(const StepOperation* r) : row(r) {
    for (int i = 0; i < row->word_count; i++) bus.poke16(row->pc + 2u * (uint32_t)i, row->words[i]);
  }
  int run(uint32_t d0, uint32_t d1, uint16_t sr) {
    bus.log.clear();
    m68k_step_init(&cpu, &table, &bus);
    cpu.d[0] = d0;
    cpu.d[1] = d1;
    cpu.sr = sr;
    cpu.a[7] = kArithSsp;
    cpu.pc = row->pc;
    return m68k_step_execute(&cpu, row);
  }
};
