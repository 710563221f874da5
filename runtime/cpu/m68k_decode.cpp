// 68000 instruction decoder.
//
// Sections: word fetch and extension words; the permissive decode by opcode
// line; the MC68000 legality rules; public entry points.
#include "runtime/cpu/m68k_decode.h"

namespace {

// ---- word fetch and extension words ---------------------------------------

struct Decoder {
  const RomImage* reader;
  M68kInsn* d;
  // Set by m68k_decode_68000 alone; its one effect is in decode_line6, where a displacement byte
  // of $FF is read as -1 and not as the prefix of a 32-bit displacement.
  bool strict;
};

// word_count is the read position: the address is pc + 2 * word_count, so a value has to be
// fetched at its own place in the instruction. At pc $1000 the opcode comes from $1000 and the
// next word from $1002.
uint16_t next_word(Decoder& x) {
  M68kInsn* d = x.d;
  uint16_t w = (uint16_t)rom_read16(x.reader, d->pc + 2u * (uint32_t)d->word_count);
  // Never reached by any encoding (the longest takes 5 words); keeps a
  // malformed table change from writing past the record.
  if (d->word_count < M68K_INSN_MAX_WORDS) d->words[d->word_count++] = w;
  return w;
}

// The high word is read in its own statement because C++ does not fix the order in which the
// operands of | are evaluated.
uint32_t next_long(Decoder& x) {
  uint32_t hi = next_word(x);
  return (hi << 16) | next_word(x);
}

// Extension words of one effective address. Modes are not checked against
// what the instruction allows (m68k_legal_68000 judges them).
void consume_ea_ext(Decoder& x, int mode, int reg, int32_t size) {
  // Modes 5 and 6, d16(An) and the indexed form, take one word. Mode 7 depends on reg: absolute
  // short 1, absolute long 2, the two PC-relative forms 1 each.
  int n = 0;
  if (mode == 5 || mode == 6) {
    n = 1;
  } else if (mode == 7) {
    switch (reg) {
      case 0: n = 1; break;
      case 1: n = 2; break;
      case 2: n = 1; break;
      case 3: n = 1; break;
      case 4: n = (size == M68K_SIZE_LONG) ? 2 : 1; break;
      default: n = 0; break;
    }
  }
  for (int i = 0; i < n; ++i) next_word(x);
}

void consume_ea(Decoder& x, int ea, int32_t size) { consume_ea_ext(x, ea >> 3, ea & 7, size); }

// The opcode field's values 0, 1 and 2 are returned unchanged, so they must equal M68K_SIZE_BYTE,
// M68K_SIZE_WORD and M68K_SIZE_LONG.
int32_t size_field(uint16_t op) {
  int s = (op >> 6) & 3;
  return s == 3 ? M68K_SIZE_NONE : s;
}

void set_target(M68kInsn* d, uint32_t target) {
  d->target = (int32_t)target;
  d->has_target = 1;
}

const uint32_t imm_ops[8] = {M68K_OP_ORI,  M68K_OP_ANDI, M68K_OP_SUBI,    M68K_OP_ADDI,
                             M68K_OP_UNKNOWN, M68K_OP_EORI, M68K_OP_CMPI, M68K_OP_UNKNOWN};
const uint32_t to_ccr[8] = {M68K_OP_ORI_CCR, M68K_OP_ANDI_CCR, 0, 0, 0, M68K_OP_EORI_CCR, 0, 0};
const uint32_t to_sr[8] = {M68K_OP_ORI_SR, M68K_OP_ANDI_SR, 0, 0, 0, M68K_OP_EORI_SR, 0, 0};
const uint32_t dyn_bit[4] = {M68K_OP_BTST, M68K_OP_BCHG, M68K_OP_BCLR, M68K_OP_BSET};
const uint32_t sta_bit[4] = {M68K_OP_BTST, M68K_OP_BCHG, M68K_OP_BCLR, M68K_OP_BSET};
// By shift type: AS, LS, ROX, RO.
const uint32_t shift_l[4] = {M68K_OP_ASL, M68K_OP_LSL, M68K_OP_ROXL, M68K_OP_ROL};
const uint32_t shift_r[4] = {M68K_OP_ASR, M68K_OP_LSR, M68K_OP_ROXR, M68K_OP_ROR};

// ---- permissive decode, by opcode line ------------------------------------

void decode_line0(Decoder& x, uint16_t op) {
  // The tests go from special to general. MOVEP occupies the mode 1 slot of the dynamic bit
  // operations, and the CCR and SR forms are immediate operations with effective address 60, so
  // each must be tested before the wider pattern.
  M68kInsn* d = x.d;
  int ea = op & 63;
  if ((op & 0xF138) == 0x0108) {  // MOVEP
    d->op = M68K_OP_MOVEP;
    d->reg = (op >> 9) & 7;
    d->size = (op & 0x0040) ? M68K_SIZE_LONG : M68K_SIZE_WORD;
    // The opcode's mode field reads 1 here; the record gets mode 5, d16(An), the addressing MOVEP
    // really uses. $0348 decodes as a long with reg 1 and ea 40.
    d->ea = 40 + (op & 7);
    next_word(x);
  } else if (op & 0x0100) {  // bit number in a data register
    d->op = dyn_bit[(op >> 6) & 3];
    d->size = M68K_SIZE_NONE;
    d->reg = (op >> 9) & 7;
    d->ea = ea;
    consume_ea(x, ea, M68K_SIZE_NONE);
  } else if ((op & 0xFF00) == 0x0800) {  // static bit number
    d->op = sta_bit[(op >> 6) & 3];
    d->size = M68K_SIZE_NONE;
    // The bit number word stands before the extension words of the address, so it has to be
    // fetched first.
    d->imm = next_word(x) & 0xFF;
    d->ea = ea;
    consume_ea(x, ea, M68K_SIZE_NONE);
  } else if (op == 0x003C || op == 0x023C || op == 0x0A3C) {
    d->op = to_ccr[(op >> 9) & 7];
    d->size = M68K_SIZE_BYTE;
    d->ea = 60;
    d->imm = next_word(x) & 0xFF;
  } else if (op == 0x007C || op == 0x027C || op == 0x0A7C) {
    d->op = to_sr[(op >> 9) & 7];
    d->size = M68K_SIZE_WORD;
    d->ea = 60;
    d->imm = next_word(x);
  } else if (((op >> 6) & 3) != 3) {
    d->op = imm_ops[(op >> 9) & 7];
    d->size = size_field(op);
    // A byte immediate is sign-extended, a word is not: $FF becomes $FFFFFFFF, while $FFFF stays
    // $0000FFFF.
    if (d->size == M68K_SIZE_BYTE) d->imm = (uint32_t)(int32_t)(int8_t)(next_word(x) & 0xFF);
    else if (d->size == M68K_SIZE_WORD) d->imm = next_word(x);
    else d->imm = next_long(x);
    d->ea = ea;
    // An immediate destination is measured as a one-word immediate.
    consume_ea(x, ea, ea == 60 ? M68K_SIZE_WORD : d->size);
  } else {
    d->op = M68K_OP_UNKNOWN;
    d->size = M68K_SIZE_WORD;
    next_word(x);
  }
}

void decode_move(Decoder& x, uint16_t op) {
  M68kInsn* d = x.d;
  int line = op >> 12;
  // MOVE has its own size code in the line number: 1 byte, 3 word, 2 long; size_field does not fit
  // it.
  d->size = line == 1 ? M68K_SIZE_BYTE : line == 3 ? M68K_SIZE_WORD : M68K_SIZE_LONG;
  int dmode = (op >> 6) & 7;
  int dreg = (op >> 9) & 7;
  d->ea = op & 63;
  // The destination field has register and mode swapped compared with the source; this repacks it.
  // $13FC gives size byte, source 60 and destination 57: with one immediate word and two address
  // words the length is 8.
  d->dest_ea = dmode * 8 + dreg;
  if (dmode == 1) {
    d->op = M68K_OP_MOVEA;
    d->reg = dreg;
  } else {
    d->op = M68K_OP_MOVE;
  }
  consume_ea(x, d->ea, d->size);
  consume_ea(x, d->dest_ea, d->size);
}

// The register of bits 11-9 and the effective address of bits 5-0 (LEA, CHK
// and lines 8, 9, B, C, D); the direction, where there is one, stays in bit 8.
void decode_reg_ea(Decoder& x, uint16_t op, uint32_t kind, int32_t size) {
  M68kInsn* d = x.d;
  d->op = kind;
  d->reg = (op >> 9) & 7;
  d->size = size;
  d->ea = op & 63;
  consume_ea(x, d->ea, d->size);
}

// JSR/JMP know their target for absolute and d16(PC) operands.
void jump_target(Decoder& x) {
  // Reads words[1] and words[2], so the extension words must be consumed first. A PC-relative
  // operand counts from its extension word: at pc $1000 a displacement of $0010 gives $1012. Other
  // modes depend on registers and leave has_target at 0.
  M68kInsn* d = x.d;
  if (d->ea == 0x38) set_target(d, (uint32_t)(int32_t)(int16_t)d->words[1]);
  else if (d->ea == 0x39) set_target(d, ((uint32_t)d->words[1] << 16) | d->words[2]);
  else if (d->ea == 0x3A) set_target(d, d->pc + 2 + (uint32_t)(int32_t)(int16_t)d->words[1]);
}

void decode_line4(Decoder& x, uint16_t op) {
  M68kInsn* d = x.d;
  int ea = op & 63;
  d->size = M68K_SIZE_NONE;
  // Whole opcodes come first: $4AFC would otherwise match the TAS row, $4AC0-$4AFF.
  switch (op) {
    case 0x4AFC: d->op = M68K_OP_ILLEGAL; return;
    case 0x4E70: d->op = M68K_OP_RESET; return;
    case 0x4E71: d->op = M68K_OP_NOP; return;
    case 0x4E73: d->op = M68K_OP_RTE; return;
    case 0x4E75: d->op = M68K_OP_RTS; return;
    case 0x4E76: d->op = M68K_OP_TRAPV; return;
    case 0x4E77: d->op = M68K_OP_RTR; return;
    case 0x4E72:
      d->op = M68K_OP_STOP;
      d->imm = next_word(x);
      return;
    case 0x4E7A:
    case 0x4E7B:
      d->op = M68K_OP_MOVEC;
      d->size = M68K_SIZE_LONG;
      next_word(x);
      return;
    default: break;
  }
  if (op >= 0x4E40 && op <= 0x4E4F) {
    d->op = M68K_OP_TRAP;
    d->imm = op & 15;
  } else if (op >= 0x4E50 && op <= 0x4E57) {
    d->op = M68K_OP_LINK;
    d->reg = op & 7;
    d->size = M68K_SIZE_WORD;
    next_word(x);
  } else if (op >= 0x4E58 && op <= 0x4E5F) {
    d->op = M68K_OP_UNLK;
    d->reg = op & 7;
  } else if (op >= 0x4E60 && op <= 0x4E6F) {
    d->op = M68K_OP_MOVE_USP;  // direction in opcode bit 3
    d->reg = op & 7;
    d->size = M68K_SIZE_LONG;
  } else if (op >= 0x4E80 && op <= 0x4EFF) {
    d->op = op < 0x4EC0 ? M68K_OP_JSR : M68K_OP_JMP;
    d->ea = ea;
    consume_ea(x, ea, M68K_SIZE_NONE);
    jump_target(x);
  } else if ((op & 0xF1C0) == 0x41C0) {
    decode_reg_ea(x, op, M68K_OP_LEA, M68K_SIZE_LONG);
  } else if ((op & 0xF1C0) == 0x4180) {
    decode_reg_ea(x, op, M68K_OP_CHK, M68K_SIZE_WORD);
  } else if (op >= 0x4840 && op <= 0x4847) {
    d->op = M68K_OP_SWAP;
    d->reg = op & 7;
    d->size = M68K_SIZE_WORD;
  } else if (op >= 0x4848 && op <= 0x487F) {
    d->op = M68K_OP_PEA;
    d->size = M68K_SIZE_LONG;
    d->ea = ea;
    consume_ea(x, ea, d->size);
  } else if ((op & 0xFFF8) == 0x4880 || (op & 0xFFF8) == 0x48C0) {
    // EXT fills the mode 0 slot of the register-to-memory MOVEM rows, which is why the MOVEM test
    // below demands a nonzero mode.
    d->op = M68K_OP_EXT;
    d->reg = op & 7;
    d->size = (op & 0x0040) ? M68K_SIZE_LONG : M68K_SIZE_WORD;
  } else if ((op & 0xFB80) == 0x4880 && (op & 0x0038) != 0) {  // MOVEM; direction in bit 10
    d->op = M68K_OP_MOVEM;
    d->size = (op & 0x0040) ? M68K_SIZE_LONG : M68K_SIZE_WORD;
    next_word(x);  // register mask
    d->ea = ea;
    consume_ea(x, ea, d->size);
  } else if ((op & 0xF9C0) == 0x40C0) {
    // $40C0 MOVE from SR, $42C0 MOVE from CCR, $44C0 MOVE to CCR, $46C0 MOVE to SR.
    int which = (op >> 9) & 3;
    d->op = (which == 0 || which == 3) ? M68K_OP_MOVE_SR : M68K_OP_MOVE_CCR;
    d->from_status = which <= 1 ? 1 : 0;
    d->size = M68K_SIZE_WORD;
    d->ea = ea;
    consume_ea(x, ea, d->size);
  } else if ((op & 0xFFC0) == 0x4800 || (op & 0xFFC0) == 0x4AC0) {
    d->op = (op & 0xFFC0) == 0x4800 ? M68K_OP_NBCD : M68K_OP_TAS;
    d->size = M68K_SIZE_BYTE;
    d->ea = ea;
    consume_ea(x, ea, d->size);
  } else if ((op & 0xFF00) == 0x4000 || (op & 0xFF00) == 0x4200 || (op & 0xFF00) == 0x4400 ||
             (op & 0xFF00) == 0x4600 || (op & 0xFF00) == 0x4A00) {
    // Size field 11 of these rows was taken above (status moves, TAS).
    static const uint32_t kinds[6] = {M68K_OP_NEGX, M68K_OP_CLR, M68K_OP_NEG,
                                      M68K_OP_NOT,  M68K_OP_UNKNOWN, M68K_OP_TST};
    // The index is 0, 1, 2, 3 or 5 for $40, $42, $44, $46 and $4A, so it stays inside the six
    // entries.
    d->op = kinds[(op >> 9) & 7];
    d->size = size_field(op);
    d->ea = ea;
    consume_ea(x, ea, d->size);
  } else {
    d->op = M68K_OP_UNKNOWN;
  }
}

void decode_line5(Decoder& x, uint16_t op) {
  M68kInsn* d = x.d;
  int ea = op & 63;
  // DBcc is the mode 1 slot of the Scc rows, so it has to be tested before them. The condition
  // stays in opcode bits 11-8.
  if ((op & 0x00F8) == 0x00C8) {
    d->op = M68K_OP_DBCC;
    d->reg = op & 7;
    d->size = M68K_SIZE_WORD;
    uint16_t disp = next_word(x);
    set_target(d, d->pc + 2 + (uint32_t)(int32_t)(int16_t)disp);
  } else if ((op & 0x00C0) == 0x00C0) {
    d->op = M68K_OP_SCC;
    d->size = M68K_SIZE_BYTE;
    d->ea = ea;
    consume_ea(x, ea, d->size);
  } else {
    d->op = (op & 0x0100) ? M68K_OP_SUBQ : M68K_OP_ADDQ;
    int q = (op >> 9) & 7;
    d->imm = q ? q : 8;
    // An address register is always changed whole.
    d->size = (ea >> 3) == 1 ? M68K_SIZE_LONG : size_field(op);
    d->ea = ea;
    consume_ea(x, ea, d->size);
  }
}

void decode_line6(Decoder& x, uint16_t op) {
  M68kInsn* d = x.d;
  int cond = (op >> 8) & 15;
  d->op = cond == 0 ? M68K_OP_BRA : cond == 1 ? M68K_OP_BSR : M68K_OP_BCC;
  d->size = M68K_SIZE_NONE;
  uint8_t disp8 = op & 0xFF;
  uint32_t disp;
  if (disp8 == 0) {
    disp = (uint32_t)(int32_t)(int16_t)next_word(x);
  } else if (disp8 == 0xFF && !x.strict) {
    disp = next_long(x);  // later processors' 32-bit displacement
  } else {
    // On the MC68000 $FF is an ordinary byte displacement of -1.
    disp = (uint32_t)(int32_t)(int8_t)disp8;
  }
  // The base is pc + 2 in all three forms, even when the displacement took further words. $60FE at
  // $1000 branches to itself.
  set_target(d, d->pc + 2 + disp);
}

void decode_line7(Decoder& x, uint16_t op) {
  M68kInsn* d = x.d;
  d->size = M68K_SIZE_LONG;
  if (op & 0x0100) {
    d->op = M68K_OP_UNKNOWN;
    return;
  }
  d->op = M68K_OP_MOVEQ;
  d->reg = (op >> 9) & 7;
  d->imm = (uint32_t)(int32_t)(int8_t)(op & 0xFF);
}

// Register-to-register forms of lines 8 and C (SBCD, ABCD).
void decode_bcd(Decoder& x, uint16_t op, uint32_t kind) {
  M68kInsn* d = x.d;
  d->op = kind;
  d->reg = (op >> 9) & 7;
  // ea holds a bare register number 0-7 here, without a mode; memory_form tells data registers
  // from predecremented address registers.
  d->ea = op & 7;
  d->memory_form = (op >> 3) & 1;
  d->size = M68K_SIZE_BYTE;
}

// ADDA, SUBA, CMPA: bit 8 selects a long source.
int32_t address_op_size(uint16_t op) { return (op & 0x0100) ? M68K_SIZE_LONG : M68K_SIZE_WORD; }

void decode_line8(Decoder& x, uint16_t op) {
  // Size field 11 selects the divisions, and SBCD takes the two register modes of the byte Dn,<ea>
  // row, which OR cannot use. What is left is OR.
  if ((op & 0x01C0) == 0x00C0) decode_reg_ea(x, op, M68K_OP_DIVU, M68K_SIZE_WORD);
  else if ((op & 0x01C0) == 0x01C0) decode_reg_ea(x, op, M68K_OP_DIVS, M68K_SIZE_WORD);
  else if ((op & 0x01F0) == 0x0100) decode_bcd(x, op, M68K_OP_SBCD);
  else decode_reg_ea(x, op, M68K_OP_OR, size_field(op));
}

void decode_addsub(Decoder& x, uint16_t op) {
  bool add = (op >> 12) == 0xD;
  if ((op & 0x00C0) == 0x00C0) {
    // Must precede the ADDX test, whose mask ignores the size bits: $D1C0, ADDA.L D0,A0, would
    // pass it.
    decode_reg_ea(x, op, add ? M68K_OP_ADDA : M68K_OP_SUBA, address_op_size(op));
  } else if ((op & 0x0130) == 0x0100) {
    M68kInsn* d = x.d;
    d->op = add ? M68K_OP_ADDX : M68K_OP_SUBX;
    d->reg = (op >> 9) & 7;
    d->ea = op & 63;
    d->memory_form = (op >> 3) & 1;
    d->size = size_field(op);
  } else {
    decode_reg_ea(x, op, add ? M68K_OP_ADD : M68K_OP_SUB, size_field(op));
  }
}

void decode_lineB(Decoder& x, uint16_t op) {
  if ((op & 0x00C0) == 0x00C0) {
    decode_reg_ea(x, op, M68K_OP_CMPA, address_op_size(op));
  } else if (!(op & 0x0100)) {
    decode_reg_ea(x, op, M68K_OP_CMP, size_field(op));
  } else if ((op & 0x0038) == 0x0008) {
    M68kInsn* d = x.d;
    d->op = M68K_OP_CMPM;
    d->reg = (op >> 9) & 7;
    d->ea = op & 63;
    d->size = size_field(op);
  } else {
    decode_reg_ea(x, op, M68K_OP_EOR, size_field(op));
  }
}

void decode_lineC(Decoder& x, uint16_t op) {
  if ((op & 0x01C0) == 0x00C0) decode_reg_ea(x, op, M68K_OP_MULU, M68K_SIZE_WORD);
  else if ((op & 0x01C0) == 0x01C0) decode_reg_ea(x, op, M68K_OP_MULS, M68K_SIZE_WORD);
  else if ((op & 0x01F0) == 0x0100) decode_bcd(x, op, M68K_OP_ABCD);
  else if ((op & 0x01F8) == 0x0140 || (op & 0x01F8) == 0x0148 || (op & 0x01F8) == 0x0188) {
    // Three register pairings: $C140 swaps data registers, $C148 address registers, $C188 one of
    // each. reg keeps the -1 set by decode_any.
    x.d->op = M68K_OP_EXG;  // registers stay in the opcode
    x.d->size = M68K_SIZE_LONG;
  } else {
    decode_reg_ea(x, op, M68K_OP_AND, size_field(op));
  }
}

void decode_lineE(Decoder& x, uint16_t op) {
  M68kInsn* d = x.d;
  bool left = (op & 0x0100) != 0;
  if ((op & 0x08C0) == 0x00C0) {  // one-bit shift of a memory word
    // Memory shifts keep the type in bits 10-9, register shifts in bits 4-3. $E3D0 has type 1 and
    // bit 8 set, so it is LSL of the word at (A0).
    int type = (op >> 9) & 3;
    d->op = left ? shift_l[type] : shift_r[type];
    d->memory_shift = 1;
    d->size = M68K_SIZE_WORD;
    d->ea = op & 63;
    consume_ea(x, d->ea, d->size);
  } else if ((op & 0x08C0) == 0x08C0) {
    d->op = M68K_OP_UNKNOWN;  // later processors' bit-field operations
    d->size = M68K_SIZE_NONE;
  } else {
    int type = (op >> 3) & 3;
    int count = (op >> 9) & 7;
    d->op = left ? shift_l[type] : shift_r[type];
    d->size = size_field(op);
    d->reg = op & 7;
    if (op & 0x0020) {
      // The two count sources are told apart by ea: 0-7 names the data register with the count, -1
      // means that imm holds it. $E148 has count bits 0 and so shifts by 8.
      d->ea = count;
    } else {
      d->ea = -1;
      d->imm = count ? count : 8;
    }
  }
}

void decode_any(Decoder& x, uint32_t address) {
  M68kInsn* d = x.d;
  *d = M68kInsn{};
  // -1 marks an instruction for which no register is recorded, as 0 would mean register 0.
  d->reg = -1;
  d->pc = address;
  d->word_count = 0;
  uint16_t op = next_word(x);
  switch (op >> 12) {
    case 0x0: decode_line0(x, op); break;
    case 0x1:
    case 0x2:
    case 0x3: decode_move(x, op); break;
    case 0x4: decode_line4(x, op); break;
    case 0x5: decode_line5(x, op); break;
    case 0x6: decode_line6(x, op); break;
    case 0x7: decode_line7(x, op); break;
    case 0x8: decode_line8(x, op); break;
    case 0x9:
    case 0xD: decode_addsub(x, op); break;
    case 0xB: decode_lineB(x, op); break;
    case 0xC: decode_lineC(x, op); break;
    case 0xE: decode_lineE(x, op); break;
    default:  // lines A and F
      d->op = M68K_OP_ILLEGAL;
      d->size = M68K_SIZE_NONE;
      break;
  }
  d->length = 2u * (uint32_t)d->word_count;
}

// ---- MC68000 legality -------------------------------------------------------
//
// Effective-address classes of the MC68000, on a mode * 8 + register field.

bool ea_valid(int ea) { return (ea >> 3) < 7 || (ea & 7) <= 4; }
bool ea_data(int ea) { return ea_valid(ea) && (ea >> 3) != 1; }
// In mode 7 just the two absolute forms can be written; PC-relative and immediate operands cannot.
bool ea_alterable(int ea) { return (ea >> 3) < 7 || (ea & 7) <= 1; }
bool ea_data_alt(int ea) { return ea_alterable(ea) && (ea >> 3) != 1; }
bool ea_mem_alt(int ea) { return ea_alterable(ea) && (ea >> 3) >= 2; }
// Control modes name a memory address without changing a register, so data and address registers,
// postincrement, predecrement and immediates are out.
bool ea_control(int ea) {
  int mode = ea >> 3;
  return mode == 2 || mode == 5 || mode == 6 || (mode == 7 && (ea & 7) <= 3);
}

// Judges a record already filled by a decoder, using the decoded fields plus the opcode in
// words[0]. Reserved encodings which the permissive decode named anyway are rejected here.
bool legal_68000(const M68kInsn* d) {
  uint16_t op = d->words[0];
  int ea = d->ea;
  bool to_ea = (op & 0x0100) != 0;  // Dn,<ea> direction of lines 8, 9, C, D
  switch (d->op) {
    case M68K_OP_UNKNOWN:
    case M68K_OP_MOVEC: return false;
    case M68K_OP_ILLEGAL: return op == 0x4AFC;
    case M68K_OP_MOVE:
      if (d->size == M68K_SIZE_BYTE && (ea >> 3) == 1) return false;
      return ea_valid(ea) && ea_data_alt(d->dest_ea);
    case M68K_OP_MOVEA: return d->size != M68K_SIZE_BYTE && ea_valid(ea);
    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI:
    case M68K_OP_CMPI:
    case M68K_OP_NEGX:
    case M68K_OP_CLR:
    case M68K_OP_NEG:
    case M68K_OP_NOT:
    case M68K_OP_TST:
    case M68K_OP_NBCD:
    case M68K_OP_TAS:
    case M68K_OP_SCC:
    case M68K_OP_EOR:
    case M68K_OP_BCHG:
    case M68K_OP_BCLR:
    case M68K_OP_BSET: return ea_data_alt(ea);
    case M68K_OP_BTST:
      // Only the register form can test an immediate byte.
      if (!(op & 0x0100) && ea == 60) return false;
      return ea_data(ea);
    case M68K_OP_MOVE_SR:
    case M68K_OP_MOVE_CCR:
      if (d->from_status) return d->op == M68K_OP_MOVE_SR && ea_data_alt(ea);  // from CCR: 68010
      return ea_data(ea);
    case M68K_OP_CHK:
    case M68K_OP_MULU:
    case M68K_OP_MULS:
    case M68K_OP_DIVU:
    case M68K_OP_DIVS: return ea_data(ea);
    case M68K_OP_LEA:
    case M68K_OP_PEA:
    case M68K_OP_JSR:
    case M68K_OP_JMP: return ea_control(ea);
    case M68K_OP_MOVEM:
      // Bit 10 set loads registers from memory, which allows postincrement and PC-relative
      // sources; storing allows predecrement and needs an alterable address.
      if (op & 0x0400) return ea_control(ea) || (ea >> 3) == 3;
      return (ea_control(ea) && ea_alterable(ea)) || (ea >> 3) == 4;
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ:
      // decode_line5 records long for address registers, so a byte size can be seen only in the
      // opcode.
      if (((op >> 6) & 3) == 0 && (ea >> 3) == 1) return false;
      return ea_alterable(ea);
    case M68K_OP_OR:
    case M68K_OP_AND: return to_ea ? ea_mem_alt(ea) : ea_data(ea);
    case M68K_OP_ADD:
    case M68K_OP_SUB:
      // With bit 8 set the destination must be memory; otherwise the rules are those of CMP, where
      // an address register is a valid source except for bytes.
      if (to_ea) return ea_mem_alt(ea);
      [[fallthrough]];
    case M68K_OP_CMP:
      if (d->size == M68K_SIZE_BYTE && (ea >> 3) == 1) return false;
      return ea_valid(ea);
    case M68K_OP_ADDA:
    case M68K_OP_SUBA:
    case M68K_OP_CMPA: return ea_valid(ea);
    case M68K_OP_ASL:
    case M68K_OP_ASR:
    case M68K_OP_LSL:
    case M68K_OP_LSR:
    case M68K_OP_ROL:
    case M68K_OP_ROR:
    case M68K_OP_ROXL:
    // For register shifts ea is a count register or -1, not an address, so it must not be
    // classified.
    case M68K_OP_ROXR: return !d->memory_shift || ea_mem_alt(ea);
    default: return true;  // operands fixed by the encoding
  }
}

}  // namespace

