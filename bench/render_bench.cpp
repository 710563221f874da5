// Scanline renderer throughput on a busy H40 scene: both planes full of
// tiles with mixed priorities and transparency, 80 sprites spread down the
// screen (about 20 on a row, some of them shadow/highlight operators), and
// shadow/highlight on, also with the HD recorder on; and the same planes
// without sprites. Items are output rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_reference.h"

namespace {

// The busy planes; with sprites, the 80 sprites below.
void build_scene(RenderFixture& f, bool sprites) {
  std::mt19937 rng(12345);
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  f.reg(12, 0x89);
  f.reg(11, 0x03);  // per-line horizontal scroll
  for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)u(0, 0xFFF));
  // Patterns 1-255: random pixels, a quarter of them transparent.
  for (int p = 1; p < 256; ++p)
    for (int y = 0; y < 8; ++y) {
      uint32_t row = 0;
      for (int x = 0; x < 8; ++x) row = row << 4 | (u(0, 3) == 0 ? 0u : (uint32_t)u(1, 15));
      f.pattern_row(p, y, row);
    }
  for (int cy = 0; cy < 32; ++cy)
    for (int cx = 0; cx < 64; ++cx) {
      f.name(Plane::A, cx, cy, tile(u(0, 3) == 0 ? 0 : u(1, 255), u(0, 3), u(0, 3) == 0, u(0, 1), u(0, 1)));
      f.name(Plane::B, cx, cy, tile(u(1, 255), u(0, 3), u(0, 4) == 0, u(0, 1), u(0, 1)));
    }
  for (int line = 0; line < 224; ++line) f.hscroll(line, u(0, 1023), u(0, 1023));
  // 80 sprites of 4 x 4 cells: every row meets about 20 of them (80 x 32
  // rows over 224 rows would be ~11; they are bunched into 128 rows).
  if (!sprites) return;
  for (int i = 0; i < 80; ++i)
    f.sprite(i, u(-16, 320), 48 + u(0, 100), 4, 4, i + 1 < 80 ? i + 1 : 0,
             tile(u(1, 240), u(0, 3), u(0, 1), u(0, 1), u(0, 1)));
}

RenderFixture& busy_scene() {
  static RenderFixture f;
  static bool built = false;
  if (!built) build_scene(f, true);
  built = true;
  return f;
}

// The same planes without sprites (the fixture's table holds one sprite off
// every row): rows as most of a game's screen is drawn.
RenderFixture& planes_scene() {
  static RenderFixture f;
  static bool built = false;
  if (!built) build_scene(f, false);
  built = true;
  return f;
}

void BM_RenderBusyH40(benchmark::State& state) {
  RenderFixture& f = busy_scene();
  uint8_t out[GVDP_ROW_MAX];
  int row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gvdp_render_scanline(f.vdp, row, out));
    benchmark::ClobberMemory();
    row = row == 223 ? 0 : row + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(gvdp_plane_implementation());
}
BENCHMARK(BM_RenderBusyH40);

// A scene with the HD recorder on: every row also reported as spans,
// operators and a row palette, and each 224-row frame published.
void render_recorded(benchmark::State& state, RenderFixture& f) {
  uint8_t out[GVDP_ROW_MAX];
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
  gvdp_hd_enable(1);
  int row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gvdp_render_scanline(f.vdp, row, out));
    gvdp_hd_bind_palette(row, palette, 256);
    benchmark::ClobberMemory();
    row = row == 223 ? 0 : row + 1;
  }
  const HdRasterHeader* h = gvdp_hd_acquire();
  if (!h && state.iterations() >= 224) state.SkipWithError("no frame published");
  gvdp_hd_release(h);
  gvdp_hd_enable(0);
  state.SetItemsProcessed(state.iterations());
}

void BM_RenderBusyH40Recorded(benchmark::State& state) { render_recorded(state, busy_scene()); }
BENCHMARK(BM_RenderBusyH40Recorded);

void BM_RenderPlanesOnlyH40(benchmark::State& state) {
  RenderFixture& f = planes_scene();
  uint8_t out[GVDP_ROW_MAX];
  int row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gvdp_render_scanline(f.vdp, row, out));
    benchmark::ClobberMemory();
    row = row == 223 ? 0 : row + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPlanesOnlyH40);

void BM_RenderPlanesOnlyH40Recorded(benchmark::State& state) { render_recorded(state, planes_scene()); }
BENCHMARK(BM_RenderPlanesOnlyH40Recorded);

void BM_CaptureComposeBusyH40(benchmark::State& state) {
  RenderFixture& f = busy_scene();
  static GvdpCapturedRow rec;
  uint8_t out[GVDP_ROW_MAX];
  int row = 0;
  for (auto _ : state) {
    gvdp_capture_presented_scanline(f.vdp, row, &rec);
    benchmark::DoNotOptimize(gvdp_compose_captured(&rec, out));
    benchmark::ClobberMemory();
    row = row == 223 ? 0 : row + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureComposeBusyH40);

void BM_SpritePassBusyH40(benchmark::State& state) {
  RenderFixture& f = busy_scene();
  int row = 0;
  for (auto _ : state) {
    gvdp_evaluate_scanline(f.vdp, row);
    benchmark::ClobberMemory();
    row = row == 223 ? 0 : row + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpritePassBusyH40);

// The tests' one-position-at-a-time reference on the same scene, for scale.
void BM_ScalarReferenceBusyH40(benchmark::State& state) {
  RenderFixture& f = busy_scene();
  uint8_t out[GVDP_ROW_MAX];
  RenderWs ws;
  int row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(render_reference_row(f.vdp, row, ws, out));
    benchmark::ClobberMemory();
    row = row == 223 ? 0 : row + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScalarReferenceBusyH40);

}  // namespace

BENCHMARK_MAIN();
