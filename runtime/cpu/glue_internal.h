// What only the glue files and their tests share: the scheduling, detector
// and interrupt state (file-scope in spirit; several files need it) and the
// "sched" section image; with them the whole-function runtime and the
// interpreter the glue calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/ferrox_dispatch_internal.h"
#include "runtime/cpu/fiber.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_interp.h"

// ---- Scheduling state (glue_fiber.cpp) ------------------------------------

extern Fiber* s_main_fiber;             // the converted thread
extern Fiber* s_game_fiber;
extern uint32_t s_game_running;         // chunks, interrupts and queries act only when 1
extern uint32_t s_game_fiber_resume_pc; // restart PC; 0 = cold start
extern uint32_t s_yield_site;           // YieldSite
extern uint32_t s_chunk_running;        // 1 while the scheduler is inside a chunk
extern uint32_t s_irq_native_active;    // a natively delivered interrupt handler runs
extern uint32_t s_chunk_cycles;         // budget of the chunk last started
extern int32_t s_chunk_remaining;       // cycles left in the running chunk
extern uint32_t s_chunk_audio_mark;     // g_audio_cycle_counter at the last budget check
extern uint32_t s_cycle_divisor;        // divisor of instruction cycles (1 normally)
extern uint32_t s_main_cpu_clock;       // remainder of that division
extern uint32_t s_main_cpu_stalls;      // stall cycles since the last budget check
extern uint32_t s_irq_cycle_debt;       // native handler cycles later chunks pay off
extern uint32_t s_irq_cycle_debt_level; // 6 or 4: the level that caused the debt
extern uint32_t s_game_yielded_vblank;  // 1 while the game waits for the vertical blank
extern uint32_t s_state_requested;
extern uint32_t s_state_parked;
extern uint32_t s_vblank_fired_this_frame;
extern uint32_t s_vblank_executed_this_frame;  // never set in this build
extern uint32_t s_watchdog_counter;     // accessor calls since the last reset
extern uintptr_t s_game_stack_top;      // stack address recorded at fiber entry
extern size_t s_game_stack_last_report; // depth last reported by a stack note

enum : uint32_t {
  GLUE_BUS_WATCHDOG = 10000000,         // accessor calls without a yield
  GLUE_INSN_WATCHDOG = 19999999,        // instructions without a chunk boundary (exceeded)
  GLUE_VBLANK_CHECK_BUDGET = 255711,    // accumulator past which the vblank check runs the budget check
  GLUE_STACK_RUNAWAY = 29360127,        // 28 MiB less one byte
};

// Sets the yield site and switches to the scheduler (no effect on the scheduler).
void glue_yield_to_scheduler(uint32_t site);
// Stack-depth note at a named yield point (game fiber only); ends the process
// with exit code 2 past 28 MiB.
void glue_stack_note(const char* reason);
// Ends the process with exit code 2 after flushing every output stream.
[[noreturn]] void glue_exit_fatal(void);

// The full budget check (charge, then perhaps a yield).
void glue_budget_charge(void);
// The budget check, inlined into the accessors and the main loop.
inline void glue_budget_check_fast(void);

// ---- Bus detectors (glue_bus.cpp) -----------------------------------------

// The access slots of glue_step_bus: m68k_read8/16 and m68k_write8/16 with
// status 1, each accessor inlined into its slot; the long slots are two word
// accesses each.
int glue_step_read8(void* user, uint32_t address, uint8_t* out);
int glue_step_read16(void* user, uint32_t address, uint16_t* out);
int glue_step_write8(void* user, uint32_t address, uint8_t value);
int glue_step_write16(void* user, uint32_t address, uint16_t value);
int glue_step_read32(void* user, uint32_t address, uint32_t* out);
int glue_step_write32(void* user, uint32_t address, uint32_t value);

struct GlueBusRingEntry {
  uint32_t address;  // 24 bits
  uint8_t kind;      // GlueBusKind
};
static_assert(sizeof(GlueBusRingEntry) == 8 && offsetof(GlueBusRingEntry, kind) == 4,
              "the accessors store an entry as one little-endian 64-bit word");
