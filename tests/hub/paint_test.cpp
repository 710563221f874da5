// The hub's canvas, owner-drawn controls and home view, painted in memory and
// probed by pixel; the home views are also written as BMP files to look at.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "hub/hub_home.h"
#include "tests/support/test_work_dir.h"

namespace fs = std::filesystem;

namespace {

// The test's temporary folder (the build tree's only with VASK_KEEP_TEST_WORK,
// to keep the pictures to look at).
fs::path work_dir() {
  const fs::path dir = test_work_dir(VASK_HUB_PAINT_DIR);
  fs::create_directories(dir);
  return dir;
}

// One flat colour stands for each kind of picture: red for the logo, blue for the box, magenta for
// the cartridge, green for the gameplay shot. A single pixel then tells which picture was drawn
// there.
constexpr uint32_t kRed = hub_rgb(220, 20, 30), kBlue = hub_rgb(20, 40, 230), kMagenta = hub_rgb(230, 0, 200),
                   kGreen = hub_rgb(10, 200, 40);

// Writes a picture of one flat colour. The packed value holds red in bits 16 to 23 and blue in the
// lowest eight, while the PNG writer wants the bytes in the order red, green, blue, alpha; alpha
// is set to opaque whatever argb holds.
void write_png(const fs::path& path, int w, int h, uint32_t argb) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = uint8_t(argb >> 16);
    rgba[i + 1] = uint8_t(argb >> 8);
    rgba[i + 2] = uint8_t(argb);
    rgba[i + 3] = 255;
  }
  // A fatal assertion in a helper leaves just the helper; the calling test goes on.
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4));
}

// A hub folder with the fonts and, when asked, the four test pictures (box
// and cart optional).
fs::path make_tree(const std::string& name, bool logo, bool box, bool cart, bool gameplay) {
  const fs::path dir = work_dir() / name;
  // Several tests use the same tree name. Pictures from an earlier tree must not leak into this
  // one, and creating a link throws when it already exists. Removing the tree deletes the links,
  // not the fonts they point to.
  fs::remove_all(dir);
  fs::create_directories(dir / "assets/fonts");
  fs::create_directories(dir / "assets/img");
  fs::create_symlink(VASK_FONT_REGULAR, dir / "assets/fonts/LatoLatin-Regular.ttf");
  fs::create_symlink(VASK_FONT_SEMIBOLD, dir / "assets/fonts/Lato-Semibold.ttf");
  // The tests pass these pixel sizes to hub_image_fit again to find where a picture lands, so a
  // size changed here has to change there too.
  if (logo) write_png(dir / "assets/img/vask-logo-1plus2-v1.png", 400, 100, kRed);
  for (int g = 1; g <= 2; ++g) {
    const std::string kd = "assets/img/kd" + std::to_string(g);
    if (box) write_png(dir / (kd + "-box.png"), 42, 58, kBlue);
    if (cart) write_png(dir / (kd + "-cart.png"), 52, 9, kMagenta);
    if (gameplay) write_png(dir / (kd + "-gameplay.png"), 160, 100, kGreen);
  }
  return dir;
}

// Brings a home view to the state in which it can be painted. The folder comes first because
// pictures and fonts are looked up from it, and the controls must exist before layout gives them
// their rectangles. If the fonts fail, layout is skipped but the calling test continues.
void open_home(HubHome* home, const fs::path& dir, int32_t w, int32_t h) {
  home->dir = dir.string();
  hub_home_controls(home);
  hub_home_load_pictures(home);
  ASSERT_TRUE(fonts(home));
  layout(home, w, h);
}

// Paints the view itself first and the controls over it. The callback reports a control as painted
// just when draw_item_direct returns 1.
void paint_all(HubHome* home, HubCanvas* c) {
  paint_home(home, c);
  hub_controls_paint(&home->controls, c,
                     [home](const HubControl& ctl, HubCanvas* item) { return draw_item_direct(home, ctl, item) == 1; });
}

// Paints one control alone on a canvas of its own size, so positions count from the control's
// corner and not from the window's. The id must belong to an existing control, since the result of
// find is used without a check.
HubCanvas item_canvas(HubHome* home, int32_t id) {
  HubCanvas c;
  const HubControl* ctl = home->controls.find(id);
  c.resize(ctl->rect.w, ctl->rect.h);
  EXPECT_EQ(draw_item_direct(home, *ctl, &c), 1);
  return c;
}

