// Game 2's widened menus on hand-made VDP states: the margins of rows against
// the VDP renderer drawing the same state wider, dense-run extension of empty
// plane columns and rows, the margin modes (edge pool, mirroring, parked
// sprites), sprite spreading and the title logo chain, the shadow rule,
// refusals, the blend, and PNG artefacts of title and menu frames.
#include <gtest/gtest.h>

#include "tests/support/stb_png_reader.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "games/kd2/kd2_wide_menu.h"
#include "games/kd2/kd2_wide_menu_internal.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"

namespace {

constexpr uint32_t SENTINEL = 0xFF123456u;
constexpr uint32_t PLANE_A = 0xC000, PLANE_B = 0xE000, SPRITES = 0xB800, HSCROLL = 0xBC00;

GenesisVdp g_vdp;

void vram16(uint32_t at, uint16_t w) {
  g_vdp.vram[at & 0xFFFF] = uint8_t(w >> 8);
  g_vdp.vram[(at + 1) & 0xFFFF] = uint8_t(w);
}

// A tile whose pixel (x, y) has colour value f(x, y).
void tile(uint32_t index, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; x += 2)
      g_vdp.vram[(index * 32 + y * 4 + x / 2) & 0xFFFF] = uint8_t((f(x, y) & 15) << 4 | (f(x + 1, y) & 15));
}
void solid_tile(uint32_t index, uint32_t value) {
  tile(index, [value](uint32_t, uint32_t) { return value; });
}

// Sprite table entry: screen coordinates.
void sprite(uint32_t index, int32_t x, int32_t y, uint32_t size, uint16_t attr, uint32_t link) {
  const uint32_t at = SPRITES + 8 * index;
  vram16(at, uint16_t(y + 128));
  g_vdp.vram[at + 2] = uint8_t(size);
  g_vdp.vram[at + 3] = uint8_t(link);
  vram16(at + 4, attr);
  vram16(at + 6, uint16_t(x + 128));
}

// Plane name-table word at (column, row) of a plane with `columns` columns.
void cell(uint32_t base, uint32_t columns, uint32_t column, uint32_t row, uint16_t w) {
  vram16(base + 2 * (column + columns * row), w);
}

uint32_t colour(uint32_t index, int table = GENESIS_DAC_NORMAL) {
  return genesis_dac_colors[table][genesis_dac_index(g_vdp.cram[index & 63])];
}

class Kd2WideMenu : public ::testing::Test {
 protected:
  std::vector<uint32_t> row = std::vector<uint32_t>(768, SENTINEL);

  void SetUp() override {
    memset(&g_vdp, 0, sizeof g_vdp);
    kd2wm::reset();
    g_vdp.regs[1] = 0x44;    // display on
    g_vdp.regs[2] = 0x30;    // plane A at $C000
    g_vdp.regs[4] = 0x07;    // plane B at $E000
    g_vdp.regs[5] = 0x5C;    // sprites at $B800
    g_vdp.regs[7] = 0x00;    // backdrop colour 0
    g_vdp.regs[12] = 0x81;   // H40
    g_vdp.regs[13] = 0x2F;   // horizontal scroll at $BC00
    g_vdp.regs[16] = 0x01;   // 64 x 32
    for (uint32_t i = 0; i < 64; ++i) g_vdp.cram[i] = uint16_t((i * 0x0246 + 0x0124) & 0x0EEE);
    g_vdp.cram[0] = 0x0200;
  }

  // One row; the sentinel marks what it left.
  int draw(int32_t line, int32_t width, int32_t offset, int margins_only = 1) {
    std::fill(row.begin(), row.end(), SENTINEL);
    return kd2_wide_menu_row(&g_vdp, line, row.data(), width, offset, margins_only);
  }
};

// ---- The renderer as the oracle ------------------------------------------------------------

// The renderer's row at width 320 + 2 * extra as ARGB.
std::vector<uint32_t> rendered(int32_t line, int extra) {
  gvdp_set_ws_extra(extra);
  gvdp_set_ws_canvas(0);
  uint8_t idx[GVDP_ROW_MAX + 16];
  const int w = gvdp_render_scanline(&g_vdp, line, idx);
  std::vector<uint32_t> out(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    EXPECT_LT(idx[x], 64) << "no shadow or highlight in these states";
    out[size_t(x)] = colour(idx[x]);
  }
  gvdp_set_ws_extra(0);
  return out;
}

struct DiffCase {
  const char* name;
  uint8_t hmode;     // register 11
  uint8_t size;      // register 16
  uint32_t seed;
};

// A random scene the renderer and the widened rows must agree on: every
// plane cell filled (no empty columns), random flips, palettes and
// priorities, scrolls, and sprites left and right of the picture.
void random_scene(const DiffCase& c) {
  std::mt19937 rng(c.seed);
  g_vdp.regs[11] = c.hmode;
  g_vdp.regs[16] = c.size;
  for (uint32_t t = 1; t < 0x400; ++t)
    for (uint32_t b = 0; b < 32; ++b) g_vdp.vram[t * 32 + b] = rng() % 3 ? uint8_t(rng()) : 0;
  uint32_t columns, rows;
  kd2wm::plane_cells(c.size, &columns, &rows);
  for (uint32_t base : {PLANE_A, PLANE_B})
    for (uint32_t i = 0; i < columns * rows; ++i)
      vram16(base + 2 * i, uint16_t((1 + rng() % 0x3FF) | (rng() & 0xF800)));
  for (uint32_t i = 0; i < 2 * 240; ++i) vram16(HSCROLL + 2 * i, uint16_t(rng() & 0x3FF));
  g_vdp.vsram[0] = uint16_t(rng() & 0x3FF);
  g_vdp.vsram[1] = uint16_t(rng() & 0x3FF);
  for (uint32_t i = 0; i < 64; ++i) g_vdp.cram[i] = uint16_t(rng() & 0x0EEE);
  // Ten sprites in a chain, each in a margin; x never at the masking 0.
  for (uint32_t i = 0; i < 10; ++i) {
    const int32_t x = i % 2 ? 300 + int32_t(rng() % 84) : -100 + int32_t(rng() % 110);
    const int32_t y = -20 + int32_t(rng() % 250);
    sprite(i, x, y, rng() & 15, uint16_t((1 + rng() % 0x3C0) | (rng() & 0xF800)), i == 9 ? 0 : i + 1);
  }
}

