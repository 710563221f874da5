// 68000 instruction decoder: one guest instruction -> one flat M68kInsn.
//
// Words are fetched through a RomImage (rom_read16); a word out of the image
// reads $FFFF, which decodes as ILLEGAL. The decoder allocates nothing.
#pragma once

#include <cstdint>

#include "runtime/machine/rom_image.h"

// Operation kinds, in a fixed order.
enum M68kOp : uint32_t {
  M68K_OP_UNKNOWN = 0,
  M68K_OP_MOVE = 1,
  M68K_OP_MOVEQ = 2,
  M68K_OP_JSR = 3,
  M68K_OP_BSR = 4,
  M68K_OP_JMP = 5,
  M68K_OP_BRA = 6,
  M68K_OP_BCC = 7,
  M68K_OP_DBCC = 8,  // decrement-and-branch
  M68K_OP_RTS = 9,
  M68K_OP_RTE = 10,
  M68K_OP_NOP = 11,
  M68K_OP_STOP = 12,
  M68K_OP_TRAP = 13,
  M68K_OP_MOVEA = 14,
  M68K_OP_MOVEM = 15,
  M68K_OP_LEA = 16,
  M68K_OP_PEA = 17,
  M68K_OP_TST = 18,
  M68K_OP_CLR = 19,
  M68K_OP_NEG = 20,
  M68K_OP_NEGX = 21,
  M68K_OP_NOT = 22,
  M68K_OP_EXT = 23,
  M68K_OP_SWAP = 24,
  M68K_OP_ORI = 25,
  M68K_OP_ANDI = 26,
  M68K_OP_SUBI = 27,
  M68K_OP_ADDI = 28,
  M68K_OP_EORI = 29,
  M68K_OP_CMPI = 30,
  M68K_OP_ADD = 31,
  M68K_OP_ADDA = 32,
  M68K_OP_ADDQ = 33,
  M68K_OP_SUB = 34,
  M68K_OP_SUBA = 35,
  M68K_OP_SUBQ = 36,
  M68K_OP_AND = 37,
  M68K_OP_OR = 38,
  M68K_OP_EOR = 39,
  M68K_OP_CMP = 40,
  M68K_OP_CMPA = 41,
  M68K_OP_LSL = 42,
  M68K_OP_LSR = 43,
  M68K_OP_ASL = 44,
  M68K_OP_ASR = 45,
  M68K_OP_ROL = 46,
  M68K_OP_ROR = 47,
  M68K_OP_ROXL = 48,
  M68K_OP_ROXR = 49,
  M68K_OP_SCC = 50,
  M68K_OP_LINK = 51,
  M68K_OP_UNLK = 52,
  M68K_OP_MULS = 53,
  M68K_OP_MULU = 54,
  M68K_OP_DIVS = 55,
  M68K_OP_DIVU = 56,
  M68K_OP_ABCD = 57,
  M68K_OP_SBCD = 58,
  M68K_OP_BTST = 59,
  M68K_OP_BCHG = 60,
  M68K_OP_BCLR = 61,
  M68K_OP_BSET = 62,
  M68K_OP_MOVEP = 63,
  M68K_OP_CHK = 64,
  M68K_OP_NBCD = 65,
  M68K_OP_TAS = 66,
  M68K_OP_MOVE_USP = 67,
  M68K_OP_MOVE_SR = 68,
  M68K_OP_MOVE_CCR = 69,
  M68K_OP_MOVEC = 70,
  M68K_OP_EXG = 71,
  M68K_OP_ADDX = 72,
  M68K_OP_SUBX = 73,
  M68K_OP_ORI_CCR = 74,
  M68K_OP_ORI_SR = 75,
  M68K_OP_ANDI_CCR = 76,
  M68K_OP_ANDI_SR = 77,
  M68K_OP_EORI_CCR = 78,
  M68K_OP_EORI_SR = 79,
  M68K_OP_CMPM = 80,
  M68K_OP_RTR = 81,
  M68K_OP_RESET = 82,
  M68K_OP_TRAPV = 83,
  M68K_OP_ILLEGAL = 84,  // also every line-A and line-F word
  M68K_OP_COUNT = 85,
};

