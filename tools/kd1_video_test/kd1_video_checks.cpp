// kd1_video_test's checks: the observable contract of game 1's wide producer
// (viewport widths, canvas geometry, where the native row lands, which
// canvas pixels the widened paths produce, and that rendering never changes
// guest RAM or VDP state), checked on synthetic VDP states with exact
// equalities. Each native row the producer gets is captured by the real
// renderer from the synthetic state; the native ARGB row it fetches is a
// constant colour no DAC table holds, so copied native pixels are told apart.
//
// The guest ROM holds one actor type (type 1 at $070010: frame table $001000,
// script table $002000, frame 0 an LZ block of 32 x 32 pixels of colour 1 at
// $001100), built at start. Guest RAM is built by the groups that need it.
//
// Sections: assertion; state; VDP builders; drawing; fixture; the groups.
#include "tools/kd1_video_test/kd1_video_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "games/kd1/kd1_layout.h"
#include "games/kd1/kd1_video.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"

// The tool's own guest memory: the producer reads only these.
uint8_t g_ram[GLUE_RAM_SIZE];
uint8_t g_rom[GLUE_ROM_SIZE + 1];

namespace {

// ---- Assertion -------------------------------------------------------------------

[[noreturn]] void check_failed(const char* expression, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, "tests/kd1_video_test", line);
  std::fflush(stderr);
  std::abort();
}

#define CHECK_TEXT(cond, text) ((cond) ? (void)0 : check_failed(text, __LINE__))
#define CHECK(...) CHECK_TEXT((__VA_ARGS__), #__VA_ARGS__)

// A CRAM word through DAC table `table` (0 normal, 1 shadow, 2 highlight).
uint32_t genesis_dac_cram_to_argb(uint16_t word, int table) {
  return genesis_dac_colors[table][genesis_dac_index(word)];
}

// ---- State -------------------------------------------------------------------------

enum : int {
  OUT_W = 398,
  CANVAS_PITCH = 480,
  CANVAS_ROWS = 270,
};

GenesisVdp vdp, vdp_copy;
GenesisVdp capture_vdp;  // the renderer's working copy: the capture may touch flags
uint8_t ram_copy[sizeof g_ram];
const uint8_t zero_ram[sizeof g_ram] = {};
uint32_t native[320];
uint32_t out[OUT_W];
uint32_t canvas[CANVAS_PITCH * CANVAS_ROWS];
GvdpCapturedRow raster;
bool raster_zeroed;  // hand the producer a zeroed record (widening flag off)
int calls;
uint32_t body, blank;

const uint32_t* row(void*) {
  ++calls;
  return native;
}

// ---- VDP builders -------------------------------------------------------------------

// Patterns from 0, sprite table $A800, scroll table $AC00, window $B000,
// plane A $C000, plane B $E000 (64 x 32 cells), H40, display on.
enum : uint32_t { SPRITES = 0xA800, HSCROLL = 0xAC00, WINDOW = 0xB000, PLANE_A = 0xC000, PLANE_B = 0xE000 };

enum : int {
  PAT_TERRAIN_1 = 81,  // terrain tiles of colour 1 and 3
  PAT_TERRAIN_3 = 83,
  PAT_HALF_WHITE = 9,  // four white pixels, then four transparent ones
  PAT_PANEL = 340,     // a status-panel tile of colour 3
  PAT_PLANE_2 = 341,   // a tile the full-plane effect redraws beyond the screen (colour 2)
  PAT_BODY = 600,      // 16 tiles of colour 1 (a 4 x 4 sprite)
  PAT_WHITE = 620,     // 16 tiles of colour 7
};

void vram_word(uint32_t a, uint16_t v) {
  vdp.vram[a & 0xFFFF] = (uint8_t)(v >> 8);
  vdp.vram[(a + 1) & 0xFFFF] = (uint8_t)v;
}

uint16_t tile(int pattern, int palette = 0, bool priority = false) {
  return (uint16_t)((priority ? 0x8000 : 0) | (palette & 3) << 13 | (pattern & 0x7FF));
}

void pattern_rows(int pattern, uint32_t row_nibbles) {
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t i = 0; i < 4; ++i) vdp.vram[(uint32_t)pattern * 32 + y * 4 + i] = (uint8_t)(row_nibbles >> (24 - 8 * i));
}
void pattern_solid(int pattern, int colour) { pattern_rows(pattern, 0x11111111u * (uint32_t)colour); }

