// Machine record and frame loop: 262 lines of 3420 master cycles; per line the
// guest's 488-cycle chunk on the game fiber, latched interrupt services, the
// Z80 slice with carry, the vertical interrupt, row delivery and the
// horizontal interrupt. Also the row palette, time stamps and the machine's
// state-file and rollback sections.
//
// Sections: record and module state; callbacks; row delivery; frame loop;
// state file and rollback; diagnostics stubs.
#include "runtime/machine/machine.h"

#include <cstdio>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/machine_internal.h"
#include "runtime/machine/vdp_internal.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/state/chip_trace.h"

GenesisMachine g_machine;
bool g_machine_z80_idle_skip = true;
uint64_t g_machine_z80_idle_counted;
uint8_t g_sndwatch[8192];

namespace {

uint32_t s_line_base;  // master-cycle offset of the current line in the frame
uint32_t s_z80_off;    // 15 x Z80 cycles already run in the line

// Row palette: 0-63 normal, 64-127 shadow, 128-191 highlight colours of the 64
// CRAM entries, 192 opaque black, 193-255 the presentation palette.
uint32_t s_cram_argb[256];

constexpr int kRowMax = GVDP_ROW_MAX;
uint32_t s_rowbuf[kRowMax];
uint8_t s_idxbuf[kRowMax];
GvdpCapturedRow s_raster;

// Host fields of the stored block (zeroed in rollback sections, kept on loads).
constexpr size_t kVdpHostOff = offsetof(GenesisMachine, vdp) + GVDP_HOST_FIELDS_OFFSET;
constexpr size_t kVdpHostLen = GVDP_HOST_FIELDS_SIZE;
constexpr size_t kBusHostOff = offsetof(GenesisMachine, bus_io) + offsetof(GenesisBus, vdp);
constexpr size_t kBusHostLen = sizeof(GenesisVdp*);
constexpr size_t kZ80HostOff = offsetof(GenesisMachine, z80);
constexpr size_t kZ80HostLen = offsetof(Z80Cpu, cycles);
static_assert(kVdpHostOff == 0x10100 && kVdpHostLen == 32);
static_assert(kBusHostOff == 0x10120 && kBusHostLen == 8);
static_assert(kZ80HostOff == 0x161A8 && kZ80HostLen == 40);

// Rollback section trailer.
constexpr size_t kRbFrameOff = 0x16200;
constexpr size_t kRbLineOff = 0x16208;
constexpr size_t kRbStallOff = 0x1620C;
constexpr size_t kRbSpritesOff = 0x16210;
constexpr size_t kRbReservedOff = 0x16214;
static_assert(kRbFrameOff == MACHINE_IMAGE_SIZE && kRbReservedOff + 4 == MACHINE_RB_SIZE);

inline void put_u32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}
inline void put_u64(uint8_t* p, uint64_t v) {
  for (int k = 0; k < 8; ++k) p[k] = uint8_t(v >> (8 * k));
}
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t get_u64(const uint8_t* p) { return uint64_t(get_u32(p)) | uint64_t(get_u32(p + 4)) << 32; }

// ---- callbacks ---------------------------------------------------------------

uint16_t vdp_bus_read(void*, uint32_t address) { return uint16_t(gbus_read16(&g_machine.bus_io, address)); }

void colour_cb(void*, int index, uint16_t value) {
  if (index < 0 || index >= 64) return;
  unsigned c = genesis_dac_index(value);
  s_cram_argb[index] = genesis_dac_colors[GENESIS_DAC_NORMAL][c];
  s_cram_argb[index + 64] = genesis_dac_colors[GENESIS_DAC_SHADOW][c];
  s_cram_argb[index + 128] = genesis_dac_colors[GENESIS_DAC_HIGHLIGHT][c];
}