TEST_F(Kd2WideMenu, MarginsMatchTheRendererDrawingWider) {
  const DiffCase cases[] = {
      {"full scroll, 64 x 32", 0, 0x01, 1},  {"per-cell scroll, 64 x 32", 2, 0x01, 2},
      {"per-line scroll, 32 x 32", 3, 0x00, 3}, {"per-line scroll, 128 x 32", 3, 0x03, 4},
      {"full scroll, 32 x 64", 0, 0x10, 5},  {"per-cell scroll, 64 x 64", 2, 0x11, 6},
      {"per-line scroll, 32 x 128", 1, 0x30, 7},
  };
  for (const DiffCase& c : cases) {
    SetUp();
    random_scene(c);
    kd2_wide_menu_frame(&g_vdp);
    for (const int extra : {39, 96}) {
      const int32_t width = 320 + 2 * extra;
      int sprite_pixels = 0;
      for (int32_t line = 0; line < 224; line += 3) {
        const std::vector<uint32_t> want = rendered(line, extra);
        ASSERT_EQ(draw(line, width, extra), 1);
        for (int32_t p = 0; p < width; ++p) {
          if (p >= extra && p < extra + 320) {
            ASSERT_EQ(row[size_t(p)], SENTINEL) << c.name << ": the picture is left at " << p;
            continue;
          }
          ASSERT_EQ(row[size_t(p)], want[size_t(p)]) << c.name << " width " << width << " line " << line << " at " << p;
        }
      }
      // The scene's sprites did reach the margins.
      for (int32_t line = 0; line < 224; ++line) {
        static GvdpCapturedRow rec;
        gvdp_set_ws_extra(extra);
        gvdp_capture_scanline(&g_vdp, line, &rec);
        gvdp_set_ws_extra(0);
        for (int32_t p = 0; p < width; ++p) sprite_pixels += (p < extra || p >= extra + 320) && rec.sprite_opaque[p];
      }
      EXPECT_GT(sprite_pixels, 100) << c.name;
    }
    EXPECT_EQ(kd2_wide_menu_extended(), 0) << c.name;
  }
}

// ---- Dense-run extension --------------------------------------------------------------------------

// Plane B's column c shows two colours: (c & 7) + 1 on the left half of
// each cell, (c >> 3) + 1 on the right half; its tile is 1 + c.
void column_tiles(void) {
  for (uint32_t c = 0; c < 64; ++c) tile(1 + c, [c](uint32_t x, uint32_t) { return x < 4 ? (c & 7) + 1 : (c >> 3) + 1; });
}
uint32_t column_colour(uint32_t column, int64_t in_cell) {
  return colour(in_cell < 4 ? (column & 7) + 1 : (column >> 3) + 1);
}

TEST_F(Kd2WideMenu, EmptyColumnsContinueTheDenseRunWithPeriodFour) {
  column_tiles();
  // 48 dense columns centred under the picture (60..63, 0..43), 44..59 empty.
  auto dense = [](uint32_t c) { return c >= 60 || c <= 43; };
  for (uint32_t c = 0; c < 64; ++c)
    for (uint32_t r = 0; r < 32; ++r)
      if (dense(c)) cell(PLANE_B, 64, c, r, uint16_t(1 + c));
  kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(100, 768, 224), 1);
  EXPECT_EQ(kd2_wide_menu_extended(), 1);
  // Columns right of the run's end 43 show 40, 41, 42, 43, 40, ...; those
  // left of its start 60 show 63, 62, 61, 60, 63, ...; 51 and 52 split them.
  auto expected_column = [&](uint32_t c) -> uint32_t {
    if (dense(c)) return c;
    return c <= 51 ? 40 + (c - 44) % 4 : 60 + (3 - (59 - c) % 4);
  };
  for (int32_t p = 0; p < 768; ++p) {
    if (p >= 224 && p < 544) continue;
    const int64_t x = p - 224, tx = ((x % 512) + 512) % 512;
    const uint32_t c = uint32_t(tx >> 3);
    ASSERT_EQ(row[size_t(p)], column_colour(expected_column(c), tx & 7)) << "position " << p << " column " << c;
  }
  EXPECT_EQ(expected_column(44), 40u);
  EXPECT_EQ(expected_column(59), 63u);
  kd2_wide_menu_frame(&g_vdp);
  EXPECT_EQ(kd2_wide_menu_extended(), 0) << "cleared by the next frame";
}

TEST_F(Kd2WideMenu, ShortRunsAndASparseCentreStayEmpty) {
  column_tiles();
  struct Case {
    const char* name;
    std::function<uint32_t(uint32_t, uint32_t)> cells;  // (column, row) -> rows filled when non-zero
  } cases[] = {
      // A run of exactly 40 columns (0..39 under hscroll 0: the centre is 20).
      {"40-column run", [](uint32_t c, uint32_t) { return c < 40; }},
      // The centre column holds only 10 cells: not dense.
      {"sparse centre", [](uint32_t c, uint32_t r) { return c == 20 ? r < 10 : c < 44 || c >= 60; }},
  };
  for (const Case& k : cases) {
    SetUp();
    column_tiles();
    for (uint32_t c = 0; c < 64; ++c)
      for (uint32_t r = 0; r < 32; ++r)
        if (k.cells(c, r)) cell(PLANE_B, 64, c, r, uint16_t(1 + c));
    kd2_wide_menu_frame(&g_vdp);
    ASSERT_EQ(draw(200, 768, 224), 1);
    EXPECT_EQ(kd2_wide_menu_extended(), 0) << k.name;
    // Screen x 400 falls on column 50 (empty in both): the backdrop.
    EXPECT_EQ(row[224 + 400], colour(0)) << k.name;
  }
}

