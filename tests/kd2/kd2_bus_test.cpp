// The game-2 step bus on the real memory map: work-RAM round trips through the
// accessors, instruction fetches that leave port state alone, and the
// interrupt acknowledge that clears the core's latch.
#include <gtest/gtest.h>

#include "games/kd2/kd2_internal.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/machine/machine.h"

namespace {

class Kd2Bus : public ::testing::Test {
 protected:
  void SetUp() override { machine_init(); }
  void TearDown() override {
    s_native_full_program = 0;
    s_game_running = 0;
    s_own_vint_latched = 0;
    s_own_hint_latched = 0;
  }
  const StepBus& bus = kd2::bus;
};

TEST_F(Kd2Bus, NoWaitNoDeviceReset) {
  EXPECT_EQ(bus.wait, nullptr);
  EXPECT_EQ(bus.reset_devices, nullptr);
}

TEST_F(Kd2Bus, WorkRamRoundTrips) {
  EXPECT_EQ(bus.write16(nullptr, 0xFF1234, 0xBEEF), 1);
  EXPECT_EQ(g_ram[0x1234], 0xBE);
  EXPECT_EQ(g_ram[0x1235], 0xEF);
  uint16_t w = 0;
  EXPECT_EQ(bus.read16(nullptr, 0xFF1234, &w), 1);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(bus.write8(nullptr, 0xFFFFFF, 0x5A), 1);
  uint8_t b = 0;
  EXPECT_EQ(bus.read8(nullptr, 0xFFFFFF, &b), 1);
  EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(g_ram[0xFFFF], 0x5A);
  EXPECT_EQ(bus.fetch16(nullptr, 0xFF1234, &w), 1);
  EXPECT_EQ(w, 0xBEEF);
  // Addresses are 24 bits.
  EXPECT_EQ(bus.read16(nullptr, 0x7FFF1234, &w), 1);
  EXPECT_EQ(w, 0xBEEF);
}

// A word fetched at the control port must not complete or cancel a
// half-written command; a data read of it (the status) does.
TEST_F(Kd2Bus, FetchOfTheVdpControlPortLeavesItsLatch) {
  m68k_write16(0xC00004, 0x4000);  // first half of a VRAM write command
  ASSERT_EQ(g_machine.vdp.cmd_pending, 1);
  uint16_t w = 0;
  EXPECT_EQ(bus.fetch16(nullptr, 0xC00004, &w), 1);
  EXPECT_EQ(g_machine.vdp.cmd_pending, 1);
  EXPECT_EQ(bus.read16(nullptr, 0xC00004, &w), 1);
  EXPECT_EQ(g_machine.vdp.cmd_pending, 0);
}

TEST_F(Kd2Bus, AcknowledgeClearsTheLatchedLevelAndAsksForTheAutovector) {
  s_game_running = 1;
  s_native_full_program = 1;  // the step main loop owns the interrupts
  g_cpu.sr = 0x2000;
  gvdp_write_control(&g_machine.vdp, 0x8014);  // horizontal interrupt enabled
  glue_own_interrupt(4, &g_machine.vdp);
  glue_own_interrupt(6, &g_machine.vdp);
  ASSERT_EQ(genesis_native_pending_interrupt(), 6);
  EXPECT_EQ(bus.ack_interrupt(nullptr, 6), 256);
  EXPECT_EQ(s_own_vint_latched, 0u);
  ASSERT_EQ(genesis_native_pending_interrupt(), 4);
  EXPECT_EQ(bus.ack_interrupt(nullptr, 4), 256);
  EXPECT_EQ(s_own_hint_latched, 0u);
  EXPECT_EQ(genesis_native_pending_interrupt(), 0);
}

}  // namespace
