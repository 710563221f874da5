// Bodies of the opcode-line-4 group: effective-address operations (LEA, PEA),
// single-operand operations (CLR, NEG, NEGX, NOT, TST, TAS, EXT, SWAP, NBCD),
// CHK, control transfers (JSR, JMP, RTS, RTR, RTE, TRAP, TRAPV), frames
// (LINK, UNLK), status-register and USP moves, NOP, STOP and RESET.
// MOVEM is with the moves (gen_move.cpp).
#include "runtime/generated/gen/gen_emit.h"

namespace {

int mode_of(int ea) { return (ea >> 3) & 7; }

// Effective-address calculation time of a byte or word operand (the bodies
// that write insn_cycles from it: CHK, MOVE to and from SR).
unsigned ea_time_word(int ea) {
  switch (mode_of(ea)) {
    case 0:
    case 1: return 0;
    case 2:
    case 3: return 4;
    case 4: return 6;
    case 5: return 8;
    case 6: return 10;
    default:
      switch (ea & 7) {
        case 0: return 8;
        case 1: return 12;
        case 2: return 8;
        case 3: return 10;
        case 4: return 4;
        default: return 0;
      }
  }
}

// Control-mode cycle tables: (An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn).
unsigned control_cycles(int ea, const unsigned t[7]) {
  switch (mode_of(ea)) {
    case 2: return t[0];
    case 5: return t[1];
    case 6: return t[2];
    default: return (ea & 7) <= 3 ? t[3 + (ea & 7)] : 0;
  }
}

bool is_dreg(int ea) { return mode_of(ea) == 0; }

// Destination of a jump: a constant for abs.W, abs.L and d16(PC), else the
// computed address masked to 24 bits.
void emit_jump_to(GenBody& b, const GenOperand& op) {
  if (op.mode == 7 && op.reg <= 2) {
    gen_jump_const(b, op.value & 0xFFFFFFu, op.pc_relative);
    return;
  }
  gen_jump_computed(b, gen_address(b, op));
}

// ---- effective-address operations -----------------------------------------

bool emit_lea(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_LONG, 1);
  gen_line(b, "%s = %s;", gen_areg(in.reg).c_str(), gen_address(b, op).c_str());
  return true;
}

// PEA: the address comes from the registers before A7 moves (PEA (A7)).
bool emit_pea(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_LONG, 1);
  gen_push32(b, gen_address(b, op));
  return true;
}

// ---- single-operand operations ----------------------------------------------

// CLR: memory is read first (value unused), then zero written, then the flags.
bool emit_clr(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, in.size, 1);
  if (is_dreg(in.ea)) {
    gen_dreg_write(b, op.reg, in.size, "0u");
  } else {
    GenRmw rmw = gen_rmw_read(b, op);
    gen_line(b, "(void)%s;", rmw.value.c_str());
    gen_rmw_write(b, op, rmw, "0u");
  }
  gen_line(b, "%s = (uint16_t)((%s & 0xFFF0u) | VSG_Z);", gen_sr(), gen_sr());
  return true;
}

// NEG, NEGX, NOT: read, result and SR, then the write and the postincrement.
bool emit_unary(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, in.size, 1);
  GenRmw rmw = gen_rmw_read(b, op);
  std::string r;
  if (in.op == M68K_OP_NEG) {
    r = gen_neg(b, in.size, rmw.value);
  } else if (in.op == M68K_OP_NEGX) {
    r = gen_negx(b, in.size, rmw.value);
  } else {
    r = gen_temp(b, "r");
    gen_line(b, "uint32_t %s = ~%s & %s;", r.c_str(), rmw.value.c_str(), gen_hex(gen_size_mask(in.size)).c_str());
    gen_flags_logic(b, in.size, r);
  }
  gen_rmw_write(b, op, rmw, r);
  return true;
}

bool emit_tst(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, in.size, 1);
  gen_flags_logic(b, in.size, gen_read(b, op));
  return true;
}

// TAS: an ordinary read and write here (no locked cycle on this bus); flags
// from the value read, then bit 7 set in the write.
bool emit_tas(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_BYTE, 1);
  GenRmw rmw = gen_rmw_read(b, op);
  gen_flags_logic(b, M68K_SIZE_BYTE, rmw.value);
  gen_rmw_write(b, op, rmw, rmw.value + " | 0x80u");
  return true;
}

