// Game 2's video table, one frame at a time as the runner drives it: 224
// output rows through scanline and overlay_scanline (menu-style rows: the
// native row stored and centred in the wide row, the widened menu, labels
// and bio rows around it), then frame_complete, either rebuilding the native
// fallback frame or re-presenting the held frame (a battle frame after an
// accepted one). At the 16:9 width of 398 and the widest canvas of 768.
// Items are frames. Then the battlefield model on the battle fixture: one
// canvas row of predicted terrain (terrain_row, as the world rows take it;
// items are rows) and the healing search on
// a row whose plane moved by (8, -4) (289 trials at most; items are searches).
// Then an accepted battle frame on the fixture (HUD plane over the panel, no
// actors): 224 world rows through scanline (the RAM comparison and VDP copy,
// the ownership walk, world_row) and frame_complete, beside the renderer's
// own native frame of the same state (224 rows rendered and captured), and
// the row's parts alone: world_row and the ownership walk (items are rows).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/vdp_render.h"
#include "tests/kd2/kd2_battle_fixture.h"

namespace {

GenesisVdp g_vdp;

const uint32_t* fetch(void* context) { return static_cast<const uint32_t*>(context); }

void BM_Frame(benchmark::State& state) {
  const int width = int(state.range(0));
  const bool held = state.range(1) != 0;
  kd2_video_reset();
  memset(&g_vdp, 0, sizeof g_vdp);
  g_vdp.regs[7] = 3;
  g_vdp.cram[3] = 0x0E22;
  const GameVideo& v = kd2_video;
  std::vector<uint32_t> native(size_t(320) * 224), canvas(size_t(width) * 480);
  for (size_t i = 0; i < native.size(); ++i) native[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  auto frame = [&] {
    for (int line = 0; line < 224; ++line) {
      uint32_t* row = &canvas[size_t(line) * size_t(width)];
      v.scanline(&g_vdp, line, 320, row, width, fetch, &native[size_t(line) * 320], nullptr);
      v.overlay_scanline(&g_vdp, line, row, width);
    }
  };
  if (held) {
    kd2v::s.world_scene = 1;
    frame();
    kd2v::s.ready = 1;
    kd2v::s.rejected = 0;
    v.frame_complete(&g_vdp, canvas.data(), width, width, 224, 0, 224);
  }
  for (auto _ : state) {
    frame();
    if (held) kd2v::s.held_misses = 0;  // every frame a re-presentation
    v.frame_complete(&g_vdp, canvas.data(), width, width, 224, 0, 224);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  kd2_video_reset();
}
BENCHMARK(BM_Frame)->ArgNames({"width", "held"})->Args({398, 0})->Args({768, 0})->Args({398, 1})->Args({768, 1});

Kd2Battle& battle(int32_t shift_x, int32_t shift_y) {
  static Kd2BattleSpec spec;
  static Kd2Battle* b = nullptr;
  if (!b || spec.shift_x != shift_x || spec.shift_y != shift_y) {
    delete b;
    spec.shift_x = shift_x;
    spec.shift_y = shift_y;
    b = new Kd2Battle(spec);
  }
  b->install_ram();
  kd2_video_reset();
  kd2v::s.world_scene = 1;
  kd2v::capture(b->vdp.vdp);
  return *b;
}

void BM_TerrainRow(benchmark::State& state) {
  battle(0, 0);
  const int width = int(state.range(0));
  const Kd2WorldContext ctx = kd2v::world_context();
  std::vector<uint8_t> row(static_cast<size_t>(width));
  int line = 0;
  for (auto _ : state) {
    kd2v::terrain_row(&ctx, -35, line, width, row.data());
    benchmark::DoNotOptimize(row.data());
    line = line == 223 ? 0 : line + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainRow)->ArgName("width")->Arg(398)->Arg(768);

void BM_HealSearch(benchmark::State& state) {
  Kd2Battle& b = battle(8, -4);
  const GvdpCapturedRow row = b.capture(100);
  for (auto _ : state) {
    kd2v::s.heal_pending = 0;
    benchmark::DoNotOptimize(kd2v::heal_search(100, &row));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HealSearch);

// The fixture with an opaque HUD panel, its capture records and native rows.
struct BattleFrame {
  Kd2Battle b{Kd2BattleSpec{}};
  std::vector<GvdpCapturedRow> records = std::vector<GvdpCapturedRow>(224);
  std::vector<uint32_t> native = std::vector<uint32_t>(size_t(320) * 224);
  BattleFrame() {
    b.vdp.pattern_solid(0x7F0, 7);
    for (int cy = 0; cy < 32; ++cy)
      for (int c = 27; c < 40; ++c) b.hud_name(c, cy, tile(0x7F0, 2, true));
    for (int y = 0; y < 224; ++y) {
      records[size_t(y)] = b.capture(y);
      uint8_t idx[GVDP_ROW_MAX];
      gvdp_compose_captured(&records[size_t(y)], idx);
      for (int x = 0; x < 320; ++x) native[size_t(y) * 320 + size_t(x)] = 0xFF000000u | idx[x];
    }
  }
};

BattleFrame& battle_frame(void) {
  static BattleFrame* f = new BattleFrame;
  f->b.install_ram();
  kd2_video_reset();
  kd2v::s.world_scene = 1;
  return *f;
}

void BM_BattleFrame(benchmark::State& state) {
  const int width = int(state.range(0));
  BattleFrame& f = battle_frame();
  std::vector<uint32_t> canvas(size_t(width) * 480);
  const GameVideo& v = kd2_video;
  int accepted = 1;
  for (auto _ : state) {
    for (int line = 0; line < 224; ++line)
      v.scanline(f.b.vdp.vdp, line, 320, &canvas[size_t(line) * size_t(width)], width, fetch,
                 &f.native[size_t(line) * 320], &f.records[size_t(line)]);
    accepted &= kd2v::s.rejected == 0;
    v.frame_complete(f.b.vdp.vdp, canvas.data(), width, width, 224, 0, 224);
    benchmark::ClobberMemory();
  }
  if (!accepted) state.SkipWithError("the battle frame was not accepted");
  state.SetItemsProcessed(state.iterations());
  kd2_video_reset();
}
BENCHMARK(BM_BattleFrame)->ArgName("width")->Arg(398)->Arg(768);

void BM_NativeFrame(benchmark::State& state) {
  BattleFrame& f = battle_frame();
  std::vector<uint8_t> out(GVDP_ROW_MAX + 8);
  GvdpCapturedRow record;
  for (auto _ : state) {
    for (int line = 0; line < 224; ++line) {
      gvdp_render_scanline(f.b.vdp.vdp, line, out.data());
      gvdp_capture_presented_scanline(f.b.vdp.vdp, line, &record);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(&record);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeFrame);

void BM_WorldRow(benchmark::State& state) {
  const int width = int(state.range(0));
  BattleFrame& f = battle_frame();
  kd2v::capture(f.b.vdp.vdp);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  int line = 0;
  for (auto _ : state) {
    kd2v::world_row(line, width, &f.records[size_t(line)], row.data());
    benchmark::DoNotOptimize(row.data());
    line = line == 223 ? 0 : line + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldRow)->ArgName("width")->Arg(398)->Arg(768);

void BM_OwnershipWalk(benchmark::State& state) {
  BattleFrame& f = battle_frame();
  kd2v::capture(f.b.vdp.vdp);
  for (auto _ : state) {
    kd2v::ownership_walk();
    benchmark::DoNotOptimize(kd2v::owner_kind);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OwnershipWalk);

}  // namespace

BENCHMARK_MAIN();