// Z80 RAM (and its mirror below $4000), where nearly every fetch lands, is read
// here as gbus_z80_read reads it, without the second call.
uint8_t z80_read(void* user, uint16_t address) {
  GenesisBus* bus = static_cast<GenesisBus*>(user);
  if (address < 0x4000) return bus->z80_ram[address & 0x1FFF];
  return gbus_z80_read(bus, address);
}
void z80_write(void* user, uint16_t address, uint8_t value) {
  gbus_z80_write(static_cast<GenesisBus*>(user), address, value);
}
// I/O ports put the accumulator on the high address lines.
uint8_t z80_port_in(Z80Cpu* z80, uint8_t port) {
  return gbus_z80_read(static_cast<GenesisBus*>(z80->user), uint16_t(z80->a << 8 | port));
}
void z80_port_out(Z80Cpu* z80, uint8_t port, uint8_t value) {
  gbus_z80_write(static_cast<GenesisBus*>(z80->user), uint16_t(z80->a << 8 | port), value);
}

void rebuild_colour_cache() {
  for (int i = 0; i < 64; ++i) colour_cb(nullptr, i, g_machine.vdp.cram[i]);
}

// PC 0 and a cleared interrupt state; the other registers keep their values.
void z80_reset_line() {
  Z80Cpu& z = g_machine.z80;
  z.pc = 0;
  z.interrupt_mode = 0;
  z.iff_delay = 0;
  z.state &= uint8_t(~(Z80_STATE_IFF1 | Z80_STATE_IFF2 | Z80_STATE_HALTED | Z80_STATE_INT_PENDING |
                       Z80_STATE_NMI_PENDING));
  z.int_data = 0xFF;
}

void wire_host_fields() {
  GenesisMachine& m = g_machine;
  m.vdp.dma_read = vdp_bus_read;
  m.vdp.dma_read_user = nullptr;
  m.vdp.cram_changed = colour_cb;
  m.vdp.cram_changed_user = nullptr;
  m.bus_io.vdp = &m.vdp;
  m.z80.read = z80_read;
  m.z80.write = z80_write;
  m.z80.port_in = z80_port_in;
  m.z80.port_out = z80_port_out;
  m.z80.user = &m.bus_io;
}

// ---- row delivery --------------------------------------------------------------

// Indices to ARGB through the row palette, eight indices a step from one
// register, one pixel a store: pairing pixels into wider stores costs more
// shuffling than the stores it saves (locals: the stores could alias the
// record).
void convert_row(NativeRow* nr) {
  const uint8_t* idx = nr->idx;
  uint32_t* argb = nr->argb;
  const uint32_t* pal = s_cram_argb;
  const int count = nr->count;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t ix;
    std::memcpy(&ix, idx + i, 8);
    const uint32_t px[8] = {pal[ix & 0xFF],         pal[(ix >> 8) & 0xFF],  pal[(ix >> 16) & 0xFF],
                            pal[(ix >> 24) & 0xFF], pal[(ix >> 32) & 0xFF], pal[(ix >> 40) & 0xFF],
                            pal[(ix >> 48) & 0xFF], pal[ix >> 56]};
    for (int k = 0; k < 8; ++k) std::memcpy(argb + i + k, &px[k], 4);
  }
  for (; i < count; ++i) argb[i] = pal[idx[i]];
  nr->argb_ready = 1;
}

void native_row_prepare(NativeRow* nr) {
  int count = nr->captured ? gvdp_compose_captured(nr->captured, nr->idx)
                           : gvdp_render_scanline(nr->machine, nr->row, nr->idx);
  nr->count = count < 0 ? 0 : count > kRowMax ? kRowMax : count;
  if (nr->captured) {
    std::memcpy(&s_cram_argb[193], nr->captured->host_colors, GVDP_HOST_COLORS * sizeof(uint32_t));
  } else if (const uint32_t* host = gvdp_host_palette()) {
    std::memcpy(&s_cram_argb[193], host, GVDP_HOST_COLORS * sizeof(uint32_t));
  } else if (gvdp_ext_active()) {
    for (int i = 0; i < 48; ++i)
      s_cram_argb[193 + i] =
          genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(gvdp_ext_color(nr->row, 1 + i / 16, i % 16))];
  }
  nr->prepared = 1;
}

