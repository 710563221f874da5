// The body every execute operation shares once its checks have passed, for
// step_cpu.cpp and for the lookup cache's inline hit (step_cache.h), so the
// two stay one rule: the exit point, the instruction's set-up from its row,
// the catch of a failing access, the counting.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/cpu/compiler.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/cpu/step_cpu.h"

namespace step_cpu_detail {

// Thrown by a failing access inside a running instruction; caught only by
// step_execute_body.
struct StepFault {
  StepCpu* cpu;
};

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;
constexpr uint16_t SR_T = 0x8000;

}  // namespace step_cpu_detail

// Copies the register file (the M68kCpu block) out of a StepCpu.
inline void m68k_step_registers_out(M68kCpu* out, const StepCpu* cpu) {
  std::memcpy(out, cpu, STEP_CPU_REGISTER_BLOCK);
}

// Compares words[0..n) with `bytes` (guest order), one 16-bit load a word.
inline bool step_words_equal(const uint16_t* words, uint32_t n, const uint8_t* bytes) {
  for (uint32_t i = 0; i < n; i++) {
    uint16_t word;
    std::memcpy(&word, bytes + 2 * i, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = static_cast<uint16_t>(word << 8 | word >> 8);
    if (word != words[i]) return false;
  }
  return true;
}

// The instruction's set-up from its row: insn_pc, vector, opcode, PC past
// the words, insn_cycles from the row.
VASK_ALWAYS_INLINE inline void step_row_start(StepCpu* cpu, const StepOperation* row) {
  cpu->insn_pc = cpu->pc;
  cpu->vector = 0;
  cpu->opcode = row->words[0];
  cpu->pc = (cpu->pc + 2u * row->word_count) & step_cpu_detail::ADDRESS_MASK;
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
  if (cpu->jump || cpu->fault || cpu->stopped || !cpu->bus_table.fetch16 || cpu->tracking ||
      (cpu->sr & step_cpu_detail::SR_T)) [[unlikely]]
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
