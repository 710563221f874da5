// 68000 memory map and I/O: ordered decode rules on the 24-bit address, with
// work RAM and ROM early because nearly every access lands there.
//
// Sections: time and helpers; pads; YM2612 timers; SRAM; expansion RAM;
// reads and peeks; writes.
#include "runtime/machine/genesis_bus.h"

#include <cstring>

#include "runtime/machine/machine.h"
#include "runtime/machine/vdp.h"
#include "runtime/sound/audio_event.h"
#include "runtime/cpu/glue.h"
#include "runtime/state/chip_trace.h"

namespace {

// Addresses below this belong to g_rom; from here up to 0x7FFFFF they are offset by this amount
// into g_rom_ext.
constexpr uint32_t kRomSize = 0x400000;

// Expansion-RAM window (module state; nothing in this system installs one).
uint8_t* s_exp_ram;
// Base and size are both even whenever a window is installed; gbus_map_expansion_ram refuses other
// values.
uint32_t s_exp_base;
uint32_t s_exp_size;

// ---- time ----------------------------------------------------------------

// Master-cycle offset in the frame of the current 68000 access.
inline uint32_t stamp_68k() { return 7u * g_audio_cycle_counter + g_68k_stamp_rebase; }
// Absolute chip time of the current 68000 access.
inline uint64_t now_68k() { return uint64_t(g_snd_frame) * MACHINE_MASTER_PER_FRAME + stamp_68k(); }

// ---- pads ----------------------------------------------------------------

enum : uint16_t {
  PAD_UP = 0x001, PAD_DOWN = 0x002, PAD_LEFT = 0x004, PAD_RIGHT = 0x008,
  PAD_B = 0x010, PAD_C = 0x020, PAD_A = 0x040, PAD_START = 0x080,
  PAD_X = 0x100, PAD_Y = 0x200, PAD_Z = 0x400, PAD_MODE = 0x800,
};

// A pressed button (1 in GenesisPadBits) reads 0 in its bit.
inline uint8_t released(uint16_t b, uint16_t button, int bit) { return (b & button) ? 0 : uint8_t(1u << bit); }

// Builds the port byte from the TH level (bit 6) last written to the data register. A three-button
// pad always uses count 0, so it has just the two basic phases.
uint8_t pad_read(const GenesisBus* bus, int k) {
  uint16_t b = bus->pad_buttons[k];
  bool th = (bus->io_data[k] & 0x40) != 0;
  uint8_t count = bus->pad_type[k] ? bus->th_count[k] : 0;
  if (th) {
    if (count == 3)  // third TH-high phase of the six-button sequence: the extra buttons
      return uint8_t(0x40 | released(b, PAD_C, 5) | released(b, PAD_B, 4) | released(b, PAD_MODE, 3) |
                     released(b, PAD_X, 2) | released(b, PAD_Y, 1) | released(b, PAD_Z, 0));
    return uint8_t(0x40 | released(b, PAD_C, 5) | released(b, PAD_B, 4) | released(b, PAD_RIGHT, 3) |
                   released(b, PAD_LEFT, 2) | released(b, PAD_DOWN, 1) | released(b, PAD_UP, 0));
  }
  // With TH low, bits 3 and 2 read 0 in the ordinary phases, since left and right are reported
  // only with TH high.
  uint8_t v = uint8_t(released(b, PAD_START, 5) | released(b, PAD_A, 4));
  if (count == 3) return v;                 // bits 3-0 zero: identifies a six-button pad
  if (count == 4) return uint8_t(v | 0x0F);
  return uint8_t(v | released(b, PAD_DOWN, 1) | released(b, PAD_UP, 0));
}

// The six-button pad restarts its sequence when TH has been idle ~1.5 ms.
void pad_timeout_check(GenesisBus* bus, int k, uint64_t now) {
  // Unarmed means no edge since the last restart, so there is nothing to time out.
  if (!bus->th_armed[k]) return;
  uint64_t edge = bus->th_edge_time[k];
  // A clock that reads earlier than the stored edge also restarts the sequence; otherwise the
  // unsigned subtraction would wrap.
  if (now < edge || now - edge > GBUS_TH_TIMEOUT) {
    bus->th_count[k] = 0;
    bus->th_armed[k] = 0;
  }
}

// th_count counts falling TH edges. The third fall selects the all-zero identification nibble, the
// rise after it the extra buttons, the fourth fall the 0x0F nibble, and the next rise returns the
// count to 0.
void pad_th_write(GenesisBus* bus, int k, uint8_t v, uint64_t now) {
  uint8_t th = v & 0x40;
  if (!bus->pad_type[k]) {
    bus->last_th[k] = th;
    return;
  }
  pad_timeout_check(bus, k, now);
  // Rewriting the same level neither advances the sequence nor renews its timeout.
  if (th == bus->last_th[k]) return;
  if (!th) {
    if (bus->th_count[k] <= 3) ++bus->th_count[k];
  } else if (bus->th_count[k] > 3) {
    bus->th_count[k] = 0;
  }
  bus->th_edge_time[k] = now;
  bus->th_armed[k] = 1;
  bus->last_th[k] = th;
}

uint32_t io_read(GenesisBus* bus, uint32_t a, bool side_effects) {
  // Dropping bit 0 makes both bytes of a word address select the same register. Registers 2 and 4
  // are the pad data ports, mapped to pads 0 and 1 by r / 2 - 1.
  uint32_t r = a & 0x1E;
  switch (r) {
    case 0: return bus->version;
    case 2:
    case 4: {
      int k = int(r / 2 - 1);
      // Peeks skip the timeout check because it can reset the pad's sequence.
      if (side_effects && bus->pad_type[k]) pad_timeout_check(bus, k, now_68k());
      return pad_read(bus, k);
    }
    case 6: return 0xFF;  // port 3: nothing connected
    case 8: return bus->io_ctrl[0];
    case 10: return bus->io_ctrl[1];
    case 12: return bus->io_ctrl[2];
    default: return 0;
  }
}

void io_write(GenesisBus* bus, uint32_t a, uint8_t lo) {
  uint32_t r = a & 0x1E;
  switch (r) {
    case 2:
    case 4: {
      int k = int(r / 2 - 1);
      pad_th_write(bus, k, lo, now_68k());
      bus->io_data[k] = lo;
      return;
    }
    case 6: bus->io_data[2] = lo; return;
    case 8: bus->io_ctrl[0] = lo; return;
    case 10: bus->io_ctrl[1] = lo; return;
    case 12: bus->io_ctrl[2] = lo; return;
    default: return;
  }
}

// ---- YM2612 ---------------------------------------------------------------

inline uint64_t timer_a_period(uint16_t ta) { return uint64_t(1024 - (ta & 0x3FF)) * GBUS_YM_SAMPLE; }
// The timer counts up to 256, so larger register values give shorter periods: 255 is one tick, 0
// is 256 ticks.
inline uint64_t timer_b_period(uint8_t tb) { return uint64_t(256 - tb) * GBUS_YM_TIMER_B_TICK; }

inline void advance_timer(uint8_t running, uint64_t period, uint64_t* next, uint64_t t, bool flag_enabled,
                          uint8_t flag, uint8_t* status) {
  // The period test also protects the division below; a timer whose period was never computed
  // holds 0.
  if (!running || period == 0 || t < *next) return;
  // The status flag is raised only when enabled, but the timer advances either way and keeps its
  // phase. With next = 100, period = 30 and t = 165, three periods are added and next becomes 190,
  // the first overflow after t.
  if (flag_enabled) *status |= flag;
  *next += period * ((t - *next) / period + 1);
}

void ym_68k_write(GenesisBus* bus, int port, uint8_t value) {
  // Timer state and address latches are updated at the absolute time, while the sound event below
  // carries the offset within the frame.
  ym_write_side_effect(bus, port, value, now_68k());
  snd_trace_68k_write(0xA04000u + uint32_t(port), value);
  g_snd_pcz = 0xFFFF;
  audio_event_push(stamp_68k(), uint8_t(port), value);
}

void psg_68k_write(uint8_t value) {
  snd_trace_68k_write(0xC00011u, value);
  g_snd_pcz = 0xFFFF;
  audio_event_push(stamp_68k(), AUDIO_EVENT_PORT_PSG, value);
}

// ---- SRAM -----------------------------------------------------------------

void sram_map(GenesisBus* bus, uint32_t start, uint32_t end, uint32_t rom_size) {
  // An odd start is rounded down to its word. Start 0x200001 with inclusive end 0x203FFF gives a
  // window of 0x4000 bytes.
  start &= ~1u;
  // Size in 64 bits: an end near 0xFFFFFFFF must not wrap to a tiny window.
  uint64_t size = uint64_t(end) + 1 - start;
  // A rejected range leaves the bus state as it was.
  if (!(start < end) || size > GBUS_SRAM_MAX) return;
  bus->sram_present = 1;
  bus->sram_start = start;
  bus->sram_end = end;
  bus->sram_size = uint32_t(size);
  // Set when the window starts after the ROM's last byte: a ROM of 0x200000 bytes and a start of
  // 0x200000 give 1.
  bus->sram_beyond_rom = (rom_size - 1u < start) ? 1 : 0;
}

inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// ---- expansion RAM --------------------------------------------------------

inline bool exp_word_hit(uint32_t a) { return s_exp_ram && s_exp_base <= a && a + 1 < s_exp_base + s_exp_size; }
inline bool exp_byte_hit(uint32_t a) { return s_exp_ram && s_exp_base <= a && a < s_exp_base + s_exp_size; }

// ---- reads ----------------------------------------------------------------

inline uint32_t rom_word(uint32_t a) {
  // A word at $3FFFFF would need a byte past the 4 MiB image: it reads as $FF.
  uint8_t lo = a + 1 < kRomSize ? g_rom[a + 1] : 0xFF;
  return uint32_t(g_rom[a]) << 8 | lo;
}

// The first matching rule wins, so the order matters: SRAM is tested before ROM because its window
// may lie over ROM addresses. With side_effects false, no device state may change.
uint32_t read_word(GenesisBus* bus, uint32_t address, bool side_effects) {
  uint32_t a = address & 0xFFFFFF;
  uint32_t plain;
  if (gbus_plain_word(bus, a, &plain)) return plain;
  if (gbus_sram_hit(bus, a)) {
    uint32_t o = a - bus->sram_start;
    // A word at the window's last byte takes its low half from the window's first byte.
    return uint32_t(bus->sram[o]) << 8 | bus->sram[(o + 1) % bus->sram_size];
  }
  if (a < kRomSize) return rom_word(a);
  // The ROM test above has already returned for lower addresses, so the subtraction cannot wrap.
  if (g_rom_ext && a <= 0x7FFFFF && a - kRomSize < g_rom_ext_size) {
    uint32_t o = a - kRomSize;
    uint8_t lo = o + 1 < g_rom_ext_size ? g_rom_ext[o + 1] : 0xFF;  // a missing low byte reads $FF
    return uint32_t(g_rom_ext[o]) << 8 | lo;
  }
  if (exp_word_hit(a)) {
    const uint8_t* p = s_exp_ram + (a - s_exp_base);
    return uint32_t(p[0]) << 8 | p[1];
  }
  if (a >= 0xFF0000) return uint32_t(g_ram[a & 0xFFFF]) << 8 | g_ram[(a + 1) & 0xFFFF];
  if ((a & 0xFFFFF0) == 0xC00000) {
    GenesisVdp* vdp = bus->vdp;
    // Peeks use separate VDP calls for the data and control ports; the HV counter uses one call
    // for both.
    if (a < 0xC00004) return side_effects ? gvdp_read_data(vdp) : gvdp_peek_data(vdp);
    if (a < 0xC00008) return side_effects ? gvdp_read_control(vdp) : gvdp_peek_status(vdp);
    return gvdp_read_hv_counter(vdp);
  }
  if ((a & 0xFF0000) == 0xA00000) {
    uint32_t o = a & 0xFFFF;
    if (o < 0x2000) return uint32_t(bus->z80_ram[o & 0x1FFF]) << 8 | bus->z80_ram[(o + 1) & 0x1FFF];
    if (o <= 0x5FFF) {
      if (side_effects) ym_timer_update(bus, now_68k());
      // The multiplication copies the status into both bytes, so a byte read sees it at even and
      // odd addresses. A peek returns the status without bringing the timers up to date.
      return uint32_t(bus->ym_status) * 0x101u;  // no busy flag
    }
    return 0xFFFFFFFFu;
  }
  if ((a & 0xFFFFE0) == 0xA10000) return io_read(bus, a, side_effects);
  if (a == 0xA11100) return bus->busreq ? 0 : 0x0100;  // the bus is granted at once
  if (a == 0xA11200) return bus->reset_released ? 0x0100 : 0;
  return 0xFFFFFFFFu;
}

uint8_t read_byte(GenesisBus* bus, uint32_t address, bool side_effects) {
  uint32_t a = address & 0xFFFFFF;
  if (a >= 0xA00000 && a <= 0xA01FFF) return bus->z80_ram[a & 0x1FFF];
  if (gbus_sram_hit(bus, a)) return bus->sram[a - bus->sram_start];
  // Other addresses reuse the word decode and pick a half, so a byte read of a device port has the
  // side effects of a full word read.
  uint32_t w = read_word(bus, a & ~1u, side_effects);
  return uint8_t((a & 1) ? w : w >> 8);
}

}  // namespace

