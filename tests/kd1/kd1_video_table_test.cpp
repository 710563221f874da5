// Game 1's video table on synthetic VDP and RAM states rendered by the real
// renderer: each native row captured as the machine's frame loop captures it
// (gvdp_capture_presented_scanline), composed into the native ARGB row, and
// both handed to kd1_video.scanline; the rows outside the native band come
// from canvas_complete. Canvases of the cases are written as PNGs beside the
// test (video/<case>.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "games/kd1/kd1_layout.h"
#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_video.h"
#include "games/kd1/kd1_video_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_random.h"

namespace {

constexpr uint32_t kBattle = 0x001C40, kBattleEnd = 0x001C44, kField = 0x001B38, kFieldResume = 0x001C04,
                   kMapOpen = 0x019980, kMapClose = 0x01B040, kNoScene = 0x001950, kFullPlane = 0x0132D8;

uint32_t argb_of(const GenesisVdp* vdp, uint8_t index) {
  if (index >= GVDP_INDEX_BLACK) return 0xFF000000u;
  const int table = index < 64 ? GENESIS_DAC_NORMAL : index < 128 ? GENESIS_DAC_SHADOW : GENESIS_DAC_HIGHLIGHT;
  return genesis_dac_colors[table][genesis_dac_index(vdp->cram[index & 63])];
}

struct Fetch {
  const uint32_t* row;
  int calls;
};
const uint32_t* fetch_row(void* context) {
  Fetch* f = static_cast<Fetch*>(context);
  ++f->calls;
  return f->row;
}

// One frame through the table: rows 0..223 into the canvas's band, then the
// rows outside it. natives gets the renderer's rows.
struct Canvas {
  int w = 398, h = 224, top = 0;
  std::vector<uint32_t> px;
  std::vector<std::vector<uint32_t>> natives;
  int fetches = 0, rows = 0;
  uint32_t at(int x, int y) const { return px[(size_t)y * (size_t)w + (size_t)x]; }
};

Canvas run_frame(GenesisVdp* vdp, int w, int h = 224, bool complete = true) {
  Canvas c;
  c.w = w;
  c.h = h;
  c.top = h > 224 ? h / 2 - 112 : 0;
  c.px.assign((size_t)w * (size_t)h, 0xDEADBEEFu);
  auto rec = std::make_unique<GvdpCapturedRow>();
  for (int line = 0; line < 224; ++line) {
    EXPECT_EQ(gvdp_capture_presented_scanline(vdp, line, rec.get()), 320);
    uint8_t idx[GVDP_ROW_MAX];
    const int n = gvdp_compose_captured(rec.get(), idx);
    std::vector<uint32_t> native((size_t)n);
    for (int x = 0; x < n; ++x) native[(size_t)x] = argb_of(vdp, idx[x]);
    Fetch f{native.data(), 0};
    const GvdpCapturedRow* raster = kd1_video.raster_enabled(vdp) ? rec.get() : nullptr;
    kd1_video.scanline(vdp, line, n, &c.px[(size_t)(c.top + line) * (size_t)w], w, fetch_row, &f, raster);
    c.fetches += f.calls;
    ++c.rows;
    c.natives.push_back(std::move(native));
  }
  if (complete) kd1_video.canvas_complete(vdp, c.px.data(), w, w, h, c.top, 224);
  return c;
}

void write_png(const std::string& name, const Canvas& c) {
  std::filesystem::path dir = std::filesystem::path(VASK_KD1_TEST_DIR) / "video";
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> rgb(c.px.size() * 3);
  for (size_t i = 0; i < c.px.size(); ++i) {
    rgb[3 * i] = (uint8_t)(c.px[i] >> 16);
    rgb[3 * i + 1] = (uint8_t)(c.px[i] >> 8);
    rgb[3 * i + 2] = (uint8_t)c.px[i];
  }
  ASSERT_TRUE(stbi_write_png((dir / (name + ".png")).c_str(), c.w, c.h, 3, rgb.data(), c.w * 3)) << name;
}

void put16(uint8_t* m, uint32_t a, uint32_t v) {
  m[a] = (uint8_t)(v >> 8);
  m[a + 1] = (uint8_t)v;
}
void put32(uint8_t* m, uint32_t a, uint32_t v) {
  put16(m, a, v >> 16);
  put16(m, a + 2, v & 0xFFFF);
}

// Each test starts from empty RAM and ROM and a reset producer at "stage"
// (398 columns, native_left 35), with a 398 x 224 canvas.
class Kd1VideoTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(g_ram, 0, sizeof g_ram);
    std::memset(g_rom, 0, sizeof g_rom);
    kd1_video_set_visor_offset_tiles(0);
    kd1_video_reset();
    ASSERT_EQ(kd1_video.configure("stage"), 1);
    geometry(1592, 896);
  }
  void TearDown() override { kd1_video_reset(); }
  static void geometry(int ww, int wh) {
    int cw = 0, ch = 0;
    kd1_video.canvas_geometry(ww, wh, 320, 224, &cw, &ch);
  }
  static void observe(std::initializer_list<uint32_t> pcs) {
    for (uint32_t pc : pcs) kd1_video_observe(pc);
  }
  static int native_left() { return kd1::video::producer().frame_visor.native_left; }
};