enum GlueBusKind : uint8_t { GLUE_R8, GLUE_R16, GLUE_R32, GLUE_W8, GLUE_W16, GLUE_W32 };
enum : uint32_t { GLUE_BUS_RING = 64, GLUE_IO_LOG_LINES = 200, GLUE_DETECTOR_LIMIT = 256 };

extern GlueBusRingEntry s_bus_ring[GLUE_BUS_RING];
extern uint64_t s_bus_ring_total;
extern uint32_t s_spin_addr;
extern uint32_t s_spin_count;
extern uint32_t s_z80poll_last_addr;
extern uint32_t s_z80poll_streak;

// ---- Interrupt state (glue_irq.cpp) ---------------------------------------

extern uint32_t s_own_vint_latched;
extern uint32_t s_own_hint_latched;
extern uint32_t s_pending_irq;             // deferred level (0 none)
extern uint32_t s_irq_in_progress;         // a deferred handler runs
extern uint32_t s_native_full_program;     // the step main loop owns the interrupts
extern uint32_t s_native_pc_scope;         // an instruction scope is open
extern uint32_t s_native_instruction_open; // an instruction executes inside the scope
extern uint32_t s_native_vblank_completed; // a native vint completed since the last vblank wait
extern uint32_t s_rte_real;
extern uint32_t s_rte_dummy;
extern int s_interleave_irq;               // -1 until GENESIS_INTERLEAVE_IRQ is read

// Runs every deferred interrupt on the game fiber (vblank wait).
void own_run_handler_interleaved(uint32_t level);

// The case of a running chunk that the inline check handles itself: divisor
// 1 (or a deferred handler running) and no latched vertical interrupt that
// would end the chunk.
inline bool glue_budget_inline_case(void) {
  return (s_cycle_divisor <= 1 || s_irq_in_progress) && (!s_own_vint_latched || s_native_full_program);
}

// Runs after every instruction and before every access, so the usual outcome
// is done inline: divisor 1 (or a deferred handler running), budget left and
// no latched vertical interrupt that would end the chunk. That path makes the
// same changes as glue_budget_charge; everything else goes there untouched.
inline void glue_budget_check_fast(void) {
  // Nothing charged since the last check (every access but an instruction's
  // first, in the step main loop): the checks below would change nothing.
  if (g_audio_cycle_counter == s_chunk_audio_mark && s_native_full_program && !s_main_cpu_stalls) return;
  if (!s_chunk_running || s_irq_native_active) return;
  if (glue_budget_inline_case()) {
    const uint32_t counter = g_audio_cycle_counter;
    const uint32_t delta = counter > s_chunk_audio_mark ? counter - s_chunk_audio_mark : 0;
    const int64_t left = (int64_t)s_chunk_remaining - delta;
    if (left > 0) {
      // Most checks come between two accesses of one instruction and find
      // nothing to charge; stores of unchanged values are left out.
      if (s_main_cpu_stalls) s_main_cpu_stalls = 0;
      if (delta) s_chunk_remaining = (int32_t)left;
      if (counter != s_chunk_audio_mark) s_chunk_audio_mark = counter;
      return;
    }
  }
  glue_budget_charge();
}

// The cycles that retires charging nothing but their own may add before the
// check would have more to do than count them: the chunk's remaining budget
// when the check's usual case holds and nothing has been charged since the
// last check, else 0. A stopped CPU's idle retires are counted in one batch
// against it (glue_mainloop.h), as they would add up one by one.
inline int32_t glue_budget_idle_room(void) {
  if (!s_chunk_running || s_irq_native_active || s_main_cpu_stalls || g_audio_cycle_counter != s_chunk_audio_mark ||
      !glue_budget_inline_case())
    return 0;
  return s_chunk_remaining > 0 ? s_chunk_remaining : 0;
}

// ---- "sched" section image (glue_state.cpp, glue_state.md) -----------------

