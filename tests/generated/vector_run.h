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

// One difference: what ("result", "fault", "d", "a", "sp", "usp", "ssp", "sr",
// "pc", "mem", "stray", "cycles"), where (register number, address), got and
// wanted.
struct VecDiff {
  std::string what;
  uint32_t where, got, want;
};

struct VecRun {
  int result = 0;
  bool traced = false;  // ran again with T clear
  bool address_error = false;  // the vector takes an address error (see vec_run)
  const char* fault_rule = nullptr;  // the rule a fault address 2 below the vector's follows
  StepCpu cpu{};
  std::vector<VecDiff> diffs;
};

// Runs row (generated from test t) on bus. The suite takes no trace exception
// after an instruction run with T set, the step CPU does: such a test runs
// again with T clear and T is left out of the SR comparison (both sides).
//
// A vector whose instruction takes an address error is judged by the fault
// alone, since the step CPU hands the fault to its driver instead of building
// the exception frame: the run must end with result 4 ("result") and the
// fault address the vector's frame holds ("fault"). A transfer to an odd
// address faults at the next instruction fetch, as the processor's prefetch
// does; the run makes that fetch. T is cleared for these (the suite does not
// trace). One named rule moves the fault address: "long -(An) high word
// first": the processor writes a long through -(An) (MOVE.L, MOVEM.L, ADDX.L
// and SUBX.L) low word first and faults at An - 2; this system's long
// accesses go high word first, so the fault is at An - 4.
VecRun vec_run(VecBus& bus, const StepOperation& row, const VecTest& t);

// A cycle count the row rules fix on purpose where the processor's differs:
// MULU/MULS at 54 + EA and DIVU/DIVS at their published maxima 140/158 + EA
// (a zero divide excepted), BCHG/BSET Dn,Dn at 8 and BCLR Dn,Dn at 10 (the
// published maxima), BTST Dn,#imm at the manual's 4 + 4, the CHK trap at
// 40 + EA. name is null where the vectors' count must be met.
struct VecCycleRule {
  const char* name;
  uint64_t cycles;
};
VecCycleRule vec_cycle_rule(const VecTest& t, const VecRun& r);
// The rule's name when r's cycles differ from the vector's and a rule fixes
// exactly r's count; "" when they agree; otherwise a "cycles" difference is
// added to r.diffs and "" returned.
std::string vec_check_cycles(const VecTest& t, VecRun& r);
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
// test (gtest) on any difference explain does not name, a cycle count no
// cycle rule gives included. Prints per group the cycle rules applied (by
// key), the count of each rule, the address-error and traced tests, and
// "N passed, N failed".
void vec_run_reasoned_group(const VectorGroup& g, const char* dir, VecExplainFn explain, VecCycleKeyFn cycle_key);

// A group label as a test name: every character but letters and digits becomes '_'.
std::string vec_test_name(const char* label);
