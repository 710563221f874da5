// Step CPU on a scripted bus with hand-written step functions.
#include "runtime/cpu/step_cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cpu/fiber.h"
#include "runtime/cpu/step_cache.h"
#include "tests/cpu/step_test_bus.h"

namespace {

constexpr uint32_t kPc = 0x001000;
// The two stacks are far apart, so the address of a frame tells which stack pointer was used.
constexpr uint32_t kSsp = 0x009000;
constexpr uint32_t kUsp = 0x005000;

// Each vector gets its own handler address, so the PC after an exception names the vector: 8 leads
// to $100080 and 35 to $100230.
uint32_t handler_of(uint32_t vector) { return 0x100000 + vector * 0x10; }

// ---- Hand-written step functions --------------------------------------------

uint32_t g_seen_pc;
const void* g_seen_jump;

// PC and exit point are recorded from inside the step function, because jump is null again once
// the execute call has returned.
void step_nop(StepCpu* cpu) {
  g_seen_pc = cpu->pc;
  g_seen_jump = cpu->jump;
}

void step_addq_d0(StepCpu* cpu) { cpu->d[0] += 1; }

enum AccessKind { ACC_R8, ACC_R16, ACC_R32, ACC_W8, ACC_W16, ACC_W32 };
// A step function receives nothing but the record, so the access to make is passed through these
// globals; a test sets both before it executes the row.
AccessKind g_kind;
uint32_t g_address;

// One access, then a marker that must not be reached when the access fails.
void step_access_then_mark(StepCpu* cpu) {
  switch (g_kind) {
    case ACC_R8: cpu->d[0] = m68k_step_read8(cpu, g_address); break;
    case ACC_R16: cpu->d[0] = m68k_step_read16(cpu, g_address); break;
    case ACC_R32: cpu->d[0] = m68k_step_read32(cpu, g_address); break;
    case ACC_W8: m68k_step_write8(cpu, g_address, 0xA5); break;
    case ACC_W16: m68k_step_write16(cpu, g_address, 0xBEEF); break;
    case ACC_W32: m68k_step_write32(cpu, g_address, 0x12345678); break;
  }
  // d[7] is 0 after initialisation, so $600D there proves that the access returned to the step
  // function.
  cpu->d[7] = 0x600D;
}

// MOVE #imm,SR shape: privilege check first, then the body.
void step_privileged(StepCpu* cpu) {
  // When this answers 0 the violation has already been entered, so the function must return at
  // once. Going on would change d[0] and replace the 34 cycles of the exception with 12.
  if (!m68k_step_supervisor(cpu)) return;
  cpu->d[0] = 1;
  cpu->insn_cycles = 12;
}

// TRAP #3 uses vector 32 + 3 = 35. The PC is already past the instruction here, so the pushed
// address is that of the next one.
void step_trap3(StepCpu* cpu) { m68k_step_exception(cpu, 32 + 3, cpu->pc, 34); }

void step_rte(StepCpu* cpu) {
  // Set before the call, because in user mode m68k_step_rte takes a privilege violation whose 34
  // cycles must stand; an assignment after it would overwrite them. STOP and RESET below keep the
  // same order.
  cpu->insn_cycles = 20;
  m68k_step_rte(cpu);
}

void step_stop_2000(StepCpu* cpu) {
  cpu->insn_cycles = 4;
  m68k_step_stop(cpu, 0x2000);
}

void step_reset(StepCpu* cpu) {
  cpu->insn_cycles = 132;
  m68k_step_reset_devices(cpu);
}

StepRmw g_rmw;
int g_rmw_granted;
void step_owned_rmw(StepCpu* cpu) {
  // The grant is kept for the test to inspect. The read that follows works either way: it comes
  // from the window when one is in use and from the read16 slot otherwise.
  g_rmw_granted = m68k_step_owned_rmw(cpu, 0x4000, 2, &g_rmw);
  cpu->d[0] = m68k_step_read16(cpu, 0x4000);
}

// Fields that an execute must leave alone when it does not handle a row.
void expect_same_state(const StepCpu& a, const StepCpu& b) {
  // Separate checks name the field that changed, which one memcmp of the record would not.
  EXPECT_EQ(0, std::memcmp(a.d, b.d, sizeof a.d));
  EXPECT_EQ(0, std::memcmp(a.a, b.a, sizeof a.a));
  EXPECT_EQ(a.sr, b.sr);
  EXPECT_EQ(a.pc, b.pc);
  EXPECT_EQ(a.usp, b.usp);
  EXPECT_EQ(a.ssp, b.ssp);
  EXPECT_EQ(a.cycles, b.cycles);
  EXPECT_EQ(a.instructions, b.instructions);
  EXPECT_EQ(a.insn_pc, b.insn_pc);
  EXPECT_EQ(a.opcode, b.opcode);
  EXPECT_EQ(a.insn_cycles, b.insn_cycles);
  EXPECT_EQ(a.fault, b.fault);
  EXPECT_EQ(a.stopped, b.stopped);
  EXPECT_EQ(a.vector, b.vector);
  EXPECT_EQ(a.jump, b.jump);
}

class StepCpuTest : public ::testing::Test {
 protected:
  StepTestBus bus;
  StepBus table = StepTestBus::table();
  StepCpu cpu;

