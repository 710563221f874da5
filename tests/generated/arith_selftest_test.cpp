// The cartridge routine arith_selftest, assembled into a minimal cartridge
// (arith_selftest_cart.s), translated into a dense step module and run on the
// step CPU over a flat memory until its halt loop: the verdict word must be
// $600D and every register as the caller left it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/cpu/step_test_bus.h"

extern const StepModule arith_cart_module;

namespace {

constexpr uint32_t kDone = 0x220, kFault = 0x230, kResult = 0xFFF050;

TEST(ArithSelftest, CartridgeRoutinePasses) {
  FILE* f = fopen(ARITH_CART_IMAGE, "rb");
  ASSERT_NE(f, nullptr) << ARITH_CART_IMAGE;
  std::vector<uint8_t> image(0x2000);
  size_t n = fread(image.data(), 1, image.size(), f);
  fclose(f);
  ASSERT_EQ(n, image.size());

  StepTestBus bus;
  for (size_t i = 0; i < image.size(); i++) bus.poke8((uint32_t)i, image[i]);
  StepBus table = StepTestBus::table();
  StepCpu cpu;
  m68k_step_init(&cpu, &table, &bus);
  ASSERT_EQ(m68k_step_reset(&cpu), STEP_EXECUTED);
  unsigned steps = 0;
  while (cpu.pc != kDone && cpu.pc != kFault && steps < 100000) {
    bus.log.clear();
    int r = m68k_step_module_execute(&cpu, &arith_cart_module);
    ASSERT_EQ(r, STEP_EXECUTED) << "at $" << std::hex << cpu.pc;
    steps++;
  }
  ASSERT_EQ(cpu.pc, kDone) << "did not reach the halt loop";
  EXPECT_EQ(bus.peek16(kResult), 0x600Du) << "failed step " << (bus.peek16(kResult) & 0xFF) << ", found $"
                                           << std::hex << bus.peek32(kResult + 2);
  EXPECT_EQ(bus.peek32(kResult + 2), 0u);
  const uint32_t d[8] = {0xD0000000, 0xD1111111, 0xD2222222, 0xD3333333,
                         0xD4444444, 0xD5555555, 0xD6666666, 0xD7777777};
  const uint32_t a[7] = {0xA0000000, 0xA1111111, 0xA2222222, 0xA3333333, 0xA4444444, 0xA5555555, 0xA6666666};
  for (int i = 0; i < 8; i++) EXPECT_EQ(cpu.d[i], d[i]) << "D" << i;
  for (int i = 0; i < 7; i++) EXPECT_EQ(cpu.a[i], a[i]) << "A" << i;
  EXPECT_EQ(cpu.a[7], 0x00FFFE00u);
  EXPECT_EQ(cpu.sr, 0x2700u);
}

}  // namespace