// Counts exact matches, with the right and bottom edges excluded. Pixels blended with the
// background do not count, which is why the text checks ask for a minimum and not for a fixed
// number.
size_t count_colour(const HubCanvas& c, const HubRect& r, uint32_t argb) {
  size_t n = 0;
  for (int32_t y = r.y; y < r.bottom(); ++y)
    for (int32_t x = r.x; x < r.right(); ++x) n += c.at(x, y) == argb;
  return n;
}

// A rectangle of one pixel at the middle; a width of 42 at x = 0 gives x = 21.
HubRect centre_of(const HubRect& r) { return HubRect{r.x + r.w / 2, r.y + r.h / 2, 1, 1}; }

void save_bmp(const HubCanvas& c, const std::string& name) {
  // The surface borrows the canvas's pixels, and freeing it does not free them. The canvas
  // therefore has to outlive the surface, and the cast is needed because SDL takes a pointer that
  // is not const.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(c.px.data()), c.w, c.h, 32, c.w * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SDL_SaveBMP(s, (work_dir() / name).c_str()), 0);
  SDL_FreeSurface(s);
}

TEST(HubCanvas, RoundRectPenAndCorner) {
  HubCanvas c;
  c.resize(40, 30);
  hub_canvas_fill(&c, HubRect{0, 0, 40, 30}, kHubBackground);
  // The rectangle starts at x = 5 with a pen of 2, so on a row clear of the corners columns 5 and
  // 6 are pen and 7 is the first of the fill. The pen lies inside the rectangle, as column 4 keeps
  // the background.
  hub_canvas_round_rect(&c, HubRect{5, 5, 30, 20}, 10, kBlue, kRed, 2);
  EXPECT_EQ(c.at(5, 15), kRed);
  EXPECT_EQ(c.at(6, 15), kRed);
  EXPECT_EQ(c.at(7, 15), kBlue);
  EXPECT_EQ(c.at(5, 5), kHubBackground);  // cut by the corner
  EXPECT_EQ(c.at(4, 15), kHubBackground);
  hub_canvas_line(&c, 0, 28, 39, 28, 1, kGreen);
  EXPECT_EQ(c.at(20, 28), kGreen);
  EXPECT_NE(c.at(20, 27), kGreen);
}

TEST(HubCanvas, PictureAveragedAndUploaded) {
  HubPicture p;
  p.w = 2;
  p.h = 1;
  p.px = {hub_rgb(0, 0, 0), hub_rgb(200, 100, 50)};
  HubCanvas c;
  c.resize(4, 4);
  hub_canvas_picture(&c, p, HubRect{0, 0, 1, 4});  // fitted to 1 x 0: nothing
  hub_canvas_picture(&c, p, HubRect{0, 0, 2, 4});  // 2 x 1 at row 1
  EXPECT_EQ(c.at(1, 1), hub_rgb(200, 100, 50));
  // A row the picture does not reach still holds the opaque black that resize gives.
  EXPECT_EQ(c.at(1, 0), 0xFF000000u);
  hub_canvas_picture(&c, p, HubRect{0, 3, 1, 1});  // fitted 1 x 0 again: nothing
  c.resize(1, 1);
  // The height and the pixel list change together, as the picture needs w x h = 4 values.
  p.h = 2;
  p.px = {hub_rgb(0, 0, 0), hub_rgb(200, 100, 50), hub_rgb(0, 0, 0), hub_rgb(200, 100, 50)};
  hub_canvas_picture(&c, p, HubRect{0, 0, 1, 1});
  // Four source pixels fall on one: red is (0 + 200 + 0 + 200) / 4 = 100, and green and blue halve
  // in the same way. Picking a nearest pixel would give one of the two source colours.
  EXPECT_EQ(c.at(0, 0), hub_rgb(100, 50, 25));

  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(r, nullptr);
  SDL_Texture* t = nullptr;
  // The texture pointer starts null, so the upload has to create the texture. The test then owns
  // it and destroys it before its renderer.
  ASSERT_TRUE(hub_canvas_upload(&c, r, &t));
  EXPECT_FALSE(c.dirty);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  // SDL may hold render commands back, so the frame is presented before the surface's pixels are
  // read.
  SDL_RenderPresent(r);
  // Alpha is forced to opaque, which leaves the comparison to the colour alone.
  EXPECT_EQ(static_cast<uint32_t*>(target->pixels)[0] | 0xFF000000u, hub_rgb(100, 50, 25));
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}