  void SetUp() override {
    // All 256 vectors are filled, so an exception through a wrong vector still lands on an address
    // that identifies it.
    for (uint32_t v = 0; v < 256; v++) bus.poke32(v * 4, handler_of(v));
    init();
  }
  // (Re)initialises the record from `table`, supervisor mode, interrupts masked.
  void init() {
    // The record carries its own bus_table, so a test that edits `table` has to call init() again
    // before the edit counts.
    m68k_step_init(&cpu, &table, &bus);
    cpu.sr = 0x2700;
    cpu.a[7] = kSsp;
    cpu.usp = kUsp;
    cpu.pc = kPc;
  }
  // While S is clear, A7 is the user stack pointer and the supervisor one waits in ssp. The fields
  // are set directly, without m68k_step_set_sr, so sr must be passed with S clear to keep them
  // consistent.
  void user_mode(uint16_t sr = 0x0000) {
    cpu.sr = sr;
    cpu.a[7] = kUsp;
    cpu.ssp = kSsp;
  }
  // Memory and row get the same words, so the row passes the word check until a test changes the
  // memory behind it.
  StepOperation place(uint32_t pc, std::initializer_list<uint16_t> words, uint32_t cycles, StepFunction step) {
    bus.poke_words(pc, words);
    return step_test_row(pc, words, cycles, step);
  }
  // Checks the short frame at A7 and the new PC.
  void expect_frame(uint16_t sr, uint32_t pushed_pc, uint32_t vector) {
    // The short frame is 6 bytes: the old SR at A7 and the 32-bit PC at A7 + 2.
    EXPECT_EQ(bus.peek16(cpu.a[7]), sr);
    EXPECT_EQ(bus.peek32(cpu.a[7] + 2), pushed_pc);
    EXPECT_EQ(cpu.pc, handler_of(vector));
    EXPECT_EQ(cpu.vector, vector);
    EXPECT_EQ(cpu.sr & 0xA000, 0x2000) << "T clear, S set";
  }
};

// ---- Row execution ----------------------------------------------------------------

TEST_F(StepCpuTest, ExecutesRowAndCountsIt) {
  StepOperation row = place(kPc, {0x4E71, 0x1234}, 0x10008, step_nop);  // only the low 16 cycle bits count
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(g_seen_pc, kPc + 4) << "the step function sees PC past the instruction";
  EXPECT_NE(g_seen_jump, nullptr) << "the exit point is armed while it runs";
  EXPECT_EQ(cpu.jump, nullptr);
  EXPECT_EQ(cpu.pc, kPc + 4);
  EXPECT_EQ(cpu.insn_pc, kPc);
  EXPECT_EQ(cpu.opcode, 0x4E71);
  EXPECT_EQ(cpu.cycles, 8u);
  EXPECT_EQ(cpu.instructions, 1u);
  // The whole log is compared here, so a fetch too many or in the wrong order fails as well.
  std::vector<StepTestAccess> fetches = {{TSLOT_FETCH16, kPc, 0x4E71, 1}, {TSLOT_FETCH16, kPc + 2, 0x1234, 1}};
  EXPECT_EQ(bus.log, fetches) << "one fetch per instruction word";
}

TEST_F(StepCpuTest, ProgramCounterWrapsAt24Bits) {
  cpu.pc = 0xFFFFFC;
  // The two words end at $FFFFFC + 4 = $1000000, which wraps to 0.
  StepOperation row = place(0xFFFFFC, {0x4E71, 0x0000}, 4, step_nop);
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(cpu.pc, 0u);
}

struct NotHandledCase {
  const char* name;
  void (*mutate)(StepOperation& row, StepBus& table, StepTestBus& bus);
};

TEST_F(StepCpuTest, UnusableRowsChangeNothing) {
  const NotHandledCase cases[] = {
      {"second word differs from memory", [](StepOperation&, StepBus&, StepTestBus& b) { b.poke16(kPc + 2, 0x9999); }},
      {"word count 0", [](StepOperation& r, StepBus&, StepTestBus&) { r.word_count = 0; }},
      {"word count 12", [](StepOperation& r, StepBus&, StepTestBus&) { r.word_count = 12; }},
      {"zero cycles", [](StepOperation& r, StepBus&, StepTestBus&) { r.cycles = 0; }},
      {"low 16 cycle bits zero", [](StepOperation& r, StepBus&, StepTestBus&) { r.cycles = 0x10000; }},
      {"row pc differs from PC", [](StepOperation& r, StepBus&, StepTestBus&) { r.pc = kPc + 2; }},
      {"no step function", [](StepOperation& r, StepBus&, StepTestBus&) { r.step = nullptr; }},
      {"empty fetch16 slot", [](StepOperation&, StepBus& t, StepTestBus&) { t.fetch16 = nullptr; }},
  };
  for (const NotHandledCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bus for each case keeps one case's change of memory out of the next.
    StepTestBus fresh_bus;
    StepOperation row = step_test_row(kPc, {0x3010, 0x0004}, 8, step_access_then_mark);
    fresh_bus.poke_words(kPc, {0x3010, 0x0004});
    StepBus t = StepTestBus::table();
    // The change comes before m68k_step_init, because the table is taken into the record there and
    // a later edit of `t` would have no effect.
    c.mutate(row, t, fresh_bus);
    m68k_step_init(&cpu, &t, &fresh_bus);
    cpu.pc = kPc;
    cpu.a[7] = kSsp;
    // Should a refused row run after all, its word write to $4000 would appear in data_log and
    // d[7] would hold the marker.
    g_kind = ACC_W16;
    g_address = 0x4000;
    StepCpu before = cpu;
    EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_NOT_HANDLED);
    expect_same_state(before, cpu);
    EXPECT_TRUE(fresh_bus.data_log().empty());
  }
  EXPECT_EQ(m68k_step_execute(&cpu, nullptr), STEP_NOT_HANDLED);
}

// ---- Accessor protocol ----------------------------------------------------------

struct AccessCase {
  const char* name;
  AccessKind kind;
  uint32_t address;
  void (*setup)(StepBus& table, StepTestBus& bus);
  // 0 is success, 3 a bus error, 4 an address error, and 5 an access that asked to wait but found
  // no wait slot or was given up by it.
  int result;
  uint32_t fault_address;
  // Each entry holds slot, address, value and the slot's answer. For the wait slot the value tells
  // the direction, 0 for a read and 1 for a write.
  std::vector<StepTestAccess> data_log;
};

// The whole table is replaced, so a case that also empties a slot has to call this first, as the
// last case does with write16.
void long_slots(StepBus& table, StepTestBus&) { table = StepTestBus::table_with_longs(); }

TEST_F(StepCpuTest, AccessProtocol) {
  auto none = [](StepBus&, StepTestBus&) {};
  // A script lists a slot's answers for successive calls, and after its end the slot answers 1:
  // {2, 2} makes two reads wait and the third succeed. Addresses are masked to 24 bits, so
  // $12345679 is reported as $345679.
  const AccessCase cases[] = {
      {"odd word read: address error, masked address, no bus call", ACC_R16, 0x12345679, none, 4, 0x345679, {}},
      {"odd long write", ACC_W32, 0x2001, none, 4, 0x2001, {}},
      {"odd byte read succeeds", ACC_R8, 0x2001, none, 0, 0, {{TSLOT_READ8, 0x2001, 0, 1}}},
      {"empty read8 slot", ACC_R8, 0x2000, [](StepBus& t, StepTestBus&) { t.read8 = nullptr; }, 3, 0x2000, {}},
      {"empty write16 slot", ACC_W16, 0x2000, [](StepBus& t, StepTestBus&) { t.write16 = nullptr; }, 3, 0x2000, {}},
      {"read16 failure status", ACC_R16, 0x2000, [](StepBus&, StepTestBus& b) { b.script[TSLOT_READ16] = {3}; },
       3, 0x2000, {{TSLOT_READ16, 0x2000, 0, 3}}},
      {"unknown status is a bus error", ACC_W8, 0x2003, [](StepBus&, StepTestBus& b) { b.script[TSLOT_WRITE8] = {7}; },
       3, 0x2003, {{TSLOT_WRITE8, 0x2003, 0xA5, 7}}},
      {"status 2 without a wait slot", ACC_R16, 0x2000,
       [](StepBus& t, StepTestBus& b) { t.wait = nullptr; b.script[TSLOT_READ16] = {2}; },
       5, 0x2000, {{TSLOT_READ16, 0x2000, 0, 2}}},
      {"wait gives up", ACC_R16, 0x2000,
       [](StepBus&, StepTestBus& b) { b.script[TSLOT_READ16] = {2}; b.script[TSLOT_WAIT] = {0}; },
       5, 0x2000, {{TSLOT_READ16, 0x2000, 0, 2}, {TSLOT_WAIT, 0x2000, 0, 0}}},
      {"wait and retry until success", ACC_R16, 0x2000,
       [](StepBus&, StepTestBus& b) { b.script[TSLOT_READ16] = {2, 2}; b.script[TSLOT_WAIT] = {1, 1}; },
       0, 0,
       {{TSLOT_READ16, 0x2000, 0, 2}, {TSLOT_WAIT, 0x2000, 0, 1}, {TSLOT_READ16, 0x2000, 0, 2},
        {TSLOT_WAIT, 0x2000, 0, 1}, {TSLOT_READ16, 0x2000, 0, 1}}},
      {"a waiting write tells wait it is a write", ACC_W16, 0x2000,
       [](StepBus&, StepTestBus& b) { b.script[TSLOT_WRITE16] = {2}; b.script[TSLOT_WAIT] = {1}; },
       0, 0, {{TSLOT_WRITE16, 0x2000, 0xBEEF, 2}, {TSLOT_WAIT, 0x2000, 1, 1}, {TSLOT_WRITE16, 0x2000, 0xBEEF, 1}}},
      {"long read at $FFFFFE continues at $000000", ACC_R32, 0xFFFFFE, none, 0, 0,
       {{TSLOT_READ16, 0xFFFFFE, 0, 1}, {TSLOT_READ16, 0x000000, 0, 1}}},
      {"long write: second word fails, first stays written", ACC_W32, 0x3000,
       [](StepBus&, StepTestBus& b) { b.script[TSLOT_WRITE16] = {1, 3}; }, 3, 0x3002,
       {{TSLOT_WRITE16, 0x3000, 0x1234, 1}, {TSLOT_WRITE16, 0x3002, 0x5678, 3}}},
      // The optional long slots: one call where the word accesses would take
      // their usual way, the word accesses when the slot declines.
      {"long read through its slot, masked address", ACC_R32, 0x01FFFFFE, long_slots, 0, 0,
       {{TSLOT_READ32, 0xFFFFFE, 0, 1}}},
      {"long write through its slot", ACC_W32, 0x3000, long_slots, 0, 0, {{TSLOT_WRITE32, 0x3000, 0x12345678, 1}}},
      {"long read slot declines: two word reads", ACC_R32, 0x3000,
       [](StepBus& t, StepTestBus& b) { long_slots(t, b); b.script[TSLOT_READ32] = {0}; }, 0, 0,
       {{TSLOT_READ32, 0x3000, 0, 0}, {TSLOT_READ16, 0x3000, 0, 1}, {TSLOT_READ16, 0x3002, 0, 1}}},
      {"long write slot declines: two word writes, the second failing", ACC_W32, 0x3000,
       [](StepBus& t, StepTestBus& b) {
         long_slots(t, b);
         // Answer 0 from the long slot means "declined", not a failure, so the word writes follow;
         // the first succeeds, and the second fails at $3002 with $1234 already stored.
         b.script[TSLOT_WRITE32] = {0};
         b.script[TSLOT_WRITE16] = {1, 3};
       },
       3, 0x3002,
       {{TSLOT_WRITE32, 0x3000, 0x12345678, 0},
        {TSLOT_WRITE16, 0x3000, 0x1234, 1},
        {TSLOT_WRITE16, 0x3002, 0x5678, 3}}},
      {"odd long read with long slots: address error, no call", ACC_R32, 0x2001, long_slots, 4, 0x2001, {}},
      {"long write slot without a write16 slot: bus error", ACC_W32, 0x3000,
       [](StepBus& t, StepTestBus& b) { long_slots(t, b); t.write16 = nullptr; }, 3, 0x3000, {}},
  };
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.name);
    StepTestBus b;
    StepBus t = StepTestBus::table();
    // Runs before m68k_step_init for the sake of the table; the instruction word is placed
    // afterwards, on this case's own bus.
    c.setup(t, b);
    m68k_step_init(&cpu, &t, &b);
    cpu.pc = kPc;
    b.poke_words(kPc, {0x3010});
    StepOperation row = step_test_row(kPc, {0x3010}, 8, step_access_then_mark);
    g_kind = c.kind;
    g_address = c.address;
    int result = m68k_step_execute(&cpu, &row);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(b.data_log(), c.data_log);
    EXPECT_EQ(cpu.jump, nullptr);
    // A successful access must let the step function reach its marker and must count one
    // instruction; the checks after this branch are for failures.
    if (c.result == 0) {
      EXPECT_EQ(cpu.d[7], 0x600Du);
      EXPECT_EQ(cpu.instructions, 1u);
      continue;
    }
    EXPECT_EQ(cpu.fault, c.result);
    EXPECT_EQ(cpu.fault_address, c.fault_address);
    EXPECT_EQ(cpu.d[7], 0u) << "the step function is cut off at the failing access";
    EXPECT_EQ(cpu.pc, kPc + 2) << "PC stays past the instruction";
    EXPECT_EQ(cpu.insn_pc, kPc);
    // An instruction that is cut off charges no cycles and is not counted, though its PC has
    // already moved.
    EXPECT_EQ(cpu.cycles, 0u);
    EXPECT_EQ(cpu.instructions, 0u);
    size_t logged = b.log.size();
    // The PC no longer equals the row's pc, yet the answer is the fault code and not "not
    // handled": the latched fault is tested before the row is looked at.
    EXPECT_EQ(m68k_step_execute(&cpu, &row), c.result) << "a latched fault repeats";
    EXPECT_EQ(b.log.size(), logged) << "and nothing runs";
  }
}

