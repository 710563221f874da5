// Step lookup cache: remembers, per module and program counter, the row found
// last in a 1,024-entry direct-mapped table shared by every StepCpu, so the
// per-instruction row lookup skips the binary search. Rows still have their
// words checked against guest memory on every execution.
#pragma once

#include "runtime/cpu/step_cpu.h"

// Empties all entries (called once at game start).
void vask_step_cache_clear(void);
// Runs the row at the CPU's PC from module: 1 when module or its rows are null or
// it has no row there; otherwise the result of m68k_step_execute.
int vask_step_cached(StepCpu* cpu, const StepModule* module);

// The VASK_AOT_LOOKUP switch: 1 when the variable is "binary" (find every row by
// m68k_step_module_execute), else 0 (use the cache). Read the variable on each call;
// the game start routine calls it once.
int vask_step_lookup_binary_from_env(void);
// The row lookup the switch selected: m68k_step_module_execute when binary is
// nonzero, else vask_step_cached. Same results either way.
int vask_step_lookup_execute(StepCpu* cpu, const StepModule* module, int binary);