// ---- Differential: the native field columns are the renderer's -------------------

// Random H40 states without interlace or widescreen columns; no status-panel
// sprite, so every sprite pixel of the native field stays where it is.
void random_battle_state(std::mt19937& rng, RenderFixture& f) {
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  random_vram(rng, f.vdp);
  for (auto& c : f.vdp->cram) c = (uint16_t)(u(0, 0xFFFF) & 0x0EEE);
  for (auto& v : f.vdp->vsram) v = (uint16_t)u(0, 0x7FF);
  f.reg(2, (uint8_t)(u(0, 7) << 3));
  f.reg(3, (uint8_t)(u(0, 31) << 1));
  f.reg(4, (uint8_t)u(0, 7));
  f.reg(5, (uint8_t)(u(0, 63) << 1));
  f.reg(7, (uint8_t)u(0, 63));
  f.reg(11, (uint8_t)u(0, 7));
  f.reg(12, (uint8_t)(0x81 | (u(0, 1) ? 0x08 : 0)));
  f.reg(13, (uint8_t)u(0, 63));
  f.reg(16, (uint8_t)(u(0, 1) ? 0x01 : 0x00));
  f.reg(17, (uint8_t)(u(0, 2) == 0 ? 0 : u(0, 255) & 0x9F));
  f.reg(18, (uint8_t)(u(0, 2) == 0 ? 0 : u(0, 255) & 0x9F));
  crowd_sprites(rng, f);
  const uint32_t table = (uint32_t)(f.vdp->regs[5] & 0x7E) << 9;
  for (uint32_t n = 0; n < 80; ++n) {
    const uint32_t a = (table + 8 * n + 4) & 0xFFFF;
    const uint32_t t = (uint32_t)(f.vdp->vram[a] << 8 | f.vdp->vram[a + 1]) & 0x7FF;
    if ((t >= 338 && t <= 434) || t == 687 || t == 696 || t == 730) f.vdp->vram[a] ^= 0x04;  // tile + 1024
  }
}