bool emit_ext(GenBody& b) {
  const M68kInsn& in = *b.insn;
  std::string d = gen_dreg(in.reg);
  std::string r = gen_temp(b, "r");
  if (in.size == M68K_SIZE_WORD) {
    gen_line(b, "uint32_t %s = vsg_sext8(%s) & 0xFFFFu;", r.c_str(), d.c_str());
    gen_line(b, "vsg_set16(%s, %s);", d.c_str(), r.c_str());
    gen_flags_logic(b, M68K_SIZE_WORD, r);
  } else {
    gen_line(b, "uint32_t %s = vsg_sext16(%s);", r.c_str(), d.c_str());
    gen_line(b, "%s = %s;", d.c_str(), r.c_str());
    gen_flags_logic(b, M68K_SIZE_LONG, r);
  }
  return true;
}

bool emit_swap(GenBody& b) {
  const M68kInsn& in = *b.insn;
  std::string d = gen_dreg(in.reg);
  std::string r = gen_temp(b, "r");
  gen_line(b, "uint32_t %s = (%s >> 16) | (%s << 16);", r.c_str(), d.c_str(), d.c_str());
  gen_line(b, "%s = %s;", d.c_str(), r.c_str());
  gen_flags_logic(b, M68K_SIZE_LONG, r);
  return true;
}

// NBCD: decimal 0 - d - X by digits (h high, l low). For valid decimal
// operands 100 - d - X; other operands follow the digit rule as written.
// A zero result from d = 0, X = 0 clears X C N V and keeps Z; every other case
// sets X and C, clears V, takes N from bit 7 and clears Z for a non-zero result.
bool emit_nbcd(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_BYTE, 1);
  GenRmw rmw = gen_rmw_read(b, op);
  const std::string& d = rmw.value;
  std::string x = gen_temp(b, "x");
  std::string r = gen_temp(b, "r");
  std::string sr = gen_sr();
  gen_line(b, "uint32_t %s = vsg_xbit(%s);", x.c_str(), sr.c_str());
  gen_line(b, "uint32_t %s = 0u;", r.c_str());
  gen_line(b, "if (%s == 0u && %s == 0u) {", d.c_str(), x.c_str());
  gen_line(b, "  %s = (uint16_t)(%s & ~(VSG_X | VSG_N | VSG_V | VSG_C));", sr.c_str(), sr.c_str());
  gen_line(b, "} else {");
  gen_line(b, "  if (((%s & 15u) + %s) == 0u) %s = ((10u - (%s >> 4)) & 15u) << 4;", d.c_str(), x.c_str(),
           r.c_str(), d.c_str());
  gen_line(b, "  else %s = (((9u - (%s >> 4)) & 15u) << 4) | ((0u - (%s & 15u) - %s - 6u) & 15u);", r.c_str(),
           d.c_str(), d.c_str(), x.c_str());
  gen_line(b, "  uint16_t f = (uint16_t)((%s & ~(VSG_N | VSG_V)) | VSG_X | VSG_C);", sr.c_str());
  gen_line(b, "  if (%s & 0x80u) f |= VSG_N;", r.c_str());
  gen_line(b, "  if (%s != 0u) f &= (uint16_t)~VSG_Z;", r.c_str());
  gen_line(b, "  %s = f;", sr.c_str());
  gen_line(b, "}");
  gen_rmw_write(b, op, rmw, r);
  return true;
}

// CHK <ea>,Dn: the bound is read first; cycles 10 + ea time; below zero sets
// N, above the bound clears it, both enter vector 6 with 40 + ea time. Z, V and
// C stay.
bool emit_chk(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const unsigned ea = ea_time_word(in.ea);
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_WORD, 1);
  std::string bound = gen_read(b, op);
  std::string d = gen_dreg(in.reg);
  std::string sr = gen_sr();
  gen_cycles(b, 10 + ea);
  gen_line(b, "if ((int16_t)%s < 0) {", d.c_str());
  gen_line(b, "  %s |= VSG_N;", sr.c_str());
  gen_line(b, "  %s;", gen_exception_call(b, 6, 40 + ea).c_str());
  gen_line(b, "  return;");
  gen_line(b, "}");
  gen_line(b, "if ((int16_t)%s > (int16_t)%s) {", d.c_str(), bound.c_str());
  gen_line(b, "  %s &= (uint16_t)~VSG_N;", sr.c_str());
  gen_line(b, "  %s;", gen_exception_call(b, 6, 40 + ea).c_str());
  gen_line(b, "}");
  return true;
}

// ---- control transfers ------------------------------------------------------

