// Game fiber, scheduler hand-offs and the cycle budget.
//
// Sections: state; start-up and shutdown; chunk and budget; yields; frame
// service and close; game fiber body and restart; state boundary; logs and
// watchdogs.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"
#include "runtime/state/runtime_evidence.h"

// ---- State ------------------------------------------------------------------

uint64_t g_native_insn_count;
uint32_t g_cycle_accumulator;
// Floor for g_cycle_accumulator when a frame's blank has not fired yet: glue_yield_for_vblank and
// glue_end_of_wall_frame lift the accumulator to it before they call glue_check_vblank.
uint32_t g_vblank_threshold = GLUE_VBLANK_THRESHOLD;
uint32_t g_audio_cycle_counter;
uint64_t g_frame_count;
// Holds an instruction count, not a budget: the value of g_native_insn_count at the last chunk
// start or end. glue_check_vblank subtracts it to see how many instructions ran since then.
uint64_t g_native_register_budget;
uint32_t g_hybrid_cycle_counter;
uint64_t g_chunk_yield_count;
uint64_t g_native_direct_calls;
uint64_t g_native_direct_tails;
uint64_t g_native_span_count;
uint32_t g_native_instrument_count;
uint64_t g_cvblank_fires_total;
uint32_t g_dbg_b64_count;
uint32_t g_dbg_b5e_count;
GluePaceSnap g_pace_snap;
uint8_t g_controller1_buttons;
uint8_t g_controller2_buttons;
uint32_t g_early_return;

Fiber* s_main_fiber;
Fiber* s_game_fiber;
uint32_t s_game_running;
uint32_t s_game_fiber_resume_pc;
uint32_t s_yield_site;
uint32_t s_chunk_running;
uint32_t s_irq_native_active;
uint32_t s_chunk_cycles;
int32_t s_chunk_remaining;
uint32_t s_chunk_audio_mark;
uint32_t s_cycle_divisor = 1;
uint32_t s_main_cpu_clock;
uint32_t s_main_cpu_stalls;
uint32_t s_irq_cycle_debt;
uint32_t s_irq_cycle_debt_level;
uint32_t s_game_yielded_vblank;
uint32_t s_state_requested;
uint32_t s_state_parked;
uint32_t s_vblank_fired_this_frame;
uint32_t s_vblank_executed_this_frame;
uint32_t s_watchdog_counter;
uintptr_t s_game_stack_top;
size_t s_game_stack_last_report;

// Totals as of the last glue_end_of_wall_frame, which subtracts them to get one frame's share; the
// running totals themselves are not reset there.
static uint64_t s_pace_last_insns;
static uint64_t s_pace_last_bus;

static FILE* s_frame_log;
static int s_frame_log_read;

static const char* spec_exe_id(void) {
  return g_game_spec.exe_id && g_game_spec.exe_id[0] ? g_game_spec.exe_id : "game";
}

// Guest memory is big-endian, so the first byte ends up highest: 12 34 56 78 gives $12345678. Each
// index is cut to 16 bits on its own, so a read at $FFFFFE takes bytes $FFFE, $FFFF, $0000 and
// $0001 instead of leaving the array.
static uint32_t ram_be32(uint32_t address) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v = (v << 8) | g_ram[(address + i) & 0xFFFFu];
  return v;
}

static uint32_t ram_be16(uint32_t address) {
  return ((uint32_t)g_ram[address & 0xFFFFu] << 8) | g_ram[(address + 1) & 0xFFFFu];
}

static void game_fiber_func(void* arg);

// ---- Start-up and shutdown --------------------------------------------------

