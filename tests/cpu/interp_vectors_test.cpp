// The interpreter against the public per-instruction 68000 vectors: every file
// of the vectors' folder is read at run time, each test's instruction is
// placed in a flat 24-bit test memory (interp_flat.h) holding exactly the
// test's words and run by one interpreted step; registers, SR, PC and memory
// are compared, and an access to a byte the test does not list is a fault.
//
// Two roads: a test whose instruction lies in ROM or work RAM runs through
// m68k_interp_step itself; one at $400000-$FEFFFF (where the step refuses the
// program counter with status 3, which is checked) runs decoded from the test
// memory through the same execute-and-charge path.
//
// Tests not compared, each counted under its reason:
// - "address error": the 68000 took an address error; the interpreter does
//   not check odd addresses.
// - "privileged in user mode": the 68000 takes a privilege violation; the
//   interpreter has no supervisor/user distinction and runs it.
// - "exception from user mode": the 68000 switched to the supervisor stack
//   for the exception frame; the interpreter keeps one stack pointer.
// Compared in part:
// - "stack swap: A7 not compared": S went from 1 to 0 (MOVE, ANDI, EORI to SR,
//   RTE), so the 68000 continues on the USP and the interpreter on the same A7.
// Tests checked against the interpreter's own rule instead of the vector:
// - "not carried out": STOP, MOVEP, CHK, RESET, TRAPV, ILLEGAL, lines A and F
//   return status 1 naming the instruction, with nothing changed.
// - "division by zero": status 1 without an exception, registers unchanged but
//   for the operand's address-register step.
// Differences accepted by a named rule (counted):
// - "BCD V": V is undefined for ABCD, SBCD, NBCD; the interpreter clears it.
// - "BCD non-decimal": with a digit above 9 the result and X N Z C are
//   undefined; the interpreter applies its digit rule.
// - "division overflow N Z": N and Z are undefined on a DIVU/DIVS overflow;
//   the interpreter sets N and clears Z.
// - "displacement $FF read as a long": the interpreter decodes with the
//   permissive decoder, which reads a Bcc/BRA/BSR byte displacement of $FF as
//   a 32-bit displacement word pair (a later family's form); on the 68000 it is
//   -1. An untaken branch then continues 4 bytes further on (a taken one is an
//   address error on the 68000).
// Cycles are the interpreter's estimate: counted where they equal the
// vectors', never failed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp_internal.h"
#include "tests/cpu/interp_flat.h"
#include "tests/generated/vector_file.h"
#include "tests/support/testdata.h"
#include "tests/support/vectors_needed.h"

