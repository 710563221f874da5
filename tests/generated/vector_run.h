// Runs one public 68000 vector as a generated step row on the step CPU over a
// flat 24-bit test memory, and lists what differs from the vector's final state;
// runs a whole group whose differences are explained by named rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"
#include "tests/generated/vector_groups.h"

// Flat 24-bit memory holding exactly a test's words; bytes not listed read
// zero (as the suite assumes) and count as stray accesses. vec_clear zeroes
// again everything a test listed or wrote.
struct VecBus {
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24);
  std::vector<uint8_t> listed = std::vector<uint8_t>(1u << 24);
  std::vector<uint32_t> written;
  unsigned stray = 0;
  uint32_t first_stray = 0;
};

// One difference: what ("result", "d", "a", "sp", "usp", "ssp", "sr", "pc",
// "mem", "stray"), where (register number, address), got and wanted.
struct VecDiff {
  std::string what;
  uint32_t where, got, want;
};

struct VecRun {
  int result = 0;
  bool traced = false;  // ran again with T clear
  StepCpu cpu{};
  std::vector<VecDiff> diffs;
};

// Runs row (generated from test t) on bus. The suite takes no trace exception
// after an instruction run with T set, the step CPU does: such a test runs
// again with T clear and T is left out of the SR comparison (both sides).
VecRun vec_run(VecBus& bus, const StepOperation& row, const VecTest& t);
// Zeroes and unlists every byte test t listed or the run wrote.
void vec_clear(VecBus& bus, const VecTest& t);
// " what[where]=got want want" for each difference.
std::string vec_describe(const std::vector<VecDiff>& diffs);

// Name of the rule explaining all of r's differences, or "" when none does
// (then r.diffs may be narrowed to the unexplained ones).
typedef std::string (*VecExplainFn)(const std::string& group, const VecTest& t, const StepOperation& row, VecRun& r);
// What a cycle difference is listed under ("mode 2", "ABCD mode 4", ...).
typedef std::string (*VecCycleKeyFn)(const VecTest& t);

// Runs every selected test of group g (file in dir) and fails the current
// test (gtest) on any difference explain does not name. Prints per group the
// cycle differences of the passed and explained tests by key, the count of
// each rule, the address-error and traced tests, and "N passed, N failed".
// A group label as a test name: every character but letters and digits becomes '_'.
std::string vec_test_name(const char* label);

void vec_run_reasoned_group(const VectorGroup& g, const char* dir, VecExplainFn explain, VecCycleKeyFn cycle_key);
