// Seeded random VDP states for differential tests: VRAM with many transparent
// pixels, random colours, scroll and registers (both widths, interlace,
// shadow/highlight, window, widescreen settings), and crowded sprite chains.
#pragma once

#include <cstdint>
#include <random>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_reference.h"

// Random bytes whose nibbles are zero about 40% of the time, so layers
// overlap with transparent pixels and priorities matter.
inline void random_vram(std::mt19937& rng, GenesisVdp* vdp) {
  std::uniform_int_distribution<int> nib(0, 24);
  for (int i = 0; i < 65536; ++i) {
    int hi = nib(rng), lo = nib(rng);
    vdp->vram[i] = (uint8_t)((hi < 10 ? 0 : hi & 15) << 4 | (lo < 10 ? 0 : lo & 15));
  }
}

// A chain of n sprites at the attribute table whose tops lie around row
// `band`, so the rows just below it meet the per-row sprite and dot limits,
// masking and collisions. Returns the band.
inline int crowd_sprites(std::mt19937& rng, RenderFixture& f) {
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  GenesisVdp* v = f.vdp;
  bool im2 = f.interlace2();
  int band = u(0, gvdp_output_height(v) - 16);
  uint32_t table = (uint32_t)v->regs[5] * 512 & 0xFFFF;
  int n = u(1, 90);
  for (int i = 0; i < n; ++i) {
    uint8_t e[8];
    int y = band - u(0, im2 ? 48 : 24) + (im2 ? 256 : 128);
    int x = u(0, 7) == 0 ? 0 : u(0, 1023);
    e[0] = (uint8_t)(y >> 8);
    e[1] = (uint8_t)y;
    e[2] = (uint8_t)u(0, 15);
    e[3] = (uint8_t)(i + 1 < n ? (u(0, 15) == 0 ? u(0, 127) : i + 1) : 0);
    e[4] = (uint8_t)u(0, 255);
    e[5] = (uint8_t)u(0, 255);
    e[6] = (uint8_t)(x >> 8);
    e[7] = (uint8_t)x;
    for (int k = 0; k < 8; ++k) v->vram[(table + (uint32_t)(i * 8 + k)) & 0xFFFF] = e[k];
  }
  return band;
}

inline void random_state(std::mt19937& rng, RenderFixture& f, RenderWs& ws) {
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  random_vram(rng, f.vdp);
  for (auto& c : f.vdp->cram) c = (uint16_t)(u(0, 0xFFFF) & 0x0EEE);
  for (auto& v : f.vdp->vsram) v = (uint16_t)(u(0, 0x7FF));
  f.reg(1, u(0, 15) == 0 ? 0x04 : 0x44);
  f.reg(2, (uint8_t)u(0, 255));
  f.reg(3, (uint8_t)u(0, 255));
  f.reg(4, (uint8_t)u(0, 255));
  f.reg(5, (uint8_t)u(0, 255));
  f.reg(7, (uint8_t)u(0, 255));
  f.reg(11, (uint8_t)u(0, 7));
  f.reg(12, (uint8_t)u(0, 15));
  f.reg(13, (uint8_t)u(0, 255));
  f.reg(16, (uint8_t)(u(0, 3) | u(0, 3) << 4));
  f.reg(17, (uint8_t)(u(0, 2) == 0 ? 0 : u(0, 255) & 0x9F));
  f.reg(18, (uint8_t)(u(0, 2) == 0 ? 0 : u(0, 255) & 0x9F));
  ws.extra = u(0, 2) == 0 ? u(-4, 140) : 0;
  ws.canvas = u(0, 2) == 0 ? u(-4, 530) : 0;
  ws.bar_black = u(0, 1);
  ws.bgdiag = u(0, 3) == 0;
  gvdp_set_ws_extra(ws.extra);
  gvdp_set_ws_canvas(ws.canvas);
  gvdp_set_ws_bar_black(ws.bar_black);
  gvdp_set_bgdiag(ws.bgdiag);
  gvdp_set_unlimited_sprites(u(0, 3) == 0);
}