void name(uint32_t plane, int cx, int cy, uint16_t entry) { vram_word(plane + (uint32_t)(cy * 64 + cx) * 2, entry); }

// Sprite n at screen (x, y), size in cells, link.
void sprite(int n, int x, int y, int wc, int hc, int link, uint16_t attr) {
  const uint32_t a = SPRITES + (uint32_t)n * 8;
  vram_word(a, (uint16_t)((y + 128) & 0x3FF));
  vdp.vram[a + 2] = (uint8_t)(((wc - 1) & 3) << 2 | ((hc - 1) & 3));
  vdp.vram[a + 3] = (uint8_t)(link & 0x7F);
  vram_word(a + 4, attr);
  vram_word(a + 6, (uint16_t)((x + 128) & 0x1FF));
}
void clear_sprites(void) { std::memset(vdp.vram + SPRITES, 0, 80 * 8); }

// Plane colours at CRAM 1, 2 and 3; 51 the backdrop, 52 and 53 sprite
// colours (palette line 3), 7 white; planes empty.
void base_vdp(void) {
  std::memset(&vdp, 0, sizeof vdp);
  vdp.regs[1] = 0x44;
  vdp.regs[2] = PLANE_A >> 10;
  vdp.regs[3] = WINDOW >> 10;
  vdp.regs[4] = PLANE_B >> 13;
  vdp.regs[5] = SPRITES >> 9;
  vdp.regs[7] = 51;
  vdp.regs[12] = 0x81;
  vdp.regs[13] = HSCROLL >> 10;
  vdp.regs[15] = 2;
  vdp.regs[16] = 0x01;
  vdp.cram[1] = 0x00E;
  vdp.cram[2] = 0x0E0;
  vdp.cram[3] = 0xE00;
  vdp.cram[7] = 0xEEE;
  vdp.cram[51] = 0x222;
  vdp.cram[52] = 0x0EE;
  vdp.cram[53] = 0xE0E;
  for (int c = 1; c <= 5; ++c) pattern_solid(c, c);
  pattern_solid(7, 7);
  pattern_rows(PAT_HALF_WHITE, 0x77770000u);
  pattern_solid(PAT_TERRAIN_1, 1);
  pattern_solid(PAT_TERRAIN_3, 3);
  pattern_solid(PAT_PANEL, 3);
  pattern_solid(PAT_PLANE_2, 2);
  for (int i = 0; i < 16; ++i) {
    pattern_solid(PAT_BODY + i, 1);
    pattern_solid(PAT_WHITE + i, 7);
  }
}

uint32_t argb(int index) { return genesis_dac_cram_to_argb(vdp.cram[index], 0); }

// ---- Drawing -------------------------------------------------------------------------

void capture(int line) {
  if (raster_zeroed) {
    std::memset(&raster, 0, sizeof raster);
    return;
  }
  std::memcpy(&capture_vdp, &vdp, sizeof vdp);
  gvdp_capture_presented_scanline(&capture_vdp, line, &raster);
}

// Native row `line` into the 398-pixel row out.
void draw(int line) {
  capture(line);
  const int before = calls;
  kd1_video.scanline(&vdp, line, 320, out, OUT_W, row, nullptr, &raster);
  CHECK(calls==before+1);
}

// Native row `line` into canvas row top + line, w pixels wide.
void draw_canvas(int line, int w, int top) {
  capture(line);
  const int before = calls;
  kd1_video.scanline(&vdp, line, 320, canvas + (size_t)(top + line) * CANVAS_PITCH, w, row, nullptr, &raster);
  CHECK(calls==before+1);
}

// A new frame: row 0 (the snapshot of RAM and VDP the widened rows read), then `line`.
void frame(int line) {
  draw(0);
  draw(line);
}

int world_x(int x) {
  VisorLayout v;
  CHECK(kd1_visor_layout(398,0,&v));
  return x + v.native_left;
}

int canvas_x(int x) {
  VisorLayout v;
  CHECK(kd1_visor_layout(480,0,&v));
  return x + v.native_left;
}

void observe(uint32_t pc) { kd1_video_observe(pc); }