TEST_F(StepCpuTest, FailingFetchDuringValidation) {
  StepOperation row = place(kPc, {0x4E71, 0x4E71}, 4, step_addq_d0);
  // The first fetch succeeds and the second answers 9, an unknown status, which counts as a bus
  // error at $1002.
  bus.script[TSLOT_FETCH16] = {1, 9};
  EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_BUS_ERROR);
  EXPECT_EQ(cpu.fault_address, kPc + 2);
  EXPECT_EQ(cpu.d[0], 0u);
  EXPECT_EQ(cpu.pc, kPc) << "validation comes before the instruction starts";
}

TEST_F(StepCpuTest, UnimplementedLatchesFaultSeven) {
  StepOperation row = place(kPc, {0x4E7A}, 4, m68k_step_unimplemented);
  EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_UNIMPLEMENTED);
  EXPECT_EQ(cpu.fault_address, kPc);
  EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_UNIMPLEMENTED);
  // Level 7 would pass any mask, so the refusal can come only from the latched fault.
  EXPECT_EQ(m68k_step_interrupt(&cpu, 7), 0) << "no interrupt while a fault is latched";
  EXPECT_EQ(cpu.instructions, 0u);
}

// ---- Exceptions -------------------------------------------------------------------

TEST_F(StepCpuTest, PrivilegeViolationInUserMode) {
  // X, Z and C are set so that the test can see the flags survive: $0015 goes into the frame and
  // the handler starts with $2015.
  user_mode(0x0015);
  cpu.d[0] = 0x77;
  StepOperation row = place(kPc, {0x46FC, 0x2700}, 16, step_privileged);
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 0x77u) << "the body does not run";
  EXPECT_EQ(cpu.usp, kUsp) << "A7 saved into USP";
  EXPECT_EQ(cpu.a[7], kSsp - 6) << "frame on the supervisor stack";
  // The pushed PC is the address of the privileged instruction itself, not of the next one as
  // after a TRAP.
  expect_frame(0x0015, kPc, 8);
  EXPECT_EQ(cpu.sr, 0x2015);
  EXPECT_EQ(cpu.cycles, 34u);
}

TEST_F(StepCpuTest, PrivilegedInstructionRunsInSupervisorMode) {
  StepOperation row = place(kPc, {0x46FC, 0x2700}, 16, step_privileged);
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 1u);
  EXPECT_EQ(cpu.vector, 0);
  // The 12 cycles set by the step function replace the 16 in the row.
  EXPECT_EQ(cpu.cycles, 12u);
}