// Four controls cover the cases: 1 and 2 overlap, 3 is hidden and 4 is disabled. Later items lie
// on top, and the same order has to hold for clicks and for painting.
TEST(HubControls, HitTestingAndBlockPainting) {
  HubControls cs;
  auto add = [&cs](int32_t id, HubRect r, bool visible, bool enabled) {
    HubControl c;
    c.id = id;
    c.rect = r;
    c.visible = visible;
    c.enabled = enabled;
    cs.items.push_back(c);
  };
  add(1, {0, 0, 50, 50}, true, true);
  add(2, {40, 40, 20, 20}, true, true);
  add(3, {0, 60, 10, 10}, false, true);
  add(4, {20, 60, 10, 10}, true, false);
  // Right and bottom edges are outside: control 2 covers 40 to 59, so 59 hits and 60 does not. At
  // 45,45 the later control wins. Hidden and disabled controls give 0, the same as empty space.
  struct Case {
    int32_t x, y, id;
  } cases[] = {{5, 5, 1}, {45, 45, 2}, {59, 59, 2}, {60, 60, 0}, {5, 65, 0}, {25, 65, 0}, {49, 10, 1}, {50, 10, 0}};
  for (const Case& c : cases) EXPECT_EQ(hub_controls_hit(cs, c.x, c.y), c.id) << c.x << "," << c.y;
  // Raising control 1 changes who owns the overlap without moving any rectangle.
  cs.raise(1);
  EXPECT_EQ(hub_controls_hit(cs, 45, 45), 1);

  HubCanvas target;
  target.resize(80, 80);
  hub_controls_paint(&cs, &target, [](const HubControl& c, HubCanvas* item) {
    hub_canvas_fill(item, HubRect{0, 0, item->w, item->h}, c.id == 1 ? kRed : kBlue);
    // For control 4 the callback returns false, and whatever it drew on the item must not reach
    // the target.
    return c.id != 4;
  });
  EXPECT_EQ(target.at(45, 45), kRed);  // 1 now on top
  EXPECT_EQ(target.at(59, 59), kBlue);
  EXPECT_EQ(target.at(5, 65), 0xFF000000u);   // hidden
  EXPECT_EQ(target.at(25, 65), 0xFF000000u);  // not painted by its callback
}

TEST(HubHomeLayout, ButtonsAndViewerRow) {
  HubHome home;
  home.manual_open = true;
  open_home(&home, make_tree("tree-layout", false, false, false, false), 1100, 620);
  // The settings button ends at 24 + 319 = 343, and a gap of 8 puts the manual button at 351.
  EXPECT_EQ(home.controls.find(kHubSettings1)->rect, (HubRect{24, 494, 319, 38}));
  EXPECT_EQ(home.controls.find(kHubManual1)->rect, (HubRect{351, 494, 189, 38}));
  EXPECT_EQ(home.controls.find(kHubCard2)->rect, home.home_layout.card[1]);
  // Two margins of 16 and three gaps of 10 leave 1038 pixels, which four buttons share as 259
  // each. The division drops 2 pixels, so the last button, at 16 + 3 x 269 = 823, ends at 1082 and
  // not at the margin's 1084.
  const int32_t w = (1100 - 32 - 30) / 4;
  EXPECT_EQ(home.controls.find(kHubPrev)->rect, (HubRect{16, 620 - 60, w, 44}));
  EXPECT_EQ(home.controls.find(kHubLanguage)->rect.x, 16 + w + 10);
  EXPECT_EQ(home.controls.find(kHubClose)->rect.x, 16 + 3 * (w + 10));
  // A second layout moves the existing controls. The scale is in thousandths, so 500 halves the
  // margin of 24 to 12 and the gap of 8 to 4.
  layout(&home, 380, 220);
  EXPECT_EQ(home.ui_scale_milli, 500);
  EXPECT_EQ(home.controls.find(kHubManual1)->rect.x, 12 + 107 + 4);
  // A control with the default id is not one the home view draws, and the 0 tells the caller so.
  EXPECT_EQ(draw_item_direct(&home, HubControl{}, &home.controls.scratch), 0);
}

