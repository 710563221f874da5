// 68000 decoder: one table of edge cases per decoder, and seeded random input
// for both (array and callback readers, reads near and past the image end).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/cpu/m68k_decode.h"

namespace {

// Lies outside what a row expects in any field. The wide columns are int64_t, so an immediate of
// 0x80000000 written as an unsigned literal stays positive there and can't be mistaken for this
// value.
constexpr int32_t kAny = INT32_MIN;  // field not checked
// Even, since the strict decoder refuses odd addresses, and far enough from zero that a backward
// branch still lands on a positive address: BRA.S -128 goes to $1002 - $80 = $F82.
constexpr uint32_t P = 0x1000;       // where each case is placed

// Rows are filled by position and may stop early: a field left out keeps kAny and is not compared.
// The first five columns have no default and check() compares op, size and length for each row, so
// they must be right even where a row is about something else.
struct Case {
  const char* what;
  std::vector<uint16_t> words;
  uint32_t op;
  // 0 is byte, 1 word, 2 long, and -1 an instruction without an operand size.
  int32_t size;
  int32_t length;
  // The six-bit mode and register field, mode * 8 + register, so (d16,A0) is 5 * 8 + 0 = 0x28 and
  // an immediate is 0x3C. For shifts of a register it is the count register instead, or -1 when
  // the count is in the opcode and so in imm.
  int32_t ea = kAny;
  int32_t reg = kAny;
  int64_t imm = kAny;
  int64_t target = kAny;  // kAny: not checked; -1: has_target must be 0
  int32_t dest_ea = kAny;
  int32_t flag = kAny;  // from_status, memory_form or memory_shift, whichever the op has
};

// The case's words at P in an image that ends right after them.
std::vector<uint8_t> image_bytes(const std::vector<uint16_t>& words) {
  // The bytes below P are zero. The vector ends with the last word, so a decoder that reads one
  // word too many gets the out-of-image value rather than a harmless zero, and the words
  // comparison can show it.
  std::vector<uint8_t> b(P + 2 * words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    // High byte first, the 68000's byte order; $4E75 is stored as 4E 75.
    b[P + 2 * i] = (uint8_t)(words[i] >> 8);
    b[P + 2 * i + 1] = (uint8_t)words[i];
  }
  return b;
}

// The image only points into b: the vector must outlive it and must not be resized while it is in
// use. The zeroed record leaves fetch null, which selects the array reader.
RomImage view(const std::vector<uint8_t>& b) {
  RomImage r{};
  r.data = b.data();
  r.size = (uint32_t)b.size();
  return r;
}

// Compares one record with its row, always for an instruction decoded at P. The EXPECT forms go on
// after a mismatch, so one run shows each field that differs.
void check(const Case& c, const M68kInsn& d) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(d.pc, P);
  EXPECT_EQ(d.op, c.op);
  EXPECT_EQ(d.size, c.size);
  EXPECT_EQ((int32_t)d.length, c.length);
  // Length is in bytes and word_count in words; the two must agree whatever the row says.
  EXPECT_EQ(d.length, 2u * (uint32_t)d.word_count);
  if (c.ea != kAny) {
    EXPECT_EQ(d.ea, c.ea);
  }
  if (c.reg != kAny) {
    EXPECT_EQ(d.reg, c.reg);
  }
  if (c.imm != kAny) {
    // The cast brings the 64-bit column back to the record's width, so 0xFFFFFFFF in a row matches
    // a sign-extended -1.
    EXPECT_EQ(d.imm, (uint32_t)c.imm);
  }
  if (c.dest_ea != kAny) {
    EXPECT_EQ(d.dest_ea, c.dest_ea);
  }
  // -1 is taken as "no target" before the kAny test, so a row can't ask for a target address of
  // -1. Other negative targets are fine: JSR $8000.W expects -32768.
  if (c.target == -1) {
    EXPECT_EQ(d.has_target, 0);
  } else if (c.target != kAny) {
    EXPECT_EQ(d.has_target, 1);
    EXPECT_EQ(d.target, (int32_t)c.target);
  }
  if (c.flag != kAny) {
    // The three flags are ORed, so an expected 0 demands that all of them are clear, while an
    // expected 1 doesn't tell which one is set.
    EXPECT_EQ(d.from_status | d.memory_form | d.memory_shift, c.flag);
  }
}

