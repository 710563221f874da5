// Step lookup cache: a direct-mapped table of the rows found last.
//
// Modules and rows are constant for the whole run, so an entry stays right until
// another (module, pc) pair with the same index replaces it. Misses are not kept.
#include "runtime/cpu/step_cache.h"

#include <cstdlib>
#include <cstring>

#include "runtime/cpu/step_cpu_internal.h"

static StepCacheEntry slots[STEP_CACHE_SLOTS];

uint32_t vask_step_cache_index(const StepModule* module, uint32_t pc) {
  uintptr_t identity = reinterpret_cast<uintptr_t>(module);
  return static_cast<uint32_t>((identity >> 4) ^ (pc >> 1)) & (STEP_CACHE_SLOTS - 1);
}

StepCacheEntry vask_step_cache_entry(uint32_t index) {
  return slots[index & (STEP_CACHE_SLOTS - 1)];
}

void vask_step_cache_clear(void) {
  std::memset(slots, 0, sizeof slots);
}

int vask_step_cache_miss(StepCpu* cpu, const StepModule* module) {
  const uint32_t pc = cpu->pc;
  const StepOperation* row = m68k_step_module_find(module, pc);
  if (!row) return STEP_NOT_HANDLED;
  slots[vask_step_cache_index(module, pc)] = StepCacheEntry{module, row, pc};
  return m68k_step_execute(cpu, row);
}

int vask_step_cached(StepCpu* cpu, const StepModule* module) {
  if (!module || !module->rows) return STEP_NOT_HANDLED;
  if (cpu->jump) return STEP_REENTERED;  // as m68k_step_module_execute
  const uint32_t pc = cpu->pc;
  const StepCacheEntry& entry = slots[vask_step_cache_index(module, pc)];
  // A hit still goes through the word check of m68k_step_execute. The search
  // is a call of its own, so a hit saves no registers.
  if (entry.module == module && entry.pc == pc && entry.row) return m68k_step_execute(cpu, entry.row);
  return vask_step_cache_miss(cpu, module);
}

int vask_step_lookup_binary_from_env(void) {
  const char* value = std::getenv("VASK_AOT_LOOKUP");
  return value && std::strcmp(value, "binary") == 0;
}

int vask_step_lookup_execute(StepCpu* cpu, const StepModule* module, int binary) {
  return binary ? m68k_step_module_execute(cpu, module) : vask_step_cached(cpu, module);
}
