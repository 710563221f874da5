// The synthetic cartridge's step module: consistent, found only at even
// covered addresses, illegal rows for the words the 68000 does not define, and
// its start-up code runs from reset to its closing loop with the right state
// and cycles.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "runtime/cpu/step_cpu.h"

extern const StepModule cartstep_module;

namespace {

// The 24-bit address space the tests run in: ROM from 0 up to its size and 64 KiB of RAM at
// $FF0000. at() answers null in between, which the callbacks turn into 0.
struct CartBus {
  std::vector<uint8_t> rom;
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);
  uint8_t* at(uint32_t a) {
    a &= 0xFFFFFF;
    if (a < rom.size()) return &rom[a];
    if (a >= 0xFF0000) return &ram[a - 0xFF0000];
    return nullptr;
  }
};

int rd8(void* u, uint32_t a, uint8_t* out) {
  uint8_t* p = static_cast<CartBus*>(u)->at(a);
  if (!p) return 0;
  *out = *p;
  return 1;
}
// Big-endian as on the 68000: $12 at a and $34 at a + 1 read as $1234. Both bytes must be mapped,
// or out stays untouched.
int rd16(void* u, uint32_t a, uint16_t* out) {
  CartBus* b = static_cast<CartBus*>(u);
  uint8_t* hi = b->at(a);
  uint8_t* lo = b->at(a + 1);
  if (!hi || !lo) return 0;
  *out = (uint16_t)((*hi << 8) | *lo);
  return 1;
}
int wr8(void* u, uint32_t a, uint8_t v) {
  uint8_t* p = static_cast<CartBus*>(u)->at(a);
  // at() resolves ROM addresses too, so the range check is what refuses writes below $FF0000.
  if (!p || a < 0xFF0000) return 0;
  *p = v;
  return 1;
}
int wr16(void* u, uint32_t a, uint16_t v) {
  return wr8(u, a, (uint8_t)(v >> 8)) == 1 && wr8(u, a + 1, (uint8_t)v) == 1 ? 1 : 0;
}
const StepBus kBus = {.read8 = rd8, .read16 = rd16, .write8 = wr8, .write16 = wr16, .fetch16 = rd16,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = nullptr,
                      .read32 = nullptr, .write32 = nullptr};

class Cart : public ::testing::Test {
 protected:
  void SetUp() override {
    FILE* f = fopen(VASK_CART_IMAGE, "rb");
    ASSERT_NE(f, nullptr) << VASK_CART_IMAGE;
    bus.rom.resize(0x2000);
    // A short image fails here, and a fatal failure in SetUp makes googletest skip the test body,
    // so no test runs on a partly filled ROM.
    ASSERT_EQ(fread(bus.rom.data(), 1, bus.rom.size(), f), bus.rom.size());
    fclose(f);
    m68k_step_init(&cpu, &kBus, &bus);
  }
  const StepOperation* row_at(uint32_t pc) {
    for (uint64_t i = 0; i < cartstep_module.row_count; i++)
      if (cartstep_module.rows[i].pc == pc) return &cartstep_module.rows[i];
    return nullptr;
  }
  CartBus bus;
  StepCpu cpu;
};

TEST_F(Cart, ModuleIsValidAndDense) {
  EXPECT_EQ(m68k_step_module_valid(&cartstep_module), 1);
  EXPECT_STREQ(cartstep_module.name, "cartstep");
  EXPECT_EQ(cartstep_module.code_base, 0u);
  EXPECT_EQ(cartstep_module.code_size, 0x2000u);
  // One row per even address after the first $200 bytes: $1E00 / 2 = 3,840 rows, the last at
  // $1FFE.
  ASSERT_EQ(cartstep_module.row_count, (0x2000u - 0x200u) / 2);
  for (uint64_t i = 0; i < cartstep_module.row_count; i++)
    ASSERT_EQ(cartstep_module.rows[i].pc, 0x200u + 2 * i);
}

TEST_F(Cart, OddAndUncoveredAddressesHaveNoRow) {
  // In turn: odd, just below the first row, just past the last, zero, and RAM. A refused step must
  // leave pc and the instruction count alone.
  for (uint32_t pc : {0x201u, 0x1FEu, 0x2000u, 0x000u, 0xFF0000u}) {
    cpu.pc = pc;
    EXPECT_EQ(m68k_step_module_execute(&cpu, &cartstep_module), STEP_NOT_HANDLED) << std::hex << pc;
    EXPECT_EQ(cpu.pc, pc);
    EXPECT_EQ(cpu.instructions, 0u);
  }
}