// JSR: cycles, then the target (before A7 moves), the push, the jump.
bool emit_jsr(GenBody& b) {
  static const unsigned t[7] = {16, 18, 22, 18, 20, 18, 22};
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_LONG, 1);
  gen_cycles(b, control_cycles(in.ea, t));
  if (op.mode == 7 && op.reg <= 2) {
    gen_push_return(b);
    gen_jump_const(b, op.value & 0xFFFFFFu, op.pc_relative);
    return true;
  }
  std::string target = gen_temp(b, "t");
  gen_line(b, "uint32_t %s = %s & 0xFFFFFFu;", target.c_str(), gen_address(b, op).c_str());
  gen_push_return(b);
  gen_line(b, "%s = %s;", gen_pc(), target.c_str());
  return true;
}

bool emit_jmp(GenBody& b) {
  static const unsigned t[7] = {8, 10, 14, 10, 12, 10, 14};
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_LONG, 1);
  gen_cycles(b, control_cycles(in.ea, t));
  emit_jump_to(b, op);
  return true;
}

bool emit_rts(GenBody& b) {
  gen_cycles(b, 16);
  gen_jump_computed(b, gen_pop32(b));
  return true;
}

// RTR: CCR word at A7, return address at A7 + 2; the system byte stays.
bool emit_rtr(GenBody& b) {
  std::string sp = gen_areg(7);
  std::string sr = gen_sr();
  std::string w = gen_temp(b, "w");
  std::string l = gen_temp(b, "v");
  gen_cycles(b, 20);
  gen_line(b, "uint32_t %s = m68k_step_read16(cpu, %s);", w.c_str(), sp.c_str());
  gen_line(b, "uint32_t %s = m68k_step_read32(cpu, %s + 2u);", l.c_str(), sp.c_str());
  gen_line(b, "%s += 6;", sp.c_str());
  gen_line(b, "%s = (uint16_t)((%s & 0xFF00u) | (%s & 0x1Fu));", sr.c_str(), sr.c_str(), w.c_str());
  gen_jump_computed(b, l);
  return true;
}

bool emit_rte(GenBody& b) {
  gen_cycles(b, 20);
  gen_line(b, "m68k_step_rte(cpu);");
  return true;
}

bool emit_trap(GenBody& b) {
  gen_exception(b, 32u + (b.insn->imm & 15u), 34);
  return true;
}

// TRAPV: vector 7 when V is set (34 cycles, the trap included), else the row's 4.
bool emit_trapv(GenBody& b) {
  gen_line(b, "if (%s) {", gen_cond(9).c_str());
  gen_line(b, "  %s;", gen_exception_call(b, 7, 34).c_str());
  gen_line(b, "}");
  return true;
}

// ---- frames and the user stack pointer ----------------------------------------

// LINK An,#d: the pushed value is the one An held before the instruction;
// LINK A7 pushes A7 as it was before the decrement, as the processor does.
bool emit_link(GenBody& b) {
  const M68kInsn& in = *b.insn;
  std::string an = gen_areg(in.reg);
  std::string sp = gen_areg(7);
  uint32_t d = (uint32_t)(int32_t)(int16_t)in.words[1];
  std::string v = gen_temp(b, "v");
  gen_line(b, "uint32_t %s = %s;", v.c_str(), an.c_str());
  gen_line(b, "%s -= 4;", sp.c_str());
  gen_line(b, "%s;", gen_mem_write(M68K_SIZE_LONG, sp, v).c_str());
  if (in.reg != 7) gen_line(b, "%s = %s;", an.c_str(), sp.c_str());
  gen_line(b, "%s += %s;", sp.c_str(), gen_hex(d).c_str());
  return true;
}

bool emit_unlk(GenBody& b) {
  const M68kInsn& in = *b.insn;
  std::string an = gen_areg(in.reg);
  std::string sp = gen_areg(7);
  std::string v = gen_temp(b, "v");
  if (in.reg != 7) gen_line(b, "%s = %s;", sp.c_str(), an.c_str());
  gen_line(b, "uint32_t %s = %s;", v.c_str(), gen_mem_read(M68K_SIZE_LONG, sp).c_str());
  gen_line(b, "%s += 4;", sp.c_str());
  gen_line(b, "%s = %s;", an.c_str(), v.c_str());
  return true;
}

