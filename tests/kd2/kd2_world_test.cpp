// Game 2's battlefield model: the camera, cell tile words and terrain pixels
// on hand-made RAM and VRAM, and the producer's capture, correction and
// healing search against the battle fixture, whose terrain plane the real
// renderer draws (the differential: every predicted native terrain pixel
// equals the captured terrain-plane byte).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "games/kd2/kd2_world.h"
#include "runtime/machine/color_lut.h"
#include "runtime/host/game_video.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/runner_screenshot.h"
#include "tests/kd2/kd2_battle_fixture.h"

namespace {

using kd2v::s;

// Both images are shared by the model tests below. A test that uses them clears RAM first, because
// cells or tables left by an earlier test would otherwise feed the model.
std::vector<uint8_t> g_ram_image(65536), g_vram_image(65824);

// The context points into the two vectors rather than copying them, so a test can build it once
// and keep writing RAM between calls. Resizing either vector would leave such a context dangling.
Kd2WorldContext context(void) {
  return {nullptr, 0, g_ram_image.data(), uint32_t(g_ram_image.size()), g_vram_image.data(),
          uint32_t(g_vram_image.size())};
}

// Stores the low 16 bits of v high byte first. The address wraps at 64 KB, so a word put at $FFFF
// has its low byte at 0, and negative values go through uint16_t on the way in.
void put16(std::vector<uint8_t>& image, uint32_t at, uint32_t v) {
  image[at & 0xFFFF] = uint8_t(v >> 8);
  image[(at + 1) & 0xFFFF] = uint8_t(v);
}

// ---- The camera ----------------------------------------------------------------------------

TEST(Kd2World, CameraTable) {
  struct Case {
    const char* name;
    // Only the low 16 bits index the image. A pointer at $FFFFFF is refused although both bytes
    // were written, since its second byte lies past the end of work RAM.
    uint32_t pointer;
    uint8_t cell_x, cell_y, fine_x, fine_y;
    int16_t scroll_x, scroll_y;
    // Where this is 0 the camera must be refused, and the anchor columns of that row are not
    // compared.
    int ok;
    // The expected anchors are scroll_x + 8 * fine_x + 160 and 8 * fine_y + 32 - scroll_y, wrapped
    // by 512 and 256. The ordinary row gives 40 + 40 + 160 = 240 and 24 + 32 + 24 = 80. The wrap
    // points are off centre: x runs from -240 to 271 and y from -112 to 143.
    int32_t anchor_x, anchor_y;
  } cases[] = {
      {"ordinary", 0xFF8000, 10, 12, 5, 3, 40, -24, 1, 240, 80},
      {"pointer $FF0000 at cell bytes 0", 0xFF0000, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"pointer below work RAM", 0xFEFFFF, 10, 12, 0, 0, 0, 0, 0, 0, 0},
      {"pointer at the last byte", 0xFFFFFF, 10, 12, 0, 0, 0, 0, 0, 0, 0},
      {"fine x 64", 0xFF8000, 10, 12, 64, 0, 0, 0, 0, 0, 0},
      {"fine y 32", 0xFF8000, 10, 12, 0, 32, 0, 0, 0, 0, 0},
      {"fine 63, 31", 0xFF8000, 10, 12, 63, 31, 0, 0, 1, (504 + 160) - 512, (248 + 32) - 256},
      {"cell x 0", 0xFF8000, 0, 12, 0, 0, 0, 0, 0, 0, 0},
      {"cell y 34", 0xFF8000, 10, 34, 0, 0, 0, 0, 0, 0, 0},
      {"cells 1 and 33", 0xFF8000, 1, 33, 0, 0, 0, 0, 1, 160, 32},
      {"scroll 0 fine 14: 272 reads -240", 0xFF8000, 10, 12, 14, 0, 0, 0, 1, -240, 32},
      {"fine x 13: 264 stays", 0xFF8000, 10, 12, 13, 0, 0, 0, 1, 264, 32},
      {"anchor y 143 stays", 0xFF8000, 10, 12, 0, 0, 0, -111, 1, 160, 143},
      {"anchor y 144 reads -112", 0xFF8000, 10, 12, 0, 0, 0, -112, 1, 160, -112},
      {"negative scroll x", 0xFF8000, 10, 12, 0, 0, -200, 0, 1, -40, 32},
  };
  for (const Case& c : cases) {
    std::fill(g_ram_image.begin(), g_ram_image.end(), 0);
    put16(g_ram_image, 0x2A56, c.pointer >> 16);
    put16(g_ram_image, 0x2A58, c.pointer & 0xFFFF);
    // The cell bytes are written even for the bad pointers. For $FEFFFF they land at $FFFF and 0
    // with the valid values 10 and 12, so the refusal must come from the pointer's range and not
    // from the cells.
    g_ram_image[c.pointer & 0xFFFF] = c.cell_x;
    g_ram_image[(c.pointer + 1) & 0xFFFF] = c.cell_y;
    g_ram_image[0x2C08] = c.fine_x;
    g_ram_image[0x2C09] = c.fine_y;
    put16(g_ram_image, 0x2BF8, uint16_t(c.scroll_x));
    put16(g_ram_image, 0x2BFA, uint16_t(c.scroll_y));
    const Kd2WorldContext ctx = context();
    Kd2Camera cam = {};
    ASSERT_EQ(kd2_world_read_camera(&ctx, &cam), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(cam.cell_x, c.cell_x) << c.name;
    EXPECT_EQ(cam.cell_y, c.cell_y) << c.name;
    EXPECT_EQ(cam.scroll_x, c.scroll_x) << c.name;
    EXPECT_EQ(cam.scroll_y, c.scroll_y) << c.name;
    EXPECT_EQ(cam.anchor_x, c.anchor_x) << c.name;
    EXPECT_EQ(cam.anchor_y, c.anchor_y) << c.name;
    // A cell is 32 pixels wide and high, and its top left corner projects onto the anchor. The y
    // check adds 5 to show that an offset inside the cell passes through unscaled.
    EXPECT_EQ(kd2_world_project_x(&cam, 32 * cam.cell_x), cam.anchor_x);
    EXPECT_EQ(kd2_world_project_y(&cam, 32 * cam.cell_y + 5), cam.anchor_y + 5);
  }
  Kd2WorldContext shorter = context();
  // One byte less than 64 KB is enough for a refusal, although the RAM still holds the last case's
  // valid camera.
  shorter.ram_size = 65535;
  Kd2Camera cam = {};
  EXPECT_EQ(kd2_world_read_camera(&shorter, &cam), 0);
  const Kd2WorldContext ctx = context();
  EXPECT_EQ(kd2_world_read_camera(&ctx, nullptr), 0);
  EXPECT_EQ(kd2_world_read_camera(nullptr, &cam), 0);
}

// ---- Cell tile words -------------------------------------------------------------------------

uint32_t cell_offset(int cx, int cy) { return 0x9FD0 + 2 * uint32_t(40 * cy + cx); }

// A type's definition and its four quarters, each tile word distinct.
void define(uint32_t type, uint32_t first_quarter) {
  // A type has four words naming its quarters, and a quarter has four tile words. Type 5 with
  // first quarter 40 gets its definition at $2C2A and its tiles from $354A. Quarter 2, tile 3 then
  // holds $0523, so a wrong word in a result shows where it was read from.
  for (uint32_t k = 0; k < 4; ++k) {
    put16(g_ram_image, 0x2C02 + 8 * type + 2 * k, first_quarter + k);
    for (uint32_t t = 0; t < 4; ++t)
      put16(g_ram_image, 0x340A + 8 * (first_quarter + k) + 2 * t, (type << 8) | (k << 4) | t);
  }
}

// The model adds $6075 to each stored tile word. Type 5, quarter 2, tile 3 is stored as $0523 and
// comes out as $6598.
uint16_t quarter_tile(uint32_t type, uint32_t k, uint32_t t) { return uint16_t(((type << 8) | (k << 4) | t) + 0x6075); }

// First reads a cell with no edge flags as a baseline, then sets one edge at a time and requires
// that exactly one of the sixteen words changes, and to the right neighbour tile.
TEST(Kd2World, CellWordsFromQuartersAndEdges) {
  std::fill(g_ram_image.begin(), g_ram_image.end(), 0);
  // Starting each type at quarter 8 * t keeps the quarter ranges apart. Type 9 is placed in no
  // cell: it is there for edge value 3.
  for (uint32_t t : {3u, 5u, 6u, 7u, 8u, 9u}) define(t, 8 * t);
  const int cx = 10, cy = 10;
  const uint32_t o = cell_offset(cx, cy);
  g_ram_image[o + 1] = 5;
  g_ram_image[cell_offset(cx, cy - 1) + 1] = 6;  // above
  g_ram_image[cell_offset(cx + 1, cy) + 1] = 7;  // right
  g_ram_image[cell_offset(cx, cy + 1) + 1] = 8;  // below
  g_ram_image[cell_offset(cx - 1, cy) + 1] = 3;  // left
  const Kd2WorldContext ctx = context();
  uint16_t base[16];
  ASSERT_EQ(kd2_world_cell_names(&ctx, cx, cy, base), 1);
  // Maps quarter and tile to a place in the cell's 4 by 4 words, stored row by row. Quarter 1,
  // tile 2 is word 6, which is row 1, column 2.
  constexpr uint8_t kWords[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t t = 0; t < 4; ++t) EXPECT_EQ(base[kWords[k][t]], quarter_tile(5, k, t)) << k << "," << t;

  // Each edge value replaces one word with a tile of the neighbour's facing quarter.
  constexpr uint32_t kNeighbour[4] = {6, 7, 8, 3};
  // Which quarter of the neighbour supplies the tile, indexed by edge in the order above, right,
  // below, left.
  constexpr uint32_t kFacing[4] = {0, 1, 3, 2};
  // Byte offsets into the quarter's tile words, so they are halved to get a tile number. Like
  // kDest, this is indexed by 2 * edge + variant.
  constexpr uint32_t kSub[8] = {0, 2, 2, 6, 6, 4, 4, 0};
  // The words that can be replaced, two for each edge, running clockwise round the border: 0 and 2
  // on top, 3 and 11 at the right, 15 and 13 at the bottom, 12 and 4 at the left.
  constexpr uint32_t kDest[8] = {0, 2, 3, 11, 15, 13, 12, 4};
  // Edge value 3 carries no variant of its own, so one bit derived from the cell's position picks
  // it. $4FE8 is half of $9FD0, making the sum half the cell's byte offset. Here 3 * 20866 =
  // 62598, shifted right by 3 is 7824, and its low bit is 0.
  const uint32_t fixed_variant = (3 * (uint32_t(40 * cy + cx) + 0x4FE8)) >> 3 & 1;
  for (uint32_t edge = 0; edge < 4; ++edge)
    for (uint32_t v = 1; v <= 3; ++v) {
      // Each edge has two bits, with the top edge in bits 7 and 6. Writing the whole byte clears
      // the other three edges, so just one is active.
      g_ram_image[o] = uint8_t(v << (6 - 2 * edge));
      uint16_t names[16];
      ASSERT_EQ(kd2_world_cell_names(&ctx, cx, cy, names), 1) << edge << " " << v;
      const uint32_t neighbour = v == 3 ? 9 : kNeighbour[edge];
      // Values 1 and 2 choose the edge's first or second word. Edge 1 with value 2 gives k = 3:
      // word 11 takes tile 3 of quarter 1 of type 7, which is $0713 + $6075 = $6788.
      const uint32_t k = 2 * edge + (v == 3 ? fixed_variant : v - 1);
      for (uint32_t i = 0; i < 16; ++i) {
        const uint16_t want = i == kDest[k] ? quarter_tile(neighbour, kFacing[edge], kSub[k] / 2) : base[i];
        EXPECT_EQ(names[i], want) << "edge " << edge << " value " << v << " word " << i;
      }
    }
  // A type-0 neighbour fails the whole cell.
  g_ram_image[cell_offset(cx, cy - 1) + 1] = 0;
  // $40 is value 1 for the top edge, so the model has to read the type of the cell above, which is
  // now 0.
  g_ram_image[o] = 0x40;
  uint16_t names[16];
  EXPECT_EQ(kd2_world_cell_names(&ctx, cx, cy, names), 0);
  g_ram_image[o] = 0xC0;  // value 3 takes type 9, whatever is above
  EXPECT_EQ(kd2_world_cell_names(&ctx, cx, cy, names), 1);
  g_ram_image[o + 1] = 0;
  EXPECT_EQ(kd2_world_cell_names(&ctx, cx, cy, names), 0) << "a cell of type 0";
  EXPECT_EQ(kd2_world_cell_names(&ctx, 40, 0, names), 0);
  EXPECT_EQ(kd2_world_cell_names(&ctx, 0, -1, names), 0);
}

// The type-20 cell is read before it has any definition. Taken as an ordinary cell, the zeroed
// tables would give $6075 in all sixteen words, so the mixed result shows that the words come from
// elsewhere.
TEST(Kd2World, AnimatedCellDependsOnlyOnItsOffset) {
  std::fill(g_ram_image.begin(), g_ram_image.end(), 0);
  g_ram_image[cell_offset(0, 0) + 1] = 20;
  const Kd2WorldContext ctx = context();
  uint16_t names[16];
  ASSERT_EQ(kd2_world_cell_names(&ctx, 0, 0, names), 1);
  // Offset $9FD0: p = $A0CF, pattern bytes 9, 12 and 7.
  const uint16_t want[16] = {0x037D, 0x6075, 0x6075, 0x037C, 0x6075, 0x6075, 0x037D, 0x037C,
                             0x037D, 0x037C, 0x037D, 0x6075, 0x6075, 0x037C, 0x6075, 0x037D};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(names[i], want[i]) << i;
  // Flags and definitions do not change it; another offset does.
  g_ram_image[cell_offset(0, 0)] = 0xFF;
  define(20, 4);
  uint16_t again[16], other[16];
  ASSERT_EQ(kd2_world_cell_names(&ctx, 0, 0, again), 1);
  EXPECT_EQ(memcmp(again, names, sizeof names), 0);
  // The next cell has the same type but lies two bytes further on, at $9FD2, and that alone must
  // change the pattern.
  g_ram_image[cell_offset(1, 0) + 1] = 20;
  ASSERT_EQ(kd2_world_cell_names(&ctx, 1, 0, other), 1);
  EXPECT_NE(memcmp(other, names, sizeof names), 0);
}

// The plane byte under test has priority in bit 7, an opaque flag in bit 6, the palette in bits 5
// and 4 and the colour in the low four bits. Colour 0 clears the opaque flag and palette but keeps
// the priority.
TEST(Kd2World, TerrainPixelFlipsPaletteAndPriority) {
  std::fill(g_ram_image.begin(), g_ram_image.end(), 0);
  std::fill(g_vram_image.begin(), g_vram_image.end(), 0);
  // Tile 9: pixel (x, y) has colour (8y + x) & 15.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; x += 2)
      g_vram_image[size_t(9 * 32 + 4 * y + x / 2)] = uint8_t(((8 * y + x) & 15) << 4 | ((8 * y + x + 1) & 15));
  g_ram_image[cell_offset(2, 3) + 1] = 1;
  put16(g_ram_image, 0x2C02 + 8, 0);  // every quarter is quarter 0
  const Kd2WorldContext ctx = context();
  struct Case {
    uint16_t name;
    int x, y;
    uint8_t want;
  } cases[] = {
      {9, 1, 0, 0x41},                 // colour 1, palette 0
      {9, 0, 0, 0x00},                 // colour 0: nothing
      {0x8000 | 9, 0, 0, 0x80},        // colour 0 keeps the priority
      {0x8000 | 0x4000 | 9, 3, 1, 0x80 | 0x40 | 0x20 | 11},
      {0x0800 | 9, 0, 0, 0x40 | 7},    // horizontal flip: column 7
      {0x1000 | 9, 1, 0, 0x40 | 9},    // vertical flip: row 7, (56 + 1) & 15
      {0x1800 | 9, 0, 0, 0x40 | 15},   // both: (7, 7)
      {0x6000 | 9, 2, 1, 0x40 | 0x30 | 10},
  };
  for (const Case& c : cases) {
    // The model adds $6075 back, so the name is stored with it subtracted, modulo 65536: name 9 is
    // stored as $9F94. As all quarters are quarter 0, the four words fill the whole cell with one
    // tile.
    for (uint32_t t = 0; t < 4; ++t) put16(g_ram_image, 0x340A + 2 * t, uint16_t(c.name - 0x6075));
    // No case expects $EE, so a call that reports success without writing the pixel fails, even
    // where the expected byte is 0.
    uint8_t p = 0xEE;
    // Adding 8 and 16 moves the probe to another tile of the cell, column 1 and row 2, so the
    // lookup of the tile within the cell is exercised as well as the pixel within the tile.
    ASSERT_EQ(kd2_world_terrain_plane(&ctx, 2, 3, c.x + 8, c.y + 16, &p), 1);
    EXPECT_EQ(p, c.want) << std::hex << c.name << " " << c.x << "," << c.y;
  }
  uint8_t p = 0;
  EXPECT_EQ(kd2_world_terrain_plane(&ctx, 2, 3, 32, 0, &p), 0);
  EXPECT_EQ(kd2_world_terrain_plane(&ctx, 2, 3, 0, -1, &p), 0);
  EXPECT_EQ(kd2_world_terrain_plane(&ctx, 3, 3, 0, 0, &p), 0) << "type 0";
  Kd2WorldContext small = ctx;
  // Less than 64 KB of video memory is refused outright, even though tile 9 lies well inside what
  // remains.
  small.vdp_size = 65535;
  EXPECT_EQ(kd2_world_terrain_plane(&small, 2, 3, 0, 0, &p), 0);
  EXPECT_EQ(kd2_world_terrain_plane(&ctx, 2, 3, 0, 0, nullptr), 0);
}

// Wrapping gives the equivalent value from -n/2 up to but not including n/2. With n = 512, 256
// becomes -256 while -256 stays. 700 on a 256-pixel plane loses 768 and becomes -68.
TEST(Kd2World, WrapIntoThePlane) {
  struct Case {
    int32_t v, n, want;
  } cases[] = {{0, 512, 0}, {255, 512, 255}, {256, 512, -256}, {-256, 512, -256}, {-257, 512, 255},
               {-200, 256, 56}, {-1, 256, -1}, {700, 256, -68}, {-1100, 1024, -76}, {64, 256, 64}};
  for (const Case& c : cases) EXPECT_EQ(kd2v::wrap(c.v, c.n), c.want) << c.v << " " << c.n;
  // Plane sizes are in pixels, and 0 marks code 2 as invalid. CaptureRefusals relies on that 0 to
  // show that nothing is wrapped.
  EXPECT_EQ(kd2v::plane_size(0), 256);
  EXPECT_EQ(kd2v::plane_size(1), 512);
  EXPECT_EQ(kd2v::plane_size(2), 0);
  EXPECT_EQ(kd2v::plane_size(3), 1024);
}

// ---- The capture and correction on the battle fixture ------------------------------------------

class Kd2Capture : public ::testing::Test {
 protected:
  // The module state s is global and outlives a test, so each one starts from a reset. The fields
  // are assigned after the reset, and world_scene = 1 makes the module treat the rows as a battle.
  void SetUp() override {
    unsetenv("VASK_KD2_VIDEO_TRACE");
    kd2_video_reset();
    s.hud_on_left = 0;
    s.prev_camera_long = 0;
    s.camera = {};
    s.world_scene = 1;
  }
  // The line-0 capture of the fixture's state.
  void capture(Kd2Battle& b) {
    // RAM goes in first because the capture reads the camera from it. Clearing frame_reasons means
    // that any bits seen afterwards were raised by this capture.
    b.install_ram();
    s.frame_reasons = 0;
    kd2v::capture(b.vdp.vdp);
  }
  // Native columns of every row whose prediction differs from the renderer's
  // terrain plane; the first one found in *where.
  int mismatches(Kd2Battle& b, std::string* where = nullptr, int first_line = 0, int lines = 224) {
    // Call this after capture(), since the prediction depends on the camera, displacement and
    // offsets that the capture leaves in s.
    const Kd2WorldContext ctx = kd2v::world_context();
    int bad = 0;
    for (int y = first_line; y < first_line + lines; ++y) {
      const GvdpCapturedRow row = b.capture(y);
      uint8_t predicted[320];
      kd2v::terrain_row(&ctx, 0, y, 320, predicted);
      for (int x = 0; x < 320; ++x) {
        const uint8_t want = b.terrain(row, x), got = predicted[x];
        // The row routine and the single-pixel routine must agree too. A disagreement is reported
        // as a failure of its own and does not enter the returned count.
        if (got != kd2v::terrain_pixel(&ctx, x, y)) ADD_FAILURE() << "terrain_row differs at " << x << "," << y;
        // The increment stands before the test of where, so mismatches are counted even when the
        // caller passes no string. Swapping the two would make the count 0 for such callers.
        if (want != got && bad++ == 0 && where)
          *where = std::to_string(x) + "," + std::to_string(y) + " want " + std::to_string(want) + " got " +
                   std::to_string(got);
      }
    }
    return bad;
  }
};

// Runs terrain on either plane, both plane heights and a spread of cameras and plane turns. Each
// case first checks the captured geometry, so a failure there points at the capture and not at the
// tile lookup.
TEST_F(Kd2Capture, DifferentialPredictedTerrainIsTheRenderersPlane) {
  struct Case {
    bool terrain_a;
    int rows;
    int32_t cell_x, cell_y, fine_x, fine_y, scroll_x, scroll_y, turns;
  } cases[] = {
      {true, 32, 10, 12, 5, 3, 40, -24, 3},   {false, 32, 10, 12, 5, 3, 40, -24, 3},
      {true, 64, 20, 7, 0, 0, 0, 0, 0},       {false, 64, 20, 7, 63, 31, 7, 100, 61},
      {true, 32, 1, 1, 14, 2, 0, 30, 9},      {false, 32, 33, 33, 33, 17, -300, 70, 127},
      {true, 64, 5, 30, 1, 9, 255, -128, 40},
  };
  int n = 0;
  for (const Case& c : cases) {
    Kd2BattleSpec spec;
    spec.terrain_a = c.terrain_a;
    spec.plane_rows = c.rows;
    spec.cell_x = c.cell_x;
    spec.cell_y = c.cell_y;
    spec.fine_x = c.fine_x;
    spec.fine_y = c.fine_y;
    spec.scroll_x = c.scroll_x;
    spec.scroll_y = c.scroll_y;
    spec.plane_turns = c.turns;
    spec.seed = uint32_t(100 + n);
    Kd2Battle b(spec);
    capture(b);
    ASSERT_EQ(s.ready, 1) << "case " << n;
    EXPECT_EQ(s.frame_reasons, 0u) << "case " << n;
    EXPECT_EQ(s.world_is_a, c.terrain_a ? 1 : 0);
    EXPECT_EQ(s.plane_w, 512);
    EXPECT_EQ(s.plane_h, 8 * c.rows);
    EXPECT_EQ(s.model_x, b.model_x);
    // Horizontal scroll moves the plane to the right, so the plane column at the screen's left
    // edge is the negated scroll value. Vertical scroll counts the other way and keeps its sign.
    EXPECT_EQ(s.disp_x, -b.hs);
    EXPECT_EQ(s.disp_y, b.vs);
    std::string where;
    int nonzero = 0;
    // Guards against an empty comparison: if the plane were blank and the prediction were too,
    // zero mismatches would prove nothing.
    for (int x = 0; x < 320; ++x) nonzero += b.terrain(b.capture(100), x) != 0;
    EXPECT_GT(nonzero, 100) << "case " << n << ": the plane shows terrain";
    EXPECT_EQ(mismatches(b, &where), 0) << "case " << n << " first at " << where;
    ++n;
  }
}

TEST_F(Kd2Capture, LineZeroOfABattleRowCaptures) {
  Kd2Battle b({});
  b.install_ram();
  GvdpCapturedRow row = b.capture(0);
  std::vector<uint32_t> native(320, 0xFF101010u), out(398);
  // The callback returns the native pixels through its context pointer. The lambda captures
  // nothing, so it can be passed as a plain function pointer.
  kd2_video.scanline(b.vdp.vdp, 0, 320, out.data(), 398, [](void* c) { return static_cast<const uint32_t*>(c); },
                     native.data(), &row);
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.frame_reasons & kd2v::REASON_NOT_WORLD, 0u) << "captured and composed as a battle row";
  EXPECT_EQ(s.camera.cell_x, 10);
  EXPECT_EQ(kd2v::ram[0x2C08], 5) << "the RAM copy";
}

TEST_F(Kd2Capture, CaptureRefusals) {
  Kd2Battle b({});
  struct Case {
    const char* name;
    // Applied to the fixture before capture() installs its RAM, so changes to RAM bytes as well as
    // to registers reach the module.
    std::function<void(Kd2Battle&)> change;
  } cases[] = {
      {"camera pointer", [](Kd2Battle& f) { f.ram[0x2A56] = 0xFE; }},
      {"planes both at $C000", [](Kd2Battle& f) { f.vdp.reg(4, 0x06); }},
      {"plane A at $8000", [](Kd2Battle& f) { f.vdp.reg(2, 0x20); }},
      {"plane B at $A000", [](Kd2Battle& f) { f.vdp.reg(4, 0x05); }},
      {"unknown HUD words", [](Kd2Battle& f) { f.ram[0x2A5B] = 0x37; }},
  };
  for (const Case& c : cases) {
    Kd2Battle f({});
    c.change(f);
    // Stale offsets and a ready flag are planted so that the checks below prove a refusal clears
    // them, not merely that they were never set.
    s.off_x = s.off_y = 5;
    s.ready = 1;
    capture(f);
    EXPECT_EQ(s.ready, 0) << c.name;
    EXPECT_EQ(s.frame_reasons, kd2v::REASON_CAMERA) << c.name;
    EXPECT_EQ(s.off_x, 0) << c.name;
    EXPECT_EQ(s.off_y, 0) << c.name;
  }
  // The mend: the scroll table at (register 13 & $3F) x $400.
  Kd2Battle high({});
  // Sets the two register bits above the $3F mask. The displacement must still equal the fixture's
  // scroll, so the table is found at the same address.
  high.vdp.reg(13, uint8_t(high.vdp.vdp->regs[13] | 0xC0));
  capture(high);
  ASSERT_EQ(s.ready, 1);
  EXPECT_EQ(s.disp_x, -high.hs);
  // An invalid plane size code: ready, nothing learned or wrapped.
  Kd2Battle odd({});
  // Size code 2 is the one for which plane_size returns 0.
  odd.vdp.reg(16, 0x02);
  capture(odd);
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.plane_w, 0);
}

