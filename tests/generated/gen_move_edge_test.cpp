// Edge cases of the move and line-4 step bodies, one table: each case runs a
// generated row (gen_move_edge.rows, translated by vask_gen at build time) on
// the step CPU over a logging bus and checks registers, SR, cycles, the bus
// accesses in order and what a refused access leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/cpu/step_cpu.h"

// Runs generated 68000 instruction bodies one at a time and compares the machine afterwards with
// hand-worked results. A table pairs each row address with an optional setup and a check, and the
// parameterized test picks a case by index. For each case the shared machine is cleared, given a
// known start state with the row's words in memory, adjusted by the setup, and stepped once. The
// bus callbacks log data accesses as they happen, so checks can compare access order as well as
// registers. That sequence matters: the start state would overwrite a setup applied before it, and
// memory from the last case must be zeroed first.
extern const StepOperation mv_edge_rows[];
extern const uint64_t mv_edge_row_count;

namespace {

// One logged data access. Equality over all four fields lets a check compare a whole log with a
// literal list, which fixes the count and the order of accesses as well as their values.
struct Access {
  char kind;      // 'r' or 'w'
  int bits;       // 8 or 16
  // The address as the step body passed it, before the bus masks it to 24 bits, so an expected
  // entry must match the unmasked value.
  uint32_t address;
  uint32_t value;
  bool operator==(const Access& o) const {
    return kind == o.kind && bits == o.bits && address == o.address && value == o.value;
  }
};

// Lets gtest print a readable log on a mismatch: a word write of $8B00 to $C00004 shows as "w16
// C00004=8B00".
std::ostream& operator<<(std::ostream& os, const Access& a) {
  char buf[48];
  snprintf(buf, sizeof buf, "%c%d %06X=%X", a.kind, a.bits, a.address, a.value);
  return os << buf;
}

// Flat memory; data accesses are logged (instruction fetches are not). An
// access touching `refuse` fails as a bus error.
struct EdgeBus {
  // Covers the full 24-bit address space, 16 MiB. That size is why the machine is reused between
  // cases and cleaned through the dirty list instead of being allocated again.
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24);
  std::vector<Access> log;
  // The address whose access fails; all ones means nothing is refused. The test body reads the
  // same sentinel to decide whether a case must finish normally.
  uint32_t refuse = 0xFFFFFFFFu;
  unsigned resets = 0;
  // True when the byte at refuse lies inside the access. With refuse = $FF0004, a word at $FF0004
  // fails and a word at $FF0002, which ends at $FF0003, does not. The sentinel needs its own test
  // so that it can't match an address.
  bool refused(uint32_t a, int bytes) const {
    return refuse != 0xFFFFFFFFu && a <= refuse && refuse < a + (uint32_t)bytes;
  }
  std::vector<uint32_t> dirty;  // bytes to zero before the next case
  // Every store to memory has to come through here: a byte written without being added to the
  // dirty list would survive into the next case. It doesn't log, so setups can fill memory freely.
  void set8(uint32_t a, uint32_t v) {
    mem[a & 0xFFFFFF] = (uint8_t)v;
    dirty.push_back(a & 0xFFFFFF);
  }
  void put16(uint32_t a, uint32_t v) {
    set8(a, v >> 8);
    set8(a + 1, v);
  }
  // Zeroes just the bytes written since the last call; a byte listed twice is simply zeroed twice.
  // It also lifts the refusal and the reset count, so a case that sets refuse can't affect the one
  // after it.
  void clear() {
    for (uint32_t a : dirty) mem[a] = 0;
    dirty.clear();
    log.clear();
    refuse = 0xFFFFFFFFu;
    resets = 0;
  }
  void put32(uint32_t a, uint32_t v) {
    put16(a, v >> 16);
    put16(a + 2, v);
  }
  // Big-endian, as the 68000 stores words. Each byte address is masked separately, so a word at
  // $FFFFFF takes its low byte from address 0.
  uint32_t get16(uint32_t a) const { return (uint32_t)(mem[a & 0xFFFFFF] << 8) | mem[(a + 1) & 0xFFFFFF]; }
  uint32_t get32(uint32_t a) const { return get16(a) << 16 | get16(a + 2); }
};

