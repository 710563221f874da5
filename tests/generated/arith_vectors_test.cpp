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
//   and takes the flags from it. Accepted: those SR bits and the destination
//   byte (Dx's low byte, or the byte at -(Ax)).
// Address-error vectors end in result 4 at the vector's fault address, and
// cycles must match unless a cycle rule of vector_run.h gives the count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"
#include "tests/generated/vector_run.h"

extern const VectorGroup kArithVectorGroups[];
extern const size_t kArithVectorGroupCount;
extern const char* const kArithVectorDir;

namespace {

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
  std::vector<VecDiff> left;
  const bool bcd = group == "ABCD" || group == "SBCD";
  bool odd = false;
  uint32_t src = 0, dst = 0, dst_address = 0;
  if (bcd) {
    bcd_operands(t, &src, &dst, &dst_address);
    odd = !decimal(src) || !decimal(dst);
  }
  for (const VecDiff& d : r.diffs) {
    const uint32_t x = d.got ^ d.want;
    if (bcd && d.what == "sr" && x == 0x02) {
      if (rule.empty()) rule = "BCD V";
      continue;
    }
    if (bcd && odd) {
      const uint32_t byte_mask = (dst_address & 1) ? 0x00FFu : 0xFF00u;
      const uint32_t rx = (vec_opcode(t) >> 9) & 7;
      if ((d.what == "sr" && (x & ~0x1Fu) == 0) ||
          (d.what == "d" && !dst_address && d.where == rx && (x & ~0xFFu) == 0) ||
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

// Cycle differences by the test name's instruction part and the mode field.
std::string cycle_key(const VecTest& t) {
  char key[96];
  snprintf(key, sizeof key, "%s mode %u", t.name.c_str() + t.name.find(' ') + 1, (vec_opcode(t) >> 3) & 7);
  return key;
}

class ArithVectors : public ::testing::TestWithParam<size_t> {};

TEST_P(ArithVectors, MatchesFinalStateOrReasoned) {
  vec_run_reasoned_group(kArithVectorGroups[GetParam()], kArithVectorDir, explain, cycle_key);
}

std::string group_name(const ::testing::TestParamInfo<size_t>& info) {
  return vec_test_name(kArithVectorGroups[info.param].label);
}

INSTANTIATE_TEST_SUITE_P(Groups, ArithVectors, ::testing::Range<size_t>(0, kArithVectorGroupCount), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ArithVectors);

TEST(ArithVectorsSetup, VectorsPresent) {
  if (kArithVectorGroupCount == 0) GTEST_SKIP() << "no vectors were found at configure time";
  SUCCEED();
}

}  // namespace