// Follows a correction through its whole life: the search finds it from one captured row and
// leaves it pending, the next capture turns it into offsets, and later captures keep it.
TEST_F(Kd2Capture, HealingFindsTheMovedPlaneAndTheNextCaptureAppliesIt) {
  Kd2BattleSpec spec;
  spec.shift_x = 8;
  spec.shift_y = -4;
  Kd2Battle b(spec);
  capture(b);
  ASSERT_EQ(s.ready, 1);
  EXPECT_GT(mismatches(b, nullptr, 100, 1), 0) << "the plane is moved";
  const GvdpCapturedRow row = b.capture(100);
  // The result tells how many trial offsets agree with the row. 1 means a single answer, and that
  // is what allows a heal to be scheduled.
  EXPECT_EQ(kd2v::heal_search(100, &row), 1);
  EXPECT_EQ(s.heal_pending, 1);
  EXPECT_EQ(s.heal_dx, 8);
  EXPECT_EQ(s.heal_dy, -4);
  EXPECT_EQ(s.off_x, 0) << "offsets restored";
  capture(b);
  EXPECT_EQ(s.heal_pending, 0);
  EXPECT_EQ(s.have_k, 1);
  EXPECT_EQ(s.off_x, 8);
  EXPECT_EQ(s.off_y, -4);
  std::string where;
  EXPECT_EQ(mismatches(b, &where), 0) << where;
  // The correction carries to the next capture through kx, ky.
  capture(b);
  EXPECT_EQ(s.off_x, 8);
  EXPECT_EQ(s.off_y, -4);
}

