// Tail-call frames and transfers of the whole-function code, the drain loop,
// work-RAM stubs and code, the generated-table lookups, the fatal traps and
// the force-interpreter switch.
//
// Sections: state; frames; fatal exits; drain loop; transfers; work RAM;
// lookups; traps; switch.
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_services.h"

// ---- State ------------------------------------------------------------------

TailFrame* g_ferrox_native_frame;
uint32_t g_split_sp_popped;
uint32_t s_ram_reported_addr;

enum : uint32_t {
  ADDR_MASK = 0xFFFFFF,
  RAM_BASE = 0xFF0000,
  OP_JSR_ABS_L = 0x4EB9,  // JMP $4EF9 reads the same once bit 6 is cleared
  OP_JSR_ABS_W = 0x4EB8,  // JMP $4EF8
};

static inline int in_work_ram(uint32_t address) { return address >= RAM_BASE; }

static inline uint32_t ram8(uint32_t address) { return g_ram[address & 0xFFFFu]; }
static inline uint32_t ram16(uint32_t address) { return (ram8(address) << 8) | ram8(address + 1); }

// ---- Frames -------------------------------------------------------------------

TailFrame* ferrox_tail_frame_get(void) { return g_ferrox_native_frame; }

void ferrox_tail_frame_set(TailFrame* frame) { g_ferrox_native_frame = frame; }

void ferrox_tail_frame_walk(void (*visit)(uint32_t pending, uint32_t target, void* user), void* user) {
  if (!visit) return;
  for (TailFrame* f = g_ferrox_native_frame; f; f = f->outer) visit(f->pending, f->target, user);
}

// ---- Fatal exits ------------------------------------------------------------------

// The line on stderr, the persistent crash report, exit code 2.
[[noreturn]] static void dispatch_fatal(const char* what, uint32_t address) {
  fprintf(stderr, "ferroxiled %s at $%06X\n", what, address & ADDR_MASK);
  char reason[96];
  snprintf(reason, sizeof reason, "%s at $%06X", what, address & ADDR_MASK);
  crash_report_dump_persistent(reason, &g_cpu, 0, 0, g_frame_count);
  glue_exit_fatal();
}

// ---- Drain loop -------------------------------------------------------------------

void ferrox_drain_tailcalls(TailFrame* frame) {
  uint64_t frame_mark = g_frame_count;
  uint32_t iterations = 0;
  while (frame->pending) {
    const uint32_t target = frame->target;
    const FerroxFunction function = frame->function;
    frame->pending = 0;  // the transfer may set another one
    frame->function = nullptr;

    if (function) {
      function();
    } else {
      const uint32_t t = ferrox_resolve_ram_trampoline(target);
      if (!ferrox_dispatch_ram_stub(t)) {
        if (const FerroxFunction found = ferrox_dispatch_lookup(t)) found();
        else if (!(g_game_spec.dispatch_miss && g_game_spec.dispatch_miss(t) != 0)) genesis_log_dispatch_miss(t);
      }
    }

    // An RTE or an RTS past its own frame: the generated callers unwind.
    if (*g_rte_pending_ptr != 0) return;

    // A game may loop by transfers for ever, but not for a million of them
    // inside one guest frame.
    if (g_frame_count == frame_mark) {
      if (++iterations == FERROX_RUNAWAY_LIMIT) dispatch_fatal("tail-dispatch runaway", target);
    } else {
      frame_mark = g_frame_count;
      iterations = 1;
    }
  }
}

void ferrox_native_drain(TailFrame* frame) { ferrox_drain_tailcalls(frame); }

// ---- Transfers --------------------------------------------------------------------

void call_by_address(uint32_t address) {
  TailFrame frame{1, address & ADDR_MASK, g_ferrox_native_frame, nullptr};
  g_ferrox_native_frame = &frame;
  ferrox_drain_tailcalls(&frame);
  g_ferrox_native_frame = frame.outer;
}

TailFrame* ferrox_call_addr(uint32_t address) {
  call_by_address(address);
  return g_ferrox_native_frame;
}

void ferrox_call_func(FerroxFunction function) {
  if (!function) return;
  TailFrame frame{0, 0, g_ferrox_native_frame, nullptr};
  g_ferrox_native_frame = &frame;
  function();
  ferrox_drain_tailcalls(&frame);
  g_ferrox_native_frame = frame.outer;
}

TailFrame* ferrox_tail_call(uint32_t address) {
  TailFrame* head = g_ferrox_native_frame;
  if (!head) dispatch_fatal("tail call without dispatch frame", address);
  head->target = address & ADDR_MASK;
  head->function = nullptr;
  head->pending = 1;
  return head;
}

void ferrox_push_return(uint32_t return_address) {
  // A7 is an address: $FFFFFFF0 and $00FFFFF0 are the same stack slot.
  const uint32_t top = g_game_layout.resume_stack_top & ADDR_MASK;
  if (top && (g_cpu.a[7] & ADDR_MASK) > top) g_cpu.a[7] = top;
  g_cpu.a[7] -= 4;
  m68k_write32(g_cpu.a[7], return_address & ADDR_MASK);
}