// Worked row: $217C is 0010 000 101 111 100, a long MOVE with destination register 0, mode 5
// (0x28) and source 0x3C. Its length is 2 for the opcode, 4 for the immediate and 2 for the
// displacement, 8 in all. Branch targets count from the word after the opcode, so DBF with -2 at P
// goes to P + 2 - 2 = P. Immediates differ by form: ORI.B #$80 is expected sign-extended as
// 0xFFFFFF80, ANDI.W #$8000 stays 0x8000, and ORI to CCR keeps only the low byte of $12FF.
const Case kPermissive[] = {
    {"RTS", {0x4E75}, M68K_OP_RTS, -1, 2},
    {"ILLEGAL", {0x4AFC}, M68K_OP_ILLEGAL, -1, 2},
    {"line A", {0xA000}, M68K_OP_ILLEGAL, -1, 2},
    {"line F", {0xF123}, M68K_OP_ILLEGAL, -1, 2},
    {"BRA.W +$10", {0x6000, 0x0010}, M68K_OP_BRA, -1, 4, kAny, kAny, kAny, P + 0x12},
    {"BRA.S -128", {0x6080}, M68K_OP_BRA, -1, 2, kAny, kAny, kAny, P + 2 - 128},
    {"BSR with a 32-bit displacement", {0x61FF, 0x0001, 0x0000}, M68K_OP_BSR, -1, 6, kAny, kAny, kAny,
     P + 2 + 0x10000},
    {"BEQ.S", {0x6706}, M68K_OP_BCC, -1, 2, kAny, kAny, kAny, P + 8},
    {"DBF D3,-2", {0x51CB, 0xFFFE}, M68K_OP_DBCC, 1, 4, kAny, 3, kAny, P},
    {"ADDQ #8,A0 is long", {0x5048}, M68K_OP_ADDQ, 2, 2, 8, kAny, 8},
    {"SUBQ.B #1,D0", {0x5300}, M68K_OP_SUBQ, 0, 2, 0, kAny, 1},
    {"SEQ D0", {0x57C0}, M68K_OP_SCC, 0, 2, 0},
    {"MOVE.L #imm,(d16,A0)", {0x217C, 0x1234, 0x5678, 0x0010}, M68K_OP_MOVE, 2, 8, 0x3C, kAny, kAny, -1,
     0x28},
    {"MOVE.B (A0)+,-(A1)", {0x1318}, M68K_OP_MOVE, 0, 2, 0x18, kAny, kAny, -1, 0x21},
    {"MOVEA.W D0,A1", {0x3240}, M68K_OP_MOVEA, 1, 2, 0, 1, kAny, -1, 0x09},
    {"MOVE.W D0,(d16,PC) is measured", {0x35C0, 0x0000}, M68K_OP_MOVE, 1, 4, 0, kAny, kAny, -1, 0x3A},
    {"MOVE.B A0,D6 is accepted", {0x1C08}, M68K_OP_MOVE, 0, 2, 0x08},
    {"MOVEQ #-1,D7", {0x7EFF}, M68K_OP_MOVEQ, 2, 2, kAny, 7, 0xFFFFFFFF},
    {"ORI.B #$80,D0", {0x0000, 0x0080}, M68K_OP_ORI, 0, 4, 0, kAny, 0xFFFFFF80},
    {"ANDI.W #$8000,D0", {0x0240, 0x8000}, M68K_OP_ANDI, 1, 4, 0, kAny, 0x8000},
    {"SUBI.L #imm,abs.L", {0x04B9, 0x1234, 0x5678, 0x00FF, 0x0000}, M68K_OP_SUBI, 2, 10, 0x39, kAny,
     0x12345678},
    {"ORI.L to an immediate: one-word immediate", {0x00BC, 0, 0, 0}, M68K_OP_ORI, 2, 8, 0x3C},
    {"xxx=111 immediate is unknown", {0x0E40, 0x1234}, M68K_OP_UNKNOWN, 1, 4},
    {"size 11 in line 0", {0x00C0, 0x0000}, M68K_OP_UNKNOWN, 1, 4},
    {"ORI to CCR", {0x003C, 0x12FF}, M68K_OP_ORI_CCR, 0, 4, 60, kAny, 0xFF},
    {"ANDI to SR", {0x027C, 0xF8FF}, M68K_OP_ANDI_SR, 1, 4, 60, kAny, 0xF8FF},
    {"EORI to CCR", {0x0A3C, 0x0010}, M68K_OP_EORI_CCR, 0, 4, 60, kAny, 0x10},
    {"BTST D1,D0", {0x0300}, M68K_OP_BTST, -1, 2, 0, 1},
    {"BTST D2,#imm", {0x053C, 0x0055}, M68K_OP_BTST, -1, 4, 0x3C, 2},
    {"BSET #$107,abs.L", {0x08F9, 0x0107, 0x00FF, 0x0000}, M68K_OP_BSET, -1, 8, 0x39, kAny, 0x07},
    {"MOVEP.L D1,(4,A2)", {0x03CA, 0x0004}, M68K_OP_MOVEP, 2, 4, 42, 1},
    {"MOVEP.W (2,A0),D1", {0x0308, 0x0002}, M68K_OP_MOVEP, 1, 4, 40, 1},
    {"$7100 (bit 8 in line 7)", {0x7100}, M68K_OP_UNKNOWN, 2, 2},
    {"$4C00 (long multiply)", {0x4C00}, M68K_OP_UNKNOWN, -1, 2},
    {"RTD", {0x4E74, 0x0000}, M68K_OP_UNKNOWN, -1, 2},
    {"MOVEC", {0x4E7A, 0x0801}, M68K_OP_MOVEC, 2, 4},
    {"MOVE from CCR", {0x42C0}, M68K_OP_MOVE_CCR, 1, 2, 0, kAny, kAny, -1, kAny, 1},
    {"MOVE to CCR", {0x44FC, 0x0004}, M68K_OP_MOVE_CCR, 1, 4, 0x3C, kAny, kAny, -1, kAny, 0},
    {"MOVE from SR", {0x40C1}, M68K_OP_MOVE_SR, 1, 2, 1, kAny, kAny, -1, kAny, 1},
    {"MOVE to SR", {0x46C0}, M68K_OP_MOVE_SR, 1, 2, 0, kAny, kAny, -1, kAny, 0},
    {"STOP", {0x4E72, 0x2700}, M68K_OP_STOP, -1, 4, kAny, kAny, 0x2700},
    {"TRAP #15", {0x4E4F}, M68K_OP_TRAP, -1, 2, kAny, kAny, 15},
    {"LINK A6,#-16", {0x4E56, 0xFFF0}, M68K_OP_LINK, 1, 4, kAny, 6},
    {"UNLK A5", {0x4E5D}, M68K_OP_UNLK, -1, 2, kAny, 5},
    {"MOVE USP,A3", {0x4E6B}, M68K_OP_MOVE_USP, 2, 2, kAny, 3},
    {"JSR abs.W sign-extends", {0x4EB8, 0x8000}, M68K_OP_JSR, -1, 4, 0x38, kAny, kAny, -32768},
    {"JSR abs.L", {0x4EB9, 0x00FF, 0x0070}, M68K_OP_JSR, -1, 6, 0x39, kAny, kAny, 0xFF0070},
    {"JMP (d16,PC)", {0x4EFA, 0x0010}, M68K_OP_JMP, -1, 4, 0x3A, kAny, kAny, P + 0x12},
    {"JSR (A0) has no target", {0x4E90}, M68K_OP_JSR, -1, 2, 0x10, kAny, kAny, -1},
    {"JMP (d8,A0,Xn) has no target", {0x4EF0, 0x0002}, M68K_OP_JMP, -1, 4, 0x30, kAny, kAny, -1},
    {"LEA (d16,PC),A2", {0x45FA, 0xFFFE}, M68K_OP_LEA, 2, 4, 0x3A, 2},
    {"CHK.W #imm,D1", {0x43BC, 0x0064}, M68K_OP_CHK, 1, 4, 0x3C, 1},
    {"PEA abs.L", {0x4879, 0x00FF, 0x0000}, M68K_OP_PEA, 2, 6, 0x39},
    {"SWAP D1", {0x4841}, M68K_OP_SWAP, 1, 2, kAny, 1},
    {"EXT.L D1", {0x48C1}, M68K_OP_EXT, 2, 2, kAny, 1},
    {"MOVEM.L regs,-(A7)", {0x48E7, 0xFFFE}, M68K_OP_MOVEM, 2, 4, 0x27},
    {"MOVEM.W (d16,A0),regs", {0x4CA8, 0x000F, 0x0010}, M68K_OP_MOVEM, 1, 6, 0x28},
    {"MOVEM mode 0 (not EXT)", {0x4C80, 0x0001}, M68K_OP_UNKNOWN, -1, 2},
    {"NBCD D4", {0x4804}, M68K_OP_NBCD, 0, 2, 4},
    {"TAS (A0)", {0x4AD0}, M68K_OP_TAS, 0, 2, 0x10},
    {"TST.L A2 is accepted", {0x4A8A}, M68K_OP_TST, 2, 2, 0x0A},
    {"CLR.W abs.W", {0x4278, 0x1234}, M68K_OP_CLR, 1, 4, 0x38},
    {"NEGX.B D0", {0x4000}, M68K_OP_NEGX, 0, 2},
    {"NOT.L (A1)+", {0x4699}, M68K_OP_NOT, 2, 2, 0x19},
    {"DIVU.W #imm,D0", {0x80FC, 0x0003}, M68K_OP_DIVU, 1, 4, 0x3C, 0},
    {"DIVS.W D1,D2", {0x85C1}, M68K_OP_DIVS, 1, 2, 1, 2},
    {"SBCD -(A1),-(A0)", {0x8109}, M68K_OP_SBCD, 0, 2, 1, 0, kAny, -1, kAny, 1},
    {"OR.L D1,(A0)", {0x8390}, M68K_OP_OR, 2, 2, 0x10, 1},
    {"SUBA.L #imm,A0", {0x91FC, 0x0001, 0x0000}, M68K_OP_SUBA, 2, 6, 0x3C, 0},
    {"SUBX.B -(A1),-(A2)", {0x9509}, M68K_OP_SUBX, 0, 2, 0x09, 2, kAny, -1, kAny, 1},
    {"ADDX.L D1,D2", {0xD581}, M68K_OP_ADDX, 2, 2, 0x01, 2, kAny, -1, kAny, 0},
    {"ADD.W D2,abs.L", {0xD579, 0x00FF, 0x1000}, M68K_OP_ADD, 1, 6, 0x39, 2},
    {"ADDA.W (A0),A2", {0xD4D0}, M68K_OP_ADDA, 1, 2, 0x10, 2},
    {"CMP.L (A0)+,D0", {0xB098}, M68K_OP_CMP, 2, 2, 0x18, 0},
    {"CMPA.W D0,A1", {0xB2C0}, M68K_OP_CMPA, 1, 2, 0, 1},
    {"CMPM.B (A0)+,(A1)+", {0xB308}, M68K_OP_CMPM, 0, 2, 0x08, 1},
    {"EOR.W D2,(A3)", {0xB553}, M68K_OP_EOR, 1, 2, 0x13, 2},
    {"MULU.W D0,D1", {0xC2C0}, M68K_OP_MULU, 1, 2, 0, 1},
    {"MULS.W abs.W,D7", {0xCFF8, 0x1234}, M68K_OP_MULS, 1, 4, 0x38, 7},
    {"ABCD D1,D0", {0xC101}, M68K_OP_ABCD, 0, 2, 1, 0, kAny, -1, kAny, 0},
    {"EXG D0,D1", {0xC141}, M68K_OP_EXG, 2, 2, kAny, -1},
    {"EXG A0,A1", {0xC149}, M68K_OP_EXG, 2, 2},
    {"EXG D2,A3", {0xC58B}, M68K_OP_EXG, 2, 2},
    {"AND.W D1,-(A0)", {0xC360}, M68K_OP_AND, 1, 2, 0x20, 1},
    {"LSL.W #8,D1", {0xE149}, M68K_OP_LSL, 1, 2, -1, 1, 8},
    {"LSL.W D2,D1", {0xE569}, M68K_OP_LSL, 1, 2, 2, 1, 0},
    {"ASR.L #1,D0", {0xE280}, M68K_OP_ASR, 2, 2, -1, 0, 1},
    {"ROXL.B #3,D6", {0xE716}, M68K_OP_ROXL, 0, 2, -1, 6, 3},
    {"ROR.W D7,D0", {0xEE78}, M68K_OP_ROR, 1, 2, 7, 0, 0},
    {"ASR.W (A0) memory", {0xE0D0}, M68K_OP_ASR, 1, 2, 0x10, kAny, kAny, -1, kAny, 1},
    {"ROL.W abs.L memory", {0xE7F9, 0x00FF, 0x0000}, M68K_OP_ROL, 1, 6, 0x39, kAny, kAny, -1, kAny, 1},
    {"bit field (line E, bit 11)", {0xE8C0}, M68K_OP_UNKNOWN, -1, 2},
};