int glue_init(const uint8_t* rom, size_t length) {
  // The ROM buffer holds 4 MiB; a larger image would lose its tail silently.
  if (rom && length > GLUE_ROM_SIZE) {
    fprintf(stderr, "glue: ROM image of %zu bytes exceeds the 4 MiB ROM buffer; refusing it\n", length);
    return 0;
  }
  runtime_evidence_init(g_game_spec.exe_id, g_game_spec.title, rom, length);
  const char* fallbacks = exe_relative("interp_fallbacks.log");
  if (fallbacks[0]) remove(fallbacks);
  if (rom && length) {
    // The rest of the buffer is zeroed so that a shorter image loaded after a longer one keeps
    // none of the old bytes.
    memcpy(g_rom, rom, length);
    memset(g_rom + length, 0, GLUE_ROM_SIZE - length);
  }
  // This byte lies just past the 4 MiB, so g_rom must have at least GLUE_ROM_SIZE + 1 elements.
  g_rom[GLUE_ROM_SIZE] = 0xFF;

  // The calling thread becomes the scheduler fiber: yields switch back to it, and
  // glue_restart_game_fiber insists on being called from it.
  s_main_fiber = fiber_convert_thread();
  if (!s_main_fiber) {
    fprintf(stderr, "glue: fiber_convert_thread failed\n");
    return 0;
  }
  if (s_game_fiber) {  // a second start-up replaces the old game fiber
    fiber_destroy(s_game_fiber);
    s_game_fiber = nullptr;
  }
  // Stays 0 until the new fiber exists, so that after a failed creation glue_run_game_chunk
  // returns without switching.
  s_game_running = 0;
  s_game_fiber = fiber_create(GLUE_GAME_STACK, GLUE_GAME_STACK, game_fiber_func, nullptr);
  if (!s_game_fiber) {
    fprintf(stderr, "glue: fiber_create failed\n");
    return 0;
  }
  s_game_running = 1;
  void* low = nullptr;
  void* high = nullptr;
  fiber_stack_range(s_game_fiber, &low, &high);
  fprintf(stderr, "[fiber] game stack %zu bytes (engine-owned, committed, guard page)\n",
          (size_t)((uint8_t*)high - (uint8_t*)low));
  return 1;
}

// Call this from the scheduler fiber, since it destroys the game fiber and its stack. The thread
// is turned back into a plain one only after that.
void glue_shutdown(void) {
  runtime_evidence_flush();
  if (s_game_fiber) fiber_destroy(s_game_fiber);
  s_game_fiber = nullptr;
  fiber_revert_thread();
  s_main_fiber = nullptr;
  s_game_running = 0;
}

// ---- Chunk and budget -------------------------------------------------------

void glue_run_game_chunk(uint32_t cycles) {
  // In boundary mode 0 a parked game gets no chunks until the parked flag is cleared, as
  // glue_state_boundary_request(0) does. In other modes the chunk runs and clears the flag itself.
  if (s_state_parked && g_game_spec.boundary_mode == 0) return;
  if (!s_game_running || !s_game_fiber) return;
  // This return comes before the debt is looked at, so lines that pass while the game waits pay
  // nothing off.
  if (s_game_yielded_vblank) return;

  // Cycles a natively delivered handler used come off the following lines.
  if (s_irq_cycle_debt >= cycles) {
    // With a debt of 700 and lines of 488 cycles, the first line is swallowed whole and leaves
    // 212; the second runs the game for 488 - 212 = 276. A debt equal to the line also skips it,
    // and clears the level.
    s_irq_cycle_debt -= cycles;
    if (s_irq_cycle_debt == 0) s_irq_cycle_debt_level = 0;
    return;
  }
  cycles -= s_irq_cycle_debt;
  s_irq_cycle_debt = 0;
  s_irq_cycle_debt_level = 0;

  s_chunk_cycles = cycles;
  uint32_t divisor = 1;
  if (!s_native_pc_scope && g_game_spec.chunk_runner) {
    divisor = g_game_spec.chunk_runner(cycles);
    // glue_budget_charge divides by this value, so a runner's answer of 0 counts as 1.
    if (divisor == 0) divisor = 1;
  }
  if (divisor != s_cycle_divisor) {
    s_cycle_divisor = divisor;
    // The carried remainder was counted in units of the old divisor and means nothing under the
    // new one.
    s_main_cpu_clock = 0;
  }

  // Signed, because the last instruction may overshoot the budget and take the remainder below
  // zero; hence the clamp to the largest int32_t.
  s_chunk_remaining = (int32_t)(cycles > 0x7FFFFFFFu ? 0x7FFFFFFFu : cycles);
  // Marking the present counter keeps cycles added before this chunk from being charged to it.
  s_chunk_audio_mark = g_audio_cycle_counter;
  s_main_cpu_stalls = 0;
  g_native_register_budget = g_native_insn_count;
  s_chunk_running = 1;
  s_state_parked = 0;
  // Whatever ran on this side since the last chunk may have changed g_cpu.
  g_cpu_changed = 1;
  // Returns at the game fiber's next glue_yield_to_scheduler; the following chunk resumes the game
  // just after that call, deep in whatever it was doing.
  fiber_switch(s_game_fiber);
  // Whatever the yield site, the chunk ends here; the unspent budget is dropped.
  s_chunk_running = 0;
  g_native_register_budget = g_native_insn_count;
}