TEST_F(Kd1VideoTable, NativeFieldColumnsEqualTheRenderer) {
  struct Case {
    const char* name;
    void (*build)(RenderFixture&);
  };
  // Named cases: each layer order the VDP knows, operators under shadow/highlight.
  const Case cases[] = {
      {"low_sprite_under_high_plane",
       [](RenderFixture& f) {
         for (int i = 0; i < 16; ++i) f.cram(i, (uint16_t)(i * 0x111));
         for (int i = 16; i < 64; ++i) f.cram(i, (uint16_t)(i * 0x0A3));
         f.pattern_solid(1, 3);
         f.pattern_solid(2, 5);
         f.pattern_fill(3, 0x70707070u);
         f.fill_plane(Plane::B, tile(1, 1));
         for (int cx = 0; cx < 64; cx += 2) f.name(Plane::A, cx, 10, tile(2, 2, true));
         f.sprite(0, 40, 72, 4, 4, 1, tile(3, 3));
         f.sprite(1, 120, 80, 2, 2, 0, tile(2, 0, true));
       }},
      {"shadow_highlight_operators",
       [](RenderFixture& f) {
         f.reg(12, 0x89);
         for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)((i * 0x2A6) & 0xEEE));
         f.pattern_solid(1, 4);
         f.pattern_solid(2, 14);
         f.pattern_solid(3, 15);
         f.pattern_fill(4, 0x0E0F0E0Fu);
         f.fill_plane(Plane::B, tile(1, 1));
         for (int cx = 0; cx < 64; cx += 3) f.name(Plane::B, cx, 12, tile(1, 2, true));
         for (int cx = 4; cx < 40; cx += 5) f.name(Plane::A, cx, 11, tile(4, 0, cx % 2 == 0));
         f.sprite(0, 16, 80, 4, 4, 1, tile(2, 3));        // highlight operator
         f.sprite(1, 90, 84, 4, 4, 2, tile(3, 3, true));  // shadow operator, high
         f.sprite(2, 150, 88, 3, 3, 3, tile(4, 1));       // colours 14 and 15 of line 1
         f.sprite(3, 60, 96, 2, 2, 0, tile(2, 2, true));
       }},
  };
  for (const Case& c : cases) {
    RenderFixture f;
    c.build(f);
    observe({kBattle});
    const Canvas canvas = run_frame(f.vdp, 398);
    for (int line = 0; line < 224; ++line)
      for (int nx = 0; nx < 216; ++nx)
        ASSERT_EQ(canvas.at(native_left() + nx, line), canvas.natives[(size_t)line][(size_t)nx])
            << c.name << " line " << line << " x " << nx;
    EXPECT_EQ(canvas.fetches, canvas.rows) << c.name;
    write_png(c.name, canvas);
    kd1_video_reset();
  }
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    RenderFixture f;
    random_battle_state(rng, f);
    observe({kBattle});
    const Canvas canvas = run_frame(f.vdp, seed % 2 ? 398 : 480, 224, false);
    for (int line = 0; line < 224; ++line)
      for (int nx = 0; nx < 216; ++nx)
        ASSERT_EQ(canvas.at(native_left() + nx, line), canvas.natives[(size_t)line][(size_t)nx])
            << "seed " << seed << " line " << line << " x " << nx;
    kd1_video_reset();
  }
}

// ---- Sprites in the widened columns ------------------------------------------------

struct SpriteScene {
  RenderFixture f;
  SpriteScene() {
    f.cram(0, 0x000);
    f.cram(5, 0x00E);
    f.cram(6, 0x0E0);
    f.cram(7, 0xE00);
    f.cram(8, 0xEEE);
    for (int p = 100; p < 108; ++p) f.pattern_solid(p, 5);
    for (int p : {340, 341, 342, 343}) f.pattern_solid(p, 6);
    for (int p = 1494; p < 1494 + 16; ++p) f.pattern_solid(p, 7);
    for (int p = 742; p < 742 + 16; ++p) f.pattern_solid(p, 8);
    f.sprite(0, -24, 40, 4, 2, 1, tile(100));  // most of it beyond the left edge
    f.sprite(1, 250, 60, 2, 2, 2, tile(340));  // status panel, hardware x 378
    f.sprite(2, 250, -12, 2, 2, 3, tile(340)); // the same above the screen
    f.sprite(3, -40, 120, 4, 4, 4, tile(1494));
    f.sprite(4, -40, 160, 4, 4, 0, tile(742));
  }
};

uint32_t rgb_of(uint16_t cram) { return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(cram)]; }

