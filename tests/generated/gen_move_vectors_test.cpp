// Vector groups of the moves and line-4 operations that differ from the public
// suite in reasoned ways (move.cmake lists them). Each test's instruction runs
// as a generated step row over a flat memory holding exactly the test's words;
// registers, SR, PC and memory are compared. A difference counts as accepted
// only when a rule below explains all of it; each rule is counted by name and
// any unexplained difference fails the group.
//
// The rules:
// - "trace rerun": the suite takes no trace exception after an instruction run
//   with T set, the step CPU does. Such a test runs again with T clear and T is
//   left out of the SR comparison (both sides); MOVE from SR then stores SR
//   without T, so a stored word differing from the vector by $8000 only is
//   accepted as well.
// - "stopped": after STOP the suite's pc is the next instruction's address
//   itself (a stopped processor does no further prefetch), not that plus 4.
// - "NBCD V": V is undefined for NBCD in the instruction-set description; the
//   body clears it, the suite's processor sets it from the decimal correction.
// - "NBCD non-decimal": for an operand with a digit above 9 the result and N Z
//   X C are undefined; the body applies its digit rule.
// - "CHK Z V C": undefined for CHK; the body keeps them, the suite's processor
//   changes them (also in the SR stacked by the CHK exception).
// - "CHK N in bounds": N is undefined when Dn lies within 0..bound; the body
//   keeps it, the suite's processor clears it.
// - "no extension words": a vector of a privileged instruction in user mode
//   lists none of the extension words the processor never fetched; the row
//   built from it runs past the listed words and is an illegal row.
// Vectors whose instruction takes an address error are counted apart: the step
// CPU builds no address-error frame by design. Cycle differences are listed by
// addressing mode without failing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"

extern const VectorGroup kMoveVectorGroups[];
extern const size_t kMoveVectorGroupCount;
extern const char* const kMoveVectorDir;

namespace {

// Flat 24-bit memory. After each test every byte it listed or wrote is zeroed
// again, so bytes a test does not list read zero as the suite assumes.
struct FlatBus {
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24);
  std::vector<uint8_t> listed = std::vector<uint8_t>(1u << 24);
  std::vector<uint32_t> written;
  unsigned stray = 0;
  void touch(uint32_t a) {
    if (!listed[a & 0xFFFFFF]) stray++;
  }
  void store(uint32_t a, uint8_t v) {
    touch(a);
    mem[a & 0xFFFFFF] = v;
    written.push_back(a & 0xFFFFFF);
  }
};

int bus_read8(void* user, uint32_t a, uint8_t* out) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->touch(a);
  *out = b->mem[a & 0xFFFFFF];
  return 1;
}
int bus_read16(void* user, uint32_t a, uint16_t* out) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->touch(a);
  b->touch(a + 1);
  *out = (uint16_t)((b->mem[a & 0xFFFFFF] << 8) | b->mem[(a + 1) & 0xFFFFFF]);
  return 1;
}
int bus_write8(void* user, uint32_t a, uint8_t v) {
  static_cast<FlatBus*>(user)->store(a, v);
  return 1;
}
int bus_write16(void* user, uint32_t a, uint16_t v) {
  FlatBus* b = static_cast<FlatBus*>(user);
  b->store(a, (uint8_t)(v >> 8));
  b->store(a + 1, (uint8_t)v);
  return 1;
}
const StepBus kBus = {bus_read8, bus_read16, bus_write8, bus_write16, bus_read16, nullptr, nullptr, nullptr};

void put_word(FlatBus& bus, uint32_t a, uint16_t w) {
  a &= 0xFFFFFF;
  uint32_t b = (a + 1) & 0xFFFFFF;
  bus.mem[a] = (uint8_t)(w >> 8);
  bus.mem[b] = (uint8_t)w;
  bus.listed[a] = bus.listed[b] = 1;
}

void forget(FlatBus& bus, uint32_t a) {
  bus.mem[a & 0xFFFFFF] = 0;
  bus.listed[a & 0xFFFFFF] = 0;
}

void clear_test(FlatBus& bus, const VecTest& t) {
  for (const VecState* s : {&t.initial, &t.final}) {
    for (const auto& m : s->memory) {
      forget(bus, m.first);
      forget(bus, m.first + 1);
    }
  }
  uint32_t pc = t.initial.pc - 4;
  for (uint32_t k = 0; k < 4; k++) forget(bus, pc + k);
  for (uint32_t a : bus.written) forget(bus, a);
  bus.written.clear();
}

// One difference: what ("d", "a", "sp", "sr", "pc", "mem", ...), where, values.
struct Diff {
  std::string what;
  uint32_t where, got, want;
};

struct VecRun {
  int result = 0;
  bool traced = false;   // ran again with T clear
  StepCpu cpu{};
  std::vector<Diff> diffs;
};