// Charges the chunk with what g_audio_cycle_counter gained since the mark, then yields if the
// budget is spent or a vertical interrupt can be taken. It runs on the game fiber, and after a
// yield it returns to its caller only when a later chunk starts.
void glue_budget_charge(void) {
  uint32_t mark = s_chunk_audio_mark;
  // A counter below the mark, as after a reset to zero, charges nothing; a plain unsigned
  // subtraction would wrap to a huge charge.
  uint32_t delta = g_audio_cycle_counter > mark ? g_audio_cycle_counter - mark : 0;
  uint32_t charge = delta;
  if (s_cycle_divisor > 1 && !s_irq_in_progress) {
    // Stall cycles are bus time, not instruction time: never divided.
    uint32_t stall = s_main_cpu_stalls < delta ? s_main_cpu_stalls : delta;
    // Example with divisor 4, mark 1000, counter 1107, 7 stall cycles and a carried remainder of
    // 1: rest is 100 + 1 = 101, q is 25 and 1 is carried on. The counter is rewritten to 1000 + 7
    // + 25 = 1032 and the charge is 32. Carrying the remainder keeps frequent small checks from
    // losing cycles.
    uint64_t rest = (uint64_t)(delta - stall) + s_main_cpu_clock;
    uint32_t q = (uint32_t)(rest / s_cycle_divisor);
    s_main_cpu_clock = (uint32_t)(rest % s_cycle_divisor);
    g_audio_cycle_counter = mark + stall + q;
    charge = stall + q;
  }
  s_main_cpu_stalls = 0;
  // Worked out in 64 bits so that a large charge cannot overflow; the result is then held within
  // int32_t.
  int64_t left = (int64_t)s_chunk_remaining - charge;
  s_chunk_remaining = left < INT32_MIN ? INT32_MIN : (int32_t)left;
  s_chunk_audio_mark = g_audio_cycle_counter;

  if (s_chunk_remaining <= 0) {
    // The remainder, mark and stall count are all stored by now, as they must be before the
    // switch: glue_run_game_chunk sets them afresh before it resumes this fiber.
    g_chunk_yield_count += 1;
    s_watchdog_counter = 0;
    glue_stack_note("cycle-budget");
    glue_yield_to_scheduler(YIELD_BUDGET);
    return;
  }
  // A latched vertical interrupt the guest can take now: end the chunk so the
  // scheduler delivers it at once rather than at the end of the line.
  if (s_own_vint_latched && !s_native_full_program && !s_irq_in_progress &&
      m68k_sr_mask(g_cpu.sr) <= 5) {
    // The vertical interrupt is level 6 and the 68000 takes it only when the SR mask is lower. SR
    // $2300 has mask 3, so the game yields; SR $2700 has mask 7, so it keeps running with the
    // interrupt still latched.
    s_watchdog_counter = 0;
    glue_yield_to_scheduler(YIELD_IRQ_POLL);
  }
}

void check_cycle_budget(void) { glue_budget_check_fast(); }

// Only adds the cycles; the next budget check charges them. Outside a chunk or inside a natively
// delivered handler they are not noted as stalls, because no budget check would consume them
// there.
void glue_charge_68k_stall(uint32_t n) {
  g_audio_cycle_counter += n;
  if (s_chunk_running && !s_irq_native_active) s_main_cpu_stalls += n;
}

// ---- Yields -----------------------------------------------------------------

void glue_yield_to_scheduler(uint32_t site) {
  // Stored before the switch so that the scheduler can ask glue_yield_site why it got control
  // back. Without a scheduler fiber the call just returns.
  s_yield_site = site;
  if (s_main_fiber) fiber_switch(s_main_fiber);
}

