// The sound CPU's memory map over fakes of the 68000 bus, the YM2612 timer
// side, the machine's stamps and the chip-write queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/machine/genesis_bus.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/z80.h"
#include "runtime/sound/audio_event.h"

// ---- fakes of the neighbours ----

uint32_t g_snd_frame = 0;
uint32_t g_snd_pcz = 0;

namespace {

// One log shared by the fakes, so a test can check the order between neighbours as well as the
// arguments. For 'y' and 'q', a is the port; t runs on across frames for 't' and 'y', but is the
// stamp within the frame for 'q'.
struct Call {
  char what;  // 'r' read16, 'w' write8, 't' timer update, 'y' YM side effect, 'q' queue
  uint32_t a;
  uint32_t v;
  uint64_t t;
};
std::vector<Call> g_calls;
uint32_t g_stamp = 0;
uint32_t g_pc = 0;
uint32_t g_sram_from = 1, g_sram_to = 0;  // answers nothing by default

}  // namespace

// The two bytes differ so that a test can tell which half of the word a one-byte Z80 read picked.
uint32_t gbus_read16(GenesisBus*, uint32_t address) {
  g_calls.push_back({'r', address, 0, 0});
  return 0xA1B2;
}
void gbus_write8(GenesisBus*, uint32_t address, uint8_t value) {
  g_calls.push_back({'w', address, value, 0});
}
int gbus_sram_answers(const GenesisBus*, uint32_t address) {
  return address >= g_sram_from && address <= g_sram_to;
}
// Status becomes 0x03 only here, so a read that fetched it before this call would return the 0
// left by SetUp.
void ym_timer_update(GenesisBus* bus, uint64_t t) {
  g_calls.push_back({'t', 0, 0, t});
  bus->ym_status = 0x03;
}
// Even ports latch a register address, with port >> 1 choosing the part: port 2 fills ym_addr[1].
// The tests need the latch kept, because a data write queues it again first.
void ym_write_side_effect(GenesisBus* bus, int port, uint8_t value, uint64_t t) {
  g_calls.push_back({'y', uint32_t(port), value, t});
  if (!(port & 1)) bus->ym_addr[port >> 1] = value;
}
void audio_event_push(uint32_t stamp, uint8_t port, uint8_t value) {
  g_calls.push_back({'q', port, value, stamp});
}
uint32_t machine_z80_stamp(void) { return g_stamp; }
uint32_t machine_z80_pc(void) { return g_pc; }

namespace {

class Z80Bus : public testing::Test {
 protected:
  // The fakes' globals outlive a test, so they return to their defaults together with the bus.
  void SetUp() override {
    bus_ = std::make_unique<GenesisBus>();
    std::memset(bus_.get(), 0, sizeof(GenesisBus));
    g_calls.clear();
    g_snd_frame = 0;
    g_snd_pcz = 0;
    g_stamp = 0;
    g_pc = 0;
    g_sram_from = 1;
    g_sram_to = 0;
  }
  GenesisBus* bus() { return bus_.get(); }
  std::unique_ptr<GenesisBus> bus_;
};

TEST_F(Z80Bus, RamIsMirroredBelow4000) {
  // The 8 KB of RAM appears twice below 0x4000: 0x2010 & 0x1FFF = 0x10.
  gbus_z80_write(bus(), 0x2010, 0x5A);
  EXPECT_EQ(bus()->z80_ram[0x10], 0x5A);
  EXPECT_EQ(gbus_z80_read(bus(), 0x0010), 0x5A);
  EXPECT_EQ(gbus_z80_read(bus(), 0x3FFF), bus()->z80_ram[0x1FFF]);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Z80Bus, DataPortWriteQueuesLatchThenData) {
  g_snd_frame = 2;
  g_stamp = 1500;
  g_pc = 0x0123;
  gbus_z80_write(bus(), 0x4000, 0x2B);  // part-1 address
  gbus_z80_write(bus(), 0x4001, 0x80);  // part-1 data
  ASSERT_EQ(g_calls.size(), 5u);
  // The YM side gets frames x 896040 plus the stamp, here 1792080 + 1500 = 1793580, while the
  // queue gets the bare 1500.
  uint64_t now = 2ull * 896040 + 1500;
  EXPECT_EQ(g_calls[0].what, 'y');
  EXPECT_EQ(g_calls[0].t, now);
  EXPECT_EQ(g_calls[1].what, 'q');
  EXPECT_EQ(g_calls[1].a, 0u);
  EXPECT_EQ(g_calls[1].v, 0x2Bu);
  EXPECT_EQ(g_calls[2].what, 'y');
  EXPECT_EQ(g_calls[2].a, 1u);
  // The data write carries its register address, both with the same stamp.
  EXPECT_EQ(g_calls[3].what, 'q');
  EXPECT_EQ(g_calls[3].a, 0u);
  EXPECT_EQ(g_calls[3].v, 0x2Bu);
  EXPECT_EQ(g_calls[3].t, 1500u);
  EXPECT_EQ(g_calls[4].what, 'q');
  EXPECT_EQ(g_calls[4].a, 1u);
  EXPECT_EQ(g_calls[4].v, 0x80u);
  EXPECT_EQ(g_calls[4].t, 1500u);
  EXPECT_EQ(g_snd_pcz, 0x0123u);
}

TEST_F(Z80Bus, YmPortsByLowTwoBitsAcrossTheArea) {
  bus()->ym_addr[1] = 0xB4;
  // 0x5FFF & 3 = 3, so the latch entry goes to port 2 with the preset 0xB4 and the data to port 3.
  gbus_z80_write(bus(), 0x5FFF, 0x11);  // part-2 data at the top of the area
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[1].a, 2u);
  EXPECT_EQ(g_calls[1].v, 0xB4u);
  EXPECT_EQ(g_calls[2].a, 3u);
  EXPECT_EQ(g_calls[2].v, 0x11u);
  g_calls.clear();
  gbus_z80_write(bus(), 0x4006, 0x22);  // part-2 address
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].what, 'q');
  EXPECT_EQ(g_calls[1].a, 2u);
}

