// Inline helpers used by generated whole-function code (and only by it); the
// reports of its call sites are out of line (func_support.cpp).
//
// A generated function works on g_cpu and the shared counters in place. Any
// call into the execution core may switch fibers, so nothing is kept in a
// local across one: every helper reads the registers and counters afresh. The
// flag, condition and arithmetic helpers are the step code's (step_gen.h).
// The span test reads the chunk state of the execution core's scheduler
// (glue_internal.h): it must know that no vblank check inside a span could
// have acted.
#pragma once

#include <cstdint>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/generated/step_gen.h"

// The accounting after every instruction: one instruction and c cycles on the
// counters, then the vertical-blank check.
inline void vfg_charge(uint32_t c) {
  g_native_insn_count += 1;
  g_cycle_accumulator += c;
  g_audio_cycle_counter += c;
  if (g_cycle_accumulator >= g_vblank_threshold) glue_check_vblank();
}

// ---- Spans ------------------------------------------------------------------------
// A run of n register-only instructions of s cycles in all is emitted twice:
// per instruction, and as one batch. The batch is taken when none of the
// per-instruction vblank checks inside the run could have done anything
// (glue_check_vblank acts on the instruction watchdog and, inside a chunk past
// 255,711 cycles, on the budget): either no check would be made at all, or
// the watchdog cannot fire, the counters cannot wrap and the chunk budget
// cannot run out within the run.
enum : uint32_t {
  VFG_SPAN_THRESHOLD_MAX = 255712,  // a threshold above this is left to the second test
  VFG_SPAN_WATCHDOG = 20000000,     // the watchdog fires past 19,999,999 instructions
};

inline bool vfg_span_room(uint32_t n, uint32_t s) {
  const uint32_t t = g_vblank_threshold, c = g_cycle_accumulator;
  if (t <= VFG_SPAN_THRESHOLD_MAX && c < t && t - c > s) return true;
  const uint64_t i = g_native_insn_count, b = g_native_register_budget;
  const uint32_t a = g_audio_cycle_counter;
  if (i - b > VFG_SPAN_WATCHDOG - 1u || b + VFG_SPAN_WATCHDOG - i <= n) return false;
  if (c > 0xFFFFFFFFu - s - 1u || a > 0xFFFFFFFFu - s - 1u) return false;  // at most 2^32 - s - 2
  // The chunk budget: nothing to run out outside a chunk or in a native
  // handler; below the budget check's start it is never consulted; past it,
  // the whole run must fit into what is left of the chunk.
  if (!s_chunk_running || s_irq_native_active) return true;
  if (c <= GLUE_VBLANK_CHECK_BUDGET) return c < GLUE_VBLANK_CHECK_BUDGET + 1u - s;
  if (s_cycle_divisor >= 2 || s_chunk_remaining <= 0 || a < s_chunk_audio_mark) return false;
  const uint32_t used = a - s_chunk_audio_mark, left = (uint32_t)s_chunk_remaining;
  return used < left && left - used > s;
}

// The batch's accounting, after the run's effects.
inline void vfg_span_charge(uint32_t n, uint32_t s) {
  g_native_insn_count += n;
  g_native_span_count += 1;
  g_cycle_accumulator += s;
  g_audio_cycle_counter += s;
  if (g_cycle_accumulator >= g_vblank_threshold) glue_check_vblank();
}

// An exception the form does not take (zero divide, CHK, TRAPV): PC at the
// instruction, then the fatal trap line.
[[noreturn]] inline void vfg_trap(uint32_t pc, uint32_t vector) {
  g_cpu.pc = pc & 0xFFFFFFu;
  m68k_trap_vector(vector);
}

// ---- Call sites (func_support.cpp) ---------------------------------------------

// A stack pointer after a call that is neither at the return address's slot
// nor just above it. With GENESIS_STRICT_JSR_STACK defined (any value, looked
// up each time): "JSR stack mismatch at $SITE -> $TARGET: pre=.. slot=.. post=..",
// exit code 3. Otherwise A7 += 4, and the first mismatch of each site
// (*reported 0) is reported once on stderr with the same values.
void vfg_jsr_mismatch(uint32_t site, uint32_t target, uint32_t pre, uint32_t slot, uint8_t* reported);
// The same for a computed call: "computed JSR stack mismatch at $SITE: ...".
void vfg_computed_jsr_mismatch(uint32_t site, uint32_t pre, uint32_t slot, uint8_t* reported);