// The MC68000 form differs only in the $xxFF branches and MOVEC; every other
// word comes through as the permissive decoder reads it, unchecked modes too.
const Case kStrict[] = {
    {"$61FF is a one-word BSR", {0x61FF, 0x0001, 0x0000}, M68K_OP_BSR, -1, 2, kAny, kAny, kAny, P + 1},
    {"$60FF is a one-word BRA", {0x60FF}, M68K_OP_BRA, -1, 2, kAny, kAny, kAny, P + 1},
    {"$66FF is a one-word BNE", {0x66FF}, M68K_OP_BCC, -1, 2, kAny, kAny, kAny, P + 1},
    {"BRA.W stays", {0x6000, 0x0010}, M68K_OP_BRA, -1, 4, kAny, kAny, kAny, P + 0x12},
    {"MOVEC $4E7A", {0x4E7A, 0x0801}, M68K_OP_ILLEGAL, -1, 2, 0, -1, 0, -1},
    {"MOVEC $4E7B", {0x4E7B, 0x0801}, M68K_OP_ILLEGAL, -1, 2},
    {"MOVE.B A0,D0", {0x1008}, M68K_OP_MOVE, 0, 2, 0x08, kAny, kAny, -1, 0x00},
    {"$7100 (bit 8 in line 7)", {0x7100}, M68K_OP_UNKNOWN, 2, 2},
    {"$4C00 (long multiply)", {0x4C00, 0x0000}, M68K_OP_UNKNOWN, -1, 2},
    {"TST.L A2", {0x4A8A}, M68K_OP_TST, 2, 2, 0x0A},
    {"MOVE from CCR", {0x42C0}, M68K_OP_MOVE_CCR, 1, 2, 0, kAny, kAny, -1, kAny, 1},
    {"ILLEGAL", {0x4AFC}, M68K_OP_ILLEGAL, -1, 2},
    {"line A", {0xA000}, M68K_OP_ILLEGAL, -1, 2},
    {"line F", {0xF123, 0x0000}, M68K_OP_ILLEGAL, -1, 2},
    {"MOVE.L #imm,(d16,A0)", {0x217C, 0x1234, 0x5678, 0x0010}, M68K_OP_MOVE, 2, 8, 0x3C},
    {"MOVE.W D0,(d16,PC) is measured", {0x35C0, 0x0000}, M68K_OP_MOVE, 1, 4, 0, kAny, kAny, -1, 0x3A},
    {"DBRA", {0x51C8, 0xFFFC}, M68K_OP_DBCC, 1, 4, kAny, 0, kAny, P - 2},
};