// Reads a row of pixels inward from the left edge of each control: background up to the inset,
// then the pen, then the fill. Cards are inset by 2 and change both pen and fill when focused or
// pressed; buttons start at the edge, and focus makes just their pen wider.
TEST(HubHomePaint, CardsAndButtonsFillsAndPens) {
  HubHome home;
  open_home(&home, make_tree("tree-plain", false, false, false, false), 1100, 620);
  struct Case {
    int32_t id;
    bool focused, pressed;
    int32_t pen_w;
    uint32_t pen, fill;
    int32_t inset;
  } cases[] = {
      {kHubCard1, false, false, 1, hub_rgb(90, 141, 89), hub_rgb(26, 66, 50), 2},
      {kHubCard2, true, false, 2, hub_rgb(255, 221, 94), hub_rgb(42, 91, 65), 2},
      {kHubCard1, false, true, 2, hub_rgb(255, 221, 94), hub_rgb(42, 91, 65), 2},
      {kHubSettings1, false, false, 1, hub_rgb(238, 213, 100), hub_rgb(48, 100, 65), 0},
      {kHubManual2, true, false, 2, hub_rgb(238, 213, 100), hub_rgb(48, 100, 65), 0},
  };
  for (const Case& c : cases) {
    HubControl* ctl = home.controls.find(c.id);
    ctl->focused = c.focused;
    ctl->pressed = c.pressed;
    const HubCanvas item = item_canvas(&home, c.id);
    // The flags are cleared again because the rows share one home view and card 1 appears twice.
    ctl->focused = ctl->pressed = false;
    // A quarter of the way down, the row is clear of the rounded corners.
    const int32_t y = item.h / 4;
    if (c.inset) {
      EXPECT_EQ(item.at(c.inset - 1, y), kHubBackground) << c.id;
    }
    EXPECT_EQ(item.at(0, 0), kHubBackground) << c.id;
    // For a focused card the pen fills columns 2 and 3, and column 4 is the first of the fill; for
    // a button at rest the pen is column 0 and the fill starts at 1.
    for (int32_t i = 0; i < c.pen_w; ++i) EXPECT_EQ(item.at(c.inset + i, y), c.pen) << c.id << " pen " << i;
    EXPECT_EQ(item.at(c.inset + c.pen_w, y), c.fill) << c.id;
    EXPECT_EQ(item.at(item.w - 1 - c.inset, y), c.pen) << c.id;
  }
  // Captions and card texts in their colours.
  const HubCanvas settings = item_canvas(&home, kHubSettings1);
  EXPECT_GT(count_colour(settings, HubRect{0, 0, settings.w, settings.h}, hub_rgb(255, 249, 214)), 20u);
  const HubCanvas card = item_canvas(&home, kHubCard2);
  // The two strips do not overlap: this one ends 28 pixels above the card's bottom, and the next
  // starts 26 above it.
  EXPECT_GT(count_colour(card, HubRect{20, card.h - 80, card.w - 40, 52}, hub_rgb(255, 249, 214)), 50u);
  EXPECT_GT(count_colour(card, HubRect{0, card.h - 26, card.w, 21}, hub_rgb(90, 205, 245)), 20u);
}

TEST(HubHomePaint, NoPicturesFallbackTextsAndArtefacts) {
  HubHome home;
  open_home(&home, make_tree("tree-plain", false, false, false, false), 1100, 620);
  HubCanvas c;
  c.resize(1100, 620);
  paint_all(&home, &c);
  // This is a reference, so it follows the home view: after the layout for 380 x 220 it would give
  // the small rectangles.
  const HubLayout& l = home.home_layout;
  // Without a logo picture the place is filled with text, recognised by its colour.
  EXPECT_GT(count_colour(c, l.logo, hub_rgb(255, 249, 214)), 200u);
  EXPECT_GT(count_colour(c, l.version, hub_rgb(90, 205, 245)), 10u);
  EXPECT_GT(count_colour(c, l.note, hub_rgb(191, 219, 174)), 200u);
  // Two lines of note: colour in both halves.
  EXPECT_GT(count_colour(c, HubRect{l.note.x, l.note.y, l.note.w, l.note.h / 2}, hub_rgb(191, 219, 174)), 50u);
  EXPECT_GT(count_colour(c, HubRect{l.note.x, l.note.y + l.note.h / 2, l.note.w, l.note.h / 2},
                         hub_rgb(191, 219, 174)),
            50u);
  save_bmp(c, "home-1100x620.bmp");

  layout(&home, 380, 220);
  HubCanvas small;
  small.resize(380, 220);
  paint_all(&home, &small);
  // The card's inset of 2 and its resting pen are the same at the small size; 30 pixels down is
  // clear of the corner.
  EXPECT_EQ(small.at(home.home_layout.card[0].x + 2, home.home_layout.card[0].y + 30), hub_rgb(90, 141, 89));
  save_bmp(small, "home-380x220.bmp");
}

