// The hub's geometry: window bounds, the home layout, picture fitting and the
// cards' art row with its reveal.
#include <gtest/gtest.h>

#include "hub/hub_layout.h"

namespace {

// The inputs are the work area, the dpi and the extra width and height of the window frame; the
// expected rectangle includes that frame.
struct BoundsCase {
  const char* name;
  int32_t wx, wy, ww, wh, dpi, fw, fh;
  bool compact;
  HubRect expected;
};

TEST(HubWindowBounds, Table) {
  // At 144 dpi the 1100 x 620 design becomes 1650 x 930, centred at (1920-1650)/2 = 135 and
  // (1080-930)/2 = 75. On 1600 x 900 that is too wide, so a margin of 24 (16 at 96 dpi) is kept on
  // each side: 1600-48 = 1552. A frame is added before centring: 1100+16 = 1116 puts x at 402.
  // Negative frames count as 0.
  const BoundsCase cases[] = {
      {"96 dpi large", 0, 0, 1920, 1080, 96, 0, 0, false, {410, 230, 1100, 620}},
      {"96 dpi with frame", 0, 0, 1920, 1080, 96, 16, 39, false, {402, 210, 1116, 659}},
      {"144 dpi", 0, 0, 1920, 1080, 144, 0, 0, false, {135, 75, 1650, 930}},
      {"144 dpi clamped", 0, 0, 1600, 900, 144, 0, 0, false, {24, 24, 1552, 852}},
      {"small work area", 100, 50, 800, 600, 96, 0, 0, false, {116, 66, 768, 568}},
      {"tiny work area", 0, 0, 300, 200, 96, 0, 0, false, {10, 10, 280, 180}},
      {"dpi 0 as 96", 0, 0, 1920, 1080, 0, 0, 0, false, {410, 230, 1100, 620}},
      {"compact", 0, 0, 1920, 1080, 96, 0, 0, true, {610, 325, 700, 430}},
      {"negative frame", 0, 0, 1920, 1080, 96, -50, -50, false, {410, 230, 1100, 620}},
  };
  for (const BoundsCase& c : cases) {
    HubRect r;
    vask_hub_window_bounds(c.wx, c.wy, c.ww, c.wh, c.dpi, c.fw, c.fh, c.compact, &r);
    EXPECT_EQ(r, c.expected) << c.name << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

// Both arrays list the rectangles in the same order, and the loop runs over exactly eight. A
// rectangle added to HubLayout goes unchecked until both arrays and the count include it.
void expect_layout(const HubLayout& l, const HubLayout& e, const char* name) {
  EXPECT_EQ(l.scale_milli, e.scale_milli) << name;
  const HubRect* a[] = {&l.logo, &l.version, &l.card[0], &l.card[1], &l.buttons[0], &l.buttons[1], &l.note, &l.status};
  const HubRect* b[] = {&e.logo, &e.version, &e.card[0], &e.card[1], &e.buttons[0], &e.buttons[1], &e.note, &e.status};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(*a[i], *b[i]) << name << " rect " << i << ": " << a[i]->x << "," << a[i]->y << " " << a[i]->w << "x"
                            << a[i]->h;
}

TEST(HubLayout, DesignSizesAndHalfScale) {
  struct Case {
    const char* name;
    int32_t w, h, dpi;
    HubLayout e;
  };
  // At 1100 wide, margins of 24 leave 1052, and two cards with a gap of 20 get (1052-20)/2 = 516
  // each. Going from 620 to 440 high takes 52 from the logo and 128 from the cards, while buttons,
  // note and status keep their height. Below 760 x 440 everything shrinks: 380 x 220 gives scale
  // 500.
  const Case cases[] = {
      {"1100x620", 1100, 620, 96,
       {{24, 10, 1052, 179}, {24, 193, 1052, 22}, {{24, 225, 516, 259}, {560, 225, 516, 259}},
        {{24, 494, 516, 38}, {560, 494, 516, 38}}, {24, 544, 1052, 40}, {24, 590, 1052, 20}, 1000}},
      {"760x440", 760, 440, 96,
       {{24, 10, 712, 127}, {24, 141, 712, 22}, {{24, 173, 346, 131}, {390, 173, 346, 131}},
        {{24, 314, 346, 38}, {390, 314, 346, 38}}, {24, 364, 712, 40}, {24, 410, 712, 20}, 1000}},
      {"380x220 halves", 380, 220, 96,
       {{12, 5, 356, 63}, {12, 70, 356, 11}, {{12, 86, 173, 66}, {195, 86, 173, 66}},
        {{12, 157, 173, 19}, {195, 157, 173, 19}}, {12, 182, 356, 20}, {12, 205, 356, 10}, 500}},
  };
  for (const Case& c : cases) {
    HubLayout l;
    vask_hub_layout(c.w, c.h, c.dpi, &l);
    expect_layout(l, c.e, c.name);
  }
}

TEST(HubLayout, NeverGrowsBeyondTheDpiScale) {
  HubLayout l;
  vask_hub_layout(3000, 2000, 96, &l);
  EXPECT_EQ(l.scale_milli, 1000);
  vask_hub_layout(3000, 2000, 144, &l);
  EXPECT_EQ(l.scale_milli, 1500);
  vask_hub_layout(1100, 620, 0, &l);
  EXPECT_EQ(l.scale_milli, 1000);
}

TEST(HubLayout, EmptyClientIsAllZero) {
  for (auto wh : {std::pair{0, 620}, std::pair{1100, 0}, std::pair{-5, -5}}) {
    HubLayout l;
    // Leftover values prove that an empty client area overwrites the whole layout instead of
    // returning early with the old one.
    l.scale_milli = 7;
    l.logo = {1, 2, 3, 4};
    vask_hub_layout(wh.first, wh.second, 96, &l);
    expect_layout(l, HubLayout{}, "empty");
  }
}

TEST(HubLayout, TallWindowLimitsArtByWidth) {
  HubLayout l;
  vask_hub_layout(400, 1200, 96, &l);
  const int32_t s = l.scale_milli;
  // 400 of the 760 design width gives 526 thousandths. The height would allow far more, so the
  // smaller ratio decides.
  ASSERT_EQ(s, 526);
  const HubRect item{0, 0, l.card[0].w, l.card[0].h};
  const HubCardArt art = hub_card_art(item, s, 0.0);
  ASSERT_TRUE(art.any);
  const int32_t by_width = (item.w - hub_scaled(28, s) - hub_scaled(12, s)) * 10 / 23;
  const int32_t by_height = (item.h - hub_scaled(84, s) - hub_scaled(12, s)) * 7 / 8;
  // Guards the test itself: the width must be the tighter limit here, or the next check would not
  // exercise that case.
  EXPECT_LT(by_width, by_height);
  EXPECT_EQ(art.box.h, by_width);
  EXPECT_EQ(art.box.bottom(), item.h - hub_scaled(84, s));
}

TEST(HubImageFit, WideTallExact) {
  const HubRect rect{10, 20, 200, 100};
  // The picture keeps its proportions and touches two opposite sides of the rectangle. With one
  // free row the offset (100-99)>>1 is 0, so the odd pixel falls below the picture. A picture
  // without a size gets the whole rectangle.
  struct Case {
    const char* name;
    int32_t pw, ph;
    HubRect e;
  } cases[] = {
      {"wide", 400, 100, {10, 45, 200, 50}},   // height 50, centred vertically by (100-50)>>1
      {"tall", 100, 200, {85, 20, 50, 100}},   // width 50, centred horizontally
      {"exact", 2, 1, {10, 20, 200, 100}},
      {"odd free height", 200, 99, {10, 20, 200, 99}},
      {"no size", 0, 0, {10, 20, 200, 100}},
  };
  for (const Case& c : cases) {
    const HubRect r = hub_image_fit(rect, c.pw, c.ph);
    EXPECT_EQ(r, c.e) << c.name << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(HubCardReveal, SixTicksReachOneAndStop) {
  double v = 0.0;
  int ticks = 0;
  while (hub_reveal_step(&v, 1.0)) ++ticks;
  // One step is 0.18, as the way back from 0.5 to 0.32 shows. Five steps reach 0.90 and the sixth
  // is clamped to exactly 1.0; it still reports a change, and only the call after it returns
  // false.
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(v, 1.0);
  EXPECT_FALSE(hub_reveal_step(&v, 1.0));
  v = 0.5;
  EXPECT_TRUE(hub_reveal_step(&v, 0.0));
  EXPECT_DOUBLE_EQ(v, 0.32);
  for (int i = 0; i < 2; ++i) hub_reveal_step(&v, 0.0);
  EXPECT_EQ(v, 0.0);
}

TEST(HubCardReveal, HalfLiftsTheCartridgeByHalfItsHeight) {
  const HubRect item{0, 0, 516, 259};
  const HubCardArt rest = hub_card_art(item, 1000, 0.0), half = hub_card_art(item, 1000, 0.5),
                   full = hub_card_art(item, 1000, 1.0);
  ASSERT_TRUE(rest.any);
  // At rest the cartridge's top is level with the box's; y grows downwards, so a full reveal puts
  // it wholly above the box.
  EXPECT_EQ(rest.cart.y, rest.box.y);
  EXPECT_EQ(half.cart.y, half.box.y - half.cart.h / 2);
  EXPECT_EQ(full.cart.y, full.box.y - full.cart.h);
  EXPECT_EQ(rest.cart.w, rest.box.w * 9 / 10);
  // Adding 519 before dividing by 520 rounds up: a width of 100 gives 9519/520 = 18, where the
  // exact value is about 17.3.
  EXPECT_EQ(rest.cart.h, (rest.cart.w * 90 + 519) / 520);
  EXPECT_EQ(rest.box.x + (rest.box.w - rest.cart.w) / 2, rest.cart.x);
  // The row is centred in the item.
  const int32_t row = rest.gameplay.right() - rest.box.x;
  // An odd number of free pixels cannot be split evenly, so the left and right gaps may differ by
  // one.
  EXPECT_LE(std::abs((rest.box.x - item.x) - (item.right() - rest.gameplay.right())), 1) << row;
}

}  // namespace
