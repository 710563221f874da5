// Z80 interpreter: interrupts, HALT, the EI delay, prefixes, the departures
// the vectors cannot show, and the stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "runtime/machine/z80.h"
#include "runtime/machine/z80_internal.h"

namespace {

// A CPU wired to 64 KB of flat, zeroed memory, so any address a test does not load holds a NOP.
// The callbacks are static and find their Rig through the user pointer.
struct Rig {
  uint8_t mem[65536] = {};
  struct Out {
    uint8_t port, value;
  } outs[16] = {};
  int n_out = 0;
  Z80Cpu z;

  static uint8_t rd(void* u, uint16_t a) { return static_cast<Rig*>(u)->mem[a]; }
  static void wr(void* u, uint16_t a, uint8_t v) { static_cast<Rig*>(u)->mem[a] = v; }
  // The answer depends on the port, so the value that lands in a register shows which port number
  // was asked for.
  static uint8_t in(Z80Cpu*, uint8_t port) { return uint8_t(port ^ 0x5A); }
  static void out(Z80Cpu* z, uint8_t port, uint8_t v) {
    Rig* r = static_cast<Rig*>(z->user);
    // Only the first 16 writes are stored, but n_out counts them all: a loop that runs too long
    // fails the count check without writing past the array.
    if (r->n_out < 16) r->outs[r->n_out] = {port, v};
    r->n_out++;
  }

  Rig() {
    z80_init(&z);
    z.read = rd;
    z.write = wr;
    z.port_in = in;
    z.port_out = out;
    // The pointer is to this very object, so a copied Rig would still read and write the memory of
    // the first one.
    z.user = this;
  }
  void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) mem[at++] = b;
  }
  // Steps once and returns the T-states it took.
  uint32_t step() {
    uint32_t before = z.cycles;
    z80_step(&z);
    return z.cycles - before;
  }
};

TEST(Z80, PowerOnState) {
  Z80Cpu z;
  // Junk in every byte first, so that a field z80_init leaves alone shows up as 0xA5 in the
  // checks.
  std::memset(&z, 0xA5, sizeof z);
  z80_init(&z);
  EXPECT_EQ(z.read, nullptr);
  EXPECT_EQ(z.user, nullptr);
  EXPECT_EQ(z.pc, 0);
  EXPECT_EQ(z.sp, 0xFFFF);
  EXPECT_EQ(z.a, 0xFF);
  EXPECT_EQ(z80_get_f(&z), 0xFF);
  EXPECT_EQ(z.flags, 0xFF);
  EXPECT_EQ(z.b | z.c | z.d | z.e | z.h | z.l | z.a_ | z.f_ | z.i | z.r, 0);
  EXPECT_EQ(z.ix | z.iy | z.wz, 0);
  EXPECT_EQ(z.interrupt_mode, 0);
  EXPECT_EQ(z.state, 0);
  EXPECT_EQ(z.iff_delay, 0);
  EXPECT_EQ(z.int_data, 0);
  EXPECT_EQ(z.cycles, 0u);
}

// The flags byte keeps one bit per flag in its own order.
TEST(Z80, FlagsByteOrder) {
  struct {
    uint8_t f, bits;
  } cases[] = {{0x80, Z80_FLAG_S}, {0x40, Z80_FLAG_Z}, {0x20, Z80_FLAG_Y}, {0x10, Z80_FLAG_H},
               {0x08, Z80_FLAG_X}, {0x04, Z80_FLAG_PV}, {0x02, Z80_FLAG_N}, {0x01, Z80_FLAG_C}};
  Z80Cpu z;
  z80_init(&z);
  for (auto& c : cases) {
    z80_set_f(&z, c.f);
    EXPECT_EQ(z.flags, c.bits) << int(c.f);
  }
  // The table above sets one flag at a time; this loop takes every combination through both
  // conversions and expects the same byte back.
  for (int f = 0; f < 256; ++f) {
    z80_set_f(&z, uint8_t(f));
    EXPECT_EQ(z80_get_f(&z), f);
  }
}

// PUSH AF shows F in the F bit order; POP AF splits it back.
TEST(Z80, PushPopAfRebuildsF) {
  Rig r;
  r.z.sp = 0x8000;
  r.z.a = 0x12;
  z80_set_f(&r.z, 0xD7);
  // The push takes SP from 0x8000 to 0x7FFE, with F at the lower address and A above it. The test
  // then swaps the stored F for 0x29 = 0x20 + 0x08 + 0x01, which must come back as Y, X and C.
  r.load(0, {0xF5, 0xF1});
  r.step();
  EXPECT_EQ(r.mem[0x7FFE], 0xD7);
  EXPECT_EQ(r.mem[0x7FFF], 0x12);
  r.mem[0x7FFE] = 0x29;
  r.step();
  EXPECT_EQ(r.z.flags, Z80_FLAG_Y | Z80_FLAG_X | Z80_FLAG_C);
}

