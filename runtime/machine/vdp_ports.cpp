// VDP ports: control-port command state machine, data port, status word, HV
// counter, line timing with the interrupt requests, and the port event ring.
//
// Sections: event ring / init and reset / control port / data port /
// status and HV counter / line start / accessors.
#include <cstring>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_internal.h"

GvdpEvent g_gvdp_events[GVDP_EVENT_SLOTS];
uint32_t g_gvdp_event_seq;

// Unlimited-sprites option of the sprite pass; carried by the rollback
// section, not by state files.
static uint32_t s_unlimited_sprites;

// ---- event ring -------------------------------------------------------------

void gvdp_log_event(const GenesisVdp* vdp, uint8_t kind, uint8_t code, uint8_t reason,
                    uint16_t addr, uint16_t value, uint16_t inc, uint16_t len, uint32_t src) {
  // The event logged when the count is n carries n; the count then names the
  // next event, so readers scan [count - 16384, count).
  uint32_t seq = g_gvdp_event_seq++;
  GvdpEvent* e = &g_gvdp_events[seq % GVDP_EVENT_SLOTS];
  e->seq = seq;
  e->kind = kind;
  e->code = code;
  e->reason = reason;
  e->vbl = vdp->vblank;
  e->line = vdp->line;
  e->addr = addr;
  e->value = value;
  e->inc = inc;
  e->len = len;
  e->src = src;
}

// ---- init and reset ---------------------------------------------------------

static void clear_control_state(GenesisVdp* vdp) {
  vdp->cmd_pending = 0;
  vdp->code = 0;
  vdp->addr = 0;
  vdp->dma_fill_pending = 0;
  vdp->dma_busy = 0;
  gvdp_rb_set_pending_stall(0);
  if (vdp->regs[15] == 0) vdp->regs[15] = 2;
}

void gvdp_init(GenesisVdp* vdp) {
  std::memset(vdp, 0, sizeof *vdp);
  gvdp_hd_reset();
  clear_control_state(vdp);
}

void gvdp_reset(GenesisVdp* vdp) {
  gvdp_hd_reset();
  clear_control_state(vdp);
}

// ---- control port -----------------------------------------------------------

void gvdp_write_control(GenesisVdp* vdp, uint16_t word) {
  // The latch wins: even a word of register-write form completes the command.
  if (vdp->cmd_pending) {
    vdp->cmd_pending = 0;
    vdp->addr = (uint16_t)((vdp->addr & 0x3FFF) | (word << 14));
    vdp->code = (uint8_t)(((word >> 2) & 0x3C) | (vdp->code & 3));
    gvdp_log_event(vdp, GVDP_EV_ADDRESS, vdp->code, GVDP_REASON_NONE, vdp->addr, word,
                   vdp->regs[15], 0, 0);
    if (vdp->code & GVDP_CODE_DMA) {
      if (!(vdp->regs[1] & 0x10)) {
        // DMA disabled: only the request is recorded; code and address keep
        // their new values.
        gvdp_log_event(vdp, GVDP_EV_DMA_DISABLED, vdp->code, GVDP_REASON_DMA_DISABLED,
                       vdp->addr, 0, vdp->regs[15], gvdp_dma_length_reg(vdp),
                       gvdp_dma_68k_source(vdp));
      } else {
        gvdp_dma_start(vdp);
      }
    }
    return;
  }
  if ((word & 0xC000) == 0x8000) {
    unsigned n = (word >> 8) & 0x1F;
    uint8_t value = (uint8_t)(word & 0xFF);
    if (n < GVDP_REGS) vdp->regs[n] = value;  // 24-31 do not exist; still logged
    gvdp_log_event(vdp, GVDP_EV_REGISTER, (uint8_t)n, GVDP_REASON_NONE, 0, value, 0, 0, 0);
    vdp->code = 0;
    return;
  }
  vdp->cmd_pending = 1;
  vdp->addr = (uint16_t)((vdp->addr & 0xC000) | (word & 0x3FFF));
  vdp->code = (uint8_t)((vdp->code & 0x3C) | (word >> 14));
}

// ---- data port --------------------------------------------------------------

void gvdp_vram_write_word(GenesisVdp* vdp, uint16_t address, uint16_t word) {
  uint8_t hi = (uint8_t)(word >> 8);
  uint8_t lo = (uint8_t)word;
  if (address & 1) {
    vdp->vram[address - 1] = lo;
    vdp->vram[address] = hi;
  } else {
    vdp->vram[address] = hi;
    vdp->vram[address + 1] = lo;
  }
}

void gvdp_store_word(GenesisVdp* vdp, uint16_t word) {
  uint16_t address = vdp->addr;
  switch (vdp->code & 0x0F) {
    case GVDP_CODE_CRAM_WRITE: {
      int index = (address >> 1) & 63;
      uint16_t stored = (uint16_t)(word & GVDP_CRAM_MASK);
      vdp->cram[index] = stored;
      if (vdp->cram_changed) vdp->cram_changed(vdp->cram_changed_user, index, stored);
      break;
    }
    case GVDP_CODE_VSRAM_WRITE:
      // 11 bits kept: interlace mode 2 scrolls by half lines and uses bit 10.
      if (address <= GVDP_VSRAM_LAST_ADDR) vdp->vsram[address >> 1] = (uint16_t)(word & GVDP_VSRAM_MASK);
      break;
    default:
      // Read codes 0, 4 and 8 write VRAM too: only 3 and 5 select other targets.
      gvdp_vram_write_word(vdp, address, word);
      break;
  }
}