const uint32_t* native_row_fetch(NativeRow* nr) {
  if (nr->argb_ready) return nr->argb;
  if (!nr->prepared) native_row_prepare(nr);
  convert_row(nr);
  return nr->argb;
}

struct FrameSinks {
  GenesisRowSink sink;
  void* sink_user;
  const GenesisRowPresentation* hooks;
  void* hook_user;                    // U
  const GenesisIndexedSink* indexed;  // or null
};

void deliver_row(const FrameSinks& fs, int r) {
  GenesisVdp* vdp = &g_machine.vdp;
  NativeRow nr = {vdp, r, 0, 0, 0, s_idxbuf, s_rowbuf, nullptr};
  if (fs.hooks && fs.hooks->decide) {
    int v = fs.hooks->decide(fs.hook_user);
    if (v != 0) {
      if (!(v & 2)) {
        gvdp_evaluate_scanline(vdp, r);  // the following rows depend on its sprite state
      } else if (gvdp_capture_presented_scanline(vdp, r, &s_raster)) {
        nr.captured = &s_raster;
      } else {
        native_row_prepare(&nr);
        convert_row(&nr);
      }
      if (fs.hooks->presenter)
        fs.hooks->presenter(fs.hook_user, vdp, r, gvdp_active_width(vdp), native_row_fetch, &nr, nr.captured);
      return;
    }
  }
  if (fs.indexed && fs.indexed->indexed) {
    native_row_prepare(&nr);
    if (!fs.indexed->predicate || fs.indexed->predicate(fs.indexed->user, r, nr.count)) {
      fs.indexed->indexed(fs.indexed->user, r, s_idxbuf, nr.count, s_cram_argb);
      return;
    }
  }
  if (!nr.prepared) native_row_prepare(&nr);
  if (!nr.argb_ready) convert_row(&nr);
  fs.sink(fs.sink_user, r, s_rowbuf, nr.count);
}

// ---- frame loop -------------------------------------------------------------

// A sound driver's idle iteration at the Z80's PC: a poll (LD A,(IX+d),
// LD A,(IY+d) or LD A,(nn) of Z80 RAM or the YM2612 status; AND n, CP n,
// AND A, OR A or BIT b,A; JR Z, JR NZ or JR back to the poll) or a jump to
// itself. Its code lies in Z80 RAM, which nothing writes during a slice.
struct IdleLoop {
  uint16_t head;   // the iteration's first instruction
  uint8_t steps;   // instructions in one iteration
  bool ym;         // it reads the YM2612 status
};

bool idle_loop_at(const Z80Cpu& z, const GenesisBus& bus, IdleLoop* loop) {
  const uint32_t pc = z.pc;
  if (pc > 0x4000 - 8) return false;
  const uint8_t* b = bus.z80_ram + (pc & 0x1FFF);
  if ((pc & 0x1FFF) > 0x2000 - 8) return false;  // no wrap inside the mirror
  loop->head = uint16_t(pc);
  if ((b[0] == 0x18 && b[1] == 0xFE) || (b[0] == 0xC3 && uint32_t(b[1] | b[2] << 8) == pc)) {
    loop->steps = 1;
    loop->ym = false;
    return true;
  }
  uint32_t address;
  if (b[0] == 0x3A) {
    address = uint32_t(b[1] | b[2] << 8);
  } else if ((b[0] == 0xDD || b[0] == 0xFD) && b[1] == 0x7E) {
    address = uint32_t((b[0] == 0xDD ? z.ix : z.iy) + int8_t(b[2])) & 0xFFFF;
  } else {
    return false;
  }
  if (address >= 0x6000) return false;
  uint32_t at = 3;
  if (b[at] == 0xE6 || b[at] == 0xFE || (b[at] == 0xCB && (b[at + 1] & 0xC7) == 0x47))
    at += 2;
  else if (b[at] == 0xA7 || b[at] == 0xB7)
    at += 1;
  else
    return false;
  if (b[at] != 0x18 && b[at] != 0x20 && b[at] != 0x28) return false;
  if (((pc + at + 2 + int8_t(b[at + 1])) & 0xFFFF) != pc) return false;
  loop->steps = 3;
  loop->ym = address >= 0x4000;
  return true;
}