TEST_F(Kd2WideMenu, EmptyRowsAboveAndBelowContinueTheDenseRows) {
  g_vdp.regs[16] = 0x11;  // 64 x 64: 512 pixels high
  // Row r's tile shows colour (r & 7) + 1 on top, (r >> 3) + 1 below.
  for (uint32_t r = 0; r < 64; ++r) tile(1 + r, [r](uint32_t, uint32_t y) { return y < 4 ? (r & 7) + 1 : (r >> 3) + 1; });
  for (uint32_t r = 0; r < 30; ++r)
    for (uint32_t c = 0; c < 64; ++c) cell(PLANE_B, 64, c, r, uint16_t(1 + r));
  kd2_wide_menu_frame(&g_vdp);
  auto row_colour = [](uint32_t r, int32_t fine) { return colour(fine < 4 ? (r & 7) + 1 : (r >> 3) + 1); };
  struct Case {
    int32_t line;
    uint32_t shown_row;  // plane row the line shows
  } cases[] = {
      {-1, 3},    // row 63, one left of the run's start 0: its fourth row
      {-8, 3},    // row 63 too
      {-9, 2},    // row 62
      {-33, 3},   // row 59: period 4
      {224, 28},  // dense rows stay themselves
      {240, 26},  // row 30, one past the run's end 29: r - 3
      {255, 27},  // row 31
  };
  for (const Case& c : cases) {
    ASSERT_EQ(draw(c.line, 398, 39, 0), 1);
    const int32_t fine = ((c.line % 8) + 8) % 8;
    EXPECT_EQ(row[200], row_colour(c.shown_row, fine)) << "line " << c.line;
    EXPECT_EQ(row[0], row[200]) << "line " << c.line << ": the whole row";
  }
  EXPECT_EQ(kd2_wide_menu_extended(), 1);
}

TEST_F(Kd2WideMenu, RemapTable) {
  uint8_t art[64] = {};
  for (uint32_t i = 0; i < 48; ++i) art[(60 + i) % 64] = kd2wm::ART_DENSE;
  kd2wm::st.occupancy_ready = true;
  struct Case {
    uint32_t pos, ref, min, want;
  } cases[] = {
      {44, 20, 40, 40}, {47, 20, 40, 43}, {48, 20, 40, 40}, {51, 20, 40, 43}, {52, 20, 40, 60},
      {59, 20, 40, 63}, {56, 20, 40, 60}, {55, 20, 40, 63},
      {44, 20, 48, 44},  // a run of 48 is not longer than 48
      {10, 20, 40, 10},  // a dense entry stays
      {44, 50, 40, 44},  // the centre is not dense
  };
  for (const Case& c : cases) EXPECT_EQ(kd2wm::remap(art, c.pos, 64, c.ref, c.min), c.want) << c.pos << " " << c.min;
  kd2wm::st.occupancy_ready = false;
  EXPECT_EQ(kd2wm::remap(art, 44, 64, 20, 40), 44u) << "without this frame's tables";
  uint8_t all[32];
  memset(all, kd2wm::ART_DENSE, sizeof all);
  all[5] = kd2wm::ART_EMPTY;
  kd2wm::st.occupancy_ready = true;
  EXPECT_EQ(kd2wm::remap(all, 5, 32, 20, 28), 9u) << "a run of 31 around one gap: the tie goes to the left end";
}

// ---- Margin modes -----------------------------------------------------------------------------------

TEST_F(Kd2WideMenu, EdgePoolTakesTheMostFrequentWordFirstMetOnTies) {
  solid_tile(1, 1);
  solid_tile(2, 2);
  tile(3, [](uint32_t x, uint32_t y) { return x == 0 && y == 0 ? 0 : 3; });
  struct Case {
    const char* name;
    std::function<uint16_t(uint32_t, uint32_t)> word;  // (column, row) -> word
    uint32_t want;
  } cases[] = {
      {"column 0 before column 1", [](uint32_t c, uint32_t r) -> uint16_t { return c == 0 ? 1 : c == 1 ? 2 : uint16_t(100 + r + c); }, 1},
      {"lower rows first", [](uint32_t c, uint32_t r) -> uint16_t {
         if (c == 0) return r < 14 ? 2 : 1;
         if (c == 1) return r < 14 ? 1 : 2;
         return uint16_t(200 + r + c);
       }, 2},
      {"most frequent", [](uint32_t c, uint32_t r) -> uint16_t { return c == 39 || (c == 38 && r < 5) ? 0xB803 : uint16_t(300 + r + c); }, 0xB803},
  };
  for (const Case& k : cases) {
    SetUp();
    solid_tile(1, 1);
    solid_tile(2, 2);
    tile(3, [](uint32_t x, uint32_t y) { return x == 0 && y == 0 ? 0 : 3; });
    for (uint32_t c : {0u, 1u, 38u, 39u})
      for (uint32_t r = 0; r < 28; ++r) cell(PLANE_B, 64, c, r, k.word(c, r));
    kd2_wide_menu_margins(&g_vdp, KD2_WIDE_MENU_PLAIN);
    EXPECT_EQ(kd2wm::st.pool_n, 1u) << k.name;
    EXPECT_EQ(kd2wm::st.pool[0], k.want) << k.name;
  }
  // The pool word's tile outside the picture, with its palette, priority and
  // flips ($B803: priority, palette 1, both flips): its transparent corner
  // (0, 0) shows at (7, 7).
  EXPECT_EQ(kd2_wide_menu_plane_pixel(&g_vdp, 1, -1, -1), 0x80);
  EXPECT_EQ(kd2_wide_menu_plane_pixel(&g_vdp, 1, -2, -1), 0x80 | 0x40 | 0x10 | 3);
  EXPECT_EQ(kd2_wide_menu_plane_pixel(&g_vdp, 1, 400, 9), 0x80 | 0x40 | 0x10 | 3);
  EXPECT_EQ(kd2_wide_menu_plane_pixel(&g_vdp, 0, -1, -1), 0) << "plane A is not pooled";
  // Without a machine the pool is empty: tile 0.
  kd2_wide_menu_margins(nullptr, KD2_WIDE_MENU_BRIEFING);
  EXPECT_EQ(kd2wm::st.pool_n, 0u);
  solid_tile(0, 9);
  EXPECT_EQ(kd2_wide_menu_plane_pixel(&g_vdp, 1, -5, 3), 0x40 | 9);
  kd2_wide_menu_margins(&g_vdp, KD2_WIDE_MENU_FRAMED);
  EXPECT_EQ(kd2wm::st.pool_n, 0u) << "only modes 1 and 2 sample";
}

