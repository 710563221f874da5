// Step lookup cache: a direct-mapped table of the rows found last.
//
// Modules and rows are constant for the whole run, so an entry stays right until
// another (module, pc) pair with the same index replaces it. Misses are not kept.
#include "runtime/cpu/step_cache.h"

#include <cstdlib>
#include <cstring>

#include "runtime/cpu/step_cpu_internal.h"
#include "runtime/cpu/step_execute_internal.h"

StepCacheEntry vask_step_cache_slots[STEP_CACHE_SLOTS];

StepCacheEntry vask_step_cache_entry(uint32_t index) {
  return vask_step_cache_slots[index & (STEP_CACHE_SLOTS - 1)];
}

void vask_step_cache_clear(void) {
  std::memset(vask_step_cache_slots, 0, sizeof vask_step_cache_slots);
}

namespace {

StepFixedCodeFn s_fixed_code;

// What the entry for row can know of its words once and for all. A row
// m68k_step_execute would refuse whatever memory holds stays live, so that
// every refusal still comes from there.
uint32_t words_state(const StepOperation* row) {
  if (!s_fixed_code || !row->step || (row->cycles & 0xFFFF) == 0 || row->word_count < 1 || row->word_count > 11 ||
      (row->pc & 1))
    return STEP_WORDS_LIVE;
  const uint8_t* bytes = s_fixed_code(row->pc, 2u * row->word_count);
  if (!bytes) return STEP_WORDS_LIVE;
  return step_words_equal(row->words, row->word_count, bytes) ? STEP_WORDS_FIXED : STEP_WORDS_DIFFER;
}

}  // namespace

void vask_step_cache_fixed_code(StepFixedCodeFn callback) { s_fixed_code = callback; }

int vask_step_cache_miss(StepCpu* cpu, const StepModule* module) {
  const uint32_t pc = cpu->pc;
  const StepOperation* row = m68k_step_module_find(module, pc);
  if (!row) return STEP_NOT_HANDLED;
  StepCacheEntry& entry = vask_step_cache_slots[vask_step_cache_index(module, pc)];
  entry = StepCacheEntry{module, row, pc, words_state(row)};
  return vask_step_cache_run(cpu, entry);
}

int vask_step_lookup_binary_from_env(void) {
  const char* value = std::getenv("VASK_AOT_LOOKUP");
  return value && std::strcmp(value, "binary") == 0;
}