// No interrupt can be taken after any instruction of the iteration.
bool no_interrupt_possible(const Z80Cpu& z) {
  if (z.iff_delay || (z.state & (Z80_STATE_HALTED | Z80_STATE_NMI_PENDING))) return false;
  return !((z.state & Z80_STATE_INT_PENDING) && (z.state & Z80_STATE_IFF1));
}

// The first master cycle at which reading the YM2612 status would change the
// timers or their flags (UINT64_MAX when neither runs).
uint64_t ym_status_stable_until(const GenesisBus& bus) {
  uint64_t until = UINT64_MAX;
  if (bus.ym_ta_running && bus.ym_ta_period && bus.ym_ta_next < until) until = bus.ym_ta_next;
  if (bus.ym_tb_running && bus.ym_tb_period && bus.ym_tb_next < until) until = bus.ym_tb_next;
  return until;
}

void run_z80_slice() {
  GenesisMachine& m = g_machine;
  if (!m.bus_io.reset_released || m.bus_io.busreq) return;  // held: the carry waits
  if (m.bus_io.reset_pending) {
    m.bus_io.reset_pending = 0;
    z80_reset_line();
  }
  Z80Cpu& z = m.z80;
  z.cycles = 0;
  uint32_t n = m.z80_carry;
  uint32_t previous = 0;
  // An idle iteration is watched through one plain run from its head; every
  // later one that fits the slice repeats it exactly (nothing outside the Z80
  // runs during a slice, and its poll reads nothing that changes before the
  // last of them), so those are counted in closed form: cycles, R and the time.
  IdleLoop loop{};
  bool armed = false;
  uint32_t armed_n = 0, last_n = 0;
  uint8_t armed_r = 0, steps = 0;
  while (n < MACHINE_Z80_PER_LINE) {
    if (g_machine_z80_idle_skip) {
      if (armed && steps == loop.steps) {
        armed = false;
        if (z.pc == loop.head && no_interrupt_possible(z)) {
          const uint32_t span = n - armed_n, last = last_n - armed_n;
          uint32_t count = n + last < MACHINE_Z80_PER_LINE ? (MACHINE_Z80_PER_LINE - 1 - last - n) / span + 1 : 0;
          if (loop.ym && count) {
            // Iteration j reads the status at first + 15 j span, which must
            // stay below the time the status could change.
            const uint64_t first =
                uint64_t(g_snd_frame) * MACHINE_MASTER_PER_FRAME + s_line_base + 15u * uint64_t(n);
            const uint64_t until = ym_status_stable_until(m.bus_io);
            const uint64_t fit = until > first ? (until - first - 1) / (15u * uint64_t(span)) + 1 : 0;
            if (fit < count) count = uint32_t(fit);
          }
          if (count) {
            const uint32_t r_step = uint32_t(z.r - armed_r) & 0x7F;
            g_machine_z80_idle_counted += count;
            z.cycles += count * span;
            z.r = uint8_t((z.r & 0x80) | ((z.r + count * r_step) & 0x7F));
            n += count * span;
            s_z80_off = 15 * (n - span + last);
            previous = z.cycles;
            if (n >= MACHINE_Z80_PER_LINE) break;
          }
        }
      }
      if (!armed && no_interrupt_possible(z) && idle_loop_at(z, m.bus_io, &loop)) {
        armed = true;
        armed_n = n;
        armed_r = z.r;
        steps = 0;
      }
      if (armed) {
        if (steps + 1 == loop.steps) last_n = n;
        ++steps;
      }
    }
    s_z80_off = 15 * n;
    z80_step(&z);
    n += z.cycles - previous;
    previous = z.cycles;
  }
  m.z80_carry = n - MACHINE_Z80_PER_LINE;
}

}  // namespace

