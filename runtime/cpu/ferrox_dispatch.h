// Whole-function dispatch runtime: what the generated whole-function code, the
// game fiber and the runner call.
//
// Each guest routine is one native function `func_XXXXXX` (void, no
// arguments). A guest call becomes a native call under a TailFrame on the
// host stack; a guest jump to another routine only records its target in the
// innermost frame and returns, and that frame's drain loop runs the target,
// and the next, so chains of jumps never grow the host stack. Targets are
// found in the game's sorted dispatch table, through jump stubs in work RAM,
// or by running work-RAM code in the interpreter; anything else is a
// dispatch miss: counted, reported once, kept as runtime evidence and, with
// the floor switched on, run in the interpreter and kept only when it returns
// where its caller expects.
//
// Game fiber only (main thread); nothing here allocates.
//
// Functions, by file:
//   ferrox_dispatch.cpp  frames and transfers, the drain loop, RAM stubs and
//                        RAM code, lookups, traps, the force-interpreter switch
//   ferrox_floor.cpp     dispatch misses and the floor, the miss readers
//   game_dispatch_none.cpp, game_cycles_none.cpp
//                        the generated tables of a program without
//                        whole-function code (see "Generated tables")
#pragma once

#include <cstddef>
#include <cstdint>

// A generated whole-function routine.
typedef void (*FerroxFunction)(void);

// ---- Frames -----------------------------------------------------------------

// Lives on the host stack of the game fiber for the duration of one call site.
struct TailFrame {
  uint32_t pending;         // 1 while a transfer waits for this frame's drain loop
  uint32_t target;          // 24-bit guest address of the transfer
  TailFrame* outer;         // enclosing frame, none for the outermost
  FerroxFunction function;  // the target's generated function, or none: look it up
};
static_assert(offsetof(TailFrame, pending) == 0 && offsetof(TailFrame, target) == 4 &&
              offsetof(TailFrame, outer) == 8 && offsetof(TailFrame, function) == 16 &&
              sizeof(TailFrame) == 24, "TailFrame field order");

// Innermost frame (none outside whole-function code). Saved by the rollback
// section "exec", emptied by a game fiber restart.
extern TailFrame* g_ferrox_native_frame;
// Stack bytes popped so far by the current guest routine beyond its pushes,
// carried across tail transfers (two's complement while more is pushed).
// Interrupt delivery saves and clears it.
extern uint32_t g_split_sp_popped;

TailFrame* ferrox_tail_frame_get(void);
void ferrox_tail_frame_set(TailFrame* frame);
// visit(pending, target, user) for every frame from the head outward.
void ferrox_tail_frame_walk(void (*visit)(uint32_t pending, uint32_t target, void* user), void* user);

// ---- Transfers ----------------------------------------------------------------

// Runs the code at a guest address (masked to 24 bits) under a fresh pending
// frame until nothing is pending; pops the frame.
void call_by_address(uint32_t address);
// call_by_address; returns the restored head (the outer frame).
TailFrame* ferrox_call_addr(uint32_t address);
// Calls a function under a fresh frame and drains what it left pending.
// Nothing for none.
void ferrox_call_func(FerroxFunction function);
// Marks the head frame pending with the address and no function; returns the
// head. Without a frame: "ferroxiled tail call without dispatch frame at
// $%06X", crash report, exit code 2.
TailFrame* ferrox_tail_call(uint32_t address);
// The drain loop: runs the frame's transfers while it is pending; returns at
// once when the unwind counter (*g_rte_pending_ptr) becomes non-zero. After
// 1,000,001 transfers without a new guest frame: "ferroxiled tail-dispatch
// runaway at $%06X", crash report, exit code 2.
void ferrox_drain_tailcalls(TailFrame* frame);
void ferrox_native_drain(TailFrame* frame);  // the same loop
// The push of a generated JSR: A7 is first lowered to the layout's resume
// stack top when above it (24-bit compare; no ceiling when 0), then A7 -= 4
// and the 24-bit return address is written there.
void ferrox_push_return(uint32_t return_address);
// A computed JMP (or call) without a resolved target: counted in
// g_interp_total_calls, then run as call_by_address.
void hybrid_jmp_interpret(uint32_t address);
void hybrid_call_interpret(uint32_t address);

// ---- Work RAM ------------------------------------------------------------------

