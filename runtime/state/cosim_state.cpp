// Co-simulation hash and fault injection.
//
// Sections: hashing; sub-hashes; combined value; injection.
#include "runtime/state/cosim_state.h"

#include <initializer_list>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/machine/machine.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"

namespace {

// ---- Hashing ----------------------------------------------------------------

constexpr uint64_t kBasis = 0x14650FB0739D0383ull;
constexpr uint64_t kPrime = 0x100000001B3ull;

// FNV-1a 64 over values written out little-endian, whatever the host order.
struct Fnv {
  uint64_t h = kBasis;
  void u8(uint8_t v) {
    h ^= v;
    // The product wraps modulo 2^64, which unsigned arithmetic defines, so each host gets the same
    // digest. XOR before multiply is the 1a order; swapping the two gives other hashes.
    h *= kPrime;
  }
  // Low byte first by shifting, not by copying memory: 0x1234 feeds 34, then 12. The wider forms
  // build on this one, so u32(0x11223344) feeds 44 33 22 11.
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void bytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(p[i]);
  }
};

// ---- Sub-hashes ---------------------------------------------------------------

uint64_t hash_cpu() {
  Fnv f;
  for (uint32_t d : g_cpu.d) f.u32(d);
  for (uint32_t a : g_cpu.a) f.u32(a);
  f.u16(g_cpu.sr);
  f.u32(g_cpu.usp);
  return f.h;
}

// Each value enters as four bytes, whatever width its source has, so a one-bit latch still moves
// the digest by a full u32 step.
uint64_t hash_sched() {
  Fnv f;
  f.u32(g_audio_cycle_counter);
  f.u32(g_68k_stamp_rebase);
  f.u32(glue_cosim_vint_latched());
  f.u32(glue_cosim_hint_latched());
  f.u32(g_machine.master_count);
  f.u32(g_machine.z80_carry);
  return f.h;
}

uint64_t hash_ram() {
  Fnv f;
  f.bytes(g_ram, sizeof g_ram);
  return f.h;
}

// Record order after the callbacks and the user pointer.
uint64_t hash_z80() {
  const Z80Cpu& z = g_machine.z80;
  Fnv f;
  f.u64(z.cycles);
  // A braced list in a range-for needs one element type, so the 16-bit registers and the byte
  // registers go through separate loops.
  for (uint16_t r : {z.pc, z.sp, z.ix, z.iy, z.wz}) f.u16(r);
  for (uint8_t r : {z.a, z.b, z.c, z.d, z.e, z.h, z.l, z.a_, z.b_, z.c_, z.d_, z.e_, z.h_, z.l_, z.f_, z.i, z.r,
                    z.flags, z.iff_delay, z.interrupt_mode, z.int_data, z.state})
    f.u8(r);
  return f.h;
}

uint64_t hash_z80ram() {
  Fnv f;
  f.bytes(g_machine.bus_io.z80_ram, sizeof g_machine.bus_io.z80_ram);
  return f.h;
}

// The fields after the Z80 RAM in record order, without padding; the SRAM
// bytes last, and only as many as a window of 1..16384 bytes holds.
uint64_t hash_bus() {
  const GenesisBus& b = g_machine.bus_io;
  Fnv f;
  f.u32(b.bank);
  for (uint8_t v : {b.busreq, b.reset_released, b.reset_pending, b.ym_addr[0], b.ym_addr[1], b.ym_tb,
                    b.ym_timer_ctrl, b.ym_status, b.ym_tb_running})
    f.u8(v);
  f.u64(b.ym_tb_next);
  f.u64(b.ym_tb_period);
  f.u16(b.ym_ta);
  f.u8(b.ym_ta_running);
  f.u64(b.ym_ta_next);
  f.u64(b.ym_ta_period);
  // Pad state goes in field by field, port 0 before port 1 within each field, not port by port;
  // regrouping these loops would change the digest.
  for (int p = 0; p < 2; ++p) f.u16(b.pad_buttons[p]);
  for (int p = 0; p < 2; ++p) f.u8(b.pad_type[p]);
  for (int p = 0; p < 2; ++p) f.u8(b.th_count[p]);
  for (int p = 0; p < 2; ++p) f.u8(b.last_th[p]);
  for (int p = 0; p < 2; ++p) f.u64(b.th_edge_time[p]);
  for (int p = 0; p < 2; ++p) f.u8(b.th_armed[p]);
  f.bytes(b.io_data, sizeof b.io_data);
  f.bytes(b.io_ctrl, sizeof b.io_ctrl);
  f.u8(b.version);
  f.u8(b.sram_present);
  f.u8(b.sram_enabled);
  f.u32(b.sram_start);
  f.u32(b.sram_end);
  f.u32(b.sram_size);
  f.u8(b.sram_beyond_rom);
  // The size was hashed above, so a window of 0 or 16385 bytes still shows in the digest although
  // its bytes are skipped. The upper bound also keeps the read inside the sram array.
  if (b.sram_size >= 1 && b.sram_size <= GBUS_SRAM_MAX) f.bytes(b.sram, b.sram_size);
  return f.h;
}