// The note says what the games say of English: enabled by default where the
// span tables can patch both images, unavailable where they are empty (this
// build); the whole text fits its rectangle at the smallest window.
TEST(HubHomePaint, TheNoteSaysWhetherEnglishCanBeHad) {
  HubHome home;
  open_home(&home, make_tree("tree-plain", false, false, false, false), 1100, 620);
  EXPECT_FALSE(home.english) << "a new home view claims no English";
  const struct {
    bool english;
    const char* text;
  } cases[] = {
      {true,
       "English is enabled by default. Language and controls are in Settings.\n"
       "Translations are in progress. Use your own Japanese game dumps."},
      {false,
       "English is unavailable in this build. Language and controls are in Settings.\n"
       "Translations are in progress. Use your own Japanese game dumps."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english ? "English offered" : "no English");
    for (const auto& size : {std::pair<int32_t, int32_t>{1100, 620}, {700, 430}}) {
      layout(&home, size.first, size.second);
      home.english = c.english;
      HubCanvas shown, want;
      shown.resize(size.first, size.second);
      want.resize(size.first, size.second);
      paint_home(&home, &shown);
      const HubRect& r = home.home_layout.note;
      // The expected note is drawn with the same font and text function on a plain background.
      // Equal pixels then prove wording, colour, wrapping and position at once, as long as nothing
      // else is painted inside the note's rectangle.
      hub_canvas_fill(&want, HubRect{0, 0, want.w, want.h}, kHubBackground);
      hub_canvas_text_wrapped(&want, home.body_font, c.text, r, hub_rgb(191, 219, 174));
      size_t differ = 0;
      for (int32_t y = r.y; y < r.bottom(); ++y)
        for (int32_t x = r.x; x < r.right(); ++x) differ += shown.at(x, y) != want.at(x, y);
      EXPECT_EQ(differ, 0u) << size.first << "x" << size.second;
      // The comparison looks just inside the rectangle and would not notice lines falling below
      // it, so the height is checked on its own.
      EXPECT_LE(hub_text_wrapped_height(home.body_font, c.text, r.w), r.h) << size.first << "x" << size.second;
    }
  }
}

TEST(HubHomePaint, PicturesLandInTheirRectangles) {
  HubHome home;
  open_home(&home, make_tree("tree-pictures", true, true, true, true), 1100, 620);
  home.controls.find(kHubCard1)->focused = true;
  // The reveal is set by hand to its end value, so no animation ticks are needed.
  home.card_reveal[0] = 1.0;
  HubCanvas c;
  c.resize(1100, 620);
  paint_all(&home, &c);
  const HubLayout& l = home.home_layout;
  const HubRect logo = centre_of(hub_image_fit(l.logo, 400, 100));
  EXPECT_EQ(c.at(logo.x, logo.y), kRed);
  // With the picture present, the fallback text must not be drawn as well.
  EXPECT_EQ(count_colour(c, l.logo, hub_rgb(255, 249, 214)), 0u);
  const HubRect card = l.card[0];
  // The art rectangles count from the card's corner, so the probe adds the card's position before
  // it reads the window's canvas.
  const HubCardArt art = hub_card_art(HubRect{0, 0, card.w, card.h}, 1000, 1.0);
  auto probe = [&](const HubRect& r, int pw, int ph) {
    const HubRect m = centre_of(hub_image_fit(r, pw, ph));
    return c.at(card.x + m.x, card.y + m.y);
  };
  EXPECT_EQ(probe(art.box, 42, 58), kBlue);
  EXPECT_EQ(probe(art.cart, 52, 9), kMagenta);
  EXPECT_EQ(probe(art.gameplay, 160, 100), kGreen);
  // Card 2 at rest: its cartridge stays inside the box.
  const HubCardArt rest = hub_card_art(HubRect{0, 0, card.w, card.h}, 1000, 0.0);
  // The probe sits half a cartridge height above the box's top edge, in the cartridge's middle
  // column. The resting card's fill has to show there. The rectangle comes from card 1's size,
  // which relies on both cards being equally large.
  EXPECT_EQ(c.at(l.card[1].x + rest.cart.x + rest.cart.w / 2, l.card[1].y + rest.box.y - rest.cart.h / 2),
            hub_rgb(26, 66, 50));
  save_bmp(c, "home-pictures-1100x620.bmp");
}

