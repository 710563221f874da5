// The glue inside the real machine: the frame loop's 262 chunks, the real
// memory map behind the accessors, the vertical interrupt latched for the step
// path and a DMA stall charged back to the running chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/machine/machine.h"
#include "runtime/state/chip_trace.h"
#include "tests/support/test_game.h"

namespace {

void (*s_entry)(void);
void entry_hook(void) {
  if (s_entry) s_entry();
}

}  // namespace

const GameSpec g_game_spec = test_game_spec("GlueMachine", entry_hook);
const GameLayout g_game_layout = test_game_layout();

namespace {

uint64_t s_retired;
int s_vints_taken;
int32_t s_vint_line;
uint64_t s_dma_at;  // instruction that starts a 68000 transfer, 0 none

// One "instruction": 8 cycles and a work-RAM read through the accessors; a
// due interrupt is taken as the step CPU would (acknowledge, mask, 44 cycles).
int retire(void*, uint32_t* cycles) {
  s_retired += 1;
  int level = genesis_native_pending_interrupt();
  if (level) {
    genesis_native_ack_interrupt(level);
    s_vints_taken += level == 6;
    s_vint_line = g_snd_line;
    g_cpu.sr = (uint16_t)((g_cpu.sr & ~0x0700) | (level << 8));
    *cycles = 44;
    return 1;
  }
  if (s_dma_at && s_retired == s_dma_at) {
    // 32 words from work RAM to VRAM: the VDP owes the 68000 the bus time.
    static const uint16_t kWords[] = {0x8F02, 0x9320, 0x9400, 0x9500, 0x9680, 0x977F, 0x4000, 0x0080};
    for (uint16_t w : kWords) m68k_write16(0xC00004, w);
  }
  (void)m68k_read16(0xFF0000 + (uint32_t)(s_retired & 0x7E));
  g_cpu.pc += 2;
  *cycles = 8;
  return 1;
}

void step_game(void) {
  g_cpu.sr = 0x2000;
  genesis_native_mainloop(0x200, retire, nullptr);
}

class GlueMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_init();
    static const uint8_t rom[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    s_entry = step_game;
    s_retired = 0;
    s_vints_taken = 0;
    s_vint_line = -1;
    s_dma_at = 0;
    g_audio_cycle_counter = 0;
    g_chunk_yield_count = 0;
    ASSERT_EQ(glue_init(rom, sizeof rom), 1);
  }
  void TearDown() override { glue_shutdown(); }
};

TEST_F(GlueMachine, OneFrameIs262ChunksAndTheVintIsTakenOnTheStepPath) {
  gvdp_write_control(&g_machine.vdp, 0x8164);  // display and vertical interrupt on
  uint32_t frame_before = g_snd_frame;
  glue_end_of_wall_frame();
  machine_run_frame(nullptr, nullptr);
  EXPECT_EQ(g_snd_frame, frame_before + 1);
  EXPECT_EQ(s_vints_taken, 1);
  EXPECT_EQ(s_vint_line, 225);  // latched after line 224's chunk, taken in the next one
  EXPECT_EQ(s_own_vint_latched, 0u);
  EXPECT_EQ(g_chunk_yield_count, 262u);
  EXPECT_EQ(g_audio_cycle_counter, 262u * 488 + 4);  // 44 + 56 x 8 overshoots that line by 4
  glue_service_vblank();
  glue_end_of_wall_frame();
  EXPECT_EQ(g_audio_cycle_counter, 0u);
  EXPECT_EQ(g_pace_snap.instructions, s_retired);
  EXPECT_EQ(g_pace_snap.bus_accesses, s_retired - 1);  // the interrupt entry reads nothing
}

TEST_F(GlueMachine, DmaStallShortensTheRunningChunk) {
  gvdp_write_control(&g_machine.vdp, 0x8114);  // display off, DMA on, no interrupts
  s_dma_at = 3;
  glue_run_game_chunk(488);
  uint32_t with_stall = (uint32_t)s_retired;
  uint32_t spent = g_audio_cycle_counter;
  EXPECT_GT(spent, with_stall * 8u);  // the transfer's bus time was charged
  EXPECT_LT(with_stall, 61u);         // ... to the running chunk
  EXPECT_GE(spent, 488u);             // which ended on the instruction that crossed it
  EXPECT_LT(spent - 8u, 488u);
  glue_run_game_chunk(488);
  EXPECT_EQ((uint32_t)s_retired - with_stall, 61u);
}

// The step CPU's slots carry the accessors' bodies inline: a seeded random
// stream of byte, word and long reads and writes over ROM, work RAM, the VDP ports,
// the Z80 area and its bus request, the pads, the PSG and unmapped space
// gives, through glue_step_bus, the values, work RAM, Z80 RAM, VRAM, bus ring
// and counters the accessors themselves give on a fresh machine.
struct BusOutcome {
  std::vector<uint32_t> values;
  std::vector<uint8_t> ram, z80_ram, vram;
  std::vector<uint32_t> ring;
  uint64_t ring_total;
  uint32_t watchdog, hybrid;
};