TEST_F(Kd2Capture, HealingThroughAMismatchRejectsAndSchedulesOnce) {
  Kd2BattleSpec spec;
  spec.shift_x = -12;
  spec.shift_y = 8;
  Kd2Battle b(spec);
  capture(b);
  const GvdpCapturedRow row = b.capture(60);
  s.rejected = 0;
  // The expected and native bytes, 1 and 2, are invented. The correction comes from comparing the
  // captured row, so it still finds the fixture's real shift.
  kd2v::terrain_mismatch(60, 0, 1, 2, 35, &row);
  EXPECT_EQ(s.rejected, 1);
  EXPECT_EQ(s.frame_reasons & kd2v::REASON_TERRAIN, kd2v::REASON_TERRAIN);
  EXPECT_EQ(s.heal_pending, 1);
  EXPECT_EQ(s.heal_dx, -12);
  EXPECT_EQ(s.heal_dy, 8);
  // 99 is a marker: a second search would overwrite it with -12.
  s.heal_dx = 99;
  kd2v::terrain_mismatch(60, 0, 1, 2, 35, &row);  // already rejected: not examined
  EXPECT_EQ(s.heal_dx, 99);
}

// Repeating terrain fits the row at more than one offset. Choosing one could move the prediction
// to a wrong place, so an ambiguous search schedules nothing.
TEST_F(Kd2Capture, PeriodicTerrainAgreesTwiceAndHealsNothing) {
  Kd2BattleSpec spec;
  spec.periodic = true;
  spec.shift_x = 8;
  Kd2Battle b(spec);
  capture(b);
  const GvdpCapturedRow row = b.capture(90);
  EXPECT_EQ(kd2v::heal_search(90, &row), 2);
  EXPECT_EQ(s.heal_pending, 0);
}