// The data callbacks return 0 for a refused access before touching memory or the log. A refused
// access therefore leaves no log entry, and for a read the output is not written.
int rd8(void* u, uint32_t a, uint8_t* out) {
  EdgeBus* b = static_cast<EdgeBus*>(u);
  if (b->refused(a, 1)) return 0;
  *out = b->mem[a & 0xFFFFFF];
  b->log.push_back({'r', 8, a, *out});
  return 1;
}
int rd16(void* u, uint32_t a, uint16_t* out) {
  EdgeBus* b = static_cast<EdgeBus*>(u);
  if (b->refused(a, 2)) return 0;
  *out = (uint16_t)b->get16(a);
  b->log.push_back({'r', 16, a, *out});
  return 1;
}
int wr8(void* u, uint32_t a, uint8_t v) {
  EdgeBus* b = static_cast<EdgeBus*>(u);
  if (b->refused(a, 1)) return 0;
  b->set8(a, v);
  b->log.push_back({'w', 8, a, v});
  return 1;
}
int wr16(void* u, uint32_t a, uint16_t v) {
  EdgeBus* b = static_cast<EdgeBus*>(u);
  if (b->refused(a, 2)) return 0;
  b->put16(a, v);
  b->log.push_back({'w', 16, a, v});
  return 1;
}
// Ignores refuse and doesn't log, so a refusal address affects data accesses alone and the
// expected logs needn't list instruction words.
int fetch(void* u, uint32_t a, uint16_t* out) {
  *out = (uint16_t) static_cast<EdgeBus*>(u)->get16(a);
  return 1;
}
void reset_devices(void* u) { static_cast<EdgeBus*>(u)->resets++; }

// With no 32-bit callbacks, a long operand reaches the bus as two word accesses, and the cases
// count on it: fifteen longs in a MOVEM give 30 log entries.
const StepBus kBus = {.read8 = rd8, .read16 = rd16, .write8 = wr8, .write16 = wr16, .fetch16 = fetch,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = reset_devices,
                      .read32 = nullptr, .write32 = nullptr};

constexpr uint32_t kSsp = 0x00FF8000u;
constexpr uint32_t kUsp = 0x00FF4000u;
// Vector n's handler, as the table below installs it.
constexpr uint32_t handler(uint32_t n) { return 0x00A00000u + n * 0x10u; }

struct Machine {
  EdgeBus bus;
  StepCpu cpu;
  // Starts at a placeholder and is overwritten with the return value of the step before a check
  // reads it.
  int result = -1;
};

// A null setup means the start state is used as it is. The check gets a const machine, so it can
// inspect the result but not alter it.
struct EdgeCase {
  const char* name;
  uint32_t pc;
  std::function<void(Machine&)> setup;
  std::function<void(const Machine&)> check;
};

// Linear search by address; returns null when the table has no such row, which the test body
// asserts against before it runs anything.
const StepOperation* row_at(uint32_t pc) {
  for (uint64_t i = 0; i < mv_edge_row_count; i++)
    if (mv_edge_rows[i].pc == pc) return &mv_edge_rows[i];
  return nullptr;
}

// Supervisor mode, interrupts masked, A7 = the supervisor stack; registers
// D0-D7 = $D0D0D0D0 + n, A0-A6 = $00FF0000 + $100 * n.
void start(Machine& m, uint32_t pc) {
  // Initialization comes first, because the assignments below replace register values it may set.
  m68k_step_init(&m.cpu, &kBus, &m.bus);
  for (int i = 0; i < 8; i++) m.cpu.d[i] = 0xD0D0D0D0u + (uint32_t)i;
  for (int i = 0; i < 7; i++) m.cpu.a[i] = 0x00FF0000u + 0x100u * (uint32_t)i;
  m.cpu.a[7] = kSsp;
  // A7 holds the active stack pointer, so in supervisor mode the user stack is kept in usp.
  m.cpu.usp = kUsp;
  m.cpu.sr = 0x2700;
  m.cpu.pc = pc;
  // Fills $000-$0FF with 64 distinct handler addresses, so the PC after an exception tells which
  // vector was taken: vector 8 leads to $A00080, vector 47 to $A002F0.
  for (uint32_t n = 0; n < 64; n++) m.bus.put32(n * 4, handler(n));
  const StepOperation* row = row_at(pc);
  // Places the row's own words at its address, where the fetch callback can find them. A null row
  // skips the loop.
  for (int i = 0; row && i < row->word_count; i++) m.bus.put16(pc + 2u * (uint32_t)i, row->words[i]);
}

