// The 68000 interpreter on a flat test memory (interp_flat.h): the table of
// edge cases and departures (a few instruction words in work RAM, registers,
// SR, memory and status before and after one step), the per-instruction
// accounting, the entry points with their exits, call and trap depths, hook
// sites, the discover list, the instruction limit and the coverage dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp_internal.h"
#include "tests/cpu/interp_flat.h"

// This program's dispatch unit: no rows, hook sites of its own.
static std::set<uint32_t> s_hook_sites;
// The interpreter's question whether an address is a hook site is answered from s_hook_sites, so a
// test chooses its sites by assigning that set. Being a site is not enough for a hook to take
// over: flat::instruction_hook must also answer nonzero, as the InterpHooks tests show.
int game_instruction_hook_site(uint32_t pc) { return s_hook_sites.count(pc) ? 1 : 0; }
static void no_function(void) {}
// The array has one filler row because C++ has no zero-length arrays; the size function below
// reports 0, so the row does not count as an entry.
const DispatchEntry s_dispatch_table[1] = {{0, no_function}};
uint32_t game_dispatch_table_size(void) { return 0; }
uint32_t game_dispatch_table_addr(uint32_t) { return 0; }

namespace {

// CODE, DATA and STACK all lie in work RAM, which reset_machine zeroes, and far enough apart that
// instruction words, operands and pushed frames do not overlap. The stack grows down from STACK; a
// test that needs a return address stores it at STACK itself.
enum : uint32_t {
  CODE = 0xFF1000,  // instruction words of a case
  DATA = 0xFF2000,
  STACK = 0xFF8000,
  SR0 = 0x2700,
};

// The order is relied on: 0 to 7 index g_cpu.d directly and 8 to 15 index g_cpu.a after
// subtracting 8, both in reg_ref and where OneStep builds its expectation. SR and USP must stay
// outside that range.
enum : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7, SR, USP };

// A register number from the enum above with its value. The value is 32 bits wide for SR too;
// OneStep narrows it to 16.
struct Reg {
  int r;
  uint32_t v;
};
struct Byte {
  uint32_t a;
  uint8_t v;
};

// Maps a register number to its field in g_cpu so that a table row can set it. SR does not reach
// the CPU this way: it yields a private static that merely gives the reference a target, so
// callers must handle SR themselves, as OneStep does.
uint32_t& reg_ref(int r) {
  static uint32_t sr;
  if (r < 8) return g_cpu.d[r];
  if (r < 16) return g_cpu.a[r - 8];
  if (r == USP) return g_cpu.usp;
  return sr;
}

// Puts the shared globals into a known state; the tests call it first because they run in one
// process and leave registers, counters and hooks behind. It clears work RAM but not the ROM
// array, so words a test stores below $400000 survive into later tests. The bus ring total, the
// chunk yield count and the coverage map are not reset either, which is why tests take differences
// of the first two and call m68ki_cov_reset for the third.
void reset_machine(void) {
  memset(&g_cpu, 0, sizeof g_cpu);
  g_cpu.sr = SR0;
  g_cpu.a[7] = STACK;
  g_native_insn_count = 0;
  g_cycle_accumulator = 0;
  g_audio_cycle_counter = 0;
  // Some tests raise the threshold, so the default is put back here as well as at their end.
  g_vblank_threshold = GLUE_VBLANK_THRESHOLD;
  g_native_register_budget = 0;
  s_chunk_running = 0;
  s_own_vint_latched = 0;
  s_yield_site = 0;
  s_rte_real = 0;
  // Directs the pending-RTE counter to s_rte_real, zeroed just above, so a test can read there
  // whether an RTE asked for an unwind.
  g_rte_pending_ptr = &s_rte_real;
  g_m68ki_bad_pc = 0;
  g_m68ki_bad_op = 0;
  flat::instruction_hook = nullptr;
  s_hook_sites.clear();
  // Rows and tests count on this: a DATA operand that is not given reads as 0, as in the row that
  // divides by zero through (A0)+.
  memset(g_ram, 0, GLUE_RAM_SIZE);
}

// Stores the words at consecutive even addresses, two bytes apart, and marks them as expected
// accesses through put_word's default argument. It serves for stack frames as well as for code, as
// in the RTR test.
void put_code(uint32_t at, const std::vector<uint16_t>& words) {
  for (size_t i = 0; i < words.size(); ++i) flat::put_word(at + 2 * (uint32_t)i, words[i]);
}

// High word first, as the 68000 lays out a long: $00FF4321 at STACK puts $00FF at STACK and $4321
// at STACK + 2.
void put_long(uint32_t at, uint32_t v) {
  flat::put_word(at, (uint16_t)(v >> 16));
  flat::put_word(at + 2, (uint16_t)v);
}


// ---- The edge-case table ----------------------------------------------------------
//
// Registers not named in `out` must keep their `in` value; SR defaults to
// $2700, A7 to $FF8000. pc 0 means the instruction's own end.

struct Case {
  // Also becomes part of the gtest name, after case_name has replaced the punctuation.
  const char* name;
  // The instruction with its extension words. The length matters: it gives the default expected
  // PC.
  std::vector<uint16_t> code;
  // Registers not listed start from reset_machine's state: zero, except A7 at STACK and SR at SR0.
  std::vector<Reg> in;
  // Bytes stored before the step, after the code words. Work RAM bytes not listed are 0.
  std::vector<Byte> mem;
  // What m68k_interp_step must return: 0 for an instruction that is carried out, 1 for one that is
  // refused.
  int status;
  std::vector<Reg> out;
  // Bytes compared after the step; memory that is not listed here is not looked at.
  std::vector<Byte> mem_out = {};
  // Rows that jump, branch back or are refused must give it. A refused instruction leaves the PC
  // on itself, hence CODE in those rows.
  uint32_t pc = 0;
  uint32_t cycles = 0;  // 0: not checked
};

