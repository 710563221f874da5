/*
 * Computes one output row of palette indices by scalar lookups. The row function derives the
 * geometry, fills the bars, and returns early when the display is off. Otherwise it resolves the
 * sprites into per-position buffers, looks up both planes at each active position and merges the
 * three by priority and shadow/highlight. A plane pixel travels as one byte: priority in bit 7,
 * opaque in bit 6, palette in bits 4-5, colour in bits 0-3. The VDP is read apart from its two
 * sprite flags, which are set here but not cleared.
 */
#include "tests/machine/render_reference.h"

#include <cstring>

namespace {

// Code 2 gives 32 cells like code 0. Each result is a power of two, which the wrap masks in
// plane_pixel depend on.
int cells(int code) { return code == 1 ? 64 : code == 3 ? 128 : 32; }

int word_at(const GenesisVdp* v, uint32_t addr) {
  return v->vram[addr & 0xFFFF] << 8 | v->vram[(addr + 1) & 0xFFFF];
}

// The layer byte of one plane pixel at plane coordinates (px, py).
uint8_t plane_pixel(const GenesisVdp* v, uint32_t base, int wc, int hc, int px, int py) {
  bool im2 = (v->regs[12] & 6) == 6;
  int th = im2 ? 16 : 8;
  int psize = im2 ? 64 : 32;
  // Masking also wraps negative coordinates: in a 64-cell plane, px = -2 becomes -2 & 511 = 510.
  int y = py & (hc * th - 1);
  int x = px & (wc * 8 - 1);
  uint32_t row_addr = (base + (uint32_t)(y / th) * (uint32_t)wc * 2) & 0xFFFF;
  int entry = word_at(v, row_addr + (uint32_t)(x / 8) * 2);
  int pri = entry >> 15 & 1, pal = entry >> 13 & 3;
  int prow = y % th;
  if (entry & 0x1000) prow = th - 1 - prow;
  int col = x % 8;
  if (entry & 0x0800) col = 7 - col;
  // Pattern 1, row 2, column 5 outside interlace is byte 32 + 8 + 2 = 42, and the odd column takes
  // its low nibble. With 64-byte patterns the product can pass 64 KB, hence the wrap.
  uint32_t addr = ((uint32_t)(entry & 0x7FF) * (uint32_t)psize + (uint32_t)prow * 4 + (uint32_t)col / 2) & 0xFFFF;
  int c = col % 2 == 0 ? v->vram[addr] >> 4 : v->vram[addr] & 15;
  if (c == 0) return (uint8_t)(pri << 7);
  return (uint8_t)(pri << 7 | 0x40 | pal << 4 | c);
}

// The row's sprite pixels, one position at a time.
struct SpriteRow {
  uint8_t op[512], idx[512], hi[512], shadow[512], light[512], drawn[512];
};

// Follows the links from entry 0, so chain order, not table order or priority, decides which
// sprite owns a position.
void sprite_row(GenesisVdp* v, int row, int W, int origin, SpriteRow* s) {
  std::memset(s, 0, sizeof *s);
  const uint8_t* r = v->regs;
  bool h40 = r[12] & 1, im2 = (r[12] & 6) == 6, sh = r[12] & 8;
  int th = im2 ? 16 : 8, psize = im2 ? 64 : 32;
  int limit = h40 ? 20 : 16, chain = h40 ? 80 : 64;
  bool unlimited = gvdp_unlimited_sprites() != 0;
  uint32_t table = (uint32_t)r[5] * 512 & 0xFFFF;
  int dots = W, count = 0, visited = 0, link = 0;
  for (;;) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = v->vram[(table + (uint32_t)link * 8 + (uint32_t)i) & 0xFFFF];
    int top = ((b[0] << 8 | b[1]) & 0x3FF) - (im2 ? 256 : 128);
    int hcells = (b[2] & 3) + 1, width = ((b[2] >> 2 & 3) + 1) * 8, height = hcells * th;
    if (row >= top && row < top + height) {
      if (++count > limit && !unlimited) {
        v->sprite_overflow = 1;
        return;
      }
      int x = (b[6] << 8 | b[7]) & 0x3FF;
      // Only a sprite that is not the first on this row masks the rest. The count was raised just
      // above, so the first one has count 1.
      if (x == 0 && count > 1) return;
      int attr = b[4] << 8 | b[5];
      int pri = attr >> 15 & 1, pal = attr >> 13 & 3;
      int sr = (attr & 0x1000) ? height - 1 - (row - top) : row - top;
      for (int px = 0; px < width; ++px) {
        int p = origin + x - 128 + px;
        if (p < 0 || p >= W) continue;
        int sx = (attr & 0x0800) ? width - 1 - px : px;  // pixel of the unflipped sprite
        // Patterns run down each column first. In a sprite two cells high, sx = 9 and sr = 3 add 2
        // * 1 + 0 = 2.
        int pattern = ((attr & 0x7FF) + hcells * (sx / 8) + sr / th) & 0x7FF;
        uint32_t addr = ((uint32_t)pattern * (uint32_t)psize + (uint32_t)(sr % th) * 4 + (uint32_t)(sx % 8) / 2) & 0xFFFF;
        int c = sx % 2 == 0 ? v->vram[addr] >> 4 : v->vram[addr] & 15;
        if (c == 0) continue;
        if (s->drawn[p]) {
          v->sprite_collision = 1;
          continue;
        }
        s->drawn[p] = 1;
        s->hi[p] = (uint8_t)pri;
        if (sh && pal == 3 && c == 14) s->light[p] = 1;
        else if (sh && pal == 3 && c == 15) s->shadow[p] = 1;
        else {
          s->op[p] = 1;
          s->idx[p] = (uint8_t)(pal * 16 + c);
        }
      }
      // The full width is charged after drawing, clipped or not, so the sprite that uses up the
      // budget is still drawn whole. Reaching exactly zero already ends the walk and sets
      // overflow.
      dots -= width;
      if (dots <= 0 && !unlimited) {
        v->sprite_overflow = 1;
        return;
      }
    }
    link = b[3] & 0x7F;
    // Entries off the row count too, and this bound also ends a chain whose links form a loop.
    if (link == 0 || ++visited >= chain) return;
  }
}

}  // namespace

