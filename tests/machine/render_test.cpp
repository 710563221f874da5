// Scanline renderer: pixel probes at hand-computed positions on small fixtures
// (planes, flips, scroll modes, window, priority, shadow/highlight, interlace
// mode 2, widescreen rows, display off, plane-B diagnostic), capture and
// compose, and the host hooks' empty state and setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

// First row position holding `index`, or -1.
int find(const std::vector<uint8_t>& row, uint8_t index) {
  // Scans from the left, so if a plane wrap shows a colour twice, the leftmost copy is reported.
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i] == index) return (int)i;
  return -1;
}

// ---- planes ---------------------------------------------------------------------

TEST(RenderPlanes, PixelsFlipsPalettesAndBackdrop) {
  RenderFixture f;
  f.reg(7, 0x25);
  // The top nibble is the leftmost pixel, so pixel n has colour n + 1 and a mirrored or shifted
  // read gives a different number.
  f.pattern_fill(1, 0x12345678);
  // Row y is solid colour y + 1, so the colour found tells which pattern row was read: 1 for row
  // 0, 8 for row 7.
  for (int y = 0; y < 8; ++y) f.pattern_row(2, y, 0x11111111u * (uint32_t)(y + 1));
  f.pattern_fill(3, 0x10000001);
  f.name(Plane::B, 2, 0, tile(1, 1));                    // x 16-23
  f.name(Plane::B, 3, 0, tile(1, 2, false, true));       // x 24-31, mirrored
  f.name(Plane::A, 5, 0, tile(2, 0, false, false, true));  // x 40-47, upside down
  f.name(Plane::A, 6, 0, tile(2));                       // x 48-55
  // Pattern 3 is opaque only in its first and last pixels. Positions 16 and 23 therefore show
  // plane A, and 17 to 22 show plane B through it.
  f.name(Plane::A, 2, 0, tile(3, 3));                    // over plane B's first tile
  auto row0 = f.render(0);
  ASSERT_EQ(row0.size(), 320u);
  EXPECT_EQ(row0[0], 0x25) << "backdrop";
  EXPECT_EQ(row0[16], 48 + 1) << "plane A's opaque pixel over plane B";
  EXPECT_EQ(row0[17], 16 + 2) << "plane B through plane A's transparent pixel";
  EXPECT_EQ(row0[22], 16 + 7);
  EXPECT_EQ(row0[23], 48 + 1);
  EXPECT_EQ(row0[24], 32 + 8) << "horizontal flip reverses the pixels";
  EXPECT_EQ(row0[31], 32 + 1);
  EXPECT_EQ(row0[40], 8) << "vertical flip: row 0 shows pattern row 7";
  EXPECT_EQ(row0[48], 1);
  auto row7 = f.render(7);
  EXPECT_EQ(row7[40], 1);
  EXPECT_EQ(row7[48], 8);
  // Output row 8 falls in cell row 1, where no name was written, so pattern 0 leaves the backdrop
  // visible.
  EXPECT_EQ(f.render(8)[48], 0x25) << "the next cell row is empty";
}

TEST(RenderPlanes, H32RowAndPlaneSizes) {
  RenderFixture f;
  f.reg(12, 0x00);
  f.pattern_solid(1, 4);
  // The size register holds the width code in its low bits and the height code from bit 4, so 0x22
  // below sets code 2 in both directions and 0x03 changes the width alone.
  f.reg(16, 0x00);  // 32 x 32 cells: plane wraps every 256 pixels
  f.name(Plane::A, 0, 0, tile(1));
  f.hscroll(0, 300, 0);  // 300 & 255 = 44
  auto row = f.render(0);
  ASSERT_EQ(row.size(), 256u);
  EXPECT_EQ(gvdp_active_width(f.vdp), 256);
  EXPECT_EQ(find(row, 4), 44);
  f.reg(16, 0x22);  // code 2 is 32 cells as well, both ways
  EXPECT_EQ(f.render(0), row);
  EXPECT_EQ(f.render(256), row) << "the plane wraps every 256 lines";
  f.reg(16, 0x03);  // 128 cells wide: 300 is on screen, not wrapped
  std::memset(f.vdp->vram + RenderFixture::kPlaneA, 0, 0x2000);
  f.name(Plane::A, 0, 0, tile(1));
  // A 128-cell plane repeats every 1024 pixels, so a scroll of 300 puts the tile past the right
  // edge of the 256-pixel row. Scroll 200 below brings it back into view.
  EXPECT_EQ(find(f.render(0), 4), -1);
  f.hscroll(0, 200, 0);
  EXPECT_EQ(find(f.render(0), 4), 200);
}

// ---- scroll ----------------------------------------------------------------------

struct HscrollCase {
  const char* name;
  uint8_t reg11;
  int row;
  // Screen x where each plane's cell column 0 starts, which equals the scroll value in effect on
  // that row.
  int expect_a, expect_b;
};

TEST(RenderScroll, HorizontalModes) {
  const HscrollCase cases[] = {
      {"whole screen", 0, 13, 3, 100},
      {"per 8 lines", 2, 13, 20, 120},
      {"per 8 lines, first band", 2, 7, 3, 100},
      {"per line", 3, 13, 40, 140},
      {"mode 1 acts per line", 1, 13, 40, 140},
  };
  for (const auto& c : cases) {
    RenderFixture f;
    f.pattern_solid(1, 5);
    f.pattern_solid(2, 6);
    // Both planes get their marker tile in all 32 cell rows, so the result does not depend on
    // which row a case renders.
    for (int cy = 0; cy < 32; ++cy) {
      f.name(Plane::A, 0, cy, tile(1));
      f.name(Plane::B, 0, cy, tile(2));
    }
    f.hscroll(0, 3, 100);
    f.hscroll(8, 20, 120);
    f.hscroll(13, 40, 140);
    f.reg(11, c.reg11);
    auto row = f.render(c.row);
    EXPECT_EQ(find(row, 5), c.expect_a) << c.name;
    EXPECT_EQ(find(row, 6), c.expect_b) << c.name;
  }
}

