// Game 2's video table, one frame at a time as the runner drives it: 224
// output rows through scanline and overlay_scanline, then frame_complete. A
// menu frame (H40, display on, plane B filled as the game's menus leave it):
// the native row stored, the menu-style wide row with the widened menu's
// margins built and copied out, and the native fallback frame rebuilt; or a
// battle frame re-presenting the held frame after an accepted one. At the
// 16:9 width of 398 and the widest canvas of 768. Items are frames. Then the
// battlefield model on the battle fixture: one canvas row of predicted
// terrain (terrain_row, as the world rows take it; items are rows) and the
// healing search on a row whose plane moved by (8, -4) (289 trials at most;
// items are searches). Then an accepted battle frame on the fixture (HUD
// plane over the panel, with no actors or with 40 host-drawn actors from the
// object table): 224 world rows through scanline and frame_complete, with
// work RAM still, or one byte written before every row outside what the
// capture reads or inside one object's record (that object decoded again),
// beside the renderer's own native frame of the same state (224 rows
// rendered and captured), and the frame's parts alone: the line-0 capture
// (items are captures); a row's RAM comparison and VDP copy test, its
// ownership walk, its menu-style wide row (which battle rows leave to a
// fallback frame, so the accepted frame does not build it) and its
// composition by world_row (items are rows).
//
// Every check that fails marks its benchmark and makes the run exit 1.
// --break-battle-fixture breaks the battle fixture's terrain plane, so that
// its checks fail (the smoke run's own test).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_menu_labels.h"
#include "games/kd2/kd2_objects_internal.h"
#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/vdp_render.h"
#include "tests/kd2/kd2_battle_fixture.h"
#include "tests/kd2/kd2_objects_fixture.h"