// A JSR or BSR to a constant target: its generated function (a native call
// under a frame of its own, drained when it left a transfer pending), or none:
// the target by address. 1 when the unwind counter was set: it is counted
// down and the site returns at once; else 0 with A7 past the return address.
inline int vfg_jsr(FerroxFunction function, uint32_t target, uint32_t return_address, uint32_t site,
                   uint8_t* reported) {
  const uint32_t pre = g_cpu.a[7];
  ferrox_push_return(return_address);
  const uint32_t saved = g_split_sp_popped;
  const uint32_t slot = g_cpu.a[7];
  g_split_sp_popped = 0;
  if (function) {
    TailFrame frame = {0u, 0u, g_ferrox_native_frame, nullptr};
    g_ferrox_native_frame = &frame;
    g_native_direct_calls += 1;
    function();
    if (frame.pending) ferrox_native_drain(&frame);
    g_ferrox_native_frame = frame.outer;
  } else {
    ferrox_call_addr(target);
  }
  g_split_sp_popped = saved;
  if (*g_rte_pending_ptr != 0) {
    *g_rte_pending_ptr -= 1;
    return 1;
  }
  // The callee's RTS leaves the return address for the site to pop; code run
  // by address (the interpreter, work-RAM routines) pops it itself.
  const uint32_t post = g_cpu.a[7];
  if (post == slot) g_cpu.a[7] = slot + 4;
  else if (post != slot + 4) vfg_jsr_mismatch(site, target, pre, slot, reported);
  return 0;
}

// A JSR to a computed address. A callee that popped two or more longs beyond
// its return address (code run by address) returns further out: A7 moves past
// the site's slot and the unwind counter takes the rest. 1 when the site
// returns at once; else 0 with A7 past the return address.
inline int vfg_jsr_computed(uint32_t target, uint32_t return_address, uint32_t site, uint8_t* reported) {
  const uint32_t pre = g_cpu.a[7];
  ferrox_push_return(return_address);
  const uint32_t slot = g_cpu.a[7];
  const uint32_t saved = g_split_sp_popped;
  g_split_sp_popped = 0;
  ferrox_call_addr(target);
  g_split_sp_popped = saved;
  const uint32_t e = g_cpu.a[7];
  if (e >= slot && ((e - slot) & 3u) == 0 && e - slot >= 8) {
    g_cpu.a[7] = e + 4;
    *g_rte_pending_ptr = (e - slot) / 4 - 1;
    return 1;
  }
  if (*g_rte_pending_ptr != 0) {
    *g_rte_pending_ptr -= 1;
    return 1;
  }
  if (e == slot) g_cpu.a[7] = e + 4;
  else if (e != slot + 4) vfg_computed_jsr_mismatch(site, pre, slot, reported);
  return 0;
}

// TRAP: the exception frame (return address, then SR), supervisor on and trace
// off without a stack swap, then the handler's function (or the handler by
// address when it has none). The handler's RTE sets the unwind counter, which
// the site takes back; the site goes on after the TRAP.
inline void vfg_trap_call(FerroxFunction handler, uint32_t handler_address, uint32_t next_pc) {
  g_cpu.a[7] -= 4;
  m68k_write32(g_cpu.a[7], next_pc);
  g_cpu.a[7] -= 2;
  m68k_write16(g_cpu.a[7], g_cpu.sr);
  g_cpu.sr = (uint16_t)((g_cpu.sr & 0x5FFFu) | 0x2000u);
  if (handler) ferrox_call_func(handler);
  else ferrox_call_addr(handler_address);
  if (*g_rte_pending_ptr != 0) *g_rte_pending_ptr -= 1;
}

// RTS of a routine whose pieces popped `popped` bytes beyond their pushes: four
// or more return further out, one native level a long. Without a count of
// its own, the count carried in from earlier pieces decides and is used up.
inline void vfg_rts_unwind_carried(void) {
  const int32_t carried = (int32_t)g_split_sp_popped;
  if (carried > 3) {
    *g_rte_pending_ptr = (uint32_t)(carried >> 2);
    g_split_sp_popped = 0;
  }
}
inline void vfg_rts_unwind(int32_t popped) {
  if (popped > 3) *g_rte_pending_ptr = (uint32_t)(popped >> 2);
  else vfg_rts_unwind_carried();
}

// RTE: SR (all 16 bits, no check for a deliverable interrupt), then PC, off
// the stack.
inline void vfg_rte_pop(void) {
  g_cpu.sr = m68k_read16(g_cpu.a[7]);
  g_cpu.a[7] += 2;
  g_cpu.pc = m68k_read32(g_cpu.a[7]) & 0xFFFFFFu;
  g_cpu.a[7] += 4;
}

// RTR: the CCR from the word at A7 (the system byte stays), PC from the long
// after it.
inline void vfg_rtr_pop(void) {
  const uint32_t ccr = m68k_read16(g_cpu.a[7]);
  const uint32_t pc = m68k_read32(g_cpu.a[7] + 2);
  g_cpu.a[7] += 6;
  g_cpu.sr = (uint16_t)((g_cpu.sr & 0xFF00u) | (ccr & 0x1Fu));
  g_cpu.pc = pc & 0xFFFFFFu;
}