// The rows follow Case's field order, so a tail of {}, 0, 16 means no memory to compare, the
// default PC and 16 cycles. In SR values the low five bits are X $10, N $08, Z $04, V $02 and C
// $01. ASL.W #2 of $4000 shows how to read one: the first shift gives $8000, which changes the
// sign and sets V; the second moves that bit out into C and X and leaves 0, so SR ends as $2700 +
// $17.
const std::vector<Case>& cases() {
  static const std::vector<Case> k = {
      // Shifts and rotates.
      {"LSL.L by a register count of 40 clears it, C = X = 0", {0xE3A8}, {{D0, 0xFFFFFFFF}, {D1, 40}, {SR, 0x2711}},
       {}, 0, {{D0, 0}, {SR, 0x2704}}, {}, 0, 16},
      {"ROXL by 0 copies X into C and keeps the register", {0xE370}, {{D0, 0x1234}, {D1, 64}, {SR, 0x2710}}, {}, 0,
       {{SR, 0x2711}}},
      {"ASL.B #1 of $40 gives $80 with V", {0xE300}, {{D0, 0x40}}, {}, 0, {{D0, 0x80}, {SR, 0x270A}}, {}, 0, 8},
      {"ASL.W #2 of $4000: the sign changes on the way, V", {0xE540}, {{D0, 0x4000}}, {}, 0, {{D0, 0}, {SR, 0x2717}}},
      {"ASR.W by 20 fills with the sign, C = X = sign", {0xE260}, {{D0, 0x8001}, {D1, 20}}, {}, 0,
       {{D0, 0xFFFF}, {SR, 0x2719}}},
      {"ROR.L by 32 keeps the value, C = bit 31", {0xE2B8}, {{D0, 0x80000001}, {D1, 32}}, {}, 0, {{SR, 0x2709}}},
      {"LSR.B by 8: result 0, C = X = bit 7", {0xE228}, {{D0, 0x1280}, {D1, 8}}, {}, 0, {{D0, 0x1200}, {SR, 0x2715}}},
      {"ROXR.B #1 moves X into bit 7", {0xE210}, {{D0, 0x02}, {SR, 0x2710}}, {}, 0, {{D0, 0x81}, {SR, 0x2708}}},
      {"ASL.W (A0) shifts one memory word by one bit", {0xE1D0}, {{A0, DATA}}, {{DATA, 0xC0}, {DATA + 1, 0x01}}, 0,
       {{SR, 0x2719}}, {{DATA, 0x80}, {DATA + 1, 0x02}}, 0, 22},
      // NEGX and the extended flags.
      {"NEGX.B of 0 with X set gives $FF, C and X set", {0x4000}, {{SR, 0x2714}}, {}, 0, {{D0, 0xFF}, {SR, 0x2719}}},
      {"NEGX.W of 0 with X clear gives 0 and keeps Z set", {0x4040}, {{SR, 0x2704}}, {}, 0, {{SR, 0x2704}}},
      {"NEGX.W of 0 with X clear gives 0 and keeps Z clear", {0x4040}, {{SR, 0x2700}}, {}, 0, {{SR, 0x2700}}},
      {"ADDX.L with a zero result keeps Z, with C and X", {0xD181}, {{D0, 0xFFFFFFFF}, {D1, 0}, {SR, 0x2714}}, {}, 0,
       {{D0, 0}, {SR, 0x2715}}},
      {"CMP leaves X alone", {0xB041}, {{D0, 1}, {D1, 2}, {SR, 0x2710}}, {}, 0, {{SR, 0x2719}}},
      // Division and multiplication.
      {"DIVU by zero refuses, the destination unchanged", {0x80C1}, {{D0, 0x1234}, {D1, 0}}, {}, 1, {}, {},
       CODE},
      {"DIVU by zero through (A0)+ has read its operand", {0x80D8}, {{D0, 0x1234}, {A0, DATA}}, {}, 1,
       {{A0, DATA + 2}}, {}, CODE},
      {"DIVU of $00020000 by 1 overflows: unchanged, N and V", {0x80C1}, {{D0, 0x20000}, {D1, 1}, {SR, 0x2705}}, {},
       0, {{SR, 0x270A}}, {}, 0, 140},
      {"DIVU $12345 by $10: remainder high, quotient low", {0x80C1}, {{D0, 0x12345}, {D1, 0x10}}, {}, 0,
       {{D0, 0x00051234}, {SR, 0x2700}}},
      {"DIVS -7 by 2 rounds toward zero, remainder negative", {0x81C1}, {{D0, 0xFFFFFFF9}, {D1, 2}}, {}, 0,
       {{D0, 0xFFFFFFFD}, {SR, 0x2708}}, {}, 0, 150},
      {"DIVS of -$80000000 by -1 overflows", {0x81C1}, {{D0, 0x80000000}, {D1, 0xFFFF}}, {}, 0, {{SR, 0x270A}}},
      {"MULS $FFFF by $FFFF gives 1", {0xC1C1}, {{D0, 0xFFFF}, {D1, 0xFFFF}}, {}, 0, {{D0, 1}, {SR, 0x2700}}, {}, 0,
       70},
      // Decimal.
      {"ABCD of $45 and $38 with X clear gives $83, C clear", {0xC101}, {{D0, 0x45}, {D1, 0x38}, {SR, 0x2704}}, {}, 0,
       {{D0, 0x83}, {SR, 0x2708}}, {}, 0, 6},
      {"ABCD of $99 and $01 gives $00 with C and X, Z kept", {0xC101}, {{D0, 0x99}, {D1, 0x01}, {SR, 0x2704}}, {}, 0,
       {{D0, 0x00}, {SR, 0x2715}}},
      {"SBCD of $10 minus $01 gives $09", {0x8101}, {{D0, 0x10}, {D1, 0x01}}, {}, 0, {{D0, 0x09}, {SR, 0x2700}}},
      {"SBCD of $00 minus $01 borrows: $99, C and X", {0x8101}, {{D0, 0x00}, {D1, 0x01}}, {}, 0,
       {{D0, 0x99}, {SR, 0x2719}}},
      {"NBCD of 0 with X clear gives 0 without a borrow", {0x4800}, {{SR, 0x2704}}, {}, 0, {{SR, 0x2704}}},
      {"ABCD -(A7),-(A7) moves A7 by 2 each", {0xCF0F}, {{A7, STACK}},
       {{STACK - 2, 0x12}, {STACK - 4, 0x34}}, 0, {{A7, STACK - 4}, {SR, 0x2700}}, {{STACK - 4, 0x46}}},
      // Bit operations.
      {"BTST #33 on D0 tests bit 1", {0x0800, 0x0021}, {{D0, 0x2}, {SR, 0x2704}}, {}, 0, {{SR, 0x2700}}, {}, 0, 6},
      {"BTST #33 on D0 finds bit 1 clear", {0x0800, 0x0021}, {{D0, 0x1}}, {}, 0, {{SR, 0x2704}}},
      {"BSET #9 on a memory byte sets bit 1", {0x08D0, 0x0009}, {{A0, DATA}}, {{DATA, 0x00}}, 0, {{SR, 0x2704}},
       {{DATA, 0x02}}, 0, 8},
      {"BCHG D1,D0 with bit number 35 changes bit 3", {0x0340}, {{D0, 0x8}, {D1, 35}}, {}, 0, {{D0, 0}}},
      // Traps, returns and the one stack pointer.
      {"TRAP #0 pushes PC and SR on A7 and runs the long at $80", {0x4E40}, {{SR, 0x8715}}, {}, 0,
       {{A7, STACK - 6}, {SR, 0x2715}},
       {{STACK - 6, 0x87}, {STACK - 5, 0x15}, {STACK - 4, 0x00}, {STACK - 3, 0xFF}, {STACK - 2, 0x10},
        {STACK - 1, 0x02}},
       0x001234, 34},
      {"RTE masks SR with $A71F and keeps A7 as its stack", {0x4E73}, {{SR, 0x2000}},
       {{STACK, 0xFF}, {STACK + 1, 0xFF}, {STACK + 2, 0x00}, {STACK + 3, 0x00}, {STACK + 4, 0x45}, {STACK + 5, 0x67}},
       0, {{A7, STACK + 6}, {SR, 0xA71F}}, {}, 0x004567, 20},
      {"RTR sets only the condition codes", {0x4E77}, {{SR, 0x2700}},
       {{STACK, 0xFF}, {STACK + 1, 0xFF}, {STACK + 4, 0x12}, {STACK + 5, 0x34}}, 0, {{A7, STACK + 6}, {SR, 0x271F}},
       {}, 0x001234, 20},
      {"RTS returns to the long at A7", {0x4E75}, {}, {{STACK + 1, 0x12}, {STACK + 2, 0x34}, {STACK + 3, 0x56}}, 0,
       {{A7, STACK + 4}}, {}, 0x123456, 16},
      {"MOVE #$FFFF,SR is masked with $A71F", {0x46FC, 0xFFFF}, {}, {}, 0, {{SR, 0xA71F}}},
      {"MOVE to CCR takes the low five bits, keeps the upper byte", {0x44C0}, {{D0, 0xFFFF}}, {}, 0, {{SR, 0x271F}},
       {}, 0, 12},
      {"ORI #$FF,CCR keeps the upper byte", {0x003C, 0x00FF}, {{SR, 0xA700}}, {}, 0, {{SR, 0xA71F}}, {}, 0, 8},
      {"ANDI #$00,CCR clears the condition codes only", {0x023C, 0x0000}, {{SR, 0x271F}}, {}, 0, {{SR, 0x2700}}},
      {"EORI #$0700,SR flips the interrupt mask", {0x0A7C, 0x0700}, {{SR, 0x2300}}, {}, 0, {{SR, 0x2400}}},
      {"MOVE USP,A0 copies the USP field", {0x4E68}, {{USP, 0x00123456}}, {}, 0, {{A0, 0x00123456}}, {}, 0, 4},
      {"MOVE A0,USP copies into the USP field, A7 stays", {0x4E60}, {{A0, 0x00654321}}, {}, 0,
       {{USP, 0x00654321}}},
      // Operands.
      {"NOT.W A1 is refused after its flags, A1 unchanged", {0x4649}, {{A1, 0x12345678}}, {}, 1, {{SR, 0x2708}}, {},
       CODE},
      {"CLR.L A0 is refused after its flags", {0x4288}, {{A0, 0x55}, {SR, 0x2709}}, {}, 1, {{SR, 0x2704}}, {}, CODE},
      {"MOVE.B D0,A1 is MOVEA: the byte sign-extended", {0x1240}, {{D0, 0x80}, {A1, 0x12345678}}, {}, 0,
       {{A1, 0xFFFFFF80}}},
      {"MOVE.W D0,(d16,PC): the write is dropped, flags set", {0x35C0, 0x0010}, {{D0, 0x8000}}, {}, 0,
       {{SR, 0x2708}}},
      {"MOVE.W D0,#imm: the write is dropped", {0x39C0, 0x1234}, {{D0, 0x0001}}, {}, 0, {{SR, 0x2700}}},
      {"a mode 7 register 5 source reads 0", {0x303D}, {{D0, 0xFFFFFFFF}}, {}, 0, {{D0, 0xFFFF0000}, {SR, 0x2704}}},
      {"MOVE.B (A7)+ moves A7 by 2", {0x101F}, {}, {{STACK, 0x5A}}, 0, {{D0, 0x5A}, {A7, STACK + 2}}},
      {"MOVE.B -(A7) moves A7 by 2", {0x1027}, {}, {{STACK - 2, 0xA5}}, 0, {{D0, 0xA5}, {A7, STACK - 2}, {SR, 0x2708}}},
      {"ADDQ.W #1,(A0)+ steps A0 once", {0x5258}, {{A0, DATA}}, {{DATA, 0x00}, {DATA + 1, 0xFF}}, 0,
       {{A0, DATA + 2}, {SR, 0x2700}}, {{DATA, 0x01}, {DATA + 1, 0x00}}},
      {"ADDQ.W #1,A0 changes all of A0 and no flags", {0x5248}, {{A0, 0xFFFF}, {SR, 0x2704}}, {}, 0,
       {{A0, 0x10000}}, {}, 0, 8},
      {"MOVE.W d16(PC),D0 is relative to the extension word", {0x303A, 0x0010}, {}, {{CODE + 0x12, 0xBE}, {CODE + 0x13, 0xEF}},
       0, {{D0, 0xBEEF}, {SR, 0x2708}}},
      {"ORI.B to d16(PC) reads relative to its own extension word", {0x003A, 0x0001, 0x0010},
       {{SR, 0x2704}}, {{CODE + 0x14, 0x80}}, 0, {{SR, 0x2708}}},
      {"MOVEM.L D0/A6,-(A6) stores A6 as it was, A6 updated after", {0x48E6, 0x8002}, {{D0, 0x11}, {A6, DATA + 8}},
       {}, 0, {{A6, DATA}},
       {{DATA + 3, 0x11}, {DATA + 4, 0x00}, {DATA + 5, 0xFF}, {DATA + 6, 0x20}, {DATA + 7, 0x08}}, 0, 38},
      {"MOVEM.W (A0)+,D1/A1 sign-extends and updates A0 at the end", {0x4C98, 0x0202}, {{A0, DATA}},
       {{DATA, 0x80}, {DATA + 1, 0x01}, {DATA + 2, 0xFF}, {DATA + 3, 0xFE}}, 0,
       {{D1, 0xFFFF8001}, {A1, 0xFFFFFFFE}, {A0, DATA + 4}}, {}, 0, 20},
      {"EXG D0,D1", {0xC141}, {{D0, 1}, {D1, 2}}, {}, 0, {{D0, 2}, {D1, 1}}, {}, 0, 6},
      {"EXG A0,A1", {0xC149}, {{A0, 1}, {A1, 2}}, {}, 0, {{A0, 2}, {A1, 1}}},
      {"EXG D0,A1", {0xC189}, {{D0, 1}, {A1, 2}}, {}, 0, {{D0, 2}, {A1, 1}}},
      {"LINK A6,#-8 pushes A6 and makes a frame", {0x4E56, 0xFFF8}, {{A6, 0x00ABCDEF}}, {}, 0,
       {{A6, STACK - 4}, {A7, STACK - 12}}, {{STACK - 4, 0x00}, {STACK - 3, 0xAB}, {STACK - 2, 0xCD}, {STACK - 1, 0xEF}},
       0, 16},
      {"UNLK A6 restores A6 and A7", {0x4E5E}, {{A6, DATA}}, {{DATA, 0x00}, {DATA + 1, 0x12}, {DATA + 2, 0x34}, {DATA + 3, 0x56}},
       0, {{A6, 0x00123456}, {A7, DATA + 4}}, {}, 0, 12},
      {"UNLK A7 leaves A7 at the long it loaded", {0x4E5F}, {{A7, DATA}},
       {{DATA, 0x00}, {DATA + 1, 0xFF}, {DATA + 2, 0x80}, {DATA + 3, 0x00}}, 0, {{A7, 0x00FF8000}}, {}, 0, 12},
      {"DBF decrements the low word and branches", {0x51C8, 0xFFFE}, {{D0, 0x00010004}}, {}, 0, {{D0, 0x00010003}},
       {}, CODE, 12},
      {"DBF falls through once the low word becomes $FFFF", {0x51C8, 0xFFFE}, {{D0, 0x00020000}}, {}, 0,
       {{D0, 0x0002FFFF}}},
      {"DBEQ with Z set falls through untouched", {0x57C8, 0xFFFE}, {{D0, 5}, {SR, 0x2704}}, {}, 0, {}},
      {"Scc writes $FF for a true condition", {0x57D0}, {{A0, DATA}, {SR, 0x2704}}, {}, 0, {}, {{DATA, 0xFF}}, 0, 6},
      {"TAS sets N Z from the byte, then bit 7", {0x4AD0}, {{A0, DATA}}, {{DATA, 0x00}}, 0, {{SR, 0x2704}},
       {{DATA, 0x80}}, 0, 4},
      {"EXT.L sign-extends the low word", {0x48C0}, {{D0, 0x00008000}}, {}, 0, {{D0, 0xFFFF8000}, {SR, 0x2708}}},
      {"SWAP swaps the halves", {0x4840}, {{D0, 0x12345678}}, {}, 0, {{D0, 0x56781234}, {SR, 0x2700}}},
      // Refusals.
      {"CHK is not carried out", {0x4181}, {}, {}, 1, {}, {}, CODE},
      {"MOVEP is not carried out", {0x0188, 0x0000}, {}, {}, 1, {}, {}, CODE},
      {"STOP is not carried out", {0x4E72, 0x2000}, {}, {}, 1, {}, {}, CODE},
      {"RESET is not carried out", {0x4E70}, {}, {}, 1, {}, {}, CODE},
      {"TRAPV is not carried out", {0x4E76}, {{SR, 0x2702}}, {}, 1, {}, {}, CODE},
      {"ILLEGAL is not carried out", {0x4AFC}, {}, {}, 1, {}, {}, CODE},
      {"a line-A word is not carried out", {0xA000}, {}, {}, 1, {}, {}, CODE},
      {"a line-F word is not carried out", {0xF123}, {}, {}, 1, {}, {}, CODE},
      {"MOVEC is not carried out", {0x4E7B, 0x0801}, {}, {}, 1, {}, {}, CODE},
      {"an unknown word is not carried out", {0x4C00}, {}, {}, 1, {}, {}, CODE},
      // Cycle estimates.
      {"MOVE.W (A0),D1 costs 8", {0x3210}, {{A0, DATA}}, {}, 0, {{SR, 0x2704}}, {}, 0, 8},
      {"MOVE.L (A0),(A1) costs 20", {0x2290}, {{A0, DATA}, {A1, DATA + 8}}, {}, 0, {{SR, 0x2704}}, {}, 0, 20},
      {"ADDA.L D0,A0 costs 6", {0xD1C0}, {{D0, 4}}, {}, 0, {{A0, 4}}, {}, 0, 6},
      {"MULU costs 70", {0xC0C1}, {{D0, 3}, {D1, 5}}, {}, 0, {{D0, 15}, {SR, 0x2700}}, {}, 0, 70},
      {"a taken BRA costs 10", {0x6002}, {}, {}, 0, {}, {}, CODE + 4, 10},
      {"an untaken BEQ costs 10", {0x6702}, {}, {}, 0, {}, {}, 0, 10},
      {"JSR (A0) costs 18 + 4 and pushes the next PC", {0x4E90}, {{A0, 0x000456}}, {}, 0, {{A7, STACK - 4}},
       {{STACK - 4, 0x00}, {STACK - 3, 0xFF}, {STACK - 2, 0x10}, {STACK - 1, 0x02}}, 0x000456, 22},
      {"LEA abs.l costs 16", {0x41F9, 0x0012, 0x3456}, {}, {}, 0, {{A0, 0x00123456}}, {}, 0, 16},
      {"ORI.L #imm,D0 costs 16", {0x0080, 0x0000, 0x0001}, {}, {}, 0, {{D0, 1}}, {}, 0, 16},
      {"CMPI.L #imm,D0 costs 14 and leaves X", {0x0C80, 0x0000, 0x0001}, {}, {}, 0, {{SR, 0x2709}}, {}, 0, 14},
      {"LSL.W #8 costs 6 + 16", {0xE149}, {{D1, 0x0012}}, {}, 0, {{D1, 0x1200}}, {}, 0, 22},
      {"LSL.L D2,D1 costs 16", {0xE5A9}, {{D1, 1}, {D2, 1}}, {}, 0, {{D1, 2}}, {}, 0, 16},
  };
  return k;
}

