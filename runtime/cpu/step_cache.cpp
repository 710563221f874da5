// Step lookup cache: a direct-mapped table of the rows found last.
//
// Modules and rows are constant for the whole run, so an entry stays right until
// another (module, pc) pair with the same index replaces it. Misses are not kept.
#include "runtime/cpu/step_cache.h"

#include <cstdlib>
#include <cstring>

#include "runtime/cpu/step_cpu_internal.h"

StepCacheEntry vask_step_cache_slots[STEP_CACHE_SLOTS];

StepCacheEntry vask_step_cache_entry(uint32_t index) {
  return vask_step_cache_slots[index & (STEP_CACHE_SLOTS - 1)];
}

void vask_step_cache_clear(void) {
  std::memset(vask_step_cache_slots, 0, sizeof vask_step_cache_slots);
}

int vask_step_cache_miss(StepCpu* cpu, const StepModule* module) {
  const uint32_t pc = cpu->pc;
  const StepOperation* row = m68k_step_module_find(module, pc);
  if (!row) return STEP_NOT_HANDLED;
  vask_step_cache_slots[vask_step_cache_index(module, pc)] = StepCacheEntry{module, row, pc};
  return m68k_step_execute(cpu, row);
}

int vask_step_lookup_binary_from_env(void) {
  const char* value = std::getenv("VASK_AOT_LOOKUP");
  return value && std::strcmp(value, "binary") == 0;
}

int vask_step_lookup_execute(StepCpu* cpu, const StepModule* module, int binary) {
  return binary ? m68k_step_module_execute(cpu, module) : vask_step_cached(cpu, module);
}