// Screen x shows plane x minus the scroll, modulo the plane width. With scroll -2, screen x 6 is
// plane x 8, the first pixel of an empty cell.
TEST(RenderScroll, NegativeScrollWrapsToThePlaneEnd) {
  RenderFixture f;
  f.pattern_solid(1, 5);
  f.name(Plane::A, 0, 0, tile(1));
  // Palette 1 tells the last cell from cell 0, which has the same pattern in palette 0. The
  // wrapped pixels then read 21 instead of 5.
  f.name(Plane::A, 63, 0, tile(1, 1));
  f.hscroll(0, -2, 0);  // 0x3FE: screen x 0-5 show plane x 2-7
  auto row = f.render(0);
  EXPECT_EQ(row[0], 5);
  EXPECT_EQ(row[5], 5);
  EXPECT_EQ(row[6], 0);
  f.hscroll(0, 4, 0);  // cell 63 (plane x 504-511) lands at screen x -4..3
  row = f.render(0);
  EXPECT_EQ(row[3], 16 + 5);
  EXPECT_EQ(row[4], 5);
  f.word(RenderFixture::kHscroll, 0xFC04);  // only the low 10 bits count
  EXPECT_EQ(f.render(0)[4], 5);
}

TEST(RenderScroll, VerticalWholeAndPerColumn) {
  RenderFixture f;
  f.pattern_solid(1, 5);
  f.pattern_solid(2, 6);
  for (int cx = 0; cx < 64; ++cx) {
    f.name(Plane::A, cx, 1, tile(1));
    f.name(Plane::B, cx, 2, tile(2));
  }
  EXPECT_EQ(f.render(0)[0], 0);
  f.vsram(0, 8);
  // Entry 1 scrolls plane B. Both planes are now opaque on row 0 at low priority, so plane A's
  // colour 5 is what shows.
  f.vsram(1, 16);
  auto row = f.render(0);
  EXPECT_EQ(row[0], 5);
  EXPECT_EQ(row[319], 5);
  f.vsram(0, 0x400 | 8);  // only 10 bits count outside interlace mode 2
  EXPECT_EQ(f.render(0)[0], 5);
  // The sum 264 wraps to 264 & 255 = 8, the same line as before.
  f.vsram(0, 256 + 8);    // the 32-cell plane wraps every 256 lines
  EXPECT_EQ(f.render(0)[0], 5);

  // Per 16-pixel column: column 1 scrolls plane A by 8, column 3 plane B by 16.
  f.reg(11, 0x04);
  // H40 has 20 columns of 16 pixels with two entries each, plane A's before plane B's. All 40 are
  // cleared so that the whole-screen values set above do not leak into columns 0 and 1.
  for (int i = 0; i < 40; ++i) f.vsram(i, 0);
  f.vsram(2, 8);
  // Entry 7 is 2 * 3 + 1, plane B in column 3, which covers x 48-63.
  f.vsram(7, 16);
  row = f.render(0);
  EXPECT_EQ(row[15], 0);
  EXPECT_EQ(row[16], 5);
  EXPECT_EQ(row[31], 5);
  EXPECT_EQ(row[32], 0);
  EXPECT_EQ(row[47], 0);
  EXPECT_EQ(row[48], 6);
  EXPECT_EQ(row[63], 6);
  EXPECT_EQ(row[64], 0);
}

// ---- window ------------------------------------------------------------------------

struct WindowCase {
  const char* name;
  // The low five bits give the edge, in 16-pixel steps in register 17 and 8-line steps in register
  // 18. Bit 7 puts the window right of or below the edge instead of left of or above it. So 0x83
  // means x >= 3 * 16 = 48.
  uint8_t reg17, reg18;
  int row;
  int first_window, end_window;  // window positions [first, end)
};

TEST(RenderWindow, Edges) {
  const WindowCase cases[] = {
      {"off", 0x00, 0x00, 100, 0, 0},
      {"above line 16, row 15", 0x00, 0x02, 15, 0, 320},
      {"above line 16, row 16", 0x00, 0x02, 16, 0, 0},
      {"below line 16, row 15", 0x00, 0x82, 15, 0, 0},
      {"below line 16, row 16", 0x00, 0x82, 16, 0, 320},
      {"left of x 48", 0x03, 0x00, 100, 0, 48},
      {"right of x 48", 0x83, 0x00, 100, 48, 320},
      {"right of x 0: whole row", 0x80, 0x00, 100, 0, 320},
      {"vertical wins over horizontal", 0x03, 0x02, 8, 0, 320},
  };
  for (const auto& c : cases) {
    RenderFixture f;
    f.pattern_solid(1, 4);
    f.pattern_solid(2, 9);
    // Plane A and the window are filled with different solid colours, so each position names its
    // source and an edge that is off by one column fails.
    f.fill_plane(Plane::A, tile(1));
    f.fill_plane(Plane::Window, tile(2));
    f.reg(17, c.reg17);
    f.reg(18, c.reg18);
    auto row = f.render(c.row);
    for (int x = 0; x < 320; ++x) {
      bool win = x >= c.first_window && x < c.end_window;
      ASSERT_EQ(row[x], win ? 9 : 4) << c.name << " at x " << x;
    }
  }
}

TEST(RenderWindow, UnscrolledOwnWidthAndPlaneBStillDrawn) {
  RenderFixture f;
  // The first pixel differs from the other seven, so any horizontal shift of the window would
  // change position 0 from 9 to 10.
  f.pattern_fill(1, 0x9AAAAAAA);
  f.pattern_solid(2, 3);
  f.name(Plane::Window, 0, 0, tile(1, 0, true));
  // Plane B is high priority everywhere, yet the window wins at position 0 because a high plane A
  // or window pixel ranks above a high plane B pixel.
  f.fill_plane(Plane::B, tile(2, 0, true));
  f.reg(18, 0x01);
  // These scroll values belong to plane A. If the window used them, its only tile would move away
  // from position 0.
  f.hscroll(0, 5, 0);
  f.vsram(0, 3);
  auto row = f.render(0);
  EXPECT_EQ(row[0], 9) << "the window ignores scrolling";
  EXPECT_EQ(row[1], 10);
  EXPECT_EQ(row[8], 3) << "plane B (high) where the window is transparent";
  f.reg(12, 0x00);  // H32: 32-cell window rows, base bit 10 kept
  f.reg(3, (RenderFixture::kWindow >> 10) | 1);
  std::memset(f.vdp->vram + RenderFixture::kWindow, 0, 0x1000);
  // A 32-cell row is 64 bytes long, so cell 31 is the last of row 0 and starts at x 31 * 8 = 248.
  // The extra 0x400 is the base bit that H32 honours.
  f.word(RenderFixture::kWindow + 0x400 + 31 * 2, tile(1, 0, true));
  EXPECT_EQ(f.render(0)[248], 9);
  f.reg(12, 0x81);  // H40 clears bit 10 of the base again
  // With bit 10 dropped, the lookup goes back to the cleared map, and the entry at 0x400 now
  // belongs to a later window row. Position 248 is transparent and plane B shows.
  EXPECT_EQ(f.render(0)[248], 3);
}