TEST_F(Kd2WideMenu, FullPlaneMenuMirrorsPlaneBAtThePictureEdges) {
  std::mt19937 rng(99);
  for (uint32_t t = 0; t < 0x100; ++t)
    for (uint32_t b = 0; b < 32; ++b) g_vdp.vram[t * 32 + b] = uint8_t(rng());
  for (uint32_t i = 0; i < 64 * 32; ++i) vram16(PLANE_B + 2 * i, uint16_t(rng() & 0xF8FF));
  kd2_wide_menu_margins(&g_vdp, KD2_WIDE_MENU_FULL_PLANE);
  auto pb = [](int32_t x, int32_t y) { return kd2_wide_menu_plane_pixel(&g_vdp, 1, x, y); };
  struct Case {
    int32_t x, y, sx, sy;
  } cases[] = {
      {7, -1, 7, 0}, {-1, 9, 0, 9}, {7, 224, 7, 223}, {320, 9, 319, 9}, {-320, 5, 319, 5},
      {639, 9, 0, 9}, {640, 9, 0, 9}, {-5, -5, 4, 4}, {7, 447, 7, 0}, {7, -449, 7, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pb(c.x, c.y), pb(c.sx, c.sy)) << c.x << "," << c.y;
  // The row's margins and bands follow.
  ASSERT_EQ(draw(-1, 398, 39, 0), 1);
  std::vector<uint32_t> above(row);
  ASSERT_EQ(draw(0, 398, 39, 0), 1);
  EXPECT_EQ(above, row) << "line -1 is line 0";
  EXPECT_EQ(row[38], row[39]) << "x -1 is x 0";
  EXPECT_EQ(row[359], row[358]) << "x 320 is x 319";
}

TEST_F(Kd2WideMenu, BriefingHidesSpritesParkedAtTheEdge) {
  solid_tile(0x40, 5);
  kd2_wide_menu_margins(&g_vdp, KD2_WIDE_MENU_BRIEFING);
  // A parked sprite at 320 for 10 frames, and sprite 1 coming to rest there.
  sprite(0, 320, 50, 0, 0x0040, 1);
  sprite(1, 321, 80, 0, 0x0040, 0);
  for (int f = 0; f < 10; ++f) kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(52, 398, 39), 1);
  EXPECT_EQ(row[359], colour(0)) << "parked: hidden";
  sprite(1, 320, 80, 0, 0x0040, 0);
  kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(82, 398, 39), 1);
  EXPECT_EQ(row[359], colour(5)) << "moved in the last 8 frames: drawn";
  for (int f = 0; f < 7; ++f) kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(82, 398, 39), 1);
  EXPECT_EQ(row[359], colour(5)) << "7 frames later";
  kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(82, 398, 39), 1);
  EXPECT_EQ(row[359], colour(0)) << "8 frames later";
  // In mode 0 a parked sprite is drawn.
  kd2_wide_menu_margins(&g_vdp, KD2_WIDE_MENU_NORMAL);
  ASSERT_EQ(draw(52, 398, 39), 1);
  EXPECT_EQ(row[359], colour(5));
}

