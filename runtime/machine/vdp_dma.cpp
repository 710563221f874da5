// VDP DMA: 68000 transfer, VRAM fill and VRAM copy, and the 68000 stall the
// transfers owe.
//
// Every transfer runs to completion inside the port write that starts it. A
// 68000 transfer's bus time is charged afterwards: the memory map takes the
// owed cycles with gvdp_consume_68k_stall after each port write.
#include <cstdint>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_internal.h"

// 68000 cycles owed for DMA since the last gvdp_consume_68k_stall; carried by
// the rollback section, not by state files.
static int32_t s_pending_68k_stall;

int32_t gvdp_consume_68k_stall(void) {
  int32_t owed = s_pending_68k_stall;
  s_pending_68k_stall = 0;
  return owed;
}

int32_t gvdp_rb_pending_stall(void) { return s_pending_68k_stall; }

void gvdp_rb_set_pending_stall(int32_t cycles) { s_pending_68k_stall = cycles; }

uint16_t gvdp_dma_length_reg(const GenesisVdp* vdp) {
  return (uint16_t)(vdp->regs[19] | (vdp->regs[20] << 8));
}

uint16_t gvdp_dma_source_reg(const GenesisVdp* vdp) {
  return (uint16_t)(vdp->regs[21] | (vdp->regs[22] << 8));
}

uint32_t gvdp_dma_68k_source(const GenesisVdp* vdp) {
  uint32_t word_address = ((uint32_t)(vdp->regs[23] & 0x7F) << 16) | gvdp_dma_source_reg(vdp);
  return word_address * 2;
}

static uint32_t units_of(uint16_t length) { return length ? length : 65536u; }

int32_t gvdp_dma_stall_cycles(const GenesisVdp* vdp, uint32_t words) {
  // Words per line the VDP can take from the 68000 bus: few slots while it
  // fetches for an active display, most of the line otherwise.
  int h40 = vdp->regs[12] & 0x01;
  int active = !vdp->vblank && (vdp->regs[1] & 0x40);
  uint32_t rate = active ? (h40 ? 18u : 16u) : (h40 ? 205u : 166u);
  return (int32_t)((uint64_t)words * GVDP_68K_PER_LINE / rate);
}

static void add_stall(int32_t cycles) {
  // Saturate: nothing collects the stall between back-to-back transfers
  // outside the memory map (tools, tests), and a wrap would turn it negative.
  int64_t sum = (int64_t)s_pending_68k_stall + cycles;
  s_pending_68k_stall = sum > INT32_MAX ? INT32_MAX : (int32_t)sum;
}

static void dma_68k(GenesisVdp* vdp) {
  uint16_t length = gvdp_dma_length_reg(vdp);
  uint32_t source = gvdp_dma_68k_source(vdp);
  uint8_t reason = vdp->dma_read ? GVDP_REASON_NONE : GVDP_REASON_NO_CALLBACK;
  gvdp_log_event(vdp, GVDP_EV_DMA_68K, vdp->code, reason, vdp->addr, 0, vdp->regs[15], length,
                 source);
  vdp->dma_busy = 1;
  if (!vdp->dma_read) {
    vdp->dma_busy = 0;
    return;
  }
  uint32_t n = units_of(length);
  add_stall(gvdp_dma_stall_cycles(vdp, n));
  for (uint32_t i = 0; i < n; i++) {
    // The source read is a bus access with side effects and may reach the
    // VDP itself, so address and increment are re-read every word.
    uint16_t word = vdp->dma_read(vdp->dma_read_user, source);
    gvdp_store_word(vdp, word);
    vdp->addr = (uint16_t)(vdp->addr + vdp->regs[15]);
    // The source counter carries only within its 128 KiB block.
    source = ((source + 2) & 0x1FFFF) | (source & 0xFE0000);
  }
  vdp->dma_busy = 0;
}

static void dma_copy(GenesisVdp* vdp) {
  uint16_t length = gvdp_dma_length_reg(vdp);
  uint16_t source = gvdp_dma_source_reg(vdp);
  gvdp_log_event(vdp, GVDP_EV_DMA_COPY, vdp->code, GVDP_REASON_NONE, vdp->addr, 0, vdp->regs[15],
                 length, source);
  uint32_t n = units_of(length);
  uint16_t inc = vdp->regs[15];
  uint16_t address = vdp->addr;
  // Byte by byte in order: an overlapping copy repeats the bytes it has just
  // written, which games use to replicate a pattern.
  for (uint32_t i = 0; i < n; i++) {
    vdp->vram[address] = vdp->vram[source];
    source = (uint16_t)(source + 1);
    address = (uint16_t)(address + inc);
  }
  vdp->addr = address;
  vdp->dma_busy = 0;
}

void gvdp_dma_start(GenesisVdp* vdp) {
  uint8_t mode = vdp->regs[23] & 0xC0;
  if (mode == 0xC0) {
    dma_copy(vdp);
  } else if (mode == 0x80) {
    gvdp_log_event(vdp, GVDP_EV_DMA_FILL, vdp->code, GVDP_REASON_NONE, vdp->addr, 0,
                   vdp->regs[15], gvdp_dma_length_reg(vdp), 0);
    vdp->dma_fill_pending = 1;
  } else {
    dma_68k(vdp);
  }
}

void gvdp_dma_fill(GenesisVdp* vdp, uint16_t word) {
  // The data word itself is written first, always to VRAM; the fill then
  // repeats its high byte into the other byte of each following pair.
  uint16_t a = vdp->addr;
  uint16_t inc = vdp->regs[15];
  gvdp_vram_write_word(vdp, a, word);
  uint8_t hi = (uint8_t)(word >> 8);
  uint32_t n = units_of(gvdp_dma_length_reg(vdp));
  uint16_t address = a;
  for (uint32_t k = 1; k <= n; k++) {
    address = (uint16_t)(address + inc);
    vdp->vram[address ^ 1] = hi;
  }
  vdp->addr = (uint16_t)(address + inc);
  vdp->dma_fill_pending = 0;
}
