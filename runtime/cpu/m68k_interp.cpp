// The interpreter's entry points, its instruction reader, the per-instruction
// accounting and its diagnostics (discovered call targets, execution coverage).
//
// Sections: state; bus view; discovery; one instruction; the runs; coverage
// dump.
#include <cstring>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp_internal.h"

// ---- State ------------------------------------------------------------------

uint64_t g_m68ki_insn_count;
uint32_t g_m68ki_bad_pc;
uint16_t g_m68ki_bad_op;
uint32_t g_m68ki_discover[M68KI_DISCOVER_MAX];
int32_t g_m68ki_discover_count;

enum : uint32_t {
  PC_MASK = 0xFFFFFF,
  ROM_END = 0x400000,            // ROM below; neither ROM nor work RAM up to $FEFFFF
  RAM_BASE = 0xFF0000,
  BUSVIEW_SIZE = 0x1000000,
};

static RomImage s_busview;
static int s_busview_init;

// ---- Bus view -----------------------------------------------------------------

uint8_t busview_fetch8(uint32_t address, void*) {
  address &= PC_MASK;
  if (address >= RAM_BASE) return g_ram[address & 0xFFFFu];
  if (address >= ROM_END) return 0xFF;
  return g_rom[address];
}

const RomImage* m68ki_busview(void) {
  if (!s_busview_init) {
    s_busview = RomImage{};
    s_busview.data = g_rom;
    s_busview.size = BUSVIEW_SIZE;
    s_busview.fetch = busview_fetch8;
    s_busview_init = 1;
  }
  return &s_busview;
}

// ---- Discovery --------------------------------------------------------------------

void m68ki_discover_add(uint32_t target) {
  if (g_m68ki_discover_count >= (int32_t)M68KI_DISCOVER_MAX) return;
  target &= PC_MASK;
  for (int32_t i = 0; i < g_m68ki_discover_count; ++i)
    if (g_m68ki_discover[i] == target) return;
  g_m68ki_discover[g_m68ki_discover_count++] = target;
}

// ---- One instruction -----------------------------------------------------------

static inline int pc_refused(uint32_t pc) { return pc >= ROM_END && pc < RAM_BASE; }

// Native code has done the routine's work at a hook site.
static inline int hook_taken(uint32_t pc) {
  return game_instruction_hook_site(pc) == 1 && genesis_game_instruction_hook(pc) != 0;
}

static inline int decode_at(uint32_t pc, M68kInsn* insn) {
  if (m68k_decode(m68ki_busview(), pc, insn)) return 1;
  g_m68ki_bad_pc = pc;
  g_m68ki_bad_op = m68k_read16(pc);
  return 0;
}

// A hook site returns from the routine it stands for.
static inline void pop_return(void) {
  g_cpu.pc = glue_peek32(g_cpu.a[7]) & PC_MASK;
  g_cpu.a[7] += 4;
}

int m68k_interp_step(void) {
  const uint32_t pc = g_cpu.pc & PC_MASK;
  g_cpu.pc = pc;
  if (pc_refused(pc)) {
    g_m68ki_bad_pc = pc;
    return M68KI_PC_REFUSED;
  }
  if (hook_taken(pc)) {
    pop_return();
    return M68KI_DONE;
  }
  M68kInsn insn;
  if (!decode_at(pc, &insn)) return M68KI_REFUSED;
  return m68ki_execute(&insn);
}

// ---- The runs ---------------------------------------------------------------------