TEST_F(Z80Bus, YmReadUpdatesTimersFirst) {
  g_snd_frame = 1;
  g_stamp = 42;
  EXPECT_EQ(gbus_z80_read(bus(), 0x4000), 0x03);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].t, 896040u + 42u);
  EXPECT_EQ(gbus_z80_read(bus(), 0x5ABC), 0x03);
}

TEST_F(Z80Bus, PsgAndUnmappedArea) {
  g_pc = 0x77;
  g_stamp = 900;
  gbus_z80_write(bus(), 0x7F11, 0x9F);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].what, 'q');
  EXPECT_EQ(g_calls[0].a, 4u);
  EXPECT_EQ(g_calls[0].v, 0x9Fu);
  EXPECT_EQ(g_calls[0].t, 900u);
  EXPECT_EQ(g_snd_pcz, 0x77u);
  g_calls.clear();
  // The addresses on both sides of 0x7F11 queue nothing, and 0x6100 must not act as the bank
  // register: a shifted-in 1 would show in bank.
  for (uint16_t a : {0x6100, 0x7F10, 0x7F12, 0x7FFF}) gbus_z80_write(bus(), a, 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(bus()->bank, 0u);
  for (uint16_t a : {0x6000, 0x60FF, 0x7F11, 0x7FFF}) EXPECT_EQ(gbus_z80_read(bus(), a), 0xFF);
}

TEST_F(Z80Bus, NineBankWritesThenAWindowRead) {
  // Nine ones fill the nine bits of bank, and 0x1FF << 15 = 0xFF8000. Both byte reads below ask
  // for the same even word address.
  for (int k = 0; k < 9; ++k) gbus_z80_write(bus(), 0x6000, 0x01);
  EXPECT_EQ(bus()->bank, 0x1FFu);
  EXPECT_EQ(gbus_z80_read(bus(), 0x8000), 0xA1);  // high byte of the word
  EXPECT_EQ(gbus_z80_read(bus(), 0x8001), 0xB2);  // low byte
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].a, 0xFF8000u);
  EXPECT_EQ(g_calls[1].a, 0xFF8000u);
}

TEST_F(Z80Bus, BankShiftsInLeastSignificantBitFirst) {
  // Bank for 68000 address $A10000 = 0x142: bits 0..8 written in order.
  uint32_t want = 0xA10000 >> 15;
  // Each write moves the earlier bits down one place, so the first ends in bit 0 after nine
  // writes. For 0x142 the order is 0,1,0,0,0,0,1,0,1.
  for (int k = 0; k < 9; ++k) gbus_z80_write(bus(), 0x60A0, uint8_t((want >> k) & 1));
  EXPECT_EQ(bus()->bank, want);
  // The low 15 bits of the address join the bank: 0xA10000 | 0x0003. The write goes out as a byte,
  // with its odd address kept.
  gbus_z80_write(bus(), 0x8003, 0x40);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].what, 'w');
  EXPECT_EQ(g_calls[0].a, 0xA10003u);
  EXPECT_EQ(g_calls[0].v, 0x40u);
}

TEST_F(Z80Bus, WindowReachesZ80RamAndSramDirectly) {
  // Bank 0x140 makes 0x8123 point at 0xA00123, the Z80's own RAM, answered without a word read on
  // the 68000 bus.
  bus()->bank = 0xA00000 >> 15;
  bus()->z80_ram[0x0123] = 0x77;
  EXPECT_EQ(gbus_z80_read(bus(), 0x8123), 0x77);
  bus()->bank = 0x200000 >> 15;
  // The SRAM index is the distance from sram_start: 0x200005 - 0x200000 = 5.
  bus()->sram_start = 0x200000;
  bus()->sram[5] = 0x66;
  g_sram_from = 0x200000;
  g_sram_to = 0x203FFF;
  EXPECT_EQ(gbus_z80_read(bus(), 0x8005), 0x66);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