void gbus_init(GenesisBus* bus, GenesisVdp* vdp) {
  // Zero leaves both pads as three-button, the Z80 held in reset, SRAM absent and the timer
  // periods uncomputed. Expansion RAM is module state and is not touched.
  std::memset(bus, 0, sizeof *bus);
  bus->vdp = vdp;
  bus->version = 0x80;
}

uint32_t gbus_read16(GenesisBus* bus, uint32_t address) { return read_word(bus, address, true); }
uint8_t gbus_read8(GenesisBus* bus, uint32_t address) { return read_byte(bus, address, true); }
uint32_t gbus_peek16(GenesisBus* bus, uint32_t address) { return read_word(bus, address, false); }
uint8_t gbus_peek8(GenesisBus* bus, uint32_t address) { return read_byte(bus, address, false); }

// ---- writes -----------------------------------------------------------------

void gbus_write16(GenesisBus* bus, uint32_t address, uint16_t value) {
  uint32_t a = address & 0xFFFFFF;
  uint8_t hi = uint8_t(value >> 8), lo = uint8_t(value);
  // Work RAM repeats at its end: a word at 0xFFFFFF puts its low byte at 0xFF0000.
  if (a >= 0xFF0000) {
    g_ram[a & 0xFFFF] = hi;
    g_ram[(a + 1) & 0xFFFF] = lo;
    return;
  }
  if (gbus_sram_hit(bus, a)) {
    uint32_t o = a - bus->sram_start;
    bus->sram[o] = hi;
    bus->sram[(o + 1) % bus->sram_size] = lo;
    return;
  }
  if (a == 0xA130F0) {
    bus->sram_enabled = value & 1;
    return;
  }
  // Writes to ROM addresses are dropped; the SRAM window has had its chance above.
  if (a < kRomSize) return;
  if (exp_word_hit(a)) {
    uint8_t* p = s_exp_ram + (a - s_exp_base);
    p[0] = hi;
    p[1] = lo;
    return;
  }
  if ((a & 0xFFFFF0) == 0xC00000) {
    if (a < 0xC00004)
      gvdp_write_data(bus->vdp, value);
    else if (a < 0xC00008)
      gvdp_write_control(bus->vdp, value);
    // A DMA started by the write costs the 68000 bus time.
    int32_t stall = gvdp_consume_68k_stall();
    if (stall != 0) glue_charge_68k_stall(uint32_t(stall));
    return;
  }
  if (a >= 0xC00010 && a <= 0xC00017) {
    psg_68k_write(lo);
    return;
  }
  if ((a & 0xFF0000) == 0xA00000) {
    if ((a & 0xE000) == 0)
      bus->z80_ram[a & 0x1FFF] = hi;  // a word write stores only its high byte
    else if (a >= 0xA04000 && a <= 0xA04003)
      ym_68k_write(bus, int(a & 3), lo);
    // The 68000 cannot reach the bank register or the PSG through the Z80 area.
    return;
  }
  if ((a & 0xFFFFE0) == 0xA10000) {
    io_write(bus, a, lo);
    return;
  }
  if (a == 0xA11100) {
    // Bit 8 of the word is the request, and a read then returns 0 in that bit to show the bus is
    // held.
    bus->busreq = hi & 1;
    snd_trace_busreq(hi);
    return;
  }
  if (a == 0xA11200) {
    uint8_t released_now = hi & 1;
    // Only the change from released to held marks a reset as pending, so repeated writes of 0 do
    // not mark it again.
    if (bus->reset_released && !released_now) bus->reset_pending = 1;
    bus->reset_released = released_now;
    return;
  }
}

