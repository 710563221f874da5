// Bodies of opcode lines 5 and 6: ADDQ, SUBQ, Scc, DBcc, Bcc, BRA, BSR.
// Control transfers and Scc on Dn write insn_cycles on every path.
#include "runtime/generated/gen/gen_emit.h"

namespace {

int cond_of(const M68kInsn& in) { return (in.words[0] >> 8) & 15; }

// ADDQ/SUBQ #q,<ea>. On An the whole register changes and no flag does.
bool emit_quick(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const bool sub = in.op == M68K_OP_SUBQ;
  const uint32_t q = in.imm;
  if ((in.ea >> 3) == 1) {
    gen_line(b, "%s %s= %u;", gen_areg(in.ea & 7).c_str(), sub ? "-" : "+", q);
    return true;
  }
  GenOperand op = gen_operand(b, in.ea, in.size, 1);
  GenRmw rmw = gen_rmw_read(b, op);
  std::string r = sub ? gen_sub(b, in.size, gen_hex(q), rmw.value) : gen_add(b, in.size, gen_hex(q), rmw.value);
  gen_rmw_write(b, op, rmw, r);
  return true;
}

// Scc: Dn reports 6 true / 4 false; memory is one byte write, no read first.
bool emit_scc(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const int c = cond_of(in);
  if ((in.ea >> 3) == 0) {
    std::string d = gen_dreg(in.ea & 7);
    if (c == 0 || c == 1) {
      gen_line(b, "vsg_set8(%s, 0x%02Xu);", d.c_str(), c == 0 ? 0xFF : 0x00);
      gen_cycles(b, c == 0 ? 6 : 4);
      return true;
    }
    gen_line(b, "if (%s) {", gen_cond(c).c_str());
    gen_line(b, "  vsg_set8(%s, 0xFFu);", d.c_str());
    gen_cycles_nested(b, 6);
    gen_line(b, "} else {");
    gen_line(b, "  vsg_set8(%s, 0x00u);", d.c_str());
    gen_cycles_nested(b, 4);
    gen_line(b, "}");
    return true;
  }
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_BYTE, 1);
  std::string v;
  if (c == 0 || c == 1) {
    v = c == 0 ? "0xFFu" : "0x00u";
  } else {
    v = gen_temp(b, "v");
    gen_line(b, "uint32_t %s = (%s) ? 0xFFu : 0x00u;", v.c_str(), gen_cond(c).c_str());
  }
  gen_write(b, op, v);
  return true;
}

// DBcc Dn,target: true 12; else the low word counts down, -1 falls through
// with 14, otherwise the branch is taken with 10.
bool emit_dbcc(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const int c = cond_of(in);
  const std::string d = gen_dreg(in.words[0] & 7);
  const uint32_t target = (uint32_t)in.target & 0xFFFFFFu;
  b.address_dependent = true;
  if (c == 0) {
    gen_cycles(b, 12);
    return true;
  }
  if (c != 1) {
    gen_line(b, "if (%s) {", gen_cond(c).c_str());
    gen_line(b, "  cpu->insn_cycles = 12;");
    gen_line(b, "  return;");
    gen_line(b, "}");
  }
  std::string n = gen_temp(b, "n");
  gen_line(b, "uint32_t %s = (%s - 1u) & 0xFFFFu;", n.c_str(), d.c_str());
  gen_line(b, "vsg_set16(%s, %s);", d.c_str(), n.c_str());
  gen_line(b, "if (%s == 0xFFFFu) {", n.c_str());
  gen_line(b, "  cpu->insn_cycles = 14;");
  gen_line(b, "  return;");
  gen_line(b, "}");
  gen_jump_const(b, target, true);
  gen_cycles(b, 10);
  return true;
}

// Bcc/BRA/BSR: the target is row address + 2 + displacement, a constant. It
// wraps in the 24-bit address space (a branch from low ROM below $000000 lands
// in work RAM), so it is kept to the PC's 24 bits; an odd target stays odd.
bool emit_branch(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const uint32_t target = (uint32_t)in.target & 0xFFFFFFu;
  if (in.op == M68K_OP_BRA) {
    gen_jump_const(b, target, true);
    gen_cycles(b, 10);
    return true;
  }
  if (in.op == M68K_OP_BSR) {
    gen_cycles(b, 18);
    gen_push_return(b);
    gen_jump_const(b, target, true);
    return true;
  }
  const int c = cond_of(in);
  gen_line(b, "if (%s) {", gen_cond(c).c_str());
  gen_line(b, "  %s = %s;", gen_pc(), gen_hex(target).c_str());
  gen_line(b, "  cpu->insn_cycles = 10;");
  gen_line(b, "} else {");
  gen_line(b, "  cpu->insn_cycles = %u;", in.word_count == 1 ? 8u : 12u);
  gen_line(b, "}");
  b.address_dependent = true;
  return true;
}

bool emit_line56(GenBody& b) {
  switch (b.insn->op) {
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ: return emit_quick(b);
    case M68K_OP_SCC: return emit_scc(b);
    case M68K_OP_DBCC: return emit_dbcc(b);
    case M68K_OP_BCC:
    case M68K_OP_BRA:
    case M68K_OP_BSR: return emit_branch(b);
    default: return false;
  }
}

const GenFamilyReg reg_quick_branch("quick_branch",
                                    {M68K_OP_ADDQ, M68K_OP_SUBQ, M68K_OP_SCC, M68K_OP_DBCC,
                                     M68K_OP_BCC, M68K_OP_BRA, M68K_OP_BSR},
                                    emit_line56);

}  // namespace
