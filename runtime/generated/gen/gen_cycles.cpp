// Row cycles: the MC68000 user's manual execution times (effective-address
// times included) with the module rules for path-dependent instructions:
// branches count as taken, DBcc as looping back, Scc Dn as true, MULU/MULS as
// 54 + ea, DIVU/DIVS at the published maximum, register-count shifts at a fixed
// 14/16, and the immediate-to-Dn and bit-number adjustments below.
#include "runtime/generated/gen/gen_emit.h"

namespace {

int ea_mode(int ea) { return (ea >> 3) & 7; }
int ea_reg(int ea) { return ea & 7; }
bool is_reg(int ea) { return ea_mode(ea) <= 1; }
bool is_imm(int ea) { return ea == 60; }

// Effective-address calculation time for byte/word (long adds 4 for memory
// and immediate operands).
unsigned ea_time(int ea, int size) {
  bool l = size == M68K_SIZE_LONG;
  switch (ea_mode(ea)) {
    case 0:
    case 1: return 0;
    case 2:
    case 3: return l ? 8 : 4;
    case 4: return l ? 10 : 6;
    case 5: return l ? 12 : 8;
    case 6: return l ? 14 : 10;
    default:
      switch (ea_reg(ea)) {
        case 0: return l ? 12 : 8;
        case 1: return l ? 16 : 12;
        case 2: return l ? 12 : 8;
        case 3: return l ? 14 : 10;
        case 4: return l ? 8 : 4;
        default: return 0;
      }
  }
}

// Destination time of MOVE: as ea_time, but -(An) costs what (An) does.
unsigned move_dest_time(int ea, int size) {
  if (ea_mode(ea) == 4) return ea_time(2 * 8, size);
  return ea_time(ea, size);
}

// JMP/JSR/LEA/PEA times by control mode: (An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn).
unsigned control_time(int ea, const unsigned t[7]) {
  switch (ea_mode(ea)) {
    case 2: return t[0];
    case 5: return t[1];
    case 6: return t[2];
    case 7:
      switch (ea_reg(ea)) {
        case 0: return t[3];
        case 1: return t[4];
        case 2: return t[5];
        case 3: return t[6];
        default: return 0;
      }
    default: return 0;
  }
}

// MOVEM base time by mode (n registers add 4 each for words, 8 for longs).
unsigned movem_base(int ea, bool to_regs) {
  static const unsigned m2r[7] = {12, 16, 18, 16, 20, 16, 18};
  static const unsigned r2m[7] = {8, 12, 14, 12, 16, 0, 0};
  int mode = ea_mode(ea);
  if (mode == 3) return 12;  // (An)+ (memory to registers only)
  if (mode == 4) return 8;   // -(An) (registers to memory only)
  return control_time(ea, to_regs ? m2r : r2m);
}

unsigned popcount16(unsigned v) {
  unsigned n = 0;
  for (; v; v &= v - 1) n++;
  return n;
}

}  // namespace

