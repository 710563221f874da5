// VDP sprite pass: walks the sprite attribute table's link list for one output
// row, applies the per-row sprite and dot limits, masking and the chain limit,
// draws the row's sprite pixels into the per-row buffers, marks the
// shadow/highlight operators and sets the overflow and collision flags.
#include <cstring>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"

uint8_t s_spr_op[GVDP_ROW_BUFFER];
uint8_t s_spr_idx[GVDP_ROW_BUFFER];
uint8_t s_spr_hi[GVDP_ROW_BUFFER];
uint8_t s_spr_owner[GVDP_ROW_BUFFER];
uint8_t s_spr_shadow_op[GVDP_ROW_BUFFER];
uint8_t s_spr_hilite_op[GVDP_ROW_BUFFER];
// 1 where any sprite pixel (colour or operator) was drawn: the first sprite in
// the chain to touch a position owns it.
static uint8_t drawn[GVDP_ROW_BUFFER];

namespace {

struct SpriteRowContext {
  GenesisVdp* vdp;
  int width;
  bool shadow_highlight;
  bool hooks;      // host sprite banks or colour lines may apply
  bool hd;         // the HD recorder captures this row
  uint32_t pattern_bytes;  // 64 in interlace mode 2, else 32
  int th;          // cell height: 16 in interlace mode 2, else 8
};

// The four pattern bytes of one sprite cell row, from VRAM or a host bank.
uint32_t sprite_pattern_row(const SpriteRowContext& c, uint8_t b2, uint32_t pattern,
                            uint32_t cell_row) {
  uint32_t offset = pattern * c.pattern_bytes + cell_row * 4;
  if (c.hooks) {
    uint32_t bytes = 0;
    const uint8_t* bank = gvdp_sprite_patterns(b2, &bytes);
    if (bank) {
      // Bytes beyond the bank read as 0.
      uint32_t v = 0;
      for (uint32_t i = 0; i < 4; ++i)
        v = v << 8 | (offset + i < bytes ? bank[offset + i] : 0u);
      return v;
    }
  }
  // offset is a multiple of 4, so the 16-bit wrap never splits the row.
  return gvdp_be32(c.vdp->vram + (offset & 0xFFFF));
}

// Draws one row of sprite `number` at row position x0 (its left edge).
void draw_sprite_row(const SpriteRowContext& c, const uint8_t* e, int number, int top,
                     int height, int width, int x0, int row) {
  uint16_t attr = (uint16_t)(e[4] << 8 | e[5]);
  uint8_t b2 = e[2];
  uint8_t priority = (uint8_t)(attr >> 15);
  uint32_t palette = (attr >> 13) & 3;
  bool vflip = attr & 0x1000;
  bool hflip = attr & 0x0800;
  uint32_t first = attr & 0x7FF;
  int columns = width / 8;
  uint32_t vcells = (uint32_t)(b2 & 3) + 1;
  int s = row - top;
  if (vflip) s = height - 1 - s;
  uint8_t owner = (uint8_t)(number + 1);

  for (int k = 0; k < columns; ++k) {
    int cx = x0 + 8 * k;
    if (cx >= c.width || cx + 8 <= 0) continue;
    uint32_t col = (uint32_t)(hflip ? columns - 1 - k : k);
    uint32_t pattern = (first + vcells * col + (uint32_t)(s / c.th)) & 0x7FF;
    uint32_t bits = sprite_pattern_row(c, b2, pattern, (uint32_t)(s % c.th));
    int line = c.hooks ? gvdp_sprite_palette_line(b2, (int)pattern, palette != 0) : 0;
    int lo = cx < 0 ? -cx : 0;
    int hi = cx + 8 > c.width ? c.width - cx : 8;
    int mask = 0;
    if (bits != 0) {
      for (int i = lo; i < hi; ++i) {
        uint32_t colour = hflip ? (bits >> (4 * i)) & 0xF : (bits >> (28 - 4 * i)) & 0xF;
        if (colour == 0) continue;
        int p = cx + i;
        if (drawn[p]) {
          // Earlier sprites in the chain stay on top.
          c.vdp->sprite_collision = 1;
          continue;
        }
        drawn[p] = 1;
        s_spr_hi[p] = priority;
        s_spr_owner[p] = owner;
        if (line) {
          s_spr_idx[p] = (uint8_t)(GVDP_INDEX_HOST + 16 * (line - 1) + (int)colour);
          s_spr_op[p] = 1;
          mask |= 1 << (i - lo);
        } else if (c.shadow_highlight && palette == 3 && colour >= 14) {
          // Palette 3 colours 14 and 15 are invisible operators under
          // shadow/highlight: 14 highlights, 15 shadows what lies below.
          if (colour == 14) s_spr_hilite_op[p] = 1;
          else s_spr_shadow_op[p] = 1;
          if (c.hd) gvdp_hd_operator(p, colour == 14, priority);
        } else {
          s_spr_idx[p] = (uint8_t)(palette * 16 + colour);
          s_spr_op[p] = 1;
          mask |= 1 << (i - lo);
        }
      }
    }
    if (c.hd) {
      int base = line ? 177 + 16 * line : (int)palette * 16;
      gvdp_hd_emit(2, cx + lo, hi - lo, bits, lo, hflip, base, priority, mask);
    }
  }
}

}  // namespace

