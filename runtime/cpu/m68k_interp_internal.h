// What only the interpreter's files and its tests share: the single-
// instruction pieces behind the entry points (m68k_interp.h).
#pragma once

#include <cstdint>

#include "runtime/cpu/m68k_decode.h"
#include "runtime/cpu/m68k_interp.h"
#include "runtime/machine/rom_image.h"

#include "runtime/cpu/glue.h"

// Set when the instruction tried to write an address register through the
// general operand writer (the write did not happen).
extern int s_illegal_ea;

// Execution coverage: one bit per word address below $400000, bit
// (address >> 1) & 7 of byte address >> 4; null until the first instruction
// there (and for good when that allocation failed).
enum : uint32_t { M68KI_COV_BYTES = 0x400000 / 2 / 8 };
extern uint8_t* s_exec_cov;

// Every executed instruction advances the shared counters as generated code
// does; past the vblank threshold the check may switch fibers.
inline void m68ki_charge(uint32_t cycles) {
  g_native_insn_count += 1;
  g_cycle_accumulator += cycles;
  g_audio_cycle_counter += cycles;
  if (g_cycle_accumulator >= g_vblank_threshold) glue_check_vblank();
}

// ---- m68k_interp_exec.cpp ---------------------------------------------------

// Executes one decoded instruction on g_cpu: sets its coverage bit, then its
// effects; *next_pc := the address it continues at (not masked). 0 done, 1
// not carried out (nothing changed, except a division by zero's operand read).
// s_illegal_ea is left set by a refused address-register write.
int exec_one(const M68kInsn* insn, uint32_t* next_pc);
// 68000 cycles the interpreter charges for a decoded instruction.
uint32_t interp_estimate_cycles(const M68kInsn* insn);
// The 16 conditions (opcode bits 11-8) on an SR value.
int eval_cond(uint32_t condition, uint16_t sr);

// Steps 4 and 5 of an interpreted instruction on a decoded one: clears
// s_illegal_ea, executes, and on success moves the PC and charges the
// counters (the vblank check may switch fibers). 0, or 1 with
// g_m68ki_bad_pc / g_m68ki_bad_op naming the instruction.
int m68ki_execute(const M68kInsn* insn);
// Sets the coverage bit of pc (below $400000; allocates the bitmap once).
void m68ki_cover(uint32_t pc);

// ---- m68k_interp.cpp --------------------------------------------------------

// The instruction reader: ROM below $400000, all ones up to $FEFFFF, work RAM.
uint8_t busview_fetch8(uint32_t address, void* user);
const RomImage* m68ki_busview(void);
// Notes a JSR/BSR/JMP target in g_m68ki_discover.
void m68ki_discover_add(uint32_t target);
// Clears the coverage bitmap when it exists (tests).
void m68ki_cov_reset(void);
