// The on-screen notice: its panel's pixels (outline by outcome, the text in
// the overlay kit's glyphs six pixels apart), its place in the window, its
// two seconds, and the panel drawn on a renderer of SDL's dummy driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "runtime/host/overlay_draw.h"
#include "runtime/host/runner_notice.h"

namespace {

// Paints a notice and returns just its pixels, as rows packed at the returned width. The width is
// known only after painting, so the buffer starts at the widest panel.
std::vector<uint32_t> paint(const char* text, int failed, int* width) {
  std::vector<uint32_t> pixels(RUNNER_NOTICE_MAX_W * RUNNER_NOTICE_H, 0);
  *width = runner_notice_paint(text, failed, pixels.data());
  // Drops the unused tail. For a 13-character text the width is 90, so 90 * RUNNER_NOTICE_H pixels
  // stay and pixel (x, y) is at y * 90 + x.
  pixels.resize(size_t(*width) * RUNNER_NOTICE_H);
  return pixels;
}

TEST(RunnerNotice, PanelOutlinesTheOutcomeAndDrawsTheText) {
  int w = 0;
  const std::vector<uint32_t> ok = paint("State 1 saved", 0, &w);
  // Six pixels for each character and 12 more for the panel's edges: 78 + 12 = 90.
  ASSERT_EQ(w, 13 * 6 + 12);
  // The outline in the outcome's colour, the fill inside it.
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(ok[size_t(x)], RUNNER_NOTICE_OK) << x;
    EXPECT_EQ(ok[size_t(RUNNER_NOTICE_H - 1) * w + x], RUNNER_NOTICE_OK) << x;
  }
  EXPECT_EQ(ok[size_t(1) * w + 1], RUNNER_NOTICE_FILL);
  // The text: the kit's glyphs, each a column left of its six-pixel cell.
  std::vector<uint32_t> expected(size_t(w) * RUNNER_NOTICE_H, RUNNER_NOTICE_FILL);
  const std::string text = "State 1 saved";
  // The first glyph cell starts at x = 5 and the thirteenth at 5 + 12 * 6 = 77.
  for (size_t i = 0; i < text.size(); ++i)
    gen_ovl_draw_char(expected.data(), w, RUNNER_NOTICE_H, 5 + int(i) * 6, 5, text[i], RUNNER_NOTICE_INK, 1);
  // The one-pixel border is left out, since the expected picture has fill there and no outline.
  for (int y = 1; y < RUNNER_NOTICE_H - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      ASSERT_EQ(ok[size_t(y) * w + x], expected[size_t(y) * w + x]) << x << "," << y;

  const std::vector<uint32_t> failed = paint("Load failed: damaged file", 1, &w);
  EXPECT_EQ(w, 25 * 6 + 12);
  EXPECT_EQ(failed[0], RUNNER_NOTICE_FAILED);
  // All 80 characters would need 80 * 6 + 12 = 492 pixels; the 56 that are kept need 348.
  const std::string longest(80, 'x');
  paint(longest.c_str(), 0, &w);
  EXPECT_EQ(w, RUNNER_NOTICE_MAX_W) << "cut at 56 characters";
}

TEST(RunnerNotice, PlacedAtTheTopShrunkToNarrowAreas) {
  // The panel is centred, so 90 in 320 starts at (320 - 90) / 2 = 115. Eight pixels stay free on
  // either side: 348 is cut to 320 - 16 = 304, and its height to 18 * 304 / 348 = 15.7, rounded
  // down to 15. An area 24 wide or 24 high is refused.
  const struct {
    int panel, ref_w, ref_h;
    int ok;
    SDL_Rect rect;
  } cases[] = {
      {90, 320, 240, 1, {115, 8, 90, 18}},
      {264, 320, 224, 1, {28, 8, 264, 18}},
      {348, 320, 240, 1, {8, 8, 304, 15}},  // 304 / 348 of its height
      {90, 24, 240, 0, {}},
      {90, 320, 24, 0, {}},
  };
  for (const auto& c : cases) {
    SDL_Rect r = {};
    EXPECT_EQ(runner_notice_rect(c.panel, c.ref_w, c.ref_h, &r), c.ok) << c.panel << " in " << c.ref_w;
    // A refused placement has no rectangle to compare.
    if (!c.ok) continue;
    EXPECT_EQ(r.x, c.rect.x) << c.panel;
    EXPECT_EQ(r.y, c.rect.y) << c.panel;
    EXPECT_EQ(r.w, c.rect.w) << c.panel;
    EXPECT_EQ(r.h, c.rect.h) << c.panel;
  }
}

TEST(RunnerNotice, ShowsForTwoSecondsAndTheNewestWins) {
  runner_notice_show("Screenshot saved", 0);
  // Read after the show, so it is the notice's start or slightly later. The checks at 1900 and
  // 2100 ms stand 100 ms either side of the two seconds to absorb that gap.
  const uint64_t now = SDL_GetTicks64();
  ASSERT_NE(runner_notice_text(now), nullptr);
  EXPECT_STREQ(runner_notice_text(now), "Screenshot saved");
  EXPECT_NE(runner_notice_text(now + 1900), nullptr);
  EXPECT_EQ(runner_notice_text(now + 2100), nullptr);
  // Shown while the first notice still has time left, so this also proves that a new text replaces
  // the old one without waiting.
  runner_notice_showf(1, "Load failed: %s", "no state saved there");
  EXPECT_STREQ(runner_notice_text(SDL_GetTicks64()), "Load failed: no state saved there");
  runner_notice_show("", 0);
  EXPECT_EQ(runner_notice_text(SDL_GetTicks64()), nullptr) << "an empty text shows nothing";
}

TEST(RunnerNotice, DrawnOnTheRendererAtItsPlace) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("notice", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  // A 320 x 240 area on a 640 x 480 output makes each logical unit two output pixels.
  SDL_RenderSetLogicalSize(renderer, 320, 240);
  // Clears to opaque black, so a pixel the notice leaves alone reads 0xFF000000. The pixels are
  // read before any present, because SDL does not keep the back buffer's contents after one.
  const auto shown = [&](const char* text, int failed) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    runner_notice_show(text, failed);
    runner_notice_draw(renderer, 1);
    std::vector<uint32_t> out(640 * 480);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), 640 * 4), 0);
    return out;
  };
  // "State 2 saved": 90 x 18 at (115, 8) logical, twice that on the output.
  std::vector<uint32_t> out = shown("State 2 saved", 0);
  EXPECT_EQ(out[size_t(16) * 640 + 230], RUNNER_NOTICE_OK) << "top-left corner";
  // The panel covers 180 x 36 output pixels, so its last column is 179 and its last row 35 from
  // the corner.
  EXPECT_EQ(out[size_t(16 + 35) * 640 + 230 + 179], RUNNER_NOTICE_OK) << "bottom-right corner";
  EXPECT_EQ(out[size_t(15) * 640 + 230], 0xFF000000u) << "nothing above";
  int ink = 0;
  for (int y = 16; y < 52; ++y)
    for (int x = 230; x < 410; ++x) ink += out[size_t(y) * 640 + x] == RUNNER_NOTICE_INK;
  EXPECT_GT(ink, 100);
  out = shown("Save failed: game busy, try again", 1);
  // 33 characters make a panel 210 wide. Its left edge is (320 - 210) / 2 = 55 logical, or 110 on
  // the output, which is what 320 - 210 gives directly.
  EXPECT_EQ(out[size_t(16) * 640 + (320 - (33 * 6 + 12))], RUNNER_NOTICE_FAILED);
  runner_notice_show("", 0);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  runner_notice_draw(renderer, 1);
  std::vector<uint32_t> none(640 * 480);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, none.data(), 640 * 4);
  EXPECT_EQ(none[size_t(16) * 640 + 230], 0xFF000000u) << "no notice, no panel";

  // Fast-forward: the ">>" marker, 24 x 18 at (288, 214) logical, twice that
  // on the output; gone again when it ends.
  const auto marker = [&](int on) {
    runner_notice_fast_forward(on);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    runner_notice_draw(renderer, 1);
    std::vector<uint32_t> px(640 * 480);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 640 * 4);
    return px;
  };
  // The marker keeps eight logical pixels to the right and below: 320 - 288 - 24 = 8 and 240 - 214
  // - 18 = 8.
  std::vector<uint32_t> ff = marker(1);
  EXPECT_EQ(ff[size_t(428) * 640 + 576], RUNNER_NOTICE_OK) << "the marker's top-left corner";
  EXPECT_EQ(ff[size_t(428 + 35) * 640 + 576 + 47], RUNNER_NOTICE_OK) << "its bottom-right corner";
  EXPECT_EQ(ff[size_t(427) * 640 + 576], 0xFF000000u);
  int marker_ink = 0;
  for (int y = 428; y < 464; ++y)
    for (int x = 576; x < 624; ++x) marker_ink += ff[size_t(y) * 640 + x] == RUNNER_NOTICE_INK;
  EXPECT_GT(marker_ink, 20) << "the two arrows";
  ff = marker(0);
  EXPECT_EQ(ff[size_t(428) * 640 + 576], 0xFF000000u) << "no marker after fast-forward";
  // The texture belongs to this renderer, so it goes first; destroying the renderer frees its
  // textures and would leave a stale pointer behind.
  runner_notice_destroy_texture();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Without a logical size (an integer canvas at scale 3 on a 1280 x 800
// output) the notice grows with the picture: the area is 426 x 266, the
// 42-character panel 264 x 18 in it, three times that on the output.
TEST(RunnerNotice, GrowsWithAnIntegerCanvas) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("notice", 0, 0, 1280, 800, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  // 1280 / 3 is 426 and 800 / 3 is 266, each with 2 pixels over. Half of that remainder is the
  // offset of 1 on both axes.
  const RunnerPanelArea area = runner_panel_area(renderer, 3);
  EXPECT_EQ(area.w, 426);
  EXPECT_EQ(area.h, 266);
  EXPECT_EQ(area.k, 3);
  EXPECT_EQ(area.x0, 1);
  EXPECT_EQ(area.y0, 1);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  runner_notice_show("Save states are not available in this game", 1);
  runner_notice_draw(renderer, 3);
  std::vector<uint32_t> out(1280 * 800);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), 1280 * 4), 0);
  // (426 - 264) / 2 = 81: x 1 + 243, y 1 + 24, 792 x 54.
  EXPECT_EQ(out[size_t(25) * 1280 + 244], RUNNER_NOTICE_FAILED) << "top-left corner";
  // 264 x 18 at scale 3 is 792 x 54, so the last column and row are 791 and 53 from the corner.
  EXPECT_EQ(out[size_t(25 + 53) * 1280 + 244 + 791], RUNNER_NOTICE_FAILED) << "bottom-right corner";
  EXPECT_EQ(out[size_t(25) * 1280 + 243], 0xFF000000u) << "nothing left of it";
  EXPECT_EQ(out[size_t(25 + 54) * 1280 + 244], 0xFF000000u) << "nothing below it";
  // The notice is kept outside the renderer and would outlast this test, so it is emptied before
  // the window goes.
  runner_notice_show("", 0);
  runner_notice_destroy_texture();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