// Follows JMP/JSR absolute stubs in work RAM (at most four hops; a stub that
// jumps to itself stops there); an address outside work RAM is returned as is.
uint32_t ferrox_resolve_ram_trampoline(uint32_t address);
// 1 when the work-RAM code at the address ran in the interpreter to its
// return; 0 outside work RAM or when it could not run (reported once per
// address: "[dispatch][RAM] unrunnable RAM code ...").
int ferrox_dispatch_ram_stub(uint32_t address);

// ---- Dispatch misses (ferrox_floor.cpp) ------------------------------------------

// A target none of the above knows (24 bits): counted, perhaps run by the
// floor, reported once and kept as evidence. Execution then continues.
void genesis_log_dispatch_miss(uint32_t address);

enum : uint32_t { FERROX_MISS_UNIQUE_MAX = 64 };
extern uint32_t g_miss_count_any;   // every miss
extern uint32_t g_miss_last_addr;
extern uint64_t g_miss_last_frame;  // g_frame_count at the last miss
extern uint32_t g_miss_unique_addrs[FERROX_MISS_UNIQUE_MAX];  // distinct reported misses
extern int32_t g_miss_unique_count;
extern uint32_t g_interp_total_calls;  // hybrid_jmp/call_interpret calls

uint32_t glue_miss_count_any(void);
// Distinct plain misses written to evidence (at most 64); the n-th, 0 outside 0..count-1.
int32_t glue_interp_seen_count(void);
uint32_t glue_interp_seen_addr(int32_t n);
int32_t glue_interp_total_calls(void);
// Writes pending evidence now; the number of recorded dispatch misses.
int32_t genesis_write_dispatch_miss_evidence(void);

// ---- Generated tables --------------------------------------------------------------
// A game's generated dispatch unit defines s_dispatch_table and the three
// game_dispatch_* / game_instruction_hook_site lookups together, its cycles
// unit g_game_insn_costs and g_game_insn_cost_count. A program links those
// units as objects; without them game_dispatch_none.cpp and
// game_cycles_none.cpp (archive members pulled only for names nothing else
// defines) give empty tables. Define all names of a unit, or none.

struct DispatchEntry {
  uint32_t entry;           // guest entry address, even, 24 bits
  FerroxFunction function;  // never none
};
static_assert(offsetof(DispatchEntry, function) == 8 && sizeof(DispatchEntry) == 16, "DispatchEntry");

struct InsnCost {
  uint32_t address;  // guest address of a translated instruction
  uint16_t cycles;   // its 68000 cycles
};
static_assert(offsetof(InsnCost, cycles) == 4 && sizeof(InsnCost) == 8, "InsnCost");

// Sorted by strictly ascending entry, game_dispatch_table_size () rows.
extern const DispatchEntry s_dispatch_table[];
uint32_t game_dispatch_table_size(void);
// The row's entry address; 0 for a row past the end.
uint32_t game_dispatch_table_addr(uint32_t row);
// 1 when pc is one of the game's hook sites (an instruction the descriptor's
// instruction hook may handle), else 0.
int game_instruction_hook_site(uint32_t pc);
// Sorted by strictly ascending address.
extern const InsnCost g_game_insn_costs[];
extern const uint64_t g_game_insn_cost_count;

// ---- Lookups ---------------------------------------------------------------------

// The generated function of an entry address (exact row), or none.
FerroxFunction ferrox_dispatch_lookup(uint32_t address);
// The descriptor's instruction hook for pc; non-zero when the game handled the
// instruction; 0 without a hook.
int genesis_game_instruction_hook(uint32_t pc);
// The cycles of the instruction at a guest address, or 0xFFFFFFFF without a row.
uint32_t game_insn_cost(uint32_t address);

// ---- Traps -------------------------------------------------------------------------

// Illegal ($4AFC: vector 4), line-A (10) and line-F (11) opcodes, anything
// else 4: "[ILLEGAL] m68k trap vec=%u pc=%06X opcode=%04X — abort" on
// stderr (flushed), the persistent crash report, exit code 2. Whole-function
// code does not take these exceptions as the guest's own.
[[noreturn]] void m68k_illegal_trap(uint32_t pc, uint32_t opcode);
// The same for a trap vector (low byte), the current guest PC, opcode 0.
[[noreturn]] void m68k_trap_vector(uint32_t vector);

// ---- Switch ------------------------------------------------------------------------

// GENESIS_FORCE_INTERP, read once (interrupt delivery shares the answer): 1
// when the interpreter drives the game ("[FORCE_INTERP] enabled ..." then).
int genesis_force_interp(void);
