// Immediate, arithmetic and logic step bodies: the edge-case table (with the
// failure cases of memory destinations) and the exhaustive decimal checks of
// ABCD, SBCD and NBCD over every byte pair and X, all on rows generated from
// arith_edge.rows.
#include <gtest/gtest.h>

#include "tests/generated/arith_harness.h"

// Checks generated step bodies in two ways, each looking its instruction up by opcode words in the
// row list declared here. The table test hands its cases to the shared harness, which runs each
// row once and compares the resulting state with the case. The decimal tests instead run one row
// over and over through a quick runner and compare each result with small reference functions
// defined in between. Those references are themselves checked against ordinary decimal arithmetic
// wherever both operands are valid decimal bytes, so the bodies and the model are not simply
// trusted to agree.
extern const StepOperation arith_edge_rows[];
extern const uint64_t arith_edge_row_count;

namespace {

// Bit masks of the low SR byte; for example $2719 is supervisor mode with mask 7 plus X, N and C.
// Combining them promotes to int, which is why the results are cast back to uint16_t below.
enum : uint16_t { X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01 };
// Harness register keys rather than register values: D registers are keys 0 to 7 and A registers 8
// to 15, so A7 is key 15.
constexpr int D0 = AR_D0, D1 = AR_D0 + 1, D2 = AR_D0 + 2, D4 = AR_D0 + 4;
constexpr int A0 = AR_A0, A1 = AR_A0 + 1, A2 = AR_A0 + 2, A4 = AR_A0 + 4, A6 = AR_A0 + 6, A7 = AR_A0 + 7;
// Bus slots, used both for the expected access order and for the slot that refuses an access.
constexpr int R8 = TSLOT_READ8, R16 = TSLOT_READ16, W8 = TSLOT_WRITE8, W16 = TSLOT_WRITE16;

TEST(ArithEdge, Table) {
  // Expected lists hold only what changes: a register left out must keep its start value, and PC
  // defaults to the next instruction. Memory not listed as input reads as zero. When a case
  // expects a bus error, the harness does not compare PC, cycles or vector. The last two numbers
  // of such a case are the slot and which access on it is refused, so "R8, 2" lets the first byte
  // read pass and refuses the second. The stacked PC bytes of the exception cases are literals
  // that depend on the addresses the row list gives those instructions.
  const std::vector<ArithCase> table = {
      // Immediate forms to CCR and SR.
      {"ORI.B #$B9,CCR leaves SR bits 5-7 clear", {0x003C, 0x00B9}, {{AR_SR, 0x2700}}, {}, {{AR_SR, 0x2719}, {AR_CYCLES, 20}}},
      {"EORI.B #$1F,CCR inverts X N Z V C", {0x0A3C, 0x001F}, {{AR_SR, 0x2715}}, {}, {{AR_SR, 0x270A}}},
      {"ANDI.B #$E0,CCR clears X N Z V C", {0x023C, 0x00E0}, {{AR_SR, 0x271F}}, {}, {{AR_SR, 0x2700}}},
      {"ANDI.W #$DFFF,SR continues on the user stack",
       {0x027C, 0xDFFF}, {{AR_SR, 0x2704}}, {},
       {{AR_SR, 0x0704}, {A7, kArithUsp}, {AR_SSP, kArithSsp}, {AR_CYCLES, 20}}},
      {"ORI.W #$0700,SR in user mode: privilege violation, mask unchanged",
       {0x007C, 0x0700}, {{AR_SR, 0x0003}, {A7, 0x5000}, {AR_SSP, 0x7000}, {D0, 0x1234}}, {},
       {{AR_SR, 0x2003}, {A7, 0x7000 - 6}, {AR_USP, 0x5000}, {AR_PC, kArithPrivilege}, {AR_CYCLES, 34}, {AR_VECTOR, 8}},
       {{0x6FFA, 0x00}, {0x6FFB, 0x03}, {0x6FFC, 0x00}, {0x6FFD, 0x00}, {0x6FFE, 0x10}, {0x6FFF, 0x40}}},
      // Immediate forms to data and memory.
      {"ORI.B #0,(A2)+ reads and writes the byte back", {0x001A, 0x0000}, {{A2, 0x9001}, {AR_SR, 0x2703}},
       {{0x9001, 0x80}}, {{A2, 0x9002}, {AR_SR, 0x2708}}, {{0x9001, 0x80}}, {{R8, 0x9001}, {W8, 0x9001}}},
      {"ANDI.L #imm,D0 with an all-ones mask sets N", {0x0280, 0xFFFF, 0xFFFF}, {{D0, 0x80000000}, {AR_SR, 0x2715}},
       {}, {{AR_SR, 0x2718}, {AR_CYCLES, 16}}},
      {"SUBI.W #1,D0 borrows into X and C; the high word stays", {0x0440, 0x0001}, {{D0, 0xABCD0000}},
       {}, {{D0, 0xABCDFFFF}, {AR_SR, 0x2719}}},
      {"CMPI.B #$80,D0 keeps X and D0", {0x0C00, 0x0080}, {{D0, 0x00000000}, {AR_SR, 0x2710}},
       {}, {{AR_SR, 0x271B}}},
      {"CMPI.L #imm,D0 counts 14", {0x0C80, 0x0000, 0x0001}, {{D0, 1}}, {}, {{AR_SR, 0x2704}, {AR_CYCLES, 14}}},
      {"ADDI.B #1,(A0) whose write is refused: SR already updated, memory unchanged",
       {0x0610, 0x0001}, {{A0, 0x9000}}, {{0x9000, 0xFF}},
       {{AR_SR, 0x2715}, {AR_RESULT, STEP_BUS_ERROR}}, {{0x9000, 0xFF}}, {}, W8, 1},
      // Register arithmetic.
      {"ADDA.W #$FFFF,A0 subtracts 1 from all 32 bits", {0xD0FC, 0xFFFF}, {{A0, 0x00010000}}, {}, {{A0, 0x0000FFFF}}},
      {"CMPA.W D0,A4 sign-extends D0's low word", {0xB8C0}, {{D0, 0x0000FFFF}, {A4, 0xFFFFFFFF}}, {}, {{AR_SR, 0x2704}}},
      {"ADD.W A1,D0 takes the address register's low word", {0xD049}, {{A1, 0x12348000}, {D0, 0x55558000}},
       {}, {{D0, 0x55550000}, {AR_SR, 0x2717}}},
      {"SUB.L D0,(A1): memory minus D0", {0x9191}, {{D0, 1}, {A1, 0x9000}}, {{0x9003, 0x01}},
       {{AR_SR, 0x2704}}, {{0x9003, 0x00}}, {{R16, 0x9000}, {R16, 0x9002}, {W16, 0x9000}, {W16, 0x9002}}},
      {"EOR.B D1,D0 is a register form", {0xB300}, {{D0, 0x0F}, {D1, 0xFF}}, {}, {{D0, 0xF0}, {AR_SR, 0x2708}}},
      {"ADDX.L D1,D0 with a zero result keeps Z set", {0xD181}, {{D0, 0xFFFFFFFF}, {D1, 1}, {AR_SR, 0x2704}},
       {}, {{D0, 0}, {AR_SR, 0x2715}}},
      {"ADDX.L D1,D0 with a zero result keeps Z clear", {0xD181}, {{D0, 0xFFFFFFFF}, {D1, 1}},
       {}, {{D0, 0}, {AR_SR, 0x2711}}},
      {"ADDX.L D1,D0 with a non-zero result clears Z", {0xD181}, {{D0, 1}, {D1, 1}, {AR_SR, 0x2714}},
       {}, {{D0, 3}, {AR_SR, 0x2700}}},
      {"SUBX.W -(A6),-(A1) reads at A6 - 2, then A1 - 2, writes at A1 - 2",
       {0x934E}, {{A6, 0x9010}, {A1, 0x9020}}, {{0x900E, 0x00}, {0x900F, 0x01}, {0x901E, 0x00}, {0x901F, 0x03}},
       {{A6, 0x900E}, {A1, 0x901E}}, {{0x901E, 0x00}, {0x901F, 0x02}},
       {{R16, 0x900E}, {R16, 0x901E}, {W16, 0x901E}}},
      {"ADDX.B -(A1),-(A0) whose second read is refused keeps both predecrements",
       {0xD109}, {{A0, 0x9010}, {A1, 0x9020}}, {},
       {{A0, 0x900F}, {A1, 0x901F}, {AR_RESULT, STEP_BUS_ERROR}}, {}, {}, R8, 2},
      {"CMPM.B (A7)+,(A7)+ advances A7 by 4", {0xBF0F}, {{A7, 0x9000}}, {{0x9000, 0x05}, {0x9002, 0x05}},
       {{A7, 0x9004}, {AR_SR, 0x2704}}, {}, {{R8, 0x9000}, {R8, 0x9002}}},
      {"CMPM.W (A6)+,(A6)+ reads at A6 and A6 + 2", {0xBD4E}, {{A6, 0x9000}}, {{0x9001, 0x01}, {0x9003, 0x02}},
       {{A6, 0x9004}}, {}, {{R16, 0x9000}, {R16, 0x9002}}},
      {"CMPM.W (A1)+,(A0)+ whose second read is refused keeps A1's step",
       {0xB149}, {{A0, 0x9000}, {A1, 0x9100}}, {}, {{A1, 0x9102}, {AR_RESULT, STEP_BUS_ERROR}}, {}, {}, R16, 2},
      // Multiply and divide.
      {"MULU.W D1,D0 of $FFFF by $FFFF", {0xC0C1}, {{D0, 0x1234FFFF}, {D1, 0xFFFF}},
       {}, {{D0, 0xFFFE0001}, {AR_SR, 0x2708}, {AR_CYCLES, 54}}},
      {"MULS.W D1,D0 of -1 by -1", {0xC1C1}, {{D0, 0x1234FFFF}, {D1, 0xFFFF}, {AR_SR, 0x2703}},
       {}, {{D0, 1}, {AR_SR, 0x2700}, {AR_CYCLES, 54}}},
      {"DIVU #0,D1: vector 5 with 42 cycles, D1 and N Z V kept, C cleared in the frame",
       {0x82FC, 0x0000}, {{D1, 0x12345678}, {AR_SR, 0x270F}}, {},
       {{AR_SR, 0x270E}, {A7, kArithSsp - 6}, {AR_PC, kArithZeroDivide}, {AR_CYCLES, 42}, {AR_VECTOR, 5}},
       {{0x7EFA, 0x27}, {0x7EFB, 0x0E}, {0x7EFE, 0x11}, {0x7EFF, 0x84}}},
      {"DIVU.W D2,D0 of $10000 by 1 overflows", {0x80C2}, {{D0, 0x00010000}, {D2, 1}, {AR_SR, 0x2715}},
       {}, {{AR_SR, 0x271A}, {AR_CYCLES, 140}}},
      {"DIVU.W D2,D0 with remainder", {0x80C2}, {{D0, 100}, {D2, 7}}, {}, {{D0, 0x0002000E}, {AR_CYCLES, 140}}},
      {"DIVS.W D2,D0 of -7 by 2", {0x81C2}, {{D0, 0xFFFFFFF9}, {D2, 2}}, {}, {{D0, 0xFFFFFFFD}, {AR_SR, 0x2708}, {AR_CYCLES, 158}}},
      {"DIVS.W D2,D0 of $FFFF8000 by 1", {0x81C2}, {{D0, 0xFFFF8000}, {D2, 1}}, {}, {{D0, 0x00008000}, {AR_SR, 0x2708}}},
      {"DIVS.W D2,D0 of $FFFF8000 by -1 overflows", {0x81C2}, {{D0, 0xFFFF8000}, {D2, 0xFFFF}, {AR_SR, 0x2711}},
       {}, {{AR_SR, 0x271A}, {AR_CYCLES, 158}}},
      {"DIVS.W D2,D0 of $80000000 by -1 overflows", {0x81C2}, {{D0, 0x80000000}, {D2, 0xFFFF}}, {}, {{AR_SR, 0x270A}}},
      {"DIVS.W D2,D0 of -65536 by 2 gives -32768", {0x81C2}, {{D0, 0xFFFF0000}, {D2, 2}}, {}, {{D0, 0x00008000}, {AR_SR, 0x2708}}},
      // Decimal.
      {"ABCD D1,D0 of $99 and $01", {0xC101}, {{D0, 0x99}, {D1, 0x01}, {AR_SR, 0x2706}}, {}, {{D0, 0x00}, {AR_SR, 0x2715}}},
      {"ABCD D1,D0 of $45 and $45", {0xC101}, {{D0, 0x45}, {D1, 0x45}}, {}, {{D0, 0x90}, {AR_SR, 0x2708}}},
      {"SBCD D1,D0 of $01 from $00", {0x8101}, {{D0, 0x00}, {D1, 0x01}}, {}, {{D0, 0x99}, {AR_SR, 0x2719}}},
      {"SBCD -(A7),-(A0) steps A7 by 2", {0x810F}, {{A7, 0x9004}, {A0, 0x9011}}, {{0x9002, 0x01}, {0x9010, 0x10}},
       {{A7, 0x9002}, {A0, 0x9010}}, {{0x9010, 0x09}}, {{R8, 0x9002}, {R8, 0x9010}, {W8, 0x9010}}},
      // Exchange and peripheral moves.
      {"EXG D1,A4 exchanges all 32 bits, no flags", {0xC38C}, {{D1, 0x11112222}, {A4, 0x33334444}, {AR_SR, 0x271F}},
       {}, {{D1, 0x33334444}, {A4, 0x11112222}}},
      {"MOVEP.L D0,0(A1): four byte writes, most significant first", {0x01C9, 0x0000},
       {{D0, 0x11223344}, {A1, 0x9000}}, {},
       {}, {{0x9000, 0x11}, {0x9002, 0x22}, {0x9004, 0x33}, {0x9006, 0x44}, {0x9001, 0x00}},
       {{W8, 0x9000}, {W8, 0x9002}, {W8, 0x9004}, {W8, 0x9006}}},
      {"MOVEP.W 0(A1),D4 keeps D4's high word", {0x0909, 0x0000}, {{D4, 0xAAAABBBB}, {A1, 0x9000}},
       {{0x9000, 0x12}, {0x9002, 0x34}}, {{D4, 0xAAAA1234}}, {}, {{R8, 0x9000}, {R8, 0x9002}}},
      {"MOVEP.W -2(A1),D4 uses the sign-extended displacement", {0x0909, 0xFFFE}, {{A1, 0x9002}},
       {{0x9000, 0x56}, {0x9002, 0x78}}, {{D4, 0x5678}}},
  };
  // A case whose words have no row, or whose row has no real body, ends the whole table run there,
  // while ordinary mismatches are reported and the later cases still run.
  arith_check_table(table, arith_edge_rows, arith_edge_row_count);
}

// Digit rules of the decimal instructions (x the X bit; bytes d and s).
struct Bcd {
  // The result byte, already masked to 8 bits.
  uint32_t result;
  // Decimal carry for addition, borrow for subtraction; it supplies both X and C.
  bool carry;
};
// Adds digit by digit and also defines a result for nibbles above 9. $99 + $01: the low digits
// give 10, corrected to 16, so digit 0 with carry 1; the high digits give 9 + 0 + 1 = 10, and $A0
// + $60 = $100 leaves $00 with carry.
Bcd ref_abcd(uint32_t d, uint32_t s, uint32_t x) {
  uint32_t l = (d & 15) + (s & 15) + x;
  if (l > 9) l += 6;
  // With invalid digits the low sum can reach 15 + 15 + 1 + 6 = 37, so the carry taken here can be
  // 2, not just 1.
  uint32_t h = (d >> 4) + (s >> 4) + (l >> 4);
  uint32_t sum = (h << 4) + (l & 15) + (h >= 10 ? 0x60 : 0);
  return {sum & 0xFF, h >= 10};
}
// Needs signed digits so that a borrow shows as a negative value. $00 - $01: the low digit is -1
// and borrows, making the high digit -1 as well; each becomes -7, which masks to 9, giving $99
// with borrow.
Bcd ref_sbcd(uint32_t d, uint32_t s, uint32_t x) {
  int l = (int)(d & 15) - (int)(s & 15) - (int)x;
  int h = (int)(d >> 4) - (int)(s >> 4) - (l < 0 ? 1 : 0);
  // The conversion to unsigned wraps modulo 2^32, so masking with 15 gives the nibble modulo 16
  // even for negative digits.
  uint32_t lo = (uint32_t)(l < 0 ? l - 6 : l) & 15;
  uint32_t hi = (uint32_t)(h < 0 ? h - 6 : h) & 15;
  // The borrow is judged on the high digit before its correction by 6.
  return {(hi << 4) | lo, h < 0};
}
bool decimal(uint32_t v) { return (v & 15) <= 9 && (v >> 4) <= 9; }
// Holds for n from 0 to 99; a larger n would put more than one digit in the high nibble.
uint32_t to_bcd(uint32_t n) { return ((n / 10) << 4) | (n % 10); }
uint32_t from_bcd(uint32_t v) { return (v >> 4) * 10 + (v & 15); }

// Expected SR of a decimal result: X = C = carry, N = bit 7, Z cleared by a
// non-zero result and kept otherwise, V cleared.
uint16_t bcd_sr(uint16_t sr, const Bcd& r) {
  // Z is left out of the mask so that it survives a zero result. From $271F, a result of $00
  // without carry gives $2704, and $99 with carry gives $2719.
  uint16_t f = (uint16_t)(sr & ~(X | N | V | C));
  if (r.carry) f |= X | C;
  if (r.result & 0x80) f |= N;
  if (r.result) f &= (uint16_t)~Z;
  return f;
}

const StepOperation* row_of(std::vector<uint16_t> words) {
  // A non-fatal check, because the fatal form cannot be used in a function that returns a value;
  // callers must test for null again before using the row.
  const StepOperation* r = arith_find_row(arith_edge_rows, arith_edge_row_count, words);
  EXPECT_NE(r, nullptr);
  return r;
}

// ABCD D1,D0 and SBCD D1,D0 over every byte pair, both X values and two flag
// backgrounds (Z set and clear); valid decimal operands also against plain
// decimal arithmetic.
TEST(ArithDecimal, AbcdSbcdEveryBytePair) {
  for (int sub = 0; sub < 2; sub++) {
    const StepOperation* row = row_of({sub ? (uint16_t)0x8101 : (uint16_t)0xC101});
    ASSERT_NE(row, nullptr);
    // Built once per instruction: the opcode words stay in bus memory while each run starts with a
    // fresh CPU and access log.
    ArithQuick q(row);
    unsigned bad = 0;
    for (uint32_t d = 0; d < 256; d++)
      for (uint32_t s = 0; s < 256; s++)
        for (uint32_t x = 0; x < 2; x++)
          for (uint16_t bg : {(uint16_t)0x2700, (uint16_t)(0x2700 | Z | N | V | C)}) {
            // Neither background contains X, so x alone decides the incoming extend bit.
            uint16_t sr = (uint16_t)(bg | (x ? X : 0));
            Bcd want = sub ? ref_sbcd(d, s, x) : ref_abcd(d, s, x);
            if (decimal(d) && decimal(s)) {
              // Ranges from -100 to 99 for subtraction and from 0 to 199 for addition.
              int n = sub ? (int)from_bcd(d) - (int)from_bcd(s) - (int)x : (int)(from_bcd(d) + from_bcd(s) + x);
              // Adding 100 first keeps the remainder non-negative: 0 - 99 - 1 = -100 becomes 00
              // with borrow, and 99 + 99 + 1 = 199 becomes 99 with carry.
              Bcd dec = {to_bcd((uint32_t)((n + 100) % 100)), sub ? n < 0 : n >= 100};
              // Fatal, since a wrong reference would make every later comparison meaningless.
              ASSERT_EQ(want.result, dec.result) << d << " " << s << " " << x;
              ASSERT_EQ(want.carry, dec.carry) << d << " " << s << " " << x;
            }
            // The patterns above the low bytes reveal a body that writes more than the destination
            // byte or disturbs the source register.
            ASSERT_EQ(q.run(0xA5A5A500 | d, 0x5A5A5A00 | s, sr), STEP_EXECUTED);
            uint32_t got = q.cpu.d[0];
            uint16_t want_sr = bcd_sr(sr, want);
            if (got != (0xA5A5A500 | want.result) || q.cpu.sr != want_sr || q.cpu.d[1] != (0x5A5A5A00 | s) ||
                q.cpu.cycles != 6) {
              // Every mismatch is counted but only the first eight are printed, so a broken body
              // does not flood the log.
              if (bad++ < 8)
                ADD_FAILURE() << (sub ? "SBCD" : "ABCD") << " d=" << d << " s=" << s << " x=" << x << ": got "
                              << std::hex << got << " sr " << q.cpu.sr << ", want " << want.result << " sr "
                              << want_sr;
            }
          }
    EXPECT_EQ(bad, 0u);
  }
}

// NBCD D0 (a line-4 body) against the same subtraction from zero.
TEST(ArithDecimal, NbcdEveryByte) {
  const StepOperation* row = row_of({0x4800});
  ASSERT_NE(row, nullptr);
  // This must precede the runs, which would otherwise fail on the placeholder body instead of
  // skipping.
  if (row->step == &m68k_step_unimplemented) GTEST_SKIP() << "NBCD has no body in this generator";
  ArithQuick q(row);
  unsigned bad = 0;
  for (uint32_t d = 0; d < 256; d++)
    for (uint32_t x = 0; x < 2; x++)
      for (uint16_t bg : {(uint16_t)0x2700, (uint16_t)(0x2700 | Z | N | V | C)}) {
        uint16_t sr = (uint16_t)(bg | (x ? X : 0));
        // Operand d is subtracted from zero together with X: d = $01 with X clear expects $99 and
        // a borrow, while d = $00 with X clear expects $00, no borrow and an unchanged Z.
        Bcd want = ref_sbcd(0, d, x);
        ASSERT_EQ(q.run(0x12345600 | d, 0, sr), STEP_EXECUTED);
        if (q.cpu.d[0] != (0x12345600 | want.result) || q.cpu.sr != bcd_sr(sr, want)) {
          if (bad++ < 8)
            ADD_FAILURE() << "NBCD d=" << d << " x=" << x << ": got " << std::hex << q.cpu.d[0] << " sr "
                          << q.cpu.sr << ", want " << want.result << " sr " << bcd_sr(sr, want);
        }
      }
  EXPECT_EQ(bad, 0u);
}

}  // namespace
