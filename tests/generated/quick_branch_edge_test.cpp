// Edge cases of the quick arithmetic, Scc, DBcc and branch bodies, run from a
// row list translated at build time.
#include <gtest/gtest.h>

#include <map>

#include "runtime/cpu/step_cpu.h"

extern const StepModule qb_edge_module;

namespace {

// Instruction words from the rows; data reads from $FE0000 up and in the
// vector table, writes from $FF0000 up; everything else is refused.
struct EdgeBus {
  std::map<uint32_t, uint8_t> ram;
  unsigned writes = 0;
};

int fetch16(void*, uint32_t a, uint16_t* out) {
  for (uint64_t i = 0; i < qb_edge_module.row_count; i++) {
    const StepOperation& r = qb_edge_module.rows[i];
    if (a >= r.pc && a < r.pc + 2u * r.word_count) {
      *out = r.words[(a - r.pc) / 2];
      return 1;
    }
  }
  return 0;
}
bool readable(uint32_t a) { return a >= 0xFE0000 || a < 0x400; }  // data, or the vector table
int read8(void* u, uint32_t a, uint8_t* out) {
  *out = static_cast<EdgeBus*>(u)->ram[a];
  return readable(a) ? 1 : 0;
}
int read16(void* u, uint32_t a, uint16_t* out) {
  EdgeBus* b = static_cast<EdgeBus*>(u);
  *out = (uint16_t)(b->ram[a] << 8 | b->ram[a + 1]);
  return readable(a) ? 1 : 0;
}
int write8(void* u, uint32_t a, uint8_t v) {
  if (a < 0xFF0000) return 0;
  static_cast<EdgeBus*>(u)->ram[a] = v;
  static_cast<EdgeBus*>(u)->writes++;
  return 1;
}
int write16(void* u, uint32_t a, uint16_t v) {
  if (a < 0xFF0000) return 0;
  EdgeBus* b = static_cast<EdgeBus*>(u);
  b->ram[a] = (uint8_t)(v >> 8);
  b->ram[a + 1] = (uint8_t)v;
  b->writes++;
  return 1;
}
const StepBus kBus = {.read8 = read8, .read16 = read16, .write8 = write8, .write16 = write16, .fetch16 = fetch16,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = nullptr,
                      .read32 = nullptr, .write32 = nullptr};

class QuickBranch : public ::testing::Test {
 protected:
  void SetUp() override {
    m68k_step_init(&cpu, &kBus, &bus);
    cpu.sr = 0x2700;
    cpu.a[7] = 0xFF8000;
  }
  // Runs the row at pc; returns the step result.
  int run(uint32_t pc) {
    cpu.pc = pc;
    return m68k_step_module_execute(&cpu, &qb_edge_module);
  }
  uint64_t last_cycles() {
    uint64_t c = cpu.cycles - before;
    before = cpu.cycles;
    return c;
  }
  EdgeBus bus;
  StepCpu cpu;
  uint64_t before = 0;
};

TEST_F(QuickBranch, ModuleIsValid) { EXPECT_EQ(m68k_step_module_valid(&qb_edge_module), 1); }

TEST_F(QuickBranch, AddqWordWrapsTheLowWordOnly) {
  cpu.d[0] = 0x1234FFFF;
  ASSERT_EQ(run(0x200), STEP_EXECUTED);
  EXPECT_EQ(cpu.d[0], 0x12340000u);
  EXPECT_EQ(cpu.sr & 0x1F, 0x15);  // X Z C
  EXPECT_EQ(last_cycles(), 4u);
}

TEST_F(QuickBranch, TracedRowReportsItsCyclesPlusTheTraceException) {
  bus.ram[0x24 + 2] = 0x12;  // trace vector: $001234
  bus.ram[0x24 + 3] = 0x34;
  cpu.sr = 0xA700;
  cpu.d[0] = 1;
  ASSERT_EQ(run(0x200), STEP_EXECUTED);  // ADDQ.W #1,D0
  EXPECT_EQ(cpu.d[0], 2u);
  EXPECT_EQ(cpu.pc, 0x001234u);
  EXPECT_EQ(cpu.sr, 0x2700);
  EXPECT_EQ(last_cycles(), 4u + 34u);
  EXPECT_EQ(cpu.a[7], 0xFF8000u - 6);  // SR, then the next instruction's address
  EXPECT_EQ(bus.ram[0xFF7FFA] << 8 | bus.ram[0xFF7FFB], 0xA700);
  EXPECT_EQ(bus.ram[0xFF7FFE] << 8 | bus.ram[0xFF7FFF], 0x0202);
}

TEST_F(QuickBranch, QuickOnAddressRegistersActsOnAll32BitsWithoutFlags) {
  cpu.a[0] = 4;
  cpu.sr = 0x271F;
  ASSERT_EQ(run(0x202), STEP_EXECUTED);  // SUBQ.L #8,A0
  EXPECT_EQ(cpu.a[0], 0xFFFFFFFCu);
  EXPECT_EQ(cpu.sr, 0x271F);
  cpu.a[2] = 0x0000FFFE;
  ASSERT_EQ(run(0x204), STEP_EXECUTED);  // ADDQ.W #4,A2
  EXPECT_EQ(cpu.a[2], 0x00010002u);
  EXPECT_EQ(cpu.sr, 0x271F);
  EXPECT_EQ(last_cycles(), 16u);
}

TEST_F(QuickBranch, DecrementAndBranch) {
  struct Case {
    uint32_t pc, d, sr, d_after, pc_after;
    uint64_t cycles;
  } cases[] = {
      {0x206, 0xABCD0000, 0x2700, 0xABCDFFFF, 0x20A, 14},  // DBF: expires, falls through
      {0x206, 0xABCD0001, 0x2700, 0xABCD0000, 0x206, 10},  // DBF: loops back
      {0x20A, 0x00000005, 0x2701, 0x00000005, 0x20E, 12},  // DBCS with C set: condition true
      {0x20A, 0x00000005, 0x2700, 0x00000004, 0x20A, 10},  // DBCS with C clear
  };
  for (const Case& c : cases) {
    int reg = c.pc == 0x206 ? 0 : 1;
    cpu.d[reg] = c.d;
    cpu.sr = (uint16_t)c.sr;
    ASSERT_EQ(run(c.pc), STEP_EXECUTED);
    EXPECT_EQ(cpu.d[reg], c.d_after) << std::hex << c.pc << " " << c.d;
    EXPECT_EQ(cpu.pc, c.pc_after) << std::hex << c.pc << " " << c.d;
    EXPECT_EQ(last_cycles(), c.cycles) << std::hex << c.pc << " " << c.d;
    EXPECT_EQ(cpu.sr, c.sr);
  }
}

TEST_F(QuickBranch, ConditionalBranchCycles) {
  struct Case {
    uint32_t pc;
    uint16_t sr;
    uint32_t pc_after;
    uint64_t cycles;
  } cases[] = {
      {0x20E, 0x2700, 0x210, 8},  {0x20E, 0x2704, 0x212, 10},
      {0x210, 0x2700, 0x214, 12}, {0x210, 0x2704, 0x222, 10},
  };
  for (const Case& c : cases) {
    cpu.sr = c.sr;
    ASSERT_EQ(run(c.pc), STEP_EXECUTED);
    EXPECT_EQ(cpu.pc, c.pc_after) << std::hex << c.pc << " sr " << c.sr;
    EXPECT_EQ(last_cycles(), c.cycles) << std::hex << c.pc << " sr " << c.sr;
  }
}

TEST_F(QuickBranch, SetOnConditionToDataRegister) {
  cpu.d[5] = 0x123456AA;
  ASSERT_EQ(run(0x214), STEP_EXECUTED);  // SF D5
  EXPECT_EQ(cpu.d[5], 0x12345600u);
  EXPECT_EQ(last_cycles(), 4u);
  ASSERT_EQ(run(0x216), STEP_EXECUTED);  // ST D5
  EXPECT_EQ(cpu.d[5], 0x123456FFu);
  EXPECT_EQ(last_cycles(), 6u);
}

TEST_F(QuickBranch, SetOnConditionToMemoryOnlyWrites) {
  cpu.a[0] = 0xFF0011;
  cpu.sr = 0x2704;
  ASSERT_EQ(run(0x21A), STEP_EXECUTED);  // SEQ (A0): one byte write, odd address fine
  EXPECT_EQ(bus.ram[0xFF0011], 0xFF);
  EXPECT_EQ(bus.writes, 1u);
  EXPECT_EQ(last_cycles(), 12u);
}

TEST_F(QuickBranch, SetAlwaysToMemoryOnlyWrites) {
  cpu.a[0] = 0xFF0020;
  ASSERT_EQ(run(0x21C), STEP_EXECUTED);  // ST (A0)
  EXPECT_EQ(bus.ram[0xFF0020], 0xFF);
  EXPECT_EQ(bus.writes, 1u);
  EXPECT_EQ(bus.ram.count(0xFF0021), 0u);
  EXPECT_EQ(last_cycles(), 12u);
}

// Branch targets wrap in the 24-bit address space like every other address.
TEST_F(QuickBranch, TargetsWrapInThe24BitSpace) {
  struct Case {
    uint32_t pc, pc_after;
    uint64_t cycles;
  } cases[] = {
      {0x000100, 0xFFFF02, 10},  // BRA.W below $000000
      {0x000104, 0xFF8106, 10},  // DBF looping back below $000000
      {0xFFFF00, 0x000102, 18},  // BSR.W past $FFFFFF
  };
  for (const Case& c : cases) {
    cpu.d[1] = 5;
    ASSERT_EQ(run(c.pc), STEP_EXECUTED) << std::hex << c.pc;
    EXPECT_EQ(cpu.pc, c.pc_after) << std::hex << c.pc;
    EXPECT_EQ(last_cycles(), c.cycles) << std::hex << c.pc;
  }
  EXPECT_EQ(bus.ram[0xFF7FFD] << 16 | bus.ram[0xFF7FFE] << 8 | bus.ram[0xFF7FFF], 0xFFFF04);  // BSR's return
}

TEST_F(QuickBranch, OneWordBranchWithDisplacementFF) {
  ASSERT_EQ(run(0x372A4), STEP_EXECUTED);
  EXPECT_EQ(cpu.pc, 0x372A5u);
  EXPECT_EQ(last_cycles(), 10u);
}

TEST_F(QuickBranch, BsrPushesTheReturnAddress) {
  ASSERT_EQ(run(0xAC8), STEP_EXECUTED);
  EXPECT_EQ(cpu.pc, 0xAEAu);
  EXPECT_EQ(cpu.a[7], 0xFF7FFCu);
  EXPECT_EQ(bus.ram[0xFF7FFC] << 24 | bus.ram[0xFF7FFD] << 16 | bus.ram[0xFF7FFE] << 8 | bus.ram[0xFF7FFF],
            0x0ACA);
  EXPECT_EQ(last_cycles(), 18u);
}

TEST_F(QuickBranch, BsrWhosePushFailsKeepsA7DecrementedAndPcNext) {
  cpu.a[7] = 0x400004;
  EXPECT_EQ(run(0xAC8), STEP_BUS_ERROR);
  EXPECT_EQ(cpu.a[7], 0x400000u);
  EXPECT_EQ(cpu.pc, 0xACAu);
}

TEST_F(QuickBranch, AddqToMemoryWhoseWriteFailsKeepsSrAndSkipsPostincrement) {
  cpu.a[0] = 0xFE0100;  // readable, not writable
  bus.ram[0xFE0100] = 0xFF;
  bus.ram[0xFE0101] = 0xFF;
  EXPECT_EQ(run(0x218), STEP_BUS_ERROR);  // ADDQ.W #1,(A0)+: $FFFF + 1
  EXPECT_EQ(cpu.sr & 0x1F, 0x15);         // SR was written before the write
  EXPECT_EQ(cpu.a[0], 0xFE0100u);         // no postincrement
  EXPECT_EQ(cpu.fault_address, 0xFE0100u);
}

TEST_F(QuickBranch, AddqToMemory) {
  cpu.a[0] = 0xFF0100;
  bus.ram[0xFF0100] = 0x7F;
  bus.ram[0xFF0101] = 0xFF;
  ASSERT_EQ(run(0x218), STEP_EXECUTED);
  EXPECT_EQ(bus.ram[0xFF0100], 0x80);
  EXPECT_EQ(bus.ram[0xFF0101], 0x00);
  EXPECT_EQ(cpu.a[0], 0xFF0102u);
  EXPECT_EQ(cpu.sr & 0x1F, 0x0A);  // N V
  EXPECT_EQ(last_cycles(), 12u);
}

}  // namespace
