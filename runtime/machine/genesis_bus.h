// The 68000's view of the Genesis: memory map, I/O ports with the pads, Z80
// bus request and reset, the YM2612 timers and status, and cartridge SRAM.
//
// Every guest access that generated code does not handle inline lands here.
// Sound-chip writes are queued with their master-cycle stamp (audio_event.h);
// VDP port accesses go to the VDP (vdp.h), which may charge a DMA stall back
// to the 68000. The record is stored raw inside the machine block (state files
// and rollback sections), so its layout is a file format; see genesis_bus.md.
//
// Functions, by file:
//   genesis_bus.cpp  gbus_init, gbus_read8/16, gbus_write8/16, gbus_peek8/16,
//                    gbus_set_pad, gbus_set_pad_type, gbus_sram_*,
//                    gbus_map_expansion_ram, ym_timer_update, ym_write_side_effect,
//                    the empty sound-trace hooks
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisVdp;

struct GenesisBus {
  GenesisVdp* vdp;             // host pointer to the machine's VDP; never taken from a file
  uint8_t z80_ram[8192];       // sound-CPU RAM
  uint32_t bank;               // Z80 bank register, 9 bits
  uint32_t reserved0;          // zero
  uint8_t busreq;              // 1 while the 68000 holds the Z80 bus
  uint8_t reset_released;      // 1 while the Z80 reset line is released (0 at power-on)
  uint8_t reset_pending;       // set when the guest asserts reset; consumed by the frame loop
  uint8_t ym_addr[2];          // last register address written to YM port 0 (part 1), port 2 (part 2)
  uint8_t ym_tb;               // timer B load, register $26
  uint8_t ym_timer_ctrl;       // last value written to register $27
  uint8_t ym_status;           // bit 0 timer A overflowed, bit 1 timer B overflowed
  uint8_t ym_tb_running;
  uint8_t padding0[7];
  uint64_t ym_tb_next;         // absolute master cycle of the next timer-B overflow
  uint64_t ym_tb_period;       // master cycles
  uint16_t ym_ta;              // timer A load, 10 bits (registers $24, $25)
  uint8_t ym_ta_running;
  uint8_t padding1[5];
  uint64_t ym_ta_next;         // absolute master cycle of the next timer-A overflow
  uint64_t ym_ta_period;       // master cycles
  uint16_t pad_buttons[2];     // GenesisPadBits of ports 1 and 2 (1 = pressed)
  uint8_t pad_type[2];         // 1 = six-button protocol
  uint8_t th_count[2];         // TH falling edges counted by the six-button protocol (0-4)
  uint8_t last_th[2];          // bit 6 of the last data-port write (0x40 or 0)
  uint8_t padding2[6];
  uint64_t th_edge_time[2];    // absolute master cycle of the last TH edge
  uint8_t th_armed[2];         // six-button timeout armed
  uint8_t io_data[3];          // data-port registers of ports 1, 2, 3
  uint8_t io_ctrl[3];          // control registers of ports 1, 2, 3
  uint8_t version;             // $A10001; 0x80 after gbus_init
  uint8_t sram[16384];         // one byte per 68000 address of the window
  uint8_t padding3[3];
  uint32_t sram_start;         // even 68000 address
  uint32_t sram_end;           // inclusive
  uint32_t sram_size;          // end + 1 - start, at most 16384
  uint8_t sram_present;
  uint8_t sram_enabled;        // bit 0 of the last write to $A130F0/$A130F1
  uint8_t sram_beyond_rom;     // window starts beyond the last ROM byte: mapped without the enable
  uint8_t padding4[5];
};

