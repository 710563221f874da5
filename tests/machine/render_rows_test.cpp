// Consecutive rows of one VDP state whose sprite table changes between rows
// (entries' positions, sizes and links rewritten, the cell height and the
// row's sprite limits switched): the batched renderer reuses what it walked
// on earlier rows only while it still holds, so every row equals the scalar
// reference, flags included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_reference.h"

namespace {

TEST(RenderRows, SpriteTableChangesBetweenRowsAreSeen) {
  RenderFixture twin;
  RenderWs ws;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RenderFixture f;
    f.reg(12, (uint8_t)(u(0, 1) | (u(0, 3) == 0 ? 6 : 0) | (u(0, 1) ? 8 : 0)));
    for (int i = 0; i < 65536; ++i) f.vdp->vram[i] = (uint8_t)(u(0, 2) ? 0 : u(0, 255));
    const uint32_t table = (uint32_t)f.vdp->regs[5] * 512 & 0xFFFF;
    const bool im2 = (f.vdp->regs[12] & 6) == 6;
    // A chain crowded onto rows 0-100, with some links jumping around.
    int n = u(1, 90);
    for (int i = 0; i < n; ++i) {
      int y = u(0, 60) + (im2 ? 256 : 128);
      uint8_t e[8] = {(uint8_t)(y >> 8), (uint8_t)y, (uint8_t)u(0, 15),
                      (uint8_t)(i + 1 < n ? (u(0, 15) == 0 ? u(0, 127) : i + 1) : 0),
                      (uint8_t)u(0, 255), (uint8_t)u(0, 255), (uint8_t)u(0, 3), (uint8_t)u(0, 255)};
      for (int k = 0; k < 8; ++k) f.vdp->vram[(table + (uint32_t)(i * 8 + k)) & 0xFFFF] = e[k];
    }
    for (int k = 0; k < 40; ++k) {
      if (k % 3 == 1) {
        // One byte of an entry's first half: position, size or link.
        int entry = u(0, 127), byte = u(0, 3);
        f.vdp->vram[(table + (uint32_t)(entry * 8 + byte)) & 0xFFFF] = (uint8_t)u(0, 255);
      }
      if (k % 11 == 5) f.reg(12, (uint8_t)(f.vdp->regs[12] ^ 1));  // H32 / H40 limits
      if (k % 13 == 7) f.reg(12, (uint8_t)(f.vdp->regs[12] ^ 6));  // cell height
      int row = u(0, 100);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << k << " row " << row);
      f.vdp->sprite_overflow = f.vdp->sprite_collision = 0;
      std::memcpy(twin.vdp, f.vdp, sizeof *f.vdp);
      std::vector<uint8_t> batched(GVDP_ROW_MAX, 0), scalar(GVDP_ROW_MAX, 0);
      int w = gvdp_render_scanline(f.vdp, row, batched.data());
      ASSERT_EQ(w, render_reference_row(twin.vdp, row, ws, scalar.data()));
      ASSERT_EQ(f.vdp->sprite_overflow, twin.vdp->sprite_overflow);
      ASSERT_EQ(f.vdp->sprite_collision, twin.vdp->sprite_collision);
      for (int x = 0; x < w; ++x) ASSERT_EQ(batched[x], scalar[x]) << "position " << x;
    }
  }
}

}  // namespace
