// Bodies of MULU, MULS, DIVU, DIVS, ABCD, SBCD, EXG and MOVEP (lines 0, 8
// and C). Only the divisions write insn_cycles: the published maximum, which
// the row holds too, or the zero-divide cost.
#include "runtime/generated/gen/gen_emit.h"

namespace {

// MULU/MULS <ea>,Dn: low word of Dn times the source word, the 32-bit product
// into all of Dn; logic flags on the product. The row's 54 + ea stands
// whatever the operand bits.
bool emit_mul(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const std::string dn = gen_dreg(in.reg);
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_WORD, 1);
  std::string v = gen_read(b, op);
  if (in.op == M68K_OP_MULU)
    gen_line(b, "%s = (%s & 0xFFFFu) * %s;", dn.c_str(), dn.c_str(), v.c_str());
  else
    gen_line(b, "%s = (uint32_t)((int32_t)(int16_t)(uint16_t)%s * (int32_t)(int16_t)(uint16_t)%s);",
             dn.c_str(), dn.c_str(), v.c_str());
  gen_flags_logic(b, M68K_SIZE_LONG, dn);
  return true;
}

// DIVU/DIVS <ea>,Dn: cycles first (the same fixed value as the row), the
// source read, C cleared and stored, then the zero divide (vector 5 with
// 38 + ea, the SR already without C) or the division; an overflow keeps Dn.
bool emit_div(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const bool sign = in.op == M68K_OP_DIVS;
  const unsigned row = gen_row_cycles(in);
  const unsigned ea_time = row - (sign ? 158u : 140u);
  const std::string dn = gen_dreg(in.reg);
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_WORD, 1);
  gen_cycles(b, row);
  std::string v = gen_read(b, op);
  gen_line(b, "%s = (uint16_t)(%s & ~VSG_C);", gen_sr(), gen_sr());
  const bool constant = op.mode == 7 && op.reg == 4;
  if (constant && (op.value & 0xFFFFu) == 0) {
    gen_exception(b, 5, 38 + ea_time);
    return true;
  }
  if (!constant) {
    gen_line(b, "if (%s == 0u) {", v.c_str());
    gen_line(b, "  %s;", gen_exception_call(b, 5, 38 + ea_time).c_str());
    gen_line(b, "  return;");
    gen_line(b, "}");
  }
  gen_line(b, "vsg_div%c(%s, %s, %s);", sign ? 's' : 'u', gen_sr(), dn.c_str(), v.c_str());
  return true;
}

// ABCD/SBCD Dy,Dx on the low bytes, or -(Ay),-(Ax) (A7 steps by 2): Ay's
// predecrement stored, source read, Ax's stored, destination read, result.
bool emit_bcd(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const char* fn = in.op == M68K_OP_ABCD ? "vsg_abcd" : "vsg_sbcd";
  const int rx = in.reg, ry = in.ea & 7;
  std::string r = gen_temp(b, "r");
  if (!in.memory_form) {
    gen_line(b, "uint32_t %s = %s(%s, %s & 0xFFu, %s & 0xFFu);", r.c_str(), fn, gen_sr(), gen_dreg(ry).c_str(),
             gen_dreg(rx).c_str());
    gen_dreg_write(b, rx, M68K_SIZE_BYTE, r);
    return true;
  }
  GenOperand src = gen_operand(b, 4 * 8 + ry, M68K_SIZE_BYTE, 1);
  GenOperand dst = gen_operand(b, 4 * 8 + rx, M68K_SIZE_BYTE, 1);
  std::string v = gen_read(b, src);
  GenRmw rmw = gen_rmw_read(b, dst);
  gen_line(b, "uint32_t %s = %s(%s, %s, %s);", r.c_str(), fn, gen_sr(), v.c_str(), rmw.value.c_str());
  gen_rmw_write(b, dst, rmw, r);
  return true;
}

// EXG: Dx,Dy (opmode 01000), Ax,Ay (01001), Dx,Ay (10001); all 32 bits.
bool emit_exg(GenBody& b) {
  const uint16_t w = b.insn->words[0];
  const int rx = (w >> 9) & 7, ry = w & 7;
  const int mode = (w >> 3) & 0x1F;
  std::string x, y;
  switch (mode) {
    case 0x08: x = gen_dreg(rx); y = gen_dreg(ry); break;
    case 0x09: x = gen_areg(rx); y = gen_areg(ry); break;
    case 0x11: x = gen_dreg(rx); y = gen_areg(ry); break;
    default: return false;
  }
  std::string t = gen_temp(b, "t");
  gen_line(b, "uint32_t %s = %s;", t.c_str(), x.c_str());
  gen_line(b, "%s = %s;", x.c_str(), y.c_str());
  gen_line(b, "%s = %s;", y.c_str(), t.c_str());
  return true;
}

// MOVEP d16(Ay),Dx / Dx,d16(Ay): bytes at a, a + 2, ... in ascending order,
// most significant first; the word form keeps Dx's high word.
bool emit_movep(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const uint16_t w = in.words[0];
  const bool to_mem = (w & 0x0080) != 0;
  const int n = in.size == M68K_SIZE_LONG ? 4 : 2;
  const std::string dx = gen_dreg(in.reg);
  std::string a = gen_temp(b, "ea");
  gen_line(b, "uint32_t %s = %s + %s;", a.c_str(), gen_areg(in.ea & 7).c_str(),
           gen_hex((uint32_t)(int32_t)(int16_t)in.words[1]).c_str());
  if (to_mem) {
    for (int i = 0; i < n; i++)
      gen_line(b, "%s;", gen_mem_write(M68K_SIZE_BYTE, a + " + " + std::to_string(2 * i) + "u",
                                     dx + " >> " + std::to_string(8 * (n - 1 - i))).c_str());
    return true;
  }
  std::string acc = gen_temp(b, "v");
  gen_line(b, "uint32_t %s = %s;", acc.c_str(), gen_mem_read(M68K_SIZE_BYTE, a).c_str());
  for (int i = 1; i < n; i++)
    gen_line(b, "%s = (%s << 8) | %s;", acc.c_str(), acc.c_str(),
             gen_mem_read(M68K_SIZE_BYTE, a + " + " + std::to_string(2 * i) + "u").c_str());
  gen_dreg_write(b, in.reg, in.size, acc);
  return true;
}

bool emit_arith_ext(GenBody& b) {
  switch (b.insn->op) {
    case M68K_OP_MULU:
    case M68K_OP_MULS: return emit_mul(b);
    case M68K_OP_DIVU:
    case M68K_OP_DIVS: return emit_div(b);
    case M68K_OP_ABCD:
    case M68K_OP_SBCD: return emit_bcd(b);
    case M68K_OP_EXG: return emit_exg(b);
    case M68K_OP_MOVEP: return emit_movep(b);
    default: return false;
  }
}

const GenFamilyReg reg_arith_ext("arith_ext",
                                 {M68K_OP_MULU, M68K_OP_MULS, M68K_OP_DIVU, M68K_OP_DIVS, M68K_OP_ABCD,
                                  M68K_OP_SBCD, M68K_OP_EXG, M68K_OP_MOVEP},
                                 emit_arith_ext);

}  // namespace
