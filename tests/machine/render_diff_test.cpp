// Differential checks on seeded random VDP states: the batched renderer and
// its sprite pass equal the scalar reference, and composing a captured row
// equals rendering it, across register settings, widescreen settings, crowded
// sprite tables and rows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_reference.h"

namespace {

// Random bytes whose nibbles are zero about 40% of the time, so layers
// overlap with transparent pixels and priorities matter.
void random_vram(std::mt19937& rng, GenesisVdp* vdp) {
  std::uniform_int_distribution<int> nib(0, 24);
  for (int i = 0; i < 65536; ++i) {
    int hi = nib(rng), lo = nib(rng);
    vdp->vram[i] = (uint8_t)((hi < 10 ? 0 : hi & 15) << 4 | (lo < 10 ? 0 : lo & 15));
  }
}

// A chain of n sprites at the attribute table whose tops lie around row
// `band`, so the rows just below it meet the per-row sprite and dot limits,
// masking and collisions. Returns the band.
int crowd_sprites(std::mt19937& rng, RenderFixture& f) {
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

void random_state(std::mt19937& rng, RenderFixture& f, RenderWs& ws) {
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

TEST(RenderDifferential, BatchedEqualsScalarAndComposeEqualsRender) {
  auto rec = std::make_unique<GvdpCapturedRow>();
  RenderFixture twin;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    RenderFixture f;
    RenderWs ws;
    random_state(rng, f, ws);
    int height = gvdp_output_height(f.vdp);
    int band = seed % 2 ? crowd_sprites(rng, f) : -1;
    for (int k = 0; k < 6; ++k) {
      int row = band >= 0 && k % 2 ? band + std::uniform_int_distribution<int>(0, 15)(rng)
                                   : std::uniform_int_distribution<int>(0, height - 1)(rng);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " row " << row << " reg12 "
                                      << (int)f.vdp->regs[12] << " extra " << ws.extra
                                      << " canvas " << ws.canvas);
      std::memcpy(twin.vdp, f.vdp, sizeof *f.vdp);
      std::vector<uint8_t> batched(GVDP_ROW_MAX, 0), scalar(GVDP_ROW_MAX, 0),
          composed(GVDP_ROW_MAX, 0);
      int w = gvdp_render_scanline(f.vdp, row, batched.data());
      int rw = render_reference_row(twin.vdp, row, ws, scalar.data());
      ASSERT_EQ(w, rw);
      ASSERT_EQ(f.vdp->sprite_overflow, twin.vdp->sprite_overflow);
      ASSERT_EQ(f.vdp->sprite_collision, twin.vdp->sprite_collision);
      for (int x = 0; x < w; ++x) ASSERT_EQ(batched[x], scalar[x]) << "position " << x;
      ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, row, rec.get()), w);
      ASSERT_EQ(gvdp_compose_captured(rec.get(), composed.data()), w);
      for (int x = 0; x < w; ++x) ASSERT_EQ(composed[x], batched[x]) << "position " << x;
    }
  }
  gvdp_set_ws_extra(0);
  gvdp_set_ws_canvas(0);
  gvdp_set_ws_bar_black(0);
  gvdp_set_bgdiag(0);
  gvdp_set_unlimited_sprites(0);
}

}  // namespace