TEST_F(Kd2WideMenu, ModesChooseLayers) {
  solid_tile(1, 1);
  solid_tile(2, 2);
  solid_tile(3, 3);
  for (uint32_t i = 0; i < 64 * 32; ++i) {
    vram16(PLANE_A + 2 * i, 1);
    vram16(PLANE_B + 2 * i, 2);
  }
  for (uint32_t t = 0x40; t < 0x50; ++t) solid_tile(t, 3);
  sprite(0, -40, 0, 0xF, 0x8040, 0);  // a high 32 x 32 sprite of colour 3 at the left
  kd2_wide_menu_frame(&g_vdp);
  struct Case {
    uint32_t mode, sprite_colour, plane_colour;
  } cases[] = {
      {KD2_WIDE_MENU_NORMAL, 3, 1}, {KD2_WIDE_MENU_PLAIN, 2, 2}, {KD2_WIDE_MENU_BRIEFING, 3, 2},
      {KD2_WIDE_MENU_DIALOGUE, 3, 0}, {KD2_WIDE_MENU_FRAMED, 2, 2}, {KD2_WIDE_MENU_FULL_PLANE, 3, 2},
  };
  for (const Case& c : cases) {
    kd2_wide_menu_margins(&g_vdp, c.mode);
    kd2wm::st.pool[0] = 2;  // the pool word, as sampled
    ASSERT_EQ(draw(10, 398, 39), 1);
    EXPECT_EQ(row[39 - 30], colour(c.sprite_colour)) << "mode " << c.mode;
    EXPECT_EQ(row[39 - 2], colour(c.plane_colour)) << "mode " << c.mode;
  }
  // The window takes plane A's place in mode 0: above row 8 (register 18 = 1)
  // and left of column 32 (register 17 = 2), each axis alone.
  kd2_wide_menu_margins(&g_vdp, KD2_WIDE_MENU_NORMAL);
  struct Window {
    uint8_t r17, r18;
    int32_t line, position;
    uint32_t want;
  } windows[] = {
      {0x00, 0x01, 7, 397, 2}, {0x00, 0x01, 8, 397, 1}, {0x00, 0x81, 8, 397, 2}, {0x00, 0x81, 7, 397, 1},
      {0x02, 0x00, 100, 0, 2}, {0x02, 0x00, 100, 397, 1}, {0x82, 0x00, 100, 397, 2}, {0x82, 0x00, 100, 0, 1},
  };
  for (const Window& w : windows) {
    g_vdp.regs[17] = w.r17;
    g_vdp.regs[18] = w.r18;
    ASSERT_EQ(draw(w.line, 398, 39), 1);
    EXPECT_EQ(row[size_t(w.position)], colour(w.want)) << int(w.r17) << " " << int(w.r18) << " " << w.line;
  }
}

// ---- Sprites: spreading and the title logo ------------------------------------------------------------

class Kd2WideMenuGate : public Kd2WideMenu {
 protected:
  void SetUp() override {
    Kd2WideMenu::SetUp();
    kd2_wide_menu_set_sprite_gate(1);
    for (uint32_t t = 0; t < 16; ++t) {
      solid_tile(0x780 + t, 1);
      solid_tile(0x790 + t, 2);
      solid_tile(0x7A0 + t, 3);
      solid_tile(0x7B0 + t, 4);
      solid_tile(0x7C0 + t, 5);
    }
    solid_tile(0x40, 6);
  }
  // Frames with one 8 x 8 sprite at the given x values (y 100, and 101 in
  // every second frame, so that it counts as moving).
  void frames(std::initializer_list<int32_t> xs) {
    int n = 0;
    for (int32_t x : xs) {
      sprite(0, x, 100 + (n++ & 1), 0, 0x0040, 0);
      kd2_wide_menu_frame(&g_vdp);
    }
  }
  // The screen x range a row drew colour c at.
  std::pair<int32_t, int32_t> span_of(uint32_t c, int32_t offset, int32_t width) const {
    int32_t lo = 1 << 20, hi = -1;
    for (int32_t p = 0; p < width; ++p)
      if (row[size_t(p)] == colour(c)) lo = std::min(lo, p - offset), hi = std::max(hi, p - offset);
    return {lo, hi};
  }
};

TEST_F(Kd2WideMenuGate, SpritesFromBeyondTheRightEdgeAreSpreadOverTheCanvas) {
  // 428 wide, offset 54: the canvas ends at screen x 374.
  frames({340, 340});
  ASSERT_EQ(draw(101, 428, 54), 1);
  EXPECT_EQ(span_of(6, 54, 428).second, -1) << "appeared at 340: placed at 374, beyond the canvas";
  frames({335, 330});
  ASSERT_EQ(draw(101, 428, 54), 1);
  EXPECT_EQ(span_of(6, 54, 428), std::make_pair(347, 354)) << "at 330: 320 + 10 x 54 / 20";
  // One that appeared at 380 (not left of 374) keeps its x.
  sprite(0, 0, -100, 0, 0, 0);
  kd2_wide_menu_frame(&g_vdp);
  frames({380, 372});
  ASSERT_EQ(draw(101, 428, 54), 1);
  EXPECT_EQ(span_of(6, 54, 428), std::make_pair(372, 373));
  // A sprite that has not moved is not drawn with the gate on; without the
  // gate it is, at its own x.
  frames({372, 372});
  for (int f = 0; f < 12; ++f) kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(101, 428, 54), 1);
  EXPECT_EQ(span_of(6, 54, 428).second, -1);
  kd2_wide_menu_set_sprite_gate(0);
  ASSERT_EQ(draw(101, 428, 54), 1);
  EXPECT_EQ(span_of(6, 54, 428), std::make_pair(372, 373));
}

TEST_F(Kd2WideMenuGate, TitleLogoChainPlacesItsFollowers) {
  struct Case {
    const char* name;
    uint16_t start;
    std::vector<int32_t> start_x;   // over the frames
    int32_t x1, x2;                 // sprites 1 and 2's own x
    std::vector<std::pair<uint32_t, std::pair<int32_t, int32_t>>> spans;  // colour -> screen span
  } cases[] = {
      // Start $780 at 280 (moving): its one follower $790 placed at 312;
      // the next sprite ($7A0) is no second follower: it keeps its x.
      {"one follower", 0x2780, {282, 280}, 340, -60, {{2, {320, 343}}, {3, {-60, -29}}}},
      // Start $7A0 appeared at 330, now at 326 on a 768 canvas (offset 224,
      // canvas right 544): start at 320 + 6 x 224 / 10 = 454, followers 32
      // and 64 further, moved as much as the start.
      {"two followers, spread", 0x27A0, {330, 326}, 200, 200, {{3, {454, 485}}, {4, {486, 517}}, {5, {518, 543}}}},
      // A start at 255 or less: the followers keep their own x (placed,
      // they would lie inside the picture).
      {"start left of 256", 0x27A0, {202, 200}, 300, 300, {{4, {320, 331}}, {5, {1 << 20, -1}}}},
  };
  for (const Case& c : cases) {
    SetUp();
    const int32_t width = 768, offset = 224;
    int n = 0;
    for (int32_t x : c.start_x) {
      const int32_t y = 100 + (n++ & 1);
      sprite(0, x, y, 0xF, c.start, 1);
      sprite(1, c.x1, y, 0xF, uint16_t(c.start + 0x10), 2);
      sprite(2, c.x2, y, 0xF, uint16_t(c.start + 0x20), 0);
      kd2_wide_menu_frame(&g_vdp);
    }
    ASSERT_EQ(draw(110, width, offset), 1);
    for (const auto& [col, span] : c.spans) {
      auto got = span_of(0x10 + col, offset, width);  // palette 1
      if (span.second < 0) EXPECT_EQ(got.second, -1) << c.name << " colour " << col;
      else EXPECT_EQ(got, span) << c.name << " colour " << col;
    }
  }
}