void gbus_write8(GenesisBus* bus, uint32_t address, uint8_t value) {
  uint32_t a = address & 0xFFFFFF;
  if (exp_byte_hit(a)) {
    s_exp_ram[a - s_exp_base] = value;
    return;
  }
  if (a >= 0xFF0000) {
    g_ram[a & 0xFFFF] = value;
    return;
  }
  if ((a & 0xFF0000) == 0xA00000) {
    // Unlike a word write, a byte write stores its value at the exact address, odd or even.
    if ((a & 0xE000) == 0)
      bus->z80_ram[a & 0x1FFF] = value;
    else if (a >= 0xA04000 && a <= 0xA04003)
      ym_68k_write(bus, int(a & 3), value);
    // Other Z80-area addresses are dropped here.
    return;
  }
  if (a == 0xC00011) {
    psg_68k_write(value);
    return;
  }
  if (gbus_sram_hit(bus, a)) {
    bus->sram[a - bus->sram_start] = value;
    return;
  }
  if (a == 0xA130F0 || a == 0xA130F1) {
    bus->sram_enabled = value & 1;
    return;
  }
  // VDP, I/O, bus request and reset see a byte write as the byte in both halves.
  gbus_write16(bus, a & 0xFFFFFE, uint16_t(value * 0x101u));
}