TEST_F(StepCpuTest, IllegalRowsTakeTheirVectors) {
  const struct {
    uint16_t word;
    // The top four bits of the word choose the vector: $A gives 10, $F gives 11, and the remaining
    // words here give 4. The pushed PC points at the word itself.
    uint32_t vector;
  } cases[] = {{0x4AFC, 4}, {0x4E7B, 4}, {0xA123, 10}, {0xAFFF, 10}, {0xF000, 11}, {0xFFFF, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The exception of the previous case moved A7, PC and the counters, so each case starts from a
    // new record.
    init();
    StepOperation row = place(kPc, {c.word}, 34, m68k_step_illegal);
    ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
    expect_frame(0x2700, kPc, c.vector);
    EXPECT_EQ(cpu.cycles, 34u);
  }
}

TEST_F(StepCpuTest, TrapFromUserModeAndRteBack) {
  user_mode(0x0008);
  StepOperation trap = place(kPc, {0x4E43}, 34, step_trap3);
  // The RTE is placed where vector 35 leads, so the second execute continues from the PC that the
  // trap left.
  StepOperation rte = place(handler_of(35), {0x4E73}, 20, step_rte);
  ASSERT_EQ(m68k_step_execute(&cpu, &trap), STEP_EXECUTED);
  expect_frame(0x0008, kPc + 2, 35);
  ASSERT_EQ(m68k_step_execute(&cpu, &rte), STEP_EXECUTED);
  EXPECT_EQ(cpu.pc, kPc + 2);
  EXPECT_EQ(cpu.sr, 0x0008);
  EXPECT_EQ(cpu.a[7], kUsp) << "RTE to user mode swaps back";
  // The trap took 6 bytes from the supervisor stack and the RTE gave them back, so ssp is at its
  // starting value again.
  EXPECT_EQ(cpu.ssp, kSsp);
  EXPECT_EQ(cpu.cycles, 54u);
  EXPECT_EQ(cpu.instructions, 2u);
}

TEST_F(StepCpuTest, RteMasksSrAndPc) {
  cpu.a[7] = 0x7000;
  bus.poke16(0x7000, 0xFFFF);
  // The top byte $AB lies outside the 24-bit address space and must be dropped, which leaves
  // $123456.
  bus.poke32(0x7002, 0xAB123456);
  StepOperation rte = place(kPc, {0x4E73}, 20, step_rte);
  ASSERT_EQ(m68k_step_execute(&cpu, &rte), STEP_EXECUTED);
  EXPECT_EQ(cpu.sr, 0xA71F) << "masked with $A71F; T set by RTE does not trace the RTE itself";
  EXPECT_EQ(cpu.pc, 0x123456u);
  EXPECT_EQ(cpu.a[7], 0x7006u);
  // A trace exception would add 34 cycles and move A7 down again; neither happens although T is
  // now set.
  EXPECT_EQ(cpu.cycles, 20u);
}

TEST_F(StepCpuTest, TraceAfterInstructionWithoutOwnException) {
  cpu.sr = 0xA700;
  StepOperation row = place(kPc, {0x5280}, 8, step_addq_d0);
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 1u);
  // The frame holds the SR with T still set and the address of the next instruction; vector 9 is
  // the trace vector.
  expect_frame(0xA700, kPc + 2, 9);
  EXPECT_EQ(cpu.a[7], kSsp - 6);
  EXPECT_EQ(cpu.cycles, 8u + 34u);
}

TEST_F(StepCpuTest, NoTraceFrameAfterOwnException) {
  const struct {
    const char* name;
    uint16_t sr;
    StepFunction step;
    uint16_t word;
    uint32_t vector;
    uint32_t pushed;
  } cases[] = {{"TRAP", 0xA700, step_trap3, 0x4E43, 35, kPc + 2},
               {"privileged in user mode", 0x8000, step_privileged, 0x46FC, 8, kPc},
               {"illegal", 0xA700, m68k_step_illegal, 0x4AFC, 4, kPc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    if (!(c.sr & 0x2000)) user_mode(c.sr);
    // init() leaves supervisor mode, and user_mode() has swapped the stacks where S is clear; this
    // line gives the supervisor cases their T bit.
    cpu.sr = c.sr;
    StepOperation row = place(kPc, {c.word}, 34, c.step);
    ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
    // A trace frame on top of the exception's own would leave A7 12 bytes below the start, and
    // would add another 34 cycles.
    EXPECT_EQ(cpu.a[7], kSsp - 6) << "one frame only";
    expect_frame(c.sr, c.pushed, c.vector);
    EXPECT_EQ(cpu.cycles, 34u);
  }
}

TEST_F(StepCpuTest, SetSrSwapsStackPointers) {
  // $FFFF keeps only the bits of $A71F. S was set before and stays set, so no stack pointer moves.
  m68k_step_set_sr(&cpu, 0xFFFF);
  EXPECT_EQ(cpu.sr, 0xA71F);
  EXPECT_EQ(cpu.a[7], kSsp);
  m68k_step_set_sr(&cpu, 0x0000);
  EXPECT_EQ(cpu.ssp, kSsp);
  EXPECT_EQ(cpu.a[7], kUsp);
  // A7 is changed in user mode so that the return to supervisor mode must save this value in usp,
  // not the one loaded earlier.
  cpu.a[7] = kUsp - 8;
  m68k_step_set_sr(&cpu, 0x2000);
  EXPECT_EQ(cpu.usp, kUsp - 8);
  EXPECT_EQ(cpu.a[7], kSsp);
}

TEST_F(StepCpuTest, ResetAndStopPrivilege) {
  StepOperation reset = place(kPc, {0x4E70}, 132, step_reset);
  ASSERT_EQ(m68k_step_execute(&cpu, &reset), STEP_EXECUTED);
  EXPECT_EQ(bus.log.back().slot, TSLOT_RESET);
  EXPECT_EQ(cpu.cycles, 132u);
  EXPECT_EQ(cpu.a[7], kSsp) << "registers untouched";

  const struct {
    const char* name;
    StepFunction step;
    uint16_t word;
  } cases[] = {{"RESET", step_reset, 0x4E70}, {"STOP", step_stop_2000, 0x4E72}, {"RTE", step_rte, 0x4E73}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    user_mode();
    // The RESET executed above left a reset call in the log, which would upset the check at the
    // end of this loop.
    bus.log.clear();
    // The 4 cycles of the row, and the 132, 4 or 20 set by the step functions, must all give way
    // to the violation's 34.
    StepOperation row = place(kPc, {c.word}, 4, c.step);
    ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
    expect_frame(0x0000, kPc, 8);
    EXPECT_EQ(cpu.cycles, 34u) << "the violation's cycles replace the instruction's";
    EXPECT_EQ(cpu.stopped, 0);
    for (const StepTestAccess& a : bus.log) EXPECT_NE(a.slot, TSLOT_RESET);
  }
}

TEST_F(StepCpuTest, FaultDuringExceptionEntryCutsInstruction) {
  user_mode();
  // An odd supervisor stack makes the first push fail. The PC is pushed first, as a long at $9001
  // - 4 = $8FFD, which is the address reported.
  cpu.ssp = 0x9001;
  StepOperation trap = place(kPc, {0x4E43}, 34, step_trap3);
  EXPECT_EQ(m68k_step_execute(&cpu, &trap), STEP_ADDRESS_ERROR);
  EXPECT_EQ(cpu.fault_address, 0x9001u - 4);
  EXPECT_EQ(cpu.instructions, 0u);
}

// ---- Interrupts -------------------------------------------------------------------

struct InterruptCase {
  const char* name;
  uint16_t sr;
  bool ack_slot;
  // 256 asks for the autovector, 24 + level; other answers are used as vector numbers by their low
  // 8 bits, except that 0 gives vector 15.
  int ack_answer;
  // levels and taken run in parallel: taken[i] is the expected answer to levels[i], so both lists
  // need the same length.
  std::vector<unsigned> levels;
  std::vector<int> taken;
  uint32_t vector;      // of the last taken request
  uint8_t irq_level;    // afterwards
};

TEST_F(StepCpuTest, InterruptAcceptance) {
  // Level 7 ignores the mask but is taken only when the recorded level changes to 7, so a held 7
  // needs a lower request in between. Level 6 by autovector is 24 + 6 = 30, and $140 as an answer
  // gives vector $40.
  const InterruptCase cases[] = {
      {"level 5 with mask 5 is refused", 0x2500, true, 256, {5}, {0}, 0, 5},
      {"level 6 with mask 5 is taken", 0x2500, true, 256, {6}, {1}, 30, 6},
      {"level 7 held is taken once", 0x2700, true, 256, {7, 7, 7}, {1, 0, 0}, 31, 7},
      {"level 7, 0, 7 is taken twice", 0x2700, true, 256, {7, 0, 7}, {1, 0, 1}, 31, 7},
      {"level 8 is ignored and not recorded", 0x2000, true, 256, {3, 8}, {1, 0}, 27, 3},
      {"level 0 is recorded", 0x2000, true, 256, {0}, {0}, 0, 0},
      {"acknowledge 0 selects vector 15", 0x2000, true, 0, {4}, {1}, 15, 4},
      {"acknowledge number is used (low 8 bits)", 0x2000, true, 0x140, {4}, {1}, 0x40, 4},
      {"no acknowledge slot: autovector", 0x2000, false, 0, {2}, {1}, 26, 2},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is rebuilt because an earlier case may have emptied the acknowledge slot, and
    // init() then brings it into the record.
    table = StepTestBus::table();
    if (!c.ack_slot) table.ack_interrupt = nullptr;
    bus.ack_answer = c.ack_answer;
    init();
    cpu.sr = c.sr;
    // Follows the expected stack pointer: 6 bytes lower after each request taken, unchanged after
    // each refusal.
    uint32_t a7 = cpu.a[7];
    for (size_t i = 0; i < c.levels.size(); i++) {
      uint16_t sr_before = cpu.sr;
      uint32_t pc_before = cpu.pc;
      uint64_t cycles_before = cpu.cycles;
      int taken = m68k_step_interrupt(&cpu, c.levels[i]);
      EXPECT_EQ(taken, c.taken[i]) << "request " << i;
      if (taken) {
        EXPECT_EQ(cpu.cycles, cycles_before + 44);
        EXPECT_EQ(cpu.instructions, 0u);
        EXPECT_EQ((cpu.sr >> 8) & 7, c.levels[i]) << "mask := level";
        // The frame must hold the SR from before the entry, with the old mask; the raised mask is
        // in the live SR alone.
        EXPECT_EQ(bus.peek16(cpu.a[7]), sr_before);
        EXPECT_EQ(bus.peek32(cpu.a[7] + 2), pc_before);
        EXPECT_EQ(cpu.pc, handler_of(c.vector));
        a7 -= 6;
      } else {
        EXPECT_EQ(cpu.cycles, cycles_before);
        EXPECT_EQ(cpu.pc, pc_before);
      }
      EXPECT_EQ(cpu.a[7], a7);
    }
    EXPECT_EQ(cpu.irq_level, c.irq_level);
  }
}

TEST_F(StepCpuTest, InterruptCostJoinsTheNextInstruction) {
  cpu.sr = 0x2300;
  StepOperation row = place(handler_of(30), {0x5280}, 8, step_addq_d0);
  uint64_t before = cpu.cycles;
  ASSERT_EQ(m68k_step_interrupt(&cpu, 6), 1);
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  // The entry costs 44 cycles and counts no instruction of its own, so 52 cycles stand against one
  // instruction.
  EXPECT_EQ(cpu.cycles - before, 44u + 8u);
  EXPECT_EQ(cpu.instructions, 1u);
}

TEST_F(StepCpuTest, InterruptFromUserModeUsesSupervisorStack) {
  user_mode(0x0000);
  ASSERT_EQ(m68k_step_interrupt(&cpu, 4), 1);
  EXPECT_EQ(cpu.usp, kUsp);
  EXPECT_EQ(cpu.a[7], kSsp - 6);
  // S is set and the mask is 4, the level taken. No trace bit or flag was set before, so nothing
  // else remains.
  EXPECT_EQ(cpu.sr, 0x2400);
}

TEST_F(StepCpuTest, InterruptEntryFaultOutsideInstruction) {
  cpu.sr = 0x2000;
  // The PC goes out as two words: the high one at kSsp - 4 succeeds, and the low one at kSsp - 2
  // answers 3.
  bus.script[TSLOT_WRITE16] = {1, 3};
  // No instruction is running, so there is no step function to leave; the call returns 0 and the
  // fault stays latched for the next execute to report.
  EXPECT_EQ(m68k_step_interrupt(&cpu, 6), 0);
  EXPECT_EQ(cpu.fault, STEP_BUS_ERROR);
  EXPECT_EQ(cpu.fault_address, kSsp - 2);
  EXPECT_EQ(bus.data_log().size(), 3u) << "acknowledge, then it stops at the failing write";
  EXPECT_EQ(cpu.cycles, 0u);
  StepOperation row = place(kPc, {0x4E71}, 4, step_nop);
  EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_BUS_ERROR);
}