static void instruction_watchdog(void);

// Despite its name it tests two limits. The instruction watchdog comes first and ends the process:
// 19999999 instructions since the last chunk boundary still pass, 20000000 do not. Otherwise the
// budget is charged, but only once the accumulator exceeds GLUE_VBLANK_CHECK_BUDGET.
void glue_check_vblank(void) {
  if (g_native_insn_count - g_native_register_budget > GLUE_INSN_WATCHDOG) {
    instruction_watchdog();
  } else if (s_chunk_running && !s_irq_native_active &&
             g_cycle_accumulator > GLUE_VBLANK_CHECK_BUDGET) {
    glue_budget_charge();
  }
}

// Unlike glue_sr_written, this yields without looking at the interrupt latch or the SR mask.
void glue_yield_for_interrupt_poll(void) {
  if (s_irq_native_active || !s_main_fiber) return;
  s_watchdog_counter = 0;
  glue_stack_note("irq-poll");
  glue_yield_to_scheduler(YIELD_IRQ_POLL);
}

// Call it after the new value is in g_cpu.sr, because the mask is read from there. A write that
// lowers the mask below 6 then lets a latched vertical interrupt in at once instead of at the next
// budget check.
void glue_sr_written(void) {
  if (s_chunk_running && s_own_vint_latched && !s_irq_native_active && !s_native_full_program &&
      !s_irq_in_progress && m68k_sr_mask(g_cpu.sr) <= 5) {
    s_watchdog_counter = 0;
    glue_yield_to_scheduler(YIELD_IRQ_POLL);
  }
}

// The game's frame wait, run on the game fiber: it marks the game as waiting, switches to the
// scheduler, and once resumed runs the deferred interrupts, the frame's blank check if still due,
// and the descriptor's hook. Inside an interrupt handler it returns at once.
void glue_yield_for_vblank(void) {
  if (s_irq_native_active || s_irq_in_progress) return;
  s_watchdog_counter = 0;
  const GameLayout& layout = g_game_layout;

  if (s_native_vblank_completed) {
    // Cleared whether or not the early return below is taken, so one finished handler can excuse
    // one wait at most.
    s_native_vblank_completed = 0;
    // The handler already ran inside this frame's wait loop: when the game's
    // own flag says the wait is over, do not wait a second frame.
    if (layout.vblank_flag_addr && !s_state_requested && glue_peek8(layout.vblank_flag_addr) == 0) {
      if (g_pacing_mode == 0) g_cycle_accumulator = 0;
      return;
    }
  }

  if (g_yield_log_file) {
    fprintf(g_yield_log_file, "%llu %u %u %u\n", (unsigned long long)g_frame_count, g_cycle_accumulator,
            glue_peek32(layout.frame_counter_addr), (unsigned)glue_peek8(layout.vblank_flag_addr));
  }

  // A7 is an address: $FFFFF000 and $00FFF000 are the same stack slot, so the
  // ceiling is compared on the 24 bits the bus sees.
  const uint32_t ceiling = layout.resume_stack_top & 0xFFFFFFu;
  // With a ceiling of $FFF000, an A7 of $FFFFF004 compares as $FFF004 and is pulled down to
  // $00FFF000; a lower A7 is left alone. A ceiling of 0 turns the clamp off.
  if (ceiling && (g_cpu.a[7] & 0xFFFFFFu) > ceiling) g_cpu.a[7] = ceiling;
  // Blocks further chunks, so the scheduler side has to clear it before the game can come back
  // from the yield below.
  s_game_yielded_vblank = 1;
  if (s_state_requested && g_game_spec.boundary_ready && g_game_spec.boundary_ready()) s_state_parked = 1;

  glue_stack_note("WaitForVint");
  glue_yield_to_scheduler(YIELD_VBLANK);

  while (s_pending_irq) {
    uint32_t level = s_pending_irq;
    // Cleared before the handler runs, so that a level deferred meanwhile is seen by the next pass
    // of the loop; clearing it afterwards would lose that level.
    s_pending_irq = 0;
    own_run_handler_interleaved(level);
  }
  if (!s_vblank_fired_this_frame) {
    if (g_cycle_accumulator < g_vblank_threshold) g_cycle_accumulator = g_vblank_threshold;
    glue_check_vblank();
    // Tells glue_end_of_wall_frame that this frame's check is done, so it does not repeat it.
    s_vblank_fired_this_frame = 1;
  }
  if (g_pacing_mode == 0) g_cycle_accumulator = 0;

  if (g_game_spec.vblank_wait && layout.vblank_routine_addr && glue_peek16(layout.vblank_routine_addr) != 0) {
    // D0-D7, A0-A7, SR and PC are the game's; the hook may leave USP changed.
    M68kCpu saved = g_cpu;
    g_game_spec.vblank_wait();
    saved.usp = g_cpu.usp;
    g_cpu = saved;
  }
}