// Operand sizes in M68kInsn::size.
enum : int32_t {
  M68K_SIZE_NONE = -1,
  M68K_SIZE_BYTE = 0,
  M68K_SIZE_WORD = 1,
  M68K_SIZE_LONG = 2,
};

enum : int { M68K_INSN_MAX_WORDS = 8 };

// One decoded instruction; filled by the decoder, owned by the caller.
struct M68kInsn {
  uint32_t pc;          // address decoded
  uint32_t op;          // M68kOp
  int32_t size;         // M68K_SIZE_*
  uint16_t words[M68K_INSN_MAX_WORDS];  // words read, opcode first; unused 0
  int32_t word_count;   // words read
  uint32_t length;      // bytes (2 * word_count)
  // Main effective address, mode * 8 + register (0-63); 60 for the CCR/SR
  // immediate forms; register shifts: the count register, or -1 for an
  // immediate count; ABCD/SBCD: the source register number; ADDX/SUBX/CMPM:
  // the low six opcode bits.
  int32_t ea;
  int32_t dest_ea;      // MOVE/MOVEA destination, mode * 8 + register; else 0
  int32_t reg;          // register named by the opcode, -1 when none
  // Immediate: byte immediates and MOVEQ data sign-extended, words
  // zero-extended, longs whole; ADDQ/SUBQ data and immediate shift counts
  // 1-8; TRAP vector; static bit number (low byte); STOP word; CCR mask.
  uint32_t imm;
  int32_t target;       // branch/jump target (not masked to 24 bits)
  uint8_t has_target;   // 1 when target is set
  uint8_t from_status;  // MOVE SR / MOVE CCR: 1 when the status register is the source
  uint8_t memory_form;  // ABCD/SBCD/ADDX/SUBX: 1 for the -(Ay),-(Ax) form
  uint8_t memory_shift; // 1 for the one-bit memory shifts and rotates
};

// Permissive decode for the interpreter: a few later-family encodings are
// accepted (32-bit branch displacement, MOVEC, MOVE from CCR) and addressing
// modes are not checked. Undefined words become UNKNOWN or ILLEGAL.
// 1 when out was filled; 0 only for a null reader or record.
int m68k_decode(const RomImage* reader, uint32_t address, M68kInsn* out);

// The MC68000 form of the decode. A Bcc/BRA/BSR with displacement byte $FF is
// a one-word branch to address + 1, and MOVEC ($4E7A, $4E7B) decodes as
// ILLEGAL (unsized, one word, no target); every other word decodes as with
// m68k_decode, addressing modes unchecked (see m68k_legal_68000).
// 1 when out was filled; 0 for a null reader or record or an odd address.
int m68k_decode_68000(const RomImage* reader, uint32_t address, M68kInsn* out);

// 1 when a record of m68k_decode_68000 is an instruction the MC68000 defines
// (ILLEGAL $4AFC included) with an operand size and addressing modes it allows
// for that instruction; 0 for unknown words, line A and F, MOVEC, MOVE from
// CCR, MOVEA.B, An where only data registers go, mode 7 register 5-7, written
// PC-relative or immediate operands, non-control modes of JMP/JSR/LEA/PEA and
// the like, and for a null record. The step-code generator's rule for which
// rows get a translated body.
int m68k_legal_68000(const M68kInsn* insn);

// 1 for JMP, BRA, RTS, RTE, RTR and ILLEGAL (no fall-through), else 0.
int m68k_is_terminator(const M68kInsn* insn);
// 1 for JSR and BSR, else 0.
int m68k_is_call(const M68kInsn* insn);