VecRun run_one(FlatBus& bus, const StepOperation& row, const VecTest& t) {
  const VecState& in = t.initial;
  const VecState& out = t.final;
  VecRun r;
  uint32_t pc = (in.pc - 4) & 0xFFFFFF;
  uint16_t t_mask = 0xFFFF;
  for (int attempt = 0; attempt < 2; attempt++) {
    for (const auto& m : out.memory) put_word(bus, m.first, 0);  // words only written
    for (const auto& m : in.memory) put_word(bus, m.first, m.second);
    put_word(bus, pc, (uint16_t)in.prefetch[0]);
    put_word(bus, pc + 2, (uint16_t)in.prefetch[1]);
    bus.stray = 0;
    StepCpu& cpu = r.cpu;
    m68k_step_init(&cpu, &kBus, &bus);
    memcpy(cpu.d, in.d, sizeof cpu.d);
    memcpy(cpu.a, in.a, sizeof in.a);
    cpu.a[7] = (in.sr & 0x2000) ? in.ssp : in.usp;
    cpu.usp = in.usp;
    cpu.ssp = in.ssp;
    cpu.sr = (uint16_t)(in.sr & t_mask);
    cpu.pc = pc;
    r.result = m68k_step_execute(&cpu, &row);
    if (!(in.sr & 0x8000) || (cpu.vector != 9 && cpu.vector != 0) || attempt == 1) break;
    t_mask = 0x7FFF;
    r.traced = true;
    for (uint32_t a : bus.written) forget(bus, a);
    bus.written.clear();
  }
  const StepCpu& cpu = r.cpu;
  auto diff = [&](const char* what, uint32_t where, uint32_t got, uint32_t want) {
    if (got != want) r.diffs.push_back({what, where, got, want});
  };
  if (r.result != STEP_EXECUTED) r.diffs.push_back({"result", 0, (uint32_t)r.result, 0});
  for (int i = 0; i < 8; i++) diff("d", (uint32_t)i, cpu.d[i], out.d[i]);
  for (int i = 0; i < 7; i++) diff("a", (uint32_t)i, cpu.a[i], out.a[i]);
  bool fsuper = (out.sr & 0x2000) != 0;
  diff("sp", 7, cpu.a[7], fsuper ? out.ssp : out.usp);
  diff(fsuper ? "usp" : "ssp", 0, fsuper ? cpu.usp : cpu.ssp, fsuper ? out.usp : out.ssp);
  diff("sr", 0, cpu.sr & t_mask, out.sr & t_mask);
  diff("pc", 0, cpu.pc, (out.pc - 4) & 0xFFFFFF);
  for (const auto& m : out.memory) {
    uint32_t a = m.first & 0xFFFFFF;
    diff("mem", a, (uint32_t)((bus.mem[a] << 8) | bus.mem[(a + 1) & 0xFFFFFF]), m.second);
  }
  if (bus.stray) r.diffs.push_back({"stray", 0, bus.stray, 0});
  return r;
}

uint32_t initial_byte(const VecTest& t, uint32_t a) {
  for (const auto& m : t.initial.memory)
    if ((m.first & 0xFFFFFE) == (a & 0xFFFFFE)) return (a & 1) ? (m.second & 0xFF) : (m.second >> 8);
  return 0;
}

bool decimal(uint32_t v) { return (v & 0x0F) <= 9 && (v & 0xF0) <= 0x90; }

// The operand byte of an NBCD test: Dn's low byte, or the one memory byte the
// suite's run changed (or the body's run changed differently).
bool nbcd_operand(const VecTest& t, const VecRun& r, uint32_t* out) {
  uint16_t op = vec_opcode(t);
  if (((op >> 3) & 7) == 0) {
    *out = t.initial.d[op & 7] & 0xFF;
    return true;
  }
  for (const Diff& d : r.diffs) {
    if (d.what != "mem") continue;
    *out = initial_byte(t, ((d.got ^ d.want) & 0xFF00) ? d.where : d.where + 1);
    return true;
  }
  for (const auto& m : t.final.memory)
    for (const auto& i : t.initial.memory)
      if (i.first == m.first && i.second != m.second) {
        *out = initial_byte(t, ((i.second ^ m.second) & 0xFF00) ? m.first : m.first + 1);
        return true;
      }
  *out = 0;  // unchanged result: 0 - d - X = d holds only for decimal operands
  return true;
}

