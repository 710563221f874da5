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

bool decimal(uint32_t v) { return (v & 0x0F) <= 9 && (v & 0xF0) <= 0x90; }

// The operand byte of an NBCD test: Dn's low byte, or the one memory byte the
// suite's run changed (or the body's run changed differently).
bool nbcd_operand(const VecTest& t, const VecRun& r, uint32_t* out) {
  uint16_t op = vec_opcode(t);
  if (((op >> 3) & 7) == 0) {
    *out = t.initial.d[op & 7] & 0xFF;
    return true;
  }
  for (const VecDiff& d : r.diffs) {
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
  std::vector<VecDiff> left;
  const StepCpu& cpu = r.cpu;
  bool nbcd_odd = false;
  if (group == "NBCD") {
    uint32_t d = 0;
    nbcd_odd = nbcd_operand(t, r, &d) && !decimal(d);
  }
  for (const VecDiff& d : r.diffs) {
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