// ---- pads, SRAM, expansion RAM, YM2612 ---------------------------------------

void gbus_set_pad(GenesisBus* bus, int index, uint16_t bits) {
  if (!bus || index < 0 || index > 1) return;
  bus->pad_buttons[index] = bits;
}

void gbus_set_pad_type(GenesisBus* bus, int index, int type) {
  if (!bus || index < 0 || index > 1) return;
  uint8_t t = type ? 1 : 0;
  // Setting the same type again must not disturb a button sequence in progress.
  if (bus->pad_type[index] == t) return;
  bus->pad_type[index] = t;
  bus->th_count[index] = 0;
  // Starting from the level already on the port keeps the next write of that level from counting
  // as an edge.
  bus->last_th[index] = bus->io_data[index] & 0x40;
  bus->th_edge_time[index] = 0;
  bus->th_armed[index] = 0;
}

void gbus_sram_setup(GenesisBus* bus, uint32_t rom_size) {
  // The cartridge header marks external RAM with "RA" and gives its start and inclusive end as
  // big-endian longs.
  if (g_rom[0x1B0] != 'R' || g_rom[0x1B1] != 'A') return;
  sram_map(bus, be32(&g_rom[0x1B4]), be32(&g_rom[0x1B8]), rom_size);
}

void gbus_sram_set_geometry(GenesisBus* bus, uint32_t start, uint32_t end, uint32_t rom_size) {
  // Fills in a window only where none is mapped yet, so it has to run after gbus_sram_setup for
  // the header to take precedence. A start of 0 means no geometry.
  if (bus->sram_present || start == 0) return;
  sram_map(bus, start, end, rom_size);
}