TEST_F(Kd1VideoTable, SpritesBeyondTheScreenAndTheStatusPanel) {
  SpriteScene s;
  const uint32_t red = rgb_of(0x00E), green = rgb_of(0x0E0), blue = rgb_of(0xE00), white = rgb_of(0xEEE);
  geometry(1920, 1080);  // "stage" at 480 x 270: band top 23
  observe({kBattle});
  Canvas battle = run_frame(s.f.vdp, 480, 270);
  write_png("sprites_battle", battle);
  const int left = native_left(), top = battle.top;
  ASSERT_EQ(left, 76);
  // The sprite half beyond the screen: its widened half from the walk, its native half from the capture.
  EXPECT_EQ(battle.at(left - 20, top + 44), red);
  EXPECT_EQ(battle.at(left + 4, top + 44), red);
  EXPECT_EQ(battle.natives[44][4], red);
  // The status-panel sprite at the right edge (native column 250 at canvas_w - 70), not in the world.
  EXPECT_EQ(battle.at(480 - 320 + 252, top + 64), green);
  EXPECT_NE(battle.at(left + 252, top + 64), green);
  // Above the band, out of battle's native rows: no panel sprite.
  for (int x = 0; x < 480; ++x) ASSERT_NE(battle.at(x, top - 8), green) << x;
  // Not during the spawn: the 4 x 4 sprites of tile 742 + 16k are hidden, 1494 too.
  EXPECT_NE(battle.at(left - 30, top + 130), blue);
  EXPECT_NE(battle.at(left - 30, top + 170), white);

  // The field (and the spawn): the walk draws the panel sprites at their own
  // places, above the band too, and shows tile 1494.
  kd1_video_reset();
  geometry(1920, 1080);
  observe({kField});
  Canvas field = run_frame(s.f.vdp, 480, 270);
  write_png("sprites_field_spawn", field);
  EXPECT_EQ(field.at(left + 252, top - 8), green);
  EXPECT_EQ(field.at(left - 30, top + 130), blue);
  EXPECT_NE(field.at(left - 30, top + 170), white);
  EXPECT_EQ(field.fetches, 224);
}

// ---- Actors and the spawn ------------------------------------------------------------

constexpr uint32_t kFrameTable = 0x0A0000, kScriptTable = 0x0B0000;

// Actor type 1: frame table, script table, one script entry {0, frame 0,
// duration 10} and frame 0 a literal LZ stream of colour `colour` with a
// transparent left column of 4 pixels.
void actor_rom(uint8_t colour) {
  put32(g_rom, 0x070010, kFrameTable);
  put32(g_rom, 0x070014, kScriptTable);
  put16(g_rom, kScriptTable, 0x100);
  g_rom[kScriptTable + 0x100] = 0x00;
  g_rom[kScriptTable + 0x101] = 0;
  g_rom[kScriptTable + 0x102] = 10;
  put16(g_rom, kFrameTable, 0x100);
  uint32_t p = kFrameTable + 0x100;
  put16(g_rom, p, 512);
  g_rom[p + 2] = 0;
  p += 3;
  // Byte (x / 8) x 128 + ...: the first 128 bytes are columns 0..7.
  for (int t = 0; t < 4; ++t) {
    g_rom[p++] = 0x7F;
    for (int i = 0; i < 128; ++i) {
      const int byte = t * 128 + i;
      const bool first_four = byte < 128 && (byte % 4) < 2;
      g_rom[p++] = first_four ? 0 : (uint8_t)(colour * 0x11);
    }
  }
}

// Actor `id` in map cell (k, j) with its record.
void actor_ram(uint8_t id, uint32_t k, uint32_t j) {
  g_ram[0x6F34 + 80 * j + 2 * k] = id;
  uint8_t* r = &g_ram[0x5F34 + 16u * id];
  r[0] = 1;
}