// ---- priority and shadow/highlight --------------------------------------------

// The order, only opaque pixels counting: sprite high > A high > B high >
// sprite low > A low > B low > backdrop.
TEST(RenderPriority, MergeOrderOverAllCombinations) {
  // Each bit of the counter is one property: opaque and priority for plane A, plane B and the
  // sprite in turn. The skip below removes 16 of the 64 values, which leaves 48 pictures.
  for (int bits = 0; bits < 64; ++bits) {
    bool a_op = bits & 1, a_pri = bits & 2, b_op = bits & 4, b_pri = bits & 8, s_op = bits & 16,
         s_pri = bits & 32;
    if (s_pri && !s_op) continue;  // a drawn sprite pixel is opaque (operators aside)
    RenderFixture f;
    f.reg(7, 7);
    f.pattern_solid(1, 1);
    f.pattern_solid(2, 2);
    f.pattern_solid(3, 3);
    // A transparent layer uses pattern 0 but keeps its priority bit, so the test also catches a
    // merge that lets priority alone win.
    f.name(Plane::A, 0, 0, tile(a_op ? 1 : 0, 0, a_pri));
    f.name(Plane::B, 0, 0, tile(b_op ? 2 : 0, 0, b_pri));
    if (s_op) f.sprite(0, 0, 0, 1, 1, 0, tile(3, 1, s_pri));
    // Sprite colour 19 is palette 1 colour 3 (16 + 3). The planes use palette 0 and the backdrop
    // is 7, so the four sources cannot be confused.
    int expect = s_op && s_pri ? 19 : a_op && a_pri ? 1 : b_op && b_pri ? 2 : s_op ? 19
               : a_op ? 1 : b_op ? 2 : 7;
    EXPECT_EQ(f.render(0)[0], expect) << "combination " << bits;
  }
}

enum Layer { N, L, H, T };  // none, opaque low, opaque high, transparent high tile
// LOW14 is colour 14 outside palette 3, so it is an ordinary pixel. The SHADOW and LIGHT sprites
// are palette 3 colours 15 and 14, which act as operators and draw no colour of their own.
enum Spr { NONE, LOW, HIGH, LOW14, SHADOW_LOW, SHADOW_HIGH, LIGHT_LOW, LIGHT_HIGH };

struct ShCase {
  Layer a, b;
  Spr sprite;
  // The palette index plus 64 when shadowed or plus 128 when highlighted. Highlighted plane B
  // colour 2 is therefore 130.
  int expect;
  const char* why;
};

TEST(RenderShadowHighlight, TruthTable) {
  // A = colour 1, B = colour 2, backdrop 7, sprite colour 19, colour-14 sprite 46.
  const ShCase cases[] = {
      {N, N, NONE, 7 + 64, "backdrop shadowed"},
      {L, N, NONE, 1 + 64, "low plane shadowed"},
      {H, N, NONE, 1, "high plane normal"},
      {T, L, NONE, 2, "a transparent high tile keeps the position normal"},
      {N, H, NONE, 2, "high plane B normal"},
      {N, N, LOW, 19 + 64, "low sprite over low planes shadowed"},
      {N, N, LOW14, 46, "low sprite colour 14 stays normal"},
      {L, N, HIGH, 19, "high sprite normal"},
      {H, N, LOW, 1, "high plane over low sprite, normal"},
      {T, N, LOW, 19, "low sprite with a plane priority bit set, normal"},
      {L, N, SHADOW_LOW, 1 + 64, "shadow operator"},
      {N, N, SHADOW_LOW, 7 + 64, "shadow operator over the backdrop"},
      {H, N, SHADOW_LOW, 1, "low shadow operator under a high plane"},
      {H, N, SHADOW_HIGH, 1 + 64, "high shadow operator shadows a high plane"},
      {L, N, LIGHT_LOW, 1, "highlight operator cancels the shadow"},
      {N, N, LIGHT_LOW, 7, "highlight operator over the backdrop"},
      {T, L, LIGHT_LOW, 2 + 128, "highlight operator with a plane priority bit"},
      {H, N, LIGHT_HIGH, 1 + 128, "high highlight operator over a high plane"},
      {L, N, LIGHT_HIGH, 1, "high highlight operator without plane priority"},
      {H, N, LIGHT_LOW, 1, "low highlight operator under a high plane"},
  };
  for (const auto& c : cases) {
    RenderFixture f;
    // Bit 3 turns on shadow/highlight. The other bits set here are those of 0x81, the H40 value
    // used elsewhere in these tests.
    f.reg(12, 0x89);
    f.reg(7, 7);
    f.pattern_solid(1, 1);
    f.pattern_solid(2, 2);
    f.pattern_solid(3, 3);
    f.pattern_solid(4, 14);
    f.pattern_solid(5, 15);
    // T differs from N only in its priority bit: both are fully transparent, but T alone can keep
    // a position out of shadow.
    auto layer = [](Layer l, int pattern) {
      return l == N ? tile(0) : l == L ? tile(pattern) : l == H ? tile(pattern, 0, true) : tile(0, 0, true);
    };
    f.name(Plane::A, 0, 0, layer(c.a, 1));
    f.name(Plane::B, 0, 0, layer(c.b, 2));
    switch (c.sprite) {
      case NONE: break;
      case LOW: f.sprite(0, 0, 0, 1, 1, 0, tile(3, 1)); break;
      case HIGH: f.sprite(0, 0, 0, 1, 1, 0, tile(3, 1, true)); break;
      case LOW14: f.sprite(0, 0, 0, 1, 1, 0, tile(4, 2)); break;
      case SHADOW_LOW: f.sprite(0, 0, 0, 1, 1, 0, tile(5, 3)); break;
      case SHADOW_HIGH: f.sprite(0, 0, 0, 1, 1, 0, tile(5, 3, true)); break;
      case LIGHT_LOW: f.sprite(0, 0, 0, 1, 1, 0, tile(4, 3)); break;
      case LIGHT_HIGH: f.sprite(0, 0, 0, 1, 1, 0, tile(4, 3, true)); break;
    }
    auto row = f.render(0);
    EXPECT_EQ(row[0], c.expect) << c.why;
    // The same at the row's unbatched tail: 3 extra columns make the row 326
    // wide, so screen x 318 is position 321, past the last 8-position step.
    gvdp_set_ws_extra(3);
    // Cell 39 covers screen x 312-319, which takes in the probed x 318.
    f.name(Plane::A, 39, 0, layer(c.a, 1));
    f.name(Plane::B, 39, 0, layer(c.b, 2));
    // Overwrites sprite 0's x word so that the sprite follows the tiles to x 312. In the cases
    // without a sprite the entry's y stays 0, which is far above the row, so the write shows
    // nothing.
    f.word(RenderFixture::kSprites + 6, 128 + 312);
    f.name(Plane::A, 0, 0, tile(0));
    f.name(Plane::B, 0, 0, tile(0));
    row = f.render(0);
    ASSERT_EQ(row.size(), 326u);
    EXPECT_EQ(row[321], c.expect) << c.why << " (tail)";
  }
}