static_assert(sizeof(GenesisBus) == 24712, "GenesisBus is a stored record");
static_assert(offsetof(GenesisBus, vdp) == 0x0000);
static_assert(offsetof(GenesisBus, z80_ram) == 0x0008);
static_assert(offsetof(GenesisBus, bank) == 0x2008);
static_assert(offsetof(GenesisBus, reserved0) == 0x200C);
static_assert(offsetof(GenesisBus, busreq) == 0x2010);
static_assert(offsetof(GenesisBus, reset_released) == 0x2011);
static_assert(offsetof(GenesisBus, reset_pending) == 0x2012);
static_assert(offsetof(GenesisBus, ym_addr) == 0x2013);
static_assert(offsetof(GenesisBus, ym_tb) == 0x2015);
static_assert(offsetof(GenesisBus, ym_timer_ctrl) == 0x2016);
static_assert(offsetof(GenesisBus, ym_status) == 0x2017);
static_assert(offsetof(GenesisBus, ym_tb_running) == 0x2018);
static_assert(offsetof(GenesisBus, ym_tb_next) == 0x2020);
static_assert(offsetof(GenesisBus, ym_tb_period) == 0x2028);
static_assert(offsetof(GenesisBus, ym_ta) == 0x2030);
static_assert(offsetof(GenesisBus, ym_ta_running) == 0x2032);
static_assert(offsetof(GenesisBus, ym_ta_next) == 0x2038);
static_assert(offsetof(GenesisBus, ym_ta_period) == 0x2040);
static_assert(offsetof(GenesisBus, pad_buttons) == 0x2048);
static_assert(offsetof(GenesisBus, pad_type) == 0x204C);
static_assert(offsetof(GenesisBus, th_count) == 0x204E);
static_assert(offsetof(GenesisBus, last_th) == 0x2050);
static_assert(offsetof(GenesisBus, th_edge_time) == 0x2058);
static_assert(offsetof(GenesisBus, th_armed) == 0x2068);
static_assert(offsetof(GenesisBus, io_data) == 0x206A);
static_assert(offsetof(GenesisBus, io_ctrl) == 0x206D);
static_assert(offsetof(GenesisBus, version) == 0x2070);
static_assert(offsetof(GenesisBus, sram) == 0x2071);
static_assert(offsetof(GenesisBus, sram_start) == 0x6074);
static_assert(offsetof(GenesisBus, sram_end) == 0x6078);
static_assert(offsetof(GenesisBus, sram_size) == 0x607C);
static_assert(offsetof(GenesisBus, sram_present) == 0x6080);
static_assert(offsetof(GenesisBus, sram_enabled) == 0x6081);
static_assert(offsetof(GenesisBus, sram_beyond_rom) == 0x6082);

enum : uint32_t {
  GBUS_SRAM_MAX = 16384,
  GBUS_TH_TIMEOUT = 80539,       // master cycles (~1.5 ms) before a six-button count restarts
  GBUS_YM_SAMPLE = 1008,         // master cycles per YM2612 sample (timer A tick)
  GBUS_YM_TIMER_B_TICK = 16128,  // 16 samples
};

// Zero-fills the record, stores the VDP pointer, sets the version register to 0x80.
void gbus_init(GenesisBus* bus, GenesisVdp* vdp);

// Word read with side effects at a 24-bit address. Memory (ROM, work RAM,
// SRAM, Z80 RAM) answers with the bytes at address and address + 1, so an odd
// address reads across a pair; the VDP ports and the I/O registers decode
// without bit 0. Unmapped addresses return 0xFFFFFFFF (the word 0xFFFF).
uint32_t gbus_read16(GenesisBus* bus, uint32_t address);
// Byte read with side effects: Z80 RAM and SRAM bytes directly, otherwise one
// half of the word at the even address.
uint8_t gbus_read8(GenesisBus* bus, uint32_t address);
void gbus_write16(GenesisBus* bus, uint32_t address, uint16_t value);
void gbus_write8(GenesisBus* bus, uint32_t address, uint8_t value);
// The same decode without side effects: no VDP state change, no YM2612 timer
// update, no pad timeout, no trace hook.
uint32_t gbus_peek16(GenesisBus* bus, uint32_t address);
uint8_t gbus_peek8(GenesisBus* bus, uint32_t address);

// ---- Fast paths for cartridge ROM and work RAM -----------------------------
// Nearly every access lands in ROM or work RAM, where reads have no side
// effects; these give exactly what gbus_read16 and gbus_peek16 give there,
// without the call and the rest of the decode. The SRAM window is checked
// first because it takes precedence over both. A record gbus_init has not set
// up (no VDP pointer) is not a live map: everything takes the full path.

// 1 when the SRAM window answers a word or byte access at 24-bit address a.
inline bool gbus_sram_hit(const GenesisBus* bus, uint32_t a);
// The word at 24-bit address a when it is a plain ROM word (a below $3FFFFF)
// or a work-RAM word ($FF0000 up): true with *out set; false (nothing set)
// for every other address, which then needs the full decode.
inline bool gbus_plain_word(const GenesisBus* bus, uint32_t a, uint32_t* out);
// Word and byte writes to work RAM ($FF0000 up, where the decode's first rule
// stores them without side effects): done, true; any other address: false,
// nothing written, the full decode must take it.
inline bool gbus_plain_write16(const GenesisBus* bus, uint32_t a, uint16_t value);
inline bool gbus_plain_write8(const GenesisBus* bus, uint32_t a, uint8_t value);
// Host bytes (guest order) of [a, a + length) when every word read there is
// a plain ROM or work-RAM word as gbus_plain_word defines them; else null.
// a is a 24-bit address; a span reaching past $FFFFFF gives null.
inline const uint8_t* gbus_plain_span(const GenesisBus* bus, uint32_t a, uint32_t length);

// Pad buttons (GenesisPadBits, 1 = pressed) of port index 0 or 1; a null bus
// or another index is ignored.
void gbus_set_pad(GenesisBus* bus, int index, uint16_t bits);
// Non-zero type selects the six-button protocol; a change restarts its TH count.
void gbus_set_pad_type(GenesisBus* bus, int index, int type);

