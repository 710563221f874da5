// The step adapters' shared retire step (its out-of-line parts) and the
// interrupt runner: the interrupt self-test, the interrupt entry on the main
// step CPU and its verify check, the missing-operation line, the runner.
//
// Sections: interrupt entry; interrupt runner.
#include "runtime/cpu/glue_retire.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/machine/machine.h"

namespace {

enum : uint32_t {
  VDP_REG0_HINT_ENABLE = 0x10,
  SELFTEST_SR = 0x2300,
  OPCODE_RTE = 0x4E73,
};

uint32_t retire_levels_passed;     // one bit per level: the retire step's PASS line printed
uint32_t interrupt_levels_passed;  // the same for the interrupt runner's
uint32_t scratch_levels_passed;    // and for its handlers on the scratch stack
int verify_entries;                // VASK_IRQ_VERIFY as glue_retire_start found it

}  // namespace

// ---- Interrupt entry ----------------------------------------------------------

void glue_retire_start(void) { verify_entries = platform_env_flag("VASK_IRQ_VERIFY") ? 1 : 0; }

void glue_retire_irq_selftest(void) {
  if (!platform_env_flag("VASK_IRQ_SELFTEST")) return;
  g_cpu.sr = SELFTEST_SR;
  g_cpu_changed = 1;
  g_machine.vdp.regs[0] |= VDP_REG0_HINT_ENABLE;
  glue_own_interrupt(4, &g_machine.vdp);
}

int glue_retire_take_interrupt(StepCpu* main_cpu, int level) {
  const uint16_t sr = main_cpu->sr;
  const uint32_t pc = main_cpu->pc;
  const uint64_t cycles = main_cpu->cycles;
  if (!m68k_step_interrupt(main_cpu, unsigned(level))) {
    fprintf(stderr, "[AOT-IRQ] INVALID core entry level=%u fault=%u\n", unsigned(level), unsigned(main_cpu->fault));
    return 0;
  }
  if (verify_entries) {
    const uint32_t a7 = main_cpu->a[7];
    if (main_cpu->cycles - cycles != GLUE_RETIRE_IRQ_ENTRY_CYCLES || glue_peek16(a7) != sr ||
        glue_peek32(a7 + 2) != (pc & 0xFFFFFF) || uint32_t((main_cpu->sr >> 8) & 7) != uint32_t(level)) {
      fprintf(stderr, "[AOT-IRQ] INVALID instruction-boundary frame/cycles level=%u\n", unsigned(level));
      return 0;
    }
    if (!(retire_levels_passed & (1u << level))) {
      retire_levels_passed |= 1u << level;
      fprintf(stderr,
              "[AOT-IRQ] PASS level=%u real exception frame, 44 entry cycles, continuous native execution\n",
              unsigned(level));
    }
  }
  m68k_step_registers_out(&g_cpu, main_cpu);
  return 1;
}

int glue_retire_report_miss(int result) {
  fprintf(stderr, "[AOT] missing/invalid operation PC=$%06X opcode=$%04X result=%d\n", g_cpu.pc & 0xFFFFFF,
          unsigned(glue_peek16(g_cpu.pc & 0xFFFFFF)), result);
  return 0;
}