TEST_F(Kd1VideoTable, ActorBodiesFromRamAndRom) {
  RenderFixture f;
  f.cram(9, 0x0EE);
  actor_rom(9);
  actor_ram(7, 0, 2);
  put16(g_ram, 0x0204, (uint16_t)-50);  // world x: the actor's x is 16 - 50 = -34
  observe({kBattle});
  Canvas c = run_frame(f.vdp, 398);
  write_png("actor_battle", c);
  const uint32_t cyan = rgb_of(0x0EE);
  const int left = native_left();
  // Rows 72..103 (row base 2 x 32 + 8), columns left - 34 + 4 .. left - 34 + 31.
  EXPECT_NE(c.at(left - 34 + 2, 80), cyan);
  EXPECT_EQ(c.at(left - 34 + 4, 80), cyan);
  EXPECT_EQ(c.at(left - 34 + 31, 72), cyan);
  EXPECT_EQ(c.at(left - 34 + 31, 103), cyan);
  EXPECT_NE(c.at(left - 34 + 20, 71), cyan);
  EXPECT_NE(c.at(left - 34 + 20, 104), cyan);
  EXPECT_NE(c.at(left - 34 + 32, 80), cyan);

  // The spawn hides the actors.
  kd1_video_reset();
  geometry(1592, 896);
  observe({kField});
  Canvas spawn = run_frame(f.vdp, 398);
  EXPECT_NE(spawn.at(left - 34 + 10, 80), cyan);
  observe({kFieldResume});
  Canvas field = run_frame(f.vdp, 398);
  write_png("actor_field", field);
  // The field layout is not set (register 13): dx = dy = 0, the same place.
  EXPECT_EQ(field.at(left - 34 + 10, 80), cyan);
}

// ---- The full-plane re-render ----------------------------------------------------------

TEST_F(Kd1VideoTable, FullPlaneEffectRerendersPlaneA) {
  RenderFixture f;
  f.cram(3, 0x0E0);
  f.cram(4, 0xE0E);
  f.pattern_solid(340, 3);
  f.pattern_solid(500, 4);
  // Plane rows 0..7 (cell row 0) hold high tiles 340 and 500 in turn.
  for (int cx = 0; cx < 64; ++cx) f.name(Plane::A, cx, 0, tile(cx % 2 ? 500 : 340, 0, true));
  observe({kBattle, kFullPlane});
  Canvas c = run_frame(f.vdp, 398);
  write_png("fullplane", c);
  const int left = native_left();
  // Inside the native columns both tiles; beyond them only tiles 339..358.
  EXPECT_EQ(c.at(left + 2, 3), rgb_of(0x0E0));
  EXPECT_EQ(c.at(left + 10, 3), rgb_of(0xE0E));
  // Screen x -8..-1 is plane column 63 (500), -16..-9 column 62 (340).
  EXPECT_EQ(c.at(left - 12, 3), rgb_of(0x0E0));
  EXPECT_NE(c.at(left - 4, 3), rgb_of(0xE0E));
  // Without the effect plane A is the captured line only.
  observe({0x013630});
  Canvas plain = run_frame(f.vdp, 398);
  EXPECT_NE(plain.at(left - 12, 3), rgb_of(0x0E0));
  EXPECT_EQ(plain.at(left + 2, 3), rgb_of(0x0E0));
}

// ---- Geometry and widths -----------------------------------------------------------------