TEST_F(StepCpuTest, StopThenInterruptResumes) {
  cpu.sr = 0x2700;
  StepOperation stop = place(kPc, {0x4E72, 0x2000}, 4, step_stop_2000);
  StepOperation next = place(kPc + 4, {0x5280}, 8, step_addq_d0);
  ASSERT_EQ(m68k_step_execute(&cpu, &stop), STEP_EXECUTED);
  EXPECT_EQ(cpu.sr, 0x2000);
  EXPECT_EQ(cpu.stopped, 1);
  cpu.pc = kPc + 4;
  // Repeated attempts while stopped run nothing and charge nothing, which is why the total at the
  // end is 4 + 44 + 8 = 56.
  for (int i = 0; i < 3; i++) EXPECT_EQ(m68k_step_execute(&cpu, &next), STEP_STOPPED);
  EXPECT_EQ(cpu.d[0], 0u);
  // The STOP loaded SR with $2000, whose mask of 0 lets level 6 through; accepting it clears
  // stopped.
  ASSERT_EQ(m68k_step_interrupt(&cpu, 6), 1);
  EXPECT_EQ(cpu.stopped, 0);
  EXPECT_EQ(bus.peek32(cpu.a[7] + 2), kPc + 4) << "the address after the STOP is pushed";
  StepOperation handler = place(handler_of(30), {0x5280}, 8, step_addq_d0);
  EXPECT_EQ(m68k_step_execute(&cpu, &handler), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 1u);
  EXPECT_EQ(cpu.cycles, 4u + 44u + 8u);
}

// ---- Re-entry -----------------------------------------------------------------------

TEST_F(StepCpuTest, ReentryFromABusCallbackIsRefused) {
  StepOperation row = place(kPc, {0x3010}, 8, step_access_then_mark);
  StepModule module{"m", 0, 0x10000, 0, &row, 1};
  std::vector<int> answers;
  bus.on_call = [&](int slot) {
    // The callback also sees the fetches of the word check, which come before the instruction
    // starts; the data read is the first call made while the step function runs.
    if (slot != TSLOT_READ16) return;
    answers.push_back(m68k_step_execute(&cpu, &row));
    answers.push_back(m68k_step_module_execute(&cpu, &module));
    answers.push_back(m68k_step_execute_live(&cpu, step_nop));
    answers.push_back(m68k_step_reset(&cpu));
    answers.push_back(m68k_step_interrupt(&cpu, 7));
    answers.push_back(m68k_step_code_span(&cpu, nullptr));
    answers.push_back(m68k_step_data_regions(&cpu, nullptr));
    answers.push_back(vask_step_cached(&cpu, &module));
    answers.push_back(m68k_step_execute_tracked(&cpu, &row));
    answers.push_back(m68k_step_execute_validated(&cpu, &row, 0));
    answers.push_back(m68k_step_execute_register(&cpu, &row));
    answers.push_back(m68k_step_execute_validated_register(&cpu, &row));
    const StepOperation* rows[] = {&row, &row};
    StepSpan span{rows, step_nop, 2, 16};
    // Rows and total are consistent and the allowance is ample, so the answer comes from the
    // running instruction and not from the span's own checks.
    answers.push_back(m68k_step_execute_span(&cpu, &span, 100));
    answers.push_back(m68k_step_execute_validated_span(&cpu, &span, 100));
    answers.push_back(m68k_step_execute_flow_span(&cpu, &span, 100));
    answers.push_back(m68k_step_execute_validated_flow_span(&cpu, &span, 100));
  };
  g_kind = ACC_R16;
  g_address = 0x2000;
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  // 6 is the re-entry answer of the calls that execute or reset. The interrupt and the two calls
  // that install a callback answer 0, for not taken and not installed.
  EXPECT_EQ(answers, (std::vector<int>{6, 6, 6, 6, 0, 0, 0, 6, 6, 6, 6, 6, 6, 6, 6, 6}));
  EXPECT_EQ(cpu.instructions, 1u);
  EXPECT_EQ(cpu.irq_level, 0) << "a refused request is not recorded";
}