int render_reference_row(GenesisVdp* v, int row, const RenderWs& ws, uint8_t* out) {
  const uint8_t* r = v->regs;
  bool h40 = r[12] & 1;
  bool im2 = (r[12] & 6) == 6;
  int S = h40 ? 320 : 256;
  int E = ws.extra < 0 ? 0 : ws.extra;
  // These caps keep the active width within 512: 320 + 2 * 96 and 256 + 2 * 128.
  if (E > (h40 ? 96 : 128)) E = h40 ? 96 : 128;
  int A = S + 2 * E;
  int canvas = ws.canvas < 0 ? 0 : ws.canvas > 512 ? 512 : ws.canvas;
  int W = A > canvas ? A : canvas;
  if (W > 512) W = 512;
  int left = (W - A) / 2;
  int origin = left + E;
  int backdrop = r[7] & 0x3F;
  int bar = ws.bar_black ? 192 : backdrop;

  for (int p = 0; p < W; ++p) out[p] = (uint8_t)bar;
  if (!(r[1] & 0x40)) {
    for (int p = left; p < left + A; ++p) out[p] = (uint8_t)backdrop;
    return W;
  }

  int ls = im2 ? row / 2 : row;
  uint32_t T = (uint32_t)r[13] * 1024 & 0xFFFF;
  int mode = r[11] & 3;
  uint32_t entry = mode == 0 ? T : mode == 2 ? T + (uint32_t)(ls & ~7) * 4 : T + (uint32_t)ls * 4;
  int ha = word_at(v, entry) & 0x3FF;
  int hb = word_at(v, ws.bgdiag ? T + 2 : entry + 2) & 0x3FF;
  int vmask = im2 ? 0x7FF : 0x3FF;
  int wc = cells(r[16] & 3), hc = cells(r[16] >> 4 & 3);
  uint32_t base_a = ((uint32_t)r[2] << 10) & 0xE000;
  uint32_t base_b = ((uint32_t)r[4] << 13) & 0xFFFF;
  uint32_t base_w = ((uint32_t)r[3] << 10) & 0xFFFF;
  if (h40) base_w &= ~0x400u;
  int ww = h40 ? 64 : 32;
  bool win_row = (ls < (r[18] & 0x1F) * 8) != ((r[18] & 0x80) != 0);
  int win_x = (r[17] & 0x1F) * 16;

  static SpriteRow spr;
  sprite_row(v, row, W, origin, &spr);

  bool sh = r[12] & 8;
  for (int p = left; p < left + A; ++p) {
    int x = p - origin;
    // Extra columns left of the screen borrow column 0's vertical scroll, those on the right the
    // last column's.
    int c = x < 0 ? 0 : x >= S ? S / 16 - 1 : x / 16;
    bool per_col = r[11] & 4;
    int va = v->vsram[per_col ? 2 * c : 0] & vmask;
    int vb = v->vsram[per_col ? 2 * c + 1 : 1] & vmask;
    bool in_screen = x >= 0 && x < S;
    int chunk = x - x % 16;
    bool win = in_screen && (win_row || ((r[17] & 0x80) ? chunk >= win_x : chunk < win_x));
    uint8_t a = win ? plane_pixel(v, base_w, ww, hc, x, row)
                    : plane_pixel(v, base_a, wc, hc, x - ha, row + va);
    uint8_t b = plane_pixel(v, base_b, wc, hc, x - hb, row + vb);

    int a_op = a >> 6 & 1, a_pri = a >> 7 & 1, b_op = b >> 6 & 1, b_pri = b >> 7 & 1;
    int s_op = spr.op[p], s_pri = spr.hi[p];
    // sprite high > A high > B high > sprite low > A low > B low > backdrop
    int colour = s_op && s_pri   ? spr.idx[p]
                 : a_op && a_pri ? (a & 0x3F)
                 : b_op && b_pri ? (b & 0x3F)
                 : s_op          ? spr.idx[p]
                 : a_op          ? (a & 0x3F)
                 : b_op          ? (b & 0x3F)
                                 : backdrop;
    if (sh && colour < 64) {
      bool plane_pri = a_pri || b_pri;
      bool high_plane = (a_op && a_pri) || (b_op && b_pri);
      bool shadow_op = spr.shadow[p], hilite_op = spr.light[p];
      bool sprite_high = s_pri;
      if (!s_op && !shadow_op && !hilite_op) {
        // A transparent plane pixel's priority bit counts here as well, so it too prevents the
        // shadow.
        if (!plane_pri) colour += 64;
      } else if (sprite_high) {
        if (shadow_op) colour += 64;
        else if (hilite_op && plane_pri) colour += 128;
      } else if (high_plane) {
        // normal
      } else {
        if (shadow_op) colour += 64;
        else if (hilite_op) { if (plane_pri) colour += 128; }
        else if (!plane_pri && (spr.idx[p] & 0x0F) != 14) colour += 64;
      }
    }
    out[p] = (uint8_t)colour;
  }
  if (ws.bgdiag) {
    int mask = wc * 8 - 1;
    // Marks where plane B's column 0 lands. A position matches when it differs from hb + origin by
    // a multiple of the plane width.
    for (int p = left; p < left + A; ++p)
      if (((p - (hb + origin)) & mask) == 0 && out[p] <= 192) out[p] = (uint8_t)((out[p] & 0x3F) + 64);
  }
  return W;
}
