// Recorded frames against the VDP renderer on seeded random VDP states: each
// frame is rendered row by row (directly, or captured and composed) into
// indices and through the row's palette, recorded meanwhile, then drawn back
// by the reference renderer; the pictures must be equal pixel for pixel. A
// fault in the spans the renderer reports, in the recorder or in the
// composition rule shows as a pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_random.h"

namespace {

// One ARGB colour per index, the index in the low byte: a wrong index is
// always a wrong colour.
void random_palette(std::mt19937& rng, uint32_t* palette) {
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (rng() & 0xFFFF00u) | i;
}

TEST(HdDifferential, RecordedFramesDrawBackAsRendered) {
  ASSERT_EQ(gvdp_hd_enable(1), 1);
  auto rec = std::make_unique<GvdpCapturedRow>();
  constexpr int kPitch = GVDP_ROW_MAX;
  std::vector<uint32_t> expect(480 * kPitch), drawn(480 * kPitch);
  uint64_t last_serial = 0;
  int sprite_rows = 0, sh_rows = 0, im2_frames = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RenderFixture f;
    RenderWs ws;
    random_state(rng, f, ws);
    if (u(0, 3) == 0) f.reg(1, f.vdp->regs[1] | 0x08);  // V30
    if (seed % 2) crowd_sprites(rng, f);
    const int height = gvdp_output_height(f.vdp);
    im2_frames += gvdp_interlace_double(f.vdp);
    // Raster effects on some frames: the palette changes every row or every
    // 16 rows; display and shadow/highlight are switched for single rows.
    const int palette_every = u(0, 2) == 0 ? 0 : u(0, 1) ? 1 : 16;
    const bool row_effects = u(0, 2) == 0;
    uint32_t palette[256];
    random_palette(rng, palette);
    int width = 0;
    for (int row = 0; row < height; ++row) {
      if (palette_every && row % palette_every == 0) random_palette(rng, palette);
      const uint8_t r1 = f.vdp->regs[1], r12 = f.vdp->regs[12];
      if (row_effects && u(0, 15) == 0) f.reg(1, r1 ^ 0x40);
      if (row_effects && u(0, 15) == 0) f.reg(12, r12 ^ 0x08);
      sh_rows += (f.vdp->regs[12] & 8) != 0;
      uint8_t idx[GVDP_ROW_MAX];
      if (u(0, 3) == 0) {
        width = gvdp_capture_presented_scanline(f.vdp, row, rec.get());
        ASSERT_EQ(gvdp_compose_captured(rec.get(), idx), width);
      } else {
        width = gvdp_render_scanline(f.vdp, row, idx);
      }
      sprite_rows += s_spr_end > s_spr_begin;
      f.reg(1, r1);
      f.reg(12, r12);
      for (int x = 0; x < width; ++x) expect[(size_t)row * kPitch + x] = palette[idx[x]];
      gvdp_hd_bind_palette(row, palette, 256);
    }
    const HdRasterHeader* h = gvdp_hd_acquire();
    ASSERT_NE(h, nullptr) << "seed " << seed;
    EXPECT_GT(h->serial, last_serial);
    last_serial = h->serial;
    ASSERT_EQ(h->width, (uint32_t)width);
    ASSERT_EQ(h->height, (uint32_t)height);
    ASSERT_EQ(gvdp_hd_render_argb(h, drawn.data(), kPitch), 1);
    gvdp_hd_release(h);
    for (int row = 0; row < height; ++row) {
      const uint32_t* want = &expect[(size_t)row * kPitch];
      const uint32_t* got = &drawn[(size_t)row * kPitch];
      if (std::memcmp(want, got, (size_t)width * sizeof(uint32_t)) == 0) continue;
      int x = 0;
      while (want[x] == got[x]) ++x;
      FAIL() << "seed " << seed << " row " << row << " x " << x << ": index " << (got[x] & 0xFF)
             << " for " << (want[x] & 0xFF) << " (reg12 " << (int)f.vdp->regs[12] << ", extra "
             << ws.extra << ", canvas " << ws.canvas << ")";
    }
  }
  // The states reached what the comparison is for.
  EXPECT_GT(sprite_rows, 3000);
  EXPECT_GT(sh_rows, 10000);
  EXPECT_GT(im2_frames, 20);
  gvdp_hd_enable(0);
  gvdp_set_ws_extra(0);
  gvdp_set_ws_canvas(0);
  gvdp_set_ws_bar_black(0);
  gvdp_set_bgdiag(0);
  gvdp_set_unlimited_sprites(0);
}

}  // namespace
