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

// The "game" rollback section: what the main step CPU keeps outside the
// register block the "cpu" section holds, in a fixed little-endian layout
// (e2e_cart.md). The record's host fields (bus table, user pointer, code-span
// and data-region hooks, the data windows) and what lives only inside one
// instruction are not stored, so two identical runs store identical bytes.
namespace {

enum : size_t {
  RB_SSP = 0,            // u32 supervisor stack pointer while in user mode
  RB_STOPPED = 4,        // u8 1 while sleeping in STOP
  RB_IRQ_LEVEL = 5,      // u8 0-7, level of the last interrupt offered
  RB_ZERO = 6,           // 2 zero bytes
  RB_INSTRUCTIONS = 8,   // u64 completed instructions
  RB_CYCLES = 16,        // u64 cycle total
  RB_GAME_BYTES = 24,
};
static_assert(RB_ZERO + 2 == RB_INSTRUCTIONS && RB_CYCLES + 8 == RB_GAME_BYTES, "game section layout");
static_assert(sizeof(s_main_cpu.ssp) == 4 && sizeof(s_main_cpu.stopped) == 1 && sizeof(s_main_cpu.irq_level) == 1 &&
                  sizeof(s_main_cpu.instructions) == 8 && sizeof(s_main_cpu.cycles) == 8,
              "game section fields");

void put_le(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

uint64_t get_le(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
  return value;
}

}  // namespace

size_t e2e_adapter_rb_save(void* buffer, size_t size) {
  if (!buffer) return RB_GAME_BYTES;
  if (size < RB_GAME_BYTES) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  memset(out, 0, RB_GAME_BYTES);
  put_le(out + RB_SSP, s_main_cpu.ssp, 4);
  out[RB_STOPPED] = s_main_cpu.stopped ? 1 : 0;
  out[RB_IRQ_LEVEL] = s_main_cpu.irq_level;
  put_le(out + RB_INSTRUCTIONS, s_main_cpu.instructions, 8);
  put_le(out + RB_CYCLES, s_main_cpu.cycles, 8);
  return RB_GAME_BYTES;
}

int e2e_adapter_rb_load(const void* buffer, size_t size) {
  if (!buffer || size != RB_GAME_BYTES) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (in[RB_STOPPED] > 1 || in[RB_IRQ_LEVEL] > 7 || in[RB_ZERO] || in[RB_ZERO + 1]) return 0;
  s_main_cpu.ssp = uint32_t(get_le(in + RB_SSP, 4));
  s_main_cpu.stopped = in[RB_STOPPED];
  s_main_cpu.irq_level = in[RB_IRQ_LEVEL];
  s_main_cpu.instructions = get_le(in + RB_INSTRUCTIONS, 8);
  s_main_cpu.cycles = get_le(in + RB_CYCLES, 8);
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