TEST_F(Kd2WideMenuGate, FollowersTakeTheStartsMovementFilter) {
  // The start has rested for 12 frames; the follower moves: both hidden.
  for (int f = 0; f < 14; ++f) {
    sprite(0, 280, 100, 0xF, 0x2780, 1);
    sprite(1, 300 + (f & 1), 100, 0xF, 0x2790, 0);
    kd2_wide_menu_frame(&g_vdp);
  }
  ASSERT_EQ(draw(110, 768, 224), 1);
  EXPECT_EQ(span_of(2, 224, 768).second, -1);
  // A palette-2 follower is no follower: drawn at its own x.
  for (uint32_t t = 0; t < 16; ++t) solid_tile(0x790 + t, 2);
  sprite(1, 300, 100, 0xF, 0x4790, 0);
  kd2_wide_menu_frame(&g_vdp);
  sprite(1, 301, 100, 0xF, 0x4790, 0);
  kd2_wide_menu_frame(&g_vdp);
  ASSERT_EQ(draw(110, 768, 224), 1);
  EXPECT_EQ(span_of(0x20 + 2, 224, 768), std::make_pair(320, 332));
}

TEST_F(Kd2WideMenuGate, TitleTilesAreHiddenAndTheParkedLogoIsSeen) {
  for (uint32_t t = 0; t < 16; ++t) solid_tile(0x4B5 + t, 7);
  for (int f = 0; f < 2; ++f) {
    sprite(0, 290 + f, 100, 0xF, 0x24B5, 0);
    kd2_wide_menu_frame(&g_vdp);
  }
  ASSERT_EQ(draw(101, 768, 224), 1);
  EXPECT_EQ(span_of(0x20 + 7, 224, 768).second, -1) << "a moving title tile is still hidden";

  struct Sprite {
    uint32_t index;
    uint8_t size;
    uint16_t attr, x;
  };
  struct Case {
    std::vector<Sprite> sprites;
    int parked;
  } parked_cases[] = {
      {{{20, 0xF, 0x24B5, 60}, {24, 0xF, 0x26D8, 60}}, 1},
      {{{20, 0xF, 0x24B5, 0x23C}, {24, 0xF, 0x26D8, 60}}, 1},  // bit 9 is not looked at
      {{{20, 0xF, 0x24B5, 0x13C}, {24, 0xF, 0x26D8, 60}}, 0},
      {{{20, 0xF, 0x24B5, 60}, {24, 0xF, 0x26D8, 61}}, 0},
      {{{20, 0xF, 0x24B6, 60}, {24, 0xF, 0x26D8, 60}}, 0},
      {{{20, 0xF, 0x24B5, 60}, {24, 0xF, 0x2ED8, 60}}, 0},  // a flip changes the word
  };
  for (const Case& c : parked_cases) {
    memset(g_vdp.vram + SPRITES, 0, 640);
    for (const Sprite& s : c.sprites) {
      g_vdp.vram[SPRITES + 8 * s.index + 2] = s.size;
      vram16(SPRITES + 8 * s.index + 4, s.attr);
      vram16(SPRITES + 8 * s.index + 6, s.x);
    }
    EXPECT_EQ(kd2_wide_menu_parked_title_logo(&g_vdp), c.parked) << std::hex << c.sprites[0].x << " " << c.sprites[1].attr;
  }
  EXPECT_EQ(kd2_wide_menu_parked_title_logo(nullptr), 0);

  struct Logo {
    uint32_t index;
    uint8_t size;
    uint16_t attr;
    int want;
  } logos[] = {
      {20, 0xF, 0x24B5, 1}, {27, 0xF, 0x27E0, 1}, {23, 0xF, 0x2CB5, 1} /* flips masked */,
      {21, 0xF, 0x34C5, 1} /* vertical flip */, {22, 0xF, 0xA6A0, 0} /* priority kept */,
      {20, 0xE, 0x24B5, 0}, {19, 0xF, 0x24B5, 0}, {28, 0xF, 0x24B5, 0}, {25, 0xF, 0x26B1, 0},
  };
  for (const Logo& l : logos) {
    memset(g_vdp.vram + SPRITES, 0, 640);
    g_vdp.vram[SPRITES + 8 * (l.index & 127) + 2] = l.size;
    vram16(SPRITES + 8 * (l.index & 127) + 4, l.attr);
    EXPECT_EQ(kd2_wide_menu_title_logo_sprite(&g_vdp, l.index), l.want) << l.index << " " << std::hex << l.attr;
  }
  EXPECT_EQ(kd2_wide_menu_title_logo_sprite(nullptr, 20), 0);
}

// ---- Composition -------------------------------------------------------------------------------------

