// The public 68000 vectors run as generated step rows: every selected test's
// instruction was translated into a row at build time (vector_groups.txt); here
// each row runs on the step CPU over a flat test memory holding the test's
// words, and the final registers, SR, PC and memory are compared. Cycles are
// compared too and listed by instruction and addressing mode, without failing:
// the row rules fix some path-independent values on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"

namespace {

// Flat 24-bit memory, zero where a test lists nothing (as the suite's own
// memory); bytes not listed by the test count as stray accesses. Every byte
// written is remembered and cleared again before the next test.
struct FlatBus {
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24);
  std::vector<uint8_t> listed = std::vector<uint8_t>(1u << 24);
  std::vector<uint32_t> dirty;
  unsigned stray = 0;
  uint32_t first_stray = 0;
  void touch(uint32_t a) {
    if (!listed[a & 0xFFFFFF]) {
      if (!stray) first_stray = a;
      stray++;
    }
  }
  void set(uint32_t a, uint8_t v) {
    a &= 0xFFFFFF;
    mem[a] = v;
    dirty.push_back(a);
  }
  void reset() {
    for (uint32_t a : dirty) {
      mem[a] = 0;
      listed[a] = 0;
    }
    dirty.clear();
  }
};

int bus_read8(void* user, uint32_t address, uint8_t* out) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->touch(address);
  *out = b->mem[address & 0xFFFFFF];
  return 1;
}
int bus_read16(void* user, uint32_t address, uint16_t* out) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->touch(address);
  b->touch(address + 1);
  *out = (uint16_t)((b->mem[address & 0xFFFFFF] << 8) | b->mem[(address + 1) & 0xFFFFFF]);
  return 1;
}
int bus_write8(void* user, uint32_t address, uint8_t value) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->touch(address);
  b->set(address, value);
  return 1;
}
int bus_write16(void* user, uint32_t address, uint16_t value) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->touch(address);
  b->touch(address + 1);
  b->set(address, (uint8_t)(value >> 8));
  b->set(address + 1, (uint8_t)value);
  return 1;
}

const StepBus kBus = {bus_read8, bus_read16, bus_write8, bus_write16, bus_read16, nullptr, nullptr, nullptr};

void put_word(FlatBus& bus, uint32_t a, uint16_t w) {
  a &= 0xFFFFFF;
  bus.set(a, (uint8_t)(w >> 8));
  bus.set(a + 1, (uint8_t)w);
  bus.listed[a] = 1;
  bus.listed[(a + 1) & 0xFFFFFF] = 1;
}

