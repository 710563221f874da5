// Bodies of the immediate forms of line 0 (ORI, ANDI, SUBI, ADDI, EORI, CMPI,
// also to CCR and SR) and of the register-operand arithmetic and logic of
// lines 8, 9, B, C and D: OR, AND, EOR, ADD, SUB, CMP, ADDA, SUBA, CMPA, ADDX,
// SUBX and CMPM. Only the SR forms write insn_cycles.
#include "runtime/generated/gen/gen_emit.h"

namespace {

enum Combine { kOr, kAnd, kEor, kAdd, kSub };

// result := d OP s at size with its condition codes stored; returns the temp.
// ADD and SUB take the arithmetic pattern, the logic operations the logic one.
std::string combine(GenBody& b, Combine c, int size, const std::string& s, const std::string& d) {
  if (c == kAdd) return gen_add(b, size, s, d);
  if (c == kSub) return gen_sub(b, size, s, d);
  static const char* const kOps[3] = {"|", "&", "^"};
  std::string r = gen_temp(b, "r");
  gen_line(b, "uint32_t %s = (%s %s %s) & %s;", r.c_str(), d.c_str(), kOps[c], s.c_str(),
           gen_hex(gen_size_mask(size)).c_str());
  gen_flags_logic(b, size, r);
  return r;
}

// ORI/ANDI/SUBI/ADDI/EORI/CMPI #imm,<ea>: the immediate is a constant (a byte
// immediate the low byte of its word); memory destinations read, store SR,
// then write back, even for an immediate that changes nothing.
bool emit_immediate(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const uint32_t imm = in.imm & gen_size_mask(in.size);
  const int ext = 1 + (in.size == M68K_SIZE_LONG ? 2 : 1);
  GenOperand op = gen_operand(b, in.ea, in.size, ext);
  const std::string k = gen_hex(imm);
  if (in.op == M68K_OP_CMPI) {
    std::string v = gen_read(b, op);
    gen_cmp(b, in.size, k, v);
    return true;
  }
  Combine c;
  switch (in.op) {
    case M68K_OP_ORI: c = kOr; break;
    case M68K_OP_ANDI: c = kAnd; break;
    case M68K_OP_EORI: c = kEor; break;
    case M68K_OP_ADDI: c = kAdd; break;
    case M68K_OP_SUBI: c = kSub; break;
    default: return false;
  }
  GenRmw rmw = gen_rmw_read(b, op);
  std::string r = combine(b, c, in.size, k, rmw.value);
  gen_rmw_write(b, op, rmw, r);
  return true;
}

// ORI/ANDI/EORI #imm,CCR: only bits 0-4 take part; bits 5-7 of SR stay zero
// whatever the immediate holds. No privilege check; the row holds 20.
bool emit_to_ccr(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const unsigned m = in.imm & 0x1Fu;
  const char* sr = gen_sr();
  switch (in.op) {
    case M68K_OP_ORI_CCR: gen_line(b, "%s = (uint16_t)(%s | 0x%02Xu);", sr, sr, m); break;
    case M68K_OP_ANDI_CCR: gen_line(b, "%s = (uint16_t)(%s & 0x%04Xu);", sr, sr, m | 0xFFE0u); break;
    case M68K_OP_EORI_CCR: gen_line(b, "%s = (uint16_t)(%s ^ 0x%02Xu);", sr, sr, m); break;
    default: return false;
  }
  return true;
}

// ORI/ANDI/EORI #imm,SR: privileged; the new SR goes through set_sr, which
// masks it and swaps the stack pointers when S changes.
bool emit_to_sr(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const unsigned imm = in.imm & 0xFFFFu;
  const char* op = in.op == M68K_OP_ORI_SR ? "|" : in.op == M68K_OP_ANDI_SR ? "&" : "^";
  gen_privilege(b);
  gen_cycles(b, 20);
  gen_line(b, "m68k_step_set_sr(cpu, (uint32_t)(%s %s 0x%04Xu));", gen_sr(), op, imm);
  return true;
}

// OR, AND, ADD, SUB with either direction (bit 8: Dn,<ea>), EOR Dn,<ea>,
// CMP <ea>,Dn. Memory destinations follow the read-modify-write order.
bool emit_dn_form(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const std::string dn = gen_dreg(in.reg);
  GenOperand op = gen_operand(b, in.ea, in.size, 1);
  if (in.op == M68K_OP_CMP) {
    std::string v = gen_read(b, op);
    gen_cmp(b, in.size, v, dn);
    return true;
  }
  Combine c;
  switch (in.op) {
    case M68K_OP_OR: c = kOr; break;
    case M68K_OP_AND: c = kAnd; break;
    case M68K_OP_EOR: c = kEor; break;
    case M68K_OP_ADD: c = kAdd; break;
    case M68K_OP_SUB: c = kSub; break;
    default: return false;
  }
  const bool to_ea = in.op == M68K_OP_EOR || (in.words[0] & 0x0100) != 0;
  if (!to_ea) {
    std::string v = gen_read(b, op);
    std::string r = combine(b, c, in.size, v, dn);
    gen_dreg_write(b, in.reg, in.size, r);
    return true;
  }
  GenRmw rmw = gen_rmw_read(b, op);
  std::string r = combine(b, c, in.size, dn, rmw.value);
  gen_rmw_write(b, op, rmw, r);
  return true;
}

// ADDA, SUBA, CMPA: all 32 bits of An, a word source sign-extended first;
// ADDA and SUBA change no condition code, CMPA compares on 32 bits (X kept).
bool emit_address_form(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const std::string an = gen_areg(in.reg);
  GenOperand op = gen_operand(b, in.ea, in.size, 1);
  std::string v = gen_read(b, op);
  if (in.size == M68K_SIZE_WORD) v = "vsg_sext16(" + v + ")";
  switch (in.op) {
    case M68K_OP_ADDA: gen_line(b, "%s += %s;", an.c_str(), v.c_str()); break;
    case M68K_OP_SUBA: gen_line(b, "%s -= %s;", an.c_str(), v.c_str()); break;
    case M68K_OP_CMPA: gen_cmp(b, M68K_SIZE_LONG, v, an); break;
    default: return false;
  }
  return true;
}

// ADDX/SUBX Dy,Dx and -(Ay),-(Ax): Z only cleared by a non-zero result. The
// memory form stores Ay's predecrement, reads, stores Ax's, reads, writes.
bool emit_extend(GenBody& b) {
  const M68kInsn& in = *b.insn;
  const bool add = in.op == M68K_OP_ADDX;
  const int rx = in.reg, ry = in.ea & 7;
  if (!in.memory_form) {
    std::string r = add ? gen_addx(b, in.size, gen_dreg(ry), gen_dreg(rx))
                        : gen_subx(b, in.size, gen_dreg(ry), gen_dreg(rx));
    gen_dreg_write(b, rx, in.size, r);
    return true;
  }
  GenOperand src = gen_operand(b, 4 * 8 + ry, in.size, 1);
  GenOperand dst = gen_operand(b, 4 * 8 + rx, in.size, 1);
  std::string v = gen_read(b, src);
  GenRmw rmw = gen_rmw_read(b, dst);
  std::string r = add ? gen_addx(b, in.size, v, rmw.value) : gen_subx(b, in.size, v, rmw.value);
  gen_rmw_write(b, dst, rmw, r);
  return true;
}

// CMPM (Ay)+,(Ax)+: read at Ay, Ay stepped, read at Ax, Ax stepped, then the
// flags of (Ax) - (Ay); with Ax = Ay the register steps twice.
bool emit_cmpm(GenBody& b) {
  const M68kInsn& in = *b.insn;
  GenOperand src = gen_operand(b, 3 * 8 + (in.ea & 7), in.size, 1);
  GenOperand dst = gen_operand(b, 3 * 8 + in.reg, in.size, 1);
  std::string s = gen_read(b, src);
  std::string d = gen_read(b, dst);
  gen_cmp(b, in.size, s, d);
  return true;
}

bool emit_arith(GenBody& b) {
  switch (b.insn->op) {
    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI:
    case M68K_OP_CMPI: return emit_immediate(b);
    case M68K_OP_ORI_CCR:
    case M68K_OP_ANDI_CCR:
    case M68K_OP_EORI_CCR: return emit_to_ccr(b);
    case M68K_OP_ORI_SR:
    case M68K_OP_ANDI_SR:
    case M68K_OP_EORI_SR: return emit_to_sr(b);
    case M68K_OP_OR:
    case M68K_OP_AND:
    case M68K_OP_EOR:
    case M68K_OP_ADD:
    case M68K_OP_SUB:
    case M68K_OP_CMP: return emit_dn_form(b);
    case M68K_OP_ADDA:
    case M68K_OP_SUBA:
    case M68K_OP_CMPA: return emit_address_form(b);
    case M68K_OP_ADDX:
    case M68K_OP_SUBX: return emit_extend(b);
    case M68K_OP_CMPM: return emit_cmpm(b);
    default: return false;
  }
}

const GenFamilyReg reg_arith("arith",
                             {M68K_OP_ORI, M68K_OP_ANDI, M68K_OP_SUBI, M68K_OP_ADDI, M68K_OP_EORI,
                              M68K_OP_CMPI, M68K_OP_ORI_CCR, M68K_OP_ANDI_CCR, M68K_OP_EORI_CCR,
                              M68K_OP_ORI_SR, M68K_OP_ANDI_SR, M68K_OP_EORI_SR, M68K_OP_OR, M68K_OP_AND,
                              M68K_OP_EOR, M68K_OP_ADD, M68K_OP_SUB, M68K_OP_CMP, M68K_OP_ADDA,
                              M68K_OP_SUBA, M68K_OP_CMPA, M68K_OP_ADDX, M68K_OP_SUBX, M68K_OP_CMPM},
                             emit_arith);

}  // namespace
