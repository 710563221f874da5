// The execution core's glue: the game fiber and its hand-offs with the
// scheduler (the machine's scanline loop), the cycle budget, the guest bus
// accessors with their stall detectors, interrupt delivery, the step main loop
// and the core's save-state and rollback parts.
//
// Everything runs on the main thread: the scheduler and the game fiber
// alternate strictly and share this state without locks.
//
// Functions, by file:
//   glue_fiber.cpp  counters, glue_init/shutdown, chunks and the budget,
//                   yields, frame service and close, restart, logs, watchdogs
//   glue_bus.cpp    m68k_read*/write*, glue_peek*/poke*, fixed VDP ports, bus ring
//   glue_irq.cpp    interrupt latches and delivery, step main loop
//   glue_state.cpp  GlueState, rollback sections "exec" and "sched", the
//                   runnable checks of stored registers
//   glue_code.cpp   the running program's code: where it can start an instruction
//   glue_step_bus.cpp  the step CPU's bus over the accessors
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/cpu/m68k_cpu.h"

struct GenesisVdp;
struct StepBus;

enum : uint32_t {
  GLUE_RAM_SIZE = 0x10000,           // work RAM, $FF0000-$FFFFFF mirrored
  GLUE_ROM_SIZE = 0x400000,          // ROM buffer; larger images are refused
  GLUE_GAME_STACK = 32u << 20,       // game fiber stack
  GLUE_VBLANK_THRESHOLD = 224 * 488, // 109,312 cycles
};

// ---- Shared counters (every tier advances them) ---------------------------

extern uint64_t g_native_insn_count;      // guest instructions executed
extern uint32_t g_cycle_accumulator;      // 68000 cycles toward the vblank threshold (wraps)
extern uint32_t g_vblank_threshold;       // 109,312; changed only by state loads
extern uint32_t g_audio_cycle_counter;    // 68000 cycles since the last host-frame close
extern uint64_t g_frame_count;            // serviced frames
extern uint64_t g_native_register_budget; // insn count at the last chunk boundary
extern uint32_t g_hybrid_cycle_counter;   // 10 per accessor bus access; cleared per frame
extern uint64_t g_chunk_yield_count;      // budget-exhausted yields
// Statistics of the whole-function code, for the runner's reports.
extern uint64_t g_native_direct_calls;    // direct calls between generated functions
extern uint64_t g_native_direct_tails;    // tail transfers to a known generated function
extern uint64_t g_native_span_count;      // register-only runs charged as one batch
// Entries of the one routine a game's whole-function form counts (game 2's at
// $000B88, which the runner reports as "loc_B88"); 0 in every other form.
extern uint32_t g_native_instrument_count;
// Vertical-interrupt handlers run, and the entries of two more guest routines
// (no form of this build counts them: they stay 0); for the end-of-run line.
extern uint64_t g_cvblank_fires_total;
extern uint32_t g_dbg_b64_count;
extern uint32_t g_dbg_b5e_count;
// Master-cycle offset the bus adds to 7 x g_audio_cycle_counter when it stamps
// a sound-chip write; moved by native interrupt delivery, 0 otherwise.
extern uint32_t g_68k_stamp_rebase;

// Per-host-frame pacing snapshot, written by glue_end_of_wall_frame.
struct GluePaceSnap {
  uint64_t instructions;   // guest instructions of the frame
  uint64_t bus_accesses;   // accessor calls of the frame
  uint32_t audio_cycles;   // g_audio_cycle_counter at the close
  uint8_t vblank_executed; // never set in this build
};
extern GluePaceSnap g_pace_snap;

// Carried in the "sched" section; nothing here reads them.
extern uint8_t g_controller1_buttons;
extern uint8_t g_controller2_buttons;
extern uint32_t g_early_return;

// Unwind counter of whole-function code: points at the real counter, or at a
// dummy while an interrupt handler delivered by the core runs.
extern uint32_t* g_rte_pending_ptr;

// ---- Guest memory ---------------------------------------------------------