TEST_F(Kd1VideoTable, CanvasGeometryAndWidths) {
  struct Case {
    const char* mode;
    int ww, wh, scale, cw, ch, top;
  } cases[] = {
      {"fit", 1920, 1080, 4, 480, 270, 23}, {"fit", 2560, 1440, 6, 427, 240, 8},
      {"fit", 3840, 2160, 9, 427, 240, 8},  {"stage", 1592, 896, 4, 398, 224, 0},
      {"stage", 800, 200, 1, 800, 224, 0},  // under 224 rows, but 800 wide: refused
      {"stage", 700, 200, 1, 700, 224, 0},  // under 224 rows: 224, band top 0
      {"stage", 769, 300, 1, 769, 300, 0},  // 769 wide: refused
      {"stage", 700, 481, 1, 700, 481, 0},  // 481 rows: refused
      {"off", 1920, 1080, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(kd1_video.configure(c.mode), 1) << c.mode;
    int cw = -1, ch = -1;
    int s = kd1_video.canvas_geometry(c.ww, c.wh, 320, 224, &cw, &ch);
    const bool refused = c.scale == 0 || c.cw > 768 || c.ch > 480;
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.ww) + "x" + std::to_string(c.wh));
    if (refused) {
      EXPECT_EQ(s, 0);
      continue;
    }
    EXPECT_EQ(s, c.scale);
    EXPECT_EQ(cw, c.cw);
    EXPECT_EQ(ch, c.ch);
    EXPECT_EQ(kd1::video::producer().canvas_top, c.top);
  }
  EXPECT_EQ(kd1_video.enabled(), 0);
  EXPECT_EQ(kd1_video_enhanced(), 0);
  ASSERT_EQ(kd1_video.configure("fit"), 1);
  EXPECT_EQ(kd1_video.configure("wide"), 0);
  EXPECT_EQ(kd1_video.enabled(), 1);
  EXPECT_EQ(kd1_video.width(800, 600, 320, 224), 320);
  EXPECT_EQ(kd1_video.width(16000, 1000, 320, 224), 768);
  int cw = 0, ch = 0;
  EXPECT_EQ(kd1_video.canvas_geometry(1920, 1080, 256, 224, &cw, &ch), 0);
  EXPECT_EQ(kd1_video.canvas_geometry(1920, 1080, 320, 224, nullptr, &ch), 0);
  EXPECT_EQ(kd1_video.allow_integer_scale, 1);
  EXPECT_EQ(kd1_video.overlay_scanline, nullptr);
  EXPECT_EQ(kd1_video.frame_complete, nullptr);
}

// ---- Routing ---------------------------------------------------------------------------------

TEST_F(Kd1VideoTable, RoutingMapOverlayAndFallBack) {
  RenderFixture f;
  for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)((i * 0x1C3) & 0xEEE));
  f.pattern_fill(1, 0x12345678u);
  f.fill_plane(Plane::B, tile(1, 1));
  f.reg(7, 0x05);
  observe({kBattle, kMapOpen});
  EXPECT_EQ(kd1_video.raster_enabled(f.vdp), 0);
  Canvas map = run_frame(f.vdp, 398);
  write_png("map_overlay", map);
  // The map layout over the repeated plane-B background.
  for (int line : {8, 20, 100}) {
    std::vector<uint32_t> want(398);
    for (int i = 0; i < 398; ++i)
      want[(size_t)i] = kd1_scenes_background(f.vdp, ((160 - 199 + i) % 16 + 16) % 16, line % 16);
    kd1_menu_layout_map_row(line, map.natives[(size_t)line].data(), want.data(), want.data(), 398);
    for (int i = 0; i < 398; ++i) ASSERT_EQ(map.at(i, line), want[(size_t)i]) << line << " " << i;
  }
  observe({kMapClose});
  EXPECT_EQ(kd1_video.raster_enabled(f.vdp), 1);
  // No scene at all: the native row at column 39 over the backdrop.
  observe({kBattleEnd});
  EXPECT_EQ(kd1_video.raster_enabled(f.vdp), 0);
  Canvas none = run_frame(f.vdp, 398);
  const uint32_t backdrop = rgb_of(f.vdp->cram[5]);
  for (int line : {0, 111, 223}) {
    EXPECT_EQ(none.at(38, line), backdrop);
    EXPECT_EQ(none.at(39, line), none.natives[(size_t)line][0]);
    EXPECT_EQ(none.at(39 + 319, line), none.natives[(size_t)line][319]);
    EXPECT_EQ(none.at(359, line), backdrop);
  }
  EXPECT_EQ(none.fetches, 224);

  // A row one pixel narrower than the native row: 319 pixels, nothing past it.
  std::vector<uint32_t> native(320);
  for (int i = 0; i < 320; ++i) native[(size_t)i] = 0xFF000000u + (uint32_t)i;
  std::vector<uint32_t> out(330, 0x12345678u);
  Fetch fetch{native.data(), 0};
  kd1_video.scanline(f.vdp, 5, 320, out.data(), 319, fetch_row, &fetch, nullptr);
  EXPECT_EQ(fetch.calls, 1);
  EXPECT_EQ(out[0], native[0]);
  EXPECT_EQ(out[318], native[318]);
  EXPECT_EQ(out[319], 0x12345678u);
}