GenesisBus* machine_init(void) {
  GenesisMachine& m = g_machine;
  std::memset(&m, 0, sizeof m);
  gvdp_init(&m.vdp);
  gbus_init(&m.bus_io, &m.vdp);
  z80_init(&m.z80);
  z80_reset_line();
  s_cram_argb[192] = 0xFF000000u;
  wire_host_fields();
  // The palette follows the (zeroed) CRAM from the start, as it does after a
  // state load: otherwise colours never written would differ between a run and
  // the same run resumed from a state (and keep a previous machine's colours).
  rebuild_colour_cache();
  return &m.bus_io;
}

void machine_run_frame_ex(GenesisRowSink sink, void* sink_user, const GenesisRowPresentation* hooks) {
  GenesisMachine& m = g_machine;
  GenesisVdp* vdp = &m.vdp;
  FrameSinks fs = {sink, sink_user, hooks, sink_user, nullptr};
  if (sink == genesis_indexed_sink_adapter && sink_user) {
    fs.indexed = static_cast<const GenesisIndexedSink*>(sink_user);
    fs.hook_user = fs.indexed->user;
  }
  // The frame's height is taken once: a mid-frame V30 switch shows next frame.
  const int height = gvdp_screen_height(vdp);
  for (int line = 0; line < int(MACHINE_LINES); ++line) {
    int flags = gvdp_begin_scanline(vdp, line);
    s_line_base = uint32_t(line) * MACHINE_MASTER_PER_LINE;
    s_z80_off = 0;
    g_snd_line = line;
    glue_run_game_chunk(MACHINE_68K_PER_LINE);
    // An interrupt held earlier because the guest could not take it goes now.
    glue_own_vint_service_latched(vdp);
    glue_own_hint_service_latched(vdp);
    run_z80_slice();
    if (flags & GVDP_IRQ_VINT) {
      // The Z80's INT stays latched until it accepts it.
      m.z80.state |= Z80_STATE_INT_PENDING;
      glue_own_interrupt(6, vdp);
    }
    if (line < height) {
      int d = gvdp_interlace_double(vdp);
      for (int k = 0; k <= d; ++k) {
        int r = (line << d) + k;
        if (!sink)
          gvdp_evaluate_scanline(vdp, r);
        else
          deliver_row(fs, r);
      }
    }
    if (flags & GVDP_IRQ_HINT) glue_own_interrupt(4, vdp);
    m.master_count += MACHINE_MASTER_PER_LINE;
  }
  g_snd_frame += 1;
}

void machine_run_frame(GenesisRowSink sink, void* sink_user) { machine_run_frame_ex(sink, sink_user, nullptr); }

uint32_t machine_z80_stamp(void) { return s_line_base + s_z80_off; }
uint32_t machine_z80_pc(void) { return g_machine.z80.pc; }

void machine_set_pad(int index, uint16_t bits) {
  if (index < 0 || index > 1) return;
  gbus_set_pad(&g_machine.bus_io, index, bits);
}

void machine_set_pad_type(int index, int type) { gbus_set_pad_type(&g_machine.bus_io, index, type); }

void genesis_indexed_sink_adapter(void* record, int row, const uint32_t* pixels, int count) {
  const GenesisIndexedSink* s = static_cast<const GenesisIndexedSink*>(record);
  if (!s || !s->argb) return;
  s->argb(s->user, row, pixels, count);
}

// ---- state file and rollback ------------------------------------------------