TEST_F(StepCpuTest, FaultInsideReenteringCallbackLeavesTheInstruction) {
  StepOperation row = place(kPc, {0x3010}, 8, step_access_then_mark);
  bus.on_call = [&](int slot) {
    // The nested accessor uses the same record, so its odd address ends the instruction that is
    // running: control leaves the callback and the outer step function together, and the outer
    // read never completes.
    if (slot == TSLOT_READ16) m68k_step_read16(&cpu, 0x3001);
  };
  g_kind = ACC_R16;
  g_address = 0x2000;
  EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_ADDRESS_ERROR);
  EXPECT_EQ(cpu.fault_address, 0x3001u);
  EXPECT_EQ(cpu.d[7], 0u);
  EXPECT_EQ(cpu.jump, nullptr);
}

// A bus callback that switches to the scheduler fiber and back before failing:
// the exit out of the step function still lands in the execute call.
struct FiberRun {
  // The record lives on the test's stack, which stays in place because the test destroys the fiber
  // before it returns.
  StepCpu* cpu;
  StepOperation* row;
  Fiber* main;
  int result;
  int done;
};

void fiber_body(void* arg) {
  FiberRun* run = static_cast<FiberRun*>(arg);
  run->result = m68k_step_execute(run->cpu, run->row);
  run->done = 1;
  // Once the result is stored the body keeps handing control to main, so it never returns from its
  // entry function.
  for (;;) fiber_switch(run->main);
}

TEST_F(StepCpuTest, FaultExitSurvivesFiberSwitchInCallback) {
  Fiber* main = fiber_convert_thread();
  ASSERT_NE(main, nullptr);
  StepOperation row = place(kPc, {0x3010}, 8, step_access_then_mark);
  FiberRun run{&cpu, &row, main, -1, 0};
  bus.on_call = [&](int slot) {
    if (slot != TSLOT_READ16) return;
    // Two switches give the scheduler side two turns while the step function is suspended: one to
    // throw its exception, and one to come back to after switching from inside the handler.
    fiber_switch(main);
    fiber_switch(main);
  };
  // The read answers 3 only after both switches, so the exit is taken on a fiber that has been
  // left and resumed since the exit point was armed.
  bus.script[TSLOT_READ16] = {3};
  g_kind = ACC_R16;
  g_address = 0x2000;
  Fiber* game = fiber_create(256 * 1024, 0, fiber_body, &run);
  ASSERT_NE(game, nullptr);
  // Runs the row as far as the first switch in the callback, so `done` is still 0 here.
  fiber_switch(game);
  ASSERT_EQ(run.done, 0);
  // The scheduler side throws and catches its own exception, and switches back
  // from inside a handler, while the game fiber waits inside the callback.
  try {
    throw std::string("scheduler");
  } catch (const std::string&) {
    fiber_switch(game);
  }
  ASSERT_EQ(run.done, 0);
  // Third entry: the callback returns, the read fails, the execute call reports the fault, and the
  // body sets `done` before it switches back.
  fiber_switch(game);
  ASSERT_EQ(run.done, 1);
  EXPECT_EQ(run.result, STEP_BUS_ERROR);
  EXPECT_EQ(cpu.d[7], 0u);
  EXPECT_EQ(cpu.jump, nullptr);
  fiber_destroy(game);
  fiber_revert_thread();
}

// ---- Power-on reset ---------------------------------------------------------------------

TEST_F(StepCpuTest, PowerOnReset) {
  // The initial supervisor stack pointer is the long at 0 and the initial PC the long at 4.
  // $FF000200 loses its top byte and becomes $000200.
  bus.poke32(0, 0x00FFFE00);
  bus.poke32(4, 0xFF000200);
  // A used record with a latched fault and the stopped state: neither may hold the reset back, and
  // all of it must be cleared.
  cpu.d[3] = 5;
  cpu.cycles = 99;
  cpu.stopped = 1;
  cpu.fault = 3;
  EXPECT_EQ(m68k_step_reset(&cpu), STEP_EXECUTED);
  EXPECT_EQ(cpu.a[7], 0x00FFFE00u);
  EXPECT_EQ(cpu.ssp, 0x00FFFE00u);
  EXPECT_EQ(cpu.pc, 0x000200u);
  EXPECT_EQ(cpu.sr, 0x2700);
  EXPECT_EQ(cpu.d[3], 0u);
  EXPECT_EQ(cpu.cycles, 0u);
  EXPECT_EQ(cpu.fault, 0);
  EXPECT_EQ(cpu.stopped, 0);
  EXPECT_EQ(cpu.user, &bus) << "bus and user survive";

  // An odd start address fails at once, with the address itself reported, and not at the first
  // instruction.
  bus.poke32(4, 0x00000201);
  EXPECT_EQ(m68k_step_reset(&cpu), STEP_ADDRESS_ERROR);
  EXPECT_EQ(cpu.fault_address, 0x201u);

  table.read16 = nullptr;
  // Takes the emptied read16 slot into the record; the reset then fails on its first read, at
  // address 0.
  init();
  EXPECT_EQ(m68k_step_reset(&cpu), STEP_BUS_ERROR);
  EXPECT_EQ(cpu.fault_address, 0u);
}

// ---- Modules -----------------------------------------------------------------------------

TEST_F(StepCpuTest, ModuleSearch) {
  std::vector<StepOperation> rows;
  for (uint32_t pc = 0x200; pc < 0x300; pc += 2) rows.push_back(place(pc, {0x5280}, 8, step_addq_d0));
  rows.push_back(place(0x400, {0x5280}, 8, step_addq_d0));  // a gap from $300 to $3FE
  // Built after the last push_back, because the vector may move its storage as it grows and data()
  // would then point to the old place.
  StepModule module{"test", 0, 0x1000, 0, rows.data(), rows.size()};
  ASSERT_EQ(m68k_step_module_valid(&module), 1);
  const struct {
    uint32_t pc;
    int result;
  } cases[] = {{0x200, 0}, {0x202, 0}, {0x2FE, 0}, {0x400, 0}, {0x201, 1}, {0x300, 1}, {0x3FE, 1}, {0x1FE, 1},
               {0x402, 1}, {0x1000200, 1}};
  // 0 is executed and 1 is not handled. $1000200 is $200 with a bit above the 24-bit range, and it
  // must not be taken for the row there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pc);
    cpu.pc = c.pc;
    uint64_t n = cpu.instructions;
    EXPECT_EQ(m68k_step_module_execute(&cpu, &module), c.result);
    EXPECT_EQ(cpu.instructions - n, c.result == 0 ? 1u : 0u);
  }
  StepModule empty{"empty", 0, 0x1000, 0, rows.data(), 0};
  // Five rows are claimed behind a null pointer, so a search that trusted the count would read
  // through it.
  StepModule no_rows{"none", 0, 0x1000, 0, nullptr, 5};
  cpu.pc = 0x200;
  EXPECT_EQ(m68k_step_module_execute(&cpu, &empty), 1);
  EXPECT_EQ(m68k_step_module_execute(&cpu, &no_rows), 1);
  EXPECT_EQ(m68k_step_module_execute(&cpu, nullptr), 1);
}

