// VDP sprite pass: walks the sprite attribute table's link list for one output
// row, applies the per-row sprite and dot limits, masking and the chain limit,
// draws the row's sprite pixels into the per-row buffers, marks the
// shadow/highlight operators and sets the overflow and collision flags.
//
// A sprite column that lies wholly inside the row is drawn on byte lanes,
// eight positions at once (little-endian host, lane 0 = leftmost), and also
// reported so to the HD recorder; columns cut by the row's edges and host
// colour lines go pixel by pixel. Each pass clears only the positions the
// previous one wrote.
#include <bit>
#include <cstring>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_hd_internal.h"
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

int s_spr_begin;
int s_spr_end;
// Positions the buffers may be non-zero at: a pass clears only these, as a
// row with few sprites touches a small part of the row.
static int s_dirty_begin;
static int s_dirty_end;

void gvdp_sprite_buffers_touched(int begin, int end) {
  if (begin < s_dirty_begin) s_dirty_begin = begin;
  if (end > s_dirty_end) s_dirty_end = end;
  if (begin < s_spr_begin) s_spr_begin = begin;
  if (end > s_spr_end) s_spr_end = end;
}

namespace {

// The sprite chain of the attribute table as the last pass walked it: each
// entry's link, first four bytes and the row span they give (top, height).
constexpr int kChainMax = 80;
struct SpriteChain {
  bool valid;
  bool interlace2;
  uint32_t table;
  int max_chain;
  int n;
  uint8_t link[kChainMax];
  uint32_t head[kChainMax];
  int16_t top[kChainMax];
  uint8_t height[kChainMax];
};
SpriteChain s_chain;

// 0xFF in every lane that is non-zero, for lanes holding values 0..0x7F.
inline uint64_t lane_nonzero7(uint64_t v) {
  return (((v + 0x7F7F7F7F7F7F7F7Full) & GVDP_LANES_HI) >> 7) * 0xFF;
}

struct SpriteRowContext {
  GenesisVdp* vdp;
  int width;
  bool shadow_highlight;
  bool hooks;      // host sprite banks or colour lines may apply
  bool hd;         // the HD recorder captures this row
  uint32_t pattern_bytes;  // 64 in interlace mode 2, else 32
  int th;          // cell height: 16 in interlace mode 2, else 8
};

// A pattern row's eight colours as lanes, leftmost drawn pixel in lane 0;
// bits is the row as a big-endian value (leftmost pixel in the top nibble).
inline uint64_t colour_lanes(uint32_t bits, bool hflip) {
  uint32_t bytes = bits >> 24 | (bits >> 8 & 0xFF00) | (bits << 8 & 0xFF0000) | bits << 24;
  uint64_t c = gvdp_pattern_lanes(bytes);
  return hflip ? gvdp_reverse_lanes(c) : c;
}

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

// A whole column drawn by lanes, as the HD recorder hears of it: the span
// with the positions that took a colour (lane k to mask bit k), then the
// operator positions left to right.
void report_column(int cx, uint32_t bits, bool hflip, uint32_t palette, uint8_t priority,
                   uint64_t coloured, uint64_t hilite, uint64_t shadow) {
  int mask = (int)(((coloured & GVDP_LANES_1) * 0x0102040810204080ull) >> 56);
  const uint32_t shape = 8 | (uint32_t)hflip << 16;
  const uint32_t attrs = palette * 16 | (uint32_t)priority << 8 | (uint32_t)mask << 16;
  if (!hd_stage_known(2, (uint32_t)cx, bits, shape, attrs))
    gvdp_hd_emit(2, cx, 8, bits, 0, hflip, (int)palette * 16, priority, mask);
  for (uint64_t ops = (hilite | shadow) & GVDP_LANES_1; ops; ops &= ops - 1) {
    int k = std::countr_zero(ops) / 8;
    gvdp_hd_operator(cx + k, (int)(hilite >> (8 * k) & 1), priority);
  }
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
    if (bits == 0 && !c.hd) continue;
    if (!line && cx >= 0 && cx + 8 <= c.width) {
      // A whole column inside the row, eight positions at once.
      uint64_t colour = colour_lanes(bits, hflip);
      uint64_t opaque = lane_nonzero7(colour);
      uint64_t taken = gvdp_load8(drawn + cx) * 0xFF;
      if (opaque & taken) c.vdp->sprite_collision = 1;  // earlier sprites stay on top
      uint64_t fresh = opaque & ~taken;
      if (!fresh) {
        if (c.hd) gvdp_hd_emit(2, cx, 8, bits, 0, hflip, (int)palette * 16, priority, 0);
        continue;
      }
      uint64_t hilite = 0, shadow = 0;
      gvdp_store8(drawn + cx, gvdp_load8(drawn + cx) | (fresh & GVDP_LANES_1));
      gvdp_store8(s_spr_hi + cx, gvdp_blend(gvdp_load8(s_spr_hi + cx), GVDP_LANES_1 * priority, fresh));
      gvdp_store8(s_spr_owner + cx, gvdp_blend(gvdp_load8(s_spr_owner + cx), GVDP_LANES_1 * owner, fresh));
      uint64_t coloured = fresh;
      if (c.shadow_highlight && palette == 3) {
        // Colours 14 and 15 of palette 3 are operators (see below).
        uint64_t op = (((colour + 0x0202020202020202ull) >> 4) & GVDP_LANES_1) * 0xFF;
        uint64_t odd = (colour & GVDP_LANES_1) * 0xFF;
        hilite = fresh & op & ~odd;
        shadow = fresh & op & odd;
        gvdp_store8(s_spr_hilite_op + cx, gvdp_blend(gvdp_load8(s_spr_hilite_op + cx), GVDP_LANES_1, hilite));
        gvdp_store8(s_spr_shadow_op + cx, gvdp_blend(gvdp_load8(s_spr_shadow_op + cx), GVDP_LANES_1, shadow));
        coloured = fresh & ~op;
      }
      gvdp_store8(s_spr_idx + cx, gvdp_blend(gvdp_load8(s_spr_idx + cx), colour | GVDP_LANES_1 * (palette * 16), coloured));
      gvdp_store8(s_spr_op + cx, gvdp_blend(gvdp_load8(s_spr_op + cx), GVDP_LANES_1, coloured));
      gvdp_sprite_buffers_touched(cx, cx + 8);
      if (c.hd) report_column(cx, bits, hflip, palette, priority, coloured, hilite, shadow);
      continue;
    }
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
        gvdp_sprite_buffers_touched(p, p + 1);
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
  if (s_dirty_end > s_dirty_begin) {
    size_t at = (size_t)s_dirty_begin, n = (size_t)(s_dirty_end - s_dirty_begin);
    std::memset(s_spr_op + at, 0, n);
    std::memset(s_spr_idx + at, 0, n);
    std::memset(s_spr_hi + at, 0, n);
    std::memset(s_spr_owner + at, 0, n);
    std::memset(s_spr_shadow_op + at, 0, n);
    std::memset(s_spr_hilite_op + at, 0, n);
    std::memset(drawn + at, 0, n);
  }
  s_dirty_begin = s_spr_begin = GVDP_ROW_BUFFER;
  s_dirty_end = s_spr_end = 0;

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
  const uint8_t* vram = vdp->vram;
  const int top_offset = interlace2 ? 256 : 128;
  // An entry starts at a multiple of 8, so its bytes never wrap apart.
  auto head_at = [vram, table](uint32_t link) {
    uint32_t head;
    std::memcpy(&head, vram + ((table + link * 8) & 0xFFFF), 4);  // b0 in the low byte
    return head;
  };

  // The chain as the last pass walked it stays valid while every entry's
  // first four bytes (position, size, link) read the same: those are read
  // side by side rather than one link after the other.
  SpriteChain& ch = s_chain;
  bool valid = ch.valid && ch.table == table && ch.max_chain == max_chain &&
               ch.interlace2 == interlace2;
  if (valid) {
    uint32_t diff = 0;
    for (int i = 0; i < ch.n; ++i) diff |= head_at(ch.link[i]) ^ ch.head[i];
    valid = diff == 0;
  }
  if (!valid) {
    ch.valid = true;
    ch.table = table;
    ch.max_chain = max_chain;
    ch.interlace2 = interlace2;
    ch.n = 0;
    uint32_t link = 0;
    for (;;) {
      uint32_t head = head_at(link);
      int y = (int)((head & 0xFF) << 8 | ((head >> 8) & 0xFF)) & 0x3FF;
      ch.link[ch.n] = (uint8_t)link;
      ch.head[ch.n] = head;
      ch.top[ch.n] = (int16_t)(y - top_offset);
      ch.height[ch.n] = (uint8_t)((((head >> 16) & 3) + 1) * (uint32_t)c.th);
      ++ch.n;
      link = (head >> 24) & 0x7Fu;
      if (link == 0 || ch.n >= max_chain) break;
    }
  }

  // The entries on this row, in chain order, picked without a branch per
  // entry (whether one is on the row follows no pattern along the chain).
  uint8_t on[kChainMax];
  int n_on = 0;
  for (int i = 0; i < ch.n; ++i) {
    on[n_on] = (uint8_t)i;
    n_on += (unsigned)(row - ch.top[i]) < (unsigned)ch.height[i];
  }

  for (int k = 0; k < n_on; ++k) {
    int i = on[k];
    uint32_t link = ch.link[i];
    uint8_t e[8];
    std::memcpy(e, vram + ((table + link * 8) & 0xFFFF), 8);
    if (++count > limit && !unlimited) {
      vdp->sprite_overflow = 1;
      return;
    }
    int x = (e[6] << 8 | e[7]) & 0x3FF;
    // Masking: a sprite at x = 0 hides every later sprite on this row,
    // unless it is the row's first.
    if (x == 0 && count > 1) return;
    int width_px = (((e[2] >> 2) & 3) + 1) * 8;
    draw_sprite_row(c, e, (int)link, ch.top[i], ch.height[i], width_px, origin + x - 128, row);
    dots -= width_px;
    if (dots <= 0 && !unlimited) {
      vdp->sprite_overflow = 1;
      return;
    }
  }
}

void gvdp_evaluate_scanline(GenesisVdp* vdp, int row) {
  if (!gvdp_display_enabled(vdp)) return;
  int w = gvdp_active_width(vdp);
  sprite_render_line(vdp, row, w, (w - gvdp_screen_width(vdp)) / 2);
}