// m68k_legal_68000 over the MC68000 form's record of each word list.
struct LegalCase {
  const char* what;
  std::vector<uint16_t> words;
  // The expected answer, turned into 1 or 0 for the comparison because m68k_legal_68000 returns an
  // int.
  bool legal;
};

// The first three rows come out of the strict decoder with the same op, M68K_OP_ILLEGAL, yet only
// $4AFC is legal, so the answer must depend on the opcode word and not on op alone. Other rows
// pair up in the same way: an address register is refused as a byte source ($1008) but accepted as
// a word source ($B048), and BTST may test an immediate with a register bit number ($053C) but not
// with an immediate one ($083C).
const LegalCase kLegality[] = {
    {"ILLEGAL is an instruction", {0x4AFC}, true},
    {"line A", {0xA000}, false},
    {"line F", {0xF123, 0x0000}, false},
    {"MOVEC", {0x4E7A, 0x0801}, false},
    {"MOVE from CCR (68010)", {0x42C0}, false},
    {"$7100", {0x7100}, false},
    {"$4C00", {0x4C00, 0x0000}, false},
    {"RTD", {0x4E74, 0x0000}, false},
    {"bit field", {0xE8C0, 0x0000}, false},
    {"line 0 size 11", {0x00C0, 0x0000}, false},
    {"MOVE.B A0,D0", {0x1008}, false},
    {"MOVE.B A0,D6", {0x1C08}, false},
    {"MOVE.W D0,(d16,PC)", {0x35C0, 0x0000}, false},
    {"MOVE.W D0,mode 7 reg 6", {0x3DC0}, false},
    {"mode 7 reg 5 anywhere", {0x303D}, false},
    {"MOVEA.B", {0x1040}, false},
    {"TST.L A2", {0x4A8A}, false},
    {"TST.W #imm", {0x4A7C, 0x0000}, false},
    {"CLR.W A0", {0x4248}, false},
    {"CHK.W A0,D1", {0x4388}, false},
    {"JSR D0", {0x4E80}, false},
    {"JMP (A0)+", {0x4ED8}, false},
    {"LEA -(A0),A1", {0x43E0}, false},
    {"PEA An (BKPT)", {0x4848}, false},
    {"MOVEM to (A0)+", {0x48D8, 0x0001}, false},
    {"MOVEM from -(A0)", {0x4CE0, 0x0001}, false},
    {"ADDQ to an immediate", {0x507C, 0x0000}, false},
    {"ADDQ.B to A0", {0x5008}, false},
    {"ORI.L to an immediate", {0x00BC, 0, 0, 0}, false},
    {"SUBI.B to the CCR form", {0x043C, 0x0000}, false},
    {"BTST #n,#imm", {0x083C, 0x0001, 0x0000}, false},
    {"BCHG Dn,(d16,PC)", {0x017A, 0x0000}, false},
    {"OR.W D0,D1 in the to-memory form", {0x8340}, false},
    {"AND.L D0,D0 in the to-memory form", {0xC180}, false},
    {"memory shift of D0", {0xE0C0}, false},
    {"$61FF: one-word BSR", {0x61FF}, true},
    {"MOVE.L #imm,(d16,A0)", {0x217C, 0x1234, 0x5678, 0x0010}, true},
    {"BTST D2,#imm", {0x053C, 0x0055}, true},
    {"MOVE to CCR", {0x44FC, 0x0004}, true},
    {"MOVE from SR", {0x40C1}, true},
    {"CMPI.W #imm,(A0)+", {0x0C58, 0x4E75}, true},
    {"MOVEM.L (A7)+,regs", {0x4CDF, 0x7FFF}, true},
    {"MOVEM.L regs,-(A7)", {0x48E7, 0xFFFE}, true},
    {"ADDQ.W #1,A0", {0x5248}, true},
    {"MOVEA.W D0,A1", {0x3240}, true},
    {"CMP.W A0,D0", {0xB048}, true},
    {"JSR (d16,PC)", {0x4EBA, 0x0010}, true},
    {"DBRA", {0x51C8, 0xFFFC}, true},
};

}  // namespace