TEST(StepModuleValid, Rules) {
  StepOperation good[2] = {step_test_row(0x100, {0x4E71}, 4, step_nop),
                           step_test_row(0x102, {0x4E71, 0}, 4, step_nop)};
  const struct {
    const char* name;
    void (*mutate)(StepModule& m, StepOperation* rows);
    int valid;
  } cases[] = {
      {"consistent", [](StepModule&, StepOperation*) {}, 1},
      {"zero rows", [](StepModule& m, StepOperation*) { m.row_count = 0; m.rows = nullptr; }, 1},
      {"no name", [](StepModule& m, StepOperation*) { m.name = nullptr; }, 0},
      {"zero size", [](StepModule& m, StepOperation*) { m.code_size = 0; }, 0},
      {"base above 24 bits", [](StepModule& m, StepOperation*) { m.code_base = 0x1000000; }, 0},
      {"span passes $1000000", [](StepModule& m, StepOperation*) { m.code_base = 0xFFFF00; m.code_size = 0x101; }, 0},
      {"rows missing", [](StepModule& m, StepOperation*) { m.rows = nullptr; }, 0},
      {"row without step", [](StepModule&, StepOperation* r) { r[1].step = nullptr; }, 0},
      {"word count 0", [](StepModule&, StepOperation* r) { r[0].word_count = 0; }, 0},
      {"word count 12", [](StepModule&, StepOperation* r) { r[0].word_count = 12; }, 0},
      {"zero low cycles", [](StepModule&, StepOperation* r) { r[0].cycles = 0x20000; }, 0},
      {"odd pc", [](StepModule&, StepOperation* r) { r[1].pc = 0x103; }, 0},
      {"pc below base", [](StepModule& m, StepOperation*) { m.code_base = 0x102; }, 0},
      {"words past the span", [](StepModule& m, StepOperation*) { m.code_size = 0x104 - 0x100 - 1; }, 0},
      {"not ascending", [](StepModule&, StepOperation* r) { r[1].pc = 0x100; }, 0},
  };
  EXPECT_EQ(m68k_step_module_valid(nullptr), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so the shared pair stays valid for the next one.
    StepOperation rows[2] = {good[0], good[1]};
    // The span is $100 to $10F. The second row has two words and ends at $106, so the size of 3 in
    // one case cuts it off at $103.
    StepModule m{"m", 0x100, 0x10, 0, rows, 2};
    c.mutate(m, rows);
    EXPECT_EQ(m68k_step_module_valid(&m), c.valid);
  }
}

// ---- Further execute variants -------------------------------------------------------------

const uint8_t* code_span_of_test_bus(void* user, uint32_t address, uint32_t length) {
  (void)length;
  // A host pointer lets the instruction words be compared without a fetch call on the bus, so the
  // log stays empty where this form is used.
  return static_cast<StepTestBus*>(user)->mem + address;
}

int data_region_whole_memory(void* user, uint32_t address, uint32_t size, int is_write, StepRegion* window) {
  (void)address, (void)size, (void)is_write;
  // One window covers all 24-bit addresses and serves reads and writes alike, so no access in
  // these tests falls outside it.
  window->base = 0;
  window->length = 1u << 24;
  window->host = static_cast<StepTestBus*>(user)->mem;
  return 1;
}