unsigned gen_row_cycles(const M68kInsn& in) {
  const int ea = in.ea;
  const int sz = in.size;
  const bool l = sz == M68K_SIZE_LONG;
  const uint16_t op0 = in.words[0];
  switch (in.op) {
    case M68K_OP_MOVE:
      return 4 + ea_time(ea, sz) + move_dest_time(in.dest_ea, sz);
    case M68K_OP_MOVEA:
      return 4 + ea_time(ea, sz);
    case M68K_OP_MOVEQ:
      return 4;

    case M68K_OP_ADD:
    case M68K_OP_SUB:
    case M68K_OP_AND:
    case M68K_OP_OR: {
      bool to_mem = (op0 & 0x0100) != 0;
      if (to_mem) return (l ? 12 : 8) + ea_time(ea, sz);
      // Long into Dn: 6 + ea, with a base of 8 for register and immediate sources.
      if (l) return ((is_reg(ea) || is_imm(ea)) ? 8 : 6) + ea_time(ea, sz);
      return 4 + ea_time(ea, sz);
    }
    case M68K_OP_EOR:
      if (is_reg(ea)) return l ? 8 : 4;
      return (l ? 12 : 8) + ea_time(ea, sz);
    case M68K_OP_CMP:
      return (l ? 6 : 4) + ea_time(ea, sz);
    case M68K_OP_ADDA:
    case M68K_OP_SUBA:
      if (l) return ((is_reg(ea) || is_imm(ea)) ? 8 : 6) + ea_time(ea, sz);
      return 8 + ea_time(ea, sz);
    case M68K_OP_CMPA:
      return 6 + ea_time(ea, sz);

    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI:
      // ANDI.L #,Dn counts 16 like the other long immediates.
      if (ea_mode(ea) == 0) return l ? 16 : 8;
      return (l ? 20 : 12) + ea_time(ea, sz);
    case M68K_OP_CMPI:
      if (ea_mode(ea) == 0) return l ? 14 : 8;
      return (l ? 12 : 8) + ea_time(ea, sz);
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ:
      if (ea_mode(ea) == 0) return l ? 8 : 4;
      if (ea_mode(ea) == 1) return 8;
      return (l ? 12 : 8) + ea_time(ea, sz);

    case M68K_OP_CLR:
    case M68K_OP_NEG:
    case M68K_OP_NEGX:
    case M68K_OP_NOT:
      if (ea_mode(ea) == 0) return l ? 6 : 4;
      return (l ? 12 : 8) + ea_time(ea, sz);
    case M68K_OP_TST:
      return 4 + ea_time(ea, sz);
    case M68K_OP_NBCD:
      return ea_mode(ea) == 0 ? 6 : 8 + ea_time(ea, M68K_SIZE_BYTE);
    case M68K_OP_TAS:
      return ea_mode(ea) == 0 ? 4 : 10 + ea_time(ea, M68K_SIZE_BYTE);
    case M68K_OP_SCC:
      // Scc Dn counts its true time; the body reports 4 when false.
      return ea_mode(ea) == 0 ? 6 : 8 + ea_time(ea, M68K_SIZE_BYTE);

    case M68K_OP_BCC:
    case M68K_OP_BRA:
      return 10;
    case M68K_OP_BSR:
      return 18;
    case M68K_OP_DBCC:
      return 10;

    case M68K_OP_JMP: {
      static const unsigned t[7] = {8, 10, 14, 10, 12, 10, 14};
      return control_time(ea, t);
    }
    case M68K_OP_JSR: {
      static const unsigned t[7] = {16, 18, 22, 18, 20, 18, 22};
      return control_time(ea, t);
    }
    case M68K_OP_LEA: {
      static const unsigned t[7] = {4, 8, 12, 8, 12, 8, 12};
      return control_time(ea, t);
    }
    case M68K_OP_PEA: {
      static const unsigned t[7] = {12, 16, 20, 16, 20, 16, 20};
      return control_time(ea, t);
    }
    case M68K_OP_MOVEM: {
      bool to_regs = (op0 & 0x0400) != 0;
      unsigned n = popcount16(in.words[1]);
      return movem_base(ea, to_regs) + n * (l ? 8 : 4);
    }

    case M68K_OP_LSL:
    case M68K_OP_LSR:
    case M68K_OP_ASL:
    case M68K_OP_ASR:
    case M68K_OP_ROL:
    case M68K_OP_ROR:
    case M68K_OP_ROXL:
    case M68K_OP_ROXR:
      if (in.memory_shift) return 8 + ea_time(ea, M68K_SIZE_WORD);
      if (ea >= 0) return l ? 16 : 14;  // count in a register: fixed row value
      return (l ? 8 : 6) + 2 * in.imm;

    case M68K_OP_MULU:
    case M68K_OP_MULS:
      return 54 + ea_time(ea, M68K_SIZE_WORD);
    case M68K_OP_DIVU:
      return 140 + ea_time(ea, M68K_SIZE_WORD);
    case M68K_OP_DIVS:
      return 158 + ea_time(ea, M68K_SIZE_WORD);

    case M68K_OP_BTST:
    case M68K_OP_BCHG:
    case M68K_OP_BCLR:
    case M68K_OP_BSET: {
      bool stat = (op0 & 0x0100) == 0;  // static form: bit number in the next word
      bool dreg = ea_mode(ea) == 0;
      if (in.op == M68K_OP_BTST) {
        if (stat) return dreg ? 10 : 8 + ea_time(ea, M68K_SIZE_BYTE);
        return dreg ? 6 : 4 + ea_time(ea, M68K_SIZE_BYTE);
      }
      if (stat) {
        if (dreg) {
          bool low = (in.imm & 31) < 16;
          if (in.op == M68K_OP_BCLR) return low ? 12 : 14;
          return low ? 10 : 12;
        }
        return 12 + ea_time(ea, M68K_SIZE_BYTE);
      }
      if (dreg) return in.op == M68K_OP_BCLR ? 10 : 8;
      return 8 + ea_time(ea, M68K_SIZE_BYTE);
    }

    case M68K_OP_MOVEP:
      return l ? 24 : 16;
    case M68K_OP_CHK:
      return 10 + ea_time(ea, M68K_SIZE_WORD);
    case M68K_OP_ABCD:
    case M68K_OP_SBCD:
      return in.memory_form ? 18 : 6;
    case M68K_OP_ADDX:
    case M68K_OP_SUBX:
      if (in.memory_form) return l ? 30 : 18;
      return l ? 8 : 4;
    case M68K_OP_CMPM:
      return l ? 20 : 12;
    case M68K_OP_EXG:
      return 6;
    case M68K_OP_EXT:
    case M68K_OP_SWAP:
    case M68K_OP_NOP:
    case M68K_OP_MOVE_USP:
    case M68K_OP_TRAPV:
    case M68K_OP_STOP:
      return 4;
    case M68K_OP_LINK:
      return 16;
    case M68K_OP_UNLK:
      return 12;
    case M68K_OP_RTS:
      return 16;
    case M68K_OP_RTE:
    case M68K_OP_RTR:
      return 20;
    case M68K_OP_RESET:
      return 132;
    case M68K_OP_TRAP:
      return 34;
    case M68K_OP_MOVE_SR:
      if (in.from_status) return ea_mode(ea) == 0 ? 6 : 8 + ea_time(ea, M68K_SIZE_WORD);
      return 12 + ea_time(ea, M68K_SIZE_WORD);
    case M68K_OP_MOVE_CCR:
      return 12 + ea_time(ea, M68K_SIZE_WORD);
    case M68K_OP_ORI_CCR:
    case M68K_OP_ORI_SR:
    case M68K_OP_ANDI_CCR:
    case M68K_OP_ANDI_SR:
    case M68K_OP_EORI_CCR:
    case M68K_OP_EORI_SR:
      return 20;
    default:
      return 34;  // illegal rows
  }
}
