// Fixture builder for renderer tests: a zeroed VDP with a fixed memory map
// (H40, display on, 64x32 planes), helpers to write patterns, name-table
// entries, sprites, scroll tables and CRAM, and to render a row.
//
// Map: patterns from 0x0000, sprite table 0xA800, horizontal scroll 0xAC00,
// window 0xB000, plane A 0xC000, plane B 0xE000.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"

enum class Plane { A, B, Window };

// A name-table entry (also the sprite attribute word).
inline uint16_t tile(int pattern, int palette = 0, bool priority = false, bool hflip = false,
                     bool vflip = false) {
  return (uint16_t)((priority ? 0x8000 : 0) | (palette & 3) << 13 | (vflip ? 0x1000 : 0) |
                    (hflip ? 0x0800 : 0) | (pattern & 0x7FF));
}

struct RenderFixture {
  static constexpr uint32_t kSprites = 0xA800, kHscroll = 0xAC00, kWindow = 0xB000,
                            kPlaneA = 0xC000, kPlaneB = 0xE000;

  std::unique_ptr<GenesisVdp> owner{new GenesisVdp()};
  GenesisVdp* vdp = owner.get();

  RenderFixture() {
    std::memset(vdp, 0, sizeof *vdp);
    reg(1, 0x44);                      // display on
    reg(2, kPlaneA >> 10);
    reg(3, kWindow >> 10);
    reg(4, kPlaneB >> 13);
    reg(5, kSprites >> 9);
    reg(12, 0x81);                     // H40
    reg(13, kHscroll >> 10);
    reg(16, 0x01);                     // 64 x 32 cells
    gvdp_set_ws_extra(0);
    gvdp_set_ws_canvas(0);
    gvdp_set_ws_bar_black(0);
    gvdp_set_bgdiag(0);
    gvdp_set_unlimited_sprites(0);
  }

  void reg(int n, uint8_t v) { vdp->regs[n] = v; }
  void cram(int index, uint16_t colour) { vdp->cram[index] = colour & 0x0EEE; }
  void vsram(int index, uint16_t v) { vdp->vsram[index] = v & 0x07FF; }
  void word(uint32_t addr, uint16_t v) {
    vdp->vram[addr & 0xFFFF] = (uint8_t)(v >> 8);
    vdp->vram[(addr + 1) & 0xFFFF] = (uint8_t)v;
  }
  bool interlace2() const { return (vdp->regs[12] & 6) == 6; }
  int pattern_bytes() const { return interlace2() ? 64 : 32; }
  int tile_rows() const { return interlace2() ? 16 : 8; }

  // One pattern row: eight 4-bit colours, leftmost in the top nibble.
  void pattern_row(int pattern, int y, uint32_t row) {
    uint32_t a = (uint32_t)(pattern * pattern_bytes() + y * 4) & 0xFFFF;
    for (int i = 0; i < 4; ++i) vdp->vram[(a + (uint32_t)i) & 0xFFFF] = (uint8_t)(row >> (24 - 8 * i));
  }
  // Every row of the pattern the same.
  void pattern_fill(int pattern, uint32_t row) {
    for (int y = 0; y < tile_rows(); ++y) pattern_row(pattern, y, row);
  }
  void pattern_solid(int pattern, int colour) { pattern_fill(pattern, 0x11111111u * (uint32_t)(colour & 15)); }

  uint32_t plane_base(Plane p) const {
    return p == Plane::A ? kPlaneA : p == Plane::B ? kPlaneB : kWindow;
  }
  int plane_cells_wide(Plane p) const {
    if (p == Plane::Window) return (vdp->regs[12] & 1) ? 64 : 32;
    int code = vdp->regs[16] & 3;
    return code == 1 ? 64 : code == 3 ? 128 : 32;
  }
  void name(Plane p, int cx, int cy, uint16_t entry) {
    word(plane_base(p) + (uint32_t)(cy * plane_cells_wide(p) + cx) * 2, entry);
  }
  void fill_plane(Plane p, uint16_t entry, int rows = 32) {
    for (int cy = 0; cy < rows; ++cy)
      for (int cx = 0; cx < plane_cells_wide(p); ++cx) name(p, cx, cy, entry);
  }

  // Horizontal scroll entry `index` (line, or 8-line band x 8, or 0).
  void hscroll(int index, int a, int b) {
    word(kHscroll + (uint32_t)index * 4, (uint16_t)(a & 0x3FF));
    word(kHscroll + (uint32_t)index * 4 + 2, (uint16_t)(b & 0x3FF));
  }

  // Sprite n at screen position (x, y) (hardware coordinates minus 128, or
  // minus 256 vertically in interlace mode 2), size in cells, link.
  void sprite(int n, int x, int y, int wcells, int hcells, int link, uint16_t attr) {
    int yoff = interlace2() ? 256 : 128;
    uint32_t a = kSprites + (uint32_t)n * 8;
    word(a, (uint16_t)((y + yoff) & 0x3FF));
    vdp->vram[a + 2] = (uint8_t)(((wcells - 1) & 3) << 2 | ((hcells - 1) & 3));
    vdp->vram[a + 3] = (uint8_t)(link & 0x7F);
    word(a + 4, attr);
    word(a + 6, (uint16_t)((x + 128) & 0x3FF));
  }
  // Raw hardware x (for x = 0 masking).
  void sprite_raw_x(int n, int raw_x) { word(kSprites + (uint32_t)n * 8 + 6, (uint16_t)raw_x); }

  std::vector<uint8_t> render(int row) {
    std::vector<uint8_t> out(GVDP_ROW_MAX + 8, 0xEE);
    int w = gvdp_render_scanline(vdp, row, out.data());
    out.resize((size_t)w);
    return out;
  }
};