TEST_F(Kd2WideMenu, ShadowRuleTruthTable) {
  g_vdp.regs[12] = 0x89;  // H40, shadow/highlight
  solid_tile(1, 1);       // plane A colour 1
  solid_tile(2, 2);       // plane B colour 2
  solid_tile(0x40, 5);
  solid_tile(0x41, 14);
  struct Case {
    uint16_t a, b;        // cell words (0: transparent, no priority; $8000: transparent with priority)
    int sprite;           // 0 none, else the attribute's tile with bit 15 for priority
    uint16_t sprite_attr;
    uint32_t want;        // colour index
    bool dark;
  } cases[] = {
      {0x0000, 0x0000, 0, 0, 0, true},
      {0x8000, 0x0000, 0, 0, 0, false},  // a transparent tile keeps its priority
      {0x0000, 0x8002, 0, 0, 2, false},
      {0x0001, 0x0002, 0, 0, 1, true},
      {0x0001, 0x8002, 0, 0, 2, false},  // high B over low A
      {0x0000, 0x0000, 1, 0x0040, 5, true},
      {0x0000, 0x0000, 1, 0x0041, 14, false},  // colour 14 is not shadowed
      {0x0000, 0x0000, 1, 0x8040, 5, false},
      {0x0001, 0x8002, 1, 0x0040, 2, false},   // high B over a low sprite
      {0x8001, 0x0002, 1, 0x8040, 5, false},   // a high sprite over high A
      {0x0001, 0x0002, 1, 0x0040, 5, true},    // a low sprite over low planes
      {0x8000, 0x0000, 1, 0x6041, 0x30 + 14, false},
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 64 * 32; ++i) {
      vram16(PLANE_A + 2 * i, c.a);
      vram16(PLANE_B + 2 * i, c.b);
    }
    sprite(0, -20, 0, 0, c.sprite_attr, 0);
    if (!c.sprite) sprite(0, -20, 100, 0, 0, 0);
    kd2_wide_menu_frame(&g_vdp);
    ASSERT_EQ(draw(3, 398, 39), 1);
    EXPECT_EQ(row[39 - 16], colour(c.want, c.dark ? GENESIS_DAC_SHADOW : GENESIS_DAC_NORMAL))
        << std::hex << c.a << " " << c.b << " " << c.sprite_attr;
  }
}

// ---- Refusals, display off and the blend ----------------------------------------------------------------

TEST_F(Kd2WideMenu, RefusedRowsAreLeftUntouched) {
  struct Case {
    int32_t width, offset;
    uint8_t reg12;
    bool machine, row;
  } cases[] = {
      {320, 0, 0x81, true, true},  {769, 39, 0x81, true, true}, {398, -1, 0x81, true, true},
      {398, 79, 0x81, true, true}, {398, 39, 0x80, true, true}, {398, 39, 0x81, false, true},
      {398, 39, 0x81, true, false},
  };
  for (const Case& c : cases) {
    g_vdp.regs[12] = c.reg12;
    std::fill(row.begin(), row.end(), SENTINEL);
    EXPECT_EQ(kd2_wide_menu_row(c.machine ? &g_vdp : nullptr, 0, c.row ? row.data() : nullptr, c.width, c.offset, 1), 0)
        << c.width << " " << c.offset;
    for (uint32_t p : row) ASSERT_EQ(p, SENTINEL);
  }
  g_vdp.regs[12] = 0x81;
  EXPECT_EQ(draw(0, 321, 1), 1) << "the narrowest canvas";
  EXPECT_EQ(draw(0, 768, 448), 1) << "the picture at the right edge";
  EXPECT_EQ(row[447], colour(0));
  EXPECT_EQ(row[448], SENTINEL);
  EXPECT_EQ(kd2_wide_menu_plane_pixel(nullptr, 0, 0, 0), 0);
}

TEST_F(Kd2WideMenu, DisplayOffGivesBlackMargins) {
  g_vdp.regs[1] = 0x04;
  ASSERT_EQ(draw(10, 398, 39), 1);
  for (int32_t p = 0; p < 398; ++p) EXPECT_EQ(row[size_t(p)], p >= 39 && p < 359 ? SENTINEL : 0xFF000000u) << p;
  ASSERT_EQ(draw(-5, 398, 39, 0), 1);
  for (int32_t p = 0; p < 398; ++p) EXPECT_EQ(row[size_t(p)], 0xFF000000u) << p;
  EXPECT_EQ(row[398], SENTINEL);
}

TEST(Kd2WideMenuBlend, WeightsAndClamp) {
  const uint32_t a = 0x80FF8000u, b = 0xFF0000FFu;
  struct Case {
    uint32_t weight, want;
  } cases[] = {
      {0, 0x800000FFu}, {1687, 0x807F4080u}, {3375, 0x80FF8000u}, {3376, 0x80FF8000u}, {100000, 0x80FF8000u},
      {43, 0x800302FCu},
  };
  for (const Case& c : cases) EXPECT_EQ(kd2_wide_menu_blend(a, b, c.weight), c.want) << c.weight;
}

// ---- Artefacts ------------------------------------------------------------------------------------------

// A title frame: a sky of horizontal bands on plane B (every column alike),
// a logo in sprites over it; a menu frame: a 64-pixel checker pattern on
// plane B behind a framed text panel on plane A.
void title_scene(void) {
  g_vdp.regs[16] = 0x01;
  for (uint32_t r = 0; r < 28; ++r) tile(1 + r, [r](uint32_t, uint32_t y) { return 1 + (r * 8 + y) / 16 % 15; });
  for (uint32_t c = 0; c < 64; ++c)
    for (uint32_t r = 0; r < 32; ++r) cell(PLANE_B, 64, c, r, uint16_t(1 + r % 28));
  for (uint32_t t = 0; t < 16; ++t) tile(0x100 + t, [t](uint32_t x, uint32_t y) { return (x + y + t) % 3 ? 0 : 15; });
  // Five logo sprites inside the picture, one in the right margin.
  for (uint32_t i = 0; i < 6; ++i)
    sprite(i, i == 5 ? 330 : 20 + 48 * int32_t(i), 60, 0xF, uint16_t(0x6100), i == 5 ? 0 : i + 1);
  for (uint32_t i = 0; i < 16; ++i) g_vdp.cram[i] = uint16_t((i * 2) << 8 | (14 - (i % 8) * 2) << 4 | 0x4);
  g_vdp.cram[0x3F] = 0x0EEE;
}

