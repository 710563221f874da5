#include "tests/machine/render_reference.h"

#include "runtime/machine/vdp_render_internal.h"

namespace {

int cells(int code) { return code == 1 ? 64 : code == 3 ? 128 : 32; }

int word_at(const GenesisVdp* v, uint32_t addr) {
  return v->vram[addr & 0xFFFF] << 8 | v->vram[(addr + 1) & 0xFFFF];
}

// The layer byte of one plane pixel at plane coordinates (px, py).
uint8_t plane_pixel(const GenesisVdp* v, uint32_t base, int wc, int hc, int px, int py) {
  bool im2 = (v->regs[12] & 6) == 6;
  int th = im2 ? 16 : 8;
  int psize = im2 ? 64 : 32;
  int y = py & (hc * th - 1);
  int x = px & (wc * 8 - 1);
  uint32_t row_addr = (base + (uint32_t)(y / th) * (uint32_t)wc * 2) & 0xFFFF;
  int entry = word_at(v, row_addr + (uint32_t)(x / 8) * 2);
  int pri = entry >> 15 & 1, pal = entry >> 13 & 3;
  int prow = y % th;
  if (entry & 0x1000) prow = th - 1 - prow;
  int col = x % 8;
  if (entry & 0x0800) col = 7 - col;
  uint32_t addr = ((uint32_t)(entry & 0x7FF) * (uint32_t)psize + (uint32_t)prow * 4 + (uint32_t)col / 2) & 0xFFFF;
  int c = col % 2 == 0 ? v->vram[addr] >> 4 : v->vram[addr] & 15;
  if (c == 0) return (uint8_t)(pri << 7);
  return (uint8_t)(pri << 7 | 0x40 | pal << 4 | c);
}

}  // namespace

int render_reference_row(GenesisVdp* v, int row, const RenderWs& ws, uint8_t* out) {
  const uint8_t* r = v->regs;
  bool h40 = r[12] & 1;
  bool im2 = (r[12] & 6) == 6;
  int S = h40 ? 320 : 256;
  int E = ws.extra < 0 ? 0 : ws.extra;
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

  sprite_render_line(v, row, W, origin);

  bool sh = r[12] & 8;
  for (int p = left; p < left + A; ++p) {
    int x = p - origin;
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
    int s_op = s_spr_op[p], s_pri = s_spr_hi[p];
    int sel = s_layer_select[a_op | a_pri << 1 | b_op << 2 | b_pri << 3 | s_op << 4 | s_pri << 5];
    int colour = (sel & 3) == 0 ? backdrop : (sel & 3) == 1 ? (b & 0x3F) : (sel & 3) == 2 ? (a & 0x3F) : s_spr_idx[p];
    if (sh && colour < 64) {
      bool plane_pri = a_pri || b_pri;
      bool high_plane = (a_op && a_pri) || (b_op && b_pri);
      bool shadow_op = s_spr_shadow_op[p], hilite_op = s_spr_hilite_op[p];
      bool sprite_high = s_pri;
      if (!s_op && !shadow_op && !hilite_op) {
        if (!plane_pri) colour += 64;
      } else if (sprite_high) {
        if (shadow_op) colour += 64;
        else if (hilite_op && plane_pri) colour += 128;
      } else if (high_plane) {
        // normal
      } else {
        if (shadow_op) colour += 64;
        else if (hilite_op) { if (plane_pri) colour += 128; }
        else if (!plane_pri && (s_spr_idx[p] & 0x0F) != 14) colour += 64;
      }
    }
    out[p] = (uint8_t)colour;
  }
  if (ws.bgdiag) {
    int mask = wc * 8 - 1;
    for (int p = left; p < left + A; ++p)
      if (((p - (hb + origin)) & mask) == 0 && out[p] <= 192) out[p] = (uint8_t)((out[p] & 0x3F) + 64);
  }
  return W;
}