void hybrid_jmp_interpret(uint32_t address) {
  g_interp_total_calls += 1;
  call_by_address(address);
}

void hybrid_call_interpret(uint32_t address) {
  g_interp_total_calls += 1;
  call_by_address(address);
}

// ---- Work RAM ---------------------------------------------------------------------

uint32_t ferrox_resolve_ram_trampoline(uint32_t address) {
  uint32_t cur = address & ADDR_MASK;
  for (uint32_t hop = 1;; ++hop) {
    if (!in_work_ram(cur)) return cur;
    uint32_t next;
    switch (ram16(cur) & ~0x40u) {
      case OP_JSR_ABS_L: next = (ram8(cur + 3) << 16) | (ram8(cur + 4) << 8) | ram8(cur + 5); break;
      case OP_JSR_ABS_W: next = ram16(cur + 2) & 0x8000u ? RAM_BASE | ram16(cur + 2) : ram16(cur + 2); break;
      default: return cur;
    }
    if (hop == FERROX_TRAMPOLINE_HOPS) return next;
    if (next == cur) return cur;
    cur = next;
  }
}

int ferrox_dispatch_ram_stub(uint32_t address) {
  address &= ADDR_MASK;
  if (!in_work_ram(address)) return 0;
  const int status = m68k_interp_run_ram_handler(address, nullptr);
  if (status == M68KI_DONE) return 1;
  if (address != s_ram_reported_addr) {
    fprintf(stderr,
            "[dispatch][RAM] unrunnable RAM code $%06X status=%d words=%04X %04X %04X %04X bad_pc=$%06X "
            "bad_op=$%04X\n",
            address, status, ram16(address), ram16(address + 2), ram16(address + 4), ram16(address + 6),
            g_m68ki_bad_pc & ADDR_MASK, (unsigned)g_m68ki_bad_op);
    s_ram_reported_addr = address;
  }
  return 0;
}

// ---- Lookups ----------------------------------------------------------------------

FerroxFunction ferrox_dispatch_lookup(uint32_t address) {
  // Lower bound of the address, then an exact match.
  uint32_t lo = 0, hi = game_dispatch_table_size();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (s_dispatch_table[mid].entry < address) lo = mid + 1;
    else hi = mid;
  }
  if (lo < game_dispatch_table_size() && s_dispatch_table[lo].entry == address) return s_dispatch_table[lo].function;
  return nullptr;
}

int genesis_game_instruction_hook(uint32_t pc) {
  return g_game_spec.instruction_hook ? g_game_spec.instruction_hook(pc) : 0;
}

uint32_t game_insn_cost(uint32_t address) {
  uint64_t lo = 0, hi = g_game_insn_cost_count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (g_game_insn_costs[mid].address < address) lo = mid + 1;
    else hi = mid;
  }
  if (lo < g_game_insn_cost_count && g_game_insn_costs[lo].address == address) return g_game_insn_costs[lo].cycles;
  return 0xFFFFFFFFu;
}

// ---- Traps ------------------------------------------------------------------------

// The guest program cannot go on: the line (it names the vector, the address
// and the word), the persistent crash report, then exit code 2 as every other
// fatal guest fault ends, so the runner and the hub see why the game ended.
[[noreturn]] static void trap_abort(uint32_t vector, uint32_t pc, uint32_t opcode) {
  fprintf(stderr, "[ILLEGAL] m68k trap vec=%u pc=%06X opcode=%04X \xE2\x80\x94 abort\n", vector, pc & ADDR_MASK,
          opcode & 0xFFFFu);
  fflush(stderr);
  char reason[96];
  snprintf(reason, sizeof reason, "m68k trap vec=%u pc=%06X opcode=%04X", vector, pc & ADDR_MASK, opcode & 0xFFFFu);
  crash_report_dump_persistent(reason, &g_cpu, 0, 0, g_frame_count);
  glue_exit_fatal();
}

void m68k_illegal_trap(uint32_t pc, uint32_t opcode) {
  opcode &= 0xFFFFu;
  uint32_t vector = 4;
  if ((opcode & 0xF000u) == 0xA000u) vector = 10;
  else if ((opcode & 0xF000u) == 0xF000u) vector = 11;
  trap_abort(vector, pc, opcode);
}

void m68k_trap_vector(uint32_t vector) { trap_abort(vector & 0xFFu, g_cpu.pc, 0); }

// ---- Switch -----------------------------------------------------------------------

int genesis_force_interp(void) {
  static int cached = -1;
  if (cached < 0) {
    cached = platform_env_flag("GENESIS_FORCE_INTERP");
    if (cached) fprintf(stderr, "[FORCE_INTERP] enabled \xE2\x80\x94 m68k_interp drives the game\n");
  }
  return cached;
}
