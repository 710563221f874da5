// Interrupt delivery, the step main loop and the guest register file.
//
// Two roads: while the step main loop drives the game it owns the interrupts
// and a raised level is only latched, for the step CPU to take as a real
// exception before the next instruction. Otherwise (whole-function code, the
// interpreter) there is no instruction boundary to stop at, and the core
// delivers the interrupt natively: save the context, run the game's handler
// to completion, restore, and book the handler's cycles as a debt.
//
// Sections: state; native delivery; raise and latched services; step path;
// step main loop and interruptible routines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/glue_mainloop.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"

// ---- State ------------------------------------------------------------------

M68kCpu g_cpu;
uint32_t g_cpu_changed = 1;
uint32_t g_68k_stamp_rebase;

uint32_t s_own_vint_latched;
uint32_t s_own_hint_latched;
uint32_t s_pending_irq;
uint32_t s_irq_in_progress;
uint32_t s_native_full_program;
uint32_t s_native_pc_scope;
uint32_t s_native_instruction_open;
uint32_t s_native_vblank_completed;
uint32_t s_rte_real;
uint32_t s_rte_dummy;
uint32_t* g_rte_pending_ptr = &s_rte_real;
int s_interleave_irq = -1;
// GlueIrqStack of the natively delivered handler now running.
static int s_irq_stack = GLUE_IRQ_NONE;

enum : uint32_t {
  SR_MASK_BITS = 0x0700,
  SR_MASK_BIT2 = 0x0400,   // set for masks 4-7: level 4 blocked
  VDP_REG0_HINT_ENABLE = 0x10,
  IRQ_ENTRY_CYCLES = 44,
  IRQ_SCRATCH_BYTES = 256,
  SCOPE_INSN_GUARD = 10000000,
  IRQ_REPORTED_HANDLERS = 16,  // handler addresses reported (the two autovectors' in practice)
};

static int interleave_irq(void) {
  if (s_interleave_irq < 0) {
    s_interleave_irq = platform_env_flag("GENESIS_INTERLEAVE_IRQ");
  }
  return s_interleave_irq;
}

static inline int instruction_open_in_scope(void) { return s_native_pc_scope && s_native_instruction_open; }

static void ram_save_scratch(uint8_t* out) {
  uint32_t top = g_game_layout.irq_stack_top;
  for (uint32_t i = 0; i < IRQ_SCRATCH_BYTES; ++i) out[i] = g_ram[(top - IRQ_SCRATCH_BYTES + i) & 0xFFFFu];
}

static void ram_restore_scratch(const uint8_t* in) {
  uint32_t top = g_game_layout.irq_stack_top;
  for (uint32_t i = 0; i < IRQ_SCRATCH_BYTES; ++i) g_ram[(top - IRQ_SCRATCH_BYTES + i) & 0xFFFFu] = in[i];
}

static void set_sr_mask(uint32_t level) {
  g_cpu.sr = (uint16_t)((g_cpu.sr & ~SR_MASK_BITS) | ((level & 7u) << 8));
}

// A handler the interpreter could not finish is reported once per address;
// the delivery goes on as if it had returned.
static void report_handler_status(uint32_t handler, int status) {
  static uint32_t reported[IRQ_REPORTED_HANDLERS];
  static uint32_t count;
  for (uint32_t i = 0; i < count; ++i)
    if (reported[i] == handler) return;
  if (count == IRQ_REPORTED_HANDLERS) return;
  reported[count++] = handler;
  fprintf(stderr, "[FORCE_INTERP] interrupt handler $%06X st=%d at PC=$%06X op=$%04X\n", handler, status,
          g_m68ki_bad_pc & 0xFFFFFFu, (unsigned)g_m68ki_bad_op);
}

// Step 4 of every delivery: the interpreter or the descriptor's routine.
static void run_handler(uint32_t level) {
  if (level == 6) g_cvblank_fires_total += 1;
  if (genesis_force_interp()) {
    const uint32_t handler = glue_peek32(level == 6 ? 0x78 : 0x70) & 0xFFFFFFu;
    const int status = m68k_interp_run_handler(handler);
    if (status != M68KI_DONE) report_handler_status(handler, status);
  } else if (level == 6) {
    if (g_game_spec.vint) g_game_spec.vint();
  } else if (g_game_spec.hint) {
    g_game_spec.hint();
  }
}

// ---- Native delivery --------------------------------------------------------