// ---- Frame service and close ------------------------------------------------

void glue_reset_frame_sync(void) { g_hybrid_cycle_counter = 0; }
void glue_run_game_frame(void) {}

static void frame_log_write(uint64_t frame) {
  if (!s_frame_log || frame > 9999) return;
  const GameLayout& layout = g_game_layout;
  fprintf(s_frame_log, "F%03llu mode=%02X vbl=%02X cnt=%04X scrl=%04X plc=%04X fcnt=%08X obj0=%02X/%02X\n",
          (unsigned long long)frame, g_ram[layout.game_mode_addr & 0xFFFFu],
          g_ram[layout.vblank_flag_addr & 0xFFFFu], ram_be16(0xF628), ram_be16(0xF700), ram_be16(0xF680),
          ram_be32(layout.frame_counter_addr), g_ram[layout.first_object_addr & 0xFFFFu],
          g_ram[(layout.first_object_addr + 1) & 0xFFFFu]);
  // Flushed line by line, so the log still reaches the last frame when the process ends through
  // abort or _Exit.
  fflush(s_frame_log);
}

void glue_log_frame_state(uint64_t frame) { frame_log_write(frame); }

void glue_service_vblank(void) {
  g_hybrid_cycle_counter = 0;
  if (!s_frame_log_read) {
    // Set before the attempt, so a missing variable or a failed open is not tried again every
    // frame.
    s_frame_log_read = 1;
    const char* path = getenv("GENESIS_FRAME_LOG");
    if (path && path[0]) {
      s_frame_log = fopen(path, "w");
      if (!s_frame_log) fprintf(stderr, "glue: cannot create frame log %s\n", path);
    }
  }
  // Written before the count goes up, so the first serviced frame is logged as F000.
  frame_log_write(g_frame_count);
  g_frame_count += 1;
  runtime_evidence_tick();
}

// Closes the frame in a fixed order: the blank check if still due, then the snapshot, then the
// reset of the per-frame counters. Resetting first would leave the snapshot with zeros.
void glue_end_of_wall_frame(void) {
  if (!s_vblank_fired_this_frame) {
    if (g_cycle_accumulator < g_vblank_threshold) g_cycle_accumulator = g_vblank_threshold;
    glue_check_vblank();
  }
  // With a total of 500000 instructions now and 380000 at the last close, this frame is given
  // 120000.
  g_pace_snap.instructions = g_native_insn_count - s_pace_last_insns;
  g_pace_snap.bus_accesses = s_bus_ring_total - s_pace_last_bus;
  g_pace_snap.audio_cycles = g_audio_cycle_counter;
  g_pace_snap.vblank_executed = (uint8_t)(s_vblank_executed_this_frame ? 1 : 0);
  s_pace_last_insns = g_native_insn_count;
  s_pace_last_bus = s_bus_ring_total;
  s_vblank_fired_this_frame = 0;
  g_audio_cycle_counter = 0;
  s_vblank_executed_this_frame = 0;
}

// ---- Game fiber body and restart --------------------------------------------

[[noreturn]] static void park(void) {
  // A loop, because each later chunk switches back in just after the yield and must be sent out
  // again.
  for (;;) glue_yield_to_scheduler(YIELD_PARKED);
}