void menu_scene(void) {
  g_vdp.regs[16] = 0x01;
  tile(1, [](uint32_t x, uint32_t y) { return (x ^ y) & 4 ? 2 : 3; });
  tile(2, [](uint32_t, uint32_t) { return 4; });
  tile(3, [](uint32_t x, uint32_t y) { return x == 0 || y == 0 ? 5 : 0; });
  for (uint32_t c = 0; c < 64; ++c)
    for (uint32_t r = 0; r < 32; ++r) {
      cell(PLANE_B, 64, c, r, uint16_t(((c / 4 + r / 4) & 1) ? 1 : 2));
      if (c >= 8 && c < 32 && r >= 6 && r < 22) cell(PLANE_A, 64, c, r, 0x8003);
    }
}

TEST_F(Kd2WideMenu, NativeBesideWidenedFramesAsPng) {
  struct Scene {
    const char* name;
    void (*build)(void);
    int gate;
  } scenes[] = {{"title", title_scene, 0}, {"menu", menu_scene, 0}};
  for (const Scene& sc : scenes) {
    for (const int32_t width : {398, 768}) {
      SetUp();
      sc.build();
      kd2_wide_menu_set_sprite_gate(sc.gate);
      const int32_t offset = width / 2 - 160;
      // Native at the left, then the widened frame of each mode, 8 apart.
      const int32_t panel = width + 8, w = 328 + 6 * panel, h = 224 + 32;
      std::vector<uint32_t> img(size_t(w) * size_t(h), 0xFF000000u);
      std::vector<std::vector<uint32_t>> native(224);
      kd2_wide_menu_frame(&g_vdp);
      for (int32_t y = 0; y < 224; ++y) {
        native[size_t(y)] = rendered(y, 0);
        memcpy(&img[size_t(y + 16) * size_t(w)], native[size_t(y)].data(), 320 * 4);
      }
      for (uint32_t mode = 0; mode < 6; ++mode) {
        kd2_wide_menu_margins(&g_vdp, mode);
        for (int32_t y = -16; y < 240; ++y) {
          std::fill(row.begin(), row.end(), colour(0));
          if (y >= 0 && y < 224) memcpy(&row[size_t(offset)], native[size_t(y)].data(), 320 * 4);
          ASSERT_EQ(kd2_wide_menu_row(&g_vdp, y, row.data(), width, offset, y >= 0 && y < 224), 1);
          memcpy(&img[size_t(y + 16) * size_t(w) + 328 + mode * size_t(panel)], row.data(), size_t(width) * 4);
        }
        kd2_wide_menu_margins(&g_vdp, 0);
      }
      const std::string path = std::string(VASK_KD2_TEST_DIR) + "/kd2_wide_menu_" + sc.name + "_" +
                               std::to_string(width) + ".png";
      ASSERT_EQ(png_write_argb(path.c_str(), img.data(), w, h, w), 0);
      int pw = 0, ph = 0, n = 0;
      uint8_t* rgb = stbi_load(path.c_str(), &pw, &ph, &n, 3);
      ASSERT_NE(rgb, nullptr);
      ASSERT_EQ(pw, w);
      auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = rgb + (size_t(y + 16) * size_t(pw) + size_t(x)) * 3;
        return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      };
      for (uint32_t mode = 0; mode < 6; ++mode) {
        const int32_t x0 = 328 + int32_t(mode) * panel + offset;
        for (int32_t y : {0, 100, 223})
          for (int32_t x : {0, 160, 319}) ASSERT_EQ(at(x0 + x, y), native[size_t(y)][size_t(x)]) << sc.name << " " << mode;
      }
      const int32_t m0 = 328 + offset;
      if (std::string(sc.name) == "menu") {
        // Plane B's pattern repeats every 64 pixels: the left margin continues it.
        for (int32_t y : {3, 50, 200})
          for (int32_t k = 1; k <= 8; ++k) EXPECT_EQ(at(m0 - k, y), native[size_t(y)][size_t(64 - k)]) << y << " " << k;
        // The full-plane menu mirrors the picture's edge.
        const int32_t m5 = 328 + 5 * panel + offset;
        EXPECT_EQ(at(m5 - 1, 100), native[100][0]);
        EXPECT_EQ(at(m5 + 320, 100), native[100][319]);
        // Dialogue rows keep only the backdrop outside.
        EXPECT_EQ(at(328 + 3 * panel, 100), colour(0));
      } else {
        // The sky's bands run on across the margins, and above the picture
        // rows continue them (mode 0, line -1 shows plane row 31).
        for (int32_t y : {5, 99, 220}) {
          EXPECT_EQ(at(m0 - 1, y), native[size_t(y)][0]) << y;
          EXPECT_EQ(at(m0 + 320, y), native[size_t(y)][319]) << y;
        }
        // The margin's logo sprite in mode 0 (colour $3F), not in mode 1.
        int in0 = 0, in1 = 0;
        for (int32_t x = 330; x < 358; ++x) {
          in0 += at(m0 + x, 70) == colour(0x3F);
          in1 += at(m0 + panel + x, 70) == colour(0x3F);
        }
        EXPECT_GT(in0, 5) << width;
        EXPECT_EQ(in1, 0) << width;
      }
      stbi_image_free(rgb);
    }
  }
}

}  // namespace