TEST_F(Kd1VideoTable, SettersAndObservedFlags) {
  const struct {
    int32_t sel, kept, result;
  } sels[] = {{-1, -1, -1}, {0, 0, -1}, {4, 4, -1}, {5, -1, -1}, {15, -1, -1}, {16, 16, 0}, {19, 19, 3}, {20, -1, -1}};
  for (const auto& s : sels) {
    EXPECT_EQ(kd1_video_set_title_menu_selection(s.sel), s.result) << s.sel;
    EXPECT_EQ(kd1::video::producer().title_menu_selection, s.kept) << s.sel;
  }
  kd1_video_set_english(7);
  EXPECT_EQ(kd1_video_english(), 1);
  kd1_video_set_english(0);
  EXPECT_EQ(kd1_video_english(), 0);
  kd1::video::Producer& p = kd1::video::producer();
  observe({kField});
  EXPECT_EQ(p.intro_spawn, 1u);
  observe({kMapOpen});
  EXPECT_EQ(p.map_overlay, 1u);
  observe({0x001B42});
  EXPECT_EQ(p.map_overlay, 0u);
  observe({kBattle});
  EXPECT_EQ(p.battle, 1u);
  EXPECT_EQ(p.intro_spawn, 0u);
  observe({0x005650, 0x014070});  // screen sprites, full plane bit 2
  EXPECT_EQ(p.spell_effect, 1u);
  EXPECT_EQ(p.fullplane_effect, 4u);
  observe({kBattleEnd});
  EXPECT_EQ(p.battle, 0u);
  EXPECT_EQ(p.spell_effect, 0u);
  EXPECT_EQ(p.fullplane_effect, 0u);
  kd1_video_set_title_menu_selection(2);
  observe({kNoScene});
  kd1_video_reset();
  EXPECT_EQ(p.title_menu_selection, -1);
  EXPECT_EQ(kd1_scenes_kind(), 0u);
}

// ---- Purity and the actor cache ---------------------------------------------------------------

TEST_F(Kd1VideoTable, GuestStateUntouchedAndActorCacheKeys) {
  std::mt19937 rng(99);
  RenderFixture f;
  random_battle_state(rng, f);
  f.reg(13, 0x34);  // the field layout: the scroll rewrite runs on the copy
  f.reg(4, 0x07);
  for (size_t i = 0; i < sizeof g_ram; ++i) g_ram[i] = (uint8_t)rng();
  actor_rom(9);
  std::vector<uint8_t> ram(g_ram, g_ram + sizeof g_ram);
  auto vdp_before = std::make_unique<GenesisVdp>();
  std::memcpy(vdp_before.get(), f.vdp, sizeof(GenesisVdp));
  kd1::video::Producer& p = kd1::video::producer();
  geometry(1920, 1080);
  observe({kField, kFieldResume});
  const uint32_t before = p.rebuilds;
  Canvas c = run_frame(f.vdp, 480, 270);
  write_png("random_field", c);
  EXPECT_EQ(p.rebuilds, before + 1);
  run_frame(f.vdp, 480, 270);
  EXPECT_EQ(p.rebuilds, before + 1);  // nothing changed
  EXPECT_EQ(std::memcmp(g_ram, ram.data(), sizeof g_ram), 0);
  EXPECT_EQ(std::memcmp(f.vdp->vram, vdp_before->vram, sizeof f.vdp->vram), 0);
  EXPECT_EQ(std::memcmp(f.vdp->cram, vdp_before->cram, sizeof f.vdp->cram), 0);
  EXPECT_EQ(std::memcmp(f.vdp->vsram, vdp_before->vsram, sizeof f.vdp->vsram), 0);
  EXPECT_EQ(std::memcmp(f.vdp->regs, vdp_before->regs, sizeof f.vdp->regs), 0);

  // Outside the key nothing is rebuilt; the camera (the world position), an
  // actor record and the width each rebuild once.
  const struct {
    const char* what;
    uint32_t offset;
    int width;
    uint32_t rebuilds;
  } steps[] = {
      {"work RAM outside the key", 0x1000, 480, 0}, {"camera x", 0x0201, 480, 1},
      {"actor record", 0x5F34 + 16 * 3 + 4, 480, 1}, {"actor map", 0x6F34 + 500, 480, 1},
      {"beyond the key", 0x5F34 + 7330, 480, 0},    {"width", 0, 398, 1},
  };
  for (const auto& s : steps) {
    if (s.offset) g_ram[s.offset] ^= 0x5A;
    if (s.width == 398) geometry(1592, 896);
    const uint32_t at = p.rebuilds;
    run_frame(f.vdp, s.width, s.width == 398 ? 224 : 270);
    EXPECT_EQ(p.rebuilds - at, s.rebuilds) << s.what;
  }
}

