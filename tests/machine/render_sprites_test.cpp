// Sprite pass: masking, the per-row sprite and dot limits with and without
// the unlimited option, the chain limit, collision order, operators, cell
// order under flips, clipping, and the sprite-only evaluation.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

// Plain 8x8 sprites of solid colour: pattern n is solid colour n (1-15).
struct SpriteFixture : RenderFixture {
  SpriteFixture() {
    for (int c = 1; c < 16; ++c) pattern_solid(c, c);
  }
};

constexpr int kOffRow = 150;  // a y that no probed row crosses

TEST(RenderSprites, MaskingAtXZero) {
  {
    SpriteFixture f;  // found first on the row: drawn off screen, masks nothing
    f.sprite(0, 0, 0, 1, 1, 1, tile(1));
    f.sprite_raw_x(0, 0);
    f.sprite(1, 50, 0, 1, 1, 0, tile(2));
    EXPECT_EQ(f.render(0)[50], 2);
  }
  {
    SpriteFixture f;  // found second: ends the pass
    f.sprite(0, 10, 0, 1, 1, 1, tile(1));
    f.sprite(1, 0, 0, 1, 1, 2, tile(3));
    f.sprite_raw_x(1, 0);
    f.sprite(2, 50, 0, 1, 1, 0, tile(2));
    auto row = f.render(0);
    EXPECT_EQ(row[10], 1);
    EXPECT_EQ(row[50], 0);
  }
  {
    SpriteFixture f;  // an x = 0 sprite on another row masks nothing here
    f.sprite(0, 10, 0, 1, 1, 1, tile(1));
    f.sprite(1, 0, kOffRow, 1, 1, 2, tile(3));
    f.sprite_raw_x(1, 0);
    f.sprite(2, 50, 0, 1, 1, 0, tile(2));
    EXPECT_EQ(f.render(0)[50], 2);
  }
}

struct LimitCase {
  const char* name;
  bool h40, unlimited;
  int limit;
};

TEST(RenderSprites, PerRowSpriteLimit) {
  const LimitCase cases[] = {
      {"H40", true, false, 20}, {"H32", false, false, 16},
      {"H40 unlimited", true, true, 20}, {"H32 unlimited", false, true, 16},
  };
  for (const auto& c : cases) {
    SpriteFixture f;
    f.reg(12, c.h40 ? 0x81 : 0x00);
    gvdp_set_unlimited_sprites(c.unlimited);
    int n = c.limit + 2;
    for (int i = 0; i < n; ++i) f.sprite(i, 8 * i, 0, 1, 1, i + 1 < n ? i + 1 : 0, tile(1 + i % 15));
    auto row = f.render(0);
    EXPECT_EQ(row[8 * (c.limit - 1)], 1 + (c.limit - 1) % 15) << c.name << ": the last within the limit";
    EXPECT_EQ(row[8 * c.limit], c.unlimited ? 1 + c.limit % 15 : 0) << c.name << ": one past the limit";
    EXPECT_EQ(row[8 * (c.limit + 1)], c.unlimited ? 1 + (c.limit + 1) % 15 : 0) << c.name;
    EXPECT_EQ(f.vdp->sprite_overflow, c.unlimited ? 0 : 1) << c.name;
    EXPECT_EQ(f.render(8)[8 * c.limit], 0) << c.name << ": the next row has no sprites";
  }
  gvdp_set_unlimited_sprites(0);
}

