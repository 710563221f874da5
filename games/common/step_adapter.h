// What both games' step adapters share: the achievement page filter, the
// retire hook's second half (the interrupt self-test, a latched level taken on the main step CPU as a real
// exception, the instruction's row, the result), the interrupt runner behind
// the descriptors' vint and hint, the language patch as the entries run it,
// and the debug-switch test. Everything runs on the game fiber.
//
// A game's retire hook feeds its own observers with the PC of g_cpu, then
// ends in retire_step with its main step CPU and its module lookup.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "games/common/language_patch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cache.h"
#include "runtime/cpu/step_cpu.h"

namespace vask {

enum : uint32_t {
  STOPPED_CYCLES = 4,        // a retire on a CPU stopped by STOP
  IRQ_ENTRY_CYCLES = 44,
  IRQ_INSN_GUARD = 1000000,  // instructions a handler may run before its RTE
};

// 1 when the variable is set, non-empty and does not start with "0".
bool flag_set(const char* name);

// The PCs both games' achievement detectors watch, by 256-byte page of
// $000000-$01FFFF: one table byte per page, so that the usual instruction
// pays one flag test and one lookup.
inline constexpr uint32_t ACHIEVEMENT_END = 0x020000;
inline constexpr uint32_t kAchievementPages[] = {0x001C00, 0x002800, 0x003A00, 0x003B00, 0x003C00, 0x006F00,
                                                 0x00A100, 0x00C700, 0x00D300, 0x011E00, 0x011F00, 0x012100,
                                                 0x012200, 0x014000, 0x014200, 0x014500};
inline constexpr std::array<uint8_t, (ACHIEVEMENT_END >> 8)> achievement_pages = [] {
  std::array<uint8_t, (ACHIEVEMENT_END >> 8)> t{};
  for (uint32_t page : kAchievementPages) t[page >> 8] = 1;
  return t;
}();
static_assert(achievement_pages.size() == 512);
inline bool achievement_page(uint32_t pc) { return pc < ACHIEVEMENT_END && achievement_pages[pc >> 8]; }

// The row at the CPU's PC in module, through the lookup cache or by binary
// search: the results of m68k_step_module_execute.
inline int lookup(StepCpu* cpu, const StepModule* module, int cached) {
  return cached ? vask_step_cached(cpu, module) : m68k_step_module_execute(cpu, module);
}

// With VASK_IRQ_SELFTEST set: SR $2300, horizontal interrupts on in VDP
// register 0 and a level-4 interrupt latched, before the first instruction.
void irq_selftest(void);
// Takes the latched level on main_cpu (registers as in g_cpu): 1 with g_cpu
// holding the handler's entry state; 0 after printing why the entry failed or
// (VASK_IRQ_VERIFY) why its frame or cycles are wrong. The first verified
// entry of each level prints its PASS line.
int take_interrupt(StepCpu* main_cpu, int level);
// Prints the missing-operation line for g_cpu's PC and the result; 0.
int report_miss(int result);

// The retire hook after its observers: cpu is main_cpu or an interrupt
// runner's private CPU; run(cpu) runs the instruction at the CPU's PC through
// the game's modules (a StepResult). Handlers are not interrupted: only
// main_cpu takes pending levels, and a level taken here charges its 44 entry
// cycles and the handler's first instruction to this call. 1 with *cycles set
// (4 for a stopped CPU); 0 after printing why. quiet() (asked only for a
// stopped main_cpu): no observer of the game watches the CPU's PC; main_cpu
// then answers GENESIS_RETIRE_IDLE instead of 1, and the step main loop
// sleeps without calling again until an interrupt is latched or the fiber
// resumes.
//
// main_cpu keeps the registers from one instruction to the next and takes
// g_cpu in only when g_cpu_changed says it may differ; every instruction's
// registers still go out to g_cpu at once.
template <typename Quiet, typename Run>
inline int retire_step(StepCpu* cpu, StepCpu* main_cpu, uint32_t* cycles, Quiet quiet, Run run) {
  if (cpu == main_cpu) {
    if (cpu->instructions == 0) [[unlikely]]
      irq_selftest();
    if (g_cpu_changed) [[unlikely]] {
      g_cpu_changed = 0;
      memcpy(cpu, &g_cpu, STEP_CPU_REGISTER_BLOCK);
    }
  } else {
    memcpy(cpu, &g_cpu, STEP_CPU_REGISTER_BLOCK);
  }
  const uint32_t start = uint32_t(cpu->cycles);
  if (cpu == main_cpu) {
    const int level = genesis_native_pending_interrupt_inline();
    if (level != 0 && !take_interrupt(main_cpu, level)) return 0;
  }
  const int result = run(cpu);
  // A stopped CPU and a row not run leave the registers as g_cpu has them.
  if (result != STEP_STOPPED && result != STEP_NOT_HANDLED) m68k_step_registers_out(&g_cpu, cpu);
  if (result == STEP_EXECUTED) {
    *cycles = uint32_t(cpu->cycles) - start;
    return 1;
  }
  if (result == STEP_STOPPED) {
    *cycles = STOPPED_CYCLES;
    return cpu == main_cpu && quiet() ? GENESIS_RETIRE_IDLE : 1;
  }
  return report_miss(result);
}

// The game's retire hook as the step main loop calls it.
typedef int (*RetireFn)(void* user, uint32_t* cycles);

// Runs the handler at `handler` on a private step CPU through retire until
// the RTE executed at the exception frame A7 points to on entry (an RTE below
// it belongs to a nested exception). Clears main_cpu's stopped flag first (an
// interrupt wakes the CPU from STOP). With VASK_IRQ_VERIFY set the frame is
// checked first (saved PC, mask at the level, saved mask below it), or, for a
// handler the core delivers outside an instruction boundary, that A7 is the
// layout's scratch stack top. Ends the run (glue_fatal, exit code 2) on a
// failed retire, a failed check or past 1,000,000 instructions.
void interrupt(uint32_t handler, uint32_t level, RetireFn retire, StepCpu* main_cpu);

// The entry's language patch of the image in g_rom towards the chosen
// language. A failure is the player's data, not a fault: "[language] <why>"
// is printed and the image runs as it was. Without spans (no translation
// built in) no patch is tried: the image keeps its own language, which the
// language store is told (vask_language_untranslated). Returns the run's
// language: 1 English (the patch reached variant 1, or the image is variant
// 1), else 0.
int patch_language(uint64_t size, const LanguageImage* record, int english);

}  // namespace vask
