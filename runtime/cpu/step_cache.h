// Step lookup cache: remembers, per module and program counter, the row found
// last in a 1,024-entry direct-mapped table shared by every StepCpu, so the
// per-instruction row lookup skips the binary search. A row's words are
// checked against guest memory on every execution, except where the cache
// has been told that memory is fixed for the rest of the run (the ROM image):
// there they are compared once, when the entry is filled, and the entry keeps
// the answer.
#pragma once

#include <cstdint>

#include "runtime/cpu/step_cpu.h"
// The inline hit runs the shared execute body.
#include "runtime/cpu/step_execute_body.h"

// Empties all entries (called once at game start). The fixed-code callback stays.
void vask_step_cache_clear(void);

// The bytes (guest order) of [address, address + length) when they cannot
// change for the rest of the run, else null.
typedef const uint8_t* (*StepFixedCodeFn)(uint32_t address, uint32_t length);
// Installs the callback the cache asks when it fills an entry (null: none,
// every row is checked on every execution, the state at start-up).
void vask_step_cache_fixed_code(StepFixedCodeFn callback);

// What an entry knows of its row's words.
enum StepWords : uint32_t {
  STEP_WORDS_LIVE = 0,    // memory can change: compared on every execution
  STEP_WORDS_FIXED = 1,   // fixed memory, compared once: they match
  STEP_WORDS_DIFFER = 2,  // fixed memory, compared once: they differ
};

// One entry of the lookup cache; all zero when empty.
struct StepCacheEntry {
  const StepModule* module;   // identity only
  const StepOperation* row;
  uint32_t pc;
  uint32_t word_check;        // StepWords: how the row's words are checked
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
// at the CPU's pc; none: 1, the entry untouched; else fills the entry (its
// words compared now when the fixed-code callback answers for them) and runs
// the row as m68k_step_execute would.
int vask_step_cache_miss(StepCpu* cpu, const StepModule* module);

// The result m68k_step_execute gives for a row whose words differ from memory.
inline int vask_step_words_differ(const StepCpu* cpu) {
  if (cpu->fault) return cpu->fault;
  return cpu->stopped ? STEP_STOPPED : STEP_NOT_HANDLED;
}

// Runs the row of an entry as m68k_step_execute would.
inline int vask_step_cache_run(StepCpu* cpu, const StepCacheEntry& entry) {
  if (entry.word_check == STEP_WORDS_FIXED) [[likely]]
    return m68k_step_execute_matched(cpu, entry.row);
  if (entry.word_check == STEP_WORDS_DIFFER) return vask_step_words_differ(cpu);
  return m68k_step_execute(cpu, entry.row);
}

// Runs the row at the CPU's PC from module: 1 when module or its rows are null or
// it has no row there; otherwise the result of m68k_step_execute. The hit is
// inline in the retire hooks; a hit of a row in memory that can change still
// has its words checked by m68k_step_execute.
inline int vask_step_cached(StepCpu* cpu, const StepModule* module) {
  const uint32_t pc = cpu->pc;
  const StepCacheEntry& entry = vask_step_cache_slots[vask_step_cache_index(module, pc)];
  // An entry holds a row only for a module with rows, so a hit needs no more tests.
  if (entry.module == module && entry.pc == pc && entry.row) [[likely]] {
    if (cpu->jump) return STEP_REENTERED;  // as m68k_step_module_execute
    return vask_step_cache_run(cpu, entry);
  }
  if (!module || !module->rows) return STEP_NOT_HANDLED;
  if (cpu->jump) return STEP_REENTERED;
  return vask_step_cache_miss(cpu, module);
}

// The VASK_AOT_LOOKUP switch: 1 when the variable is "binary" (find every row by
// m68k_step_module_execute), else 0 (use the cache). Read the variable on each call;
// the game start routine calls it once.
int vask_step_lookup_binary_from_env(void);
// The row lookup the switch selected: m68k_step_module_execute when binary is
// nonzero, else vask_step_cached. Same results either way.
inline int vask_step_lookup_execute(StepCpu* cpu, const StepModule* module, int binary) {
  return binary ? m68k_step_module_execute(cpu, module) : vask_step_cached(cpu, module);
}