// Runs one test; returns "" when it matches, else what differs. The suite
// takes no trace exception after an instruction run with T set (T stays set
// and PC moves on), while the step CPU traces: a test whose run ends in the
// trace exception runs again with T clear and its SR is compared without T.
// Instructions that take their own exception are not traced either way.
std::string run_one(FlatBus& bus, const StepOperation& row, const VecTest& t, uint64_t* cycles, bool* traced) {
  const VecState& in = t.initial;
  const VecState& out = t.final;
  for (const auto& m : out.memory) {  // words only written are listed in the final state
    for (uint32_t k = 0; k < 2; k++) {
      uint32_t a = (m.first + k) & 0xFFFFFF;
      bus.listed[a] = 1;
      bus.dirty.push_back(a);
    }
  }
  uint32_t pc = (in.pc - 4) & 0xFFFFFF;
  StepCpu cpu;
  uint16_t t_mask = 0xFFFF;
  int result = 0;
  for (int attempt = 0; attempt < 2; attempt++) {
    for (uint32_t a : bus.dirty) bus.mem[a] = 0;  // a rerun starts from the same memory
    for (const auto& m : in.memory) put_word(bus, m.first, m.second);
    put_word(bus, pc, (uint16_t)in.prefetch[0]);
    put_word(bus, pc + 2, (uint16_t)in.prefetch[1]);
    bus.stray = 0;
    m68k_step_init(&cpu, &kBus, &bus);
    memcpy(cpu.d, in.d, sizeof cpu.d);
    memcpy(cpu.a, in.a, sizeof in.a);
    bool super = (in.sr & 0x2000) != 0;
    cpu.a[7] = super ? in.ssp : in.usp;
    cpu.usp = in.usp;
    cpu.ssp = in.ssp;
    cpu.sr = (uint16_t)(in.sr & t_mask);
    cpu.pc = pc;
    result = m68k_step_execute(&cpu, &row);
    // Vector 9 taken, or its frame faulted (odd A7) before it was recorded.
    if (!(in.sr & 0x8000) || (cpu.vector != 9 && cpu.vector != 0) || attempt == 1) break;
    t_mask = 0x7FFF;
    *traced = true;
  }
  *cycles = cpu.cycles;

  char buf[160];
  std::string diff;
  if (result != STEP_EXECUTED) {
    snprintf(buf, sizeof buf, " result=%d", result);
    diff += buf;
  }
  for (int i = 0; i < 8; i++)
    if (cpu.d[i] != out.d[i]) {
      snprintf(buf, sizeof buf, " d%d=%08X want %08X", i, cpu.d[i], out.d[i]);
      diff += buf;
    }
  for (int i = 0; i < 7; i++)
    if (cpu.a[i] != out.a[i]) {
      snprintf(buf, sizeof buf, " a%d=%08X want %08X", i, cpu.a[i], out.a[i]);
      diff += buf;
    }
  bool fsuper = (out.sr & 0x2000) != 0;
  uint32_t sp_want = fsuper ? out.ssp : out.usp;
  if (cpu.a[7] != sp_want) {
    snprintf(buf, sizeof buf, " a7=%08X want %08X", cpu.a[7], sp_want);
    diff += buf;
  }
  uint32_t other = fsuper ? cpu.usp : cpu.ssp;
  uint32_t other_want = fsuper ? out.usp : out.ssp;
  if (other != other_want) {
    snprintf(buf, sizeof buf, " %s=%08X want %08X", fsuper ? "usp" : "ssp", other, other_want);
    diff += buf;
  }
  if ((cpu.sr & t_mask) != (out.sr & t_mask)) {
    snprintf(buf, sizeof buf, " sr=%04X want %04X", cpu.sr & t_mask, out.sr & t_mask);
    diff += buf;
  }
  uint32_t pc_want = (out.pc - 4) & 0xFFFFFF;
  if (cpu.pc != pc_want) {
    snprintf(buf, sizeof buf, " pc=%06X want %06X", cpu.pc, pc_want);
    diff += buf;
  }
  for (const auto& m : out.memory) {
    uint32_t a = m.first & 0xFFFFFF;
    uint16_t got = (uint16_t)((bus.mem[a] << 8) | bus.mem[(a + 1) & 0xFFFFFF]);
    if (got != m.second) {
      snprintf(buf, sizeof buf, " mem[%06X]=%04X want %04X", a, got, m.second);
      diff += buf;
    }
  }
  if (bus.stray) {
    snprintf(buf, sizeof buf, " %u stray accesses (first %06X)", bus.stray, bus.first_stray);
    diff += buf;
  }
  bus.reset();
  return diff;
}

// Cycle-mismatch key: mnemonic part of the name and the opcode's mode field.
std::string cycle_rule(const VecTest& t) {
  std::string n = t.name;
  size_t sp = n.find(' ');
  if (sp != std::string::npos) n = n.substr(sp + 1);
  size_t sp2 = n.find(' ');
  std::string mnem = sp2 == std::string::npos ? n : n.substr(0, sp2);
  char buf[64];
  snprintf(buf, sizeof buf, "%s mode %u", mnem.c_str(), (vec_opcode(t) >> 3) & 7);
  return buf;
}

class StepVectors : public ::testing::TestWithParam<size_t> {};