static void own_deliver(uint32_t level, GenesisVdp* vdp) {
  M68kCpu saved = g_cpu;
  uint32_t saved_split = g_split_sp_popped;
  g_split_sp_popped = 0;
  uint32_t saved_rebase = g_68k_stamp_rebase;
  const int in_scope = s_native_pc_scope != 0;
  uint8_t scratch[IRQ_SCRATCH_BYTES];
  uint32_t frame = 0;

  if (in_scope) {
    // A real exception at an instruction boundary: push SR and PC.
    g_cpu.a[7] -= 6;
    frame = g_cpu.a[7];
    g_ram[frame & 0xFFFFu] = (uint8_t)(g_cpu.sr >> 8);
    g_ram[(frame + 1) & 0xFFFFu] = (uint8_t)g_cpu.sr;
    for (uint32_t i = 0; i < 4; ++i) g_ram[(frame + 2 + i) & 0xFFFFu] = (uint8_t)(g_cpu.pc >> (24 - 8 * i));
    set_sr_mask(level);
    g_cycle_accumulator += IRQ_ENTRY_CYCLES;
    g_audio_cycle_counter += IRQ_ENTRY_CYCLES;
  } else {
    // Whole-function code keeps live data below A7 that the game's own frames
    // do not cover: run the handler on a scratch stack and put the bytes back.
    ram_save_scratch(scratch);
    g_cpu.a[7] = g_game_layout.irq_stack_top;
  }

  const int saved_stack = s_irq_stack;
  s_irq_stack = in_scope ? GLUE_IRQ_FRAME : GLUE_IRQ_SCRATCH;
  s_irq_native_active = 1;
  // Stamp the handler's sound writes from the point of the line where the
  // interrupt was raised, not from the cycles the game had already run.
  g_68k_stamp_rebase = machine_z80_stamp() - 7u * g_audio_cycle_counter;
  *g_rte_pending_ptr = 0;
  s_rte_dummy = 0;
  g_rte_pending_ptr = &s_rte_dummy;
  uint8_t old_vblank = vdp ? vdp->vblank : 0;
  if (level == 6 && vdp) vdp->vblank = 1;

  uint32_t before = g_audio_cycle_counter;
  run_handler(level);
  s_irq_cycle_debt += g_audio_cycle_counter - before;
  if (s_irq_cycle_debt) {
    if (level == 6) s_irq_cycle_debt_level = 6;
    else if (s_irq_cycle_debt_level <= 3) s_irq_cycle_debt_level = 4;
  }

  g_rte_pending_ptr = &s_rte_real;
  s_rte_real = 0;
  s_irq_native_active = 0;
  s_irq_stack = saved_stack;
  g_68k_stamp_rebase = saved_rebase;
  if (level == 6 && vdp) vdp->vblank = old_vblank;

  if (in_scope) {
    s_chunk_audio_mark = g_audio_cycle_counter;  // the handler's cycles went to the debt
    memcpy(g_cpu.d, saved.d, sizeof g_cpu.d);
    memcpy(g_cpu.a, saved.a, sizeof g_cpu.a);
    g_cpu.usp = saved.usp;
    // As an RTE would: a handler that edited its stacked SR or PC gets its way.
    g_cpu.sr = (uint16_t)(((uint32_t)g_ram[frame & 0xFFFFu] << 8) | g_ram[(frame + 1) & 0xFFFFu]);
    uint32_t pc = 0;
    for (uint32_t i = 0; i < 4; ++i) pc = (pc << 8) | g_ram[(frame + 2 + i) & 0xFFFFu];
    g_cpu.pc = pc & 0xFFFFFFu;
    if (level == 6) s_native_vblank_completed = 1;
  } else {
    ram_restore_scratch(scratch);
    g_cpu = saved;
  }
  g_split_sp_popped = saved_split;
  if (level == 6) s_game_yielded_vblank = 0;
  g_cpu_changed = 1;
}

static void own_deliver_vint(GenesisVdp* vdp) { own_deliver(6, vdp); }

void own_run_handler_interleaved(uint32_t level) {
  M68kCpu saved = g_cpu;
  uint32_t saved_split = g_split_sp_popped;
  g_split_sp_popped = 0;
  uint8_t scratch[IRQ_SCRATCH_BYTES];
  ram_save_scratch(scratch);
  g_cpu.a[7] = g_game_layout.irq_stack_top;
  s_irq_in_progress = 1;
  const int saved_stack = s_irq_stack;
  s_irq_stack = GLUE_IRQ_SCRATCH;
  GenesisVdp* vdp = &g_machine.vdp;
  uint8_t old_vblank = vdp->vblank;
  vdp->vblank = 1;
  set_sr_mask(level);
  *g_rte_pending_ptr = 0;
  s_rte_dummy = 0;
  g_rte_pending_ptr = &s_rte_dummy;

  run_handler(level);

  g_rte_pending_ptr = &s_rte_real;
  s_rte_real = 0;
  vdp->vblank = old_vblank;
  ram_restore_scratch(scratch);
  g_split_sp_popped = saved_split;
  g_cpu = saved;
  s_irq_stack = saved_stack;
  s_irq_in_progress = 0;
  s_game_yielded_vblank = 0;
  g_cpu_changed = 1;
}

// ---- Raise and latched services ---------------------------------------------

static void raise_native(uint32_t level, GenesisVdp* vdp) {
  if (instruction_open_in_scope() || s_irq_in_progress) {
    if (level == 6) s_own_vint_latched = 1;
    else if (level == 4) s_own_hint_latched = 1;
    return;
  }
  if (level == 6) {
    if (m68k_sr_mask(g_cpu.sr) > 5) {
      s_own_vint_latched = 1;
      return;
    }
    s_own_vint_latched = 0;
    if (interleave_irq() && s_game_yielded_vblank) {
      // Let the game's own fiber run the handler as it leaves its wait.
      s_pending_irq = 6;
      s_game_yielded_vblank = 0;
      return;
    }
    own_deliver_vint(vdp);
  } else if (level == 4) {
    if (!(g_cpu.sr & SR_MASK_BIT2)) {
      s_own_hint_latched = 0;
      own_deliver(4, vdp);
    } else {
      s_own_hint_latched = 1;
    }
  }
}

