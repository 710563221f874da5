// The game-1 wide producer's per-row readers. Scene rows: kd1_scenes_row on
// a busy plane B (random tiles, mixed flips and priorities, per-line scroll,
// shadow/highlight) at the 16:9 width of 398 and at the widest canvas of 768,
// for plane-B scenes and the menu background. Terrain rows: one canvas row
// of terrain pixel bytes through kd1_world_terrain_plane, one call a column
// (as the widened-world row composer's first step), over a map of block
// cells and live cells. Widened-world rows: kd1_video's scanline on the
// battle path at 398 and 768 columns (terrain, native layers from the
// renderer's captures, 40 actors with decoded frames, a sprite table, the
// mixing), the actor list built once at row 0 and kept after. Items are rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_video.h"
#include "games/kd1/kd1_video_internal.h"
#include "games/kd1/kd1_world.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/vdp_render.h"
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

void put16(uint8_t* m, uint32_t a, uint32_t v) {
  m[a] = (uint8_t)(v >> 8);
  m[a + 1] = (uint8_t)v;
}

// The field's terrain and 40 actors of type 1 (one literal-stream frame) in
// work RAM and ROM.
void world_memory(void) {
  static Field field;
  std::memcpy(g_ram, field.ram.data(), 0x10000);
  put16(g_rom, 0x070010, 0x000A);  // frame table $0A0000
  put16(g_rom, 0x070012, 0x0000);
  put16(g_rom, 0x070014, 0x000B);  // script table $0B0000
  put16(g_rom, 0x070016, 0x0000);
  put16(g_rom, 0x0B0000, 0x0100);
  g_rom[0x0B0100] = 0x00;
  g_rom[0x0B0101] = 0;
  g_rom[0x0B0102] = 10;
  put16(g_rom, 0x0A0000, 0x0100);
  uint32_t p = 0x0A0100;
  put16(g_rom, p, 512);
  p += 3;
  std::mt19937 rng(5);
  for (int t = 0; t < 4; ++t) {
    g_rom[p++] = 0x7F;
    for (int i = 0; i < 128; ++i) g_rom[p++] = (uint8_t)(rng() % 3 ? rng() : 0);
  }
  for (uint8_t id = 1; id <= 40; ++id) {
    const uint32_t k = (uint32_t)(id * 7) % 14, j = (uint32_t)(id * 3) % 9;
    g_ram[0x6F34 + 80 * (j + 1) + 2 * (k + 2)] = id;
    uint8_t* r = &g_ram[0x5F34 + 16u * id];
    r[0] = 1;
    r[4] = (uint8_t)(id * 5 % 24);
    r[5] = (uint8_t)(id * 11 % 24);
  }
}

void BM_WorldRow(benchmark::State& state) {
  RenderFixture& f = busy_plane();
  std::mt19937 rng(3);
  for (int n = 0; n < 80; ++n)
    f.sprite(n, (int)(rng() % 600) - 150, (int)(rng() % 260) - 20, 1 + (int)(rng() % 4), 1 + (int)(rng() % 4),
             n + 1 < 80 ? n + 1 : 0, tile(1 + (int)(rng() % 255), (int)(rng() % 4), rng() % 2, rng() % 2));
  world_memory();
  const int canvas = (int)state.range(0);
  kd1_video_reset();
  kd1_video.configure(canvas == 398 ? "stage" : "24:7");
  kd1_video_observe(0x001C40);
  static std::vector<GvdpCapturedRow> raster(224);
  static std::vector<std::vector<uint32_t>> natives(224, std::vector<uint32_t>(320));
  for (int line = 0; line < 224; ++line) gvdp_capture_presented_scanline(f.vdp, line, &raster[(size_t)line]);
  std::vector<uint32_t> out((size_t)canvas);
  struct Ctx {
    const uint32_t* row;
  } ctx{};
  auto fetch = [](void* c) { return static_cast<Ctx*>(c)->row; };
  const uint32_t rebuilds = kd1::video::producer().rebuilds;
  int line = 0;
  for (auto _ : state) {
    ctx.row = natives[(size_t)line].data();
    kd1_video.scanline(f.vdp, line, 320, out.data(), canvas, fetch, &ctx, &raster[(size_t)line]);
    benchmark::ClobberMemory();
    line = line == 223 ? 0 : line + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["actors"] = kd1::video::producer().count;
  state.counters["rebuilds"] = kd1::video::producer().rebuilds - rebuilds;
  kd1_video_reset();
}
BENCHMARK(BM_WorldRow)->ArgName("canvas")->Arg(398)->Arg(768);

}  // namespace

BENCHMARK_MAIN();