namespace {

GenesisVdp g_vdp;
int g_failures = 0;
bool g_break_fixture = false;

// A check that failed: the benchmark is marked and the run fails.
void fail(benchmark::State& state, const char* what) {
  ++g_failures;
  fprintf(stderr, "kd2_video_bench: %s\n", what);
  state.SkipWithError(what);
}

// The VDP as the game's menus leave it: H40, display on, plane B at $E000
// (64 x 32 cells) filled with patterned tiles, plane A at $C000 empty.
void menu_vdp(void) {
  memset(&g_vdp, 0, sizeof g_vdp);
  g_vdp.regs[1] = 0x44;
  g_vdp.regs[2] = 0x30;
  g_vdp.regs[4] = 0x07;
  g_vdp.regs[5] = 0x5C;
  g_vdp.regs[7] = 0;
  g_vdp.regs[12] = 0x81;
  g_vdp.regs[13] = 0x2F;
  g_vdp.regs[16] = 0x01;
  for (uint32_t at = 32; at < 32 * 65; ++at) g_vdp.vram[at] = uint8_t(at * 37 >> 3 | 0x11);
  for (uint32_t i = 0; i < 64 * 32; ++i) {
    const uint32_t name = 1 + (i % 64 + i / 64) % 64;
    g_vdp.vram[0xE000 + 2 * i] = uint8_t(name >> 8);
    g_vdp.vram[0xE000 + 2 * i + 1] = uint8_t(name);
  }
  for (uint32_t c = 1; c < 64; ++c) g_vdp.cram[c] = uint16_t((c * 0x0124) & 0x0EEE);
  g_vdp.cram[0] = 0x0E22;  // the backdrop, no tile's colour
}

const uint32_t* fetch(void* context) { return static_cast<const uint32_t*>(context); }

void BM_Frame(benchmark::State& state) {
  const int width = int(state.range(0));
  const bool held = state.range(1) != 0;
  kd2_video_reset();
  menu_vdp();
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
  if (!held) {
    // The menu rows were widened: their margins are plane B's, not the backdrop.
    int widened = 0;
    for (int line = 0; line < 224; ++line) {
      bool drawn = false;
      for (int x = 0; x < width / 2 - 160 && !drawn; ++x) drawn = kd2v::wide_image[line][x] != kd2v::line_background[line];
      widened += kd2v::s.wide_valid[line] && drawn;
    }
    if (widened < 224) fail(state, "the menu rows were not widened");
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

// The fixture with an opaque HUD panel, its capture records and native rows;
// with actors, that many objects on and around the screen (one- and two-part
// frames from scripts, half of them with priority) and the object ROM in
// g_rom.
struct BattleFrame {
  Kd2Battle b{Kd2BattleSpec{}};
  Kd2ObjectRom rom;
  std::vector<GvdpCapturedRow> records = std::vector<GvdpCapturedRow>(224);
  std::vector<uint32_t> native = std::vector<uint32_t>(size_t(320) * 224);
  explicit BattleFrame(uint32_t actors) {
    b.vdp.pattern_solid(0x7F0, 7);
    for (int cy = 0; cy < 32; ++cy)
      for (int c = 27; c < 40; ++c) b.hud_name(c, cy, tile(0x7F0, 2, true));
    std::vector<uint8_t> pixels(KD2_PART_BYTES);
    for (uint32_t code = 0; code < 3; ++code) {
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 37 + code * 11) % 7 ? i * 29 + code : 0);
      rom.code_stream(0x0105 + code, rom.stream(pixels.data()));
    }
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x05, 0x10}));
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 1, 0, rom.script({0x81, 0x06, 0x10}));
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 2, 0, rom.script({0xFB, 0x02, 0x01, 0x06, 0x81, 0x07, 0x10}));
    Kd2ObjectRam r(b.ram);
    for (uint32_t id = 1; id <= actors; ++id) {
      uint8_t* rec = r.record(id);
      memset(rec, 0, kd2obj::RECORD_BYTES);
      rec[kd2obj::REC_TYPE] = 7;
      rec[kd2obj::REC_SELECTOR] = uint8_t(id % 3);
      rec[kd2obj::REC_CELL_X] = uint8_t(b.spec.cell_x - 6 + int(id % 13));
      rec[kd2obj::REC_CELL_Y] = uint8_t(b.spec.cell_y - 3 + int(id / 13 * 2 % 8));
      rec[kd2obj::REC_FINE_X] = uint8_t(id * 5 % 32);
      rec[kd2obj::REC_FINE_Y] = uint8_t(id * 3 % 32);
      rec[kd2obj::REC_HEIGHT] = 2;
    }
    // Broken on purpose: a plane row the camera does not predict.
    if (g_break_fixture)
      for (int cx = 0; cx < 64; ++cx) b.vdp.word(b.plane_base(true) + 2 * (64 * 12 + cx), 0x0001);
    for (int y = 0; y < 224; ++y) {
      records[size_t(y)] = b.capture(y);
      uint8_t idx[GVDP_ROW_MAX];
      gvdp_compose_captured(&records[size_t(y)], idx);
      for (int x = 0; x < 320; ++x) native[size_t(y) * 320 + size_t(x)] = 0xFF000000u | idx[x];
    }
  }
};

BattleFrame& battle_frame(uint32_t actors) {
  static BattleFrame* f[2] = {};
  BattleFrame*& one = f[actors ? 1 : 0];
  if (!one) one = new BattleFrame(actors);
  one->b.install_ram();
  memcpy(g_rom, one->rom.rom.data(), one->rom.rom.size());
  kd2_video_reset();
  kd2v::s.world_scene = 1;
  return *one;
}

// ram: 0 work RAM still; 1 a byte outside what the capture reads written
// before every row; 2 a byte of one object's record (not one its decode
// reads, so its actor stays the same) written before every row.
void BM_BattleFrame(benchmark::State& state) {
  const int width = int(state.range(0));
  const uint32_t want_actors = uint32_t(state.range(1));
  const int ram = int(state.range(2));
  BattleFrame& f = battle_frame(want_actors);
  std::vector<uint32_t> canvas(size_t(width) * 480);
  const GameVideo& v = kd2_video;
  const uint32_t written = ram == 1 ? 0x0100 : kd2obj::RAM_RECORDS + kd2obj::RECORD_BYTES * 1 + 12;
  int accepted = 1;
  uint8_t tick = 0;
  for (auto _ : state) {
    for (int line = 0; line < 224; ++line) {
      if (ram) g_ram[written] = ++tick;
      v.scanline(f.b.vdp.vdp, line, 320, &canvas[size_t(line) * size_t(width)], width, fetch,
                 &f.native[size_t(line) * 320], &f.records[size_t(line)]);
    }
    accepted &= kd2v::s.rejected == 0;
    v.frame_complete(f.b.vdp.vdp, canvas.data(), width, width, 224, 0, 224);
    benchmark::ClobberMemory();
  }
  if (ram) g_ram[written] = f.b.ram[written];
  if (!accepted) fail(state, "the battle frame was not accepted");
  if (want_actors && kd2v::actors.count != want_actors) fail(state, "not every actor was collected");
  state.SetItemsProcessed(state.iterations());
  kd2_video_reset();
}
BENCHMARK(BM_BattleFrame)
    ->ArgNames({"width", "actors", "ram"})
    ->Args({398, 0, 0})
    ->Args({398, 40, 0})
    ->Args({398, 40, 1})
    ->Args({398, 40, 2})
    ->Args({768, 0, 0})
    ->Args({768, 40, 0})
    ->Args({768, 40, 1})
    ->Args({768, 40, 2});