// Maps SRAM from the ROM header ("RA" at $1B0, start at $1B4, end at $1B8).
void gbus_sram_setup(GenesisBus* bus, uint32_t rom_size);
// Maps SRAM from a given window, only when none is mapped yet and start != 0.
void gbus_sram_set_geometry(GenesisBus* bus, uint32_t start, uint32_t end, uint32_t rom_size);
// The 16 KiB SRAM bytes inside the record (guest byte order), valid for the run.
uint8_t* gbus_sram_buffer(GenesisBus* bus);
// Window size in bytes, 0 when no SRAM is present.
uint32_t gbus_sram_size(const GenesisBus* bus);
// 1 when the SRAM window answers 68000 address a now (present, enabled or
// beyond ROM, inside the window); the sound CPU's bank window uses it too.
int gbus_sram_answers(const GenesisBus* bus, uint32_t address);

// Installs (memory given) or removes (memory null, size 0) the expansion-RAM
// window in $800000-$9FFFFF. 1 when done, 0 when refused. Module state.
int gbus_map_expansion_ram(uint32_t base, uint8_t* memory, uint32_t size);

// YM2612 timers brought up to absolute master cycle t (sets the status flags
// of timers that overflowed while their flag is enabled).
void ym_timer_update(GenesisBus* bus, uint64_t t);
// The bus side of a YM2612 port write (port 0-3) at absolute master cycle t:
// address latches and the timer registers $24-$27. Queueing is the caller's job.
void ym_write_side_effect(GenesisBus* bus, int port, uint8_t value, uint64_t t);

// Sound-trace hooks of the buses (68000 sound-chip write, Z80 sound-chip
// write, bus-request write); empty in this build.
void snd_trace_68k_write(uint32_t address, uint8_t value);
void snd_trace_z80(uint16_t address, uint8_t value);
void snd_trace_busreq(uint8_t value);

// ---- Inline definitions ----------------------------------------------------

// The execution core's ROM image and work RAM (runtime/cpu/glue.h).
extern uint8_t g_ram[];
extern uint8_t g_rom[];

enum : uint32_t {
  GBUS_PLAIN_ROM_END = 0x3FFFFF,  // the word at $3FFFFF needs the byte past the image: full decode
  GBUS_PLAIN_RAM_BASE = 0xFF0000,
};

inline bool gbus_sram_hit(const GenesisBus* bus, uint32_t a) {
  // The window's end first: it decides at once for work RAM, above every window.
  return a <= bus->sram_end && a >= bus->sram_start && bus->sram_present &&
         (bus->sram_enabled || bus->sram_beyond_rom);
}

inline bool gbus_plain_word(const GenesisBus* bus, uint32_t a, uint32_t* out) {
  if (!bus->vdp) return false;
  if (a < GBUS_PLAIN_ROM_END) {
    if (gbus_sram_hit(bus, a)) return false;
    *out = uint32_t(g_rom[a]) << 8 | g_rom[a + 1];
    return true;
  }
  if (a >= GBUS_PLAIN_RAM_BASE && a <= 0xFFFFFF) {
    if (gbus_sram_hit(bus, a)) return false;
    *out = uint32_t(g_ram[a & 0xFFFF]) << 8 | g_ram[(a + 1) & 0xFFFF];
    return true;
  }
  return false;
}

inline bool gbus_plain_write16(const GenesisBus* bus, uint32_t a, uint16_t value) {
  if (!bus->vdp || a < GBUS_PLAIN_RAM_BASE || a > 0xFFFFFF) return false;
  g_ram[a & 0xFFFF] = uint8_t(value >> 8);
  g_ram[(a + 1) & 0xFFFF] = uint8_t(value);
  return true;
}

inline bool gbus_plain_write8(const GenesisBus* bus, uint32_t a, uint8_t value) {
  // The expansion-RAM window, checked first for bytes, never reaches $FF0000.
  if (!bus->vdp || a < GBUS_PLAIN_RAM_BASE || a > 0xFFFFFF) return false;
  g_ram[a & 0xFFFF] = value;
  return true;
}

inline const uint8_t* gbus_plain_span(const GenesisBus* bus, uint32_t a, uint32_t length) {
  if (!bus->vdp) return nullptr;
  const uint64_t end = uint64_t(a) + length;  // exclusive
  // Any overlap with an answering SRAM window: let the full decode decide.
  if (bus->sram_present && (bus->sram_enabled || bus->sram_beyond_rom) && a <= bus->sram_end &&
      end > bus->sram_start)
    return nullptr;
  if (end <= GBUS_PLAIN_ROM_END) return g_rom + a;
  if (a >= GBUS_PLAIN_RAM_BASE && end <= 0x1000000) return g_ram + (a & 0xFFFF);
  return nullptr;
}