TEST(RenderShadowHighlight, OffLeavesColoursAndOperatorsPlain) {
  // Shadow/highlight is not switched on here, so the same sprite that acts as a shadow operator in
  // the truth table must show as 3 * 16 + 15 = 63.
  RenderFixture f;
  f.pattern_solid(5, 15);
  f.sprite(0, 0, 0, 1, 1, 0, tile(5, 3));
  auto row = f.render(0);
  EXPECT_EQ(row[0], 63) << "palette 3 colour 15 is a colour without shadow/highlight";
  EXPECT_EQ(row[8], 0);
}

// ---- display off, interlace, widescreen, diagnostic ----------------------------

TEST(RenderRows, DisplayOffIsBackdropWithBarsAndNoSpritePass) {
  RenderFixture f;
  f.reg(7, 9);
  f.pattern_solid(1, 4);
  f.fill_plane(Plane::A, tile(1));
  f.sprite(0, 0, 0, 1, 1, 1, tile(1));
  f.sprite(1, 0, 0, 1, 1, 0, tile(1));  // would collide
  // Clears bit 6 of register 1, the display enable. The 0x44 written later sets it again.
  f.reg(1, 0x04);
  gvdp_set_ws_canvas(400);
  gvdp_set_ws_bar_black(1);
  auto row = f.render(0);
  ASSERT_EQ(row.size(), 400u);
  // A 400-wide canvas around the 320-wide screen leaves 40 positions on each side. Black bars use
  // index 192, while the blanked screen still shows backdrop 9.
  for (int x = 0; x < 400; ++x) ASSERT_EQ(row[x], (x < 40 || x >= 360) ? 192 : 9) << x;
  EXPECT_EQ(f.vdp->sprite_collision, 0);
  gvdp_evaluate_scanline(f.vdp, 0);
  EXPECT_EQ(f.vdp->sprite_collision, 0);
  // Turning the display on with the same sprites must raise the flag. That proves the earlier
  // zeros came from a skipped sprite pass and not from sprites that miss each other.
  f.reg(1, 0x44);
  f.render(0);
  EXPECT_EQ(f.vdp->sprite_collision, 1);
}

TEST(RenderRows, InterlaceMode2) {
  RenderFixture f;
  // Bits 1 and 2 together select interlace mode 2, where a cell has 16 rows and a pattern takes 64
  // bytes.
  f.reg(12, 0x07);
  ASSERT_EQ(f.pattern_bytes(), 64);
  // The modulo keeps the colour within 1-15, because 16 would not fit a nibble. Row 5 is colour 6,
  // and row 15 starts again at 1.
  for (int y = 0; y < 16; ++y) f.pattern_row(1, y, 0x11111111u * (uint32_t)(y % 15 + 1));
  f.name(Plane::A, 0, 0, tile(1));
  f.name(Plane::A, 1, 0, tile(1, 0, false, false, true));
  EXPECT_EQ(f.render(5)[0], 6) << "output row 5 is pattern row 5 of a 16-row cell";
  EXPECT_EQ(f.render(15)[0], 1);
  EXPECT_EQ(f.render(0)[8], 1) << "vertical flip over 16 rows";
  EXPECT_EQ(f.render(16)[0], 0);
  f.vsram(0, 3);
  // Vertical scroll counts output rows in this mode: row 5 + 3 reads pattern row 8, which is
  // colour 9.
  EXPECT_EQ(f.render(5)[0], 9);
  f.vsram(0, 0);

  // Rows 2y and 2y + 1 share line y's horizontal scroll entry.
  f.reg(11, 0x03);
  f.hscroll(5, 16, 0);
  EXPECT_EQ(f.render(10)[16], 11);
  EXPECT_EQ(f.render(11)[16], 12);
  EXPECT_EQ(f.render(12)[16], 0);
  f.reg(11, 0);

  // ... and line y's window decision: edge 8 lines = output rows 0-15.
  f.pattern_solid(2, 9);
  f.fill_plane(Plane::Window, tile(2));
  f.reg(18, 0x01);
  EXPECT_EQ(f.render(15)[100], 9);
  EXPECT_EQ(f.render(16)[100], 0);
  f.reg(18, 0);

  // Sprites: top = y - 256 in output rows, 16-row cells, 64-byte patterns.
  f.pattern_solid(3, 7);
  // The sprite starts at output row 10 and is one cell, 16 rows, high. It covers rows 10 to 25, so
  // the probes sit on both sides of each edge.
  f.sprite(0, 100, 10, 1, 1, 0, tile(3));
  EXPECT_EQ(f.render(9)[100], 0);
  EXPECT_EQ(f.render(10)[100], 7);
  EXPECT_EQ(f.render(25)[100], 7);
  EXPECT_EQ(f.render(26)[100], 0);
}