// The parameter is an index into cases() rather than a Case, so the test body and case_name look
// up the same row.
class InterpEdge : public ::testing::TestWithParam<size_t> {};

// Runs one row: set up memory and registers, copy the CPU as the expectation, patch in the listed
// results, step once and compare. Since the copy is taken after the inputs are in place, a
// register that changes without being named in the row fails the test.
TEST_P(InterpEdge, OneStep) {
  const Case& c = cases()[GetParam()];
  reset_machine();
  put_code(CODE, c.code);
  // The long at $80 is TRAP #0's vector; it is made $00001234, the PC that row expects. It is
  // stored anew for every row because ROM is not cleared between tests and the handler test puts
  // another address there.
  flat::put_word(0x80, 0x0000);
  flat::put_word(0x82, 0x1234);
  for (const Byte& b : c.mem) flat::at(b.a) = b.v;
  // SR is collected in a local and stored once after the loop, as reg_ref does not lead to the
  // CPU's SR.
  uint32_t sr = SR0;
  for (const Reg& r : c.in) {
    if (r.r == SR) sr = r.v;
    else reg_ref(r.r) = r.v;
  }
  g_cpu.sr = (uint16_t)sr;
  g_cpu.pc = CODE;
  // Must come after all inputs, the PC included, and before the step; otherwise untouched
  // registers would be compared with the wrong values.
  M68kCpu want = g_cpu;
  // Two bytes per word: the three-word LEA abs.l must end at CODE + 6 = $FF1006.
  want.pc = c.pc ? c.pc : CODE + 2 * (uint32_t)c.code.size();
  // The listed results overwrite the copied inputs, so an SR named here replaces the whole word
  // and must include the upper byte.
  for (const Reg& r : c.out) {
    if (r.r == SR) want.sr = (uint16_t)r.v;
    else if (r.r < 8) want.d[r.r] = r.v;
    else if (r.r < 16) want.a[r.r - 8] = r.v;
    else want.usp = r.v;
  }

  const int status = m68k_interp_step();
  EXPECT_EQ(status, c.status);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_cpu.d[i], want.d[i]) << "D" << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_cpu.a[i], want.a[i]) << "A" << i;
  EXPECT_EQ(g_cpu.sr, want.sr);
  EXPECT_EQ(g_cpu.pc, want.pc);
  EXPECT_EQ(g_cpu.usp, want.usp);
  for (const Byte& b : c.mem_out) EXPECT_EQ(flat::at(b.a), b.v) << std::hex << b.a;
  // A refusal must name the instruction by its own address and first word, even when operands were
  // already read. Registers and flags may have changed by then, as with DIVU through (A0)+ or
  // NOT.W A1, so the comparisons above apply to refused rows too.
  if (status == M68KI_REFUSED) {
    EXPECT_EQ(g_m68ki_bad_pc, CODE);
    EXPECT_EQ(g_m68ki_bad_op, c.code[0]);
    EXPECT_EQ(g_native_insn_count, 0u) << "a refused instruction is not charged";
    EXPECT_EQ(g_cycle_accumulator, 0u);
  } else {
    EXPECT_EQ(g_native_insn_count, 1u);
    // Both counters started at 0, and the step must add the same estimate to each.
    EXPECT_EQ(g_audio_cycle_counter, g_cycle_accumulator);
    if (c.cycles) {
      EXPECT_EQ(g_cycle_accumulator, c.cycles);
    }
  }
  // Zeroes the row's bytes through flat::at, which reaches whichever array backs them, so a row
  // leaves neither code nor operands behind.
  for (const Byte& b : c.mem) flat::at(b.a) = 0;
  for (size_t i = 0; i < 2 * c.code.size(); ++i) flat::at(CODE + (uint32_t)i) = 0;
}

