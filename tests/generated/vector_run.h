// Runs one public 68000 vector as a generated step row on the step CPU over a
// flat 24-bit test memory, and lists what differs from the vector's final state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/generated/vector_file.h"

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
