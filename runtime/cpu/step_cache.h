// Step lookup cache: remembers, per module and program counter, the row found
// last in a 1,024-entry direct-mapped table shared by every StepCpu, so the
// per-instruction row lookup skips the binary search. Rows still have their
// words checked against guest memory on every execution.
#pragma once

#include <cstdint>

#include "runtime/cpu/step_cpu.h"

// Empties all entries (called once at game start).
void vask_step_cache_clear(void);
// One entry of the lookup cache; all zero when empty.
struct StepCacheEntry {
  const StepModule* module;   // identity only
  const StepOperation* row;
  uint32_t pc;
};

enum : uint32_t { STEP_CACHE_SLOTS = 1024 };

// The table itself (step_cache.cpp).
extern StepCacheEntry vask_step_cache_slots[STEP_CACHE_SLOTS];

// Entry index of a (module, pc) pair; pcs two bytes apart are neighbours.
inline uint32_t vask_step_cache_index(const StepModule* module, uint32_t pc) {
  const uintptr_t identity = reinterpret_cast<uintptr_t>(module);
  return static_cast<uint32_t>((identity >> 4) ^ (pc >> 1)) & (STEP_CACHE_SLOTS - 1);
}

// The lookup cache's miss: searches module (non-null, with rows) for the row
// at the CPU's pc; none: 1, the entry untouched; else fills the entry and
// runs the row with m68k_step_execute.
int vask_step_cache_miss(StepCpu* cpu, const StepModule* module);

// Runs the row at the CPU's PC from module: 1 when module or its rows are null or
// it has no row there; otherwise the result of m68k_step_execute. The hit is
// inline in the retire hooks; a hit still has its words checked by
// m68k_step_execute.
inline int vask_step_cached(StepCpu* cpu, const StepModule* module) {
  if (!module || !module->rows) return STEP_NOT_HANDLED;
  if (cpu->jump) return STEP_REENTERED;  // as m68k_step_module_execute
  const uint32_t pc = cpu->pc;
  const StepCacheEntry& entry = vask_step_cache_slots[vask_step_cache_index(module, pc)];
  if (entry.module == module && entry.pc == pc && entry.row) return m68k_step_execute(cpu, entry.row);
  return vask_step_cache_miss(cpu, module);
}

// The VASK_AOT_LOOKUP switch: 1 when the variable is "binary" (find every row by
// m68k_step_module_execute), else 0 (use the cache). Read the variable on each call;
// the game start routine calls it once.
int vask_step_lookup_binary_from_env(void);
// The row lookup the switch selected: m68k_step_module_execute when binary is
// nonzero, else vask_step_cached. Same results either way.
int vask_step_lookup_execute(StepCpu* cpu, const StepModule* module, int binary);