namespace {

enum RunKind { RUN_TO_STOP, RUN_FRAMED, RUN_HANDLER, RUN_RAM };

// Call depth counts JSR and BSR up and RTS and RTR down once executed; trap
// depth counts TRAP up and RTE down while above 0.
int run(RunKind kind, uint32_t start, uint32_t stop, uint32_t* out) {
  g_m68ki_insn_count = 0;
  g_m68ki_discover_count = 0;
  if (out) *out = 0;
  stop &= PC_MASK;
  g_cpu.pc = start & PC_MASK;
  int32_t depth = 0, trap_depth = 0;
  const bool returns_out = kind == RUN_FRAMED || kind == RUN_RAM;
  for (;;) {
    const uint32_t pc = g_cpu.pc & PC_MASK;
    g_cpu.pc = pc;
    if (kind == RUN_TO_STOP && pc == stop) return M68KI_DONE;
    if (kind == RUN_HANDLER ? pc >= ROM_END : pc_refused(pc)) {
      g_m68ki_bad_pc = pc;
      return M68KI_PC_REFUSED;
    }
    if (hook_taken(pc)) {
      if (kind == RUN_TO_STOP) {
        pop_return();
        if (++g_m68ki_insn_count > M68KI_INSN_LIMIT) {
          g_m68ki_bad_pc = g_cpu.pc;
          return M68KI_LIMIT;
        }
        continue;
      }
      if (depth == 0) {
        if (returns_out) *out = glue_peek32(g_cpu.a[7]) & PC_MASK;
        return M68KI_DONE;
      }
      pop_return();
      depth -= 1;
      continue;
    }

    M68kInsn insn;
    if (!decode_at(pc, &insn)) return M68KI_REFUSED;
    const uint32_t op = insn.op;
    // The routine's own return: the caller takes over with A7 unchanged.
    if (returns_out && depth == 0 && (op == M68K_OP_RTS || op == M68K_OP_RTR)) {
      *out = glue_peek32(g_cpu.a[7] + (op == M68K_OP_RTR ? 2u : 0u)) & PC_MASK;
      return M68KI_DONE;
    }
    if (op == M68K_OP_RTE && trap_depth == 0 && (kind == RUN_RAM || (kind == RUN_HANDLER && depth == 0))) {
      // The final RTE is charged, not executed: the interrupted context is
      // the caller's to restore. RAM code also drops the return addresses of
      // calls it has not finished and tells the generated callers to unwind.
      m68ki_cover(pc);
      if (kind == RUN_RAM) {
        g_cpu.a[7] += 4u * (uint32_t)depth;
        *g_rte_pending_ptr = 1;
      }
      m68ki_charge(interp_estimate_cycles(&insn));
      return M68KI_DONE;
    }

    const int status = m68ki_execute(&insn);
    if (status != M68KI_DONE) return status;
    switch (op) {
      case M68K_OP_JSR:
      case M68K_OP_BSR: depth += 1; break;
      case M68K_OP_RTS:
      case M68K_OP_RTR: depth -= 1; break;
      case M68K_OP_TRAP: trap_depth += 1; break;
      case M68K_OP_RTE:
        if (trap_depth > 0) trap_depth -= 1;
        break;
      default: break;
    }
    if (++g_m68ki_insn_count > M68KI_INSN_LIMIT) {
      g_m68ki_bad_pc = g_cpu.pc;
      return M68KI_LIMIT;
    }
  }
}

}  // namespace

int m68k_interp_run(uint32_t start, uint32_t stop) { return run(RUN_TO_STOP, start, stop, nullptr); }

int m68k_interp_run_framed(uint32_t start, uint32_t* return_address) {
  uint32_t unused;
  return run(RUN_FRAMED, start, 0, return_address ? return_address : &unused);
}

int m68k_interp_run_handler(uint32_t start) {
  if ((start & PC_MASK) >= ROM_END) {
    g_m68ki_insn_count = 0;
    g_m68ki_discover_count = 0;
    g_m68ki_bad_pc = start & PC_MASK;
    return M68KI_PC_REFUSED;
  }
  return run(RUN_HANDLER, start, 0, nullptr);
}

int m68k_interp_run_ram_handler(uint32_t start, uint32_t* return_address) {
  uint32_t unused;
  return run(RUN_RAM, start, 0, return_address ? return_address : &unused);
}

// ---- Coverage dump ------------------------------------------------------------------

int m68k_interp_cov_active(void) { return s_exec_cov ? 1 : 0; }

int m68k_interp_cov_dump(FILE* file) {
  if (!s_exec_cov) return -1;
  int lines = 0;
  for (uint32_t i = 0; i < M68KI_COV_BYTES; ++i) {
    const uint8_t bits = s_exec_cov[i];
    if (!bits) continue;
    for (uint32_t b = 0; b < 8; ++b) {
      if (!(bits & (1u << b))) continue;
      fprintf(file, "%06X\n", (unsigned)((i * 8 + b) * 2));
      lines += 1;
    }
  }
  return lines;
}

void m68ki_cov_reset(void) {
  if (s_exec_cov) memset(s_exec_cov, 0, M68KI_COV_BYTES);
}
