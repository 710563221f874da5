// Vector groups of the arithmetic, logic, shift and bit operations whose
// vectors differ from this system in reasoned ways (arith_shift.cmake lists
// them; the groups that match exactly run in vask_step_vectors). Each test's
// instruction runs as a generated step row over a flat memory holding exactly
// the test's words; registers, SR, PC and memory are compared. A difference
// counts as accepted only when a rule below explains all of it; each rule is
// counted by name and any unexplained difference fails the group.
//
// The rules:
// - "BCD V": V is undefined for ABCD and SBCD in the instruction-set
//   description; the body clears it, the suite's processor sets it from the
//   decimal correction.
// - "BCD non-decimal": with a digit above 9 in either operand the result and
//   X N Z C are undefined; the body applies its digit rule to the result byte
//   and takes the flags from it.
// Vectors whose instruction takes an address error are counted apart: the step
// CPU builds no address-error frame by design. Cycles are listed, not failed:
// the row rules fix the division and multiplication times on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"

extern const VectorGroup kArithVectorGroups[];
extern const size_t kArithVectorGroupCount;
extern const char* const kArithVectorDir;

namespace {

// Flat 24-bit memory. After each test every byte it listed or wrote is zeroed
// again, so bytes a test does not list read zero.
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
  bool traced = false;  // ran again with T clear
  StepCpu cpu{};
  std::vector<Diff> diffs;
};

// The suite takes no trace exception after an instruction run with T set, the
// step CPU does: such a test runs again with T clear, T left out of the SR
// comparison.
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

// Source and destination bytes of an ABCD or SBCD test and, for the memory
// form, the destination address: Dy,Dx, or -(Ay),-(Ax) with A7 stepping by 2
// (with Ax = Ay the destination is the byte below the source).
void bcd_operands(const VecTest& t, uint32_t* src, uint32_t* dst, uint32_t* dst_address) {
  const uint16_t op = vec_opcode(t);
  const int rx = (op >> 9) & 7, ry = op & 7;
  *dst_address = 0;
  if (!(op & 0x0008)) {
    *src = t.initial.d[ry] & 0xFF;
    *dst = t.initial.d[rx] & 0xFF;
    return;
  }
  auto areg = [&](int n) {
    if (n < 7) return t.initial.a[n];
    return (t.initial.sr & 0x2000) ? t.initial.ssp : t.initial.usp;
  };
  uint32_t ay = areg(ry) - (ry == 7 ? 2u : 1u);
  uint32_t ax = (rx == ry ? ay : areg(rx)) - (rx == 7 ? 2u : 1u);
  *src = initial_byte(t, ay);
  *dst = initial_byte(t, ax);
  *dst_address = ax & 0xFFFFFF;
}

// Name of the rule explaining all of r's differences, or "" when none does.
std::string explain(const std::string& group, const VecTest& t, const StepOperation& row, VecRun& r) {
  (void)row;
  std::string rule;
  std::vector<Diff> left;
  const bool bcd = group == "ABCD" || group == "SBCD";
  bool odd = false;
  uint32_t src = 0, dst = 0, dst_address = 0;
  if (bcd) {
    bcd_operands(t, &src, &dst, &dst_address);
    odd = !decimal(src) || !decimal(dst);
  }
  for (const Diff& d : r.diffs) {
    const uint32_t x = d.got ^ d.want;
    if (bcd && d.what == "sr" && x == 0x02) {
      if (rule.empty()) rule = "BCD V";
      continue;
    }
    if (bcd && odd) {
      const uint32_t byte_mask = (dst_address & 1) ? 0x00FFu : 0xFF00u;
      if ((d.what == "sr" && (x & ~0x1Fu) == 0) || (d.what == "d" && (x & ~0xFFu) == 0) ||
          (d.what == "mem" && dst_address && d.where == (dst_address & ~1u) && (x & ~byte_mask) == 0)) {
        rule = "BCD non-decimal";
        continue;
      }
    }
    left.push_back(d);
  }
  if (left.empty()) return rule;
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

class ArithVectors : public ::testing::TestWithParam<size_t> {};

TEST_P(ArithVectors, MatchesFinalStateOrReasoned) {
  const VectorGroup& g = kArithVectorGroups[GetParam()];
  std::vector<VecTest> tests;
  std::string error;
  ASSERT_TRUE(vec_read_file(std::string(kArithVectorDir) + "/" + g.file, &tests, &error)) << error;
  static FlatBus* bus = new FlatBus;
  unsigned passed = 0, failed = 0, accepted = 0, address_errors = 0, traced = 0, shown = 0;
  std::map<std::string, unsigned> rules;
  std::map<std::string, unsigned> cycles;
  size_t k = 0;
  for (const VecTest& t : tests) {
    if (!vec_selected(t, g.mask, g.value)) continue;
    ASSERT_LT(k, *g.row_count) << g.label << ": more vectors than generated rows; rebuild";
    const StepOperation& row = g.rows[k++];
    ASSERT_EQ(row.pc, (t.initial.pc - 4) & 0xFFFFFF) << t.name;
    ASSERT_EQ(row.words[0], vec_opcode(t)) << t.name;
    if (vec_address_error(t)) {
      address_errors++;
      continue;
    }
    VecRun r = run_one(*bus, row, t);
    clear_test(*bus, t);
    if (r.traced) traced++;
    std::string rule = r.diffs.empty() ? "" : explain(g.label, t, row, r);
    if ((r.diffs.empty() || !rule.empty()) && r.cpu.cycles != t.cycles) {
      char key[96];
      snprintf(key, sizeof key, "%s mode %u: %llu here, %u in the vectors", t.name.c_str() + t.name.find(' ') + 1,
               (vec_opcode(t) >> 3) & 7, (unsigned long long)r.cpu.cycles, t.cycles);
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
  std::string n = kArithVectorGroups[info.param].label;
  for (char& c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Groups, ArithVectors, ::testing::Range<size_t>(0, kArithVectorGroupCount), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ArithVectors);

TEST(ArithVectorsSetup, VectorsPresent) {
  if (kArithVectorGroupCount == 0) GTEST_SKIP() << "no vectors were found at configure time";
  SUCCEED();
}

}  // namespace