TEST_F(Cart, UndefinedWordsGiveIllegalRows) {
  // The data table after the code: words the 68000 does not define, and two
  // branch forms.
  uint32_t table = 0;
  // Finds the table by its first three bytes rather than a fixed address. The search starts at
  // $200, which leaves 0 free to mean not found.
  for (uint32_t a = 0x200; a + 16 <= 0x2000; a += 2)
    if (bus.rom[a] == 0x35 && bus.rom[a + 1] == 0xC0 && bus.rom[a + 2] == 0x3D) table = a;
  ASSERT_NE(table, 0u);
  for (int i = 0; i < 6; i++) {
    const StepOperation* r = row_at(table + 2 * i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->step, m68k_step_illegal) << i;
    EXPECT_EQ(r->word_count, 1) << i;
    EXPECT_EQ(r->cycles, 34u) << i;
  }
  const StepOperation* bra = row_at(table + 12);  // $60FF: one word, displacement -1
  ASSERT_NE(bra, nullptr);
  EXPECT_EQ(bra->word_count, 1);
  EXPECT_NE(bra->step, m68k_step_illegal);
  cpu.pc = table + 12;
  ASSERT_EQ(m68k_step_execute(&cpu, bra), STEP_EXECUTED);
  // The displacement counts from the word after the opcode, so -1 lands on the odd address table +
  // 13; the branch itself still reports STEP_EXECUTED.
  EXPECT_EQ(cpu.pc, table + 12 + 2 - 1);
  const StepOperation* beq = row_at(table + 14);  // $6700 $0000: two words
  ASSERT_NE(beq, nullptr);
  EXPECT_EQ(beq->word_count, 2);
}

TEST_F(Cart, ShortBranchRowCountsTakenBodyReportsNotTaken) {
  const StepOperation* beq = row_at(0x20E);
  ASSERT_NE(beq, nullptr);
  ASSERT_EQ(beq->words[0] & 0xFF00, 0x6700);
  EXPECT_EQ(beq->cycles, 10u);
  // $2704 sets Z (bit 2), so BEQ is taken: 10 cycles, target $210 plus the low opcode byte. $2700
  // leaves it clear: 8 cycles and on to $210.
  for (uint16_t sr : {0x2700, 0x2704}) {
    m68k_step_init(&cpu, &kBus, &bus);
    cpu.sr = sr;
    cpu.pc = 0x20E;
    ASSERT_EQ(m68k_step_execute(&cpu, beq), STEP_EXECUTED);
    EXPECT_EQ(cpu.cycles, sr & 4 ? 10u : 8u);
    EXPECT_EQ(cpu.pc, sr & 4 ? 0x20Eu + 2 + (beq->words[0] & 0xFF) : 0x210u);
  }
}

TEST_F(Cart, RunsFromResetToItsClosingLoop) {
  ASSERT_EQ(m68k_step_reset(&cpu), STEP_EXECUTED);
  ASSERT_EQ(cpu.pc, 0x200u);
  uint32_t last = 0xFFFFFFFF;
  int steps = 0;
  // A branch to itself leaves pc equal to last, which ends the loop after that branch has run once
  // and added its 10 cycles to the total of 182. The cap of 200 steps keeps a program that never
  // settles from hanging the test.
  while (cpu.pc != last && steps < 200) {
    last = cpu.pc;
    ASSERT_EQ(m68k_step_module_execute(&cpu, &cartstep_module), STEP_EXECUTED) << std::hex << cpu.pc;
    steps++;
  }
  // Every instruction up to the first pass of the closing BRA.S to itself.
  EXPECT_EQ(cpu.cycles, 8u + 6 * 4 + 5 * 10 + 14 + 8 + 6 + 4 + 8 + 18 + 4 + 10 + 8 + 10 + 10);
  EXPECT_EQ(cpu.d[0], 18u);
  EXPECT_EQ(cpu.d[1], 0xFFFFu);
  EXPECT_EQ(cpu.d[2], 0xFFFFFFFFu);
  EXPECT_EQ(cpu.d[3], 0xFFu);
  EXPECT_EQ(cpu.d[4], 0x00u);
  EXPECT_EQ(cpu.d[5], 2u);
  EXPECT_EQ(cpu.a[0], 1u);
  // The return address is still on the stack at the end, four bytes below $FFFE00.
  EXPECT_EQ(cpu.a[7], 0xFFFE00u - 4);
  // BSR pushed the address of the instruction after it.
  const uint8_t* ret = &bus.ram[0xFE00 - 4];
  EXPECT_EQ((uint32_t)(ret[0] << 24 | ret[1] << 16 | ret[2] << 8 | ret[3]), 0x212u);
}

}  // namespace