// Work RAM, guest byte order.
extern uint8_t g_ram[GLUE_RAM_SIZE];
// ROM image, guest byte order, zero past the loaded image. The byte after the
// 4 MiB is always $FF so a word read at $3FFFFF stays inside the array.
extern uint8_t g_rom[GLUE_ROM_SIZE + 1];
// Optional second ROM window; nothing installs one (null, 0).
extern uint8_t* g_rom_ext;
extern uint32_t g_rom_ext_size;

// ---- Yield sites ----------------------------------------------------------

enum YieldSite : uint32_t {
  YIELD_NONE = 0,        // none since the last restart
  YIELD_VBLANK = 1,      // waiting for the vertical blank
  YIELD_BUDGET = 2,      // chunk budget spent
  YIELD_SPIN_READ = 3,   // the same address read more than 256 times in a row
  YIELD_Z80_POLL = 4,    // the Z80 mailbox was polled
  YIELD_IRQ_POLL = 5,    // interrupt poll, SR write, or a deliverable latched vint
  YIELD_PARKED = 7,      // the game code returned; parked for good
};

// ---- Start, stop, restart (runner) ----------------------------------------

// Copies the ROM image (none/empty: nothing), converts the thread and creates
// the game fiber (not run yet). 1 when the game can run; 0 after printing why
// (image above 4 MiB, fiber conversion or creation failed): the runner then
// ends with its start-up failure code instead of running a game that never runs.
int glue_init(const uint8_t* rom, size_t length);
// Flushes evidence, destroys the game fiber, reverts the thread.
void glue_shutdown(void);
// Scheduler only (aborts elsewhere): restarts the game fiber at pc (24 bits;
// 0 = cold start from the reset vector) at the next chunk.
void glue_restart_game_fiber(uint32_t pc);

// ---- Per frame (simulation step), in this order ---------------------------

void glue_reset_frame_sync(void);   // clears g_hybrid_cycle_counter
void glue_run_game_frame(void);     // empty
void glue_sched_frame_begin(void);  // clears the spin-read and Z80-poll detectors
void glue_service_vblank(void);     // frame log, g_frame_count += 1, evidence tick
void glue_end_of_wall_frame(void);  // watchdog, g_pace_snap, clears g_audio_cycle_counter

// ---- Scheduler: one chunk per scanline ------------------------------------

// Runs the game fiber with a budget of `cycles` 68000 cycles (488 a line) until
// it is spent or the game yields. Pays off interrupt debt first.
void glue_run_game_chunk(uint32_t cycles);

// ---- Game fiber: yields and budget ----------------------------------------

// Charges the instructions since the last check; yields (site 2) when the chunk
// budget is spent or (site 5) for a deliverable latched vertical interrupt.
// Does nothing outside a chunk or inside a native interrupt handler.
void check_cycle_budget(void);
// After an instruction that left g_cycle_accumulator >= g_vblank_threshold:
// instruction watchdog, then the budget check past 255,711 cycles.
void glue_check_vblank(void);
// Wait for the vertical blank (site 1); chunks are skipped until delivery.
void glue_yield_for_vblank(void);
// Back edge of an interrupt-poll loop (site 5).
void glue_yield_for_interrupt_poll(void);
// After MOVE/ANDI/EORI to SR: yields (site 5) when a latched vint is now deliverable.
void glue_sr_written(void);
// A 68000 stall of n cycles (VDP DMA), charged to g_audio_cycle_counter and,
// inside a chunk, to the running budget.
void glue_charge_68k_stall(uint32_t n);

// ---- Queries and state boundary -------------------------------------------

uint32_t glue_yield_site(void);
// Stores the request; 0 also unparks the game fiber.
void glue_state_boundary_request(int flag);
// 1 when the game fiber is parked at a state boundary the descriptor accepts.
int glue_state_boundary_ready(void);

// ---- Diagnostics ----------------------------------------------------------

// Frame-log line for a given frame number (GENESIS_FRAME_LOG file). No caller.
void glue_log_frame_state(uint64_t frame);
// "LOG %s = $%08X" on stderr when the pair differs from the last one printed.
void log_on_change(const char* label, uint32_t value);
// The last 64 accessor calls, oldest first, on stderr.
void dump_bus_ring(void);