TEST_F(Kd2Capture, HudPriorityPixelsHideTheTerrainInTheSearch) {
  Kd2BattleSpec spec;
  spec.shift_x = 16;
  Kd2Battle b(spec);
  // No terrain at all in the plane, but a solid priority HUD row over line 100.
  constexpr int kHudPattern = 1001;
  // Clears 64 by 32 names of two bytes each. The emptied plane would contradict the predicted
  // terrain wherever it could be seen.
  for (uint32_t at = 0; at < 64 * 32 * 2; ++at) b.vdp.vdp->vram[b.plane_base(true) + at] = 0;
  for (int cx = 0; cx < 64; ++cx) b.hud_name(cx, 100 / 8, tile(kHudPattern, 0, true));
  b.vdp.pattern_solid(kHudPattern, 3);
  capture(b);
  const GvdpCapturedRow row = b.capture(100);
  // Hidden pixels count neither for nor against a trial. All trials agree here and the result is
  // still 2, so 2 stands for more than one and not for an exact number.
  EXPECT_EQ(kd2v::heal_search(100, &row), 2) << "every trial agrees under a solid priority HUD";
}

// A correction survives while the anchor moves by at most 32 on each axis. The axes are judged
// separately: (-20, 20) is kept although the two movements add up to 40.
TEST_F(Kd2Capture, AnAnchorJumpOf33DropsTheCorrection) {
  struct Case {
    int dx, dy, kept;
  } cases[] = {{32, 0, 1}, {33, 0, 0}, {0, 33, 0}, {0, -32, 1}, {-20, 20, 1}};
  for (const Case& c : cases) {
    Kd2Battle b({});
    capture(b);
    // The first capture only supplies the previous anchor. The correction is declared present by
    // hand, so no search is needed.
    s.have_k = 1;
    Kd2BattleSpec moved;
    // The signs differ because anchor x grows with scroll_x while anchor y falls as scroll_y
    // grows.
    moved.scroll_x -= c.dx;  // the anchors move by (-dx, -dy)
    moved.scroll_y += c.dy;
    Kd2Battle m(moved);
    capture(m);
    EXPECT_EQ(s.camera.anchor_x, b.anchor_x - c.dx);
    EXPECT_EQ(s.camera.anchor_y, b.anchor_y - c.dy);
    EXPECT_EQ(s.have_k, c.kept) << c.dx << "," << c.dy;
  }
}

