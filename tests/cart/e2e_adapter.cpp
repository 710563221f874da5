// The end-to-end cartridge's game adapter, shaped like a game's: the start
// routine that enters the step main loop,
// the per-instruction retire hook over the cartridge's two step modules (ROM
// code and the routine the cartridge copies into work RAM) and the interrupt
// runner behind vint/hint. The step CPUs use the core's bus table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/step_cache.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"

extern const StepModule gamestep_module;  // ROM code, $200-$5FFF
extern const StepModule gameram_module;   // the work-RAM routine at $FF8000

namespace {

enum : uint32_t {
  VECTOR_LEVEL4 = 0x70,
  VECTOR_LEVEL6 = 0x78,
  OPCODE_RTE = 0x4E73,
  IRQ_INSN_GUARD = 1000000,
  STOPPED_CYCLES = 4,
};

StepCpu s_main_cpu;
int s_cached_lookup = 1;
// 1 when the ROM module passed m68k_step_module_valid at start: it then has
// no row outside its span, and a pc there (the work-RAM routine) need not be
// searched for in it.
int s_rom_module_valid;
uint64_t s_irq_instructions;

inline int lookup(StepCpu* cpu, const StepModule* module) {
  return s_cached_lookup ? vask_step_cached(cpu, module) : m68k_step_module_execute(cpu, module);
}

int retire(void* user, uint32_t* cycles) {
  StepCpu* cpu = static_cast<StepCpu*>(user);
  memcpy(cpu, &g_cpu, STEP_CPU_REGISTER_BLOCK);
  const uint32_t start = (uint32_t)cpu->cycles;
  if (cpu == &s_main_cpu) {
    // The step path owns the interrupts: a latched level becomes a real
    // exception here, and the handler's first instruction runs in this call.
    int level = genesis_native_pending_interrupt();
    if (level != 0) {
      if (!m68k_step_interrupt(cpu, (unsigned)level)) {
        fprintf(stderr, "[AOT-IRQ] INVALID core entry level=%u fault=%u\n", (unsigned)level, (unsigned)cpu->fault);
        return 0;
      }
      memcpy(&g_cpu, cpu, STEP_CPU_REGISTER_BLOCK);
    }
  }
  const uint32_t rom_offset = cpu->pc - gamestep_module.code_base;
  int result = STEP_NOT_HANDLED;
  if (!s_rom_module_valid || rom_offset < gamestep_module.code_size || cpu->jump)
    result = lookup(cpu, &gamestep_module);
  if (result == STEP_NOT_HANDLED) result = lookup(cpu, &gameram_module);
  memcpy(&g_cpu, cpu, STEP_CPU_REGISTER_BLOCK);
  if (result == STEP_EXECUTED) {
    *cycles = (uint32_t)cpu->cycles - start;
    return 1;
  }
  if (result == STEP_STOPPED) {
    *cycles = STOPPED_CYCLES;
    return 1;
  }
  fprintf(stderr, "[AOT] missing/invalid operation PC=$%06X opcode=$%04X result=%d\n", g_cpu.pc & 0xFFFFFFu,
          (unsigned)glue_peek16(g_cpu.pc & 0xFFFFFFu), result);
  return 0;
}

// Runs a handler to its RTE on a private step CPU; only used when the core
// delivers an interrupt natively (never while the step main loop runs).
void interrupt(uint32_t handler, uint32_t level) {
  StepCpu cpu;
  m68k_step_init(&cpu, &glue_step_bus, nullptr);
  m68k_step_code_span(&cpu, glue_step_code_span);
  const uint32_t frame = g_cpu.a[7];
  g_cpu.pc = handler & 0xFFFFFFu;
  s_main_cpu.stopped = 0;
  for (uint32_t n = 0; n < IRQ_INSN_GUARD; ++n) {
    const int at_frame = g_cpu.a[7] == frame;
    const uint16_t opcode = at_frame ? glue_peek16(g_cpu.pc & 0xFFFFFFu) : 0;
    uint32_t cycles = 0;
    if (!retire(&cpu, &cycles)) abort();
    s_irq_instructions += 1;
    g_native_insn_count += 1;
    g_cycle_accumulator += cycles;
    g_audio_cycle_counter += cycles;
    if (at_frame && opcode == OPCODE_RTE) return;
  }
  fprintf(stderr, "[AOT] IRQ instruction guard level=%u PC=$%06X opcode=$%04X SP=$%06X frame_sp=$%06X\n",
          (unsigned)level, g_cpu.pc & 0xFFFFFFu, (unsigned)glue_peek16(g_cpu.pc & 0xFFFFFFu), g_cpu.a[7] & 0xFFFFFFu,
          frame & 0xFFFFFFu);
  abort();
}

void vint(void) { interrupt(glue_peek32(VECTOR_LEVEL6), 6); }
void hint(void) { interrupt(glue_peek32(VECTOR_LEVEL4), 4); }

[[noreturn]] void run_from(uint32_t pc) {
  s_cached_lookup = vask_step_lookup_binary_from_env() ? 0 : 1;
  s_rom_module_valid = m68k_step_module_valid(&gamestep_module);
  vask_step_cache_clear();
  m68k_step_init(&s_main_cpu, &glue_step_bus, nullptr);
  m68k_step_code_span(&s_main_cpu, glue_step_code_span);
  genesis_native_mainloop(pc, retire, &s_main_cpu);
}

// The cartridge starts where its reset vector points.
[[noreturn]] void entry(void) { run_from(glue_peek32(4) & 0xFFFFFFu); }

}  // namespace

size_t e2e_adapter_rb_save(void* buffer, size_t size) {
  if (!buffer) return sizeof s_main_cpu;
  if (size < sizeof s_main_cpu) return 0;
  memcpy(buffer, &s_main_cpu, sizeof s_main_cpu);
  return sizeof s_main_cpu;
}

int e2e_adapter_rb_load(const void* buffer, size_t size) {
  if (!buffer || size != sizeof s_main_cpu) return 0;
  memcpy(&s_main_cpu, buffer, sizeof s_main_cpu);
  return 1;
}

uint64_t e2e_adapter_main_instructions(void) { return s_main_cpu.instructions; }

void e2e_adapter_entry(void) { entry(); }
void e2e_adapter_vint(void) { vint(); }
void e2e_adapter_hint(void) { hint(); }
void e2e_adapter_resume(uint32_t pc) {
  g_cpu.sr = 0x2700;
  run_from(pc);
}
int e2e_adapter_retire(uint32_t* cycles) { return retire(&s_main_cpu, cycles); }
