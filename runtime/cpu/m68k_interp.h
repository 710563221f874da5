// 68000 interpreter: the fallback tier beside the generated code. It runs
// guest code straight from guest memory, one decoded instruction at a time, on
// the shared register file g_cpu. Instruction words come from a side-effect-
// free view of ROM and work RAM; data goes through the guest bus accessors
// (m68k_read* / m68k_write*), and every instruction advances the shared
// counters with the interpreter's own cycle estimate.
//
// Where it departs from the 68000 on purpose: one stack pointer (privileged
// instructions run in any mode, exceptions and RTE never swap stacks), no
// exceptions of its own (division by zero and the instructions it does not
// carry out stop it with status 1), no odd-address checks.
//
// Game fiber only (interrupt delivery may also run a handler on the
// scheduler); the globals below describe the latest run or step.
#pragma once

#include <cstdint>
#include <cstdio>

// Status of every entry point.
enum M68kInterpStatus : int {
  M68KI_DONE = 0,        // one instruction executed (step), or the run reached its exit
  M68KI_REFUSED = 1,     // not executed: an instruction it does not carry out, a division
                         // by zero, or an address-register destination of the general writer
  M68KI_LIMIT = 2,       // a run passed 50,000,000 instructions
  M68KI_PC_REFUSED = 3,  // program counter in $400000-$FEFFFF (run_handler: at or above $400000)
};

enum : uint32_t {
  M68KI_INSN_LIMIT = 50000000,  // instructions a run may take
  M68KI_DISCOVER_MAX = 512,     // JSR/BSR/JMP targets kept per run
};

extern uint64_t g_m68ki_insn_count;  // instructions of the current run (steps do not count)
extern uint32_t g_m68ki_bad_pc;      // instruction that stopped the last run or step, or the refused PC
extern uint16_t g_m68ki_bad_op;      // its first word
// Distinct 24-bit JSR, BSR and JMP targets since the last run entry, first seen
// first; the count stays at M68KI_DISCOVER_MAX when full.
extern uint32_t g_m68ki_discover[M68KI_DISCOVER_MAX];
extern int32_t g_m68ki_discover_count;

// Executes the instruction at g_cpu.pc (a hook site returns from the routine).
int m68k_interp_step(void);
// Runs from start until the program counter equals stop (24 bits). No caller.
int m68k_interp_run(uint32_t start, uint32_t stop);
// Runs a routine until it returns from its own level: the return address it
// would take goes to *return_address (0 until then), A7 is left unchanged.
int m68k_interp_run_framed(uint32_t start, uint32_t* return_address);
// Runs an interrupt handler below $400000 until its final RTE, which is charged
// but not executed (the caller restores the interrupted context).
int m68k_interp_run_handler(uint32_t start);
// Runs code entered from generated code (typically in work RAM) until it returns
// from its own level (as run_framed) or ends with an RTE, which drops the
// return addresses of unfinished calls and sets the unwind counter to 1.
int m68k_interp_run_ram_handler(uint32_t start, uint32_t* return_address);

// 1 when the execution-coverage bitmap exists. No caller.
int m68k_interp_cov_active(void);
// One "%06X\n" line per executed word address below $400000, ascending.
// Lines written, or -1 when there is no bitmap.
int m68k_interp_cov_dump(FILE* file);