TEST_P(StepVectors, MatchesFinalState) {
  const VectorGroup& g = kVectorGroups[GetParam()];
  std::vector<VecTest> tests;
  std::string error;
  // The rows were generated from the vectors found at configure time, so the
  // same copy is read here whatever VASK_TESTDATA_DIR says now.
  struct stat st;
  if (stat(kVectorDir, &st) != 0) GTEST_SKIP() << kVectorDir << " is gone; reconfigure";
  std::string path = std::string(kVectorDir) + "/" + g.file;
  ASSERT_TRUE(vec_read_file(path, &tests, &error)) << error;

  static FlatBus* bus = new FlatBus;
  unsigned passed = 0, failed = 0, address_errors = 0, traced = 0, cycle_mismatch = 0, shown = 0;
  std::map<std::string, std::map<std::pair<uint64_t, uint32_t>, unsigned>> cycle_rules;
  // Row values that differ from the vectors' totals: rows count the path
  // their rule names (taken branch, loop-back, true Scc, maxima), bodies
  // overwrite them where the path decides.
  struct RowDiff {
    unsigned tests = 0, body_right = 0;
    uint32_t lo = ~0u, hi = 0;
  };
  std::map<std::pair<std::string, uint32_t>, RowDiff> row_diffs;
  size_t k = 0;
  for (const VecTest& t : tests) {
    if (!vec_selected(t, g.mask, g.value)) continue;
    ASSERT_LT(k, *g.row_count) << g.label << ": more selected vectors than generated rows; rebuild";
    const StepOperation& row = g.rows[k++];
    ASSERT_EQ(row.pc, (t.initial.pc - 4) & 0xFFFFFF) << t.name << ": rows generated from other vectors";
    ASSERT_EQ(row.words[0], vec_opcode(t)) << t.name;
    if (vec_address_error(t)) {
      // The step CPU builds no address-error frame: the fault is returned to
      // the driver instead. Such vectors are counted apart.
      address_errors++;
      continue;
    }
    uint64_t cycles = 0;
    bool was_traced = false;
    std::string diff = run_one(*bus, row, t, &cycles, &was_traced);
    if (was_traced) traced++;
    if (diff.empty()) {
      passed++;
      if ((row.cycles & 0xFFFF) != t.cycles) {
        std::string rule = cycle_rule(t);
        RowDiff& d = row_diffs[{rule.substr(0, rule.find(' ')), row.cycles & 0xFFFF}];
        d.tests++;
        if (cycles == t.cycles) d.body_right++;
        d.lo = std::min(d.lo, t.cycles);
        d.hi = std::max(d.hi, t.cycles);
      }
      if (cycles != t.cycles) {
        cycle_mismatch++;
        cycle_rules[cycle_rule(t)][{cycles, t.cycles}]++;
      }
    } else {
      failed++;
      if (shown++ < 10) ADD_FAILURE() << g.label << " " << t.name << ":" << diff;
    }
  }
  EXPECT_EQ(k, *g.row_count) << g.label << ": fewer selected vectors than generated rows";
  for (const auto& rule : cycle_rules)
    for (const auto& c : rule.second)
      printf("%s: cycles %s: %llu here, %u in the vectors (%u tests)\n", g.label, rule.first.c_str(),
             (unsigned long long)c.first.first, c.first.second, c.second);
  for (const auto& r : row_diffs)
    printf("%s: row cycles %s %u: %u tests total %u-%u, the body reports it in %u\n", g.label,
           r.first.first.c_str(), r.first.second, r.second.tests, r.second.lo, r.second.hi, r.second.body_right);
  if (address_errors)
    printf("%s: %u address-error vectors not run (no exception frame by design)\n", g.label, address_errors);
  if (traced) printf("%s: %u vectors with T set run with T clear (the suite does not trace)\n", g.label, traced);
  printf("%s: %u cycle mismatches among the passed\n", g.label, cycle_mismatch);
  printf("%s: %u passed, %u failed\n", g.label, passed, failed);
  EXPECT_EQ(failed, 0u);
}

std::string group_name(const ::testing::TestParamInfo<size_t>& info) {
  std::string n = kVectorGroups[info.param].label;
  for (char& c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Groups, StepVectors, ::testing::Range<size_t>(0, kVectorGroupCount), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StepVectors);

TEST(StepVectorsSetup, VectorsPresent) {
  if (kVectorGroupCount == 0) GTEST_SKIP() << "no vectors were found at configure time";
  SUCCEED();
}

}  // namespace