// Memories and registers, then the port, status and interrupt state; the
// DMA-read and CRAM callbacks are host fields.
uint64_t hash_vdp() {
  const GenesisVdp& v = g_machine.vdp;
  Fnv f;
  f.bytes(v.vram, sizeof v.vram);
  // CRAM and VSRAM hold 16-bit words, so they go through u16 and not bytes(), which would expose
  // the host's byte order.
  for (uint16_t c : v.cram) f.u16(c);
  for (uint16_t s : v.vsram) f.u16(s);
  f.bytes(v.regs, sizeof v.regs);
  f.u8(v.cmd_pending);
  f.u8(v.code);
  f.u16(v.addr);
  for (uint8_t s : {v.vblank, v.hblank, v.dma_busy, v.sprite_overflow, v.sprite_collision, v.vint_pending})
    f.u8(s);
  f.u16(v.hint_counter);
  f.u16(v.line);
  f.u8(v.dma_fill_pending);
  return f.h;
}

// ---- Injection state -------------------------------------------------------------

int32_t s_ram_offset = -1;
uint8_t s_ram_xor;
// -1 means no register is pending; s_ram_offset uses the same mark for the RAM byte. The XOR
// values alone cannot tell, since 0 is a legal value.
int32_t s_reg = -1;
uint32_t s_reg_xor;

}  // namespace

// ---- Combined value -------------------------------------------------------------

uint64_t cosim_state_hash(CosimStateHashes* out) {
  CosimStateHashes h;
  h.cpu = hash_cpu();
  h.sched = hash_sched();
  h.ram = hash_ram();
  h.z80 = hash_z80();
  h.z80ram = hash_z80ram();
  h.bus = hash_bus();
  h.vdp = hash_vdp();
  h.fm = ym2612_cosim_hash();
  h.psg = psg_cosim_hash();
  h.evq = audio_event_cosim_hash();
  if (out) *out = h;
  Fnv f;
  // The parts enter in struct order, eight bytes each, starting from a fresh basis. A changed
  // sub-hash therefore changes the input of this fold, while out tells which one it was.
  for (uint64_t part : {h.cpu, h.sched, h.ram, h.z80, h.z80ram, h.bus, h.vdp, h.fm, h.psg, h.evq}) f.u64(part);
  return f.h;
}

// ---- Injection -------------------------------------------------------------------

void cosim_inject_ram(uint32_t offset, uint32_t value) {
  // The modulo keeps the index inside work RAM and non-negative, so -1 stays free as the idle
  // mark: offset 0x10004 becomes 4. A second call before the apply replaces the first.
  s_ram_offset = int32_t(offset % GLUE_RAM_SIZE);
  s_ram_xor = uint8_t(value);
}

// The number is stored unchecked; the range test happens when the injection is applied.
void cosim_inject_reg(int32_t reg, uint32_t value) {
  s_reg = reg;
  s_reg_xor = value;
}

void cosim_state_apply_pending_injection(void) {
  // XOR flips just the bits set in the value, so injecting the same value again restores the byte,
  // and a low byte of 0 changes nothing.
  if (s_ram_offset >= 0) g_ram[s_ram_offset] ^= s_ram_xor;
  if (s_reg >= 0 && s_reg < 8)
    g_cpu.d[s_reg] ^= s_reg_xor;
  else if (s_reg >= 8 && s_reg < 16)
    g_cpu.a[s_reg - 8] ^= s_reg_xor;
  // Clearing here makes an injection act once; without it the next call would flip the same bits
  // back.
  cosim_state_reset();
}

void cosim_state_reset(void) {
  s_ram_offset = -1;
  s_ram_xor = 0;
  s_reg = -1;
  s_reg_xor = 0;
}