// Each row gets an image of its own, cut to its words. The record is not initialized, so whatever
// check() compares has to be written by the decoder.
TEST(DecodePermissive, EdgeCases) {
  for (const Case& c : kPermissive) {
    std::vector<uint8_t> b = image_bytes(c.words);
    RomImage r = view(b);
    M68kInsn d;
    // ASSERT, because after a refusal the record may hold nothing worth comparing.
    ASSERT_EQ(m68k_decode(&r, P, &d), 1) << c.what;
    check(c, d);
  }
}

// The same comparison through the strict decoder. Branch rows ending in $FF use the byte as a
// displacement of -1, hence the odd target P + 2 - 1 = P + 1.
TEST(DecodeStrict, EdgeCases) {
  for (const Case& c : kStrict) {
    std::vector<uint8_t> b = image_bytes(c.words);
    RomImage r = view(b);
    M68kInsn d;
    ASSERT_EQ(m68k_decode_68000(&r, P, &d), 1) << c.what;
    check(c, d);
    // MOVEC is the telling case: its image holds $0801 after the opcode, yet the record must carry
    // $4E7A alone with words[1] at zero.
    if (d.op == M68K_OP_ILLEGAL) {
      EXPECT_EQ(d.words[0], c.words[0]) << c.what;
      EXPECT_EQ(d.words[1], 0) << c.what;  // the ILLEGAL record keeps only the opcode
    }
  }
}