// Empty operations kept for callers of an older interface; nothing calls them.
void glue_signal_vblank(void);
void glue_signal_hblank(void);
void glue_set_callbacks(void);
void glue_wait_vblank_done(void);
void vdp_render_frame(void);
void runtime_init(void);
void runtime_request_vblank(void);

// ---- Guest bus accessors (24-bit addresses) -------------------------------

uint8_t m68k_read8(uint32_t address);
uint16_t m68k_read16(uint32_t address);
uint32_t m68k_read32(uint32_t address);   // two word reads, high word first
void m68k_write8(uint32_t address, uint8_t value);
void m68k_write16(uint32_t address, uint16_t value);
void m68k_write32(uint32_t address, uint32_t value);  // two word writes, high first

// Tool access without bookkeeping: side-effect-free reads through the memory
// map; writes go straight into work RAM / Z80 RAM, else through the map.
uint8_t glue_peek8(uint32_t address);
uint16_t glue_peek16(uint32_t address);
uint32_t glue_peek32(uint32_t address);
void glue_poke8(uint32_t address, uint8_t value);
void glue_poke16(uint32_t address, uint16_t value);
void glue_poke32(uint32_t address, uint32_t value);

// Fixed VDP ports ($C00000 data, $C00004 control) via the accessors. No caller.
void vdp_write_data(uint16_t value);
void vdp_write_ctrl(uint16_t value);
uint16_t vdp_read_data(void);
uint16_t vdp_read_status(void);

// Write trace: (address, byte, g_audio_cycle_counter) for every byte written
// through the accessors; none when empty.
typedef void (*GlueMemWriteTraceFn)(uint32_t address, uint8_t value, uint32_t audio_cycles);
extern GlueMemWriteTraceFn g_mem_write_trace_fn;
// FM-write trace: (address, value, master cycle). Set and cleared by the
// command server's FM trace; nothing calls it.
typedef void (*GlueFmWriteTraceFn)(uint32_t address, uint32_t value, uint32_t master_cycle);
extern GlueFmWriteTraceFn g_fm_write_trace_fn;
// I/O-port access log ($A10000-$A1001F, 200 lines a run) and its lines so
// far; the command server sets the switch and resets the count.
extern int s_io_log_enabled;
extern uint32_t s_io_log_count;
// Detector counters.
extern uint64_t g_spin_yields;
extern uint64_t g_z80poll_yields;
extern uint64_t g_z80poll_fallback_hits;

// ---- Interrupts (scheduler side) ------------------------------------------

// Level 6 (vertical) or 4 (horizontal) raised on this line, after the chunk.
// Latched while the step main loop owns the interrupts; otherwise delivered
// natively when the mask allows. Nothing while the game is not running.
void glue_own_interrupt(int level, GenesisVdp* vdp);
// After every chunk, in this order: deliver a latched interrupt the guest can
// take now (only when the step main loop does not own them). 1 when delivered.
int glue_own_vint_service_latched(GenesisVdp* vdp);
int glue_own_hint_service_latched(GenesisVdp* vdp);
// Co-simulation readers of the two latches (0/1).
uint32_t glue_cosim_vint_latched(void);
uint32_t glue_cosim_hint_latched(void);

// ---- Step path (game fiber) -----------------------------------------------

// The level the step CPU should take before the next instruction: 6, 4 or 0.
int genesis_native_pending_interrupt(void);
// The two interrupt latches (glue_irq.cpp). Nothing latched is the usual
// state before an instruction: the retire hooks test it inline and ask
// genesis_native_pending_interrupt only when a latch is set.
extern uint32_t s_own_vint_latched;
extern uint32_t s_own_hint_latched;
inline int genesis_native_pending_interrupt_inline(void) {
  return (s_own_vint_latched | s_own_hint_latched) ? genesis_native_pending_interrupt() : 0;
}
// Clears the latch of level 6 or 4; 1, or 0 when the step path does not own them.
int genesis_native_ack_interrupt(int level);