// ---- Fixture ---------------------------------------------------------------------------

void put16(uint8_t* m, uint32_t a, uint32_t v) {
  m[a] = (uint8_t)(v >> 8);
  m[a + 1] = (uint8_t)v;
}
void put32(uint8_t* m, uint32_t a, uint32_t v) {
  put16(m, a, v >> 16);
  put16(m, a + 2, v & 0xFFFF);
}

// The frame's literal byte: two pixels of colour 1. The failure build of the
// tool changes it, so that the actor checks see a different body.
#ifdef VASK_KD1_VIDEO_TEST_BROKEN_FIXTURE
constexpr uint8_t FRAME_FILL = 0x01;
#else
constexpr uint8_t FRAME_FILL = 0x11;
#endif

void build_rom(void) {
  std::memset(g_rom, 0, sizeof g_rom);
  put32(g_rom, 0x070010, 0x001000);  // actor type 1: frame table, script table
  put32(g_rom, 0x070014, 0x002000);
  // Script 0 at $002020: frame 0 for 255 ticks. Script 1 (record byte 1 = 2)
  // at $002030: the same frame with the priority bit (h = $80).
  put16(g_rom, 0x002000, 0x0020);
  put16(g_rom, 0x002002, 0x0030);
  const uint8_t script0[] = {0x00, 0x00, 0xFF}, script1[] = {0x80, 0x00, 0xFF};
  std::memcpy(g_rom + 0x002020, script0, sizeof script0);
  std::memcpy(g_rom + 0x002030, script1, sizeof script1);
  // Frame 0 at $001100: size $0200, method 0, four literal tokens of 128 bytes.
  put16(g_rom, 0x001000, 0x0100);
  uint32_t p = 0x001100;
  put16(g_rom, p, 0x0200);
  g_rom[p + 2] = 0;
  p += 3;
  for (int t = 0; t < 4; ++t) {
    g_rom[p++] = 0x7F;
    for (int i = 0; i < 128; ++i) g_rom[p++] = FRAME_FILL;
  }
}

enum : uint32_t {
  RAM_WORLD_X = 0x0204,
  RAM_WORLD_Y = 0x0206,
  RAM_BLOCK_0 = 0x060A,      // the four name words of terrain block 0
  RAM_ACTORS = 0x5F34,
  RAM_ACTOR_MAP = 0x6F34,
  RAM_TERRAIN_MAP = 0x7BF8,
  ACTOR = 0x64,              // the actor the checks move: map cell (8, 0)
  OTHER_ACTOR = 0x65,        // an actor of type $63, which the ROM lacks: cell (9, 0)
};

uint8_t* actor_record(uint32_t id) { return g_ram + RAM_ACTORS + 16 * id; }

// Actors 1..8 of type 1 (x offsets 0 and 12 in turn) in the first four map
// cells; actor $64 (type 1) in cell (8, 0) and $65 (type $63) in cell (9, 0).
void build_actors(bool consecutive) {
  if (consecutive) {
    for (uint32_t id = 1; id <= 8; ++id) {
      actor_record(id)[0] = 1;
      actor_record(id)[4] = id % 2 ? 0 : 12;
      g_ram[RAM_ACTOR_MAP + id - 1] = (uint8_t)id;
    }
  }
  g_ram[RAM_ACTOR_MAP + 16] = ACTOR;
  actor_record(ACTOR)[0] = 1;
  g_ram[RAM_ACTOR_MAP + 18] = OTHER_ACTOR;
  actor_record(OTHER_ACTOR)[0] = 0x63;
}

void world_position(int x, int y) {
  put16(g_ram, RAM_WORLD_X, (uint32_t)x & 0xFFFF);
  put16(g_ram, RAM_WORLD_Y, (uint32_t)y & 0xFFFF);
}

// Terrain cell (cx, cy) of type 1, whose block 0 names `pattern` (palette 0).
void terrain_cell(int cx, int cy, int pattern, bool priority) {
  g_ram[RAM_TERRAIN_MAP + 40 * cy + cx] = 1;
  const uint32_t name_word = (uint32_t)pattern | (priority ? 0x8000u : 0u);
  for (uint32_t i = 0; i < 4; ++i) put16(g_ram, RAM_BLOCK_0 + 2 * i, (name_word - 0x6052u) & 0xFFFF);
}

