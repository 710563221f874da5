// The body every execute operation shares once its checks have passed, for
// step_cpu.cpp and for the lookup cache's inline hit (step_cache.h), so the
// two stay one rule: the exit point, the instruction's set-up from its row,
// the catch of a failing access, the counting. Only what the inline hit needs
// is here; the rest of the step CPU's internals are in step_execute_internal.h.
#pragma once

#include <cstdint>

#include "runtime/cpu/compiler.h"
#include "runtime/cpu/step_cpu.h"

namespace step_cpu_detail {

// Thrown by a failing access inside a running instruction; caught only by
// step_execute_body.
struct StepFault {
  StepCpu* cpu;
};

}  // namespace step_cpu_detail

// The instruction's set-up from its row: insn_pc, vector, opcode, PC past
// the words, insn_cycles from the row.
VASK_ALWAYS_INLINE inline void step_row_start(StepCpu* cpu, const StepOperation* row) {
  cpu->insn_pc = cpu->pc;
  cpu->vector = 0;
  cpu->opcode = row->words[0];
  cpu->pc = (cpu->pc + 2u * row->word_count) & 0xFFFFFFu;  // 24 bits
  cpu->insn_cycles = row->cycles & 0xFFFFu;
}

// Runs body() under the instruction's exit point. body answers true when the
// instruction ran, false when it was not handled (nothing done: 1). A fault
// inside it comes back here with the fault code; leave() runs on every way
// out by an exception (the region caches). An exception that is not ours
// passes on with the record usable. An instruction that ran is counted.
template <typename Body, typename Leave>
VASK_ALWAYS_INLINE inline int step_execute_body(StepCpu* cpu, Body body, Leave leave) {
  unsigned char exit_point = 0;
  cpu->jump = &exit_point;
  try {
    if (!body()) {
      cpu->jump = nullptr;
      return STEP_NOT_HANDLED;
    }
  } catch (const step_cpu_detail::StepFault& fault) {
    leave();
    cpu->jump = nullptr;
    if (fault.cpu != cpu) throw;
    return cpu->fault;
  } catch (...) {
    leave();
    cpu->jump = nullptr;
    throw;
  }
  cpu->jump = nullptr;
  cpu->cycles += cpu->insn_cycles;
  cpu->instructions++;
  return STEP_EXECUTED;
}

// m68k_step_execute for a row the caller knows to be usable (pc the CPU's,
// 1-11 words, non-zero cycles, a step function) and whose words it knows to
// match memory that cannot change: the same results and effects, without the
// checks that cannot fail. A CPU in any other state than the usual one (an
// instruction running, a latched fault, STOP, no fetch slot, the data-region
// fast path on, T set) takes m68k_step_execute_validated.
inline int m68k_step_execute_matched(StepCpu* cpu, const StepOperation* row) {
  const bool trace = cpu->sr & 0x8000u;  // T
  if (cpu->jump || cpu->fault || cpu->stopped || !cpu->bus_table.fetch16 || cpu->tracking || trace) [[unlikely]]
    return m68k_step_execute_validated(cpu, row, 0);
  return step_execute_body(
      cpu,
      [&] {
        step_row_start(cpu, row);
        row->step(cpu);
        return true;
      },
      [] {});
}