uint8_t* gbus_sram_buffer(GenesisBus* bus) { return bus->sram; }
uint32_t gbus_sram_size(const GenesisBus* bus) { return bus->sram_present ? bus->sram_size : 0; }
int gbus_sram_answers(const GenesisBus* bus, uint32_t address) { return gbus_sram_hit(bus, address & 0xFFFFFF) ? 1 : 0; }

// Null memory with size 0 removes the window. Otherwise the pointer itself is kept, so the memory
// must outlive the mapping.
int gbus_map_expansion_ram(uint32_t base, uint8_t* memory, uint32_t size) {
  if (!memory) {
    if (size != 0) return 0;
    s_exp_ram = nullptr;
    s_exp_base = s_exp_size = 0;
    return 1;
  }
  // The window must lie wholly in 0x800000-0x9FFFFF; at base 0x9FFFFE the largest size is 2.
  if (size == 0 || (base & 1) || (size & 1) || base < 0x800000 || base > 0x9FFFFF || size > 0xA00000 - base)
    return 0;
  s_exp_ram = memory;
  s_exp_base = base;
  s_exp_size = size;
  return 1;
}

void ym_timer_update(GenesisBus* bus, uint64_t t) {
  advance_timer(bus->ym_ta_running, bus->ym_ta_period, &bus->ym_ta_next, t, (bus->ym_timer_ctrl & 0x04) != 0,
                0x01, &bus->ym_status);
  advance_timer(bus->ym_tb_running, bus->ym_tb_period, &bus->ym_tb_next, t, (bus->ym_timer_ctrl & 0x08) != 0,
                0x02, &bus->ym_status);
}