// Legality is asked of the strict decoder's record, not the permissive one. That is why $61FF
// counts as legal here: the strict form reads it as a one-word BSR.
TEST(DecodeLegality, MC68000Rules) {
  for (const LegalCase& c : kLegality) {
    std::vector<uint8_t> b = image_bytes(c.words);
    RomImage r = view(b);
    M68kInsn d;
    ASSERT_EQ(m68k_decode_68000(&r, P, &d), 1) << c.what;
    EXPECT_EQ(m68k_legal_68000(&d), c.legal ? 1 : 0) << c.what;
  }
  EXPECT_EQ(m68k_legal_68000(nullptr), 0);
}

// Null arguments return 0 from both decoders, an odd address only from the strict one. The second
// half checks which values a decode leaves in fields the instruction doesn't use.
TEST(Decode, RefusalsAndDefaults) {
  std::vector<uint8_t> b = image_bytes({0x4E71, 0x4E71});
  RomImage r = view(b);
  M68kInsn d;
  EXPECT_EQ(m68k_decode(&r, P, nullptr), 0);
  EXPECT_EQ(m68k_decode(nullptr, P, &d), 0);
  EXPECT_EQ(m68k_decode_68000(&r, P, nullptr), 0);
  EXPECT_EQ(m68k_decode_68000(nullptr, P, &d), 0);
  EXPECT_EQ(m68k_decode_68000(&r, P + 1, &d), 0);  // odd address
  // The permissive decoder takes an odd address as it stands.
  EXPECT_EQ(m68k_decode(&r, P + 1, &d), 1);
  // The image holds 4E 71 4E 71 from P, so the word starting one byte later is 71 4E.
  EXPECT_EQ(d.words[0], 0x714E);

  // Filling the record with a non-zero pattern first makes any field that the decoder leaves
  // unwritten show up in the checks below.
  memset(&d, 0xA5, sizeof d);
  ASSERT_EQ(m68k_decode(&r, P, &d), 1);
  EXPECT_EQ(d.op, M68K_OP_NOP);
  // The default is -1 because 0 would name register 0; ea and dest_ea default to 0 all the same,
  // so a zero there doesn't prove that an operand exists.
  EXPECT_EQ(d.reg, -1);
  EXPECT_EQ(d.word_count, 1);
  EXPECT_EQ(d.ea, 0);
  EXPECT_EQ(d.dest_ea, 0);
  EXPECT_EQ(d.imm, 0u);
  EXPECT_EQ(d.has_target, 0);
  EXPECT_EQ(d.target, 0);
  for (int i = 1; i < M68K_INSN_MAX_WORDS; ++i) EXPECT_EQ(d.words[i], 0);
}