// The cartridge picture exists and the reveal is complete, yet without a box nothing of it may be
// drawn. The gameplay picture does not depend on the box.
TEST(HubHomePaint, NoBoxNoCartridgeEvenRevealed) {
  HubHome home;
  open_home(&home, make_tree("tree-nobox", false, false, true, true), 1100, 620);
  home.card_reveal[0] = 1.0;
  const HubCanvas item = item_canvas(&home, kHubCard1);
  const HubCardArt art = hub_card_art(HubRect{0, 0, item.w, item.h}, 1000, 1.0);
  EXPECT_EQ(count_colour(item, art.cart, kMagenta), 0u);
  EXPECT_GT(count_colour(item, art.gameplay, kGreen), 0u);
}

TEST(HubHomePictures, UnreadableOrTooLongStaysNone) {
  const fs::path dir = make_tree("tree-bad", false, false, false, true);
  { std::ofstream(dir / "assets/img/kd1-box.png") << "not a picture"; }
  // This file is a valid PNG, refused for its width of 9000 and not for its content.
  write_png(dir / "assets/img/kd2-box.png", 9000, 1, kBlue);
  HubHome home;
  open_home(&home, dir, 1100, 620);
  EXPECT_TRUE(home.box_art[0].empty());
  EXPECT_TRUE(home.box_art[1].empty());
  // A picture that cannot be used must not stop the others from loading.
  EXPECT_FALSE(home.game_art[0].empty());
  EXPECT_TRUE(home.logo.empty());
  // A real picture whose path is longer than 2,200 bytes stays none.
  fs::path deep_dir = dir;
  while (deep_dir.string().size() < 2200) deep_dir /= std::string(200, 'd');
  fs::create_directories(deep_dir / "assets/img");
  write_png(deep_dir / "assets/img/kd1-gameplay.png", 4, 4, kGreen);
  HubPicture check;
  // Loading the file directly works, so neither the file nor the system's path limit is the cause
  // when the home view leaves the picture out below.
  ASSERT_TRUE(hub_picture_load((deep_dir / "assets/img/kd1-gameplay.png").string(), &check));
  HubHome deep;
  deep.dir = deep_dir.string();
  hub_home_load_pictures(&deep);
  EXPECT_TRUE(deep.game_art[0].empty());
}

// The tick's result is a bit mask of the cards that moved: 1 for the first, 2 for the second, 0
// once both are at rest. Neither pictures nor a layout are needed for it.
TEST(HubHomeReveal, FollowsHoverAndFocus) {
  HubHome home;
  hub_home_controls(&home);
  home.controls.find(kHubCard2)->hovered = true;
  int changed = 0, ticks = 0;
  while ((changed = hub_home_reveal_tick(&home)) != 0) {
    EXPECT_EQ(changed, 2);
    ++ticks;
  }
  // Six ticks take a card from 0 to exactly 1.0; the exact comparison needs the last step to land
  // on the end value.
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(home.card_reveal[1], 1.0);
  EXPECT_EQ(home.card_reveal[0], 0.0);
  home.controls.find(kHubCard2)->hovered = false;
  home.controls.find(kHubCard1)->focused = true;
  // Card 2 goes back while card 1 starts, so both bits are set: 1 + 2 = 3.
  EXPECT_EQ(hub_home_reveal_tick(&home), 3);
}