TEST(RenderRows, WidescreenColumnsAndBars) {
  RenderFixture f;
  f.reg(7, 11);
  f.pattern_solid(1, 5);
  f.pattern_solid(2, 6);
  f.name(Plane::B, 63, 0, tile(1));  // plane x 504..511 = screen x -8..-1
  f.name(Plane::B, 40, 0, tile(2));  // plane x 320..327
  gvdp_set_ws_extra(40);
  EXPECT_EQ(gvdp_active_width(f.vdp), 400);
  auto row = f.render(0);
  ASSERT_EQ(row.size(), 400u) << "E = 40: 400 positions, no bars";
  EXPECT_EQ(row[0], 11);
  // Screen x 0 sits at position 40, so x -8 lands at 32 and x 320 at 360.
  EXPECT_EQ(find(row, 5), 32);
  EXPECT_EQ(find(row, 6), 360);

  // Per-column vertical scroll: the left columns use column 0's pair, the
  // right ones the last column's pair.
  f.reg(11, 0x04);
  // With plane A's cell rows 1 and 2 in different colours, the colour at a position tells its
  // column's scroll: 5 for a scroll of 8, 6 for 16, and the backdrop 11 for none.
  for (int cx = 0; cx < 64; ++cx) {
    f.name(Plane::A, cx, 1, tile(1));
    f.name(Plane::A, cx, 2, tile(2));
  }
  f.vsram(0, 8);
  // Entry 38 is plane A's value for column 19, the last of the 20 columns on an H40 screen.
  f.vsram(38, 16);
  row = f.render(0);
  EXPECT_EQ(row[0], 5);
  EXPECT_EQ(row[39], 5);
  EXPECT_EQ(row[40], 5) << "screen column 0";
  EXPECT_EQ(row[56], 11) << "screen column 1, unscrolled";
  EXPECT_EQ(row[359], 6) << "screen column 19";
  EXPECT_EQ(row[360], 6);
  EXPECT_EQ(row[399], 6);
  f.reg(11, 0);
  f.vsram(0, 0);
  f.vsram(38, 0);

  // The window never covers the extra columns.
  f.pattern_solid(3, 9);
  f.fill_plane(Plane::Window, tile(3));
  f.fill_plane(Plane::A, tile(1));
  // An edge of 31 * 8 = 248 lines puts row 0 inside the window, so the whole screen is window
  // while the extra columns on both sides keep plane A.
  f.reg(18, 0x1F);
  row = f.render(0);
  EXPECT_EQ(row[39], 5);
  EXPECT_EQ(row[40], 9);
  EXPECT_EQ(row[359], 9);
  EXPECT_EQ(row[360], 5);
  f.reg(18, 0);

  struct Geometry { int screen_reg, extra, canvas, width, left, right; };
  // An odd remainder goes to the right bar: 449 - 320 = 129 splits into 64 and 65. An extra of 200
  // is cut to 96 in H40 or 128 in H32, both giving 512. An extra of 10 in H32 makes 276, which a
  // 300 canvas pads with 12 on each side.
  const Geometry geometries[] = {
      {0x81, 0, 448, 448, 64, 64}, {0x81, 0, 449, 449, 64, 65}, {0x81, 200, 0, 512, 0, 0},
      {0x00, 200, 0, 512, 0, 0},   {0x00, 10, 300, 300, 12, 12}, {0x81, -5, 0, 320, 0, 0},
      {0x81, 0, 9999, 512, 96, 96},
  };
  for (const auto& g : geometries) {
    for (int black = 0; black < 2; ++black) {
      f.reg(12, (uint8_t)g.screen_reg);
      gvdp_set_ws_extra(g.extra);
      gvdp_set_ws_canvas(g.canvas);
      // Any nonzero argument is stored as 1, and the setter returns the stored value, so passing 7
      // gives back 1.
      EXPECT_EQ(gvdp_set_ws_bar_black(black * 7), black);
      row = f.render(0);
      ASSERT_EQ((int)row.size(), g.width);
      EXPECT_EQ(gvdp_active_width(f.vdp), g.width);
      uint8_t bar = black ? 192 : 11;
      for (int x = 0; x < g.left; ++x) ASSERT_EQ(row[x], bar) << g.canvas << " left " << x;
      for (int x = g.width - g.right; x < g.width; ++x) ASSERT_EQ(row[x], bar) << g.canvas << " right " << x;
      // Plane A is filled with colour 5, so the first position after the bar must already show it.
      // Cases without a bar are skipped.
      if (g.left) {
        EXPECT_EQ(row[g.left], 5) << "plane A starts right after the bar";
      }
    }
  }
}

TEST(RenderRows, PlaneBDiagnosticMarksTheWrapColumn) {
  RenderFixture f;
  f.reg(7, 7);
  f.reg(16, 0x00);  // 32-cell planes: 256-pixel period
  f.reg(11, 0x03);
  f.hscroll(0, 0, 10);
  f.hscroll(20, 0, 50);  // ignored: the diagnostic keeps the frame's first value
  gvdp_set_bgdiag(1);
  auto row = f.render(20);
  // The marker repeats with the plane period, at 10 and 10 + 256 = 266. It replaces the colour
  // with its shadowed index, 7 + 64 = 71.
  for (int x = 0; x < 320; ++x) ASSERT_EQ(row[x], (x == 10 || x == 266) ? 7 + 64 : 7) << x;
  gvdp_set_ws_extra(8);  // the row origin moves the marker with the screen
  row = f.render(20);
  EXPECT_EQ(row[18], 71);
  EXPECT_EQ(row[274], 71);
  EXPECT_EQ(row[10], 7);
}

// ---- capture and compose ----------------------------------------------------------

TEST(RenderCapture, RefusesBadArgumentsAndKeepsTheRecord) {
  RenderFixture f;
  auto rec = std::make_unique<GvdpCapturedRow>();
  // The fill pattern makes any write by a refused call visible: afterwards the width must still
  // read as four 0xAB bytes.
  std::memset(rec.get(), 0xAB, sizeof *rec);
  EXPECT_EQ(gvdp_capture_presented_scanline(nullptr, 0, rec.get()), 0);
  EXPECT_EQ(gvdp_capture_presented_scanline(f.vdp, 0, nullptr), 0);
  EXPECT_EQ(gvdp_capture_presented_scanline(f.vdp, 480, rec.get()), 0);
  EXPECT_EQ(rec->row_width, 0xABABABABu);
  // Row 479 is the last one accepted, one below the refused 480.
  EXPECT_EQ(gvdp_capture_presented_scanline(f.vdp, 479, rec.get()), 320);
}

TEST(RenderCapture, ComposeRefusesInconsistentHeaders) {
  RenderFixture f;
  auto rec = std::make_unique<GvdpCapturedRow>();
  // The record starts as a good capture, so in each case below the header alone can be the reason
  // for a refusal.
  ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 0, rec.get()), 320);
  struct Bad { uint32_t width, left, active; };
  // In turn: no width, a width above 512, a bar that ends past the row, and two rows where the bar
  // plus the active part is too wide (1 + 320 > 320 and 100 + 320 > 400).
  const Bad bad[] = {{0, 0, 0}, {513, 0, 320}, {320, 321, 0}, {320, 1, 320}, {400, 100, 320}};
  std::vector<uint8_t> out(600, 0x5A);
  for (const auto& b : bad) {
    rec->row_width = b.width;
    rec->left_bar = b.left;
    rec->active_width = b.active;
    EXPECT_EQ(gvdp_compose_captured(rec.get(), out.data()), 0) << b.width << "/" << b.left << "/" << b.active;
  }
  EXPECT_EQ(gvdp_compose_captured(nullptr, out.data()), 0);
  // The header is made consistent again so that the null output pointer is the only thing left to
  // refuse.
  rec->row_width = 320;
  rec->left_bar = 0;
  rec->active_width = 320;
  EXPECT_EQ(gvdp_compose_captured(rec.get(), nullptr), 0);
  // No refused call may write to the output, so all 600 bytes must keep their fill value.
  for (uint8_t v : out) ASSERT_EQ(v, 0x5A);
}