// gtest accepts only letters, digits and underscores here and wants unique names. The leading
// index keeps two rows apart whose texts turn equal after the replacement. Row 2 becomes
// 2_ASL_B__1_of__40_gives__80_with_V.
std::string case_name(const ::testing::TestParamInfo<size_t>& info) {
  std::string n = std::to_string(info.param) + "_" + cases()[info.param].name;
  // isalnum is defined for unsigned char values and EOF, so the cast in the test below is needed
  // where char is signed.
  for (char& ch : n)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return n;
}

// Range excludes its end, so the indices are 0 to size - 1 and a row added to the table becomes a
// test without a change here.
INSTANTIATE_TEST_SUITE_P(Table, InterpEdge, ::testing::Range<size_t>(0, cases().size()), case_name);

// ---- SR writes that look for a deliverable interrupt ------------------------------

// MOVE, ANDI and EORI to SR can lower the mask and ask the core to deliver a
// latched vertical interrupt (site 5); ORI to SR and the CCR forms cannot.
TEST(InterpSrWrites, OnlyMoveAndiEoriToSrAskForADeliverableInterrupt) {
  struct Row {
    std::vector<uint16_t> code;
    bool asks;
  };
  // The operands are picked so that the interrupt mask is 0 after each instruction. What separates
  // the rows is therefore the kind of instruction and not the resulting SR.
  const Row rows[] = {
      {{0x46C0}, true},           // MOVE D0,SR
      {{0x027C, 0xF8FF}, true},   // ANDI #$F8FF,SR
      {{0x0A7C, 0x0000}, true},   // EORI #0,SR
      {{0x007C, 0x0000}, false},  // ORI #0,SR
      {{0x44C0}, false},          // MOVE D0,CCR
      {{0x003C, 0x0000}, false},  // ORI #0,CCR
      {{0x023C, 0x00FF}, false},  // ANDI #$FF,CCR
      {{0x0A3C, 0x0000}, false},  // EORI #0,CCR
  };
  for (const Row& r : rows) {
    // Needed for every row: s_yield_site would otherwise still hold the site recorded by the row
    // before.
    reset_machine();
    put_code(CODE, r.code);
    g_cpu.pc = CODE;
    g_cpu.sr = 0x2000;  // mask 0: a check would find the interrupt deliverable
    // The source of MOVE D0,SR: the same value as SR, so the mask stays 0. Its low byte is 0, so
    // MOVE D0,CCR merely clears the flags.
    g_cpu.d[0] = 0x2000;
    // A running chunk and a latched interrupt are the conditions under which the check yields;
    // with them in place, a site of 0 afterwards means that no check took place.
    s_chunk_running = 1;
    s_own_vint_latched = 1;
    ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
    EXPECT_EQ(s_yield_site, r.asks ? (uint32_t)YIELD_IRQ_POLL : 0u) << std::hex << r.code[0];
  }
  s_chunk_running = 0;
  s_own_vint_latched = 0;
}