// Swaps the roles of the two stacks: A7 becomes the user stack and ssp holds the supervisor stack
// that an exception must switch to. It sets SR to 0, so a case that wants user-mode flags has to
// set them after this call.
void user_mode(Machine& m) {
  m.cpu.sr = 0x0000;
  m.cpu.ssp = kSsp;
  m.cpu.a[7] = kUsp;
}

// The 68000 short frame at the supervisor stack: SR, then the pushed PC.
void expect_frame(const Machine& m, uint32_t vector, uint16_t sr, uint32_t pushed_pc) {
  EXPECT_EQ(m.cpu.pc, handler(vector));
  EXPECT_EQ(m.cpu.vector, vector);
  // The frame takes six bytes, two for SR at the lowest address and four for the PC above it.
  // Measuring from kSsp also proves, for the user-mode cases, that the exception switched stacks.
  EXPECT_EQ(m.cpu.a[7], kSsp - 6);
  EXPECT_EQ(m.bus.get16(kSsp - 6), sr);
  EXPECT_EQ(m.bus.get32(kSsp - 4), pushed_pc);
}

// Expects the refused instruction to have no effect of its own. The pushed PC is the instruction's
// own address, not the next one as with TRAP, and the pushed SR is the user-mode 0. Taking the
// exception still counts as an executed step.
void expect_privilege_violation(const Machine& m, uint32_t pc) {
  EXPECT_EQ(m.result, STEP_EXECUTED);
  EXPECT_EQ(m.cpu.cycles, 34u);
  expect_frame(m, 8, 0x0000, pc);
  for (int i = 0; i < 8; i++) EXPECT_EQ(m.cpu.d[i], 0xD0D0D0D0u + (uint32_t)i);
  for (int i = 0; i < 7; i++) EXPECT_EQ(m.cpu.a[i], 0x00FF0000u + 0x100u * (uint32_t)i);
  EXPECT_EQ(m.cpu.usp, kUsp);
}