TEST(RenderSprites, DotLimitIsTheRowWidth) {
  for (bool unlimited : {false, true}) {
    SpriteFixture f;
    gvdp_set_unlimited_sprites(unlimited);
    // Ten 32-pixel sprites side by side fill the 320 dots; an eleventh
    // overlaps the fourth. Sprite i's columns are patterns 1 + i .. 4 + i.
    for (int i = 0; i < 10; ++i) f.sprite(i, 32 * i, 0, 4, 1, i + 1, tile(1 + i));
    f.sprite(10, 100, 0, 4, 1, 0, tile(12));
    auto row = f.render(0);
    EXPECT_EQ(row[288], 10) << "the tenth is drawn";
    EXPECT_EQ(row[319], 13) << "... fully";
    EXPECT_EQ(f.vdp->sprite_overflow, unlimited ? 0 : 1);
    EXPECT_EQ(f.vdp->sprite_collision, unlimited ? 1 : 0) << "only a drawn eleventh collides";
  }
  {
    SpriteFixture f;  // nine leave 32 dots: no overflow
    for (int i = 0; i < 9; ++i) f.sprite(i, 32 * i, 0, 4, 1, i + 1 < 9 ? i + 1 : 0, tile(1 + i));
    f.render(0);
    EXPECT_EQ(f.vdp->sprite_overflow, 0);
  }
  {
    SpriteFixture f;  // widescreen: the budget is the whole row, 400 dots
    gvdp_set_ws_extra(40);
    // Sprite i at row position 32 i; the thirteenth ends past the row.
    for (int i = 0; i < 13; ++i) f.sprite(i, 32 * i - 40, 0, 4, 1, i + 1, tile(1 + i));
    f.sprite(13, 100 - 40, 0, 4, 1, 0, tile(2));  // over the fourth
    auto row = f.render(0);
    EXPECT_EQ(row[12 * 32 + 15], 12 + 2) << "the thirteenth (416 dots) is drawn";
    EXPECT_EQ(f.vdp->sprite_overflow, 1);
    EXPECT_EQ(f.vdp->sprite_collision, 0) << "the fourteenth is not drawn";
    gvdp_set_ws_extra(0);
  }
  {
    SpriteFixture f;  // H32: 256 dots, eight 32-pixel sprites
    f.reg(12, 0x00);
    for (int i = 0; i < 9; ++i) f.sprite(i, 28 * i, 0, 4, 1, i + 1 < 9 ? i + 1 : 0, tile(1 + i));
    auto row = f.render(0);
    EXPECT_EQ(row[7 * 28 + 31], 8 + 3) << "the eighth sprite's last column";
    EXPECT_EQ(row[8 * 28 + 31], 0);
    EXPECT_EQ(f.vdp->sprite_overflow, 1);
  }
  gvdp_set_unlimited_sprites(0);
}

TEST(RenderSprites, ChainLimit) {
  struct Case { bool h40; int last; bool drawn; };
  const Case cases[] = {{true, 79, true}, {true, 80, false}, {false, 63, true}, {false, 64, false}};
  for (const auto& c : cases) {
    SpriteFixture f;
    f.reg(12, c.h40 ? 0x81 : 0x00);
    // A chain of sprites off the row, ending in one on the row.
    for (int i = 0; i < c.last; ++i) f.sprite(i, 0, kOffRow, 1, 1, i + 1, tile(1));
    f.sprite(c.last, 40, 0, 1, 1, 0, tile(5));
    EXPECT_EQ(f.render(0)[40], c.drawn ? 5 : 0) << (c.h40 ? "H40" : "H32") << " sprite " << c.last;
  }
  SpriteFixture f;  // link 0 ends the chain
  f.sprite(0, 0, kOffRow, 1, 1, 0, tile(1));
  f.sprite(1, 40, 0, 1, 1, 0, tile(5));
  EXPECT_EQ(f.render(0)[40], 0);
}

TEST(RenderSprites, CollisionKeepsTheEarlierSprite) {
  SpriteFixture f;
  f.sprite(0, 10, 0, 1, 1, 1, tile(1, 1));
  f.sprite(1, 14, 0, 1, 1, 0, tile(2, 2, true));
  auto row = f.render(0);
  EXPECT_EQ(row[14], 17) << "earlier in the chain stays on top, priority aside";
  EXPECT_EQ(row[18], 34);
  EXPECT_EQ(f.vdp->sprite_collision, 1);
  EXPECT_EQ(s_spr_owner[14], 1);
  EXPECT_EQ(s_spr_owner[18], 2);
  EXPECT_EQ(s_spr_hi[14], 0);
  EXPECT_EQ(s_spr_hi[18], 1);

  SpriteFixture g;  // transparent pixels never collide
  g.pattern_fill(20, 0x11110000);
  g.pattern_fill(21, 0x00002222);
  g.sprite(0, 10, 0, 1, 1, 1, tile(20));
  g.sprite(1, 10, 0, 1, 1, 0, tile(21));
  row = g.render(0);
  EXPECT_EQ(row[13], 1);
  EXPECT_EQ(row[14], 2);
  EXPECT_EQ(g.vdp->sprite_collision, 0);
}