// ---- Fuzz ----------------------------------------------------------------------------------------

TEST_F(Kd1VideoTable, FuzzSnapshotsCapturesAndCanvasSizes) {
  std::mt19937 rng(0x6B643176);
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto vdp = std::make_unique<GenesisVdp>();
  auto rec = std::make_unique<GvdpCapturedRow>();
  std::vector<uint32_t> native(512);
  static const uint32_t kPcs[] = {kBattle, kBattleEnd, kField, kFieldResume, kMapOpen, kMapClose,
                                  kNoScene, kFullPlane, 0x013630, 0x014070, 0x005650, 0x01C9CE, 0x01E024};
  for (int round = 0; round < 60; ++round) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(vdp.get());
    for (size_t i = 0; i < offsetof(GenesisVdp, dma_read); ++i) raw[i] = (uint8_t)rng();
    for (size_t i = 0; i < sizeof g_ram; ++i) g_ram[i] = (uint8_t)(u(0, 3) ? 0 : rng());
    for (uint32_t a = 0x070000; a < 0x070400; ++a) g_rom[a] = (uint8_t)rng();
    uint8_t* r = reinterpret_cast<uint8_t*>(rec.get());
    for (size_t i = 0; i < sizeof *rec; ++i) r[i] = (uint8_t)rng();
    rec->row_width = 320;
    rec->left_bar = 0;
    rec->display_enabled = 1;
    for (auto& n : native) n = rng();
    for (int k = 0; k < 3; ++k) kd1_video_observe(kPcs[rng() % std::size(kPcs)]);
    int cw = 0, ch = 0;
    const int ww = u(-10, 5000), wh = u(-10, 3000);
    if (round % 3 == 0) kd1_video.configure("fit");
    kd1_video.canvas_geometry(ww, wh, 320, 224, &cw, &ch);
    const int width = u(0, 3) ? u(320, 768) : u(1, 900);
    const int height = u(1, 480);
    std::vector<uint32_t> canvas((size_t)width * (size_t)(height + 1), 0);
    for (int line = 0; line < 224; ++line) {
      Fetch fetch{native.data(), 0};
      const int row = line % height;
      kd1_video.scanline(vdp.get(), line, u(0, 7) ? 320 : u(1, 400), &canvas[(size_t)row * (size_t)width],
                         width, fetch_row, &fetch, u(0, 5) ? rec.get() : nullptr);
      ASSERT_EQ(fetch.calls, 1);
    }
    kd1_video.canvas_complete(vdp.get(), canvas.data(), width, width, height, u(-2, height), u(0, height));
  }
}

}  // namespace
