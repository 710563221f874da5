// The Z80 inside the machine: a program in sound RAM writing the YM2612
// every 13 T-states, run by the frame loop, gets the stamps of the time base
// (15 master cycles per T-state, slices of 228 with carry), each data write
// queued behind its register address.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "runtime/machine/genesis_bus.h"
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

// A seeded random stream of sound-driver-like programs (timer set-ups, polls
// of the YM2612 status and of a mailbox in every form the frame loop counts
// in closed form, a jump to itself, an interrupt handler that bumps the
// mailbox), with the 68000 side writing the mailbox and the timer control,
// requesting the bus and resetting the Z80 between slices: the machine block
// and the queued sound writes after every frame are the same whether idle
// iterations are counted or run one by one.
struct Program {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x2000, 0);
  uint32_t at = 0;
  void put(std::initializer_list<uint8_t> b) {
    for (uint8_t v : b) bytes[at++] = v;
  }
};

std::vector<uint8_t> idle_program(std::mt19937& rng) {
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  Program p;
  p.put({0xF3, 0x31, 0x00, 0x1F, 0xED, 0x56, 0xC3, 0x00, 0x01});  // di; ld sp; im 1; jp $0100
  p.at = 0x38;  // push af; ld a,($1FFD); inc a; ld ($1FFD),a; pop af; ei; reti
  p.put({0xF5, 0x3A, 0xFD, 0x1F, 0x3C, 0x32, 0xFD, 0x1F, 0xF1, 0xFB, 0xED, 0x4D});
  p.at = 0x100;
  p.put({0xFD, 0x21, 0x00, 0x40, 0xDD, 0x21, 0xF0, 0x3F});  // ld iy,$4000; ld ix,$3FF0
  p.put({uint8_t(pick(2) ? 0xFB : 0xF3)});                  // ei or di
  const uint32_t loop = p.at;
  for (int block = 0; block < 6; ++block) {
    auto ym = [&](uint8_t reg, uint8_t v) { p.put({0xFD, 0x36, 0x00, reg, 0xFD, 0x36, 0x01, v}); };
    switch (pick(5)) {
      case 0:
      case 1: {  // timers, then a status poll
        ym(0x24, uint8_t(0xF0 | pick(16)));
        ym(0x25, uint8_t(pick(4)));
        ym(0x26, uint8_t(0xF0 | pick(16)));
        ym(0x27, uint8_t(pick(8) == 0 ? rng() : 0x30 | (pick(16) | 0x05)));
        const uint32_t head = p.at;
        switch (pick(3)) {
          case 0: p.put({0x3A, 0x00, uint8_t(0x40 + pick(0x20))}); break;
          case 1: p.put({0xFD, 0x7E, uint8_t(pick(4))}); break;
          default: p.put({0xDD, 0x7E, 0x10}); break;
        }
        switch (pick(5)) {
          case 0: p.put({0xE6, uint8_t(1 + pick(3))}); break;
          case 1: p.put({0xCB, uint8_t(0x47 | pick(2) << 3)}); break;
          case 2: p.put({0xA7}); break;
          case 3: p.put({0xB7}); break;
          default: p.put({0xFE, 0x00}); break;
        }
        const uint8_t jr = pick(10) == 0 ? 0x20 : 0x28;
        p.put({jr, uint8_t(int(head) - int(p.at + 2))});
        break;
      }
      case 2: {  // the mailbox: wait for it, then clear it
        const uint32_t head = p.at;
        p.put({0x3A, 0xFD, 0x1F, uint8_t(pick(2) ? 0xB7 : 0xA7), 0x28, uint8_t(int(head) - int(p.at + 6))});
        p.put({0xAF, 0x32, 0xFD, 0x1F});
        break;
      }
      case 3:  // a register write and some work
        p.put({0x21, 0x00, 0x1E, 0x34, 0x7E, 0xFD, 0x36, 0x00, 0xA0, 0xFD, 0x77, 0x01});
        for (uint32_t k = pick(4); k > 0; --k) p.put({0x00});
        break;
      default:
        ym(0x27, uint8_t(0x3F));  // clear both flags, both timers on
        break;
    }
  }
  if (pick(4) == 0)
    p.put({0x18, 0xFE});  // jr $
  else
    p.put({0xC3, uint8_t(loop), uint8_t(loop >> 8)});
  return p.bytes;
}

std::mt19937 s_guest_rng;

// The 68000's events between slices.
void guest_events(uint32_t) {
  GenesisBus* bus = &g_machine.bus_io;
  switch (s_guest_rng() % 64) {
    case 0: gbus_write8(bus, 0xA01FFD, uint8_t(s_guest_rng())); break;
    case 1: gbus_write16(bus, 0xA11100, bus->busreq ? 0x000 : 0x100); break;
    case 2:
      if (s_guest_rng() % 4 == 0) {
        gbus_write16(bus, 0xA11200, 0x000);
        gbus_write16(bus, 0xA11200, 0x100);
      }
      break;
    case 3:
      gbus_write8(bus, 0xA04000, 0x27);
      gbus_write8(bus, 0xA04001, uint8_t(s_guest_rng()));
      break;
    default: break;
  }
}

struct Trace {
  std::vector<std::vector<uint8_t>> machine;
  std::vector<AudioEvent> events;
};

Trace run_idle_program(const std::vector<uint8_t>& program, uint32_t seed, bool counted, int frames) {
  fake_guest_reset();
  audio_event_queue_reset();
  GenesisBus* bus = machine_init();
  std::memcpy(bus->z80_ram, program.data(), program.size());
  bus->reset_released = 1;
  g_fake.chunk = guest_events;
  s_guest_rng.seed(seed);
  g_machine_z80_idle_skip = counted;
  Trace t;
  for (int f = 0; f < frames; ++f) {
    machine_run_frame_ex(nullptr, nullptr, nullptr);
    const uint8_t* m = reinterpret_cast<const uint8_t*>(&g_machine);
    t.machine.emplace_back(m, m + sizeof g_machine);
    for (const AudioEvent& e : drain()) t.events.push_back(e);
  }
  g_machine_z80_idle_skip = true;
  g_fake.chunk = nullptr;
  return t;
}

TEST(Z80InMachine, IdleIterationsCountedAsIfEachRan) {
  std::mt19937 rng(0x1D1E5EEDu);
  const uint64_t counted_before = g_machine_z80_idle_counted;
  for (int program = 0; program < 24; ++program) {
    const std::vector<uint8_t> code = idle_program(rng);
    const uint32_t seed = uint32_t(rng());
    const Trace plain = run_idle_program(code, seed, false, 20);
    const Trace counted = run_idle_program(code, seed, true, 20);
    for (size_t f = 0; f < plain.machine.size(); ++f)
      ASSERT_TRUE(plain.machine[f] == counted.machine[f]) << "program " << program << " frame " << f;
    ASSERT_EQ(plain.events.size(), counted.events.size()) << program;
    for (size_t i = 0; i < plain.events.size(); ++i) {
      ASSERT_EQ(plain.events[i].stamp, counted.events[i].stamp) << program << " " << i;
      ASSERT_EQ(plain.events[i].port, counted.events[i].port) << program << " " << i;
      ASSERT_EQ(plain.events[i].value, counted.events[i].value) << program << " " << i;
    }
  }
  EXPECT_GT(g_machine_z80_idle_counted - counted_before, 100000u) << "the closed form was taken";
}

}  // namespace
