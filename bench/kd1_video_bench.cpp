// The game-1 wide producer's per-row readers. Scene rows: kd1_scenes_row on
// a busy plane B (random tiles, mixed flips and priorities, per-line scroll,
// shadow/highlight) at the 16:9 width of 398 and at the widest canvas of 768,
// for plane-B scenes and the menu background. Terrain rows: one canvas row
// of terrain pixel bytes through kd1_world_terrain_plane, one call a column
// (as the widened-world row composer's first step), over a map of block
// cells and live cells. Items are rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_world.h"
#include "tests/machine/render_fixture.h"

namespace {

RenderFixture& busy_plane() {
  static RenderFixture f;
  static bool built = false;
  if (built) return f;
  built = true;
  std::mt19937 rng(7);
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  f.reg(12, 0x89);
  f.reg(11, 0x03);
  for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)u(0, 0xFFF));
  for (int p = 1; p < 256; ++p)
    for (int y = 0; y < 8; ++y) f.pattern_row(p, y, (uint32_t)rng());
  for (int cy = 0; cy < 32; ++cy)
    for (int cx = 0; cx < 64; ++cx) f.name(Plane::B, cx, cy, tile(u(1, 255), u(0, 3), u(0, 4) == 0, u(0, 1), u(0, 1)));
  for (int line = 0; line < 224; ++line) f.hscroll(line, 0, u(0, 1023));
  return f;
}

void BM_SceneRow(benchmark::State& state) {
  RenderFixture& f = busy_plane();
  const int canvas = (int)state.range(0);
  kd1_scenes_observe(state.range(1) ? 0x01E024 : 0x01BC04);  // menu (kind 3) or plane B (kind 7)
  std::vector<uint32_t> native(320, 0xFF000000u), out((size_t)canvas);
  int line = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kd1_scenes_row(f.vdp, line, native.data(), 320, out.data(), canvas));
    benchmark::ClobberMemory();
    line = line == 223 ? 0 : line + 1;
  }
  state.SetItemsProcessed(state.iterations());
  kd1_scenes_reset();
}
BENCHMARK(BM_SceneRow)->ArgNames({"canvas", "menu"})->Args({398, 0})->Args({768, 0})->Args({398, 1})->Args({768, 1});

// A field: every fourth cell live (its window around the origin), the rest
// of 16 block types with flipped tiles.
struct Field {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x100000), ram = std::vector<uint8_t>(0x10000),
                       vram = std::vector<uint8_t>(0x10000);
  Field() {
    std::mt19937 rng(11);
    for (auto& b : vram) b = (uint8_t)rng();
    for (uint32_t i = 0x0206; i < 0x0206 + 4 * 256; ++i) ram[i] = (uint8_t)rng();
    for (uint32_t i = 0x060A; i < 0x060A + 8 * 256; ++i) ram[i] = (uint8_t)rng();
    ram[0x7BD4] = 2;
    ram[0x7BD5] = 1;
    for (uint32_t c = 0; c < 1600; ++c) ram[0x7BF8 + c] = (uint8_t)(c % 4 == 0 ? 128 : 1 + rng() % 16);
  }
  WorldSource src() const {
    return WorldSource{rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size(), vram.data(),
                       (uint32_t)vram.size()};
  }
};

void BM_TerrainRow(benchmark::State& state) {
  static Field field;
  const WorldSource src = field.src();
  const int canvas = (int)state.range(0);
  std::vector<uint8_t> out((size_t)canvas);
  int line = 0;
  for (auto _ : state) {
    for (int col = 0; col < canvas; ++col) {
      int x = col + 64, y = line + 32;
      uint8_t p = 0;
      kd1_world_terrain_plane(&src, x / 32, y / 32, x % 32, y % 32, &p);
      out[(size_t)col] = p;
    }
    benchmark::ClobberMemory();
    line = line == 223 ? 0 : line + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainRow)->ArgName("canvas")->Arg(398)->Arg(768);

}  // namespace

BENCHMARK_MAIN();