TEST(Decode, ReadingPastTheImageGivesIllegalWords) {
  // MOVE.L #imm,abs.L with only its first two words inside the image.
  std::vector<uint8_t> b = image_bytes({0x23FC, 0x1234});
  // The opcode calls for five words but the image ends after two, at P + 4. Decoding must still
  // succeed and report the full length.
  RomImage r = view(b);
  M68kInsn d;
  ASSERT_EQ(m68k_decode(&r, P, &d), 1);
  EXPECT_EQ(d.op, M68K_OP_MOVE);
  // Opcode 2, long immediate 4 and absolute long address 4 bytes make 10.
  EXPECT_EQ(d.length, 10u);
  EXPECT_EQ(d.words[1], 0x1234);
  // Words outside the image read as 0xFFFF. Here they are operand words, so they don't change the
  // op.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(d.words[i], 0xFFFF);
  // The addresses are even so that the strict decoder takes them too. The last one guards the
  // bounds check against wrapping: 0xFFFFFFFE + 2 is 0 in 32 bits, which a test of address + 2
  // against the size would let through.
  for (uint32_t at : {(uint32_t)b.size(), (uint32_t)b.size() + 100, 0xFFFFFFFEu}) {
    ASSERT_EQ(m68k_decode(&r, at, &d), 1);
    EXPECT_EQ(d.op, M68K_OP_ILLEGAL);
    // As an opcode 0xFFFF belongs to line F, so a decode that starts outside the image gives a
    // one-word ILLEGAL.
    EXPECT_EQ(d.words[0], 0xFFFF);
    EXPECT_EQ(d.length, 2u);
    ASSERT_EQ(m68k_decode_68000(&r, at, &d), 1);
    EXPECT_EQ(d.op, M68K_OP_ILLEGAL);
  }
}

TEST(Decode, TerminatorsAndCalls) {
  // A terminator is an instruction after which control never reaches the next word. Conditional
  // branches can fall through and calls come back, so both are 0 in that column, and no row has
  // both flags set.
  struct Kind {
    uint32_t op;
    int terminator, call;
  } kinds[] = {
      {M68K_OP_JMP, 1, 0},  {M68K_OP_BRA, 1, 0},  {M68K_OP_RTS, 1, 0},   {M68K_OP_RTE, 1, 0},
      {M68K_OP_RTR, 1, 0},  {M68K_OP_ILLEGAL, 1, 0}, {M68K_OP_JSR, 0, 1}, {M68K_OP_BSR, 0, 1},
      {M68K_OP_BCC, 0, 0},  {M68K_OP_DBCC, 0, 0}, {M68K_OP_TRAP, 0, 0},  {M68K_OP_STOP, 0, 0},
      {M68K_OP_UNKNOWN, 0, 0},
  };
  for (const Kind& k : kinds) {
    // Only op is filled in, which shows that both answers rest on op alone.
    M68kInsn d{};
    d.op = k.op;
    EXPECT_EQ(m68k_is_terminator(&d), k.terminator) << k.op;
    EXPECT_EQ(m68k_is_call(&d), k.call) << k.op;
  }
  EXPECT_EQ(m68k_is_terminator(nullptr), 0);
  EXPECT_EQ(m68k_is_call(nullptr), 0);
}

namespace {

// Compares field by field, since padding bytes in a record that started uninitialized are
// unspecified and a memcmp of the whole struct could differ. The words array has no padding inside
// and can be compared as a block.
bool same(const M68kInsn& a, const M68kInsn& b) {
  return a.pc == b.pc && a.op == b.op && a.size == b.size &&
         memcmp(a.words, b.words, sizeof a.words) == 0 && a.word_count == b.word_count &&
         a.length == b.length && a.ea == b.ea && a.dest_ea == b.dest_ea && a.reg == b.reg &&
         a.imm == b.imm && a.target == b.target && a.has_target == b.has_target &&
         a.from_status == b.from_status && a.memory_form == b.memory_form &&
         a.memory_shift == b.memory_shift;
}

// Invariants every decoded record keeps, whatever the words.
void check_record(const RomImage* r, uint32_t at, const M68kInsn& d, bool strict) {
  // A failed ASSERT here returns from this helper only; the calling test keeps running and reports
  // the failure at its end.
  ASSERT_EQ(d.pc, at);
  ASSERT_LT(d.op, (uint32_t)M68K_OP_COUNT);
  ASSERT_GE(d.word_count, 1);
  ASSERT_LE(d.word_count, 5);  // the longest 68000 form
  ASSERT_EQ(d.length, 2u * (uint32_t)d.word_count);
  for (int i = 0; i < M68K_INSN_MAX_WORDS; ++i) {
    // Words in use must equal what the reader returns at their address, including 0xFFFF past the
    // end. Words after word_count must be zero, which same() depends on because it compares the
    // whole array.
    uint16_t want = i < d.word_count ? (uint16_t)rom_read16(r, at + 2u * (uint32_t)i) : 0;
    ASSERT_EQ(d.words[i], want) << "word " << i << " of $" << std::hex << d.words[0];
  }
  if (strict) {
    ASSERT_NE(d.op, (uint32_t)M68K_OP_MOVEC);
    // The strict decoder never reports MOVEC, and its ILLEGAL records have no extension words.
    if (d.op == M68K_OP_ILLEGAL) {
      ASSERT_EQ(d.word_count, 1);
    }
  }
  if (d.op == M68K_OP_UNKNOWN || d.op == M68K_OP_MOVEC) {
    ASSERT_EQ(m68k_legal_68000(&d), 0);
  }
}

// A byte source without storage: address and seed are mixed and the top byte of the product is
// returned. The same pair always gives the same byte, so an array can be filled to match it. The
// user pointer must lead to a live uint32_t.
uint8_t hashed_fetch(uint32_t address, void* user) {
  uint32_t x = (address ^ *static_cast<uint32_t*>(user)) * 0x9E3779B1u;
  return (uint8_t)(x >> 24);
}

}  // namespace