static uint32_t cosim_wait_pc(void) {
  static int read = 0;
  static uint32_t pc = 0;
  if (!read) {
    read = 1;
    const char* text = getenv("GENESIS_COSIM_WAITVBL_PC");
    // Read as hexadecimal and cut to 24 bits. Text that does not parse gives 0, which switches the
    // wait address off just as an unset variable does.
    if (text && text[0]) pc = (uint32_t)strtoul(text, nullptr, 16) & 0xFFFFFFu;
  }
  return pc;
}

// Body of the game fiber, with three ways in: a restart at a given PC, the descriptor's native
// entry, or the interpreter from the reset vector. Each is expected to run on for good; if one
// comes back or halts, the fiber parks.
static void game_fiber_func(void*) {
  volatile char top = 0;
  // The address of a local at the top of this stack is the zero point for glue_stack_note, which
  // takes the stack to grow downwards.
  s_game_stack_top = (uintptr_t)&top;
  s_game_stack_last_report = 0;

  if (s_game_fiber_resume_pc) {
    uint32_t pc = s_game_fiber_resume_pc;
    // Used up here, so that a fiber created later without a restart PC starts cold.
    s_game_fiber_resume_pc = 0;
    g_cpu.a[7] = g_game_layout.resume_stack_top;
    if (g_game_spec.resume) g_game_spec.resume(pc);
    else ferrox_call_addr(pc);
    uint32_t dispatcher = g_game_spec.resume_dispatcher_pc;
    if (dispatcher) {
      fprintf(stderr, "[GAME] %s resume loop returned at $%06X; continuing at dispatcher $%06X\n", spec_exe_id(),
              pc, dispatcher);
      ferrox_call_addr(dispatcher);
    }
    fprintf(stderr, "[GAME] %s resume/dispatch returned unexpectedly!\n", spec_exe_id());
    park();
  }

  g_cpu.sr = 0x2700;
  // As on a 68000 reset, the supervisor stack pointer is the first big-endian longword of the ROM:
  // bytes 00 FF FE 00 give $00FFFE00. SR $2700 above is supervisor mode with interrupts masked.
  g_cpu.a[7] = ((uint32_t)g_rom[0] << 24) | ((uint32_t)g_rom[1] << 16) | ((uint32_t)g_rom[2] << 8) | g_rom[3];
  if (!genesis_force_interp()) {
    if (g_game_spec.entry) g_game_spec.entry();
    fprintf(stderr, "[GAME] %s entry point returned unexpectedly!\n", spec_exe_id());
    park();
  }

  g_cpu.pc = glue_peek32(4) & 0xFFFFFFu;
  fprintf(stderr, "[FORCE_INTERP] driving from reset PC $%06X\n", g_cpu.pc);
  uint32_t wait_pc = cosim_wait_pc();
  for (;;) {
    if (wait_pc && (g_cpu.pc & 0xFFFFFFu) == wait_pc) {
      // The co-simulation's wait routine: wait here, then return from it.
      g_cpu.sr = 0x2300;
      glue_yield_for_vblank();
      // Does what RTS would: takes the return address from the stack, then steps A7 over it. It
      // uses A7 as it stands after the wait, which may have clamped it.
      g_cpu.pc = glue_peek32(g_cpu.a[7]) & 0xFFFFFFu;
      g_cpu.a[7] += 4;
      continue;
    }
    int status = m68k_interp_step();
    if (status != 0) {
      fprintf(stderr,
              "[FORCE_INTERP] HALT st=%d at PC=$%06X op=$%04X \xE2\x80\x94 parking (unimplemented instruction: "
              "complete the interpreter)\n",
              status, g_m68ki_bad_pc & 0xFFFFFFu, (unsigned)g_m68ki_bad_op);
      park();
    }
  }
}

