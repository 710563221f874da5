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
#include "tests/machine/render_random.h"
#include "tests/machine/render_reference.h"

namespace {

// Draws the same row three ways and demands identical pixels: the batched renderer on f, the
// scalar reference on twin, and a captured record composed afterwards. Each of the 300 seeds fixes
// one random state and its six rows, so a failure can be repeated from the seed in the trace.
TEST(RenderDifferential, BatchedEqualsScalarAndComposeEqualsRender) {
  auto rec = std::make_unique<GvdpCapturedRow>();
  // Built once, ahead of random_state, because the fixture's constructor zeroes the global
  // widescreen settings and would undo the random ones.
  RenderFixture twin;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    RenderFixture f;
    RenderWs ws;
    random_state(rng, f, ws);
    int height = gvdp_output_height(f.vdp);
    int band = seed % 2 ? crowd_sprites(rng, f) : -1;
    for (int k = 0; k < 6; ++k) {
      // With a crowded band, k = 1, 3 and 5 stay within 16 lines from its start; other picks range
      // over the whole output height.
      int row = band >= 0 && k % 2 ? band + std::uniform_int_distribution<int>(0, 15)(rng)
                                   : std::uniform_int_distribution<int>(0, height - 1)(rng);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " row " << row << " reg12 "
                                      << (int)f.vdp->regs[12] << " extra " << ws.extra
                                      << " canvas " << ws.canvas);
      // Refreshed for each row so that both renderers start from the same memory, registers and
      // sprite flags.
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
  // These settings are global and outlive f, so later tests would inherit the last seed's values.
  gvdp_set_ws_extra(0);
  gvdp_set_ws_canvas(0);
  gvdp_set_ws_bar_black(0);
  gvdp_set_bgdiag(0);
  gvdp_set_unlimited_sprites(0);
}

}  // namespace
