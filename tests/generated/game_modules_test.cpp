// The games' step modules, when the build was configured with images: each is
// consistent, has the rows its span rules give, and is found only at even
// covered addresses. The fixed work-RAM return row runs an RTS.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "runtime/generated/step_modules.h"

namespace {

// Returns 0 when the file can't be opened or holds fewer than size bytes, so a bad image shows up
// as a CRC mismatch in check. Bytes past size are not read and don't count.
[[maybe_unused]] uint32_t file_crc(const char* path, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  size_t n = fread(bytes.data(), 1, size, f);
  fclose(f);
  if (n != size) return 0;
  return (uint32_t)crc32(0L, bytes.data(), size);
}

// The CPU gets no bus, since a lookup that finds no row has nothing to read or write.
[[maybe_unused]] void expect_no_row(const StepModule& m, uint32_t pc) {
  StepCpu cpu;
  m68k_step_init(&cpu, nullptr, nullptr);
  cpu.pc = pc;
  EXPECT_EQ(m68k_step_module_execute(&cpu, &m), STEP_NOT_HANDLED) << m.name << " " << std::hex << pc;
}

// Equal min_rows and max_rows pin the exact row count; a range serves modules whose count depends
// on the image.
struct Expect {
  const StepModule* module;
  const char* name;
  uint32_t base, size;
  uint64_t min_rows, max_rows;
  const char* image;
};

// An ASSERT in the row loop leaves only this function; the calling test still goes on to its own
// row checks.
[[maybe_unused]] void check(const Expect& e) {
  const StepModule& m = *e.module;
  EXPECT_EQ(m68k_step_module_valid(&m), 1) << e.name;
  EXPECT_STREQ(m.name, e.name);
  EXPECT_EQ(m.code_base, e.base);
  EXPECT_EQ(m.code_size, e.size);
  EXPECT_GE(m.row_count, e.min_rows) << e.name;
  EXPECT_LE(m.row_count, e.max_rows) << e.name;
  EXPECT_EQ(m.rom_crc, file_crc(e.image, e.size)) << e.name;
  for (uint64_t i = 0; i < m.row_count; i++) {
    const StepOperation& r = m.rows[i];
    if (r.step == m68k_step_illegal) {
      ASSERT_EQ(r.word_count, 1) << std::hex << r.pc;
      ASSERT_EQ(r.cycles, 34u) << std::hex << r.pc;
    }
  }
  // Each base is even, so this address is odd; the next one is the first past the covered range,
  // e.g. 0xFFE294 + 0xD46 = 0xFFEFDA.
  expect_no_row(m, e.base + 0x201);
  expect_no_row(m, e.base + e.size);
}

#ifdef VASK_KD2_IMAGE
// One row at 0 plus one per even address from 0x200 up to 0x62000: 1 + 0x61E00 / 2 = 200449.
// 0x62000 lies inside code_size but must still have no row.
TEST(GameModules, Kd2Step) {
  check({&kd2step_module, "kd2step", 0, 0x280000, 200449, 200449, VASK_KD2_IMAGE});
  EXPECT_EQ(kd2step_module.rows[0].pc, 0u);
  EXPECT_EQ(kd2step_module.rows[1].pc, 0x200u);
  EXPECT_EQ(kd2step_module.rows[kd2step_module.row_count - 1].pc, 0x61FFEu);
  expect_no_row(kd2step_module, 0x062000);
  expect_no_row(kd2step_module, 0x000201);
}
#endif

#ifdef VASK_KD2_OVERLAY_IMAGE
// 0xD46 / 2 = 1699, a row for every word of the range, the last at 0xFFEFD8.
TEST(GameModules, Kd2Overlay) {
  check({&kd2overlay_module, "kd2overlay", 0xFFE294, 0xD46, 1699, 1699, VASK_KD2_OVERLAY_IMAGE});
  EXPECT_EQ(kd2overlay_module.rows[kd2overlay_module.row_count - 1].pc, 0xFFEFD8u);
}
#endif

#ifdef VASK_KD1_IMAGE
TEST(GameModules, Kd1Step) {
  // Dense to $030000, then forward runs up to $03518C.
  check({&kd1step_module, "kd1step", 0, 0x100000, 98048, 98048 + (0x3518C - 0x30000) / 2, VASK_KD1_IMAGE});
  EXPECT_EQ(kd1step_module.rows[0].pc, 0x200u);
  // The dense part holds (0x30000 - 0x200) / 2 = 98048 rows, so index 97 short of nothing: 98047
  // is its last.
  EXPECT_EQ(kd1step_module.rows[98047].pc, 0x2FFFEu);
  // The minimum count has no row beyond the dense part, so index 98048 may not exist.
  if (kd1step_module.row_count > 98048) {
    EXPECT_EQ(kd1step_module.rows[98048].pc, 0x30000u);
  }
}
#endif

#ifdef VASK_KD1_JP_IMAGE
TEST(GameModules, Kd1Jp) {
  check({&kd1jp_module, "kd1jp", 0, 0x100000, 0, 98048 + (0x3518C - 0x30000) / 2, VASK_KD1_JP_IMAGE});
  // Every row stands where the main module has a row with other words.
  size_t j = 0;
  // j only moves forward across rows, which relies on both tables ascending by pc.
  for (uint64_t i = 0; i < kd1jp_module.row_count; i++) {
    const StepOperation& r = kd1jp_module.rows[i];
    while (j < kd1step_module.row_count && kd1step_module.rows[j].pc < r.pc) j++;
    ASSERT_LT(j, kd1step_module.row_count);
    const StepOperation& main = kd1step_module.rows[j];
    ASSERT_EQ(main.pc, r.pc);
    bool same = main.word_count == r.word_count;
    // Words are compared only when the counts agree, so w stays within both rows.
    for (int w = 0; same && w < r.word_count; w++) same = main.words[w] == r.words[w];
    EXPECT_FALSE(same) << std::hex << r.pc;
  }
}
#endif

uint8_t g_ram[0x10000];
// Reads big-endian words from work RAM and returns 0 for addresses below it.
int ram_read16(void*, uint32_t a, uint16_t* out) {
  if (a < 0xFF0000) return 0;
  *out = (uint16_t)(g_ram[a - 0xFF0000] << 8 | g_ram[a - 0xFF0000 + 1]);
  return 1;
}

TEST(GameModules, RamReturnRowPopsTheReturnAddress) {
  EXPECT_EQ(vask_kd2_ram_return.pc, 0xFF0070u);
  EXPECT_EQ(vask_kd2_ram_return.word_count, 1);
  EXPECT_EQ(vask_kd2_ram_return.words[0], 0x4E75);
  EXPECT_EQ(vask_kd2_ram_return.cycles, 16u);
  EXPECT_EQ(vask_kd2_ram_return.step, ram_return);
  g_ram[0x70] = 0x4E;
  g_ram[0x71] = 0x75;
  const uint8_t ret[4] = {0xAB, 0x01, 0x23, 0x46};  // a non-zero top byte is masked off
  for (int i = 0; i < 4; i++) g_ram[0xFF00 + i] = ret[i];
  // RTS only fetches and pops, so the write callbacks can stay null.
  StepBus bus = {.read8 = nullptr, .read16 = ram_read16, .write8 = nullptr, .write16 = nullptr, .fetch16 = ram_read16,
                 .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = nullptr,
                 .read32 = nullptr, .write32 = nullptr};
  StepCpu cpu;
  m68k_step_init(&cpu, &bus, nullptr);
  cpu.sr = 0x2700;
  // This is g_ram index 0xFF00, where the return address was stored; popping the long moves A7 up
  // by 4.
  cpu.a[7] = 0xFFFF00;
  cpu.pc = 0xFF0070;
  ASSERT_EQ(m68k_step_execute(&cpu, &vask_kd2_ram_return), STEP_EXECUTED);
  EXPECT_EQ(cpu.pc, 0x012346u);
  EXPECT_EQ(cpu.a[7], 0xFFFF04u);
  EXPECT_EQ(cpu.cycles, 16u);
}

}  // namespace