TEST(Z80, StoredRecordIsLittleEndian) {
  Z80Cpu z;
  // Clearing the whole struct also clears any padding, so the memcmp of complete records at the
  // end compares known bytes.
  std::memset(&z, 0, sizeof z);
  z.cycles = 0x11223344;
  z.pc = 0xA1B2;
  z.wz = 0xC3D4;
  z.a = 0x5A;
  z.l_ = 0x6B;
  z.state = Z80_STATE_IFF1 | Z80_STATE_INT_PENDING;
  uint8_t img[sizeof(Z80Cpu)];
  std::memcpy(img, &z, sizeof z);
  const uint8_t cyc[] = {0x44, 0x33, 0x22, 0x11};
  // The fixed offsets are the point of this test: moving or resizing a field of Z80Cpu changes the
  // stored record and fails here.
  EXPECT_EQ(std::memcmp(img + 0x28, cyc, 4), 0);
  EXPECT_EQ(img[0x2C], 0xB2);
  EXPECT_EQ(img[0x2D], 0xA1);
  EXPECT_EQ(img[0x34], 0xD4);
  EXPECT_EQ(img[0x35], 0xC3);
  EXPECT_EQ(img[0x36], 0x5A);
  EXPECT_EQ(img[0x43], 0x6B);
  EXPECT_EQ(img[0x4B], 0x09);
  Z80Cpu back;
  std::memcpy(&back, img, sizeof back);
  EXPECT_EQ(std::memcmp(&back, &z, sizeof z), 0);
}

TEST(Z80, EiTakesEffectAfterTheNextInstruction) {
  Rig r;
  r.z.interrupt_mode = 1;
  r.z.sp = 0x9000;
  // The request is already waiting when EI runs, so only the delay keeps it from being taken in
  // that first step.
  r.z.state = Z80_STATE_INT_PENDING;
  r.load(0, {0xFB, 0x00, 0x00});
  EXPECT_EQ(r.step(), 4u);  // EI: no acceptance in its own step
  EXPECT_EQ(r.z.pc, 1);
  EXPECT_TRUE(r.z.state & Z80_STATE_IFF1);
  // Acceptance happens at the end of a step, after the instruction, so one step costs both: 4 for
  // the NOP and 13 for mode 1.
  EXPECT_EQ(r.step(), 4u + 13u);  // NOP, then the interrupt
  EXPECT_EQ(r.z.pc, 0x0038);
  EXPECT_EQ(r.z.wz, 0x0038);
  EXPECT_EQ(r.mem[0x8FFE], 0x02);  // return address after the NOP
  EXPECT_EQ(r.z.state & (Z80_STATE_IFF1 | Z80_STATE_IFF2 | Z80_STATE_INT_PENDING), 0);
}

// The INT request is a latch: it waits while interrupts are disabled.
TEST(Z80, IntStaysPendingUntilEnabled) {
  Rig r;
  r.z.interrupt_mode = 1;
  r.z.sp = 0x9000;
  z80_gen_int(&r.z, 0xFF);
  r.load(0, {0x00, 0x00, 0x00, 0xFB, 0x00});
  for (int k = 0; k < 3; ++k) r.step();
  EXPECT_EQ(r.z.pc, 3);
  EXPECT_TRUE(r.z.state & Z80_STATE_INT_PENDING);
  // This step runs EI and the next one the NOP after it, at whose end the waiting request is
  // taken.
  r.step();
  r.step();
  EXPECT_EQ(r.z.pc, 0x0038);
}