TEST(RenderCapture, RecordHoldsLayersAndSpriteBuffers) {
  RenderFixture f;
  f.reg(12, 0x89);
  f.reg(7, 3);
  // One opaque pixel followed by seven transparent ones puts both kinds of layer byte into a
  // single tile.
  f.pattern_fill(1, 0xA0000000);
  f.pattern_solid(2, 15);
  f.name(Plane::A, 1, 0, tile(1, 2, true));
  f.sprite(0, 20, 0, 1, 1, 1, tile(2, 1, true));
  f.sprite(1, 30, 0, 1, 1, 0, tile(2, 3));  // shadow operator
  // A canvas of 330 leaves bars of 5, so screen x appears at record position x + 5: the tile at x
  // 8 is at 13 and the sprites at 20 and 30 are at 25 and 35.
  gvdp_set_ws_canvas(330);
  auto rec = std::make_unique<GvdpCapturedRow>();
  ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 0, rec.get()), 330);
  EXPECT_EQ(rec->row_width, 330u);
  EXPECT_EQ(rec->left_bar, 5u);
  EXPECT_EQ(rec->active_width, 320u);
  EXPECT_EQ(rec->backdrop, 3);
  EXPECT_EQ(rec->bar_color, 3);
  EXPECT_EQ(rec->display_enabled, 1);
  EXPECT_EQ(rec->shadow_highlight, 1);
  // The mask is the plane width in pixels less one: 64 * 8 - 1.
  EXPECT_EQ(rec->plane_mask, 511u);
  EXPECT_EQ(rec->plane_a[5 + 8], 0x80 | 0x40 | 2 << 4 | 10);
  EXPECT_EQ(rec->plane_a[5 + 9], 0x80) << "a transparent pixel keeps its tile's priority";
  EXPECT_EQ(rec->plane_a[0], 0) << "bars hold no layer pixels";
  EXPECT_EQ(rec->sprite_color[25], 16 + 15);
  EXPECT_EQ(rec->sprite_opaque[25], 1);
  EXPECT_EQ(rec->sprite_priority[25], 1);
  // Owners are stored one higher than the sprite's table entry here, so sprite 0 reads as 1.
  EXPECT_EQ(rec->sprite_owner[25], 1);
  EXPECT_EQ(rec->shadow_ops[35], 1);
  EXPECT_EQ(rec->sprite_opaque[35], 0);
  // The operator owns its position without being opaque, so its colour never enters the priority
  // merge but it still blocks later sprites.
  EXPECT_EQ(rec->sprite_owner[35], 2);
  EXPECT_EQ(rec->host_lines, 0);
  EXPECT_EQ(rec->host_colors[0], 0xFF000000u);
  // Both buffers start as zeros and are compared whole, so the 182 bytes past the 330-wide row
  // must agree too.
  std::vector<uint8_t> composed(512), rendered(512);
  ASSERT_EQ(gvdp_compose_captured(rec.get(), composed.data()), 330);
  ASSERT_EQ(gvdp_render_scanline(f.vdp, 0, rendered.data()), 330);
  EXPECT_EQ(composed, rendered);
}

TEST(RenderCapture, DisplayOffComposesToBarsAndBackdrop) {
  RenderFixture f;
  f.reg(1, 0x04);
  f.reg(7, 12);
  gvdp_set_ws_canvas(360);
  gvdp_set_ws_bar_black(1);
  auto rec = std::make_unique<GvdpCapturedRow>();
  f.reg(16, 0x03);  // 128-cell planes
  f.hscroll(0, 0, 30);
  ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 3, rec.get()), 360);
  EXPECT_EQ(rec->display_enabled, 0);
  EXPECT_EQ(rec->plane_mask, 1023u) << "the header is whole with the display off";
  // The offset is plane B's scroll of 30 plus the screen's origin, (360 - 320) / 2 = 20.
  EXPECT_EQ(rec->diag_offset, 30u + 20u);
  std::vector<uint8_t> composed(512), rendered(512);
  ASSERT_EQ(gvdp_compose_captured(rec.get(), composed.data()), 360);
  ASSERT_EQ(gvdp_render_scanline(f.vdp, 3, rendered.data()), 360);
  EXPECT_EQ(composed, rendered);
  EXPECT_EQ(composed[0], 192);
  EXPECT_EQ(composed[20], 12);
}