struct GlueSchedImage {
  uint64_t frame_count;           // 0
  uint32_t cycle_accumulator;     // 8
  uint32_t vblank_threshold;      // 12
  uint32_t audio_cycle_counter;   // 16
  uint32_t stamp_rebase;          // 20
  uint32_t hybrid_cycle_counter;  // 24
  uint32_t ws_margin;             // 28
  uint8_t controller1_buttons;    // 32
  uint8_t controller2_buttons;    // 33
  uint16_t zero34;                // 34
  uint32_t vblank_fired;          // 36
  uint32_t vblank_executed;       // 40
  uint32_t rte_real;              // 44
  uint32_t rte_dummy;             // 48
  uint32_t rte_points_at_dummy;   // 52
  uint32_t early_return;          // 56
  uint32_t irq_native_active;     // 60
  uint32_t game_running;          // 64
  uint32_t resume_pc;             // 68
  uint32_t yield_site;            // 72
  uint32_t main_cpu_clock;        // 76
  uint32_t cycle_divisor;         // 80
  uint32_t main_cpu_stalls;       // 84
  uint32_t irq_in_progress;       // 88
  int32_t chunk_remaining;        // 92
  uint32_t game_yielded_vblank;   // 96
  uint32_t irq_cycle_debt;        // 100
  uint32_t irq_cycle_debt_level;  // 104
  uint32_t chunk_audio_mark;      // 108
  uint32_t zero112;               // 112
  uint32_t chunk_running;         // 116
  uint32_t chunk_cycles;          // 120
  uint32_t vint_latched;          // 124
  uint32_t hint_latched;          // 128
  uint32_t pending_irq;           // 132
  uint32_t state_requested;       // 136
  uint32_t state_parked;          // 140
  uint32_t spin_addr;             // 144
  uint32_t spin_count;            // 148
  uint32_t z80poll_last_addr;     // 152
  uint32_t z80poll_streak;        // 156
  uint32_t in_floor;              // 160
  uint32_t watchdog_counter;      // 164
  uint32_t split_sp_popped;       // 168
  int32_t pc_scope;               // 172
  int32_t instruction_open;       // 176
  int32_t vblank_completed;       // 180
  int32_t full_program;           // 184
  uint32_t zero188;               // 188
};
static_assert(sizeof(GlueSchedImage) == GLUE_RB_SCHED_SIZE, "sched section is 192 bytes");
static_assert(offsetof(GlueSchedImage, cycle_accumulator) == 8);
static_assert(offsetof(GlueSchedImage, stamp_rebase) == 20);
static_assert(offsetof(GlueSchedImage, ws_margin) == 28);
static_assert(offsetof(GlueSchedImage, controller1_buttons) == 32);
static_assert(offsetof(GlueSchedImage, controller2_buttons) == 33);
static_assert(offsetof(GlueSchedImage, zero34) == 34);
static_assert(offsetof(GlueSchedImage, vblank_fired) == 36);
static_assert(offsetof(GlueSchedImage, rte_points_at_dummy) == 52);
static_assert(offsetof(GlueSchedImage, early_return) == 56);
static_assert(offsetof(GlueSchedImage, game_running) == 64);
static_assert(offsetof(GlueSchedImage, yield_site) == 72);
static_assert(offsetof(GlueSchedImage, cycle_divisor) == 80);
static_assert(offsetof(GlueSchedImage, chunk_remaining) == 92);
static_assert(offsetof(GlueSchedImage, irq_cycle_debt) == 100);
static_assert(offsetof(GlueSchedImage, chunk_audio_mark) == 108);
static_assert(offsetof(GlueSchedImage, zero112) == 112);
static_assert(offsetof(GlueSchedImage, chunk_running) == 116);
static_assert(offsetof(GlueSchedImage, vint_latched) == 124);
static_assert(offsetof(GlueSchedImage, pending_irq) == 132);
static_assert(offsetof(GlueSchedImage, state_parked) == 140);
static_assert(offsetof(GlueSchedImage, spin_addr) == 144);
static_assert(offsetof(GlueSchedImage, z80poll_streak) == 156);
static_assert(offsetof(GlueSchedImage, in_floor) == 160);
static_assert(offsetof(GlueSchedImage, watchdog_counter) == 164);
static_assert(offsetof(GlueSchedImage, split_sp_popped) == 168);
static_assert(offsetof(GlueSchedImage, pc_scope) == 172);
static_assert(offsetof(GlueSchedImage, instruction_open) == 176);
static_assert(offsetof(GlueSchedImage, vblank_completed) == 180);
static_assert(offsetof(GlueSchedImage, full_program) == 184);
static_assert(offsetof(GlueSchedImage, zero188) == 188);
