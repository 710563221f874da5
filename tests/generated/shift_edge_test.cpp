// Shift, rotate and bit-operation step bodies: the edge-case table (count and
// bit-number rules, flags at the edges, run-time cycles, memory forms and
// their failures) and the exhaustive check of the byte shifts and rotates over
// every operand, count 0-63 and X against a one-bit-at-a-time reference, with
// samples of the word and long forms; rows generated from shift_edge.rows.
#include <gtest/gtest.h>

#include <random>

#include "tests/generated/arith_harness.h"

// The rows declared here are what both halves of the test run. The table gives hand-picked
// instructions with fixed results. The two ShiftExhaustive tests instead compute each expected
// result with reference(), which moves one bit per step, and check_one() compares value, SR, count
// register and cycles with the run. shift_row() ties a Kind to its row by opcode, so every form
// those tests ask for must be among the rows; a missing one ends the test at its ASSERT_NE.
extern const StepOperation shift_edge_rows[];
extern const uint64_t shift_edge_row_count;

namespace {

// Slots for the register and value lists of the table; data and address registers are numbered
// upward from AR_D0 and AR_A0.
constexpr int D0 = AR_D0, D1 = AR_D0 + 1, D2 = AR_D0 + 2, D4 = AR_D0 + 4, D6 = AR_D0 + 6, D7 = AR_D0 + 7;
constexpr int A0 = AR_A0, A2 = AR_A0 + 2;
constexpr int R8 = TSLOT_READ8, R16 = TSLOT_READ16, W8 = TSLOT_WRITE8, W16 = TSLOT_WRITE16;

TEST(ShiftEdge, Table) {
  // Columns: name, instruction words, registers before, memory before, registers after, memory
  // after, expected bus accesses in order, then the access kind to refuse and a number. Cycles
  // follow 6 + 2n for byte and word shifts and 8 + 2n for long ones, so ASL.B by 9 takes 24. There
  // the only set bit leaves at step 8 and step 9 pushes out a 0, so X and C end clear (SR $2706),
  // while a count of 8 leaves both set ($2717).
  const std::vector<ArithCase> table = {
      {"ASL.B D1,D0 by 9", {0xE320}, {{D1, 9}, {D0, 0x01}}, {}, {{D0, 0}, {AR_SR, 0x2706}, {AR_CYCLES, 24}}},
      {"ASL.B D1,D0 by 8", {0xE320}, {{D1, 8}, {D0, 0x01}}, {}, {{D0, 0}, {AR_SR, 0x2717}, {AR_CYCLES, 22}}},
      {"ASL.L D6,D0 by 32", {0xEDA0}, {{D6, 32}, {D0, 1}}, {}, {{D0, 0}, {AR_SR, 0x2717}, {AR_CYCLES, 72}}},
      {"ASL.L D6,D0 by 33", {0xEDA0}, {{D6, 33}, {D0, 1}}, {}, {{D0, 0}, {AR_SR, 0x2706}, {AR_CYCLES, 74}}},
      {"ASL.B #2,D0: V when the top bits differ", {0xE500}, {{D0, 0x20}}, {}, {{D0, 0x80}, {AR_SR, 0x270A}, {AR_CYCLES, 10}}},
      {"ASR.W D2,D7 by 40 keeps the high word", {0xE467}, {{D2, 40}, {D7, 0x12348000}}, {},
       {{D7, 0x1234FFFF}, {AR_SR, 0x2719}, {AR_CYCLES, 86}}},
      {"LSR.L D4,D2 by 0: C and V cleared, X kept", {0xE8AA}, {{D4, 0}, {D2, 0x80000000}, {AR_SR, 0x2713}}, {},
       {{AR_SR, 0x2718}, {AR_CYCLES, 8}}},
      {"LSR.B #8,D0: X = C = the top bit", {0xE008}, {{D0, 0xFFFFFF80}}, {}, {{D0, 0xFFFFFF00}, {AR_SR, 0x2715}, {AR_CYCLES, 22}}},
      {"LSL.B D1,D0 with a count register of $41", {0xE328}, {{D1, 0x41}, {D0, 0x81}}, {},
       {{D0, 0x02}, {AR_SR, 0x2711}, {AR_CYCLES, 8}}},
      {"ROXL.L D1,D0 by 33 with X set", {0xE3B0}, {{D1, 33}, {D0, 0x12345678}, {AR_SR, 0x2710}}, {},
       {{AR_SR, 0x2711}, {AR_CYCLES, 74}}},
      {"ROXL.L D1,D0 by 33 with X clear", {0xE3B0}, {{D1, 33}, {D0, 0x12345678}, {AR_SR, 0x2701}}, {},
       {{AR_SR, 0x2700}, {AR_CYCLES, 74}}},
      {"ROXR.B D1,D0 by 9", {0xE230}, {{D1, 9}, {D0, 0xAB}, {AR_SR, 0x2710}}, {}, {{AR_SR, 0x2719}, {AR_CYCLES, 24}}},
      {"ROXR.B D1,D0 by 0 copies X into C", {0xE230}, {{D1, 64}, {D0, 0x01}, {AR_SR, 0x2712}}, {},
       {{AR_SR, 0x2711}, {AR_CYCLES, 6}}},
      {"ROL.W #8,D0 exchanges the bytes", {0xE158}, {{D0, 0x1234AB01}, {AR_SR, 0x2710}}, {},
       {{D0, 0x123401AB}, {AR_SR, 0x2711}, {AR_CYCLES, 22}}},
      {"ROL.L D1,D0 by 32", {0xE3B8}, {{D1, 32}, {D0, 0x80000001}}, {}, {{AR_SR, 0x2709}, {AR_CYCLES, 72}}},
      {"ROR.B D1,D0 by 8 sets C from the top bit", {0xE238}, {{D1, 8}, {D0, 0x80}, {AR_SR, 0x2710}}, {},
       {{AR_SR, 0x2719}, {AR_CYCLES, 22}}},
      {"ASL.W (A2) of $4000", {0xE1D2}, {{A2, 0x9000}, {AR_SR, 0x2711}}, {{0x9000, 0x40}},
       {{AR_SR, 0x270A}}, {{0x9000, 0x80}, {0x9001, 0x00}}, {{R16, 0x9000}, {W16, 0x9000}}},
      {"ROXR.W (A2)+ shifts X in", {0xE4DA}, {{A2, 0x9000}, {AR_SR, 0x2710}}, {{0x9001, 0x01}},
       {{A2, 0x9002}, {AR_SR, 0x2719}}, {{0x9000, 0x80}, {0x9001, 0x00}}},
      {"LSR.W -(A2) whose read is refused keeps the predecrement", {0xE2E2}, {{A2, 0x9002}, {AR_SR, 0x2704}}, {},
       {{A2, 0x9000}, {AR_RESULT, STEP_BUS_ERROR}}, {}, {}, R16, 1},
      // Bit operations.
      {"BTST D0,D1 with D0 = 33 tests bit 1", {0x0101}, {{D0, 33}, {D1, 2}, {AR_SR, 0x2704}}, {}, {{AR_SR, 0x2700}, {AR_CYCLES, 6}}},
      {"BTST D0,D1 of a clear bit sets Z", {0x0101}, {{D0, 33}, {D1, 0xFFFFFFFD}, {AR_SR, 0x271B}}, {},
       {{AR_SR, 0x271F}}},
      {"BSET D0,(A0) with D0 = 9 sets bit 1", {0x01D0}, {{D0, 9}, {A0, 0x9000}}, {},
       {{AR_SR, 0x2704}}, {{0x9000, 0x02}}, {{R8, 0x9000}, {W8, 0x9000}}},
      {"BSET D0,(A0) whose write is refused: Z stored, memory unchanged", {0x01D0}, {{D0, 1}, {A0, 0x9000}},
       {{0x9000, 0x01}}, {{AR_SR, 0x2704}, {AR_RESULT, STEP_BUS_ERROR}}, {{0x9000, 0x01}}, {}, W8, 1},
      {"BCLR #5,$FF0001", {0x08B9, 0x0005, 0x00FF, 0x0001}, {{AR_SR, 0x2704}}, {{0xFF0001, 0x21}},
       {{AR_SR, 0x2700}}, {{0xFF0001, 0x01}}, {{R8, 0xFF0001}, {W8, 0xFF0001}}},
      {"BCHG #8,$A10003: one read and one write, bit 0", {0x0879, 0x0008, 0x00A1, 0x0003}, {}, {{0xA10003, 0x01}},
       {}, {{0xA10003, 0x00}}, {{R8, 0xA10003}, {W8, 0xA10003}}},
      {"BCHG D1,D0 works on all 32 bits", {0x0340}, {{D1, 63}, {D0, 0}}, {}, {{D0, 0x80000000}, {AR_SR, 0x2704}, {AR_CYCLES, 8}}},
      {"BCLR D1,D0 reports 10", {0x0380}, {{D1, 16}, {D0, 0xFFFFFFFF}}, {}, {{D0, 0xFFFEFFFF}, {AR_CYCLES, 10}}},
      {"BSET #31,D0 reports 12", {0x08C0, 0x001F}, {}, {}, {{D0, 0x80000000}, {AR_SR, 0x2704}, {AR_CYCLES, 12}}},
      {"BSET #3,D0 reports 10", {0x08C0, 0x0003}, {{D0, 8}}, {}, {{AR_CYCLES, 10}}},
      {"BSET D1,D0 reports 8 for bit 31", {0x03C0}, {{D1, 31}}, {}, {{D0, 0x80000000}, {AR_SR, 0x2704}, {AR_CYCLES, 8}}},
      {"BSET D1,D0 reports 8 for bit 3", {0x03C0}, {{D1, 3}}, {}, {{D0, 8}, {AR_SR, 0x2704}, {AR_CYCLES, 8}}},
      {"BCLR #17,D0 reports 14", {0x0880, 0x0011}, {{D0, 0x00020000}}, {}, {{D0, 0}, {AR_CYCLES, 14}}},
      {"BTST D0,#$81 tests bit 7 of the immediate", {0x013C, 0x0081}, {{D0, 15}, {AR_SR, 0x2704}}, {}, {{AR_SR, 0x2700}}},
      {"BTST D0,#$81 tests bit 1 of the immediate", {0x013C, 0x0081}, {{D0, 9}}, {}, {{AR_SR, 0x2704}}},
  };
  arith_check_table(table, shift_edge_rows, shift_edge_row_count);
}

// ---- exhaustive and sampled checks against a one-bit-at-a-time reference ----

enum Kind { kAsl, kAsr, kLsl, kLsr, kRoxl, kRoxr, kRol, kRor };
// Indexed by Kind, as is kByteOpcodes, so the enum and both arrays must keep the same order.
const char* const kKindNames[8] = {"ASL", "ASR", "LSL", "LSR", "ROXL", "ROXR", "ROL", "ROR"};
// <kind>.B D1,D0 ; the word and long forms add $40 and $80.
const uint16_t kByteOpcodes[8] = {0xE320, 0xE220, 0xE328, 0xE228, 0xE330, 0xE230, 0xE338, 0xE238};

struct Shifted {
  // The operand only, zero-extended; the register bits above it are not included.
  uint32_t value;
  // The whole SR, with the bits above the five flags copied from the input.
  uint16_t sr;
};

// Shifts one bit n times, as the instruction description tells it.
Shifted reference(Kind k, uint32_t v, unsigned n, unsigned bits, uint16_t sr) {
  // A shift of a 32-bit value by 32 is undefined in C++, so the long size gets its mask directly;
  // 8 bits give (1 << 8) - 1 = $FF.
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const uint32_t msb = 1u << (bits - 1);
  v &= mask;
  // X starts from bit 4 of SR. ROL and ROR never assign it, so it passes through them unchanged,
  // and with a count of 0 it does so for every kind.
  uint32_t x = (sr >> 4) & 1, c = 0;
  bool ov = false;
  // The loop runs the full count even past the operand width, since counts up to 63 are valid:
  // LSR.B by 9 has a last step that shifts out a 0.
  for (unsigned i = 0; i < n; i++) {
    switch (k) {
      case kAsl:
      case kLsl:
        c = (v & msb) ? 1 : 0;
        v = (v << 1) & mask;
        // V is sticky: one change of the top bit at any step sets it for good. With ASL.B by 2 on
        // $20, step one gives $40 with no change and step two gives $80 after shifting out a 0, so
        // V is set.
        if (k == kAsl && (((v & msb) ? 1u : 0u) != c)) ov = true;
        x = c;
        break;
      case kAsr:
        c = v & 1;
        // The old top bit is put back at each step, so a negative operand fills with ones: $8000
        // ends as $FFFF after 15 or more steps.
        v = (v >> 1) | (v & msb);
        x = c;
        break;
      case kLsr:
        c = v & 1;
        v >>= 1;
        x = c;
        break;
      case kRol:
        c = (v & msb) ? 1 : 0;
        // The bit that leaves at the top comes back at bit 0 and is copied to C, but X takes no
        // part.
        v = ((v << 1) | c) & mask;
        break;
      case kRor:
        c = v & 1;
        v = (v >> 1) | (c ? msb : 0);
        break;
      case kRoxl:
        c = (v & msb) ? 1 : 0;
        // The old X enters at bit 0 before the next line replaces it with the bit shifted out. X
        // thus acts as one more bit of the operand, and a full turn takes 9 steps for a byte and
        // 33 for a long.
        v = ((v << 1) | x) & mask;
        x = c;
        break;
      case kRoxr:
        c = v & 1;
        v = (v >> 1) | (x ? msb : 0);
        x = c;
        break;
    }
  }
  // With no step taken, C has no shifted-out bit to show: the ROX forms copy X into it and the
  // others clear it.
  if (n == 0) c = (k == kRoxl || k == kRoxr) ? x : 0;
  // N, Z and V start clear here and are set below from the final value and the sticky overflow.
  uint16_t f = (uint16_t)((sr & ~0x1Fu) | (x << 4) | c);
  if (v & msb) f |= 0x08;
  if (v == 0) f |= 0x04;
  if (ov) f |= 0x02;
  return {v, f};
}

const StepOperation* shift_row(uint16_t opcode) {
  return arith_find_row(shift_edge_rows, shift_edge_row_count, {opcode});
}

// Runs one register shift and compares it with the reference; 1 when equal.
bool check_one(ArithQuick& q, Kind k, unsigned bits, uint32_t d0, uint32_t count, uint16_t sr, std::string* why) {
  // Same size mask as in reference(), used here to find the register bits that must survive.
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Only the low six bits of the count register count, so $41 shifts by 1.
  const unsigned n = count & 63;
  Shifted want = reference(k, d0, n, bits, sr);
  if (q.run(d0, count, sr) != STEP_EXECUTED) {
    *why = "not executed";
    return false;
  }
  // A byte or word form must leave the rest of D0 alone: $C3C3C381 shifted left by 1 as a byte
  // becomes $C3C3C302.
  uint32_t want_d0 = (d0 & ~mask) | want.value;
  uint32_t want_cycles = (bits == 32 ? 8 : 6) + 2 * n;
  // D1 is compared with the full count, not with n, so a body that writes back the masked count
  // fails.
  if (q.cpu.d[0] == want_d0 && q.cpu.sr == want.sr && q.cpu.d[1] == count && q.cpu.cycles == want_cycles)
    return true;
  char buf[200];
  snprintf(buf, sizeof buf, "%s.%u d0=%08X count=%u sr=%04X: got %08X sr %04X %llu cycles, want %08X sr %04X %u",
           kKindNames[k], bits, d0, count, sr, q.cpu.d[0], q.cpu.sr, (unsigned long long)q.cpu.cycles, want_d0,
           want.sr, want_cycles);
  *why = buf;
  return false;
}

// Each kind runs 256 operands by 64 counts by 2 values of X, 32768 cases on one row.
TEST(ShiftExhaustive, BytesEveryOperandCountAndX) {
  for (int k = 0; k < 8; k++) {
    const StepOperation* row = shift_row(kByteOpcodes[k]);
    ASSERT_NE(row, nullptr) << kKindNames[k];
    ArithQuick q(row);
    unsigned bad = 0;
    std::string why;
    for (uint32_t v = 0; v < 256; v++)
      for (uint32_t n = 0; n < 64; n++)
        for (uint32_t x = 0; x < 2; x++) {
          // Other flags vary with the inputs so that clearing and keeping show.
          uint16_t sr = (uint16_t)(0x2700 | (x << 4) | ((v ^ n) & 0xF));
          // The count register's upper bits must not matter.
          uint32_t count = n | ((v & 3) << 6) | (v << 24);
          // The upper bytes $C3C3C3 are nonzero so that a body writing more than the low byte
          // shows. bad goes up on every failure, but only the first eight are printed.
          if (!check_one(q, (Kind)k, 8, 0xC3C3C300 | v, count, sr, &why) && bad++ < 8) ADD_FAILURE() << why;
        }
    EXPECT_EQ(bad, 0u) << kKindNames[k];
  }
}

TEST(ShiftExhaustive, WordsAndLongsSampled) {
  // A fixed seed gives the same operands on each run, so a failure can be repeated.
  std::mt19937 rng(0x5EED);
  for (int k = 0; k < 8; k++)
    for (unsigned bits : {16u, 32u}) {
      const StepOperation* row = shift_row((uint16_t)(kByteOpcodes[k] + (bits == 16 ? 0x40 : 0x80)));
      ASSERT_NE(row, nullptr) << kKindNames[k] << bits;
      ArithQuick q(row);
      unsigned bad = 0;
      std::string why;
      for (int i = 0; i < 4096; i++) {
        uint32_t v = rng();
        // Half of the samples stay random. Where i % 4 is 3 only the operand's top bit is set,
        // $8000 or $80000000; where it is 1 the low word is cleared, which gives a word form a
        // zero operand under a mostly nonzero upper half.
        if (i & 1) v = (i & 2) ? 0x80000000u >> (32 - bits) : (v & 0xFFFF0000u);  // edge operands
        uint32_t count = rng() % 64;
        // All five flags are random here, so stale N, Z, V and C values are covered along with
        // both states of X.
        uint16_t sr = (uint16_t)(0x2700 | (rng() & 0x1F));
        if (!check_one(q, (Kind)k, bits, v, count, sr, &why) && bad++ < 8) ADD_FAILURE() << why;
      }
      EXPECT_EQ(bad, 0u) << kKindNames[k] << bits;
    }
}

}  // namespace