// A record is written whole, whatever it held: capturing a row into a record
// filled with 0x00, into one filled with 0xFF, and into one that held a
// busier, wider row gives the same bytes. Rows of every width (up to the
// widest), with the display off and with host colour lines.
TEST(RenderCapture, EveryByteIsWrittenWhateverTheRecordHeld) {
  struct Case {
    const char* name;
    int canvas;      // widescreen canvas width (0: the screen)
    bool display;
    bool host_lines;
  };
  const Case cases[] = {
      {"screen", 0, true, false},
      {"bars", 330, true, false},
      {"widest", 512, true, false},
      {"display off", 360, false, false},
      {"host lines with bars", 360, true, true},
      {"host lines widest", 512, true, true},
  };
  static uint8_t lines[2048];
  lines[1] = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderFixture f;
    f.reg(12, 0x89);
    f.pattern_fill(1, 0x12345670);
    f.pattern_solid(2, 14);
    f.pattern_fill(3, 0xF0E0D0C0);
    for (int cx = 0; cx < 64; ++cx) {
      f.name(Plane::A, cx, 0, tile(cx % 3 == 0 ? 1 : 0, 0, cx % 2 == 0));
      f.name(Plane::A, cx, 2, tile(1, cx % 4));
      f.name(Plane::B, cx, 0, tile(3, 1, cx % 5 == 0, cx % 2 == 1));
      f.name(Plane::B, cx, 2, tile(1, 2));
    }
    // Row 0 crowded with sprites across the row (colours and operators),
    // row 16 with one sprite.
    for (int n = 0; n < 10; ++n) f.sprite(n, -8 + 36 * n, 0, 2, 1, n + 1, tile(n % 2 ? 2 : 3, 3, n % 3 == 0));
    // Row 16 itself has a single sprite, much less than row 0. Sprite bytes left from the busy row
    // would therefore stand out in the reused record.
    f.sprite(10, 100, 16, 1, 1, 0, tile(1, 1));
    if (!c.display) f.reg(1, 0x04);
    gvdp_set_ws_canvas(c.canvas);
    if (c.host_lines) gvdp_set_ext_tiles(lines);

    auto zeros = std::make_unique<GvdpCapturedRow>();
    auto ones = std::make_unique<GvdpCapturedRow>();
    auto reused = std::make_unique<GvdpCapturedRow>();
    // A byte that the capture leaves alone stays 0x00 in one record and 0xFF in the other, so the
    // comparison catches it wherever it lies, padding included.
    std::memset(zeros.get(), 0x00, sizeof *zeros);
    std::memset(ones.get(), 0xFF, sizeof *ones);
    // The reused record is first filled with the widest row. A capture that wrote only up to its
    // own narrower width would leave this row's data behind it.
    gvdp_set_ws_canvas(512);
    ASSERT_GT(gvdp_capture_presented_scanline(f.vdp, 0, reused.get()), 0);
    gvdp_set_ws_canvas(c.canvas);
    const int w = gvdp_capture_presented_scanline(f.vdp, 16, reused.get());
    ASSERT_GT(w, 0);
    ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 16, zeros.get()), w);
    ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 16, ones.get()), w);
    gvdp_set_ext_tiles(nullptr);
    EXPECT_EQ(std::memcmp(zeros.get(), ones.get(), sizeof *zeros), 0);
    EXPECT_EQ(std::memcmp(zeros.get(), reused.get(), sizeof *zeros), 0);
    EXPECT_EQ(zeros->host_lines, c.host_lines && c.display ? 1 : 0);
  }
}

// ---- host hooks ---------------------------------------------------------------------

class RenderHostHooks : public ::testing::Test {
 protected:
  void TearDown() override {
    // The hook setters take no VDP, so what a test installs is shared by later renders. Clearing
    // here also covers a test that stops early at a failed ASSERT.
    gvdp_set_ext_tiles(nullptr);
    gvdp_set_ext_colors(nullptr, nullptr, 0x100000);
    gvdp_set_sprite_patterns_bank(0, nullptr, 0, nullptr);
    gvdp_set_sprite_patterns_bank(1, nullptr, 0, nullptr);
    // Clearing the sprite callback drops the host palette as well, so the palette needs no reset
    // of its own.
    gvdp_set_host_sprites(nullptr, nullptr);
  }
};

TEST_F(RenderHostHooks, EmptyByDefault) {
  EXPECT_STREQ(gvdp_plane_implementation(), "BATCHED");
  EXPECT_EQ(gvdp_host_palette(), nullptr);
  EXPECT_EQ(gvdp_ext_active(), 0);
  EXPECT_EQ(gvdp_ext_tiles(), nullptr);
  EXPECT_EQ(gvdp_ext_line(5), 0);
  // A starting value of 99 shows that a failed lookup writes 0 to the size instead of leaving it
  // untouched.
  uint32_t bytes = 99;
  EXPECT_EQ(gvdp_sprite_patterns(0xC0, &bytes), nullptr);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(gvdp_host_hooks_set(), 0);
  RenderFixture f;
  auto rec = std::make_unique<GvdpCapturedRow>();
  // The plain capture accepts a row while no hook is set. With a host tile table installed it
  // returns 0, as a later test checks.
  EXPECT_EQ(gvdp_capture_scanline(f.vdp, 0, rec.get()), 320);
}

TEST_F(RenderHostHooks, SettersRefuseBadInput) {
  uint32_t colours[64] = {0xFF112233u, 0xFF445566u};
  EXPECT_EQ(gvdp_set_host_palette(colours, 64), 0);
  EXPECT_EQ(gvdp_host_palette(), nullptr);
  // Two colours are accepted where 64 were refused, and the entries after the given ones read as
  // opaque black.
  EXPECT_EQ(gvdp_set_host_palette(colours, 2), 1);
  ASSERT_NE(gvdp_host_palette(), nullptr);
  EXPECT_EQ(gvdp_host_palette()[1], 0xFF445566u);
  EXPECT_EQ(gvdp_host_palette()[2], 0xFF000000u);
  gvdp_set_host_sprites(nullptr, nullptr);
  EXPECT_EQ(gvdp_host_palette(), nullptr) << "clearing the sprite callback drops the palette";

  static uint8_t bank[64];
  // The refusals are, in turn, a bank other than 0 or 1, an empty bank, a size that is not a
  // multiple of 32 bytes, and 65568 bytes, one 32-byte pattern more than 64 KB.
  EXPECT_EQ(gvdp_set_sprite_patterns_bank(2, bank, 64, nullptr), 0);
  EXPECT_EQ(gvdp_set_sprite_patterns_bank(0, bank, 0, nullptr), 0);
  EXPECT_EQ(gvdp_set_sprite_patterns_bank(0, bank, 48, nullptr), 0);
  EXPECT_EQ(gvdp_set_sprite_patterns_bank(0, bank, 65568, nullptr), 0);
  EXPECT_EQ(gvdp_set_sprite_patterns(bank, 64, nullptr), 1);
  uint32_t bytes = 0;
  // The first argument is a sprite's attribute byte 2: bit 7 selects host patterns and bit 6 the
  // bank, so 0x80 finds bank 0 and 0xC0 bank 1.
  EXPECT_EQ(gvdp_sprite_patterns(0x80, &bytes), bank);
  EXPECT_EQ(bytes, 64u);
  EXPECT_EQ(gvdp_sprite_patterns(0xC0, &bytes), nullptr) << "bank 1 is empty";
  EXPECT_EQ(gvdp_sprite_patterns(0x00, &bytes), nullptr) << "bit 7 clear: VRAM";

  uint16_t top[48] = {}, bottom[48] = {};
  top[16 + 3] = 0x0E00;
  bottom[16 + 3] = 0x000E;
  // The third argument is the first row that uses the bottom colours: row 99 still reads top and
  // row 100 reads bottom.
  gvdp_set_ext_colors(top, bottom, 100);
  EXPECT_EQ(gvdp_ext_color(99, 2, 3), 0x0E00);
  EXPECT_EQ(gvdp_ext_color(100, 2, 3), 0x000E);
  EXPECT_EQ(gvdp_ext_color(0, 0, 3), 0);
  EXPECT_EQ(gvdp_ext_color(0, 4, 3), 0);
  EXPECT_EQ(gvdp_ext_color(0, 1, 16), 0);
  gvdp_set_ext_colors(top, nullptr, 0);
  EXPECT_EQ(gvdp_ext_color(500, 2, 3), 0x0E00) << "a null bottom copies top";
}

