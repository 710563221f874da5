// Vector groups of the moves and line-4 operations that differ from the public
// suite in reasoned ways (move.cmake lists them). Each test's instruction runs
// as a generated step row over a flat memory holding exactly the test's words;
// registers, SR, PC and memory are compared. A difference counts as accepted
// only when a rule below explains all of it; each rule is counted by name and
// any unexplained difference fails the group.
//
// The rules, each accepting exactly the fields its reason covers:
// - "trace rerun": the suite takes no trace exception after an instruction run
//   with T set, the step CPU does. Such a test runs again with T clear and T is
//   left out of the SR comparison (both sides); MOVE from SR then stores SR
//   without T, so a stored word differing from the vector by $8000 only is
//   accepted as well.
// - "stopped": after STOP the suite's pc is the next instruction's address
//   itself (a stopped processor does no further prefetch), not that plus 4.
// - "NBCD V": V is undefined for NBCD in the instruction-set description; the
//   body clears it, the suite's processor sets it from the decimal correction.
// - "NBCD non-decimal": for an operand with a digit above 9 the result and X N
//   Z V C are undefined; the body applies its digit rule. Accepted: those SR
//   bits, and the operand byte itself (Dn's low byte, or the byte at the
//   operand's address).
// - "CHK Z V C": undefined for CHK; the body keeps them, the suite's processor
//   changes them: those SR bits, and the same bits of the SR word the CHK
//   exception stacks (at the final A7).
// - "CHK N in bounds": N is undefined when Dn lies within 0..bound; the body
//   keeps it, the suite's processor clears it.
// - "no extension words": a user-mode vector of MOVE to SR lists none of the
//   extension words the processor never fetched (the privilege violation came
//   first); the row built from it runs past the listed words and is an
//   illegal row, which takes vector 4 instead of 8 with the same frame.
//   Accepted: PC (the vector-4 slot's long, as the test memory holds it) and
//   the stray read of that slot ($10-$13).
// Address-error vectors end in result 4 at the vector's fault address and
// cycles must match unless a cycle rule of vector_run.h gives the count (the
// CHK trap at 40 + EA).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"
#include "tests/generated/vector_run.h"

extern const VectorGroup kMoveVectorGroups[];
extern const size_t kMoveVectorGroupCount;
extern const char* const kMoveVectorDir;