void sprite_render_line(GenesisVdp* vdp, int row, int width, int origin) {
  if (width > GVDP_ROW_MAX) width = GVDP_ROW_MAX;
  if (width < 0) width = 0;
  size_t n = (size_t)width;
  std::memset(s_spr_op, 0, n);
  std::memset(s_spr_idx, 0, n);
  std::memset(s_spr_hi, 0, n);
  std::memset(s_spr_owner, 0, n);
  std::memset(s_spr_shadow_op, 0, n);
  std::memset(s_spr_hilite_op, 0, n);
  std::memset(drawn, 0, n);

  const uint8_t* regs = vdp->regs;
  bool h40 = regs[12] & 1;
  bool interlace2 = (regs[12] & 6) == 6;
  SpriteRowContext c;
  c.vdp = vdp;
  c.width = width;
  c.shadow_highlight = regs[12] & 8;
  c.hooks = gvdp_host_hooks_set() != 0;
  c.hd = g_gvdp_hd_capture_active != 0;
  c.th = interlace2 ? 16 : 8;
  c.pattern_bytes = interlace2 ? 64 : 32;

  const int limit = h40 ? 20 : 16;
  const int max_chain = h40 ? 80 : 64;
  const bool unlimited = gvdp_unlimited_sprites() != 0;
  const uint32_t table = (uint32_t)regs[5] * 512 & 0xFFFF;
  int dots = width;
  int count = 0;
  int visited = 0;
  uint32_t link = 0;

  for (;;) {
    // The entry's first half decides whether the sprite is on the row; the
    // rest is read only for those that are.
    const uint8_t* vram = vdp->vram;
    uint32_t at = table + link * 8;
    int y = (vram[at & 0xFFFF] << 8 | vram[(at + 1) & 0xFFFF]) & 0x3FF;
    uint8_t b2 = vram[(at + 2) & 0xFFFF];
    uint8_t b3 = vram[(at + 3) & 0xFFFF];
    int top = y - (interlace2 ? 256 : 128);
    int height = ((b2 & 3) + 1) * c.th;
    int width_px = (((b2 >> 2) & 3) + 1) * 8;
    if (row >= top && row < top + height) {
      uint8_t e[8];
      for (uint32_t i = 0; i < 8; ++i) e[i] = vram[(at + i) & 0xFFFF];
      if (++count > limit && !unlimited) {
        vdp->sprite_overflow = 1;
        return;
      }
      int x = (e[6] << 8 | e[7]) & 0x3FF;
      // Masking: a sprite at x = 0 hides every later sprite on this row,
      // unless it is the row's first.
      if (x == 0 && count > 1) return;
      draw_sprite_row(c, e, (int)link, top, height, width_px, origin + x - 128, row);
      dots -= width_px;
      if (dots <= 0 && !unlimited) {
        vdp->sprite_overflow = 1;
        return;
      }
    }
    link = b3 & 0x7Fu;
    if (link == 0) return;
    if (++visited >= max_chain) return;
  }
}

void gvdp_evaluate_scanline(GenesisVdp* vdp, int row) {
  if (!gvdp_display_enabled(vdp)) return;
  int w = gvdp_active_width(vdp);
  sprite_render_line(vdp, row, w, (w - gvdp_screen_width(vdp)) / 2);
}