TEST(RenderSprites, OperatorsOnlyUnderShadowHighlight) {
  for (bool sh : {true, false}) {
    SpriteFixture f;
    f.reg(12, sh ? 0x89 : 0x81);
    f.sprite(0, 10, 0, 1, 1, 1, tile(14, 3));
    f.sprite(1, 20, 0, 1, 1, 2, tile(15, 3, true));
    f.sprite(2, 14, 0, 1, 1, 0, tile(5));  // under the highlight operator's right half
    f.render(0);
    EXPECT_EQ(s_spr_hilite_op[10], sh ? 1 : 0);
    EXPECT_EQ(s_spr_shadow_op[20], sh ? 1 : 0);
    EXPECT_EQ(s_spr_hi[20], 1) << "an operator owns its position with its priority";
    EXPECT_EQ(s_spr_op[10], sh ? 0 : 1);
    EXPECT_EQ(s_spr_idx[20], sh ? 0 : 63);
    EXPECT_EQ(s_spr_owner[14], 1) << "operators block later sprites";
    EXPECT_EQ(s_spr_op[14], sh ? 0 : 1);
    EXPECT_EQ(s_spr_idx[18], 5);
    EXPECT_EQ(f.vdp->sprite_collision, 1) << "operators collide";
  }
}

TEST(RenderSprites, CellOrderUnderFlips) {
  struct Case { bool hflip, vflip; int row; int left, right; };
  // Patterns 10-13 of a 2 x 2 sprite run down each column: 10 11 | 12 13.
  const Case cases[] = {
      {false, false, 0, 1, 3}, {false, false, 8, 2, 4}, {true, false, 0, 3, 1},
      {false, true, 0, 2, 4},  {true, true, 15, 3, 1},
  };
  for (const auto& c : cases) {
    SpriteFixture f;
    f.pattern_solid(10, 1);
    f.pattern_solid(11, 2);
    f.pattern_solid(12, 3);
    f.pattern_solid(13, 4);
    f.sprite(0, 0, 0, 2, 2, 0, tile(10, 0, false, c.hflip, c.vflip));
    auto row = f.render(c.row);
    EXPECT_EQ(row[0], c.left) << c.hflip << c.vflip << " row " << c.row;
    EXPECT_EQ(row[8], c.right) << c.hflip << c.vflip << " row " << c.row;
    EXPECT_EQ(row[16], 0);
  }
  SpriteFixture f;  // pixels within a cell reverse too, and rows within a cell
  for (int y = 0; y < 8; ++y) f.pattern_row(20, y, y == 0 ? 0x12345678u : 0x99999999u);
  f.sprite(0, 0, 0, 1, 1, 1, tile(20, 0, false, true));
  f.sprite(1, 16, 0, 1, 1, 0, tile(20, 0, false, false, true));
  auto row = f.render(0);
  EXPECT_EQ(row[0], 8);
  EXPECT_EQ(row[7], 1);
  EXPECT_EQ(row[16], 9);
  EXPECT_EQ(f.render(7)[16], 1);
}

TEST(RenderSprites, ClippingAndRowSpan) {
  SpriteFixture f;
  for (int p = 20; p < 23; ++p) f.pattern_fill(p, 0x12345678);
  f.sprite(0, -4, 5, 1, 3, 1, tile(20));  // 24 rows (patterns 20-22) from row 5
  f.sprite(1, 316, 5, 1, 1, 0, tile(20));
  EXPECT_EQ(f.render(4)[0], 0);
  auto row = f.render(5);
  EXPECT_EQ(row[0], 5) << "pixels left of the row are skipped";
  EXPECT_EQ(row[3], 8);
  EXPECT_EQ(row[4], 0);
  EXPECT_EQ(row[316], 1);
  EXPECT_EQ(row[319], 4);
  EXPECT_EQ(f.render(28)[0], 5);
  EXPECT_EQ(f.render(29)[0], 0);
}

TEST(RenderSprites, EvaluateAloneUsesTheCentredOrigin) {
  SpriteFixture f;
  gvdp_set_ws_canvas(336);  // 8-position bars: the screen starts at 8
  f.sprite(0, 0, 0, 1, 1, 1, tile(3, 0, true));
  f.sprite(1, 4, 0, 1, 1, 0, tile(4));
  gvdp_evaluate_scanline(f.vdp, 0);
  EXPECT_EQ(s_spr_owner[8], 1);
  EXPECT_EQ(s_spr_idx[8], 3);
  EXPECT_EQ(s_spr_hi[8], 1);
  EXPECT_EQ(s_spr_idx[16], 4);
  EXPECT_EQ(s_spr_op[7], 0);
  EXPECT_EQ(f.vdp->sprite_collision, 1);
}

}  // namespace
