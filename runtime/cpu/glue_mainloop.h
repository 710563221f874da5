// The step main loop as an inline template: a game adapter that names its
// retire hook at compile time gets the hook inlined into the loop, without
// the call through a pointer per instruction. genesis_native_mainloop
// (glue.h) is the same loop over a hook pointer.
#pragma once

#include <cstdint>

#include "runtime/cpu/compiler.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_internal.h"

enum : uint32_t { GLUE_INSN_CYCLES_MAX = 65535 };

// Before an instruction while the step path does not own the interrupts.
void glue_deliver_latched_before_instruction(void);
// The scope's line for a failed instruction ("<failure> at $PC"), then the
// fatal stop.
[[noreturn]] void glue_scope_failed(const char* failure);

// The bookkeeping of one retired instruction of `cycles`: count it, then
// the budget check (which may switch to the scheduler).
inline void glue_scope_count(uint32_t cycles) {
  g_native_insn_count += 1;
  g_cycle_accumulator += cycles;
  g_audio_cycle_counter += cycles;
  s_native_instruction_open = 0;
  glue_budget_check_fast();
}

// One instruction of an instruction scope: retire it and count it. `failure`
// names the scope in the fatal line when the hook fails or reports
// impossible cycles. The hook's result, and its cycles in *out.
template <typename Retire>
inline int glue_scope_step(Retire& retire, const char* failure, uint32_t* out) {
  s_native_instruction_open = 1;
  uint32_t cycles = 0;
  const int result = retire(&cycles);
  if (result == 0 || cycles < 1 || cycles > GLUE_INSN_CYCLES_MAX) [[unlikely]]
    glue_scope_failed(failure);
  *out = cycles;
  glue_scope_count(cycles);
  return result;
}

// genesis_native_mainloop with retire(uint32_t* cycles) as the hook. A
// function of its own, marked hot: its callers are noreturn, whose bodies
// the compiler would otherwise build for size (a block copy as rep movs).
template <typename Retire>
[[noreturn]] VASK_HOT VASK_NOINLINE inline void genesis_native_mainloop_with(uint32_t pc, Retire retire) {
  s_native_full_program = 1;
  s_native_pc_scope = 1;
  g_cpu.pc = pc & 0xFFFFFFu;
  // A stopped CPU with nothing to observe sleeps here: while no interrupt is
  // latched and the fiber has not been resumed, each call of retire would be
  // the one before it again, so its cycles are counted without the call.
  int idle = 0;
  uint32_t idle_cycles = 0;
  for (;;) {
    s_native_instruction_open = 0;
    // Ownership can only go away by loading a "sched" section that says so.
    if (!s_native_full_program) [[unlikely]] {
      glue_deliver_latched_before_instruction();
      idle = 0;
    }
    if (idle && !g_cpu_changed && !(s_own_vint_latched | s_own_hint_latched)) {
      // Every retire but the one that spends the budget finds the usual
      // case of the budget check (nothing but its own cycles to charge,
      // budget left): those are counted at once, as they would add up.
      if (const int32_t room = glue_budget_idle_room()) {
        const uint32_t n = uint32_t(room - 1) / idle_cycles;
        g_native_insn_count += n;
        g_cycle_accumulator += n * idle_cycles;
        g_audio_cycle_counter += n * idle_cycles;
        s_chunk_remaining -= int32_t(n * idle_cycles);
        s_chunk_audio_mark = g_audio_cycle_counter;
      }
      s_native_instruction_open = 1;
      glue_scope_count(idle_cycles);
      continue;
    }
    idle = glue_scope_step(retire, "native main program miss", &idle_cycles) == GENESIS_RETIRE_IDLE;
  }
}