// ---- Per-instruction accounting -----------------------------------------------------

// The vblank check runs once the accumulator is at or above the threshold; past
// 255,711 cycles inside a chunk it charges the budget, which here is spent.
TEST(InterpAccounting, TheVblankCheckRunsAtTheThreshold) {
  // NOP costs 4, so the accumulator goes from 255710 to 255714 both times. That stays below
  // 300000, where no check may run, and reaches the default threshold, where it must.
  for (uint32_t threshold : {300000u, (uint32_t)GLUE_VBLANK_THRESHOLD}) {
    reset_machine();
    put_code(CODE, {0x4E71});
    g_cpu.pc = CODE;
    // Has to follow reset_machine, which stores the default threshold.
    g_vblank_threshold = threshold;
    g_cycle_accumulator = 255710;
    s_chunk_running = 1;
    // One unit of budget is left, with a divisor of 1 and the audio mark at 0, so the NOP's 4
    // audio cycles are enough to use it up and the check ends in a budget yield.
    s_chunk_remaining = 1;
    s_chunk_audio_mark = 0;
    s_cycle_divisor = 1;
    // This count runs on from test to test, so the difference is what gets compared.
    const uint64_t yields = g_chunk_yield_count;
    ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
    EXPECT_EQ(g_cycle_accumulator, 255714u);
    EXPECT_EQ(g_audio_cycle_counter, 4u);
    EXPECT_EQ(g_chunk_yield_count - yields, threshold == GLUE_VBLANK_THRESHOLD ? 1u : 0u);
    EXPECT_EQ(s_yield_site, threshold == GLUE_VBLANK_THRESHOLD ? (uint32_t)YIELD_BUDGET : 0u);
    s_chunk_running = 0;
  }
  g_vblank_threshold = GLUE_VBLANK_THRESHOLD;
}

