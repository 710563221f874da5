// Step CPU internals shared by the lookup cache and the tests.
#pragma once

#include <cstdint>

#include "runtime/cpu/step_cpu.h"

// The row whose pc equals `pc` (binary search), or nullptr. module and its rows
// must be non-null.
const StepOperation* m68k_step_module_find(const StepModule* module, uint32_t pc);

// One entry of the lookup cache; all zero when empty.
struct StepCacheEntry {
  const StepModule* module;   // identity only
  const StepOperation* row;
  uint32_t pc;
};

enum : uint32_t { STEP_CACHE_SLOTS = 1024 };

// Entry index of a (module, pc) pair; pcs two bytes apart are neighbours.
uint32_t vask_step_cache_index(const StepModule* module, uint32_t pc);
// The lookup cache's miss: searches module (non-null, with rows) for the row
// at the CPU's pc; none: 1, the entry untouched; else fills the entry and
// runs the row with m68k_step_execute.
int vask_step_cache_miss(StepCpu* cpu, const StepModule* module);
// The entry at index (below STEP_CACHE_SLOTS), for inspection.
StepCacheEntry vask_step_cache_entry(uint32_t index);
