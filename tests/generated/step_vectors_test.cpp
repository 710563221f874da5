// The public 68000 vectors run as generated step rows: every selected test's
// instruction was translated into a row at build time (vector_groups.txt); here
// each row runs on the step CPU over a flat test memory holding the test's
// words, and the final registers, SR, PC, memory and cycles are compared. A
// cycle count may differ only where a row rule fixes it on purpose and the
// run gives exactly the rule's value (vec_cycle_rule); those are listed by
// rule, instruction and addressing mode. An address-error vector must end in
// result 4 at the vector's fault address (vec_run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"
#include "tests/support/vectors_needed.h"
#include "tests/generated/vector_run.h"

namespace {

// Cycle key: mnemonic part of the name and the opcode's mode field.
std::string cycle_key(const VecTest& t) {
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
  if (stat(kVectorDir, &st) != 0) {
    vask_vectors_missing("vask_step_vectors", kVectorDir);
    GTEST_SKIP() << kVectorDir << " is gone; reconfigure";
  }
  std::string path = std::string(kVectorDir) + "/" + g.file;
  ASSERT_TRUE(vec_read_file(path, &tests, &error)) << error;

  static VecBus* bus = new VecBus;
  unsigned passed = 0, failed = 0, address_errors = 0, traced = 0, shown = 0;
  std::map<std::string, std::map<std::pair<uint64_t, uint32_t>, unsigned>> cycle_rules;
  std::map<std::string, unsigned> fault_rules;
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
    VecRun r = vec_run(*bus, row, t);
    vec_clear(*bus, t);
    if (r.address_error) address_errors++;
    if (r.fault_rule) fault_rules[r.fault_rule]++;
    if (r.traced) traced++;
    std::string rule = vec_check_cycles(t, r);
    if (!r.diffs.empty()) {
      failed++;
      if (shown++ < 10) ADD_FAILURE() << g.label << " " << t.name << ":" << vec_describe(r.diffs);
      continue;
    }
    passed++;
    if (r.address_error) continue;
    if ((row.cycles & 0xFFFF) != t.cycles) {
      std::string key = cycle_key(t);
      RowDiff& d = row_diffs[{key.substr(0, key.find(' ')), row.cycles & 0xFFFF}];
      d.tests++;
      if (r.cpu.cycles == t.cycles) d.body_right++;
      d.lo = std::min(d.lo, t.cycles);
      d.hi = std::max(d.hi, t.cycles);
    }
    if (!rule.empty()) cycle_rules[rule + ", " + cycle_key(t)][{r.cpu.cycles, t.cycles}]++;
  }
  EXPECT_EQ(k, *g.row_count) << g.label << ": fewer selected vectors than generated rows";
  for (const auto& rule : cycle_rules)
    for (const auto& c : rule.second)
      printf("%s: cycles by rule %s: %llu here, %u in the vectors (%u tests)\n", g.label, rule.first.c_str(),
             (unsigned long long)c.first.first, c.first.second, c.second);
  for (const auto& r : row_diffs)
    printf("%s: row cycles %s %u: %u tests total %u-%u, the body reports it in %u\n", g.label,
           r.first.first.c_str(), r.first.second, r.second.tests, r.second.lo, r.second.hi, r.second.body_right);
  if (address_errors)
    printf("%s: %u address-error vectors: result 4 at the vector's fault address\n", g.label, address_errors);
  for (const auto& f : fault_rules)
    printf("%s: %u fault addresses by rule \"%s\"\n", g.label, f.second, f.first.c_str());
  if (traced) printf("%s: %u vectors with T set run with T clear (the suite does not trace)\n", g.label, traced);
  printf("%s: %u passed, %u failed\n", g.label, passed, failed);
  EXPECT_EQ(failed, 0u);
}

std::string group_name(const ::testing::TestParamInfo<size_t>& info) {
  return vec_test_name(kVectorGroups[info.param].label);
}

INSTANTIATE_TEST_SUITE_P(Groups, StepVectors, ::testing::Range<size_t>(0, kVectorGroupCount), group_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StepVectors);

TEST(StepVectorsSetup, VectorsPresent) {
  if (kVectorGroupCount == 0) {
    vask_vectors_missing("vask_step_vectors", kVectorDir);
    GTEST_SKIP() << "no vectors were found at configure time";
  }
}

}  // namespace