// Built on the first call and kept, so the index handed to a test refers to the same case as the
// size used to generate the range.
const std::vector<EdgeCase>& cases() {
  static const std::vector<EdgeCase> table = {
      {"MOVE.W #$8B00,$C00004: one word write, N set, Z V C cleared, X kept", 0x1000,
       [](Machine& m) { m.cpu.sr = 0x2717; },
       [](const Machine& m) {
         EXPECT_EQ(m.bus.log, (std::vector<Access>{{'w', 16, 0xC00004, 0x8B00}}));
         // Flag bits are X $10, N $08, Z $04, V $02 and C $01. The start value $17 is X Z V C;
         // $8B00 is negative as a word, which leaves X N = $18.
         EXPECT_EQ(m.cpu.sr, 0x2718);
         EXPECT_EQ(m.cpu.cycles, 20u);
       }},
      {"MOVEA.W #$8000,A1 sign-extends and leaves SR", 0x1010, [](Machine& m) { m.cpu.sr = 0x271F; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.a[1], 0xFFFF8000u);
         EXPECT_EQ(m.cpu.sr, 0x271F);
       }},
      {"MOVEM.L D0-D7/A0-A6,-(A7): A6 first at A7-4, D0 last at A7-60", 0x1020, nullptr,
       [](const Machine& m) {
         ASSERT_EQ(m.bus.log.size(), 30u);
         EXPECT_EQ(m.bus.log.front(), (Access{'w', 16, kSsp - 4, 0x00FF}));
         // D0 sits at A7-60 with its high word first, so the last write is its low word at A7-58.
         EXPECT_EQ(m.bus.log.back(), (Access{'w', 16, kSsp - 58, 0xD0D0}));
         EXPECT_EQ(m.bus.get32(kSsp - 4), 0x00FF0600u);
         EXPECT_EQ(m.bus.get32(kSsp - 60), 0xD0D0D0D0u);
         EXPECT_EQ(m.cpu.a[7], kSsp - 60);
       }},
      {"MOVEM.L (A7)+,D0-D7/A0-A6: D0 read first, A7 + 60 after the last read", 0x1030,
       [](Machine& m) {
         for (uint32_t i = 0; i < 15; i++) m.bus.put32(kSsp + 4 * i, 0x1000 + i);
       },
       [](const Machine& m) {
         // Two word reads for each of the 15 registers and no read beyond the list. The values
         // count up from $1000, so A6, the fifteenth, gets $100E.
         ASSERT_EQ(m.bus.log.size(), 30u);
         EXPECT_EQ(m.bus.log.front().address, kSsp);
         EXPECT_EQ(m.cpu.d[0], 0x1000u);
         EXPECT_EQ(m.cpu.d[7], 0x1007u);
         EXPECT_EQ(m.cpu.a[6], 0x100Eu);
         EXPECT_EQ(m.cpu.a[7], kSsp + 60);
       }},
      {"MOVEM.W (A5)+,D5-D7 sign-extends every word", 0x1040,
       [](Machine& m) {
         m.bus.put16(0xFF0500, 0xFFFF);
         m.bus.put16(0xFF0502, 0x0001);
         m.bus.put16(0xFF0504, 0x8000);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[5], 0xFFFFFFFFu);
         EXPECT_EQ(m.cpu.d[6], 1u);
         EXPECT_EQ(m.cpu.d[7], 0xFFFF8000u);
         EXPECT_EQ(m.cpu.a[5], 0xFF0506u);
       }},
      {"MOVEM.W (A0)+ with A0 listed: the end address wins over the loaded word", 0x1240,
       [](Machine& m) {
         m.bus.put16(0xFF0000, 0x1111);
         m.bus.put16(0xFF0002, 0x2222);
         m.bus.put16(0xFF0004, 0x3333);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x1111u);
         EXPECT_EQ(m.cpu.d[1], 0x2222u);
         // The third word, $3333, is meant for A0, but the final address $FF0000 + 3 * 2 replaces
         // it.
         EXPECT_EQ(m.cpu.a[0], 0xFF0006u);
       }},
      {"MOVEM.W (A0)+ refused at its third read: loaded registers stay, A0 unchanged", 0x1240,
       [](Machine& m) {
         m.bus.put16(0xFF0000, 0x1111);
         m.bus.put16(0xFF0002, 0x2222);
         m.bus.refuse = 0xFF0004;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.result, STEP_BUS_ERROR);
         EXPECT_EQ(m.cpu.d[0], 0x1111u);
         EXPECT_EQ(m.cpu.d[1], 0x2222u);
         // The address register is updated after the last transfer, so a fault part way leaves it
         // at its start value.
         EXPECT_EQ(m.cpu.a[0], 0xFF0000u);
       }},
      {"CLR.B on an I/O address: one read, then one write; Z set, N V C cleared, X kept", 0x1050,
       [](Machine& m) {
         m.cpu.a[0] = 0xA10003;
         m.bus.set8(0xA10003, 0xAB);
         m.cpu.sr = 0x271B;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.bus.log, (std::vector<Access>{{'r', 8, 0xA10003, 0xAB}, {'w', 8, 0xA10003, 0}}));
         EXPECT_EQ(m.cpu.sr, 0x2714);
       }},
      {"CLR.L (A0)+: read, write, then the postincrement", 0x1250, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.bus.log.size(), 4u);
         EXPECT_EQ(m.bus.log[0].kind, 'r');
         EXPECT_EQ(m.bus.log[2].kind, 'w');
         EXPECT_EQ(m.cpu.a[0], 0xFF0004u);
       }},
      {"TST.B (A0): the read only", 0x1060, [](Machine& m) { m.bus.set8(0xFF0000, 0x80); },
       [](const Machine& m) {
         EXPECT_EQ(m.bus.log, (std::vector<Access>{{'r', 8, 0xFF0000, 0x80}}));
         EXPECT_EQ(m.cpu.sr, 0x2708);
       }},
      {"NEGX.B of 0 with X set: $FF with X C N", 0x1070,
       [](Machine& m) {
         m.cpu.d[0] = 0x12345600;
         m.cpu.sr = 0x2714;
       },
       [](const Machine& m) {
         // 0 - 0 - 1 borrows, giving $FF in the low byte; the upper 24 bits stay. The non-zero
         // result clears Z.
         EXPECT_EQ(m.cpu.d[0], 0x123456FFu);
         EXPECT_EQ(m.cpu.sr, 0x2719);
       }},
      {"NEGX.B of 0 with X clear: 0, Z kept set", 0x1070,
       [](Machine& m) {
         m.cpu.d[0] = 0x12345600;
         m.cpu.sr = 0x2704;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x12345600u);
         EXPECT_EQ(m.cpu.sr, 0x2704);
       }},
      {"NEGX.B of 0 with X clear: 0, Z kept clear", 0x1070, [](Machine& m) { m.cpu.d[0] = 0x12345600; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x12345600u);
         // Zero results never set Z here, they just leave it. Together with the case before, this
         // tells "kept" from "set on zero".
         EXPECT_EQ(m.cpu.sr, 0x2700);
       }},
      {"NBCD of $00 with X clear: $00, C X clear, Z kept", 0x1080,
       [](Machine& m) {
         m.cpu.d[0] = 0x77777700;
         // Seeds N, Z, V and C with X clear, so the exact SR compare shows that N, V and C are
         // cleared while Z stays.
         m.cpu.sr = 0x2704 | 0x0B;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x77777700u);
         EXPECT_EQ(m.cpu.sr, 0x2704);
       }},
      {"NBCD of $01: $99 with C X set", 0x1080,
       [](Machine& m) {
         m.cpu.d[0] = 0x77777701;
         m.cpu.sr = 0x2706;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x77777799u);
         EXPECT_EQ(m.cpu.sr, 0x2700 | 0x10 | 0x08 | 0x01);
       }},
      {"NBCD of $45 with X set: 100 - 45 - 1 = $54", 0x1080,
       [](Machine& m) {
         m.cpu.d[0] = 0x45;
         m.cpu.sr = 0x2714;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x54u);
         EXPECT_EQ(m.cpu.sr, 0x2711);
       }},
      {"CHK.W (A3),D4 with D4 negative: N set, vector 6, 44 cycles", 0x1090,
       [](Machine& m) {
         m.bus.put16(0xFF0300, 0x0100);
         // Only the low word counts: $FFFF is -1 although the full register is positive. The next
         // case does the reverse, with a register negative as a long whose low word $0101 is just
         // above the bound $0100.
         m.cpu.d[4] = 0x0000FFFF;
         m.cpu.sr = 0x2707;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.cycles, 44u);
         expect_frame(m, 6, 0x270F, 0x1092);
       }},
      {"CHK.W (A3),D4 above the bound: N cleared, vector 6", 0x1090,
       [](Machine& m) {
         m.bus.put16(0xFF0300, 0x0100);
         m.cpu.d[4] = 0xFFFF0101;
         m.cpu.sr = 0x2708;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.cycles, 44u);
         expect_frame(m, 6, 0x2700, 0x1092);
       }},
      {"CHK.W (A3),D4 within 0..bound: SR unchanged, 14 cycles", 0x1090,
       [](Machine& m) {
         m.bus.put16(0xFF0300, 0x0100);
         // Equal to the bound, which is inclusive, so no trap is taken.
         m.cpu.d[4] = 0x0100;
         m.cpu.sr = 0x270F;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.cycles, 14u);
         EXPECT_EQ(m.cpu.sr, 0x270F);
         EXPECT_EQ(m.cpu.pc, 0x1092u);
       }},
      {"JMP 2(PC,D1.W) at $7588: D1's low word, signed, + $758C, masked", 0x7588,
       [](Machine& m) { m.cpu.d[1] = 0x12348000; },
       [](const Machine& m) {
         // The base is the extension word's address, $758A, plus 2. Adding -$8000 goes below zero,
         // and the mask wraps it to $FFF58C.
         EXPECT_EQ(m.cpu.pc, (0x758Cu - 0x8000u) & 0xFFFFFFu);
         EXPECT_EQ(m.cpu.cycles, 14u);
       }},
      {"RTS pops a long with a non-zero top byte: PC gets its low 24 bits", 0x10A0,
       [](Machine& m) { m.bus.put32(kSsp, 0xAB012346); },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.pc, 0x012346u);
         EXPECT_EQ(m.cpu.a[7], kSsp + 4);
         EXPECT_EQ(m.cpu.cycles, 16u);
       }},
      {"MOVE SR,D0 in user mode is allowed: 6 cycles", 0x10B0,
       [](Machine& m) {
         user_mode(m);
         // Has to follow user_mode, which zeroes SR.
         m.cpu.sr = 0x0015;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0xD0D00015u);
         EXPECT_EQ(m.cpu.vector, 0u);
         EXPECT_EQ(m.cpu.cycles, 6u);
       }},
      {"MOVE D0,SR in user mode: privilege violation, nothing else", 0x10C0, user_mode,
       [](const Machine& m) { expect_privilege_violation(m, 0x10C0); }},
      {"MOVE A0,USP in user mode: privilege violation", 0x10D0, user_mode,
       [](const Machine& m) { expect_privilege_violation(m, 0x10D0); }},
      {"MOVE USP,A0 in user mode: privilege violation", 0x10E0, user_mode,
       [](const Machine& m) { expect_privilege_violation(m, 0x10E0); }},
      {"MOVE A0,USP in supervisor mode: 4 cycles", 0x10D0, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.usp, 0x00FF0000u);
         EXPECT_EQ(m.cpu.cycles, 4u);
       }},
      {"MOVE USP,A0 in supervisor mode", 0x10E0, nullptr,
       [](const Machine& m) { EXPECT_EQ(m.cpu.a[0], kUsp); }},
      {"MOVE D0,SR in supervisor mode: to user mode swaps the stacks", 0x10C0,
       [](Machine& m) { m.cpu.d[0] = 0xFFFF0015; },
       [](const Machine& m) {
         // The low word of D0 clears the supervisor bit, so A7 is saved to ssp and reloaded from
         // usp; the register's upper word is ignored.
         EXPECT_EQ(m.cpu.sr, 0x0015);
         EXPECT_EQ(m.cpu.a[7], kUsp);
         EXPECT_EQ(m.cpu.ssp, kSsp);
         EXPECT_EQ(m.cpu.cycles, 12u);
       }},
      {"MOVE.B (A7)+,D0 steps A7 by 2", 0x10F0, nullptr,
       [](const Machine& m) { EXPECT_EQ(m.cpu.a[7], kSsp + 2); }},
      {"MOVE.B D0,-(A7) steps A7 by 2", 0x1100, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.a[7], kSsp - 2);
         EXPECT_EQ(m.bus.log, (std::vector<Access>{{'w', 8, kSsp - 2, 0xD0}}));
       }},
      {"MOVE.B (A0)+,D0 steps A0 by 1", 0x1110, nullptr,
       [](const Machine& m) { EXPECT_EQ(m.cpu.a[0], 0xFF0001u); }},
      {"MOVE.L -(A2),-(A2): read at A2-4, write at A2-8", 0x1120,
       [](Machine& m) { m.bus.put32(0xFF01FC, 0xCAFEF00D); },
       [](const Machine& m) {
         EXPECT_EQ(m.bus.log, (std::vector<Access>{{'r', 16, 0xFF01FC, 0xCAFE},
                                                   {'r', 16, 0xFF01FE, 0xF00D},
                                                   {'w', 16, 0xFF01F8, 0xCAFE},
                                                   {'w', 16, 0xFF01FA, 0xF00D}}));
         EXPECT_EQ(m.cpu.a[2], 0xFF01F8u);
       }},
      {"MOVE.L -(A2),-(A2) whose write faults: both predecrements applied, SR unchanged", 0x1120,
       [](Machine& m) {
         m.bus.refuse = 0xFF01F8;
         // Memory at the source is zero here, so a flag update would give $2704. The seeded C bit
         // exposes an SR written before the store succeeded.
         m.cpu.sr = 0x2705;
       },
       [](const Machine& m) {
         EXPECT_EQ(m.result, STEP_BUS_ERROR);
         EXPECT_EQ(m.cpu.a[2], 0xFF01F8u);
         EXPECT_EQ(m.cpu.sr, 0x2705);
       }},
      {"MOVE.L (A3)+,(A2)+ whose write faults: source postincrement only", 0x1130,
       [](Machine& m) { m.bus.refuse = 0xFF0200; },
       [](const Machine& m) {
         EXPECT_EQ(m.result, STEP_BUS_ERROR);
         EXPECT_EQ(m.cpu.a[3], 0xFF0304u);
         // The destination increment waits for the write, while the source increment was applied
         // once its read had finished.
         EXPECT_EQ(m.cpu.a[2], 0xFF0200u);
       }},
      {"JSR (A0): return address pushed, PC = A0, 16 cycles", 0x1140,
       [](Machine& m) { m.cpu.a[0] = 0x01ABCDE0; },
       [](const Machine& m) {
         // A0 holds $01ABCDE0; the top byte is dropped when the PC is loaded.
         EXPECT_EQ(m.cpu.pc, 0xABCDE0u);
         EXPECT_EQ(m.cpu.a[7], kSsp - 4);
         EXPECT_EQ(m.bus.get32(kSsp - 4), 0x1142u);
         EXPECT_EQ(m.cpu.cycles, 16u);
       }},
      {"JSR (A0) whose push fails: A7 decremented, PC at the next instruction", 0x1140,
       [](Machine& m) { m.bus.refuse = kSsp - 4; },
       [](const Machine& m) {
         EXPECT_EQ(m.result, STEP_BUS_ERROR);
         EXPECT_EQ(m.cpu.a[7], kSsp - 4);
         EXPECT_EQ(m.cpu.pc, 0x1142u);
       }},
      {"JSR $12345: an odd constant target is stored as such, 20 cycles", 0x1230, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.pc, 0x012345u);
         EXPECT_EQ(m.bus.get32(kSsp - 4), 0x1236u);
         EXPECT_EQ(m.cpu.cycles, 20u);
       }},
      {"LINK A6,#-16: old A6 pushed, A6 = frame, A7 below it", 0x1160,
       [](Machine& m) { m.cpu.a[6] = 0x11112222; },
       [](const Machine& m) {
         EXPECT_EQ(m.bus.get32(kSsp - 4), 0x11112222u);
         EXPECT_EQ(m.cpu.a[6], kSsp - 4);
         // Four bytes for the saved A6 and 16 for the displacement.
         EXPECT_EQ(m.cpu.a[7], kSsp - 20);
         EXPECT_EQ(m.cpu.cycles, 16u);
       }},
      {"LINK A7,#-8 pushes A7 as it was before the decrement", 0x1150, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.bus.get32(kSsp - 4), kSsp);
         EXPECT_EQ(m.cpu.a[7], kSsp - 12);
       }},
      {"UNLK A6: A7 = A6 + 4, A6 = the saved value", 0x1170,
       [](Machine& m) {
         m.cpu.a[6] = kSsp - 4;
         m.bus.put32(kSsp - 4, 0x33334444);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.a[7], kSsp);
         EXPECT_EQ(m.cpu.a[6], 0x33334444u);
         EXPECT_EQ(m.cpu.cycles, 12u);
       }},
      {"PEA (A0): A7 - 4, the address written there", 0x1180, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.a[7], kSsp - 4);
         EXPECT_EQ(m.bus.get32(kSsp - 4), 0x00FF0000u);
       }},
      {"TRAP #15: vector 47, next instruction pushed, 34 cycles", 0x1190, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.cycles, 34u);
         expect_frame(m, 47, 0x2700, 0x1192);
       }},
      {"TRAPV with V set: vector 7, 34 cycles", 0x11A0, [](Machine& m) { m.cpu.sr = 0x2702; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.cycles, 34u);
         expect_frame(m, 7, 0x2702, 0x11A2);
       }},
      {"TRAPV with V clear: 4 cycles, no trap", 0x11A0, [](Machine& m) { m.cpu.sr = 0x270D; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.cycles, 4u);
         EXPECT_EQ(m.cpu.pc, 0x11A2u);
         EXPECT_EQ(m.cpu.vector, 0u);
       }},
      {"RTR: CCR from the word's low five bits, system byte kept, PC popped", 0x11B0,
       [](Machine& m) {
         m.bus.put16(kSsp, 0x00FF);
         m.bus.put32(kSsp + 2, 0xFF002000);
       },
       [](const Machine& m) {
         // The popped word $00FF supplies just $1F, and the $27 of the start state remains above
         // it. The two bytes of that word and the four of the PC make up the 6 added to A7.
         EXPECT_EQ(m.cpu.sr, 0x271F);
         EXPECT_EQ(m.cpu.pc, 0x002000u);
         EXPECT_EQ(m.cpu.a[7], kSsp + 6);
         EXPECT_EQ(m.cpu.cycles, 20u);
       }},
      {"MOVE #$1F,CCR keeps the system byte", 0x11C0, [](Machine& m) { m.cpu.sr = 0x2300; },
       [](const Machine& m) { EXPECT_EQ(m.cpu.sr, 0x231F); }},
      {"TAS (A0): flags from the value read, bit 7 written back", 0x11D0, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.bus.log, (std::vector<Access>{{'r', 8, 0xFF0000, 0}, {'w', 8, 0xFF0000, 0x80}}));
         // Z reflects the 0 that was read; flags taken from the $80 written back would show N
         // instead.
         EXPECT_EQ(m.cpu.sr, 0x2704);
         EXPECT_EQ(m.cpu.cycles, 14u);  // 10 + (An)
       }},
      {"EXT.W D0: the low byte sign-extended into the low word", 0x11E0,
       [](Machine& m) { m.cpu.d[0] = 0x12345680; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x1234FF80u);
         EXPECT_EQ(m.cpu.sr, 0x2708);
       }},
      {"SWAP D0: halves exchanged, flags on 32 bits", 0x11F0, [](Machine& m) { m.cpu.d[0] = 0x80001234; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0x12348000u);
         // N comes from bit 31 of the result, which is clear, even though bit 15 is set.
         EXPECT_EQ(m.cpu.sr, 0x2700);
       }},
      {"MOVEQ #-128,D0: sign-extended, N set, X kept", 0x1200, [](Machine& m) { m.cpu.sr = 0x2717; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.d[0], 0xFFFFFF80u);
         EXPECT_EQ(m.cpu.sr, 0x2718);
       }},
      {"STOP #$2700 in supervisor mode: stopped, 4 cycles", 0x1210, [](Machine& m) { m.cpu.sr = 0x2000; },
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.stopped, 1);
         EXPECT_EQ(m.cpu.sr, 0x2700);
         // The instruction is two words long, so the PC already points past the immediate while
         // the CPU is stopped.
         EXPECT_EQ(m.cpu.pc, 0x1214u);
         EXPECT_EQ(m.cpu.cycles, 4u);
       }},
      {"STOP in user mode: privilege violation", 0x1210, user_mode,
       [](const Machine& m) {
         EXPECT_EQ(m.cpu.stopped, 0);
         expect_privilege_violation(m, 0x1210);
       }},
      {"RESET in supervisor mode: devices reset, 132 cycles", 0x1220, nullptr,
       [](const Machine& m) {
         EXPECT_EQ(m.bus.resets, 1u);
         EXPECT_EQ(m.cpu.cycles, 132u);
       }},
      {"RESET in user mode: 34 cycles of the violation, no device reset", 0x1220, user_mode,
       [](const Machine& m) {
         // The privilege check has to come before the device callback, or this count would be 1.
         EXPECT_EQ(m.bus.resets, 0u);
         expect_privilege_violation(m, 0x1220);
       }},
  };
  return table;
}