void BM_NativeFrame(benchmark::State& state) {
  BattleFrame& f = battle_frame(40);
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

// The line-0 capture: HUD layout, RAM and VDP copies, camera and
// correction, actors and effects.
void BM_Capture(benchmark::State& state) {
  BattleFrame& f = battle_frame(uint32_t(state.range(0)));
  for (auto _ : state) {
    kd2v::capture(f.b.vdp.vdp);
    benchmark::DoNotOptimize(kd2v::actors.count);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Capture)->ArgName("actors")->Arg(0)->Arg(40);

// A row's test of live RAM against the capture's copy and of the VDP's port
// events (nothing changed: no capture, no copy).
void BM_RowRefresh(benchmark::State& state) {
  BattleFrame& f = battle_frame(0);
  kd2v::capture(f.b.vdp.vdp);
  for (auto _ : state) benchmark::DoNotOptimize(kd2v::refresh_capture(f.b.vdp.vdp));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowRefresh);

void BM_OwnershipWalk(benchmark::State& state) {
  BattleFrame& f = battle_frame(40);
  kd2v::capture(f.b.vdp.vdp);
  for (auto _ : state) {
    kd2v::ownership_walk();
    benchmark::DoNotOptimize(kd2v::owner_kind);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OwnershipWalk);

// The menu-style wide row every native row also builds: the native row
// centred, the widened menu, bio overlay and labels around it.
void BM_MenuStyleRow(benchmark::State& state) {
  const int width = int(state.range(0));
  BattleFrame& f = battle_frame(0);
  const GenesisVdp* vdp = f.b.vdp.vdp;
  kd2_wide_menu_set_sprite_gate(0);
  kd2_wide_menu_frame(vdp);
  kd2_menu_labels_frame(vdp);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  const int x0 = width / 2 - 160;
  int line = 0;
  for (auto _ : state) {
    kd2v::centre_row(row.data(), width, &f.native[size_t(line) * 320], 320, x0, 0xFF000000u);
    kd2_wide_menu_row(vdp, line, row.data(), width, x0, 1);
    kd2_bio_overlay_row(vdp, line, row.data(), width, x0);
    kd2_menu_labels_row(vdp, line, row.data(), width, x0);
    benchmark::DoNotOptimize(row.data());
    line = line == 223 ? 0 : line + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuStyleRow)->ArgName("width")->Arg(398)->Arg(768);

// One world row's composition (terrain, verification, HUD, actors, native
// sprites, mix and colours).
void BM_WorldRow(benchmark::State& state) {
  const int width = int(state.range(0));
  BattleFrame& f = battle_frame(uint32_t(state.range(1)));
  kd2v::capture(f.b.vdp.vdp);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  int line = 0;
  for (auto _ : state) {
    kd2v::world_row(line, width, &f.records[size_t(line)], row.data());
    benchmark::DoNotOptimize(row.data());
    line = line == 223 ? 0 : line + 1;
  }
  if (kd2v::s.rejected) fail(state, "a world row was rejected");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldRow)->ArgNames({"width", "actors"})->Args({398, 0})->Args({398, 40})->Args({768, 0})->Args({768, 40});

}  // namespace

int main(int argc, char** argv) {
  // Our own switch leaves the arguments before the library reads them.
  int n = 0;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && strcmp(argv[i], "--break-battle-fixture") == 0) {
      g_break_fixture = true;
      continue;
    }
    argv[n++] = argv[i];
  }
  argc = n;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_failures) fprintf(stderr, "kd2_video_bench: %d check(s) failed\n", g_failures);
  return g_failures ? 1 : 0;
}
