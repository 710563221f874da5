// The step CPU's bus over the guest accessors: what a game adapter hands its
// step CPUs when they run on the machine. Every slot answers 1: no access
// ever waits. The six access slots are defined beside the accessors
// (glue_bus.cpp).
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/machine/machine.h"

namespace {

// Instruction words never touch a port's state (a VDP control-port latch, a
// pad counter): they are peeked.
int fetch16(void*, uint32_t address, uint16_t* out) {
  *out = glue_peek16(address);
  return 1;
}

// Clears the core's latch of the level being taken; 256 selects the
// autovector (level + 24).
int ack_interrupt(void*, int level) {
  genesis_native_ack_interrupt(level);
  return 256;
}

}  // namespace

const StepBus glue_step_bus = {.read8 = glue_step_read8,
                               .read16 = glue_step_read16,
                               .write8 = glue_step_write8,
                               .write16 = glue_step_write16,
                               .fetch16 = fetch16,
                               .wait = nullptr,
                               .ack_interrupt = ack_interrupt,
                               .reset_devices = nullptr,
                               .read32 = glue_step_read32,
                               .write32 = glue_step_write32};

const uint8_t* glue_step_code_span(void*, uint32_t address, uint32_t length) {
  return gbus_plain_span(&g_machine.bus_io, address, length);
}

const uint8_t* glue_step_fixed_code(uint32_t address, uint32_t length) {
  const GenesisBus* bus = &g_machine.bus_io;
  const uint64_t end = uint64_t(address) + length;
  if (!bus->vdp || end > GBUS_PLAIN_ROM_END) return nullptr;
  // An SRAM window, switched on or not, may come to answer there.
  if (bus->sram_present && address <= bus->sram_end && end > bus->sram_start) return nullptr;
  return g_rom + address;
}