// RTS reads its return address without bus side effects: no accessor runs.
TEST(InterpAccounting, RtsReadsItsReturnAddressWithoutTheAccessors) {
  reset_machine();
  put_code(CODE, {0x4E75});
  put_long(STACK, 0x00FF1234);
  g_cpu.pc = CODE;
  // Taken after the setup so that the difference covers the step alone.
  const uint64_t accesses = s_bus_ring_total;
  ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
  EXPECT_EQ(s_bus_ring_total, accesses);
  EXPECT_EQ(g_cpu.pc, 0xFF1234u);
}

// CLR reads its operand before it writes it; Scc only writes.
TEST(InterpAccounting, ClrReadsFirstSccOnlyWrites) {
  reset_machine();
  // The order of the two matters: CLR sets Z, which makes SEQ's condition true for the second
  // step.
  put_code(CODE, {0x4250, 0x57D0});  // CLR.W (A0); SEQ (A0)
  g_cpu.a[0] = DATA;
  g_cpu.pc = CODE;
  uint64_t before = s_bus_ring_total;
  ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
  // An assertion that stops the test, because the ring lookups below count back from the total and
  // would otherwise inspect entries of earlier accesses.
  ASSERT_EQ(s_bus_ring_total - before, 2u);
  // The newest entry sits at total - 1, taken modulo the ring size; the one before it must be the
  // read.
  EXPECT_EQ(s_bus_ring[(s_bus_ring_total - 2) % GLUE_BUS_RING].kind, GLUE_R16);
  EXPECT_EQ(s_bus_ring[(s_bus_ring_total - 1) % GLUE_BUS_RING].kind, GLUE_W16);
  before = s_bus_ring_total;
  ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
  ASSERT_EQ(s_bus_ring_total - before, 1u);
  EXPECT_EQ(s_bus_ring[(s_bus_ring_total - 1) % GLUE_BUS_RING].kind, GLUE_W8);
  // $FF rather than $00 shows that SEQ saw the Z flag left by CLR.
  EXPECT_EQ(flat::at(DATA), 0xFF);
}

// ---- Program counters ------------------------------------------------------------------

TEST(InterpPc, NeitherRomNorWorkRamIsRefused) {
  // $400000 is the first address past the ROM range and $FEFFFE the last word below work RAM.
  // $01400000 shows that the top byte is dropped first: it is refused and reported as $400000, and
  // g_cpu.pc holds the masked value as well.
  for (uint32_t pc : {0x400000u, 0xFEFFFEu, 0x01400000u}) {
    reset_machine();
    g_cpu.pc = pc;
    EXPECT_EQ(m68k_interp_step(), M68KI_PC_REFUSED);
    EXPECT_EQ(g_m68ki_bad_pc, pc & 0xFFFFFFu);
    EXPECT_EQ(g_cpu.pc, pc & 0xFFFFFFu);
  }
}

// Work RAM runs in every entry point but the handler run, ROM in all of them.
TEST(InterpPc, WorkRamRunsEverywhereButInTheHandlerRun) {
  reset_machine();
  // The very first address of work RAM, so the lower bound of the accepted range is tested too.
  put_code(0xFF0000, {0x4E75});  // RTS
  put_long(STACK, 0x000300);
  uint32_t out = 1;
  g_cpu.pc = 0xFF0000;
  EXPECT_EQ(m68k_interp_step(), M68KI_DONE);
  EXPECT_EQ(g_cpu.pc, 0x000300u);
  // The step executed the RTS and moved A7 to STACK + 4, so the stack is set back before the next
  // entry point uses the same return address.
  g_cpu.a[7] = STACK;
  // Here the RTS is executed as well; the run ends because its target $000300 is the stop address.
  // A7 has moved again and needs another reset afterwards.
  EXPECT_EQ(m68k_interp_run(0xFF0000, 0x000300), M68KI_DONE);
  g_cpu.a[7] = STACK;
  // A framed run reads the return address without popping it, so the RAM handler run below finds
  // it at STACK with no reset in between.
  EXPECT_EQ(m68k_interp_run_framed(0xFF0000, &out), M68KI_DONE);
  EXPECT_EQ(out, 0x000300u);
  EXPECT_EQ(m68k_interp_run_ram_handler(0xFF0000, &out), M68KI_DONE);
  EXPECT_EQ(out, 0x000300u);
  EXPECT_EQ(m68k_interp_run_handler(0xFF0000), M68KI_PC_REFUSED);
  EXPECT_EQ(g_m68ki_bad_pc, 0xFF0000u);
  EXPECT_EQ(m68k_interp_run_framed(0x400000, &out), M68KI_PC_REFUSED);
  // out still held $000300 from the run before, so 0 shows that a refused run writes it.
  EXPECT_EQ(out, 0u);
}

// ---- Runs and their exits ----------------------------------------------------------------

// A routine at CODE that calls a subroutine (JSR, then its RTS) before its own RTS.
const std::vector<uint16_t> kCallingRoutine = {
    0x4EB9, 0x00FF, 0x1100,  // JSR $FF1100
    0x7001,                  // MOVEQ #1,D0
    0x4E75,                  // RTS
};

// The subroutine's RTS runs at call depth 1 and goes back to the routine; the RTS at depth 0 ends
// the run and supplies out from the long at A7.
TEST(InterpRuns, FramedStopsAtItsOwnRtsWithA7Unchanged) {
  reset_machine();
  put_code(CODE, kCallingRoutine);
  put_code(0xFF1100, {0x7202, 0x4E75});  // MOVEQ #2,D1; RTS
  put_long(STACK, 0x00FF4321);
  uint32_t out = 0;
  EXPECT_EQ(m68k_interp_run_framed(CODE, &out), M68KI_DONE);
  EXPECT_EQ(out, 0xFF4321u);
  EXPECT_EQ(g_cpu.a[7], STACK);
  // JSR takes 6 bytes and MOVEQ 2, so the routine's own RTS is at CODE + 8.
  EXPECT_EQ(g_cpu.pc, CODE + 8) << "the final RTS is not executed";
  EXPECT_EQ(g_cpu.d[0], 1u);
  EXPECT_EQ(g_cpu.d[1], 2u);
  // JSR, MOVEQ #2, the inner RTS and MOVEQ #1; the final RTS does not count.
  EXPECT_EQ(g_m68ki_insn_count, 4u);
  ASSERT_EQ(g_m68ki_discover_count, 1);
  EXPECT_EQ(g_m68ki_discover[0], 0xFF1100u);
}