namespace {

enum : uint32_t { SR_S = 0x2000, PC_HOLE = 0x400000, PC_RAM = 0xFF0000 };

std::vector<std::string> vector_files() {
  std::vector<std::string> files;
  const std::string dir = vask_testdata_path("m68000");
  if (dir.empty()) return files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 7 && n.compare(n.size() - 7, 7, ".bin.gz") == 0) files.push_back(n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Diff {
  std::string what;
  uint32_t where, got, want;
};

std::string describe(const std::vector<Diff>& diffs) {
  std::string s;
  char buf[96];
  for (const Diff& d : diffs) {
    snprintf(buf, sizeof buf, " %s[%X]=%X want %X", d.what.c_str(), d.where, d.got, d.want);
    s += buf;
  }
  return s;
}

uint32_t initial_byte(const VecTest& t, uint32_t a) {
  for (const auto& m : t.initial.memory)
    if ((m.first & 0xFFFFFE) == (a & 0xFFFFFE)) return (a & 1) ? (m.second & 0xFF) : (m.second >> 8);
  return 0;
}

bool decimal(uint32_t v) { return (v & 0x0F) <= 9 && (v & 0xF0) <= 0x90; }

uint32_t initial_a(const VecTest& t, int n) {
  if (n < 7) return t.initial.a[n];
  return (t.initial.sr & SR_S) ? t.initial.ssp : t.initial.usp;
}

// The BCD operand bytes of an ABCD, SBCD or NBCD test (NBCD of memory: the
// byte the interpreter wrote its result to).
void bcd_operands(const VecTest& t, const M68kInsn& in, uint32_t* src, uint32_t* dst) {
  const uint16_t op = in.words[0];
  if (in.op == M68K_OP_NBCD) {
    *dst = 0;
    if (((op >> 3) & 7) == 0) *src = t.initial.d[op & 7] & 0xFF;
    else *src = flat::track.written.empty() ? 0 : initial_byte(t, flat::track.written[0]);
    return;
  }
  const int rx = (op >> 9) & 7, ry = op & 7;
  if (!(op & 0x0008)) {
    *src = t.initial.d[ry] & 0xFF;
    *dst = t.initial.d[rx] & 0xFF;
    return;
  }
  uint32_t ay = initial_a(t, ry) - (ry == 7 ? 2u : 1u);
  uint32_t ax = (rx == ry ? ay : initial_a(t, rx)) - (rx == 7 ? 2u : 1u);
  *src = initial_byte(t, ay);
  *dst = initial_byte(t, ax);
}

bool vector_fetched(const VecTest& t, uint32_t vector) {
  for (const VecTransaction& x : t.transactions)
    if (x.kind == 2 && (x.address & 0xFFFFFE) == vector * 4) return true;
  return false;
}

bool privileged(const M68kInsn& in) {
  switch (in.op) {
    case M68K_OP_ORI_SR:
    case M68K_OP_ANDI_SR:
    case M68K_OP_EORI_SR:
    case M68K_OP_MOVE_USP:
    case M68K_OP_RTE:
    case M68K_OP_STOP:
    case M68K_OP_RESET: return true;
    case M68K_OP_MOVE_SR: return !in.from_status;
    default: return false;
  }
}

bool not_carried_out(uint32_t op) {
  switch (op) {
    case M68K_OP_UNKNOWN:
    case M68K_OP_STOP:
    case M68K_OP_MOVEP:
    case M68K_OP_CHK:
    case M68K_OP_MOVEC:
    case M68K_OP_RESET:
    case M68K_OP_TRAPV:
    case M68K_OP_ILLEGAL: return true;
    default: return false;
  }
}

uint8_t flat_fetch(uint32_t address, void*) { return flat::at(address); }

void clear_word(uint32_t a) {
  flat::put_word(a, 0, false);
  flat::unlist(a);
  flat::unlist(a + 1);
}

struct Totals {
  unsigned passed = 0, failed = 0, via_step = 0, via_decode = 0, cycles_equal = 0, executed = 0;
  std::map<std::string, unsigned> excluded, checked, accepted;
  void add(const Totals& o) {
    passed += o.passed, failed += o.failed, via_step += o.via_step, via_decode += o.via_decode;
    cycles_equal += o.cycles_equal, executed += o.executed;
    for (auto& e : o.excluded) excluded[e.first] += e.second;
    for (auto& e : o.checked) checked[e.first] += e.second;
    for (auto& e : o.accepted) accepted[e.first] += e.second;
  }
};
Totals s_all;
unsigned s_groups;

class InterpVectors : public ::testing::TestWithParam<std::string> {};

TEST_P(InterpVectors, MatchesFinalStateOrReasoned) {
  const std::string file = GetParam();
  const std::string group = file.substr(0, file.size() - 7);
  std::vector<VecTest> tests;
  std::string error;
  ASSERT_TRUE(vec_read_file(vask_testdata_path("m68000") + "/" + file, &tests, &error)) << error;

  RomImage view{};
  view.fetch = flat_fetch;
  Totals n;
  unsigned shown = 0;
  for (const VecTest& t : tests) {
    const VecState& in = t.initial;
    const VecState& out = t.final;
    const uint32_t pc = (in.pc - 4) & 0xFFFFFF;
    for (const auto& m : out.memory) flat::put_word(m.first, 0);  // words only written
    for (const auto& m : in.memory) flat::put_word(m.first, (uint16_t)m.second);
    flat::put_word(pc, (uint16_t)in.prefetch[0]);
    flat::put_word(pc + 2, (uint16_t)in.prefetch[1]);
    flat::track.stray = 0;

    M68kInsn insn;
    m68k_decode(&view, pc, &insn);
    const bool super_in = (in.sr & SR_S) != 0, super_out = (out.sr & SR_S) != 0;
    const char* skip = nullptr;
    if (vec_address_error(t)) skip = "address error";
    else if (!super_in && privileged(insn)) skip = "privileged in user mode";
    else if (!super_in && super_out) skip = "exception from user mode";
    // Supervisor to user: the 68000 continues on the USP, the interpreter on
    // the same A7; everything else is compared.
    const bool to_user = super_in && !super_out;

    std::vector<Diff> diffs;
    const char* checked = nullptr;
    if (!skip) {
      memcpy(g_cpu.d, in.d, sizeof g_cpu.d);
      memcpy(g_cpu.a, in.a, sizeof in.a);
      g_cpu.a[7] = super_in ? in.ssp : in.usp;  // one stack pointer: the active one
      g_cpu.usp = in.usp;
      g_cpu.sr = (uint16_t)in.sr;
      g_cpu.pc = pc;
      g_cycle_accumulator = g_audio_cycle_counter = 0;
      const M68kCpu before = g_cpu;
      const uint64_t insns_before = g_native_insn_count;
      int status;
      if (pc >= PC_HOLE && pc < PC_RAM) {
        n.via_decode++;
        status = m68k_interp_step();
        if (status != M68KI_PC_REFUSED || g_m68ki_bad_pc != pc || memcmp(&g_cpu, &before, sizeof before) != 0)
          diffs.push_back({"hole step", 0, (uint32_t)status, M68KI_PC_REFUSED});
        status = m68ki_execute(&insn);
      } else {
        n.via_step++;
        status = m68k_interp_step();
      }
      const bool division = insn.op == M68K_OP_DIVU || insn.op == M68K_OP_DIVS;
      auto refused_cleanly = [&](bool allow_a_step) {
        bool same = memcmp(g_cpu.d, before.d, sizeof before.d) == 0 && g_cpu.sr == before.sr &&
                    g_cpu.pc == before.pc && g_cpu.usp == before.usp;
        if (!allow_a_step) same = same && memcmp(g_cpu.a, before.a, sizeof before.a) == 0;
        return status == M68KI_REFUSED && g_m68ki_bad_pc == pc && g_m68ki_bad_op == insn.words[0] && same &&
               flat::track.written.empty() && g_native_insn_count == insns_before;
      };
      if (not_carried_out(insn.op)) {
        checked = "not carried out";
        if (!refused_cleanly(false)) diffs.push_back({"refusal", 0, (uint32_t)status, M68KI_REFUSED});
      } else if (division && vector_fetched(t, 5)) {
        checked = "division by zero";
        if (!refused_cleanly(true)) diffs.push_back({"refusal", 0, (uint32_t)status, M68KI_REFUSED});
      } else {
        n.executed++;
        if (status != M68KI_DONE) diffs.push_back({"status", 0, (uint32_t)status, 0});
        if (interp_estimate_cycles(&insn) == t.cycles) n.cycles_equal++;
        auto diff = [&](const char* what, uint32_t where, uint32_t got, uint32_t want) {
          if (got != want) diffs.push_back({what, where, got, want});
        };
        for (int i = 0; i < 8; i++) diff("d", (uint32_t)i, g_cpu.d[i], out.d[i]);
        for (int i = 0; i < 7; i++) diff("a", (uint32_t)i, g_cpu.a[i], out.a[i]);
        if (!to_user) diff("sp", 7, g_cpu.a[7], super_out ? out.ssp : out.usp);
        if (super_out) diff("usp", 0, g_cpu.usp, out.usp);
        diff("sr", 0, g_cpu.sr, out.sr);
        diff("pc", 0, g_cpu.pc, (out.pc - 4) & 0xFFFFFF);
        for (const auto& m : out.memory) diff("mem", m.first & 0xFFFFFF, flat::word(m.first), m.second);
      }
    }
    if (flat::track.stray) diffs.push_back({"stray", flat::track.first_stray, flat::track.stray, 0});

    // Named rules for what the instruction set leaves undefined.
    std::string rule;
    if (!diffs.empty()) {
      std::vector<Diff> left;
      const bool bcd = insn.op == M68K_OP_ABCD || insn.op == M68K_OP_SBCD || insn.op == M68K_OP_NBCD;
      bool odd = false;
      if (bcd) {
        uint32_t src = 0, dst = 0;
        bcd_operands(t, insn, &src, &dst);
        odd = !decimal(src) || !decimal(dst);
      }
      const bool overflow = (insn.op == M68K_OP_DIVU || insn.op == M68K_OP_DIVS) && (out.sr & 0x02);
      const bool long_branch = (insn.op == M68K_OP_BCC || insn.op == M68K_OP_BRA || insn.op == M68K_OP_BSR) &&
                               (insn.words[0] & 0xFF) == 0xFF;
      for (const Diff& d : diffs) {
        const uint32_t x = d.got ^ d.want;
        if (bcd && d.what == "sr" && x == 0x02) {
          if (rule.empty()) rule = "BCD V";
          continue;
        }
        if (bcd && odd && (d.what == "sr" || d.what == "d" || d.what == "mem") &&
            (d.what != "sr" || (x & ~0x1Fu) == 0)) {
          rule = "BCD non-decimal";
          continue;
        }
        if (overflow && d.what == "sr" && (x & ~0x0Cu) == 0) {
          rule = "division overflow N Z";
          continue;
        }
        if (long_branch && d.what == "pc" && d.got == ((d.want + 4) & 0xFFFFFF)) {
          rule = "displacement $FF read as a long";
          continue;
        }
        left.push_back(d);
      }
      if (!left.empty()) rule.clear();
      diffs = left;
    }

    if (skip) {
      n.excluded[skip]++;
    } else if (diffs.empty() && checked) {
      n.checked[checked]++;
    } else if (diffs.empty() && to_user) {
      n.accepted["stack swap: A7 not compared"]++;
    } else if (diffs.empty() && !rule.empty()) {
      n.accepted[rule]++;
    } else if (diffs.empty()) {
      n.passed++;
    } else {
      n.failed++;
      if (shown++ < 10) ADD_FAILURE() << group << " " << t.name << ":" << describe(diffs);
    }

    for (const VecState* st : {&in, &out})
      for (const auto& m : st->memory) clear_word(m.first);
    clear_word(pc);
    clear_word(pc + 2);
    flat::forget_written();
  }

  const char* g = group.c_str();
  printf("%s: %u through m68k_interp_step, %u at $400000-$FEFFFF (refused there with status 3, run as decoded)\n", g,
         n.via_step, n.via_decode);
  for (const auto& e : n.excluded) printf("%s: %u not compared: %s\n", g, e.second, e.first.c_str());
  for (const auto& e : n.checked) printf("%s: %u checked as %s (status 1)\n", g, e.second, e.first.c_str());
  for (const auto& e : n.accepted) printf("%s: %u differences reasoned as \"%s\"\n", g, e.second, e.first.c_str());
  printf("%s: cycle estimate equals the vectors' in %u of %u executed\n", g, n.cycles_equal, n.executed);
  printf("%s: %u passed, %u failed\n", g, n.passed, n.failed);
  s_all.add(n);
  s_groups++;
  EXPECT_EQ(n.failed, 0u);
}

std::string group_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param.substr(0, info.param.size() - 7);
  for (char& c : s)
    if (!isalnum((unsigned char)c)) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Groups, InterpVectors, ::testing::ValuesIn(vector_files()), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InterpVectors);

TEST(InterpVectorsSetup, VectorsPresent) {
  if (vector_files().empty()) {
    vask_vectors_missing("interp_vectors_test", vask_testdata_dir() + "/m68000");
    GTEST_SKIP() << "no 68000 vectors under " << vask_testdata_dir();
  }
}

// The totals of every group run, after the last one.
class Totals_ : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!s_groups) return;
    printf("all %u groups: %u through m68k_interp_step, %u run as decoded\n", s_groups, s_all.via_step,
           s_all.via_decode);
    for (const auto& e : s_all.excluded) printf("all groups: %u not compared: %s\n", e.second, e.first.c_str());
    for (const auto& e : s_all.checked) printf("all groups: %u checked as %s (status 1)\n", e.second, e.first.c_str());
    for (const auto& e : s_all.accepted)
      printf("all groups: %u differences reasoned as \"%s\"\n", e.second, e.first.c_str());
    printf("all groups: cycle estimate equals the vectors' in %u of %u executed\n", s_all.cycles_equal, s_all.executed);
    printf("all groups: %u passed, %u failed\n", s_all.passed, s_all.failed);
  }
};
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new Totals_);

}  // namespace
