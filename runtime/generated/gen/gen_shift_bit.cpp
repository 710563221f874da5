// Bodies of the shifts and rotates of line E (register operand with an
// immediate or register count, one-bit memory form) and of the bit operations
// BTST, BCHG, BCLR, BSET of line 0 (bit number in a register or an extension
// word). Register-count shifts write insn_cycles from the count; nothing else
// here writes cycles.
#include "runtime/generated/gen/gen_emit.h"

namespace {

// Helper call of a shift kind: "vsg_shl(" ... ", true)" around sr, value,
// count and width (step_gen_arith.h).
struct ShiftCall {
  const char* fn;
  const char* flag;
};

bool shift_call(uint32_t op, ShiftCall* out) {
  switch (op) {
    case M68K_OP_ASL: *out = {"vsg_shl", "true"}; return true;
    case M68K_OP_LSL: *out = {"vsg_shl", "false"}; return true;
    case M68K_OP_ASR: *out = {"vsg_shr", "true"}; return true;
    case M68K_OP_LSR: *out = {"vsg_shr", "false"}; return true;
    case M68K_OP_ROL: *out = {"vsg_rot", "true"}; return true;
    case M68K_OP_ROR: *out = {"vsg_rot", "false"}; return true;
    case M68K_OP_ROXL: *out = {"vsg_rotx", "true"}; return true;
    case M68K_OP_ROXR: *out = {"vsg_rotx", "false"}; return true;
    default: return false;
  }
}

std::string shift_expr(const ShiftCall& c, const std::string& v, const std::string& n, int bits) {
  return std::string(c.fn) + "(" + gen_sr() + ", " + v + ", " + n + ", " + std::to_string(bits) + ", " +
         c.flag + ")";
}

// Register form: the count is the immediate 1-8 (a constant; the row holds
// 6/8 + 2n) or Dc modulo 64 at run time, whose cycles 6/8 + 2n the body writes.
// Memory form: one word shifted by one place, read, SR stored, written back.
bool emit_shift(GenBody& b) {
  const M68kInsn& in = *b.insn;
  ShiftCall c;
  if (!shift_call(in.op, &c)) return false;
  if (in.memory_shift) {
    GenOperand op = gen_operand(b, in.ea, M68K_SIZE_WORD, 1);
    GenRmw rmw = gen_rmw_read(b, op);
    std::string r = gen_temp(b, "r");
    gen_line(b, "uint32_t %s = %s;", r.c_str(), shift_expr(c, rmw.value, "1u", 16).c_str());
    gen_rmw_write(b, op, rmw, r);
    return true;
  }
  const int bits = gen_size_bits(in.size);
  std::string n;
  if (in.ea >= 0) {
    n = gen_temp(b, "n");
    gen_line(b, "uint32_t %s = %s & 63u;", n.c_str(), gen_dreg(in.ea).c_str());
    gen_cycles_expr(b, std::to_string(in.size == M68K_SIZE_LONG ? 8u : 6u) + "u + 2u * " + n);
  } else {
    n = std::to_string(in.imm) + "u";
  }
  std::string r = gen_temp(b, "r");
  const std::string d = gen_dreg(in.reg);
  gen_line(b, "uint32_t %s = %s;", r.c_str(), shift_expr(c, d, n, bits).c_str());
  gen_dreg_write(b, in.reg, in.size, r);
  return true;
}

// BTST/BCHG/BCLR/BSET: bit number from Dn (bit 8 set) or the low byte of the
// first extension word; modulo 32 on a data register, modulo 8 on a memory
// byte. Only Z changes, from the bit before the operation; memory forms store
// SR before the write back, BTST writes nothing.
bool emit_bit(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const bool dynamic = (in.words[0] & 0x0100) != 0;
  const bool dreg = (in.ea >> 3) == 0;
  const unsigned modulo = dreg ? 31u : 7u;
  std::string bit;
  if (dynamic) {
    bit = gen_temp(b, "bit");
    gen_line(b, "uint32_t %s = %s & %uu;", bit.c_str(), gen_dreg(in.reg).c_str(), modulo);
  } else {
    bit = std::to_string(in.imm & modulo) + "u";
  }
  const char* change = nullptr;
  switch (in.op) {
    case M68K_OP_BTST: break;
    case M68K_OP_BCHG: change = "^"; break;
    case M68K_OP_BCLR: change = "&"; break;
    case M68K_OP_BSET: change = "|"; break;
    default: return false;
  }
  auto changed = [&](const std::string& v) {
    if (in.op == M68K_OP_BCLR) return "(" + v + " & ~(1u << " + bit + "))";
    return "(" + v + " " + change + " (1u << " + bit + "))";
  };
  if (dreg) {
    const std::string d = gen_dreg(in.ea & 7);
    gen_line(b, "vsg_bit_z(%s, %s, %s);", gen_sr(), d.c_str(), bit.c_str());
    if (change) gen_line(b, "%s = %s;", d.c_str(), changed(d).c_str());
    return true;
  }
  GenOperand op = gen_operand(b, in.ea, M68K_SIZE_BYTE, dynamic ? 1 : 2);
  if (!change) {
    std::string v = gen_read(b, op);
    gen_line(b, "vsg_bit_z(%s, %s, %s);", gen_sr(), v.c_str(), bit.c_str());
    return true;
  }
  GenRmw rmw = gen_rmw_read(b, op);
  gen_line(b, "vsg_bit_z(%s, %s, %s);", gen_sr(), rmw.value.c_str(), bit.c_str());
  gen_rmw_write(b, op, rmw, changed(rmw.value));
  return true;
}

const GenFamilyReg reg_shift("shift",
                             {M68K_OP_ASL, M68K_OP_ASR, M68K_OP_LSL, M68K_OP_LSR, M68K_OP_ROL, M68K_OP_ROR,
                              M68K_OP_ROXL, M68K_OP_ROXR},
                             emit_shift);
const GenFamilyReg reg_bit("bit", {M68K_OP_BTST, M68K_OP_BCHG, M68K_OP_BCLR, M68K_OP_BSET}, emit_bit);

}  // namespace