TEST_F(Kd2Capture, OffsetsBeyond64AreNotUsed) {
  Kd2Battle b({});
  capture(b);
  s.have_k = 1;
  // k is the model position less the plane displacement plus the offset, so a capture recovers the
  // offset by subtracting the first two. The fixture does not change, so the next capture sees
  // exactly 70.
  s.kx = s.model_x - s.disp_x + 70;  // candidate x 70
  s.ky = s.model_y - s.disp_y + 10;
  capture(b);
  // x alone is out of range, yet y's acceptable 10 is dropped with it: the pair is used together
  // or not at all.
  EXPECT_EQ(s.off_x, 0);
  EXPECT_EQ(s.off_y, 0);
  // have_k is not set again, so the refused pair did not discard the correction. -64 itself is
  // accepted, which makes the limit inclusive.
  s.kx = s.model_x - s.disp_x - 64;
  s.ky = s.model_y - s.disp_y + 512 + 3;  // wraps to 3 on a 256-row plane
  capture(b);
  EXPECT_EQ(s.off_x, -64);
  EXPECT_EQ(s.off_y, 3);
}

TEST_F(Kd2Capture, MismatchTraceFirstAndEvery25th) {
  setenv("VASK_KD2_VIDEO_TRACE", "1", 1);
  // The variable is set before the reset, matching the order in which SetUp clears it.
  kd2_video_reset();
  s.world_scene = 1;
  Kd2Battle b({});
  capture(b);
  const GvdpCapturedRow row = b.capture(50);
  testing::internal::CaptureStderr();
  for (int n = 0; n < 27; ++n) {
    // Rejection lasts until it is cleared, and a rejected frame ignores further mismatches.
    // Without this line only the first of the 27 calls would count.
    s.rejected = 0;
    s.heal_pending = 1;  // no search
    kd2v::terrain_mismatch(50, 7, 0x41, 0x42, 35, &row);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = err.find("terrain mismatch y=50 x=7 expected=41 native=42"); at != std::string::npos;
       at = err.find("terrain mismatch", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << err;
  // The bytes $41 and $42 were invented, while the row summary compares the real row. The plane is
  // not shifted, so it reports 0 mismatching pixels.
  EXPECT_NE(err.find("[kd2-video]   row y=50 mismatching=0 native_nonzero="), std::string::npos) << err;
  unsetenv("VASK_KD2_VIDEO_TRACE");
}

// The fixture's native frame (rendered) beside the predicted terrain across
// 398- and 768-wide canvases (the world shift of the visor frame at offset
// 0), as PNG: with nothing but terrain on screen, the native picture is the
// terrain's colour where it is opaque and the backdrop elsewhere.
TEST_F(Kd2Capture, ArtefactsNativeFrameAndPredictedTerrain) {
  Kd2Battle b({});
  capture(b);
  const Kd2WorldContext ctx = kd2v::world_context();
  const GenesisVdp* v = b.vdp.vdp;
  // The mask keeps palette and colour, the 64 colour entries, and drops the priority and opaque
  // flags. That lets a terrain byte, a rendered pixel and register 7 all be passed in directly.
  auto colour = [v](uint32_t index) {
    return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(v->cram[index & 0x3F])];
  };
  for (int width : {398, 768}) {
    Kd2VisorFrame frame = {};
    ASSERT_EQ(kd2_visor_layout(width, 0, &frame), 1);
    const int shift = frame.world_shift;
    // The native picture takes columns 0 to 319, then come 8 columns left black, and the
    // prediction starts at column 328. For a width of 398 the image is 726 pixels wide.
    const int w = 320 + 8 + width;
    std::vector<uint32_t> px(size_t(w) * 224, 0xFF000000u);
    for (int y = 0; y < 224; ++y) {
      const std::vector<uint8_t> native = b.vdp.render(y);
      ASSERT_GE(native.size(), 320u);
      for (int x = 0; x < 320; ++x) px[size_t(y) * w + x] = colour(native[size_t(x)]);
      for (int x = 0; x < width; ++x) {
        // Canvas column x is native column x - shift, so terrain is also predicted for negative
        // columns and for those past 319, where the native frame has nothing to compare with.
        const uint8_t p = kd2v::terrain_pixel(&ctx, x - shift, y);
        px[size_t(y) * w + 328 + x] = colour(p & 0x40 ? p : v->regs[7]);
      }
    }
    const std::string path = std::string(VASK_KD2_TEST_DIR) + "/kd2_terrain_" + std::to_string(width) + ".png";
    ASSERT_EQ(png_write_argb(path.c_str(), px.data(), w, 224, w), 0);
    // Probes: the predicted canvas holds the native picture at the world shift.
    int differing = 0;
    // Samples every third line and fifth column, 75 * 64 = 4800 points for each width, reading
    // back from the finished picture so that the shift and colour lookup are checked too.
    for (int y = 0; y < 224; y += 3)
      for (int x = 0; x < 320; x += 5) differing += px[size_t(y) * w + 328 + x + shift] != px[size_t(y) * w + x];
    EXPECT_EQ(differing, 0) << width;
  }
}

}  // namespace