TEST_F(StepCpuTest, TrackedExecutionUsesDataRegions) {
  bus.poke16(0x4000, 0x1234);
  StepOperation row = place(kPc, {0x3010}, 8, step_owned_rmw);
  // 1 means the callback is installed. It takes effect in tracked execution only, as the plain
  // execute below shows.
  ASSERT_EQ(m68k_step_data_regions(&cpu, data_region_whole_memory), 1);
  ASSERT_EQ(m68k_step_execute_tracked(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 0x1234u);
  EXPECT_TRUE(bus.data_log().empty()) << "reads served from the window";
  EXPECT_EQ(g_rmw_granted, 1);
  EXPECT_EQ(g_rmw.read, bus.mem + 0x4000);
  EXPECT_EQ(cpu.owned_rmw_count, 1u);
  EXPECT_EQ(cpu.tracking, 0u);
  EXPECT_EQ(cpu.read_region.host, nullptr) << "caches emptied after the instruction";

  // The previous run moved the PC past the row, which would make the same row unusable.
  cpu.pc = kPc;
  ASSERT_EQ(m68k_step_execute(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(g_rmw_granted, 0) << "no window without tracking";
  EXPECT_EQ(bus.data_log().size(), 1u);

  cpu.pc = kPc;
  cpu.sr = 0xA700;  // T set: no tracking
  bus.log.clear();
  ASSERT_EQ(m68k_step_execute_tracked(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(g_rmw_granted, 0);
  // front() is the instruction's own read; the trace frame's writes follow it in the log.
  EXPECT_EQ(bus.data_log().front().slot, TSLOT_READ16);
}

void step_read32_4000(StepCpu* cpu) { cpu->d[0] = m68k_step_read32(cpu, 0x4000); }

// The long slots stand aside where the word accesses would not call their
// slots at once: the data-region fast path, a fault latched outside an
// instruction (only the high word is read, as without them).
TEST_F(StepCpuTest, LongSlotsStandAside) {
  table = StepTestBus::table_with_longs();
  init();
  bus.poke32(0x4000, 0x12345678);
  StepOperation row = place(kPc, {0x2038, 0x4000}, 16, step_read32_4000);
  // With both a window and a read32 slot available, the tracked run has to prefer the window,
  // which the empty log proves.
  ASSERT_EQ(m68k_step_data_regions(&cpu, data_region_whole_memory), 1);
  ASSERT_EQ(m68k_step_execute_tracked(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 0x12345678u);
  EXPECT_TRUE(bus.data_log().empty()) << "served from the window";

  cpu.fault = STEP_BUS_ERROR;
  // The high word $1234 arrives and the low half stays 0. The write below likewise stores $CAFE at
  // $4000 and sends nothing for $F00D.
  EXPECT_EQ(m68k_step_read32(&cpu, 0x4000), 0x12340000u);
  m68k_step_write32(&cpu, 0x4000, 0xCAFEF00D);
  const std::vector<StepTestAccess> words = {{TSLOT_READ16, 0x4000, 0x1234, 1}, {TSLOT_WRITE16, 0x4000, 0xCAFE, 1}};
  EXPECT_EQ(bus.data_log(), words);
}

// A data_region callback that answers a scripted window.
StepRegion g_window;
int g_window_answer;
int data_region_scripted(void* user, uint32_t address, uint32_t size, int is_write, StepRegion* window) {
  (void)user, (void)address, (void)size, (void)is_write;
  *window = g_window;
  // The window is filled in even when the answer is 0, so that case shows the answer being obeyed
  // and not just the pointer.
  return g_window_answer;
}

void step_read_4000(StepCpu* cpu) { cpu->d[0] = m68k_step_read16(cpu, 0x4000); }

TEST_F(StepCpuTest, DataRegionWindowsAreChecked) {
  uint8_t* mem = bus.mem;
  const struct {
    const char* name;
    int answer;
    // host stands for the byte at base, so the word at $4000 is $1000 bytes into a window that
    // starts at $3000. A length of $1002 just covers it, and $1001 leaves out its second byte.
    StepRegion window;
    bool used;
  } cases[] = {
      {"whole memory", 1, {0, 1u << 24, mem}, true},
      {"exactly the word", 1, {0x3000, 0x1002, mem + 0x3000}, true},
      {"callback answers 0", 0, {0, 1u << 24, mem}, false},
      {"no host pointer", 1, {0, 1u << 24, nullptr}, false},
      {"base above 24 bits", 1, {0x1000000, 0x10, mem}, false},
      {"window passes $1000000", 1, {0x3000, 0xFFD001, mem + 0x3000}, false},
      {"length that wraps the end test", 1, {0x10, UINT64_MAX, mem + 0x10}, false},
      {"address below the base", 1, {0x4002, 0x100, mem + 0x4002}, false},
      {"one byte left of a word", 1, {0x3000, 0x1001, mem + 0x3000}, false},
  };
  bus.poke16(0x4000, 0x1234);
  StepOperation row = place(kPc, {0x3038, 0x4000}, 12, step_read_4000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    bus.log.clear();
    g_window = c.window;
    g_window_answer = c.answer;
    ASSERT_EQ(m68k_step_data_regions(&cpu, data_region_scripted), 1);
    ASSERT_EQ(m68k_step_execute_tracked(&cpu, &row), STEP_EXECUTED);
    // The value is $1234 by either way, so the log alone tells whether the window or the read16
    // slot supplied it.
    EXPECT_EQ(cpu.d[0], 0x1234u);
    EXPECT_EQ(bus.data_log().empty(), c.used) << "a refused window falls back to the read16 slot";
  }
}

TEST_F(StepCpuTest, ValidatedAndLiveForms) {
  StepOperation row = place(kPc, {0x5280}, 8, step_addq_d0);
  // Memory now differs from the row: the checking form refuses it and leaves the PC alone, so the
  // validated form can run the same row next.
  bus.poke16(kPc, 0x0000);
  EXPECT_EQ(m68k_step_execute(&cpu, &row), STEP_NOT_HANDLED);
  EXPECT_EQ(m68k_step_execute_validated(&cpu, &row, 0), STEP_EXECUTED) << "the caller has checked";
  EXPECT_EQ(cpu.d[0], 1u);

  cpu.pc = 0x2000;
  bus.poke16(0x2000, 0x4E71);
  // The live form takes no row. The 2 bytes and 4 cycles expected here are those of the NOP word
  // $4E71 in memory.
  ASSERT_EQ(m68k_step_execute_live(&cpu, step_nop), STEP_EXECUTED);
  EXPECT_EQ(cpu.opcode, 0x4E71);
  EXPECT_EQ(cpu.pc, 0x2002u);
  EXPECT_EQ(cpu.cycles, 8u + 4u);
  cpu.pc = 0x2001;
  EXPECT_EQ(m68k_step_execute_live(&cpu, step_nop), STEP_ADDRESS_ERROR);
}

TEST_F(StepCpuTest, RegisterForms) {
  StepOperation row = place(kPc, {0x5280}, 8, step_nop);
  EXPECT_EQ(m68k_step_execute_register(&cpu, &row), STEP_NOT_HANDLED) << "needs code_span";
  ASSERT_EQ(m68k_step_code_span(&cpu, code_span_of_test_bus), 1);
  // A non-null mark, so that the null seen afterwards must have been written by the step function.
  g_seen_jump = &row;
  ASSERT_EQ(m68k_step_execute_register(&cpu, &row), STEP_EXECUTED);
  EXPECT_EQ(g_seen_jump, nullptr) << "no exit point";
  EXPECT_EQ(cpu.pc, kPc + 2);
  EXPECT_EQ(cpu.cycles, 8u);
  EXPECT_TRUE(bus.log.empty()) << "words compared through code_span";

  cpu.pc = kPc;
  cpu.sr = 0xA700;
  // This form takes no trace exception, so it declines with T set and leaves the instruction to a
  // form that does.
  EXPECT_EQ(m68k_step_execute_register(&cpu, &row), STEP_NOT_HANDLED) << "T set";
  cpu.sr = 0x2700;
  bus.poke16(kPc, 0x5281);
  EXPECT_EQ(m68k_step_execute_register(&cpu, &row), STEP_NOT_HANDLED);
  // The refusals left the PC at the row, and this form skips the word comparison, so the changed
  // word does not matter.
  EXPECT_EQ(m68k_step_execute_validated_register(&cpu, &row), STEP_EXECUTED);
}

uint32_t g_span_calls;
// One function does the work of both rows, so d[0] rises by 2 in a single call.
void span_two_addq(StepCpu* cpu) {
  cpu->d[0] += 2;
  g_span_calls++;
}
void span_addq_then_branch(StepCpu* cpu) {
  cpu->d[0] += 1;
  g_seen_pc = cpu->pc;
  cpu->pc = 0x3000;
  // In a flow span, insn_cycles holds the last row's cycles, so this replaces the 10 of the branch
  // row.
  cpu->insn_cycles = 8;  // branch not taken time, say
}

TEST_F(StepCpuTest, SpanForms) {
  StepOperation r0 = place(kPc, {0x5280}, 8, step_addq_d0);
  StepOperation r1 = place(kPc + 2, {0x5280}, 8, step_addq_d0);
  // A two-word row, so a span that ends with it has its PC at $1004 + 4 = $1008 before the branch.
  StepOperation r2 = place(kPc + 4, {0x6700, 0x0010}, 10, step_nop);
  const StepOperation* pair[] = {&r0, &r1};
  const StepOperation* flow[] = {&r1, &r2};
  ASSERT_EQ(m68k_step_code_span(&cpu, code_span_of_test_bus), 1);

  // The total must equal the sum of the rows' cycles, 8 + 8 = 16, and must fit the allowance: 15
  // is refused and 16 is enough. A refused span leaves the PC alone, so the attempts can follow
  // each other.
  StepSpan span{pair, span_two_addq, 2, 16};
  EXPECT_EQ(m68k_step_execute_span(&cpu, &span, 15), STEP_NOT_HANDLED) << "over the allowance";
  StepSpan wrong_total{pair, span_two_addq, 2, 18};
  EXPECT_EQ(m68k_step_execute_span(&cpu, &wrong_total, 100), STEP_NOT_HANDLED);
  // Its total of 8 is right for one row; it is refused because a span needs at least two.
  StepSpan one_row{pair, span_two_addq, 1, 8};
  EXPECT_EQ(m68k_step_execute_span(&cpu, &one_row, 100), STEP_NOT_HANDLED);
  ASSERT_EQ(m68k_step_execute_span(&cpu, &span, 16), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 2u);
  EXPECT_EQ(cpu.pc, kPc + 4);
  EXPECT_EQ(cpu.insn_pc, kPc + 2);
  EXPECT_EQ(cpu.cycles, 16u);
  EXPECT_EQ(cpu.instructions, 2u);

  cpu.pc = kPc;
  bus.poke16(kPc + 2, 0x5281);
  EXPECT_EQ(m68k_step_execute_span(&cpu, &span, 16), STEP_NOT_HANDLED) << "second row's word differs";
  EXPECT_EQ(m68k_step_execute_validated_span(&cpu, &span, 16), STEP_EXECUTED);
  bus.poke16(kPc + 2, 0x5280);

  cpu.pc = kPc + 2;
  cpu.cycles = 0;
  StepSpan branch{flow, span_addq_then_branch, 2, 18};
  // The rows add up to 8 + 10 = 18, which is what the allowance is tested against. The charge
  // afterwards is 18 - 10 + 8 = 16.
  ASSERT_EQ(m68k_step_execute_flow_span(&cpu, &branch, 18), STEP_EXECUTED);
  EXPECT_EQ(g_seen_pc, kPc + 8) << "PC past the last row set before the span function";
  EXPECT_EQ(cpu.pc, 0x3000u);
  EXPECT_EQ(cpu.cycles, 8u + 8u) << "rows' sum minus the last row's cycles plus its final cycles";
  cpu.pc = kPc + 2;
  // The validated form skips the word comparison but still checks the total: 17 is not 8 + 10.
  StepSpan short_total{flow, span_addq_then_branch, 2, 17};
  EXPECT_EQ(m68k_step_execute_validated_flow_span(&cpu, &short_total, 100), STEP_NOT_HANDLED);

  // The validated forms compare nothing, so they need no code_span; a span
  // has no trace, so none runs with T set.
  ASSERT_EQ(m68k_step_code_span(&cpu, nullptr), 1);
  cpu.pc = kPc;
  cpu.d[0] = 0;
  EXPECT_EQ(m68k_step_execute_span(&cpu, &span, 16), STEP_NOT_HANDLED) << "compares through code_span";
  ASSERT_EQ(m68k_step_execute_validated_span(&cpu, &span, 16), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 2u);
  cpu.pc = kPc + 2;
  EXPECT_EQ(m68k_step_execute_flow_span(&cpu, &branch, 18), STEP_NOT_HANDLED);
  ASSERT_EQ(m68k_step_execute_validated_flow_span(&cpu, &branch, 18), STEP_EXECUTED);
  EXPECT_EQ(cpu.pc, 0x3000u);
  cpu.pc = kPc;
  cpu.sr = 0xA700;
  EXPECT_EQ(m68k_step_execute_validated_span(&cpu, &span, 16), STEP_NOT_HANDLED) << "T set";
}

}  // namespace