namespace {

uint32_t initial_byte(const VecTest& t, uint32_t a) {
  for (const auto& m : t.initial.memory)
    if ((m.first & 0xFFFFFE) == (a & 0xFFFFFE)) return (a & 1) ? (m.second & 0xFF) : (m.second >> 8);
  return 0;
}

uint32_t initial_word(const VecTest& t, uint32_t a) { return initial_byte(t, a) << 8 | initial_byte(t, a + 1); }

bool decimal(uint32_t v) { return (v & 0x0F) <= 9 && (v & 0xF0) <= 0x90; }

uint32_t initial_areg(const VecTest& t, int n) {
  if (n < 7) return t.initial.a[n];
  return (t.initial.sr & 0x2000) ? t.initial.ssp : t.initial.usp;
}

// Address of the byte operand of a one-operand instruction in a memory mode
// (NBCD), from the initial registers and the extension words; false for a
// register operand.
bool byte_operand_address(const VecTest& t, uint32_t* out) {
  const uint16_t op = vec_opcode(t);
  const int mode = (op >> 3) & 7, reg = op & 7;
  const uint32_t ext = t.initial.prefetch[1] & 0xFFFF;
  uint32_t a;
  switch (mode) {
    case 2:
    case 3: a = initial_areg(t, reg); break;
    case 4: a = initial_areg(t, reg) - (reg == 7 ? 2u : 1u); break;
    case 5: a = initial_areg(t, reg) + (uint32_t)(int32_t)(int16_t)ext; break;
    case 6: {
      int xn = (ext >> 12) & 7;
      uint32_t x = (ext & 0x8000) ? initial_areg(t, xn) : t.initial.d[xn];
      if (!(ext & 0x0800)) x = (uint32_t)(int32_t)(int16_t)x;
      a = initial_areg(t, reg) + (uint32_t)(int32_t)(int8_t)(ext & 0xFF) + x;
      break;
    }
    case 7:
      if (reg == 0) a = (uint32_t)(int32_t)(int16_t)ext;
      else if (reg == 1) a = ext << 16 | initial_word(t, t.initial.pc);
      else return false;
      break;
    default: return false;
  }
  *out = a & 0xFFFFFF;
  return true;
}

// Name of the rule explaining all of r's differences, or "" when none does.
std::string explain(const std::string& group, const VecTest& t, const StepOperation& row, VecRun& r) {
  std::string rule;
  std::vector<VecDiff> left;
  const StepCpu& cpu = r.cpu;
  const uint16_t op = vec_opcode(t);
  // NBCD: where its operand byte lies and whether it is a decimal one.
  bool nbcd_odd = false, nbcd_memory = false;
  uint32_t nbcd_address = 0;
  if (group == "NBCD") {
    nbcd_memory = byte_operand_address(t, &nbcd_address);
    uint32_t v = nbcd_memory ? initial_byte(t, nbcd_address) : t.initial.d[op & 7] & 0xFF;
    nbcd_odd = !decimal(v);
  }
  const bool user_privileged = group == "MOVEtoSR" && row.step == m68k_step_illegal && !(t.initial.sr & 0x2000);
  for (const VecDiff& d : r.diffs) {
    const uint32_t x = d.got ^ d.want;
    if (group == "STOP" && d.what == "pc" && cpu.stopped && d.got == ((t.final.pc) & 0xFFFFFF)) {
      rule = "stopped";
      continue;
    }
    if (group == "MOVEfromSR" && r.traced && (d.what == "mem" || d.what == "d") && x == 0x8000) {
      rule = "trace rerun";
      continue;
    }
    if (group == "NBCD" && nbcd_odd) {
      const bool operand =
          nbcd_memory ? d.what == "mem" && d.where == (nbcd_address & ~1u) &&
                            (x & ~((nbcd_address & 1) ? 0x00FFu : 0xFF00u)) == 0
                      : d.what == "d" && d.where == (op & 7u) && (x & ~0xFFu) == 0;
      if (operand || (d.what == "sr" && (x & ~0x1Fu) == 0)) {
        rule = "NBCD non-decimal";
        continue;
      }
    }
    if (group == "NBCD" && d.what == "sr" && x == 0x02) {
      rule = "NBCD V";
      continue;
    }
    if (group == "CHK" && (x & ~0x07u) == 0 &&
        (d.what == "sr" || (d.what == "mem" && cpu.vector == 6 && d.where == (t.final.ssp & 0xFFFFFE)))) {
      rule = "CHK Z V C";
      continue;
    }
    if (group == "CHK" && d.what == "sr" && cpu.vector == 0 && (x & ~0x0Fu) == 0) {
      rule = "CHK N in bounds";
      continue;
    }
    if (user_privileged && ((d.what == "pc" && d.got == ((initial_word(t, 0x10) << 16 | initial_word(t, 0x12)) & 0xFFFFFF)) ||
                            (d.what == "stray" && d.where == 0x10 && d.got == 4))) {
      rule = "no extension words";
      continue;
    }
    left.push_back(d);
  }
  if (left.empty()) return rule;
  r.diffs = left;
  return "";
}

// Cycle differences by the opcode's mode field.
std::string cycle_key(const VecTest& t) {
  char key[16];
  snprintf(key, sizeof key, "mode %u", (vec_opcode(t) >> 3) & 7);
  return key;
}

class MoveVectors : public ::testing::TestWithParam<size_t> {};

TEST_P(MoveVectors, MatchesFinalStateOrReasoned) {
  vec_run_reasoned_group(kMoveVectorGroups[GetParam()], kMoveVectorDir, explain, cycle_key);
}

std::string group_name(const ::testing::TestParamInfo<size_t>& info) {
  return vec_test_name(kMoveVectorGroups[info.param].label);
}

INSTANTIATE_TEST_SUITE_P(Groups, MoveVectors, ::testing::Range<size_t>(0, kMoveVectorGroupCount), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MoveVectors);

TEST(MoveVectorsSetup, VectorsPresent) {
  if (kMoveVectorGroupCount == 0) GTEST_SKIP() << "no vectors were found at configure time";
  SUCCEED();
}

}  // namespace