TEST(InterpRuns, FramedRtrTakesTheLongAboveTheCcrWord) {
  reset_machine();
  put_code(CODE, {0x4E77});
  // A frame for RTR: the CCR word $001F at STACK, then the return address $00FF2222 at STACK + 2.
  put_code(STACK, {0x001F, 0x00FF, 0x2222});
  uint32_t out = 0;
  EXPECT_EQ(m68k_interp_run_framed(CODE, &out), M68KI_DONE);
  EXPECT_EQ(out, 0xFF2222u);
  EXPECT_EQ(g_cpu.a[7], STACK);
  // The final RTR is not executed either, so the $1F in its frame must not reach the flags.
  EXPECT_EQ(g_cpu.sr, SR0);
}

TEST(InterpRuns, RunStopsAtTheStopAddress) {
  reset_machine();
  put_code(CODE, {0x7001, 0x7202, 0x7403});
  // The stop address is compared before the instruction there runs: MOVEQ #3,D2 at CODE + 4 is
  // left out and D2 stays 0.
  EXPECT_EQ(m68k_interp_run(CODE, CODE + 4), M68KI_DONE);
  EXPECT_EQ(g_cpu.d[1], 2u);
  EXPECT_EQ(g_cpu.d[2], 0u);
  EXPECT_EQ(g_m68ki_insn_count, 2u);
}

// The handler's final RTE is charged (20 cycles) but not executed; an RTE
// that closes a TRAP inside it, or one at a deeper call level, runs.
TEST(InterpRuns, HandlerEndsAtItsFinalRte) {
  reset_machine();
  put_code(0x000300, {0x4E40, 0x7005, 0x4E73});  // TRAP #0; MOVEQ #5,D0; RTE
  put_code(0x000400, {0x7207, 0x4E73});          // trap handler: MOVEQ #7,D1; RTE
  // TRAP #0's vector, replacing whatever an earlier test stored there.
  put_long(0x80, 0x000400);
  g_cpu.sr = 0x2300;
  EXPECT_EQ(m68k_interp_run_handler(0x000300), M68KI_DONE);
  EXPECT_EQ(g_cpu.d[0], 5u);
  EXPECT_EQ(g_cpu.d[1], 7u);
  EXPECT_EQ(g_cpu.a[7], STACK) << "the trap's RTE popped its frame, the final one nothing";
  // TRAP and MOVEQ take 2 bytes each, so the PC rests on the final RTE at $000304.
  EXPECT_EQ(g_cpu.pc, 0x000304u);
  EXPECT_EQ(g_cpu.sr, 0x2300);
  // TRAP, MOVEQ #7, the trap's RTE, MOVEQ #5 and the final RTE, which is charged without being
  // executed. The cycle sum below lists them in this order: 34 + 4 + 20 + 4 + 20 = 82.
  EXPECT_EQ(g_native_insn_count, 5u);
  EXPECT_EQ(g_cycle_accumulator, 34u + 4 + 20 + 4 + 20);
  // The start address is checked as well, not just the targets of jumps.
  EXPECT_EQ(m68k_interp_run_handler(0x400000), M68KI_PC_REFUSED);
}

TEST(InterpRuns, HandlerRefusesAProgramCounterAtOrAbove400000) {
  reset_machine();
  // The start is in ROM and JMP itself is carried out; the refusal comes at its target, which is
  // the address reported.
  put_code(0x000300, {0x4EF9, 0x00FF, 0x0000});  // JMP $FF0000
  EXPECT_EQ(m68k_interp_run_handler(0x000300), M68KI_PC_REFUSED);
  EXPECT_EQ(g_m68ki_bad_pc, 0xFF0000u);
}

// An RTE ends RAM code at trap depth 0 whatever the call depth: the return
// addresses of unfinished calls are dropped and the unwind counter is set.
TEST(InterpRuns, RamHandlerRteDropsUnfinishedCallsAndAsksToUnwind) {
  reset_machine();
  // The displacement 2 counts from the extension word at CODE + 2, so the target is CODE + 4, the
  // RTE. It is reached at call depth 1 with the return address still on the stack.
  put_code(CODE, {0x6100, 0x0002, 0x4E73});  // BSR.W to the RTE after it
  uint32_t out = 7;
  EXPECT_EQ(m68k_interp_run_ram_handler(CODE, &out), M68KI_DONE);
  // 0 marks an exit by RTE, where there is no return address to hand back; the 7 stored beforehand
  // shows that it was written.
  EXPECT_EQ(out, 0u);
  // BSR had lowered A7 by 4; dropping its return address brings it back to the value at entry.
  EXPECT_EQ(g_cpu.a[7], STACK);
  EXPECT_EQ(s_rte_real, 1u);
  EXPECT_EQ(g_native_insn_count, 2u);
  EXPECT_EQ(g_cycle_accumulator, 18u + 20);
}

TEST(InterpRuns, TheLimitEndsAnEndlessLoop) {
  reset_machine();
  put_code(CODE, {0x60FE});  // BRA.S *
  g_vblank_threshold = 0xFFFFFFFFu;  // no vblank check (its watchdog) outside a chunk
  // The stop address 0 is not reached, since the branch keeps going to CODE, so the limit is the
  // one way out.
  EXPECT_EQ(m68k_interp_run(CODE, 0), M68KI_LIMIT);
  g_vblank_threshold = GLUE_VBLANK_THRESHOLD;
  // The instruction that goes over the limit is already counted when the run gives up.
  EXPECT_EQ(g_m68ki_insn_count, (uint64_t)M68KI_INSN_LIMIT + 1);
  EXPECT_EQ(g_m68ki_bad_pc, CODE);
}

TEST(InterpRuns, ARefusalStopsTheRunAndNamesTheInstruction) {
  reset_machine();
  // MOVEQ runs and ILLEGAL is refused, so the reported address is CODE + 2 and not the start of
  // the run.
  put_code(CODE, {0x7001, 0x4AFC});
  uint32_t out = 5;
  EXPECT_EQ(m68k_interp_run_framed(CODE, &out), M68KI_REFUSED);
  EXPECT_EQ(g_m68ki_bad_pc, CODE + 2);
  EXPECT_EQ(g_m68ki_bad_op, 0x4AFC);
  EXPECT_EQ(out, 0u);
}

// ---- Discovered targets -------------------------------------------------------------------

