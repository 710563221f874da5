// Guest bus accessors and stall detectors.
//
// Every guest access of every tier passes here: bus watchdog, the ring of
// recent accesses, the spin-read and Z80-mailbox detectors (which turn a busy
// poll into an early end of the chunk), the I/O log, the write trace (and the
// floor's work-RAM log) and the budget check, then the 68000 memory map. Tool peeks and pokes skip it all.
#include <cstdio>
#include <cstring>

#include "runtime/cpu/compiler.h"
#include "runtime/cpu/glue_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"

uint8_t g_ram[GLUE_RAM_SIZE];
uint8_t g_rom[GLUE_ROM_SIZE + 1];
uint8_t* g_rom_ext;
uint32_t g_rom_ext_size;

// The byte past the ROM buffer reads as open bus, so a word read at $3FFFFF
// never runs into whatever the linker placed next.
[[maybe_unused]] static const int s_rom_pad_set = (g_rom[GLUE_ROM_SIZE] = 0xFF, 1);

GlueMemWriteTraceFn g_mem_write_trace_fn;
GlueFmWriteTraceFn g_fm_write_trace_fn;
int s_io_log_enabled;
uint64_t g_spin_yields;
uint64_t g_z80poll_yields;
uint64_t g_z80poll_fallback_hits;

GlueBusRingEntry s_bus_ring[GLUE_BUS_RING];
uint64_t s_bus_ring_total;
uint32_t s_spin_addr;
uint32_t s_spin_count;
uint32_t s_z80poll_last_addr;
uint32_t s_z80poll_streak;
uint32_t s_io_log_count;

enum : uint32_t {
  ADDR_Z80_BUSREQ = 0xA11100,
  ADDR_MAILBOX_A = 0xA01FFD,  // last bytes of Z80 RAM: the sound driver's mailbox
  ADDR_MAILBOX_B = 0xA01FFF,
};

static GenesisBus* bus(void) { return &g_machine.bus_io; }

static const char* kind_str(uint8_t kind) {
  static const char* const names[] = {"R8", "R16", "R32", "W8", "W16", "W32"};
  return kind < 6 ? names[kind] : "??";
}

static void bus_watchdog(uint32_t address, int is_write) {
  char reason[96];
  snprintf(reason, sizeof reason, "watchdog: %u bus accesses without yield", (unsigned)GLUE_BUS_WATCHDOG);
  crash_report_dump_persistent(reason, &g_cpu, address, is_write, g_frame_count);
  dump_bus_ring();
  glue_exit_fatal();
}

static inline void prologue(uint32_t address, uint8_t kind) {
  if (++s_watchdog_counter == GLUE_BUS_WATCHDOG) bus_watchdog(address, kind >= GLUE_W8);
  // One store for the entry: address, kind, zero padding (little-endian).
  const uint64_t entry = address | uint64_t(kind) << 32;
  memcpy(&s_bus_ring[s_bus_ring_total % GLUE_BUS_RING], &entry, sizeof entry);
  s_bus_ring_total += 1;
}

// A word from the memory map; ROM and work RAM (no side effects there) are
// read in place.
static inline uint16_t map_word(uint32_t address) {
  uint32_t v;
  if (gbus_plain_word(bus(), address, &v)) return (uint16_t)v;
  return (uint16_t)gbus_read16(bus(), address);
}

static inline uint16_t map_read16(uint32_t address) {
  g_hybrid_cycle_counter += 10;
  return map_word(address);
}

// The write trace and the floor's work-RAM log see every byte, in address
// order, before it is written.
static void note_write_bytes(uint32_t address, uint32_t value, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint32_t a = address + i;
    if (g_mem_write_trace_fn)
      g_mem_write_trace_fn(a & 0xFFFFFFu, (uint8_t)(value >> (8 * (bytes - 1 - i))), g_audio_cycle_counter);
    if (s_floor_ram_log) ferrox_floor_note_write(a);
  }
}

static inline void note_write(uint32_t address, uint32_t value, uint32_t bytes) {
  if (g_mem_write_trace_fn || s_floor_ram_log) [[unlikely]] note_write_bytes(address, value, bytes);
}

static void io_log(int is_write, uint32_t address, uint8_t value) {
  if (!s_io_log_enabled || address < 0xA10000 || address > 0xA1001F || s_io_log_count >= GLUE_IO_LOG_LINES) return;
  s_io_log_count += 1;
  fprintf(stderr, is_write ? "[IO-W] $%06X <= 0x%02X (vblk=%d frame=%llu)\n" : "[IO-R] $%06X => 0x%02X (vblk=%d frame=%llu)\n",
          address, value, (int)s_irq_native_active, (unsigned long long)g_frame_count);
}

// ---- Stall detectors ----------------------------------------------------------

