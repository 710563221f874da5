// Step CPU internals shared by the lookup cache and the tests.
#pragma once

#include <cstdint>

#include "runtime/cpu/step_cache.h"
#include "runtime/cpu/step_cpu.h"

// The row whose pc equals `pc` (binary search), or nullptr. module and its rows
// must be non-null.
const StepOperation* m68k_step_module_find(const StepModule* module, uint32_t pc);

// The entry at index (below STEP_CACHE_SLOTS), for inspection.
StepCacheEntry vask_step_cache_entry(uint32_t index);