// Abandons whatever the game fiber was doing and has the next chunk enter its body from the top,
// at pc, or from a cold start when pc is 0. It must run on the scheduler fiber, since resetting
// the fiber in use would pull the stack from under the caller. Guest memory is left as it is.
void glue_restart_game_fiber(uint32_t pc) {
  if (!s_main_fiber) return;
  if (fiber_current() != s_main_fiber) {
    fprintf(stderr, "glue: glue_restart_game_fiber called off the scheduler fiber\n");
    fflush(stderr);
    abort();
  }
  s_chunk_running = 0;
  s_cycle_divisor = 1;
  s_chunk_remaining = 0;
  g_cycle_accumulator = 0;
  g_audio_cycle_counter = 0;
  // Set back to 1 only at the end, so a failed reset or creation leaves a game that receives no
  // chunks.
  s_game_running = 0;
  s_game_yielded_vblank = 0;
  // The abandoned stack does not unwind, so code that would have closed these scopes will not run;
  // they are closed here.
  s_native_full_program = 0;
  s_native_vblank_completed = 0;
  s_native_instruction_open = 0;
  s_native_pc_scope = 0;
  s_main_cpu_stalls = 0;
  s_main_cpu_clock = 0;
  s_chunk_cycles = 0;
  s_irq_cycle_debt = 0;
  s_irq_cycle_debt_level = 0;
  s_watchdog_counter = 0;
  s_vblank_fired_this_frame = 0;
  s_vblank_executed_this_frame = 0;
  // Zero keeps glue_stack_note silent until the fiber body has recorded its new top.
  s_game_stack_top = 0;
  s_game_stack_last_report = 0;
  *g_rte_pending_ptr = 0;
  s_yield_site = YIELD_NONE;
  pc &= 0xFFFFFFu;

  if (s_game_fiber) {
    if (fiber_reset(s_game_fiber, game_fiber_func, nullptr) != 0) {
      fprintf(stderr, "glue: game fiber reset failed\n");
      return;
    }
  } else {
    s_game_fiber = fiber_create(GLUE_GAME_STACK, GLUE_GAME_STACK, game_fiber_func, nullptr);
    if (!s_game_fiber) {
      fprintf(stderr, "glue: fiber_create failed\n");
      s_game_fiber_resume_pc = 0;
      return;
    }
  }
  s_game_fiber_resume_pc = pc;
  s_game_running = 1;
  // The chain belongs to calls that were cut off by the restart, so it is emptied.
  ferrox_tail_frame_set(nullptr);
  fprintf(stderr, "[fiber] restarted game fiber at $%06X\n", pc);
}

// ---- Queries and state boundary ---------------------------------------------

uint32_t glue_yield_site(void) { return s_yield_site; }

// A request takes effect at the game's next frame wait, where the descriptor's hook decides
// whether to park. Passing 0 withdraws it and releases a parked game.
void glue_state_boundary_request(int flag) {
  s_state_requested = (uint32_t)flag;
  if (flag == 0) s_state_parked = 0;
}

int glue_state_boundary_ready(void) {
  if (!s_state_parked) return 0;
  // Mode 0 needs no second look, because a parked game gets no chunks and cannot move on. In other
  // modes the hook, if there is one, is asked again.
  if (g_game_spec.boundary_mode == 0) return 1;
  if (!g_game_spec.boundary_ready) return 1;
  return g_game_spec.boundary_ready() != 0 ? 1 : 0;
}

void glue_signal_vblank(void) {}
void glue_signal_hblank(void) {}
void glue_set_callbacks(void) {}
void glue_wait_vblank_done(void) {}
void vdp_render_frame(void) {}
void runtime_init(void) {}
void runtime_request_vblank(void) {}

// ---- Logs and watchdogs -----------------------------------------------------

void log_on_change(const char* label, uint32_t value) {
  // Only the last printed pair is remembered: A=1, A=1, B=1, A=1 prints three lines. The label is
  // kept as a copy, so the caller may reuse its buffer.
  static std::string last_label;
  static uint32_t last_value;
  static int printed;
  const char* text = label ? label : "";
  if (printed && last_value == value && last_label == text) return;
  printed = 1;
  last_value = value;
  last_label = text;
  fprintf(stderr, "LOG %s = $%08X\n", text, value);
}

// The fatal paths usually fire on the game fiber: the runner's shutdown
// (once, even should it fail again inside), every stream flushed, then out
// without running exit handlers or destructors on that stack.
static void (*s_fatal_shutdown)(void);

void glue_set_fatal_shutdown(void (*shutdown)(void)) { s_fatal_shutdown = shutdown; }