void glue_retire_check_registers(const StepCpu* main_cpu) {
  const char* name = nullptr;
  uint32_t mine = 0, shared = 0;
  for (int i = 0; i < 8 && !name; ++i) {
    if (main_cpu->d[i] != g_cpu.d[i]) {
      static const char* const kD[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
      name = kD[i], mine = main_cpu->d[i], shared = g_cpu.d[i];
    } else if (main_cpu->a[i] != g_cpu.a[i]) {
      static const char* const kA[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
      name = kA[i], mine = main_cpu->a[i], shared = g_cpu.a[i];
    }
  }
  if (!name && main_cpu->sr != g_cpu.sr) name = "SR", mine = main_cpu->sr, shared = g_cpu.sr;
  if (!name && main_cpu->pc != g_cpu.pc) name = "PC", mine = main_cpu->pc, shared = g_cpu.pc;
  if (!name && main_cpu->usp != g_cpu.usp) name = "USP", mine = main_cpu->usp, shared = g_cpu.usp;
  if (!name) return;
  fprintf(stderr, "[AOT] g_cpu changed without g_cpu_changed: %s step CPU $%08X g_cpu $%08X at PC=$%06X\n", name, mine,
          shared, main_cpu->pc & 0xFFFFFF);
  abort();
}

// ---- Interrupt runner ---------------------------------------------------------

namespace {

// The frame the core pushed for this interrupt: it holds the interrupted PC,
// the mask is the level, and the saved mask was below it. A handler the core
// runs outside an instruction boundary (whole-function code, a deferred
// handler) has no frame: it runs on the layout's scratch stack, and only that
// is checked. Anything else is a real fault and ends the run.
void verify_frame(uint32_t frame, uint32_t level) {
  char reason[192];
  if (glue_irq_delivery_stack() == GLUE_IRQ_SCRATCH) {
    const uint32_t top = g_game_layout.irq_stack_top & 0xFFFFFF;
    if ((frame & 0xFFFFFF) == top) {
      if (!(scratch_levels_passed & (1u << level))) {
        scratch_levels_passed |= 1u << level;
        fprintf(stderr, "[AOT-IRQ] PASS level=%u scratch stack, no frame (outside an instruction boundary)\n", level);
      }
      return;
    }
    snprintf(reason, sizeof reason,
             "[AOT-IRQ] INVALID level=%u sp=$%06X outside an instruction boundary, scratch stack $%06X", level,
             frame & 0xFFFFFF, top);
    fprintf(stderr, "%s\n", reason);
    glue_fatal(reason);
  }
  const uint32_t saved_pc = glue_peek32(frame + 2);
  const uint16_t saved_sr = glue_peek16(frame);
  const uint32_t interrupted_pc = g_cpu.pc & 0xFFFFFF;
  if (saved_pc != interrupted_pc || uint32_t((g_cpu.sr >> 8) & 7) != level || uint32_t((saved_sr >> 8) & 7) >= level) {
    snprintf(reason, sizeof reason,
             "[AOT-IRQ] INVALID level=%u sp=$%06X saved_pc=$%06X interrupted_pc=$%06X sr=%04X saved_sr=%04X", level,
             frame & 0xFFFFFF, saved_pc, interrupted_pc, unsigned(g_cpu.sr), unsigned(saved_sr));
    fprintf(stderr, "%s\n", reason);
    glue_fatal(reason);
  }
  if (!(interrupt_levels_passed & (1u << level))) {
    interrupt_levels_passed |= 1u << level;
    fprintf(stderr, "[AOT-IRQ] PASS level=%u real exception frame\n", level);
  }
}

}  // namespace

void glue_retire_interrupt(uint32_t handler, uint32_t level, GenesisRetireFn retire, StepCpu* main_cpu) {
  StepCpu cpu;
  m68k_step_init(&cpu, &glue_step_bus, nullptr);
  m68k_step_code_span(&cpu, glue_step_code_span);
  const uint32_t frame = g_cpu.a[7];
  if (verify_entries) verify_frame(frame, level);
  g_cpu.pc = handler & 0xFFFFFF;
  main_cpu->stopped = 0;
  char reason[160];
  for (uint32_t n = 0; n < GLUE_RETIRE_IRQ_INSN_GUARD; ++n) {
    const bool at_frame = g_cpu.a[7] == frame;
    const uint16_t opcode = at_frame ? glue_peek16(g_cpu.pc & 0xFFFFFF) : 0;
    uint32_t cycles = 0;
    if (!retire(&cpu, &cycles)) {
      snprintf(reason, sizeof reason, "level-%u interrupt handler miss at $%06X", level, g_cpu.pc & 0xFFFFFF);
      fprintf(stderr, "%s\n", reason);
      glue_fatal(reason);
    }
    g_native_insn_count += 1;
    g_cycle_accumulator += cycles;
    g_audio_cycle_counter += cycles;
    if (at_frame && opcode == OPCODE_RTE) return;
  }
  snprintf(reason, sizeof reason,
           "[AOT] IRQ instruction guard level=%u PC=$%06X opcode=$%04X SP=$%06X frame_sp=$%06X SR=$%04X "
           "frame_sr=$%04X frame_pc=$%06X",
           level, g_cpu.pc & 0xFFFFFF, unsigned(glue_peek16(g_cpu.pc & 0xFFFFFF)), g_cpu.a[7] & 0xFFFFFF,
           frame & 0xFFFFFF, unsigned(g_cpu.sr), unsigned(glue_peek16(frame)), glue_peek32(frame + 2));
  fprintf(stderr, "%s\n", reason);
  glue_fatal(reason);
}