// The fonts: the hub's own under assets/fonts, else the system's, else none;
// which was taken instead is said once per font.
TEST(HubFonts, OwnElseTheSystemsElseNone) {
  const char* user = std::getenv("GENESIS_USER_DIR");
  ASSERT_TRUE(user && user[0]);
  const fs::path dir = fs::path(user) / "fonts-case";
  fs::create_directories(dir / "assets/fonts");
  const std::string own = (dir / "assets/fonts/Own.ttf").string(), none = (dir / "assets/fonts/None.ttf").string();
  const std::string missing = (dir / "missing.ttf").string();
  // The capture has to start before the first call, because a message is printed just once. Of the
  // five calls below, the first and the third print; the second and the fourth repeat a font
  // already reported.
  testing::internal::CaptureStderr();
  EXPECT_EQ(hub_font_file(dir.string(), "Own.ttf", VASK_FONT_REGULAR), VASK_FONT_REGULAR);
  EXPECT_EQ(hub_font_file(dir.string(), "Own.ttf", VASK_FONT_REGULAR), VASK_FONT_REGULAR);
  EXPECT_EQ(hub_font_file(dir.string(), "None.ttf", missing.c_str()), "");
  EXPECT_EQ(hub_font_file(dir.string(), "None.ttf", nullptr), "");
  fs::copy_file(VASK_FONT_REGULAR, own);
  // The earlier fallback is not remembered: as soon as the hub's own file exists, it wins over the
  // system's.
  EXPECT_EQ(hub_font_file(dir.string(), "Own.ttf", VASK_FONT_REGULAR), own);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[hub] " + own + " not found; using the system font " + VASK_FONT_REGULAR + "\n[hub] No font found (" +
                none + ", " + missing + "): texts cannot be drawn\n");
  // A copied font left behind would make the first expectation and the copy fail in the next run.
  fs::remove_all(dir);
}

// A line too wide for its width loses the middle of its file name only: the
// lead and the reason after the name always show, whole characters each side
// of the ellipsis.
TEST(HubText, FitMiddleKeepsWhatFollowsTheName) {
  TTF_Font* font = hub_font_open(VASK_FONT_REGULAR, 16);
  ASSERT_NE(font, nullptr);
  // The accented letter takes two bytes and sits near the middle of the name, where a cut made by
  // bytes could split it.
  const std::string name = std::string(57, 'a') + "\xC3\xA9" + std::string(58, 'b') + ".bin";  // 118 characters
  const std::string lead = "No usable ROM for Vaskorin: ", reason = " is not a supported dump (CRC-32 72D0E581)";
  const std::string text = lead + name + reason;
  // Measures with SDL_ttf directly, so the results are not judged by the hub's own measuring.
  auto width = [&](const std::string& t) {
    int w = 0, h = 0;
    TTF_SizeUTF8(font, t.c_str(), &w, &h);
    return w;
  };
  const int32_t full = width(text);
  EXPECT_EQ(hub_text_fit_middle(font, text, name, full), text);
  // With an empty name, or one that does not occur in the text, there is nothing that may be cut,
  // and the text comes back whole even though it is far wider than 100.
  EXPECT_EQ(hub_text_fit_middle(font, text, "", 100), text);
  EXPECT_EQ(hub_text_fit_middle(font, text, "elsewhere", 100), text);
  // One pixel less than the full width is the smallest cut that can be asked for.
  for (const int32_t w : {1052, 652, full - 1, 600}) {
    const std::string fitted = hub_text_fit_middle(font, text, name, w);
    SCOPED_TRACE(fitted);
    EXPECT_LE(width(fitted), w);
    EXPECT_EQ(fitted.rfind(lead, 0), 0u);
    // Fatal on purpose: with a shorter result the subtraction below would wrap around, and substr
    // would throw.
    ASSERT_GE(fitted.size(), reason.size());
    EXPECT_EQ(fitted.substr(fitted.size() - reason.size()), reason);
    const size_t cut = fitted.find("\xE2\x80\xA6");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_GT(cut, lead.size()) << "the name's head stays";
    // The ellipsis is three bytes long, so the name goes on at cut + 3. A byte whose top two bits
    // are 10 would be the rest of a split character.
    EXPECT_NE(static_cast<unsigned char>(fitted[cut + 3]) & 0xC0, 0x80) << "a whole character after the cut";
    // 0xC3 is the first byte of the accented letter and must not stand alone before the ellipsis.
    EXPECT_NE(static_cast<unsigned char>(fitted[cut - 1]), 0xC3) << "a whole character before it";
  }
  // Nothing left to cut: only the ellipsis stands for the name.
  EXPECT_EQ(hub_text_fit_middle(font, text, name, 10), lead + "\xE2\x80\xA6" + reason);
  hub_font_close(font);
}

}  // namespace