void glue_exit_fatal(void) {
  // Flushed before the shutdown call, so earlier output survives if that call fails, and again
  // afterwards for what it printed; _Exit is not relied on to flush.
  fflush(nullptr);
  if (void (*shutdown)(void) = s_fatal_shutdown) {
    s_fatal_shutdown = nullptr;
    shutdown();
  }
  fflush(nullptr);
  _Exit(2);
}

void glue_fatal(const char* reason) {
  crash_report_dump_persistent(reason, &g_cpu, 0, 0, g_frame_count);
  glue_exit_fatal();
}

void glue_stack_note(const char* reason) {
  // The depth is a difference of two addresses and only means something on the game fiber's own
  // stack.
  if (!s_game_fiber || fiber_current() != s_game_fiber || !s_game_stack_top) return;
  volatile char here = 0;
  uintptr_t at = (uintptr_t)&here;
  size_t used = s_game_stack_top > at ? (size_t)(s_game_stack_top - at) : 0;
  // Reports again after each further 1 MiB: the first note comes at 1048576 bytes, and after one
  // at 1.5 MiB the next comes at 2.5 MiB. Past the runaway limit the note is always printed.
  if (used < s_game_stack_last_report + (1u << 20) && used <= GLUE_STACK_RUNAWAY) return;
  fprintf(stderr, "[STACK] reason=%s used=%zu frame=%llu a7=%06X vblank_service=%d\n", reason, used,
          (unsigned long long)g_frame_count, g_cpu.a[7] & 0xFFFFFFu, (int)s_irq_native_active);
  s_game_stack_last_report = used;
  if (used > GLUE_STACK_RUNAWAY) {
    char text[160];
    snprintf(text, sizeof text, "game fiber stack runaway: %zu bytes used at %s", used, reason);
    crash_report_dump_persistent(text, &g_cpu, 0, 0, g_frame_count);
    glue_exit_fatal();
  }
}

// Prints its diagnosis and ends the process, so glue_check_vblank does not get control back.
static void instruction_watchdog(void) {
  char reason[128];
  snprintf(reason, sizeof reason, "instruction watchdog: %llu native insns without yielding",
           (unsigned long long)(g_native_insn_count - g_native_register_budget));

  // The usual cause is a guest waiting on the sound CPU: show what the Z80 does.
  const GenesisBus& bus = g_machine.bus_io;
  uint32_t z80pc = machine_z80_pc() & 0xFFFFu;
  int nonzero = 0;
  // Counts the bytes in use; 0 means the Z80's RAM is entirely zero, so no program is there.
  for (uint32_t i = 0; i < sizeof bus.z80_ram; ++i) nonzero += bus.z80_ram[i] != 0;
  fprintf(stderr,
          "[OWN-DIAG] cpuPC=$%06X z80pc=$%04X z80_run=%d busreq=%d reset_off=%d bank=$%03X nz_z80ram=%d "
          "ram_F00D=$%02X ram_F00A=$%02X%02X\n",
          g_cpu.pc & 0xFFFFFFu, z80pc, (bus.reset_released && !bus.busreq) ? 1 : 0, (int)bus.busreq,
          (int)bus.reset_released, bus.bank & 0x1FFu, nonzero, g_ram[0xF00D], g_ram[0xF00A], g_ram[0xF00B]);
  fprintf(stderr, "[OWN-DIAG] z80_ram[0..0x1F]:");
  for (uint32_t i = 0; i < 32; ++i) fprintf(stderr, " %02X", bus.z80_ram[i]);
  fprintf(stderr, "  | around z80pc[$%04X-8..+8]:", z80pc);
  // Signed, so that a PC near the start can go below zero: with z80pc 3 the loop runs from -5 to
  // 11 and prints bytes 0 to 11. Addresses outside the RAM array are skipped.
  for (int64_t a = (int64_t)z80pc - 8; a <= (int64_t)z80pc + 8; ++a) {
    if (a >= 0 && a < (int64_t)sizeof bus.z80_ram) fprintf(stderr, " %02X", bus.z80_ram[a]);
  }
  fprintf(stderr, "\n");

  crash_report_dump_persistent(reason, &g_cpu, 0, 0, g_frame_count);
  dump_bus_ring();
  glue_exit_fatal();
}
