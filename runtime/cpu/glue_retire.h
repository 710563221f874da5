// The step adapters' retire step and interrupt runner, shared by both games
// and the test cartridge: a game's retire hook feeds its own observers with
// the PC of g_cpu, then ends in glue_retire_step with its main step CPU and
// its own module lookup; its vint and hint run glue_retire_interrupt.
// Everything runs on the game fiber. Defined in glue_retire.cpp, the retire
// step inline here.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cpu.h"

enum : uint32_t {
  GLUE_RETIRE_STOPPED_CYCLES = 4,  // a retire on a CPU stopped by STOP
  GLUE_RETIRE_IRQ_ENTRY_CYCLES = 44,
  GLUE_RETIRE_IRQ_INSN_GUARD = 1000000,  // instructions a handler may run before its RTE
};

// Called by the program's start routine before the step main loop: reads
// VASK_IRQ_VERIFY for glue_retire_take_interrupt, which runs at every
// interrupt the step path takes, and for the interrupt runner.
void glue_retire_start(void);
// With VASK_IRQ_SELFTEST set: SR $2300, horizontal interrupts on in VDP
// register 0 and a level-4 interrupt latched, before the first instruction.
void glue_retire_irq_selftest(void);
// Takes the latched level on main_cpu (registers as in g_cpu): 1 with g_cpu
// holding the handler's entry state; 0 after printing why the entry failed or
// (VASK_IRQ_VERIFY at glue_retire_start) why its frame or cycles are wrong. The first verified
// entry of each level prints its PASS line.
int glue_retire_take_interrupt(StepCpu* main_cpu, int level);
// Prints the missing-operation line for g_cpu's PC and the result; 0.
int glue_retire_report_miss(int result);
// The check behind g_cpu_changed (built with VASK_CPU_CHANGED_CHECK, which
// the sanitizer builds define): a main CPU about to keep its registers must
// hold g_cpu's. Whoever writes g_cpu between instructions sets the flag; one
// that does not would let the CPU run on stale registers and then overwrite
// the change. A difference prints the first register that differs and aborts.
void glue_retire_check_registers(const StepCpu* main_cpu);

// The retire hook after its observers: cpu is main_cpu or an interrupt
// runner's private CPU; run(cpu) runs the instruction at the CPU's PC through
// the caller's modules (a StepResult). Handlers are not interrupted: only
// main_cpu takes pending levels, and a level taken here charges its 44 entry
// cycles and the handler's first instruction to this call. 1 with *cycles set
// (4 for a stopped CPU); 0 after printing why. quiet() (asked only for a
// stopped main_cpu): nothing of the program watches the CPU's PC; main_cpu
// then answers GENESIS_RETIRE_IDLE instead of 1, and the step main loop
// sleeps without calling again until an interrupt is latched or the fiber
// resumes.
//
// main_cpu keeps the registers from one instruction to the next and takes
// g_cpu in only when g_cpu_changed says it may differ; every instruction's
// registers still go out to g_cpu at once.
template <typename Quiet, typename Run>
inline int glue_retire_step(StepCpu* cpu, StepCpu* main_cpu, uint32_t* cycles, Quiet quiet, Run run) {
  if (cpu == main_cpu) {
    if (cpu->instructions == 0) [[unlikely]]
      glue_retire_irq_selftest();
    if (g_cpu_changed) [[unlikely]] {
      g_cpu_changed = 0;
      std::memcpy(cpu, &g_cpu, STEP_CPU_REGISTER_BLOCK);
    } else {
#if VASK_CPU_CHANGED_CHECK
      glue_retire_check_registers(cpu);
#endif
    }
  } else {
    std::memcpy(cpu, &g_cpu, STEP_CPU_REGISTER_BLOCK);
  }
  const uint32_t start = uint32_t(cpu->cycles);
  if (cpu == main_cpu) {
    const int level = genesis_native_pending_interrupt_inline();
    if (level != 0 && !glue_retire_take_interrupt(main_cpu, level)) return 0;
  }
  const int result = run(cpu);
  // A stopped CPU and a row not run leave the registers as g_cpu has them.
  if (result != STEP_STOPPED && result != STEP_NOT_HANDLED) m68k_step_registers_out(&g_cpu, cpu);
  if (result == STEP_EXECUTED) {
    *cycles = uint32_t(cpu->cycles) - start;
    return 1;
  }
  if (result == STEP_STOPPED) {
    *cycles = GLUE_RETIRE_STOPPED_CYCLES;
    return cpu == main_cpu && quiet() ? GENESIS_RETIRE_IDLE : 1;
  }
  return glue_retire_report_miss(result);
}

// Runs the handler at `handler` on a private step CPU through retire until
// the RTE executed at the exception frame A7 points to on entry (an RTE below
// it belongs to a nested exception). Clears main_cpu's stopped flag first (an
// interrupt wakes the CPU from STOP). With VASK_IRQ_VERIFY (as
// glue_retire_start read it) the frame is checked first (saved PC, mask at
// the level, saved mask below it), or, for a handler the core delivers
// outside an instruction boundary, that A7 is the layout's scratch stack
// top. Ends the run (glue_fatal, exit code 2) on a failed retire, a failed
// check or past 1,000,000 instructions.
void glue_retire_interrupt(uint32_t handler, uint32_t level, GenesisRetireFn retire, StepCpu* main_cpu);