class MoveEdge : public ::testing::TestWithParam<size_t> {};

TEST_P(MoveEdge, Case) {
  const EdgeCase& c = cases()[GetParam()];
  SCOPED_TRACE(c.name);
  const StepOperation* row = row_at(c.pc);
  ASSERT_NE(row, nullptr) << "no generated row at " << std::hex << c.pc;
  // A row bound to either fallback handler has no translated body to test, so it fails here and
  // not through a confusing check further on.
  ASSERT_NE(row->step, m68k_step_illegal);
  ASSERT_NE(row->step, m68k_step_unimplemented);
  // One machine serves all cases run in this process, which makes the clear below necessary before
  // the start state is written.
  static Machine* m = new Machine;
  m->bus.clear();
  start(*m, c.pc);
  if (c.setup) c.setup(*m);
  // Leaves in the log just the accesses made by the step itself.
  m->bus.log.clear();
  m->result = m68k_step_execute(&m->cpu, row);
  // Cases that refuse nothing must complete, including those that end in an exception. Cases that
  // set refuse check for STEP_BUS_ERROR on their own.
  if (m->bus.refuse == 0xFFFFFFFFu) {
    ASSERT_EQ(m->result, STEP_EXECUTED);
  }
  c.check(*m);
}

// One test per table index, so a new case needs no registration; the index names the test and the
// trace adds the case's text.
INSTANTIATE_TEST_SUITE_P(Table, MoveEdge, ::testing::Range<size_t>(0, cases().size()));

}  // namespace