// Name of the rule explaining all of r's differences, or "" when none does.
std::string explain(const std::string& group, const VecTest& t, const StepOperation& row, VecRun& r) {
  std::string rule;
  std::vector<Diff> left;
  const StepCpu& cpu = r.cpu;
  bool nbcd_odd = false;
  if (group == "NBCD") {
    uint32_t d = 0;
    nbcd_odd = nbcd_operand(t, r, &d) && !decimal(d);
  }
  for (const Diff& d : r.diffs) {
    if (group == "STOP" && d.what == "pc" && cpu.stopped && d.got == ((t.final.pc) & 0xFFFFFF)) {
      rule = "stopped";
      continue;
    }
    if (group == "MOVEfromSR" && r.traced && (d.what == "mem" || d.what == "d") &&
        ((d.got ^ d.want) == 0x8000)) {
      rule = "trace rerun";
      continue;
    }
    if (group == "NBCD" && nbcd_odd && (d.what == "mem" || d.what == "d" || d.what == "sr") &&
        ((d.what != "sr") || ((d.got ^ d.want) & ~0x1Fu) == 0)) {
      rule = "NBCD non-decimal";
      continue;
    }
    if (group == "NBCD" && d.what == "sr" && (d.got ^ d.want) == 0x02) {
      rule = "NBCD V";
      continue;
    }
    if (group == "CHK" && (d.what == "sr" || d.what == "mem") && ((d.got ^ d.want) & ~0x07u) == 0) {
      rule = "CHK Z V C";
      continue;
    }
    if (group == "CHK" && d.what == "sr" && cpu.vector == 0 && ((d.got ^ d.want) & ~0x0Fu) == 0) {
      rule = "CHK N in bounds";
      continue;
    }
    left.push_back(d);
  }
  if (left.empty()) return rule;
  // A user-mode privileged vector: the row is illegal for want of its words.
  if (row.step == m68k_step_illegal && !(t.initial.sr & 0x2000)) return "no extension words";
  r.diffs = left;
  return "";
}

std::string describe(const std::vector<Diff>& diffs) {
  std::string s;
  char buf[96];
  for (const Diff& d : diffs) {
    snprintf(buf, sizeof buf, " %s[%X]=%X want %X", d.what.c_str(), d.where, d.got, d.want);
    s += buf;
  }
  return s;
}

class MoveVectors : public ::testing::TestWithParam<size_t> {};

TEST_P(MoveVectors, MatchesFinalStateOrReasoned) {
  const VectorGroup& g = kMoveVectorGroups[GetParam()];
  std::vector<VecTest> tests;
  std::string error;
  ASSERT_TRUE(vec_read_file(std::string(kMoveVectorDir) + "/" + g.file, &tests, &error)) << error;
  static FlatBus* bus = new FlatBus;
  unsigned passed = 0, failed = 0, accepted = 0, address_errors = 0, traced = 0, shown = 0;
  std::map<std::string, unsigned> rules;
  std::map<std::string, unsigned> cycles;  // listed, not failed: the row rules fix some values
  size_t k = 0;
  for (const VecTest& t : tests) {
    ASSERT_LT(k, *g.row_count) << g.label << ": more vectors than generated rows; rebuild";
    const StepOperation& row = g.rows[k++];
    ASSERT_EQ(row.pc, (t.initial.pc - 4) & 0xFFFFFF) << t.name;
    if (vec_address_error(t)) {
      address_errors++;
      continue;
    }
    VecRun r = run_one(*bus, row, t);
    clear_test(*bus, t);
    if (r.traced) traced++;
    std::string rule = r.diffs.empty() ? "" : explain(g.label, t, row, r);
    if ((r.diffs.empty() || !rule.empty()) && r.cpu.cycles != t.cycles) {
      char key[64];
      snprintf(key, sizeof key, "mode %u: %llu here, %u in the vectors", (vec_opcode(t) >> 3) & 7,
               (unsigned long long)r.cpu.cycles, t.cycles);
      cycles[key]++;
    }
    if (r.diffs.empty()) {
      passed++;
    } else if (!rule.empty()) {
      accepted++;
      rules[rule]++;
    } else {
      failed++;
      if (shown++ < 10) ADD_FAILURE() << g.label << " " << t.name << ":" << describe(r.diffs);
    }
  }
  EXPECT_EQ(k, *g.row_count) << g.label << ": fewer vectors than generated rows";
  for (const auto& c : cycles) printf("%s: cycles %s (%u tests)\n", g.label, c.first.c_str(), c.second);
  for (const auto& rule : rules) printf("%s: %u differences reasoned as \"%s\"\n", g.label, rule.second, rule.first.c_str());
  if (address_errors) printf("%s: %u address-error vectors not run (no exception frame by design)\n", g.label, address_errors);
  if (traced) printf("%s: %u vectors with T set run with T clear (the suite does not trace)\n", g.label, traced);
  printf("%s: %u with reasoned differences\n", g.label, accepted);
  printf("%s: %u passed, %u failed\n", g.label, passed, failed);
  EXPECT_EQ(failed, 0u);
}

std::string group_name(const ::testing::TestParamInfo<size_t>& info) {
  std::string n = kMoveVectorGroups[info.param].label;
  for (char& c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Groups, MoveVectors, ::testing::Range<size_t>(0, kMoveVectorGroupCount), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MoveVectors);

TEST(MoveVectorsSetup, VectorsPresent) {
  if (kMoveVectorGroupCount == 0) GTEST_SKIP() << "no vectors were found at configure time";
  SUCCEED();
}

}  // namespace