// Set to 1 whenever g_cpu may have been changed by anything but the step
// path's own copy-out: each time the game fiber is resumed (the scheduler
// side may have loaded a state or written a register), at a restart, after
// an interrupt the core delivered natively, after a state load. A retire
// hook's main step CPU keeps the registers between instructions and copies
// g_cpu in only when this is set (clearing it); it still copies its
// registers out after every instruction, so that g_cpu holds the state at
// the start of the instruction now running whenever anything reads it.
extern uint32_t g_cpu_changed;

// Per-instruction callback of the step main loop: executes one instruction (or
// takes an interrupt, or idles in STOP) and stores its cycles. Non-zero = done;
// GENESIS_RETIRE_IDLE (2) says more: the CPU is stopped and the call changed
// nothing but the time, and until an interrupt is latched or the game fiber is
// resumed (g_cpu_changed set) another call would do the same again.
typedef int (*GenesisRetireFn)(void* user, uint32_t* cycles);
enum : int { GENESIS_RETIRE_IDLE = 2 };
// Runs the guest from pc one instruction at a time, forever. Ends the run
// (glue_fatal, exit code 2) with "native main program miss at $%06X" when
// retire fails or reports cycles outside 1..65,535.
[[noreturn]] void genesis_native_mainloop(uint32_t pc, GenesisRetireFn retire, void* user);
// Runs a routine instruction by instruction until its final RTS. 1, or 0 when
// a scope is already open or step is none. No caller.
int genesis_interruptible_native(uint32_t pc, GenesisRetireFn step, void* user);

// The bus table a game adapter gives its step CPUs: reads and writes through
// m68k_read*/m68k_write* with their device effects, instruction fetches
// through glue_peek16, and an interrupt acknowledge that clears the core's
// latch of the level (genesis_native_ack_interrupt) and asks for the
// autovector. No wait slot, no device reset; the user pointer is unused.
extern const StepBus glue_step_bus;
// The step CPU's optional code-span callback for those CPUs: the bytes of
// plain ROM and work RAM in place, where the fetch slot's peek reads the same
// bytes without side effects; null elsewhere (the words are then fetched).
const uint8_t* glue_step_code_span(void* user, uint32_t address, uint32_t length);
// The step lookup cache's fixed-code callback for these CPUs
// (vask_step_cache_fixed_code): the ROM image's bytes where the memory map
// reads them in place and no SRAM window could ever answer. The image does
// not change once the game's entry has run (the language patch is applied
// there, before the first instruction); everything else, work RAM above
// all, is null: its rows are checked on every execution.
const uint8_t* glue_step_fixed_code(uint32_t address, uint32_t length);

// ---- Save states ----------------------------------------------------------

// The CPU part of the direct save-state file, host byte order (little-endian).
#pragma pack(push, 1)
struct GlueState {
  M68kCpu cpu;                  // 0
  uint64_t frame_count;         // 76
  uint32_t cycle_accumulator;   // 84
  uint32_t vblank_threshold;    // 88
  uint8_t vint_latched;         // 92, 0 or 1
  uint8_t hint_latched;         // 93, 0 or 1
};
#pragma pack(pop)
static_assert(sizeof(GlueState) == 94, "GlueState is a stored record");
static_assert(offsetof(GlueState, cpu) == 0);
static_assert(offsetof(GlueState, frame_count) == 76);
static_assert(offsetof(GlueState, cycle_accumulator) == 84);
static_assert(offsetof(GlueState, vblank_threshold) == 88);
static_assert(offsetof(GlueState, vint_latched) == 92);
static_assert(offsetof(GlueState, hint_latched) == 93);

enum : uint32_t {
  GLUE_STATE_SIZE = 94,
  GLUE_RB_EXEC_ID = 0,
  GLUE_RB_EXEC_HEADER = 12,     // u64 tail-frame head, u32 snapshot length
  GLUE_RB_SCHED_ID = 2,
  GLUE_RB_SCHED_SIZE = 192,
};