// Random bytes in images of every small size, decoded at every address in and
// just past them (the sanitizer build catches any read past the buffer).
TEST(DecodeFuzz, RandomImagesAndAddresses) {
  // A fixed seed gives the same images on every run, so a failure can be repeated.
  std::mt19937 rng(0x68000);
  for (int iter = 0; iter < 4000; ++iter) {
    // Sizes run from 0 to 23, which takes in the empty image and odd sizes whose last byte has no
    // partner.
    std::vector<uint8_t> b(rng() % 24);
    for (uint8_t& v : b) v = (uint8_t)rng();
    RomImage r = view(b);
    for (uint32_t at = 0; at < b.size() + 4; ++at) {
      M68kInsn p, s;
      ASSERT_EQ(m68k_decode(&r, at, &p), 1);
      check_record(&r, at, p, false);
      // The strict decoder's refusal of odd addresses is checked here as well, and the comparison
      // is skipped because s was not filled.
      if (at & 1) {
        EXPECT_EQ(m68k_decode_68000(&r, at, &s), 0);
        continue;
      }
      ASSERT_EQ(m68k_decode_68000(&r, at, &s), 1);
      check_record(&r, at, s, true);
      // The two forms differ only in the $xxFF branches and MOVEC.
      bool byte_ff_branch = (p.words[0] >> 12) == 6 && (p.words[0] & 0xFF) == 0xFF;
      // The test uses the permissive record because the strict one has already turned MOVEC into
      // ILLEGAL. $61FF is a typical word left out: top nibble 6, low byte $FF.
      if (p.op != M68K_OP_MOVEC && !byte_ff_branch) {
        ASSERT_TRUE(same(p, s)) << std::hex << p.words[0];
      }
    }
  }
}

// Every first word with random extension words, through a callback reader
// and through an array holding the same bytes: both must agree.
TEST(DecodeFuzz, EveryFirstWordThroughBothReaders) {
  std::mt19937 rng(0xDEC0DE);
  // Sixteen bytes hold the longest form, 10 bytes, with room to spare. The vector is refilled in
  // place and never resized, so arr stays valid through the loop.
  std::vector<uint8_t> b(16);
  RomImage arr = view(b);
  uint32_t seed = 0;
  RomImage cb{};
  cb.fetch = hashed_fetch;
  // The callback gets the address of seed, so each new value drawn in the loop changes what this
  // image returns without touching the image itself.
  cb.user = &seed;
  for (uint32_t w = 0; w < 0x10000; ++w) {
    seed = rng();
    for (uint32_t i = 0; i < b.size(); ++i) b[i] = hashed_fetch(0x100 + i, &seed);
    // Each of the 65,536 possible opcode words takes its turn at the start of the array, high byte
    // first, with the random bytes behind it as extension words.
    b[0] = (uint8_t)(w >> 8);
    b[1] = (uint8_t)w;
    // The callback image sees the same first word at $100.
    M68kInsn a, c;
    ASSERT_EQ(m68k_decode(&arr, 0, &a), 1);
    check_record(&arr, 0, a, false);
    ASSERT_EQ(m68k_decode_68000(&arr, 0, &c), 1);
    check_record(&arr, 0, c, true);
    // Callback: compare with the array at the same relative offset.
    std::vector<uint8_t> shadow(0x100 + b.size());
    // The shadow array starts at address 0 so that both readers decode at $100 and agree on pc,
    // which same() compares. It runs to $110, beyond the longest instruction at $10A, so the array
    // never gives 0xFFFF where the callback would still give a hashed byte.
    for (uint32_t i = 0; i < shadow.size(); ++i) shadow[i] = hashed_fetch(i, &seed);
    RomImage sh = view(shadow);
    ASSERT_EQ(m68k_decode(&cb, 0x100, &a), 1);
    ASSERT_EQ(m68k_decode(&sh, 0x100, &c), 1);
    ASSERT_TRUE(same(a, c));
  }
}