// A poll of one address (a status bit, a counter the interrupt bumps) ends the
// chunk after 256 reads in a row, so the line's video and interrupts move on.
static inline void spin_detect(uint32_t address) {
  if (s_irq_native_active) {
    s_spin_addr = 0;
    s_spin_count = 0;
    return;
  }
  if (address != s_spin_addr) {
    s_spin_addr = address;
    if (s_spin_count != 1) s_spin_count = 1;
    return;
  }
  if (++s_spin_count > GLUE_DETECTOR_LIMIT) {
    glue_stack_note("spin-read");
    g_spin_yields += 1;
    glue_yield_to_scheduler(YIELD_SPIN_READ);
    s_spin_count = 0;
  }
}

static inline void mailbox_reset(void) {
  s_z80poll_last_addr = 0;
  s_z80poll_streak = 0;
}

// Each frame starts both detectors afresh.
void glue_sched_frame_begin(void) {
  s_spin_addr = 0;
  s_spin_count = 0;
  mailbox_reset();
}

// ---- Accessors --------------------------------------------------------------

// The word and byte accessors' bodies are inline, for the step CPU's slots
// below as well as for the accessors themselves.

VASK_ALWAYS_INLINE static inline uint16_t read16_access(uint32_t address) {
  uint32_t a = address & 0xFFFFFFu;
  prologue(a, GLUE_R16);
  if (a == ADDR_Z80_BUSREQ) {
    // The bus-request handshake is polled in tight loops by design; the Z80
    // side answers within the line, so it never counts as a spin.
    uint16_t v = map_read16(a);
    glue_budget_check_fast();
    return v;
  }
  spin_detect(a);
  glue_budget_check_fast();
  return map_read16(a);
}

uint32_t m68k_read32(uint32_t address) {
  uint32_t a = address & 0xFFFFFFu;
  prologue(a, GLUE_R32);
  spin_detect(a);
  glue_budget_check_fast();
  g_hybrid_cycle_counter += 10;
  uint32_t hi = map_word(a);
  uint32_t lo = map_word((a + 2) & 0xFFFFFFu);
  return (hi << 16) | lo;
}

VASK_ALWAYS_INLINE static inline uint8_t read8_access(uint32_t address) {
  uint32_t a = address & 0xFFFFFFu;
  prologue(a, GLUE_R8);
  uint8_t v;
  if (a == ADDR_Z80_BUSREQ) {
    uint16_t w = map_read16(a);
    mailbox_reset();
    glue_budget_check_fast();
    v = (uint8_t)(w >> 8);
  } else if (a == ADDR_MAILBOX_A || a == ADDR_MAILBOX_B) {
    // Outside a chunk (tools, the scheduler) or inside a handler the driver
    // cannot answer; its idle value is 0.
    if (!s_chunk_running || s_irq_native_active) return 0;
    if (a == s_z80poll_last_addr) {
      if (++s_z80poll_streak > GLUE_DETECTOR_LIMIT) {
        // The sound CPU is not answering this frame: stop yielding and let
        // the guest see an idle mailbox until the next frame.
        g_z80poll_fallback_hits += 1;
        return 0;
      }
    } else {
      s_z80poll_last_addr = a;
      s_z80poll_streak = 1;
    }
    g_z80poll_yields += 1;
    glue_stack_note("z80-poll");
    glue_yield_to_scheduler(YIELD_Z80_POLL);
    g_hybrid_cycle_counter += 10;
    glue_budget_check_fast();
    v = (uint8_t)gbus_read16(bus(), a & 0xFFFFFEu);  // odd address: the low byte
  } else {
    mailbox_reset();
    glue_budget_check_fast();
    uint16_t w = map_read16(a & 0xFFFFFEu);
    v = (a & 1) ? (uint8_t)w : (uint8_t)(w >> 8);
  }
  io_log(0, a, v);
  return v;
}

VASK_ALWAYS_INLINE static inline void write8_access(uint32_t address, uint8_t value) {
  uint32_t a = address & 0xFFFFFFu;
  prologue(a, GLUE_W8);
  io_log(1, a, value);
  glue_budget_check_fast();
  note_write(a, value, 1);
  g_hybrid_cycle_counter += 10;
  if (!gbus_plain_write8(bus(), a, value)) gbus_write8(bus(), a, value);
}

VASK_ALWAYS_INLINE static inline void write16_access(uint32_t address, uint16_t value) {
  uint32_t a = address & 0xFFFFFFu;
  prologue(a, GLUE_W16);
  glue_budget_check_fast();
  note_write(a, value, 2);
  g_hybrid_cycle_counter += 10;
  if (!gbus_plain_write16(bus(), a, value)) gbus_write16(bus(), a, value);
}

uint16_t m68k_read16(uint32_t address) { return read16_access(address); }
uint8_t m68k_read8(uint32_t address) { return read8_access(address); }
void m68k_write8(uint32_t address, uint8_t value) { write8_access(address, value); }
void m68k_write16(uint32_t address, uint16_t value) { write16_access(address, value); }