// GlueState (94 bytes, glue_state.md) of the direct save-state file. 1 / 0.
int glue_save_state(FILE* file);
// All or nothing: a short read, or registers the core cannot run
// (glue_cpu_runnable), change no field and return 0. 1 when loaded.
int glue_load_state(FILE* file);
// 1 when the core can resume from cpu: its PC starts an instruction of the
// running program (glue_code_runnable) and A7 is even. Else 0 with the reason
// in why (cap bytes; may be null): "PC $xxxxxxxx is not an instruction of
// this program" or "odd stack pointer $xxxxxxxx". Every loader of stored
// registers asks it.
int glue_cpu_runnable(const M68kCpu* cpu, char* why, size_t cap);
// The same with the address part of the PC check alone (glue_code_in_range),
// for registers this process stored itself (the machine-state blob): the cold
// machine's PC is 0 until the entry runs, and a fiber at its entry or
// restarted does not resume from it.
int glue_cpu_plausible(const M68kCpu* cpu, char* why, size_t cap);
// After a state was loaded whole: 1 when the interrupt the step path would
// take first (a latched level the loaded SR and VDP let through) has its
// handler, the autovector's long, at an instruction of the running program,
// or when none is due. Else 0 with "level-%u interrupt vector $%02X -> $%08X
// is not an instruction of this program" in why.
int glue_resume_vector_runnable(char* why, size_t cap);

// ---- The running program's code (glue_code.cpp) ---------------------------

// The step code a program runs: the modules its retire hook searches and the
// rows it keeps apart from them. Constant data of the game adapter.
struct StepModule;
struct StepOperation;
struct GlueProgramCode {
  const StepModule* const* modules;
  uint32_t module_count;
  const StepOperation* const* rows;
  uint32_t row_count;
  // The instruction starts in the ROM image where the generator knew them
  // (ascending; vask_gen --starts), or none: dense step rows stand at every
  // even address, so without this list any even PC that has a row passes.
  const uint32_t* starts;
  uint64_t start_count;
};
// Named by the program's main before the runner starts (the input script's
// checks run at start-up); none: only the address checks below apply.
void glue_program_code_set(const GlueProgramCode* code);
// 1 when pc (32 bits as stored) starts an instruction the running program can
// run: even, at most $FFFFFF, inside the ROM image (the descriptor's size) or
// work RAM ($E00000 on), and, with the program's code named, the start of a
// step row or an entry of whole-function code, and in the image one of the
// program's instruction starts when it names them; under the forced
// interpreter every such address (the interpreter decodes it). Else 0.
int glue_code_runnable(uint32_t pc);
// The address part of that alone: even, at most $FFFFFF, in the image or work RAM.
int glue_code_in_range(uint32_t pc);

// ---- Fatal stops ----------------------------------------------------------

// The reason in the crash report (stderr and the crash log in the user
// folder), the runner's shutdown hook, every stream flushed, exit code 2.
// For every stop of the game the core cannot go on from.
[[noreturn]] void glue_fatal(const char* reason);
// Run once by every fatal stop before the exit (the runner's: the replay
// closed, SRAM written). None by default.
void glue_set_fatal_shutdown(void (*shutdown)(void));

// The stack the handler of a natively delivered interrupt runs on: behind
// the exception frame the core pushed (delivered inside an instruction
// scope), or on the layout's scratch stack without a frame (outside a scope,
// or deferred to the vblank wait); none while no such handler runs.
enum GlueIrqStack : int { GLUE_IRQ_NONE = 0, GLUE_IRQ_FRAME = 1, GLUE_IRQ_SCRATCH = 2 };
int glue_irq_delivery_stack(void);

// Rollback sections. Saves: null buffer -> size needed; too small -> 0; else
// bytes written. Loads: 1, or 0 with nothing changed.
size_t glue_rb_exec_save(void* buffer, size_t capacity);   // "exec", id 0
int glue_rb_exec_load(const void* buffer, size_t size);
size_t glue_rb_sched_save(void* buffer, size_t capacity);  // "sched", id 2, 192 bytes
int glue_rb_sched_load(const void* buffer, size_t size);
// FNV-1a 64 from seed over the yield site, run flag, resume PC and tail frames.
uint64_t glue_rb_exec_digest(uint64_t seed);
// The game fiber's stack bounds. 0, or -1 without a game fiber.
int glue_rb_fiber_stack_range(void** low, void** high);