TEST(Z80, HaltWithInterruptsDisabledRunsNops) {
  Rig r;
  r.z.r = 0x7E | 0x80;
  r.load(0x100, {0x76});
  r.z.pc = 0x100;
  EXPECT_EQ(r.step(), 4u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(r.step(), 4u);
  // PC moves past HALT once and then stays, while each halted step still costs 4 T-states and
  // counts R.
  EXPECT_EQ(r.z.pc, 0x101);
  EXPECT_TRUE(r.z.state & Z80_STATE_HALTED);
  // Six opcode fetches' worth; bit 7 is kept and the low seven bits wrap.
  EXPECT_EQ(r.z.r, 0x80 | ((0x7E + 6) & 0x7F));
}

TEST(Z80, HaltThenModeOneInterruptPushesTheAddressAfterHalt) {
  Rig r;
  r.z.interrupt_mode = 1;
  r.z.sp = 0x9000;
  r.z.state = Z80_STATE_IFF1 | Z80_STATE_IFF2;
  r.load(0x200, {0x76});
  r.z.pc = 0x200;
  r.step();
  // One step spent halted before the request arrives; the wake-up step then pays for one more idle
  // NOP, 4, plus 13 for the acceptance.
  r.step();
  z80_gen_int(&r.z, 0xFF);
  EXPECT_EQ(r.step(), 4u + 13u);
  EXPECT_EQ(r.z.pc, 0x0038);
  EXPECT_FALSE(r.z.state & Z80_STATE_HALTED);
  // Returning to 0x201 resumes after the HALT; pushing 0x200 would halt the CPU again after the
  // handler.
  EXPECT_EQ(r.mem[0x8FFE] | (r.mem[0x8FFF] << 8), 0x201);
}

TEST(Z80, InterruptModesTwoAndZero) {
  {
    Rig r;
    r.z.interrupt_mode = 2;
    r.z.i = 0x12;
    r.z.sp = 0x9000;
    r.z.state = Z80_STATE_IFF1 | Z80_STATE_IFF2;
    r.load(0x12FE, {0x34, 0x56});
    z80_gen_int(&r.z, 0xFE);
    EXPECT_EQ(r.step(), 4u + 19u);
    EXPECT_EQ(r.z.pc, 0x5634);
    EXPECT_EQ(r.z.wz, 0x5634);
    EXPECT_EQ(r.mem[0x8FFE], 0x01);
  }
  {
    // Mode 0 runs the data byte: RST 38h costs 11 + 11 and counts R twice.
    Rig r;
    r.z.sp = 0x9000;
    r.z.state = Z80_STATE_IFF1 | Z80_STATE_IFF2;
    z80_gen_int(&r.z, 0xFF);
    uint8_t r0 = r.z.r;
    EXPECT_EQ(r.step(), 4u + 22u);
    EXPECT_EQ(r.z.pc, 0x0038);
    // One count for the NOP at address 0 and two for the acceptance make three.
    EXPECT_EQ(r.z.r, r0 + 3);
    EXPECT_EQ(r.mem[0x8FFE], 0x01);
  }
}

TEST(Z80, NmiKeepsIff2AndWakesHalt) {
  Rig r;
  r.z.sp = 0x9000;
  r.z.state = Z80_STATE_IFF1 | Z80_STATE_IFF2;
  r.load(0x300, {0x76});
  r.z.pc = 0x300;
  r.step();
  z80_gen_nmi(&r.z);
  EXPECT_EQ(r.step(), 4u + 11u);
  EXPECT_EQ(r.z.pc, 0x0066);
  EXPECT_EQ(r.z.wz, 0x0066);
  // The exact compare covers several bits at once: IFF1, the halted bit and the request itself are
  // gone, and only IFF2 remains to remember that interrupts were enabled.
  EXPECT_EQ(r.z.state, Z80_STATE_IFF2);
  EXPECT_EQ(r.mem[0x8FFE] | (r.mem[0x8FFF] << 8), 0x301);
  // RETN restores IFF1 from IFF2.
  r.load(0x66, {0xED, 0x45});
  r.step();
  EXPECT_EQ(r.z.pc, 0x301);
  EXPECT_TRUE(r.z.state & Z80_STATE_IFF1);
}

TEST(Z80, RetiLeavesIff1) {
  Rig r;
  r.z.sp = 0x8FFE;
  r.load(0x8FFE, {0x34, 0x12});
  r.z.state = Z80_STATE_IFF2;
  r.load(0, {0xED, 0x4D});
  EXPECT_EQ(r.step(), 14u);
  EXPECT_EQ(r.z.pc, 0x1234);
  // IFF2 is set and IFF1 clear on entry, so a RETI that copied one to the other, as RETN does
  // above, would change state.
  EXPECT_EQ(r.z.state, Z80_STATE_IFF2);
}

TEST(Z80, StepWithoutInterruptsCountsTheEiDelay) {
  Rig r;
  r.z.interrupt_mode = 1;
  r.z.state = Z80_STATE_INT_PENDING;
  r.load(0, {0xFB, 0x00, 0x00});
  // The return value is 1 while the delay from EI is still running and 0 once it is over. The
  // pending request is left alone even then, so PC just walks over the NOPs.
  EXPECT_EQ(z80_step_no_interrupts(&r.z), 1);
  EXPECT_EQ(z80_step_no_interrupts(&r.z), 0);
  EXPECT_EQ(z80_step_no_interrupts(&r.z), 0);
  EXPECT_EQ(r.z.pc, 3);
  EXPECT_TRUE(r.z.state & Z80_STATE_INT_PENDING);
}

TEST(Z80, IndexedBitOpsCopyTheResultIntoTheNamedRegister) {
  Rig r;
  r.z.ix = 0x4000;
  r.mem[0x4005] = 0x81;
  r.z.b = 0x00;
  // The low three bits of the last byte name the register; 6 means memory only, so B stays 0. The
  // rotate carries bit 7 round to bit 0: 0x81 becomes 0x03.
  r.load(0, {0xDD, 0xCB, 0x05, 0x06});  // RLC (IX+5)
  EXPECT_EQ(r.step(), 23u);
  EXPECT_EQ(r.mem[0x4005], 0x03);
  EXPECT_EQ(r.z.b, 0x00);
  r.load(4, {0xDD, 0xCB, 0x05, 0x00});  // RLC (IX+5),B
  EXPECT_EQ(r.step(), 23u);
  EXPECT_EQ(r.mem[0x4005], 0x06);
  EXPECT_EQ(r.z.b, 0x06);
  // The displacement is signed: 0xFF is -1, so 0x4006 - 1 = 0x4005, which holds 0x06 with bit 0
  // clear. BIT writes nothing back and costs 20, not 23.
  r.load(8, {0xFD, 0xCB, 0xFF, 0x46});  // BIT 0,(IY-1)
  r.z.iy = 0x4006;
  EXPECT_EQ(r.step(), 20u);
  EXPECT_TRUE(r.z.flags & Z80_FLAG_Z);
  EXPECT_EQ(r.z.wz, 0x4005);
}

TEST(Z80, UndefinedEdOpcodesAreEightCycleNoOps) {
  for (uint8_t op : {0x4E, 0x6E, 0x77, 0x7F, 0x00, 0xA4, 0xFF}) {
    Rig r;
    r.z.interrupt_mode = 2;
    r.load(0, {0xED, op});
    Z80Cpu before = r.z;
    // The interpreter reports such opcodes on stderr; capturing around the step alone lets the
    // exact text be compared.
    testing::internal::CaptureStderr();
    uint32_t cost = r.step();
    std::string err = testing::internal::GetCapturedStderr();
    char want[32];
    std::snprintf(want, sizeof want, "unknown ED opcode: %02X\n", op);
    EXPECT_EQ(err, want);
    EXPECT_EQ(cost, 8u);
    EXPECT_EQ(r.z.pc, 2);
    EXPECT_EQ(r.z.interrupt_mode, 2);
    // The prefix and the opcode each count as a fetch in R.
    EXPECT_EQ(r.z.r, before.r + 2);
    EXPECT_EQ(r.z.flags, before.flags);
  }
}

TEST(Z80, OtdrRepeatsWithFiveExtraCycles) {
  Rig r;
  r.z.b = 2;
  r.z.c = 0x7F;
  r.z.h = 0x50;
  r.z.l = 0x01;
  r.mem[0x5001] = 0xAA;
  r.mem[0x5000] = 0xBB;
  r.load(0x10, {0xED, 0xBB});
  r.z.pc = 0x10;
  // A pass that repeats leaves PC on the instruction and costs 16 + 5; the last one, with B at 0,
  // costs 16 and moves on. HL counts down, so 0xAA from 0x5001 goes out before 0xBB from 0x5000.
  EXPECT_EQ(r.step(), 21u);
  EXPECT_EQ(r.z.pc, 0x10);
  EXPECT_EQ(r.z.b, 1);
  EXPECT_FALSE(r.z.flags & Z80_FLAG_Z);
  EXPECT_EQ(r.step(), 16u);
  EXPECT_EQ(r.z.pc, 0x12);
  EXPECT_EQ(r.z.b, 0);
  EXPECT_TRUE(r.z.flags & Z80_FLAG_Z);
  EXPECT_TRUE(r.z.flags & Z80_FLAG_N);
  ASSERT_EQ(r.n_out, 2);
  EXPECT_EQ(r.outs[0].port, 0x7F);
  EXPECT_EQ(r.outs[0].value, 0xAA);
  EXPECT_EQ(r.outs[1].value, 0xBB);
  EXPECT_EQ(r.z.wz, uint16_t(0x007F - 2));
}

// The (C) forms pass C alone; OUT (n),A passes n.
TEST(Z80, PortNumbersAreEightBits) {
  Rig r;
  r.z.b = 0x12;
  r.z.c = 0x34;
  r.z.a = 0x56;
  // In order: OUT (C),A; OUT ($9A),A; IN D,(C); IN A,($11); OUT (C),0. B holds 0x12 so that a port
  // built from BC would differ from C.
  r.load(0, {0xED, 0x79, 0xD3, 0x9A, 0xED, 0x50, 0xDB, 0x11, 0xED, 0x71});
  r.step();
  r.step();
  // After OUT (n),A, WZ has A in the high byte and n + 1 in the low one: 0x56 and 0x9B.
  EXPECT_EQ(r.z.wz, 0x569B);
  r.step();
  EXPECT_EQ(r.z.d, 0x34 ^ 0x5A);
  r.step();
  EXPECT_EQ(r.z.a, 0x11 ^ 0x5A);
  r.step();
  ASSERT_EQ(r.n_out, 3);
  EXPECT_EQ(r.outs[0].port, 0x34);
  EXPECT_EQ(r.outs[0].value, 0x56);
  EXPECT_EQ(r.outs[1].port, 0x9A);
  EXPECT_EQ(r.outs[2].port, 0x34);
  EXPECT_EQ(r.outs[2].value, 0x00);
}

// A prefix followed by another prefix is dropped as a 4-cycle step of its own.
TEST(Z80, StackedPrefixesDropTheFirst) {
  Rig r;
  r.z.ix = 0x1111;
  r.z.iy = 0x2222;
  r.load(0, {0xDD, 0xFD, 0x21, 0x34, 0x12});  // LD IY,$1234
  uint8_t r0 = r.z.r;
  EXPECT_EQ(r.step(), 4u);
  EXPECT_EQ(r.z.pc, 1);
  EXPECT_EQ(r.step(), 14u);
  EXPECT_EQ(r.z.pc, 5);
  EXPECT_EQ(r.z.iy, 0x1234);
  EXPECT_EQ(r.z.ix, 0x1111);
  // DD, FD and the opcode 0x21 count in R; the two operand bytes do not.
  EXPECT_EQ(r.z.r, r0 + 3);
  // DD ED: the ED instruction runs unprefixed.
  r.load(5, {0xDD, 0xED, 0x44});  // NEG
  r.z.a = 1;
  // Unlike DD FD, this takes a single step: 4 for the dropped DD and 8 for NEG.
  EXPECT_EQ(r.step(), 12u);
  EXPECT_EQ(r.z.a, 0xFF);
}

TEST(Z80, CycleTablesKeepPrefixEntriesEmpty) {
  for (uint8_t op : {0xCB, 0xDD, 0xED, 0xFD}) EXPECT_EQ(z80_cycles_main[op], 0) << int(op);
  EXPECT_EQ(z80_cycles_index[0xCB], 0);
  struct {
    const uint8_t* table;
    uint8_t op, cycles;
  } examples[] = {{z80_cycles_main, 0x00, 4},  {z80_cycles_main, 0x7E, 7},
                  {z80_cycles_main, 0x22, 16}, {z80_cycles_main, 0xE3, 19},
                  {z80_cycles_main, 0xCD, 17}, {z80_cycles_index, 0x2A, 20},
                  {z80_cycles_index, 0x34, 23}, {z80_cycles_ed, 0x6F, 18},
                  {z80_cycles_ed, 0x57, 9},    {z80_cycles_ed, 0xB0, 16}};
  // Indexed entries include their prefix: 0x34 is the full 23 of INC (IX+d). For the repeating
  // 0xB0 the table holds the 16 of a final pass, without the 5 extra for a repeat.
  for (auto& e : examples) EXPECT_EQ(e.table[e.op], e.cycles) << int(e.op);
}

TEST(Z80, DebugOutputLine) {
  Rig r;
  r.z.pc = 0x1234;
  r.z.b = 0x01;
  r.z.c = 0x02;
  r.z.r = 0x7F;
  r.z.cycles = 99;
  // The dump shows four bytes starting at PC, in memory order; AF and SP print as FFFF because
  // z80_init set them so.
  r.load(0x1234, {0xAA, 0xBB, 0xCC, 0xDD});
  testing::internal::CaptureStdout();
  z80_debug_output(&r.z);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "PC: 1234, AF: FFFF, BC: 0102, DE: 0000, HL: 0000, SP: FFFF, IX: 0000, IY: 0000, "
            "I: 00, R: 7F\t(AA BB CC DD), cyc: 99\n");
}

}  // namespace