void fresh(uint32_t pc) {
  kd1_video_reset();
  observe(pc);
}

// ---- The groups --------------------------------------------------------------------------

// 1. Widened-world rows (398 wide) on the battle path.
void group_widened_world(void) {
  CHECK(kd1_video.configure("16:9"));
  base_vdp();
  for (int cx = 0; cx < 64; ++cx)
    for (int cy = 0; cy < 32; ++cy) name(PLANE_B, cx, cy, tile(1));
  for (int cx = 27; cx < 40; ++cx)
    for (int cy = 0; cy < 32; ++cy) name(PLANE_A, cx, cy, tile(1));  // the panel's plane A
  fresh(0x001C40);
  for (int line : {0, 0, 176}) {
    draw(line);
    CHECK(out[world_x(16)]==genesis_dac_cram_to_argb(vdp.cram[1],0));
    CHECK(out[world_x(188)]==genesis_dac_cram_to_argb(vdp.cram[1],0));
  }
  for (int line : {0, 16}) {
    draw(line);
    CHECK(out[world_x(272)]==genesis_dac_cram_to_argb(vdp.cram[1],0));
    CHECK(out[286]!=native[208]);
  }
  // Plane A over plane B in the field, then in the panel by the scroll.
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 26, cy, tile(2));
  draw(0);
  CHECK(out[world_x(208)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  CHECK(out[318]!=genesis_dac_cram_to_argb(vdp.cram[2],0));
  vram_word(HSCROLL, 32);  // full-screen scroll: native 240 shows plane column 208
  draw(0);
  CHECK(out[318]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  vram_word(HSCROLL, 0);
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 2, cy, tile(2));
  draw(16);
  CHECK(out[world_x(16)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  // A high plane-B tile over the low plane A.
  for (int cy = 0; cy < 32; ++cy) name(PLANE_B, 2, cy, tile(3, 0, true));
  draw(16);
  CHECK(out[world_x(16)]==genesis_dac_cram_to_argb(vdp.cram[3],0));
  // Terrain under the native field: the captured planes stay in front.
  for (int cy = 0; cy < 32; ++cy) {
    name(PLANE_B, 2, cy, tile(1));
    name(PLANE_A, 2, cy, 0);
  }
  terrain_cell(0, 0, PAT_TERRAIN_3, false);
  draw(16);
  CHECK(out[world_x(16)]==genesis_dac_cram_to_argb(vdp.cram[1],0));
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 2, cy, tile(2));
  draw(16);
  CHECK(out[world_x(16)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  std::memset(g_ram, 0, sizeof g_ram);
}

// 2. The map overlay keeps the native pixels; without a scene the native row
// is centred at column 39.
void group_map_overlay(void) {
  // Line 0 is the repeated background there; line 16 the frame's top run.
  observe(0x019980);
  draw(0);
  draw(16);
  CHECK(out[39]==native[0]);
  observe(0x01B040);
  observe(0x001C44);
  for (int line : {0, 16}) {
    draw(line);
    CHECK(out[39]==native[0]);
  }
}

// 3. Viewport modes and widths.
void group_viewport(void) {
  CHECK(!kd1_video.configure("bad"));
  CHECK(kd1_video.configure("off"));
  CHECK(!kd1_video.enabled());
  CHECK(kd1_video.configure("fit"));
  CHECK(kd1_video.enabled());
  CHECK(kd1_video.width(1920,1080,320,224)==398);
  CHECK(kd1_video.width(2560,1440,320,224)==398);
  CHECK(kd1_video.width(3840,2160,320,224)==398);
  CHECK(kd1_video.width(800,600,320,224)==320);
  CHECK(kd1_video.width(16000,1000,320,224)==768);
}

// 4. Canvas geometry.
void group_geometry(void) {
  int cw = 0, ch = 0;
  CHECK(kd1_video.canvas_geometry(1920,1080,320,224,&cw,&ch)==4&&cw==480&&ch==270);
  CHECK(kd1_video.canvas_geometry(2560,1440,320,224,&cw,&ch)==6&&cw==427&&ch==240);
  CHECK(kd1_video.canvas_geometry(3840,2160,320,224,&cw,&ch)==9&&cw==427&&ch==240);
  CHECK(kd1_video.canvas_geometry && kd1_video.canvas_complete);
}

// 5. The whole 480 x 270 canvas on the world path (band top 23): terrain
// above the band, the backdrop in the corners.
void group_whole_canvas(void) {
  int cw = 0, ch = 0;
  CHECK(kd1_video.canvas_geometry(1920,1080,320,224,&cw,&ch)==4&&cw==480&&ch==270);
  base_vdp();
  world_position(0, -32);  // map row 0 from line -16
  terrain_cell(0, 0, PAT_TERRAIN_1, false);
  observe(0x001C40);
  std::memset(canvas, 0, sizeof canvas);
  std::memcpy(ram_copy, g_ram, sizeof g_ram);
  for (int line = 0; line < 224; ++line) draw_canvas(line, 480, 23);
  CHECK(!memcmp(ram_copy,g_ram,sizeof g_ram));
  const int completed_calls = calls;
  kd1_video.canvas_complete(&vdp, canvas, CANVAS_PITCH, 480, 270, 23, 224);
  CHECK(calls==completed_calls&&!memcmp(ram_copy,g_ram,sizeof g_ram));
  CHECK(canvas[0]==genesis_dac_cram_to_argb(vdp.cram[51],0));
  CHECK(canvas[18*480+canvas_x(16)]==genesis_dac_cram_to_argb(vdp.cram[1],0));
  CHECK(canvas[269*480+479]==genesis_dac_cram_to_argb(vdp.cram[51],0));
  std::memset(g_ram, 0, sizeof g_ram);
}

// 6. The backdrop scene: the widened columns and the canvas rows take the
// backdrop colour, the native row stays centred.
void group_backdrop_scene(void) {
  int cw = 0, ch = 0;
  base_vdp();
  vdp.cram[51] = 0xEEE;
  fresh(0x01C5A4);
  CHECK(kd1_video.canvas_geometry(1920,1080,320,224,&cw,&ch)==4&&cw==480&&ch==270);
  draw(0);
  CHECK(out[0]==0xffffffffu&&out[39]==native[0]);
  kd1_video.canvas_complete(&vdp, canvas, CANVAS_PITCH, 480, 270, 23, 224);
  CHECK(canvas[0]==0xffffffffu&&canvas[269*480+479]==0xffffffffu);
  for (uint16_t word = 0; word <= 3822; word = (uint16_t)(word + 546)) {
    vdp.cram[51] = word;
    const uint32_t expected = genesis_dac_cram_to_argb(word, 0);
    draw(0);
    CHECK(out[0]==expected&&out[397]==expected&&out[39]==native[0]);
    kd1_video.canvas_complete(&vdp, canvas, CANVAS_PITCH, 480, 270, 23, 224);
    CHECK(canvas[0]==expected&&canvas[269*480+479]==expected);
  }
  vdp.cram[51] = 0;
  draw(0);
  CHECK(out[0]==0xff000000u&&out[397]==0xff000000u);
}

// 7. A record without the widening flag: not the widened path.
void group_flag_off(void) {
  fresh(0x001C40);
  raster_zeroed = true;
  std::memset(g_ram, 0, sizeof g_ram);
  draw(0);
  CHECK(out[0]!=0xffffffffu);
  raster_zeroed = false;
}

// 8. The field (kind 5): plane A centred, the widened columns without it.
void group_field(void) {
  base_vdp();
  fresh(0x001B42);
  for (int config = 0; config < 2; ++config) {
    // Plane A over the native field columns, low; then high over a high plane B.
    for (int cy = 0; cy < 32; ++cy) {
      for (int cx = 0; cx < 27; ++cx) name(PLANE_A, cx, cy, tile(2, 0, config == 1));
      if (config == 1)
        for (int cx = 0; cx < 64; ++cx) name(PLANE_B, cx, cy, tile(1, 0, true));
    }
    for (int line : {0, 16}) {
      draw(line);
      CHECK(out[world_x(16)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
      CHECK(out[world_x(210)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
      CHECK(out[288]!=genesis_dac_cram_to_argb(vdp.cram[2],0));
    }
  }
}

// 9. Sprites and effects on the battle path.
void group_sprites(void) {
  base_vdp();
  fresh(0x001C40);
  // A low sprite under a high plane-A tile, then high over it; a status-panel
  // sprite moves to the panel at the right edge.
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 22, cy, tile(2, 0, true));
  sprite(0, 176, 0, 1, 1, 0, tile(3));
  draw(0);
  CHECK(out[world_x(176)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  sprite(0, 176, 0, 1, 1, 1, tile(3, 0, true));
  sprite(1, 216, 0, 1, 1, 0, tile(PAT_PANEL));
  draw(0);
  CHECK(out[world_x(176)]==genesis_dac_cram_to_argb(vdp.cram[3],0));
  CHECK(out[294]==genesis_dac_cram_to_argb(vdp.cram[3],0));
  CHECK(out[world_x(176)]!=genesis_dac_cram_to_argb(vdp.cram[2],0));

  // The panel's plane A at canvas 365 (native 287); sprites in the widened area.
  clear_sprites();
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 35, cy, tile(2));
  draw(0);
  CHECK(out[world_x(330)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  sprite(0, 293, 0, 1, 1, 0, tile(3));
  draw(0);
  CHECK(out[328]==genesis_dac_cram_to_argb(vdp.cram[3],0));
  // Beyond the screen, drawn by the walk of the sprite table.
  sprite(0, 330, 0, 1, 1, 0, tile(3));
  draw(0);
  CHECK(out[world_x(330)]!=genesis_dac_cram_to_argb(vdp.cram[2],0));
  // A status-panel sprite at native 287, moved to the panel there.
  sprite(0, 287, 0, 1, 1, 0, tile(PAT_PANEL));
  draw(0);
  CHECK(out[world_x(330)]!=genesis_dac_cram_to_argb(vdp.cram[2],0));
  // The screen-sprite hazard keeps the panel sprites where they are.
  observe(0x005FF6);
  draw(0);
  CHECK(out[world_x(330)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  observe(0x0062FC);
  draw(0);
  CHECK(out[world_x(330)]!=genesis_dac_cram_to_argb(vdp.cram[2],0));

  // Sprite colours of palette line 3 beyond the screen.
  sprite(0, 336, 0, 1, 1, 0, tile(5, 3));
  std::memcpy(&vdp_copy, &vdp, sizeof vdp);
  std::memcpy(ram_copy, g_ram, sizeof g_ram);
  draw(0);
  CHECK(out[world_x(336)]==genesis_dac_cram_to_argb(vdp.cram[53],0));
  CHECK(!memcmp(ram_copy,g_ram,sizeof g_ram));
  CHECK(!memcmp(&vdp_copy,&vdp,sizeof vdp));
  sprite(0, 336, 0, 1, 1, 0, tile(4, 3));
  std::memcpy(&vdp_copy, &vdp, sizeof vdp);
  draw(0);
  CHECK(out[world_x(336)]==genesis_dac_cram_to_argb(vdp.cram[52],0));
  CHECK(!memcmp(ram_copy,g_ram,sizeof g_ram));
  CHECK(!memcmp(&vdp_copy,&vdp,sizeof vdp));
}

// 10. The full-plane effect redraws plane A from the VDP (under the window,
// and beyond the screen for its tiles).
void group_full_plane(void) {
  base_vdp();
  vdp.regs[17] = 0x80 | 13;  // window right of native column 208
  for (int cx = 0; cx < 64; ++cx) name(PLANE_A, cx, 0, tile(PAT_PLANE_2, 0, true));
  fresh(0x001C40);
  observe(0x0132D8);
  draw(0);
  CHECK(out[world_x(210)]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  CHECK(out[0]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  CHECK(out[397]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  observe(0x013630);
  draw(0);
  CHECK(out[world_x(210)]!=genesis_dac_cram_to_argb(vdp.cram[2],0));
}

// 11. Actors from RAM and ROM on the battle path and the field: a 32-pixel
// body at its world column, moved, hidden and shown again.
void group_actors(void) {
  base_vdp();
  std::memset(g_ram, 0, sizeof g_ram);
  build_actors(true);
  body = argb(1);
  blank = argb(51);
  fresh(0x001C40);
  frame(16);
  CHECK(out[world_x(272)]==body&&out[world_x(303)]==body&&out[world_x(304)]==blank);
  actor_record(ACTOR)[4] = 8;
  frame(16);
  CHECK(out[world_x(272)]==blank&&out[world_x(280)]==body&&out[world_x(311)]==body);
  actor_record(ACTOR)[4] = 0;
  world_position(-8, 0);
  frame(16);
  CHECK(out[world_x(264)]==body&&out[world_x(295)]==body&&out[world_x(296)]==blank);
  actor_record(ACTOR)[0] = 0;  // no type: hidden
  frame(16);
  CHECK(out[world_x(264)]==blank);
  actor_record(ACTOR)[0] = 1;
  frame(16);
  CHECK(out[world_x(264)]==body);
  // The field after the spawn.
  observe(0x001B38);
  observe(0x001C04);
  world_position(24, 0);
  frame(16);
  CHECK(out[world_x(264)]==blank&&out[world_x(296)]==body);
  world_position(32, 0);
  frame(16);
  CHECK(out[world_x(296)]==blank&&out[world_x(304)]==body);
  std::memset(g_ram, 0, sizeof g_ram);
}

// 12. The rows below the band from the bottom snapshot (a sprite across
// lines 220..251).
void group_bottom_snapshot(void) {
  int cw = 0, ch = 0;
  base_vdp();
  sprite(0, 272, 220, 4, 4, 0, tile(PAT_BODY));
  body = argb(1);
  observe(0x001C40);
  CHECK(kd1_video.canvas_geometry(1920,1080,320,224,&cw,&ch)==4&&cw==480&&ch==270);
  std::memset(canvas, 0, sizeof canvas);
  draw_canvas(0, 480, 23);
  draw_canvas(223, 480, 23);
  kd1_video.canvas_complete(&vdp, canvas, CANVAS_PITCH, 480, 270, 23, 224);
  CHECK(canvas[246*480+canvas_x(272)]==body);
  CHECK(canvas[247*480+canvas_x(272)]==body&&canvas[269*480+canvas_x(272)]==body);
  CHECK_TEXT(!memcmp(g_ram, zero_ram, sizeof g_ram), "!memcmp(g_ram,(uint8_t[65536]){0},sizeof g_ram)");
}

// 13. Actor placement and priority against terrain, and the native field's
// sprites against plane A.
void group_actor_priority(void) {
  base_vdp();
  std::memset(g_ram, 0, sizeof g_ram);
  build_actors(false);
  body = argb(1);
  blank = argb(51);
  fresh(0x001C40);
  frame(16);
  CHECK(out[world_x(272)]==body&&out[world_x(304)]==blank);
  world_position(-16, 0);
  frame(16);
  CHECK(out[world_x(256)]==body&&out[world_x(288)]==blank);
  // Terrain cell (8, 0) under the actor: low, then high.
  terrain_cell(8, 0, PAT_TERRAIN_3, false);
  frame(16);
  CHECK(out[world_x(256)]==body);
  terrain_cell(8, 0, PAT_TERRAIN_3, true);
  blank = argb(3);  // what shows where the body is not: the high terrain
  frame(16);
  CHECK(out[world_x(256)]==blank);
  actor_record(ACTOR)[1] = 2;  // the script with the priority bit
  frame(16);
  CHECK(out[world_x(272)]==body);
  // In the native field columns the captured sprite layer is what the
  // console shows: there the game's own sprites draw its actors.
  std::memset(g_ram, 0, sizeof g_ram);
  blank = argb(51);
  g_ram[RAM_ACTOR_MAP] = ACTOR;
  actor_record(ACTOR)[0] = 1;
  actor_record(ACTOR)[4] = 1;  // world column 17
  frame(16);
  CHECK(out[world_x(17)]==blank);
  sprite(0, 17, 0, 4, 4, 0, tile(PAT_BODY));
  frame(16);
  CHECK(out[world_x(17)]==body);
  // A sprite's right edge at native 211 over plane A, which shows beside it.
  std::memset(g_ram, 0, sizeof g_ram);
  sprite(0, 180, 0, 4, 4, 0, tile(PAT_BODY));
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 26, cy, tile(2));
  frame(16);
  CHECK(out[246]==body&&out[247]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  CHECK(out[207]==blank&&out[286]==blank);
  std::memset(g_ram, 0, sizeof g_ram);
}

// 14. Canvases of the field after the spawn as the visor moves, and the
// 427 x 240 canvas with the rows above and below its band.
void group_menu_title_canvases(void) {
  int cw = 0, ch = 0;
  base_vdp();
  body = argb(7);
  blank = argb(51);
  kd1_video_set_visor_offset_tiles(0);
  fresh(0x001B38);
  observe(0x001C04);
  // A white bar of 196 pixels at screen x -12 .. 183 on lines 0..7.
  auto bar = [](int x0) {
    for (int i = 0; i < 6; ++i) sprite(i, x0 + 32 * i, 0, 4, 1, i + 1, tile(PAT_WHITE));
    sprite(6, x0 + 192, 0, 1, 1, 0, tile(PAT_HALF_WHITE));
  };
  bar(-12);
  CHECK(kd1_video.canvas_geometry(1920,1080,320,224,&cw,&ch)==4&&cw==480&&ch==270);
  draw_canvas(0, 480, 0);
  int white = 0;
  for (int x = 0; x < 480; ++x) white += canvas[x] == body;
  CHECK(white==196&&canvas[64]==body&&canvas[259]==body&&canvas[260]==blank);
  // Plane A centred in the field, whatever the visor.
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 30, cy, tile(2));
  draw_canvas(0, 480, 0);
  CHECK(canvas[323]==genesis_dac_cram_to_argb(vdp.cram[2],0));
  // The visor two tiles right: the world follows it.
  kd1_video_set_visor_offset_tiles(2);
  bar(-28);
  draw_canvas(0, 480, 0);
  CHECK(canvas[64]==body);
  bar(-12);
  draw_canvas(0, 480, 0);
  CHECK(canvas[64]==blank&&canvas[80]==body&&canvas[275]==body&&canvas[323]==genesis_dac_cram_to_argb(vdp.cram[2],0));

  // 427 x 240 (band top 8), the visor at its highest offset (native_left 106).
  CHECK(kd1_video.canvas_geometry(2560,1440,320,224,&cw,&ch)==6&&cw==427&&ch==240);
  kd1_video_set_visor_offset_tiles(7);
  clear_sprites();
  for (int cy = 0; cy < 32; ++cy) name(PLANE_A, 30, cy, 0);
  sprite(0, -106, 8, 1, 1, 1, tile(PAT_WHITE));  // canvas column 0, line 8
  sprite(1, 16, -8, 1, 2, 2, tile(PAT_WHITE));   // column 122, lines -8..7
  sprite(2, 48, 220, 1, 2, 0, tile(PAT_WHITE));  // column 154, lines 220..235
  std::memcpy(&vdp_copy, &vdp, sizeof vdp);
  std::memcpy(ram_copy, g_ram, sizeof g_ram);
  std::memset(canvas, 0, sizeof canvas);
  for (int line = 0; line < 224; ++line) draw_canvas(line, 427, 8);
  kd1_video.canvas_complete(&vdp, canvas, CANVAS_PITCH, 427, 240, 8, 224);
  CHECK(canvas[16*480]==body);
  CHECK(canvas[7*480+122]==body&&canvas[8*480+122]==body);
  CHECK(canvas[231*480+154]==body&&canvas[232*480+154]==body&&canvas[239*480+154]==body);
  kd1_video_set_visor_offset_tiles(0);
  CHECK(!memcmp(ram_copy,g_ram,sizeof g_ram)&&!memcmp(&vdp_copy,&vdp,sizeof vdp));
}

}  // namespace

int kd1_video_checks_run(void) {
  gvdp_set_ws_extra(0);
  gvdp_set_ws_canvas(0);
  gvdp_set_ws_bar_black(0);
  gvdp_set_bgdiag(0);
  gvdp_set_unlimited_sprites(0);
  std::memset(g_ram, 0, sizeof g_ram);
  build_rom();
  for (uint32_t& px : native) px = 0xFF123456u;
  kd1_video_set_visor_offset_tiles(0);
  kd1_video_reset();

  group_widened_world();
  group_map_overlay();
  group_viewport();
  group_geometry();
  group_whole_canvas();
  group_backdrop_scene();
  group_flag_off();
  group_field();
  group_sprites();
  group_full_plane();
  group_actors();
  group_bottom_snapshot();
  group_actor_priority();
  group_menu_title_canvases();
  kd1_video_reset();
  return 0;
}