void gvdp_write_data(GenesisVdp* vdp, uint16_t word) {
  vdp->cmd_pending = 0;
  uint8_t reason = vdp->dma_fill_pending ? GVDP_REASON_FILL : GVDP_REASON_NONE;
  gvdp_log_event(vdp, GVDP_EV_DATA, vdp->code, reason, vdp->addr, word, vdp->regs[15], 0, 0);
  if (vdp->dma_fill_pending) {
    gvdp_dma_fill(vdp, word);
    return;
  }
  gvdp_store_word(vdp, word);
  // Re-read: the CRAM callback may have touched the VDP.
  vdp->addr = (uint16_t)(vdp->addr + vdp->regs[15]);
}

uint16_t gvdp_peek_data(const GenesisVdp* vdp) {
  uint16_t address = vdp->addr;
  switch (vdp->code & 0x0F) {
    case GVDP_CODE_VSRAM_READ:
      return address <= GVDP_VSRAM_LAST_ADDR ? vdp->vsram[address >> 1] : 0;
    case GVDP_CODE_CRAM_READ:
      return vdp->cram[(address >> 1) & 63];
    default:
      return (uint16_t)((vdp->vram[address & 0xFFFE] << 8) | vdp->vram[address | 1]);
  }
}

uint16_t gvdp_read_data(GenesisVdp* vdp) {
  vdp->cmd_pending = 0;
  uint16_t word = gvdp_peek_data(vdp);
  vdp->addr = (uint16_t)(vdp->addr + vdp->regs[15]);
  return word;
}

// ---- status and HV counter --------------------------------------------------

uint16_t gvdp_peek_status(const GenesisVdp* vdp) {
  uint16_t s = 0x3600;  // bits 13, 12, 10 and 9 read as 1
  if (vdp->vint_pending) s |= 0x80;
  if (vdp->sprite_overflow) s |= 0x40;
  if (vdp->sprite_collision) s |= 0x20;
  if (vdp->vblank) s |= 0x08;
  if (vdp->hblank) s |= 0x04;
  if (vdp->dma_busy) s |= 0x02;
  return s;
}

uint16_t gvdp_read_control(GenesisVdp* vdp) {
  uint16_t s = gvdp_peek_status(vdp);
  vdp->cmd_pending = 0;
  vdp->vint_pending = 0;
  // As on the console, reading the status clears the sprite flags, so a game
  // polling them sees each overflow or collision once.
  vdp->sprite_overflow = 0;
  vdp->sprite_collision = 0;
  // No horizontal timing inside a line: alternating the flag lets polling
  // loops that wait for either edge of hblank make progress.
  vdp->hblank = vdp->hblank ? 0 : 1;
  return s;
}

uint16_t gvdp_read_hv_counter(const GenesisVdp* vdp) {
  return (uint16_t)(((vdp->line & 0xFF) << 8) | (vdp->hblank ? 0x00 : 0x80));
}

// ---- line start -------------------------------------------------------------

int gvdp_begin_scanline(GenesisVdp* vdp, int line) {
  vdp->line = (uint16_t)line;
  int height = gvdp_screen_height(vdp);
  int irq = 0;
  if (line < height) {
    if (vdp->hint_counter != 0) {
      vdp->hint_counter--;
    } else {
      vdp->hint_counter = vdp->regs[10];
      if (vdp->regs[0] & 0x10) irq |= GVDP_IRQ_HINT;
    }
    if (line == 0) vdp->vblank = 0;
  } else {
    vdp->hint_counter = vdp->regs[10];
    if (line == height) {
      // Pending is latched whatever register 1 says; a status read clears it.
      vdp->vblank = 1;
      vdp->vint_pending = 1;
      if (vdp->regs[1] & 0x20) irq |= GVDP_IRQ_VINT;
    }
  }
  return irq;
}

// ---- accessors --------------------------------------------------------------

uint32_t gvdp_set_unlimited_sprites(uint32_t flag) {
  s_unlimited_sprites = flag ? 1u : 0u;
  return s_unlimited_sprites;
}

uint32_t gvdp_unlimited_sprites(void) { return s_unlimited_sprites; }

int gvdp_screen_width(const GenesisVdp* vdp) { return (vdp->regs[12] & 0x01) ? 320 : 256; }

int gvdp_screen_height(const GenesisVdp* vdp) { return (vdp->regs[1] & 0x08) ? 240 : 224; }

int gvdp_interlace_double(const GenesisVdp* vdp) { return (vdp->regs[12] & 0x06) == 0x06 ? 1 : 0; }

int gvdp_output_height(const GenesisVdp* vdp) {
  return gvdp_screen_height(vdp) << gvdp_interlace_double(vdp);
}

int gvdp_display_enabled(const GenesisVdp* vdp) { return (vdp->regs[1] & 0x40) ? 1 : 0; }