// MOVE An,USP (opcode bit 3 clear) and MOVE USP,An (bit 3 set): privileged.
bool emit_move_usp(GenBody& b) {
  const M68kInsn& in = *b.insn;
  std::string an = gen_areg(in.reg);
  gen_privilege(b);
  gen_cycles(b, 4);
  if (in.words[0] & 0x0008) gen_line(b, "%s = %s;", an.c_str(), gen_usp());
  else gen_line(b, "%s = %s;", gen_usp(), an.c_str());
  return true;
}

// ---- status register ----------------------------------------------------------

// MOVE from SR (any mode; a write only) and MOVE to SR (privileged, through
// m68k_step_set_sr for the mask and the stack swap).
bool emit_move_sr(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const unsigned ea = ea_time_word(in.ea);
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_WORD, 1);
  if (in.from_status) {
    gen_cycles(b, is_dreg(in.ea) ? 6 : 8 + ea);
    gen_write(b, op, gen_sr());
    return true;
  }
  gen_privilege(b);
  gen_cycles(b, 12 + ea);
  gen_line(b, "m68k_step_set_sr(cpu, %s);", gen_read(b, op).c_str());
  return true;
}

// MOVE to CCR: a word is read, its low five bits replace the CCR.
bool emit_move_ccr(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_WORD, 1);
  std::string v = gen_read(b, op);
  gen_line(b, "%s = (uint16_t)((%s & 0xFF00u) | (%s & 0x1Fu));", gen_sr(), gen_sr(), v.c_str());
  return true;
}

// ---- processor control -----------------------------------------------------------

bool emit_stop(GenBody& b) {
  gen_cycles(b, 4);
  gen_line(b, "m68k_step_stop(cpu, 0x%04Xu);", b.insn->imm & 0xFFFFu);
  return true;
}

// RESET: 132 written first so that a privilege violation's 34 replaces it.
bool emit_reset(GenBody& b) {
  gen_cycles(b, 132);
  gen_line(b, "m68k_step_reset_devices(cpu);");
  return true;
}

bool emit_line4(GenBody& b) {
  switch (b.insn->op) {
    case M68K_OP_LEA: return emit_lea(b);
    case M68K_OP_PEA: return emit_pea(b);
    case M68K_OP_CLR: return emit_clr(b);
    case M68K_OP_NEG:
    case M68K_OP_NEGX:
    case M68K_OP_NOT: return emit_unary(b);
    case M68K_OP_TST: return emit_tst(b);
    case M68K_OP_TAS: return emit_tas(b);
    case M68K_OP_EXT: return emit_ext(b);
    case M68K_OP_SWAP: return emit_swap(b);
    case M68K_OP_NBCD: return emit_nbcd(b);
    case M68K_OP_CHK: return emit_chk(b);
    case M68K_OP_JSR: return emit_jsr(b);
    case M68K_OP_JMP: return emit_jmp(b);
    case M68K_OP_RTS: return emit_rts(b);
    case M68K_OP_RTR: return emit_rtr(b);
    case M68K_OP_RTE: return emit_rte(b);
    case M68K_OP_TRAP: return emit_trap(b);
    case M68K_OP_TRAPV: return emit_trapv(b);
    case M68K_OP_LINK: return emit_link(b);
    case M68K_OP_UNLK: return emit_unlk(b);
    case M68K_OP_MOVE_USP: return emit_move_usp(b);
    case M68K_OP_MOVE_SR: return emit_move_sr(b);
    case M68K_OP_MOVE_CCR: return emit_move_ccr(b);
    case M68K_OP_NOP: return true;  // the row's 4 cycles, nothing else
    case M68K_OP_STOP: return emit_stop(b);
    case M68K_OP_RESET: return emit_reset(b);
    default: return false;
  }
}

const GenFamilyReg reg_line4("line4",
                             {M68K_OP_LEA, M68K_OP_PEA, M68K_OP_CLR, M68K_OP_NEG, M68K_OP_NEGX,
                              M68K_OP_NOT, M68K_OP_TST, M68K_OP_TAS, M68K_OP_EXT, M68K_OP_SWAP,
                              M68K_OP_NBCD, M68K_OP_CHK, M68K_OP_JSR, M68K_OP_JMP, M68K_OP_RTS,
                              M68K_OP_RTR, M68K_OP_RTE, M68K_OP_TRAP, M68K_OP_TRAPV, M68K_OP_LINK,
                              M68K_OP_UNLK, M68K_OP_MOVE_USP, M68K_OP_MOVE_SR, M68K_OP_MOVE_CCR,
                              M68K_OP_NOP, M68K_OP_STOP, M68K_OP_RESET},
                             emit_line4);

}  // namespace