void m68k_write32(uint32_t address, uint32_t value) {
  uint32_t a = address & 0xFFFFFFu;
  prologue(a, GLUE_W32);
  glue_budget_check_fast();
  note_write(a, value, 4);
  g_hybrid_cycle_counter += 10;
  const uint32_t a2 = (a + 2) & 0xFFFFFFu;
  if (!gbus_plain_write16(bus(), a, (uint16_t)(value >> 16))) gbus_write16(bus(), a, (uint16_t)(value >> 16));
  if (!gbus_plain_write16(bus(), a2, (uint16_t)value)) gbus_write16(bus(), a2, (uint16_t)value);
}

// ---- The step CPU's access slots ----------------------------------------------

// The slots of glue_step_bus (glue_step_bus.cpp) live here, so that each has
// its accessor's body inline: a step CPU's access costs one call, not two.
// Every slot answers 1.
int glue_step_read8(void*, uint32_t address, uint8_t* out) {
  *out = read8_access(address);
  return 1;
}

int glue_step_read16(void*, uint32_t address, uint16_t* out) {
  *out = read16_access(address);
  return 1;
}

// The long slots are the two word accesses, high word first, each with all
// of its bookkeeping, as the step CPU would make them.
int glue_step_read32(void*, uint32_t address, uint32_t* out) {
  const uint32_t high = read16_access(address);
  *out = high << 16 | read16_access(address + 2);
  return 1;
}

int glue_step_write32(void*, uint32_t address, uint32_t value) {
  write16_access(address, (uint16_t)(value >> 16));
  write16_access(address + 2, (uint16_t)value);
  return 1;
}

int glue_step_write8(void*, uint32_t address, uint8_t value) {
  write8_access(address, value);
  return 1;
}

int glue_step_write16(void*, uint32_t address, uint16_t value) {
  write16_access(address, value);
  return 1;
}

// ---- Tool access ------------------------------------------------------------

uint8_t glue_peek8(uint32_t address) { return gbus_peek8(bus(), address & 0xFFFFFFu); }

uint16_t glue_peek16(uint32_t address) {
  uint32_t a = address & 0xFFFFFFu;
  uint32_t v;
  if (gbus_plain_word(bus(), a, &v)) return (uint16_t)v;
  return (uint16_t)gbus_peek16(bus(), a);
}

uint32_t glue_peek32(uint32_t address) {
  return ((uint32_t)glue_peek16(address) << 16) | glue_peek16((address + 2) & 0xFFFFFFu);
}

static inline int is_z80_ram(uint32_t a) { return (a & 0xFF0000u) == 0xA00000u && (a & 0xE000u) == 0; }

void glue_poke8(uint32_t address, uint8_t value) {
  uint32_t a = address & 0xFFFFFFu;
  if (a > 0xFEFFFFu) g_ram[a & 0xFFFFu] = value;
  else if (is_z80_ram(a)) bus()->z80_ram[a & 0x1FFFu] = value;
  else gbus_write8(bus(), a, value);
}

void glue_poke16(uint32_t address, uint16_t value) {
  uint32_t a = address & 0xFFFFFFu;
  if (a > 0xFEFFFFu) {
    g_ram[a & 0xFFFFu] = (uint8_t)(value >> 8);
    g_ram[(a + 1) & 0xFFFFu] = (uint8_t)value;
  } else if (is_z80_ram(a)) {
    // A 68000 word write to Z80 RAM lands only its high byte.
    bus()->z80_ram[a & 0x1FFEu] = (uint8_t)(value >> 8);
  } else {
    gbus_write16(bus(), a, value);
  }
}

void glue_poke32(uint32_t address, uint32_t value) {
  glue_poke16(address, (uint16_t)(value >> 16));
  glue_poke16((address & 0xFFFFFFu) + 2, (uint16_t)value);
}

// ---- Fixed VDP ports --------------------------------------------------------

void vdp_write_data(uint16_t value) { m68k_write16(0xC00000, value); }
void vdp_write_ctrl(uint16_t value) { m68k_write16(0xC00004, value); }
uint16_t vdp_read_data(void) { return m68k_read16(0xC00000); }
uint16_t vdp_read_status(void) { return m68k_read16(0xC00004); }

// ---- Diagnostics ------------------------------------------------------------

void dump_bus_ring(void) {
  uint32_t n = s_bus_ring_total < GLUE_BUS_RING ? (uint32_t)s_bus_ring_total : GLUE_BUS_RING;
  fprintf(stderr, "\n  Bus ring (last %u of %llu accesses):\n", n, (unsigned long long)s_bus_ring_total);
  uint32_t first = uint32_t(s_bus_ring_total) - n;
  for (uint32_t i = 0; i < n; ++i) {
    const GlueBusRingEntry& e = s_bus_ring[(first + i) % GLUE_BUS_RING];
    fprintf(stderr, "    [%2u] %s $%06X\n", i, kind_str(e.kind), e.address & 0xFFFFFFu);
  }
}
