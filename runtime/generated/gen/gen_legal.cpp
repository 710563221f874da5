// MC68000 legality of a decoded instruction: operation, size and addressing
// modes the processor allows. Everything else becomes an illegal row.
#include "runtime/generated/gen/gen_emit.h"

namespace {

int mode_of(int ea) { return (ea >> 3) & 7; }
int reg_of(int ea) { return ea & 7; }

// Mode 7 with register field 5-7 exists nowhere.
bool valid(int ea) { return ea >= 0 && ea < 64 && !(mode_of(ea) == 7 && reg_of(ea) > 4); }
bool is_an(int ea) { return mode_of(ea) == 1; }
bool is_dn(int ea) { return mode_of(ea) == 0; }
bool is_pcrel_or_imm(int ea) { return mode_of(ea) == 7 && reg_of(ea) >= 2; }

bool any_mode(int ea) { return valid(ea); }
bool data_mode(int ea) { return valid(ea) && !is_an(ea); }
bool alterable(int ea) { return valid(ea) && !is_pcrel_or_imm(ea); }
bool data_alterable(int ea) { return alterable(ea) && !is_an(ea); }
bool memory_alterable(int ea) { return data_alterable(ea) && !is_dn(ea); }
bool control(int ea) {
  int m = mode_of(ea);
  return valid(ea) && (m == 2 || m == 5 || m == 6 || (m == 7 && reg_of(ea) <= 3));
}
bool sized(int size) { return size >= M68K_SIZE_BYTE && size <= M68K_SIZE_LONG; }

}  // namespace

bool gen_insn_legal(const M68kInsn& in) {
  const int ea = in.ea;
  const int sz = in.size;
  const uint16_t op0 = in.words[0];
  const bool to_mem = (op0 & 0x0100) != 0;  // direction bit of the line 8/9/B/C/D register forms
  switch (in.op) {
    case M68K_OP_UNKNOWN:
    case M68K_OP_ILLEGAL:
    case M68K_OP_MOVEC:
      return false;

    case M68K_OP_MOVE:
      if (!sized(sz) || !any_mode(ea) || !data_alterable(in.dest_ea)) return false;
      return !(sz == M68K_SIZE_BYTE && is_an(ea));
    case M68K_OP_MOVEA:
      return sz != M68K_SIZE_BYTE && sized(sz) && any_mode(ea);
    case M68K_OP_MOVEQ:
      return (op0 & 0x0100) == 0;

    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI:
    case M68K_OP_CMPI:
      return sized(sz) && data_alterable(ea);
    case M68K_OP_ORI_CCR:
    case M68K_OP_ORI_SR:
    case M68K_OP_ANDI_CCR:
    case M68K_OP_ANDI_SR:
    case M68K_OP_EORI_CCR:
    case M68K_OP_EORI_SR:
      return true;

    case M68K_OP_BTST:
      if (ea == 60) return (op0 & 0x0100) != 0;  // BTST Dn,#imm exists; BTST #n,#imm does not
      return data_mode(ea);
    case M68K_OP_BCHG:
    case M68K_OP_BCLR:
    case M68K_OP_BSET:
      return data_alterable(ea);
    case M68K_OP_MOVEP:
      return true;

    case M68K_OP_NEGX:
    case M68K_OP_CLR:
    case M68K_OP_NEG:
    case M68K_OP_NOT:
    case M68K_OP_TST:
      return sized(sz) && data_alterable(ea);
    case M68K_OP_MOVE_SR:
      return in.from_status ? data_alterable(ea) : data_mode(ea);
    case M68K_OP_MOVE_CCR:
      return !in.from_status && data_mode(ea);  // MOVE from CCR is a later processor's
    case M68K_OP_NBCD:
    case M68K_OP_TAS:
      return data_alterable(ea);
    case M68K_OP_SWAP:
    case M68K_OP_EXT:
    case M68K_OP_TRAP:
    case M68K_OP_LINK:
    case M68K_OP_UNLK:
    case M68K_OP_MOVE_USP:
    case M68K_OP_RESET:
    case M68K_OP_NOP:
    case M68K_OP_STOP:
    case M68K_OP_RTE:
    case M68K_OP_RTS:
    case M68K_OP_TRAPV:
    case M68K_OP_RTR:
      return true;
    case M68K_OP_PEA:
    case M68K_OP_JSR:
    case M68K_OP_JMP:
    case M68K_OP_LEA:
      return control(ea);
    case M68K_OP_CHK:
      return sz == M68K_SIZE_WORD && data_mode(ea);
    case M68K_OP_MOVEM: {
      bool to_regs = (op0 & 0x0400) != 0;
      if (to_regs) return control(ea) || mode_of(ea) == 3;
      return (control(ea) && !is_pcrel_or_imm(ea)) || mode_of(ea) == 4;
    }

    case M68K_OP_DBCC:
    case M68K_OP_BCC:
    case M68K_OP_BRA:
    case M68K_OP_BSR:
      return true;
    case M68K_OP_SCC:
      return data_alterable(ea);
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ:
      if (!alterable(ea)) return false;
      // The decoder reports An forms as long; a byte size field is still illegal.
      if (is_an(ea)) return ((op0 >> 6) & 3) != 0;
      return sized(sz);

    case M68K_OP_DIVU:
    case M68K_OP_DIVS:
    case M68K_OP_MULU:
    case M68K_OP_MULS:
      return data_mode(ea);
    case M68K_OP_SBCD:
    case M68K_OP_ABCD:
    case M68K_OP_ADDX:
    case M68K_OP_SUBX:
    case M68K_OP_CMPM:
    case M68K_OP_EXG:
      return true;
    case M68K_OP_OR:
    case M68K_OP_AND:
      if (!sized(sz)) return false;
      return to_mem ? memory_alterable(ea) : data_mode(ea);
    case M68K_OP_SUB:
    case M68K_OP_ADD:
      if (!sized(sz)) return false;
      if (to_mem) return memory_alterable(ea);
      return any_mode(ea) && !(sz == M68K_SIZE_BYTE && is_an(ea));
    case M68K_OP_SUBA:
    case M68K_OP_ADDA:
    case M68K_OP_CMPA:
      return any_mode(ea);
    case M68K_OP_CMP:
      return sized(sz) && any_mode(ea) && !(sz == M68K_SIZE_BYTE && is_an(ea));
    case M68K_OP_EOR:
      return sized(sz) && data_alterable(ea);

    case M68K_OP_LSL:
    case M68K_OP_LSR:
    case M68K_OP_ASL:
    case M68K_OP_ASR:
    case M68K_OP_ROL:
    case M68K_OP_ROR:
    case M68K_OP_ROXL:
    case M68K_OP_ROXR:
      if (in.memory_shift) return memory_alterable(ea);
      return sized(sz);
    default:
      return false;
  }
}