void glue_own_interrupt(int level, GenesisVdp* vdp) {
  if (!s_game_running) return;
  if (s_native_full_program) {
    if (level == 6) s_own_vint_latched = 1;
    else if (level == 4) s_own_hint_latched = 1;
    return;
  }
  raise_native((uint32_t)level, vdp);
}

int glue_own_vint_service_latched(GenesisVdp* vdp) {
  if (s_native_full_program || !s_own_vint_latched || !s_game_running || instruction_open_in_scope() ||
      m68k_sr_mask(g_cpu.sr) > 5)
    return 0;
  s_own_vint_latched = 0;
  own_deliver_vint(vdp);
  return 1;
}

int glue_own_hint_service_latched(GenesisVdp* vdp) {
  if (s_native_full_program || instruction_open_in_scope() || !s_own_hint_latched || !s_game_running ||
      s_pending_irq || s_irq_in_progress || !vdp || !(vdp->regs[0] & VDP_REG0_HINT_ENABLE) ||
      (g_cpu.sr & SR_MASK_BIT2))
    return 0;
  raise_native(4, vdp);
  return 1;
}

int glue_irq_delivery_stack(void) { return s_irq_stack; }

uint32_t glue_cosim_vint_latched(void) { return s_own_vint_latched; }
uint32_t glue_cosim_hint_latched(void) { return s_own_hint_latched; }

// ---- Step path --------------------------------------------------------------

int genesis_native_pending_interrupt(void) {
  // Asked before every instruction; nothing latched is the usual answer.
  if (!(s_own_vint_latched | s_own_hint_latched)) return 0;
  if (!s_native_full_program || !s_game_running) return 0;
  if (s_own_vint_latched && m68k_sr_mask(g_cpu.sr) < 6) return 6;
  if (s_own_hint_latched && (g_machine.vdp.regs[0] & VDP_REG0_HINT_ENABLE) && !(g_cpu.sr & SR_MASK_BIT2)) return 4;
  return 0;
}

int genesis_native_ack_interrupt(int level) {
  if (!s_native_full_program) return 0;
  if (level == 6) s_own_vint_latched = 0;
  else if (level == 4) s_own_hint_latched = 0;
  return 1;
}

// ---- Step main loop and interruptible routines ------------------------------

void glue_deliver_latched_before_instruction(void) {
  GenesisVdp* vdp = &g_machine.vdp;
  if (s_own_vint_latched && s_game_running && m68k_sr_mask(g_cpu.sr) <= 5) {
    s_own_vint_latched = 0;
    own_deliver_vint(vdp);
  }
  if (!s_native_full_program && !s_native_instruction_open) glue_own_hint_service_latched(vdp);
}

void glue_scope_failed(const char* failure) {
  char reason[80];
  snprintf(reason, sizeof reason, "%s at $%06X", failure, g_cpu.pc & 0xFFFFFFu);
  fprintf(stderr, "%s\n", reason);
  glue_fatal(reason);
}

void genesis_native_mainloop(uint32_t pc, GenesisRetireFn retire, void* user) {
  genesis_native_mainloop_with(pc, [retire, user](uint32_t* cycles) { return retire(user, cycles); });
}

int genesis_interruptible_native(uint32_t pc, GenesisRetireFn step, void* user) {
  if (s_native_pc_scope || !step) return 0;
  s_native_pc_scope = 1;
  g_cpu.pc = pc & 0xFFFFFFu;
  const uint32_t entry_a7 = g_cpu.a[7];
  const uint32_t saved_split = g_split_sp_popped;
  if (s_chunk_running) glue_budget_check_fast();
  s_cycle_divisor = 1;

  auto hook = [step, user](uint32_t* cycles) { return step(user, cycles); };
  for (uint32_t n = 1;; ++n) {
    s_native_instruction_open = 0;
    glue_deliver_latched_before_instruction();
    const int last = g_cpu.a[7] == entry_a7 && glue_peek16(g_cpu.pc) == 0x4E75;  // the routine's own RTS
    uint32_t cycles = 0;
    glue_scope_step(hook, "native instruction scope failed", &cycles);
    if (last) break;
    if (n >= SCOPE_INSN_GUARD) {
      fprintf(stderr, "native instruction scope exceeded its instruction guard\n");
      glue_fatal("native instruction scope exceeded its instruction guard");
    }
  }

  g_cpu.a[7] = entry_a7;
  g_split_sp_popped = saved_split;
  s_native_pc_scope = 0;
  uint32_t divisor = g_game_spec.chunk_runner ? g_game_spec.chunk_runner(s_chunk_cycles) : 1;
  s_cycle_divisor = divisor ? divisor : 1;
  s_main_cpu_clock = 0;
  return 1;
}