// ---- entry points -----------------------------------------------------------

int m68k_decode(const RomImage* reader, uint32_t address, M68kInsn* out) {
  // Returns 0 for missing arguments alone. An opcode without meaning still returns 1, with op set
  // to M68K_OP_UNKNOWN or M68K_OP_ILLEGAL.
  if (!out || !reader) return 0;
  Decoder x{reader, out, false};
  decode_any(x, address);
  return 1;
}

int m68k_decode_68000(const RomImage* reader, uint32_t address, M68kInsn* out) {
  // Instructions must lie on even addresses. Illegal effective addresses still return 1;
  // m68k_legal_68000 is the test for those.
  if (!out || !reader || (address & 1)) return 0;
  Decoder x{reader, out, true};
  decode_any(x, address);
  if (out->op == M68K_OP_MOVEC) {  // a 68010 instruction: the MC68000 traps on it
    // Saved before the record is cleared, since words[0] goes with it. The rebuilt record is 2
    // bytes long instead of 4, as the extension word is not part of the trapping instruction.
    uint16_t opcode = out->words[0];
    *out = M68kInsn{};
    out->pc = address;
    out->op = M68K_OP_ILLEGAL;
    out->size = M68K_SIZE_NONE;
    out->words[0] = opcode;
    out->word_count = 1;
    out->length = 2;
    out->reg = -1;
  }
  return 1;
}

int m68k_legal_68000(const M68kInsn* insn) { return insn && legal_68000(insn) ? 1 : 0; }

// True for instructions after which execution does not run on into the next one. Conditional
// branches can fall through and calls normally return, so they give 0.
int m68k_is_terminator(const M68kInsn* insn) {
  if (!insn) return 0;
  switch (insn->op) {
    case M68K_OP_JMP:
    case M68K_OP_BRA:
    case M68K_OP_RTS:
    case M68K_OP_RTE:
    case M68K_OP_RTR:
    case M68K_OP_ILLEGAL: return 1;
    default: return 0;
  }
}

int m68k_is_call(const M68kInsn* insn) {
  if (!insn) return 0;
  // A call through a register counts too; has_target tells whether the destination is known.
  return insn->op == M68K_OP_JSR || insn->op == M68K_OP_BSR;
}