TEST(InterpDiscover, TargetsAreKeptOnceInFirstSeenOrder) {
  reset_machine();
  // $FF1200 is called twice, and $FF1100 is reached both by the JMP inside $FF1200 and by a JSR,
  // yet the list must end with two entries.
  put_code(CODE, {0x4EB9, 0x00FF, 0x1200,   // JSR $FF1200
                  0x4EB9, 0x00FF, 0x1100,   // JSR $FF1100
                  0x4EB9, 0x00FF, 0x1200,   // JSR $FF1200 again
                  0x4E75});
  put_code(0xFF1100, {0x4E75});
  put_code(0xFF1200, {0x4EF9, 0x00FF, 0x1100});  // JMP $FF1100
  uint32_t out = 0;
  ASSERT_EQ(m68k_interp_run_framed(CODE, &out), M68KI_DONE);
  ASSERT_EQ(g_m68ki_discover_count, 2);
  EXPECT_EQ(g_m68ki_discover[0], 0xFF1200u);
  EXPECT_EQ(g_m68ki_discover[1], 0xFF1100u);
  // A step does not reset the list; a run entry does.
  g_cpu.pc = 0xFF1200;
  // The step carries out the JMP to $FF1100, which is already listed, so the count stays at 2.
  ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
  EXPECT_EQ(g_m68ki_discover_count, 2);
  // A lone RTS calls nothing, so the empty list after the run comes from the reset at its entry.
  put_code(0xFF1300, {0x4E75});
  ASSERT_EQ(m68k_interp_run_framed(0xFF1300, &out), M68KI_DONE);
  EXPECT_EQ(g_m68ki_discover_count, 0);
}

TEST(InterpDiscover, TheListStopsAt512) {
  reset_machine();
  std::vector<uint16_t> code;
  // Builds 600 JSRs, more than the list holds, each to an RTS of its own. The targets run from
  // $020000 to $0204AE in steps of 2. The caller takes 600 * 6 + 2 = 3602 bytes from $010000 and
  // so stays clear of them.
  for (uint32_t k = 0; k < 600; ++k) {
    const uint32_t target = 0x020000 + 2 * k;
    flat::put_word(target, 0x4E75);
    code.insert(code.end(), {0x4EB9, (uint16_t)(target >> 16), (uint16_t)target});
  }
  code.push_back(0x4E75);
  put_code(0x010000, code);
  uint32_t out = 0;
  ASSERT_EQ(m68k_interp_run_framed(0x010000, &out), M68KI_DONE);
  // A full list does not end the run: the remaining calls are carried out and their targets are
  // not recorded.
  ASSERT_EQ(g_m68ki_discover_count, (int32_t)M68KI_DISCOVER_MAX);
  // The last slot holds the 512th target, $0203FE, so the earliest targets are kept and later ones
  // do not replace them.
  EXPECT_EQ(g_m68ki_discover[511], 0x020000u + 2 * 511);
}

// ---- Hook sites ----------------------------------------------------------------------------

int hook_all(uint32_t) { return 1; }
int hook_none(uint32_t) { return 0; }

TEST(InterpHooks, AStepAtAHookSiteReturnsUncharged) {
  reset_machine();
  s_hook_sites = {0xFF1100};
  flat::instruction_hook = hook_all;
  // A line-F word, which the interpreter would refuse; M68KI_DONE therefore shows that the hook
  // stood in for the instruction. The step then acts like an RTS and takes its new PC from the
  // long at A7.
  put_code(0xFF1100, {0xFF01});
  put_long(STACK, 0x00FF2468);
  g_cpu.pc = 0xFF1100;
  EXPECT_EQ(m68k_interp_step(), M68KI_DONE);
  EXPECT_EQ(g_cpu.pc, 0xFF2468u);
  EXPECT_EQ(g_cpu.a[7], STACK + 4);
  EXPECT_EQ(g_native_insn_count, 0u);
  EXPECT_EQ(g_cycle_accumulator, 0u);
}

TEST(InterpHooks, AHookThatDeclinesLeavesTheInstructionToRun) {
  reset_machine();
  s_hook_sites = {0xFF1100};
  flat::instruction_hook = hook_none;
  // A NOP, so that the PC moving on by 2 and one counted instruction show that it ran normally.
  put_code(0xFF1100, {0x4E71});
  g_cpu.pc = 0xFF1100;
  EXPECT_EQ(m68k_interp_step(), M68KI_DONE);
  EXPECT_EQ(g_cpu.pc, 0xFF1102u);
  EXPECT_EQ(g_native_insn_count, 1u);
}

TEST(InterpHooks, FramedRunsReturnThroughHookSites) {
  reset_machine();
  s_hook_sites = {0xFF1100};
  flat::instruction_hook = hook_all;
  put_code(CODE, kCallingRoutine);  // its JSR target is the hook site
  put_long(STACK, 0x00FF4321);
  uint32_t out = 0;
  // Deeper: the hook pops the JSR's return address and the routine goes on.
  EXPECT_EQ(m68k_interp_run_framed(CODE, &out), M68KI_DONE);
  EXPECT_EQ(g_cpu.d[0], 1u);
  EXPECT_EQ(out, 0xFF4321u);
  // The two are the JSR and MOVEQ #1; the routine's final RTS is not counted either.
  EXPECT_EQ(g_m68ki_insn_count, 2u) << "the hook's return is not counted";
  // At depth 0 the hook site is the routine's return: A7 unchanged.
  g_cpu.a[7] = STACK;
  EXPECT_EQ(m68k_interp_run_framed(0xFF1100, &out), M68KI_DONE);
  EXPECT_EQ(out, 0xFF4321u);
  EXPECT_EQ(g_cpu.a[7], STACK);
}

// Nothing is stored at $000300, so the word there may come from an earlier test. It does not
// matter, because the hook answers before an instruction is executed or counted.
TEST(InterpHooks, AHandlerEndsAtAHookSiteAtDepthZero) {
  reset_machine();
  s_hook_sites = {0x000300};
  flat::instruction_hook = hook_all;
  EXPECT_EQ(m68k_interp_run_handler(0x000300), M68KI_DONE);
  EXPECT_EQ(g_cpu.a[7], STACK);
  EXPECT_EQ(g_m68ki_insn_count, 0u);
}

// ---- Coverage --------------------------------------------------------------------------------

TEST(InterpCoverage, TheDumpListsExactlyTheExecutedWordAddresses) {
  reset_machine();
  // The addresses executed by earlier tests would otherwise show up in the dump.
  m68ki_cov_reset();
  put_code(0x000200, {0x4E71, 0x4E71, 0x4AFC});
  g_cpu.pc = 0x000200;
  ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
  ASSERT_EQ(m68k_interp_step(), M68KI_DONE);
  ASSERT_EQ(m68k_interp_cov_active(), 1);
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(m68k_interp_cov_dump(f), 2);
  // A refused instruction is covered too.
  EXPECT_EQ(m68k_interp_step(), M68KI_REFUSED);
  // The file is not rewound between the dumps, so the second one is appended and the text read
  // below holds 2 + 3 lines. They are 7 bytes each, 35 in all, which fits the buffer.
  EXPECT_EQ(m68k_interp_cov_dump(f), 3);
  rewind(f);
  char text[64] = {};
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  EXPECT_EQ(std::string(text, n), "000200\n000202\n000200\n000202\n000204\n");
  // These words are in ROM, which reset_machine does not clear.
  for (uint32_t a = 0x200; a < 0x206; ++a) flat::at(a) = 0;
}

}  // namespace
