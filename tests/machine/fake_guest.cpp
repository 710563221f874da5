// Scripted execution core for machine and bus tests.
#include "tests/machine/fake_guest.h"

#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/machine/vdp.h"
#include "runtime/state/chip_trace.h"

FakeGuest g_fake;

// Execution core state the memory map reads.
uint8_t g_ram[GLUE_RAM_SIZE];
uint8_t g_rom[GLUE_ROM_SIZE + 1];
uint8_t* g_rom_ext;
uint32_t g_rom_ext_size;
uint32_t g_audio_cycle_counter;
uint32_t g_68k_stamp_rebase;

// Chip-trace context.
uint32_t g_snd_frame;
uint32_t g_snd_pcz;
int32_t g_snd_line;
uint32_t g_snd_mc;
void snd_trace_chip(int, uint8_t, uint8_t) {}

void fake_guest_reset(void) {
  // Assigning a fresh record also drops the chunk hook, so a test has to install its hook after
  // the reset.
  g_fake = FakeGuest();
  std::memset(g_ram, 0, sizeof g_ram);
  std::memset(g_rom, 0, sizeof g_rom);
  g_rom[GLUE_ROM_SIZE] = 0xFF;
  g_rom_ext = nullptr;
  g_rom_ext_size = 0;
  g_audio_cycle_counter = 0;
  g_68k_stamp_rebase = 0;
  g_snd_frame = 0;
  g_snd_pcz = 0;
  g_snd_line = 0;
  g_snd_mc = 0;
}

// The time is split into whole 68000 cycles and a remainder of 0 to 6 master cycles: 100 becomes
// 14 and 2, since 14 * 7 + 2 = 100.
void fake_guest_set_time(uint32_t master) {
  g_audio_cycle_counter = master / 7;
  g_68k_stamp_rebase = master % 7;
}

void glue_charge_68k_stall(uint32_t n) {
  g_fake.stall_total += n;
  g_fake.stalls.push_back(n);
  // A stall costs time as well as being recorded, so later stamps move on by n cycles.
  g_audio_cycle_counter += n;
}

void glue_run_game_chunk(uint32_t cycles) {
  g_fake.chunk_budgets.push_back(cycles);
  g_fake.chunk_lines.push_back(g_snd_line);
  // Running a chunk does not advance the cycle counter here; a hook that wants time to pass must
  // move it itself. Budget and line are recorded first, so they show the state at entry.
  if (g_fake.chunk) g_fake.chunk(cycles);
}

void glue_own_interrupt(int level, GenesisVdp*) { g_fake.interrupts.push_back({level, g_snd_line}); }
int glue_own_vint_service_latched(GenesisVdp*) {
  ++g_fake.vint_services;
  return 0;
}
int glue_own_hint_service_latched(GenesisVdp*) {
  ++g_fake.hint_services;
  return 0;
}

// The HD raster recorder is not part of these tests.
void gvdp_hd_reset(void) { ++g_fake.hd_resets; }
