// The Z80 inside the machine: a program in sound RAM writing the YM2612
// every 13 T-states, run by the frame loop, gets the stamps of the time base
// (15 master cycles per T-state, slices of 228 with carry), each data write
// queued behind its register address.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/machine/machine.h"
#include "runtime/sound/audio_event.h"
#include "runtime/state/chip_trace.h"
#include "tests/machine/fake_guest.h"

// Rows are not part of this test: the renderer evaluates nothing.
struct GvdpCapturedRow;
int gvdp_render_scanline(GenesisVdp*, int, uint8_t*) { return 0; }
int gvdp_capture_presented_scanline(GenesisVdp*, int, GvdpCapturedRow*) { return 0; }
int gvdp_compose_captured(const GvdpCapturedRow*, uint8_t*) { return 0; }
void gvdp_evaluate_scanline(GenesisVdp*, int) {}
int gvdp_active_width(const GenesisVdp*) { return 320; }
const uint32_t* gvdp_host_palette(void) { return nullptr; }
int gvdp_ext_active(void) { return 0; }
uint16_t gvdp_ext_color(int, int, int) { return 0; }

namespace {

std::vector<AudioEvent> drain() {
  std::vector<AudioEvent> out;
  AudioEvent e;
  while (audio_event_pop(&e)) out.push_back(e);
  return out;
}

TEST(Z80InMachine, YmWritesEveryThirteenCyclesGetTheTimeBaseStamps) {
  fake_guest_reset();
  audio_event_queue_reset();
  GenesisBus* bus = machine_init();

  // LD A,$2A (7); LD ($4000),A (13): part-1 address $2A; then n x LD ($4001),A
  // (13 each): DAC data; then JR $.
  const int n = 400;
  std::vector<uint8_t> code = {0x3E, 0x2A, 0x32, 0x00, 0x40};
  for (int k = 0; k < n; ++k) code.insert(code.end(), {0x32, 0x01, 0x40});
  code.insert(code.end(), {0x18, 0xFE});
  std::memcpy(bus->z80_ram, code.data(), code.size());
  bus->reset_released = 1;

  machine_run_frame_ex(nullptr, nullptr, nullptr);
  std::vector<AudioEvent> ev = drain();
  ASSERT_EQ(ev.size(), 1u + 2u * n);

  EXPECT_EQ(ev[0].stamp, 15u * 7u);
  EXPECT_EQ(ev[0].port, 0);
  EXPECT_EQ(ev[0].value, 0x2A);
  for (int k = 0; k < n; ++k) {
    // The write instruction starting at T = 20 + 13 k lies in line (T / 228) at
    // T mod 228 into it: stamp = line x 3420 + 15 x (T mod 228) = 15 x T.
    uint32_t t = 20u + 13u * uint32_t(k);
    uint32_t stamp = (t / 228u) * 3420u + 15u * (t % 228u);
    const AudioEvent& latch = ev[1 + 2 * k];
    const AudioEvent& data = ev[2 + 2 * k];
    ASSERT_EQ(latch.stamp, stamp) << k;
    ASSERT_EQ(latch.port, 0) << k;
    ASSERT_EQ(latch.value, 0x2A) << k;
    ASSERT_EQ(data.stamp, stamp) << k;
    ASSERT_EQ(data.port, 1) << k;
    ASSERT_EQ(data.value, 0x2A) << k;
  }
  EXPECT_EQ(g_snd_pcz, 5u + 3u * (n - 1) + 3u) << "PC of the last writer, after its fetch";
}

// The machine's read callback takes Z80 RAM (and its mirror below $4000) on a
// short way of its own: over a seeded random stream of addresses and RAM
// contents it answers what the bus decode answers, everywhere below the bank
// window ($8000).
TEST(Z80InMachine, ReadCallbackMatchesTheBusDecode) {
  fake_guest_reset();
  audio_event_queue_reset();
  GenesisBus* bus = machine_init();
  std::mt19937 rng(0x5EED80u);
  for (uint8_t& b : bus->z80_ram) b = uint8_t(rng());
  Z80Cpu* z80 = &g_machine.z80;
  int fast = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint16_t address = uint16_t(rng() & 0x7FFF);
    if (i % 97 == 0) bus->z80_ram[rng() & 0x1FFF] = uint8_t(rng());
    const uint8_t via_callback = z80->read(z80->user, address);
    ASSERT_EQ(via_callback, gbus_z80_read(bus, address)) << "address $" << std::hex << address;
    fast += address < 0x4000;
  }
  EXPECT_GT(fast, 5000);
  EXPECT_LT(fast, 15000);
}

}  // namespace
