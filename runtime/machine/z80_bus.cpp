// The sound CPU's memory map as the Genesis wires it: 8 KiB RAM (mirrored),
// the YM2612 ports, the bank register, the PSG and a 32 KiB window into the
// 68000 address space. Sound-chip writes are queued with the stamp of the
// current Z80 instruction.
#include <cstdint>

#include "runtime/machine/genesis_bus.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/z80.h"
#include "runtime/sound/audio_event.h"
#include "runtime/state/chip_trace.h"

namespace {

// Absolute chip time of the current Z80 instruction, for the YM2612 timers.
uint64_t z80_now() {
  return uint64_t(g_snd_frame) * MACHINE_MASTER_PER_FRAME + machine_z80_stamp();
}

// 68000 address seen through the bank window at Z80 address a ($8000-$FFFF).
uint32_t window_address(const GenesisBus* bus, uint16_t a) {
  return ((bus->bank & 0x1FF) << 15) + uint32_t(a - 0x8000);
}

}  // namespace

uint8_t gbus_z80_read(GenesisBus* bus, uint16_t address) {
  if (address < 0x4000) return bus->z80_ram[address & 0x1FFF];
  if (address < 0x6000) {
    ym_timer_update(bus, z80_now());
    return bus->ym_status;
  }
  if (address < 0x8000) return 0xFF;  // bank register, PSG and the rest read as open bus
  uint32_t m = window_address(bus, address);
  if (m >= 0xA00000 && m <= 0xA01FFF) return bus->z80_ram[m & 0x1FFF];
  if (gbus_sram_answers(bus, m)) return bus->sram[m - bus->sram_start];
  // Everything else goes through the 68000 word path, with its side effects.
  uint32_t w = gbus_read16(bus, m & ~1u);
  return (m & 1) ? uint8_t(w) : uint8_t(w >> 8);
}

void gbus_z80_write(GenesisBus* bus, uint16_t address, uint8_t value) {
  if (address < 0x4000) {
    bus->z80_ram[address & 0x1FFF] = value;
    return;
  }
  if (address < 0x6000) {
    int port = address & 3;
    ym_write_side_effect(bus, port, value, z80_now());
    g_snd_pcz = machine_z80_pc();
    uint32_t stamp = machine_z80_stamp();
    if (port & 1) {
      // Every queued data write carries its register address: the part's
      // latch goes first, with the same stamp.
      audio_event_push(stamp, uint8_t(port - 1), bus->ym_addr[port >> 1]);
    }
    audio_event_push(stamp, uint8_t(port), value);
    return;
  }
  if (address < 0x6100) {
    // Bank register: nine writes of bit 0 shift in the bank, least significant first.
    bus->bank = ((bus->bank >> 1) | ((value & 1u) << 8)) & 0x1FF;
    return;
  }
  if (address == 0x7F11) {
    g_snd_pcz = machine_z80_pc();
    audio_event_push(machine_z80_stamp(), AUDIO_EVENT_PORT_PSG, value);
    return;
  }
  if (address < 0x8000) return;
  gbus_write8(bus, window_address(bus, address), value);
}