TEST_F(RenderHostHooks, HostColourLinesBypassShadowAndRefuseUnpresentedCapture) {
  RenderFixture f;
  f.reg(12, 0x89);
  // Only the first pixel is opaque, so position 0 shows the host colour and position 1 the
  // shadowed backdrop within the same tile.
  f.pattern_fill(1, 0x30000000);
  f.pattern_fill(2, 0x30000000);
  f.name(Plane::A, 0, 0, tile(1));
  f.name(Plane::A, 1, 0, tile(2, 1));  // palette 1: host lines apply to palette 0 only
  static uint8_t lines[2048];
  lines[1] = 2;
  lines[2] = 2;
  gvdp_set_ext_tiles(lines);
  EXPECT_EQ(gvdp_ext_line(1), 2);
  EXPECT_EQ(gvdp_ext_line(0x801), 2) << "pattern numbers are 11 bits";
  auto row = f.render(0);
  EXPECT_EQ(row[0], 193 + 16 + 3) << "host colour, not shadowed";
  EXPECT_EQ(row[1], 0 + 64) << "backdrop still shadowed";
  EXPECT_EQ(row[8], 16 + 3 + 64);

  auto rec = std::make_unique<GvdpCapturedRow>();
  // The plain capture returns 0 for this row because a host table is set, while the presented
  // capture below records the host indices along with their colours.
  EXPECT_EQ(gvdp_capture_scanline(f.vdp, 0, rec.get()), 0);
  uint16_t top[48] = {};
  top[16 + 3] = 0x000E;  // full red
  gvdp_set_ext_colors(top, nullptr, 0x100000);
  ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 0, rec.get()), 320);
  EXPECT_EQ(rec->host_lines, 1);
  EXPECT_EQ(rec->plane_a_host[0], 193 + 16 + 3);
  // The three colour bits of 0x000E are all set and widen to 0xFF in the red byte, below an opaque
  // alpha byte.
  EXPECT_EQ(rec->host_colors[16 + 3], 0xFFFF0000u);
  std::vector<uint8_t> composed(512);
  ASSERT_EQ(gvdp_compose_captured(rec.get(), composed.data()), 320);
  composed.resize(320);
  EXPECT_EQ(composed, row);
}

TEST_F(RenderHostHooks, SpritePatternBanksAndLines) {
  static uint8_t bank[64];
  static uint8_t lines[2] = {0, 0x82};  // pattern 1: line 2, even over a sprite palette
  // Each byte holds two pixels, so 0x55 makes pattern 0 solid colour 5 and 0x66 makes pattern 1
  // solid colour 6.
  std::memset(bank, 0x55, 32);
  std::memset(bank + 32, 0x66, 32);
  ASSERT_EQ(gvdp_set_sprite_patterns(bank, 64, lines), 1);
  EXPECT_EQ(gvdp_sprite_pattern_line(0x80, 1), 0) << "raw values above 3 are no line";
  EXPECT_EQ(gvdp_sprite_palette_line(0x80, 1, 1), 2);
  EXPECT_EQ(gvdp_sprite_palette_line(0x80, 2, 0), 0) << "beyond the bank";
  // The change is seen without calling the setter again, so the renderer keeps the pointer. The
  // array must stay alive for as long as the bank is set.
  lines[1] = 2;
  EXPECT_EQ(gvdp_sprite_pattern_line(0x80, 1), 2);
  EXPECT_EQ(gvdp_sprite_palette_line(0x80, 1, 1), 0) << "a sprite palette needs bit 7";
  EXPECT_EQ(gvdp_sprite_palette_line(0x80, 1, 0), 2);
  lines[1] = 0x82;

  RenderFixture f;
  f.pattern_solid(1, 9);  // VRAM pattern 1: what a bank sprite does not draw
  f.sprite(0, 0, 0, 1, 1, 1, tile(0, 1));
  f.sprite(1, 16, 0, 1, 1, 2, tile(1, 1));
  f.sprite(2, 32, 0, 1, 1, 3, tile(2, 1));
  f.sprite(3, 48, 0, 1, 1, 0, tile(1, 1));  // byte 2 bit 7 clear: VRAM
  // Sets bit 7 of attribute byte 2 on the first three sprites, which sends them to bank 0. The
  // fourth keeps it clear and draws pattern 1 from VRAM.
  for (int n = 0; n < 3; ++n) f.vdp->vram[RenderFixture::kSprites + n * 8 + 2] |= 0x80;
  auto row = f.render(0);
  EXPECT_EQ(row[0], 16 + 5) << "bank pattern 0";
  EXPECT_EQ(row[16], 193 + 16 + 6) << "bank pattern 1 in host line 2";
  // The bank holds 64 bytes, two patterns, so pattern 2 has no data and its sprite leaves the
  // backdrop, index 0.
  EXPECT_EQ(row[32], 0) << "beyond the bank reads as 0";
  EXPECT_EQ(row[48], 16 + 9);
}

TEST_F(RenderHostHooks, HostSpriteCallbackRewritesTheRow) {
  RenderFixture f;
  // The -1 defaults cannot be mistaken for values passed by the renderer, and the counter shows
  // that the callback ran once for the row.
  struct Seen { int row = -1, width = 0, origin = -1, calls = 0; } seen;
  gvdp_set_host_sprites(
      [](void* user, const GenesisVdp*, GvdpHostSpriteRow* r) {
        auto* s = static_cast<Seen*>(user);
        s->row = r->row;
        s->width = r->width;
        s->origin = r->origin;
        ++s->calls;
        // The callback writes at row positions, not screen x. With 4 extra columns the origin is
        // 4, so position 50 is screen x 46.
        r->color[50] = 33;
        r->opaque[50] = 7;  // normalised to 1 afterwards
        r->priority[50] = 2;
      },
      &seen);
  gvdp_set_ws_extra(4);
  auto row = f.render(6);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.row, 6);
  EXPECT_EQ(seen.width, 328);
  EXPECT_EQ(seen.origin, 4);
  // No tile or sprite was set up, so 33 can come only from the callback. It therefore ran before
  // the layers were merged.
  EXPECT_EQ(row[50], 33);
  EXPECT_EQ(s_spr_op[50], 1);
  EXPECT_EQ(s_spr_hi[50], 1);
}

}  // namespace
