// Bodies of the moves: MOVE and MOVEA (lines 1-3), MOVEQ (line 7) and MOVEM.
// None of them writes insn_cycles: the row value is the published time.
#include "runtime/generated/gen/gen_emit.h"

namespace {

// MOVE <ea>,<ea>: source read (with its side effects), then the destination
// write (predecrement before, postincrement after), then N Z from the value.
bool emit_move(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand src = gen_operand(b, in.ea, in.size, 1);
  GenOperand dst = gen_operand(b, in.dest_ea, in.size, 1 + src.ext_words);
  std::string v = gen_read(b, src);
  gen_write(b, dst, v);
  gen_flags_logic(b, in.size, v);
  return true;
}

// MOVEA: the whole address register, a word sign-extended; no flag changes.
bool emit_movea(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand src = gen_operand(b, in.ea, in.size, 1);
  GenOperand dst = gen_operand(b, in.dest_ea, M68K_SIZE_LONG, 1 + src.ext_words);
  std::string v = gen_read(b, src);
  gen_write(b, dst, in.size == M68K_SIZE_WORD ? "vsg_sext16(" + v + ")" : v);
  return true;
}

// MOVEQ: the sign-extended byte is a constant, and so are its flags.
bool emit_moveq(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const uint32_t v = in.imm;
  unsigned flags = (v & 0x80000000u) ? 0x08u : v == 0 ? 0x04u : 0u;
  gen_line(b, "%s = %s;", gen_dreg(in.reg).c_str(), gen_hex(v).c_str());
  gen_line(b, "%s = (uint16_t)((%s & 0xFFF0u) | 0x%Xu);", gen_sr(), gen_sr(), flags);
  return true;
}

// Register number of MOVEM mask bit i in the ascending order (bit 0 = D0 up to
// bit 15 = A7), as a register expression.
std::string movem_reg(int r) { return r < 8 ? gen_dreg(r) : gen_areg(r - 8); }

// MOVEM: one access per listed register, unrolled; the address register of
// -(An) and (An)+ changes once, after the last transfer, so a fault leaves it
// as it was. Register to memory stores the values held before the instruction
// (An itself included in the -(An) form).
bool emit_movem(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const uint16_t mask = in.words[1];
  const bool to_regs = (in.words[0] & 0x0400) != 0;
  const bool lng = in.size == M68K_SIZE_LONG;
  const unsigned step = lng ? 4 : 2;
  GenOperand op = gen_operand(b, in.ea, in.size, 2);
  std::string p = gen_temp(b, "p");

  if (!to_regs && op.mode == 4) {
    // Predecrement mask: bit 0 = A7 down to bit 15 = D0; stored from A7 down.
    std::string an = gen_areg(op.reg);
    gen_line(b, "uint32_t %s = %s;", p.c_str(), an.c_str());
    for (int i = 0; i < 16; i++) {
      if (!(mask & (1u << i))) continue;
      std::string r = movem_reg(15 - i);
      gen_line(b, "%s -= %u;", p.c_str(), step);
      gen_line(b, "%s;", gen_mem_write(in.size, p, r).c_str());
    }
    gen_line(b, "%s = %s;", an.c_str(), p.c_str());
    return true;
  }

  if (op.mode == 3) gen_line(b, "uint32_t %s = %s;", p.c_str(), gen_areg(op.reg).c_str());
  else gen_line(b, "uint32_t %s = %s;", p.c_str(), gen_address(b, op).c_str());
  int left = 0;
  for (int i = 0; i < 16; i++)
    if (mask & (1u << i)) left++;
  for (int i = 0; i < 16; i++) {
    if (!(mask & (1u << i))) continue;
    std::string r = movem_reg(i);
    if (to_regs) {
      if (lng) gen_line(b, "%s = %s;", r.c_str(), gen_mem_read(in.size, p).c_str());
      else gen_line(b, "%s = vsg_sext16(%s);", r.c_str(), gen_mem_read(in.size, p).c_str());
    } else {
      gen_line(b, "%s;", gen_mem_write(in.size, p, r).c_str());
    }
    // The last step is only needed when (An)+ stores the end address.
    if (--left > 0 || op.mode == 3) gen_line(b, "%s += %u;", p.c_str(), step);
  }
  if (op.mode == 3) gen_line(b, "%s = %s;", gen_areg(op.reg).c_str(), p.c_str());
  if (mask == 0) gen_line(b, "(void)%s;", p.c_str());
  return true;
}

bool emit_moves(GenBody& b) {
  switch (b.insn->op) {
    case M68K_OP_MOVE: return emit_move(b);
    case M68K_OP_MOVEA: return emit_movea(b);
    case M68K_OP_MOVEQ: return emit_moveq(b);
    case M68K_OP_MOVEM: return emit_movem(b);
    default: return false;
  }
}

const GenFamilyReg reg_move("move", {M68K_OP_MOVE, M68K_OP_MOVEA, M68K_OP_MOVEQ, M68K_OP_MOVEM},
                            emit_moves);

}  // namespace