// The VDP control port (and its mirror) only gets register writes: a stream
// of random commands would start DMAs and fills that say nothing more here.
uint16_t port_safe(uint32_t word, uint32_t value) {
  const bool control = word == 0xC00004 || word == 0xC00006;
  return control ? uint16_t(0x8000 | (value & 0x0F00) | (value & 0xFF)) : uint16_t(value);
}

BusOutcome run_bus_stream(bool slots) {
  static const uint32_t kAreas[] = {0x000000, 0x000100, 0xFF0000, 0xFF8000, 0xFFFF00, 0xC00000, 0xC00004,
                                    0xC00008, 0xA00000, 0xA01F00, 0xA11100, 0xA10002, 0xC00011, 0x500000};
  std::mt19937 rng(0xB05u);
  BusOutcome out;
  std::memset(g_ram, 0, GLUE_RAM_SIZE);
  std::memset(s_bus_ring, 0, sizeof s_bus_ring);
  s_bus_ring_total = 0;
  s_watchdog_counter = 0;
  g_hybrid_cycle_counter = 0;
  glue_sched_frame_begin();
  gvdp_write_control(&g_machine.vdp, 0x8F02);  // auto-increment 2
  for (int i = 0; i < 6000; ++i) {
    const uint32_t base = kAreas[rng() % (sizeof kAreas / sizeof kAreas[0])];
    const uint32_t offset = base >= 0xC00000 && base < 0xC00020 ? 0 : rng() & 0xFE;
    const uint32_t address = base + offset + (rng() & 1);
    const uint32_t value = rng() & 0xFFFF;
    const uint32_t word = address & ~1u;
    switch (rng() % 6) {
      case 0: {
        uint8_t v = 0;
        if (slots) EXPECT_EQ(glue_step_bus.read8(nullptr, address, &v), 1);
        else v = m68k_read8(address);
        out.values.push_back(v);
        break;
      }
      case 1: {
        uint16_t v = 0;
        if (slots) EXPECT_EQ(glue_step_bus.read16(nullptr, word, &v), 1);
        else v = m68k_read16(word);
        out.values.push_back(v);
        break;
      }
      case 2:
        if (slots) EXPECT_EQ(glue_step_bus.write8(nullptr, address, uint8_t(value)), 1);
        else m68k_write8(address, uint8_t(value));
        break;
      case 3: {
        const uint16_t v = port_safe(word, value);
        if (slots) EXPECT_EQ(glue_step_bus.write16(nullptr, word, v), 1);
        else m68k_write16(word, v);
        break;
      }
      // The long slots against two word accesses, high word first.
      case 4: {
        uint32_t v = 0;
        if (slots) EXPECT_EQ(glue_step_bus.read32(nullptr, word, &v), 1);
        else {
          const uint32_t high = m68k_read16(word);
          v = high << 16 | m68k_read16(word + 2);
        }
        out.values.push_back(v);
        break;
      }
      default: {
        const uint32_t high = port_safe(word, rng());
        const uint32_t v = high << 16 | port_safe(word + 2, value);
        if (slots) EXPECT_EQ(glue_step_bus.write32(nullptr, word, v), 1);
        else {
          m68k_write16(word, uint16_t(v >> 16));
          m68k_write16(word + 2, uint16_t(v));
        }
        break;
      }
    }
  }
  out.ram.assign(g_ram, g_ram + GLUE_RAM_SIZE);
  out.z80_ram.assign(g_machine.bus_io.z80_ram, g_machine.bus_io.z80_ram + sizeof g_machine.bus_io.z80_ram);
  out.vram.assign(g_machine.vdp.vram, g_machine.vdp.vram + sizeof g_machine.vdp.vram);
  for (const GlueBusRingEntry& e : s_bus_ring) out.ring.push_back(e.address << 8 | e.kind);
  out.ring_total = s_bus_ring_total;
  out.watchdog = s_watchdog_counter;
  out.hybrid = g_hybrid_cycle_counter;
  return out;
}

TEST_F(GlueMachine, StepBusSlotsMatchTheAccessors) {
  const BusOutcome through_slots = run_bus_stream(true);
  glue_shutdown();
  SetUp();
  const BusOutcome through_accessors = run_bus_stream(false);
  ASSERT_EQ(through_slots.values.size(), through_accessors.values.size());
  for (size_t i = 0; i < through_slots.values.size(); ++i)
    ASSERT_EQ(through_slots.values[i], through_accessors.values[i]) << "read " << i;
  EXPECT_EQ(through_slots.ram, through_accessors.ram);
  EXPECT_EQ(through_slots.z80_ram, through_accessors.z80_ram);
  EXPECT_EQ(through_slots.vram, through_accessors.vram);
  EXPECT_EQ(through_slots.ring, through_accessors.ring);
  EXPECT_EQ(through_slots.ring_total, through_accessors.ring_total);
  EXPECT_EQ(through_slots.watchdog, through_accessors.watchdog);
  EXPECT_EQ(through_slots.hybrid, through_accessors.hybrid);
}

}  // namespace