void ym_write_side_effect(GenesisBus* bus, int port, uint8_t v, uint64_t t) {
  // Overflows up to t are settled with the old settings before the write changes them.
  ym_timer_update(bus, t);
  if ((port & 1) == 0) {
    bus->ym_addr[(port >> 1) & 1] = v;
    return;
  }
  if (port != 1) return;  // part-2 registers hold no timer
  switch (bus->ym_addr[0]) {
    case 0x24:
      // Register 0x24 holds the upper eight of timer A's ten bits, 0x25 the lower two. A new
      // period leaves the pending overflow time alone and counts from that overflow on.
      bus->ym_ta = uint16_t((v << 2) | (bus->ym_ta & 3));
      bus->ym_ta_period = timer_a_period(bus->ym_ta);
      return;
    case 0x25:
      bus->ym_ta = uint16_t((bus->ym_ta & 0x3FC) | (v & 3));
      bus->ym_ta_period = timer_a_period(bus->ym_ta);
      return;
    case 0x26:
      bus->ym_tb = v;
      bus->ym_tb_period = timer_b_period(bus->ym_tb);
      return;
    case 0x27:
      // Bits 4 and 5 clear the flags of timers A and B; bits 2 and 3, kept in ym_timer_ctrl, let
      // later overflows set them.
      if (v & 0x10) bus->ym_status &= uint8_t(~0x01);
      if (v & 0x20) bus->ym_status &= uint8_t(~0x02);
      bus->ym_timer_ctrl = v;
      // Only a stopped timer is loaded, so rewriting this register while it runs keeps its phase.
      if ((v & 0x01) && !bus->ym_ta_running) {
        if (bus->ym_ta_period == 0) bus->ym_ta_period = timer_a_period(bus->ym_ta);
        bus->ym_ta_next = t + bus->ym_ta_period;
      }
      bus->ym_ta_running = v & 0x01;
      if (v & 0x02) {
        if (!bus->ym_tb_running) {
          if (bus->ym_tb_period == 0) bus->ym_tb_period = timer_b_period(bus->ym_tb);
          bus->ym_tb_next = t + bus->ym_tb_period;
        }
        bus->ym_tb_running = 1;
      } else {
        bus->ym_tb_running = 0;
      }
      return;
    default:
      return;
  }
}

// The trace hooks do nothing here, so the write paths can call them unconditionally.
void snd_trace_68k_write(uint32_t, uint8_t) {}
void snd_trace_z80(uint16_t, uint8_t) {}
void snd_trace_busreq(uint8_t) {}