namespace {

// Copies a stored image over the block, keeping the running machine's host
// fields and the cartridge's SRAM geometry.
void apply_image(const uint8_t* image) {
  GenesisMachine& m = g_machine;
  GenesisBus& b = m.bus_io;
  uint32_t start = b.sram_start, end = b.sram_end, size = b.sram_size;
  uint8_t present = b.sram_present, beyond = b.sram_beyond_rom;
  std::memcpy(&m, image, MACHINE_IMAGE_SIZE);
  wire_host_fields();
  b.sram_start = start;
  b.sram_end = end;
  b.sram_size = size;
  b.sram_present = present;
  b.sram_beyond_rom = beyond;
}

// The state-file section on its way in or out.
uint8_t s_load_buf[MACHINE_STATE_SIZE];

// The block with its host fields zeroed: stored files carry no host
// addresses, so two identical runs write identical files (loads keep the
// running machine's own fields anyway).
void stored_image(uint8_t* out) {
  std::memcpy(out, &g_machine, MACHINE_IMAGE_SIZE);
  std::memset(out + kVdpHostOff, 0, kVdpHostLen);
  std::memset(out + kBusHostOff, 0, kBusHostLen);
  std::memset(out + kZ80HostOff, 0, kZ80HostLen);
}

}  // namespace

int machine_save_state(FILE* file) {
  if (!file) return 0;
  stored_image(s_load_buf);
  put_u64(s_load_buf + MACHINE_IMAGE_SIZE, g_snd_frame);
  return std::fwrite(s_load_buf, 1, MACHINE_STATE_SIZE, file) == MACHINE_STATE_SIZE ? 1 : 0;
}

int machine_load_state(FILE* file) {
  // Read the whole section before touching the machine: a short file must not
  // leave a half-loaded machine behind.
  if (!file || std::fread(s_load_buf, 1, MACHINE_STATE_SIZE, file) != MACHINE_STATE_SIZE) {
    std::fprintf(stderr, "[machine] state load refused: short machine section\n");
    return 0;
  }
  gvdp_hd_reset();
  apply_image(s_load_buf);
  g_snd_frame = uint32_t(get_u64(s_load_buf + MACHINE_IMAGE_SIZE));
  rebuild_colour_cache();
  return 1;
}

size_t machine_rb_save(void* buffer, size_t length) {
  if (!buffer) return MACHINE_RB_SIZE;
  if (length < MACHINE_RB_SIZE) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  stored_image(out);
  put_u64(out + kRbFrameOff, g_snd_frame);
  put_u32(out + kRbLineOff, uint32_t(g_snd_line));
  put_u32(out + kRbStallOff, uint32_t(gvdp_rb_pending_stall()));
  put_u32(out + kRbSpritesOff, gvdp_unlimited_sprites());
  put_u32(out + kRbReservedOff, 0);
  return MACHINE_RB_SIZE;
}

int machine_rb_load(const void* buffer, size_t length) {
  if (!buffer) return 0;
  if (length != MACHINE_RB_SIZE) {
    std::fprintf(stderr, "[machine] rollback section refused: %zu bytes, expected %u\n", length,
                 unsigned(MACHINE_RB_SIZE));
    return 0;
  }
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  gvdp_hd_reset();
  apply_image(in);
  g_snd_frame = uint32_t(get_u64(in + kRbFrameOff));
  g_snd_line = int32_t(get_u32(in + kRbLineOff));
  gvdp_rb_set_pending_stall(int32_t(get_u32(in + kRbStallOff)));
  gvdp_set_unlimited_sprites(get_u32(in + kRbSpritesOff));
  rebuild_colour_cache();
  return 1;
}

// ---- diagnostics stubs ------------------------------------------------------

void snd_trace_dump(const char*) {
  std::fputs("[SND] trace not compiled in: this build keeps no sound trace and writes no file\n", stderr);
}
void z80_ram_dump(const char*) { std::fputs("[SND] z80 dump not compiled in: this build writes no Z80 RAM dump\n", stderr); }

// ---- internal (tests) -------------------------------------------------------

const uint32_t* machine_row_palette(void) { return s_cram_argb; }
