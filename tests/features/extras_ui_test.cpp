// The Extras screen, the saved-progress prompts and the game guide on
// pixel-probed frames: navigation as a table read through the page state,
// the level list over a fake provider, guide scrolling and pictures from PNG
// files written here, the panels of both games, the frames each drawing
// refuses, and every guide text against the font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "games/features/draw_kit.h"
#include "games/features/extras_ui.h"
#include "games/features/extras_ui_internal.h"
#include "games/features/guide.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "tests/features/contrast.h"
#include "tests/features/png_fixture.h"
#include "tests/host/host_test_files.h"

namespace {

namespace xu = vask_extras_ui;

// Frames start in this colour, which none of the drawings' probed colours equals, so a pixel that
// still has it was not drawn on.
constexpr uint32_t kBackdrop = 0xFF123456;

// A picture of w * h ARGB pixels with no gap between rows, so its pitch is w * 4 bytes. at()
// checks no bounds: a probe must lie inside the frame, or it reads outside the vector.
struct Frame {
  int32_t w, h;
  std::vector<uint32_t> px;
  Frame(int32_t width, int32_t height, uint32_t fill = kBackdrop)
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  // The fill must be the one given to the constructor; with another, even a frame nobody drew on
  // counts as touched.
  bool untouched(uint32_t fill = kBackdrop) const {
    for (uint32_t p : px)
      if (p != fill) return false;
    return true;
  }
  // The pitch is in bytes, not pixels: 1280 for a frame 320 wide.
  void extras() { vask_extras_ui_render(px.data(), w, h, w * 4); }
};

// A snapshot. Drawing can change the state as well as input can (a selection or scroll past the
// end is pulled back by extras()), so tests that depend on this read it after drawing.
ExtrasUiState state() {
  ExtrasUiState s;
  vask_extras_ui_state(&s);
  return s;
}

// Sends a key going down; repeat 1 stands for a held key. The release case (pressed 0) is sent
// directly at the end of Navigation.
void press(int32_t action, int32_t repeat = 0) { vask_extras_ui_input(action, 1, repeat); }

// ---- Prompts ---------------------------------------------------------------------

// Over a black picture the panel's border stands out of the picture, and its
// choices and status text out of the panel.
TEST(ProgressPrompts, UnderBlackThePanelAndItsTextRead) {
  Frame f(320, 224, 0xFF000000);
  // The frame's centre, from which the prompts are laid out. The panel covers cx - 80 to cx + 79
  // and cy + 64 to cy + 108, here x 80 to 239 and y 176 to 220.
  const int32_t cx = 160, cy = 112;
  vask_extras_ui_progress_prompt(f.px.data(), f.w, f.h, f.w * 4, 1, "PROGRESS SAVED");
  EXPECT_EQ(f.at(cx - 80, cy + 64), uint32_t(vask_draw::BACKDROP_BORDER));
  EXPECT_EQ(f.at(cx + 79, cy + 108), uint32_t(vask_draw::BACKDROP_BORDER));
  EXPECT_EQ(f.at(cx - 79, cy + 65), uint32_t(vask_draw::BACKDROP_FILL));
  EXPECT_GT(contrast_ratio(f.at(cx - 80, cy + 64), 0xFF000000u), 7.0) << "the border on the picture";
  // The first columns of "C" (CONTINUE), "S" (SAVE GAME) and "P" (the status).
  for (const int32_t y : {cy + 73, cy + 83, cy + 95}) {
    // The status line starts 10 pixels left of the choices, which leave that room for the cursor.
    const int32_t x = y == cy + 95 ? cx - 67 : cx - 57;
    EXPECT_GT(contrast_ratio(f.at(x, y), vask_draw::BACKDROP_FILL), 4.5) << "row " << y - cy;
  }
  // The ring lies 3 pixels inside the panel's edge, so this probe is on its left side.
  EXPECT_GT(contrast_ratio(f.at(cx - 77, cy + 80), vask_draw::BACKDROP_FILL), 4.5) << "the accent ring";
}

TEST(ProgressPrompts, UnderWhiteTakeTheEndingColours) {
  // Both choices run, since the cursor and the accent colour must move together from one line to
  // the other.
  for (int32_t choice : {0, 1}) {
    SCOPED_TRACE(choice);
    Frame f(320, 224, 0xFFFFFFFF);
    const int32_t cx = 160, cy = 112;
    vask_extras_ui_progress_prompt(f.px.data(), f.w, f.h, f.w * 4, choice, nullptr);
    // Over white the colours come out at full strength: the grey of border and plain text, the
    // accent of ring, cursor and chosen line, and the panel's fill.
    const uint32_t g = 0xFFEEEEEE, a = 0xFF66FFFF, k = vask_draw::BACKDROP_FILL;
    EXPECT_EQ(f.at(cx - 80, cy + 64), g);
    EXPECT_EQ(f.at(cx + 79, cy + 108), g);
    // One pixel left of the border and one row below it the picture is still white, which fixes
    // the panel at 160 x 45.
    EXPECT_EQ(f.at(cx - 81, cy + 64), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(cx, cy + 109), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(cx - 79, cy + 65), k);
    EXPECT_EQ(f.at(cx - 77, cy + 67), a);
    EXPECT_EQ(f.at(cx + 76, cy + 105), a);
    // The row just inside the ring's top side at cy + 67 is fill again, so the ring is one pixel
    // thick.
    EXPECT_EQ(f.at(cx, cy + 68), k);
    // The cursor's widest row, and the other choice's row left black.
    const int32_t top = choice ? cy + 82 : cy + 72, other = choice ? cy + 72 : cy + 82;
    // The cursor is a triangle pointing right: on its top row just column cx - 70 is lit, and
    // three rows down it reaches cx - 67 and stops there.
    EXPECT_EQ(f.at(cx - 70, top), a);
    EXPECT_EQ(f.at(cx - 69, top), k);
    EXPECT_EQ(f.at(cx - 67, top + 3), a);
    EXPECT_EQ(f.at(cx - 66, top + 3), k);
    EXPECT_EQ(f.at(cx - 70, other), k);
    // The first column of "C" and of "S" (row 1 lit in both glyphs).
    EXPECT_EQ(f.at(cx - 57, cy + 73), choice ? g : a);
    EXPECT_EQ(f.at(cx - 57, cy + 83), choice ? a : g);
  }
}

TEST(ProgressPrompts, BrightnessIsTakenBeforeDrawing) {
  // Only the measured area is lit, by its blue channel; alpha counts for nothing.
  Frame f(320, 224, 0x00000000);
  const int32_t cx = 160, cy = 112;
  // One lit pixel at (237, 200) is enough for the full accent colour, so the brightest pixel
  // counts and not an average. Its alpha is 0 and only blue is set.
  f.px[size_t(cy + 88) * 320 + size_t(cx + 77)] = 0x000000FF;
  f.px[size_t(cy + 72) * 320 + size_t(cx)] = 0xFFFFFFFF;  // outside the measured rows
  vask_extras_ui_progress_prompt(f.px.data(), f.w, f.h, f.w * 4, 0, nullptr);
  EXPECT_EQ(f.at(cx - 77, cy + 67), 0xFF66FFFFu);
  // The colours scale with the brightness, rounded down: grey 238 * 200 / 255 = 186, accent red
  // 102 * 200 / 255 = 80, accent green and blue 255 * 200 / 255 = 200.
  Frame grey(320, 224, 0xFFC8C8C8);  // L = 200: G 186, A (80, 200, 200)
  vask_extras_ui_progress_prompt(grey.px.data(), grey.w, grey.h, grey.w * 4, 0, nullptr);
  EXPECT_EQ(grey.at(cx - 77, cy + 67), 0xFF50C8C8u);
  EXPECT_EQ(grey.at(cx - 57, cy + 83), 0xFFBABABAu) << "SAVE GAME, not chosen";
  // Brightness has a floor of 160, so that the prompt still reads over dark pictures: 238 * 160 /
  // 255 = 149 and 102 * 160 / 255 = 64.
  Frame dark(320, 224, 0xFF404040);  // L = 64, taken as 160: G 149, A (64, 160, 160)
  vask_extras_ui_progress_prompt(dark.px.data(), dark.w, dark.h, dark.w * 4, 0, nullptr);
  EXPECT_EQ(dark.at(cx - 77, cy + 67), 0xFF40A0A0u);
  EXPECT_EQ(dark.at(cx - 57, cy + 83), 0xFF959595u);
}

TEST(ProgressPrompts, StatusTextIsCutAt22) {
  // Characters advance by 6 pixels from cx - 67, so the 22nd has its middle column at 160 - 67 +
  // 126 + 2 = 221, and a 23rd would light column 227, which must stay fill.
  Frame f(320, 224, 0xFFFFFFFF);
  const int32_t cx = 160, cy = 112;
  vask_extras_ui_progress_prompt(f.px.data(), f.w, f.h, f.w * 4, 0, std::string(30, 'I').c_str());
  // "I" fills its middle column.
  EXPECT_EQ(f.at(cx - 67 + 21 * 6 + 2, cy + 97), 0xFFEEEEEEu);
  EXPECT_EQ(f.at(cx - 67 + 22 * 6 + 2, cy + 97), uint32_t(vask_draw::BACKDROP_FILL));
}

// Returns the whole frame, so comparing two results compares every pixel: equal vectors mean that
// both texts led to the same drawing.
std::vector<uint32_t> ending(const char* text, int32_t w = 320, int32_t h = 224) {
  Frame f(w, h);
  vask_extras_ui_ending_save_prompt(f.px.data(), f.w, f.h, f.w * 4, text);
  return f.px;
}

TEST(ProgressPrompts, EndingTexts) {
  // Exactly "SAVE FAILED" is replaced by the longer retry text. The match is on the whole string:
  // with a space added, the text is drawn as given and the frames differ.
  EXPECT_EQ(ending("SAVE FAILED"), ending("SAVE FAILED - RETRY"));
  EXPECT_NE(ending("SAVE FAILED"), ending("SAVE FAILED "));
  // Null and the empty text both fall back to "SAVE GAME".
  EXPECT_EQ(ending(nullptr), ending(""));
  EXPECT_EQ(ending(nullptr), ending("SAVE GAME"));
  EXPECT_NE(ending(nullptr), ending("PROGRESS SAVED"));
  // The text is cut at 21 characters, "A" to "U". The next check, one character shorter, shows
  // that the 21st is still drawn.
  EXPECT_EQ(ending("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), ending("ABCDEFGHIJKLMNOPQRSTU"));
  EXPECT_NE(ending("ABCDEFGHIJKLMNOPQRSTU"), ending("ABCDEFGHIJKLMNOPQRST"));

  const std::vector<uint32_t> px = ending(nullptr);
  const int32_t cx = 160, cy = 112;
  auto at = [&](int32_t x, int32_t y) { return px[size_t(y) * 320 + size_t(x)]; };
  // This panel starts 25 rows lower than the progress prompt's (cy + 89 against cy + 64), with the
  // same 3 pixels between its edge and the ring.
  EXPECT_EQ(at(cx - 80, cy + 89), 0xFFEEEEEEu);
  EXPECT_EQ(at(cx - 79, cy + 90), 0xFF000000u);
  EXPECT_EQ(at(cx - 77, cy + 92), 0xFF66FFFFu);
  EXPECT_EQ(at(cx - 71, cy + 96), 0xFF66FFFFu);
  EXPECT_EQ(at(cx - 58, cy + 97), 0xFFEEEEEEu);  // "S"
  // Row 112 + 111 = 223 is the last of the frame and keeps the backdrop, so the panel ends above
  // it.
  EXPECT_EQ(at(cx, cy + 111), kBackdrop);
}

TEST(ProgressPrompts, RefusedFrames) {
  // 320 x 224 is the smallest frame drawn on. A pitch must be a multiple of 4, so 1282 is refused,
  // while 1284, with one unused pixel per row, is accepted.
  const struct {
    int32_t w, h, pitch_extra;
    bool drawn;
  } cases[] = {
      {320, 224, 0, true}, {320, 223, 0, false}, {319, 224, 0, false}, {320, 224, 2, false}, {320, 224, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "+" + std::to_string(c.pitch_extra));
    const int32_t pitch = c.w * 4 + c.pitch_extra;
    // The buffers are sized by the pitch, not the width, with one element to spare. Each prompt
    // gets its own, so that one drawing cannot hide the other's refusal.
    std::vector<uint32_t> a(size_t(pitch) * size_t(c.h) / 4 + 1, kBackdrop), b = a;
    vask_extras_ui_progress_prompt(a.data(), c.w, c.h, pitch, 0, "X");
    vask_extras_ui_ending_save_prompt(b.data(), c.w, c.h, pitch, "X");
    // Comparing whole buffers also catches a refusal that comes after some pixels were already
    // written.
    const std::vector<uint32_t> blank(a.size(), kBackdrop);
    EXPECT_EQ(a != blank, c.drawn);
    EXPECT_EQ(b != blank, c.drawn);
  }
  // A null picture must return without a write. The two calls below have a negative pitch and one
  // of 1276 bytes, room for just 319 of the 320 pixels.
  vask_extras_ui_progress_prompt(nullptr, 320, 224, 1280, 0, "X");
  Frame f(320, 224);
  vask_extras_ui_progress_prompt(f.px.data(), 320, 224, -1280, 0, "X");
  vask_extras_ui_progress_prompt(f.px.data(), 320, 224, 1276, 0, "X");
  EXPECT_TRUE(f.untouched());
}

TEST(ProgressPrompts, HeightTimesPitchWithin2To31) {
  // Address space only: the pages a drawing touches are the only ones used.
  const int32_t h = 224;
  // fits is the largest multiple of 4 whose product with 224 stays within 2^31 - 1: 9586980 * 224
  // = 2147483520. With over, 4 bytes more per row, the product is 2147484416 and passes the limit.
  const int32_t fits = int32_t(0x7FFFFFFF / h) & ~3, over = fits + 4;
  // Sized for the larger pitch, so both calls fit into one mapping. The product is taken in size_t
  // because it does not fit int32_t.
  const size_t bytes = size_t(over) * size_t(h);
  // About 2 GB without reserved memory. Anonymous pages read as zero, so a pixel of 0 below means
  // that nothing was drawn there.
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  uint32_t* px = static_cast<uint32_t*>(map);
  auto at = [&](int32_t pitch, int32_t x, int32_t y) { return px[size_t(y) * size_t(pitch / 4) + size_t(x)]; };
  // The pitch to be refused goes first, while the mapping is still all zero. Both probes look at
  // the panel's top border, row 112 + 89.
  vask_extras_ui_ending_save_prompt(px, 320, h, over, nullptr);
  EXPECT_EQ(at(over, 160, 112 + 89), 0u);
  vask_extras_ui_ending_save_prompt(px, 320, h, fits, nullptr);
  EXPECT_EQ(at(fits, 160, 112 + 89), 0xFFEEEEEEu);
  munmap(map, bytes);
}

// ---- Guide ---------------------------------------------------------------------

TEST(Guide, Moves) {
  // The page is clamped to the section before the step is added and the sum is clamped again: with
  // 5 pages, page 9 and step -1 go 9, 4, 3, and page 1 with step 7 stops at 4. An unknown game or
  // section gives 0.
  const struct {
    int32_t game;
    uint32_t section, page;
    int32_t step;
    uint32_t to;
  } cases[] = {
      {1, 0, 4, 1, 4},  {1, 0, 0, -1, 0}, {1, 0, 2, 1, 3},  {1, 0, 2, -1, 1}, {1, 0, 9, -1, 3},  // page first clamped
      {1, 0, 1, 7, 4},  {1, 3, 1, -5, 0}, {2, 0, 0, 1, 0},  {2, 0, 0, -1, 0}, {2, 0, 3, 0, 0},
      {2, 2, 0, 1, 1},  {1, 4, 0, 1, 0},  {3, 0, 0, 1, 0},  {0, 0, 2, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vask_guide_move(c.game, c.section, c.page, c.step), c.to)
        << c.game << "/" << c.section << "/" << c.page << " " << c.step;
}

TEST(Guide, TablesAndLookups) {
  // Pictures are listed one per page. Groups are listed once when the section's pages share one,
  // otherwise per page.
  const struct {
    int32_t game;
    uint32_t section, pages;
    std::vector<const char*> pictures;
    std::vector<const char*> groups;
  } tables[] = {
      {1, 0, 5, {"kd1-units", "kd1-units", "kd1-units", "kd1-units", "kd1-units"}, {"kd1-unit-stat-contracts"}},
      {1, 1, 2, {"kd1-hud", "kd1-hazards"}, {"kd1-hud", "kd1-hazards"}},
      {1, 2, 2, {"kd1-basic-1", "kd1-basic-2"}, {"kd1-basics"}},
      {1, 3, 2, {"kd1-advanced-1", "kd1-advanced-2"}, {"kd1-advanced"}},
      {2, 0, 1, {"kd2-units"}, {"kd2-units"}},
      {2, 1, 1, {"kd2-hud"}, {"kd2-hud"}},
      {2, 2, 2, {"kd2-basic-1", "kd2-basic-2"}, {"kd2-basics"}},
      {2, 3, 2, {"kd2-advanced-1", "kd2-advanced-2"}, {"kd2-advanced"}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(std::to_string(t.game) + "/" + std::to_string(t.section));
    // Stops the test on a wrong count, since the loop below indexes the expected pictures up to
    // t.pages.
    ASSERT_EQ(vask_guide_page_count(t.game, t.section), t.pages);
    for (uint32_t p = 0; p < t.pages; ++p) {
      const GuidePage* g = vask_guide_page(t.game, t.section, p);
      ASSERT_NE(g, nullptr);
      EXPECT_STREQ(g->picture, t.pictures[p]);
      EXPECT_STREQ(g->group, t.groups[t.groups.size() == 1 ? 0 : p]);
    }
    // The index one past the last page must give null, not the last page again.
    EXPECT_EQ(vask_guide_page(t.game, t.section, t.pages), nullptr);
  }
  const char* names[] = {"Units", "HUD & hazards", "Basic strategy", "Advanced strategy"};
  for (uint32_t s = 0; s < 4; ++s) EXPECT_STREQ(vask_guide_section_name(s), names[s]);
  EXPECT_EQ(vask_guide_section_name(4), nullptr);
  // Section 4 does not exist for any game number; games 0 and 3 are also probed with section 0
  // after the loop.
  for (int32_t game : {0, 1, 2, 3}) {
    EXPECT_EQ(vask_guide_page_count(game, 4), 0u);
    EXPECT_EQ(vask_guide_page(game, 4, 0), nullptr);
  }
  EXPECT_EQ(vask_guide_page_count(3, 0), 0u);
  EXPECT_EQ(vask_guide_page(0, 0, 0), nullptr);
}

// Every text in the font's characters (a missing glyph draws the hollow box),
// bodies and captions of the lengths that make scrolling run, strategy
// titles numbered.
TEST(Guide, EveryTextInTheFont) {
  // The glyph for a character outside the font. The loop below compares glyph pointers, not
  // pixels, so this relies on missing characters sharing one glyph address.
  const uint8_t* box = vask_draw::font_glyph('\x01');
  for (int32_t game : {1, 2})
    for (uint32_t s = 0; s < 4; ++s)
      for (uint32_t p = 0; p < vask_guide_page_count(game, s); ++p) {
        const GuidePage* g = vask_guide_page(game, s, p);
        SCOPED_TRACE(std::to_string(game) + "/" + std::to_string(s) + "/" + std::to_string(p) + " " + g->title);
        // None of the six strings may be null, because the inner loop reads them at once. A
        // newline has no glyph but is allowed as a line break.
        for (const char* t : {g->title, g->text, g->caption, g->picture_note, g->group, g->picture})
          for (const char* c = t; *c; ++c)
            EXPECT_TRUE(*c == '\n' || vask_draw::font_glyph(*c) != box) << "'" << *c << "' in " << t;
        EXPECT_GE(strlen(g->text), 100u);
        EXPECT_LE(strlen(g->text), 420u);
        EXPECT_GE(strlen(g->caption), 50u);
        EXPECT_LE(strlen(g->caption), 90u);
        EXPECT_NE(strstr(g->text, "unavailable in this build"), nullptr);
        // Sections 2 and 3 are the strategy ones; their page 0 must be titled "1. ..." and so on.
        // Three characters are compared, which holds for single-digit page numbers.
        if (s >= 2) {
          EXPECT_EQ(std::string(g->title).substr(0, 3), std::to_string(p + 1) + ". ");
        }
      }
}

// ---- Extras ---------------------------------------------------------------------

// A fake level list: count (null count_fn when absent), titles, details and
// enabled flags by index; launches recorded, answered by launch_answer.
struct FakeLevels {
  // Kept apart from titles.size() on purpose: a count above it gives rows for which fake_item
  // answers 0.
  uint64_t count = 0;
  bool has_count = true;
  std::vector<std::string> titles;
  // May be shorter than titles; rows past its end count as enabled.
  std::vector<int32_t> enabled;
  std::vector<uint32_t> launched;
  int launch_answer = 1;
  std::string detail = "DETAIL";
};
// Global because the callbacks get a null context pointer. SetUp replaces it before each test.
FakeLevels g_levels;

uint64_t fake_count(void*, int32_t) { return g_levels.count; }
// The row gets pointers into g_levels, so the strings must not change or move while the caller
// still reads them.
int fake_item(void*, int32_t, uint32_t i, ExtrasLevelRow* row) {
  if (i >= g_levels.titles.size()) return 0;
  row->title = g_levels.titles[i].c_str();
  row->detail = g_levels.detail.c_str();
  row->enabled = i < g_levels.enabled.size() ? g_levels.enabled[i] : 1;
  return 1;
}
// Records the index before answering, so a launch answered with 0 is in the list too.
int fake_launch(void*, int32_t, uint32_t i) {
  g_levels.launched.push_back(i);
  return g_levels.launch_answer;
}

// Starts each test as game 1 with no provider and no notice, with pictures looked up in a folder
// of its own. The module keeps its state between tests, so a test that needs levels or a notice
// sets them itself.
class Extras : public ::testing::Test {
 protected:
  void SetUp() override {
    g_levels = FakeLevels{};
    vask_extras_ui_init(1, dir_.path().c_str());
    vask_extras_ui_set_level_provider(nullptr);
    vask_extras_ui_notice(nullptr);
  }
  // Sets the module up without a picture folder while dir_ still exists; the member is destroyed
  // after TearDown.
  void TearDown() override { vask_extras_ui_init(1, nullptr); }
  // With false the provider has no count function but still has the other two, which
  // NoLevelsAvailable uses.
  void provide(bool count = true) {
    ExtrasLevelProvider p{nullptr, count ? fake_count : nullptr, fake_item, fake_launch};
    vask_extras_ui_set_level_provider(&p);
  }
  // The key is the file name without ".png", in the folder handed to init by SetUp.
  void picture(const std::string& key, uint32_t w, uint32_t h, PngPixel colour = {255, 0, 0, 255}) {
    write_file(dir_.file(key + ".png"), png_solid(w, h, colour));
  }
  TempDir dir_;
};

TEST_F(Extras, Navigation) {
  // The five Units pages share this key, so their picture can be toggled; the HUD page entered
  // later has no file and cannot.
  picture("kd1-units", 4, 2);
  // Each step starts from the state the one before left, so inserting or removing a step changes
  // what the later ones must expect.
  const struct {
    int32_t action, repeat;
    int open;
    ExtrasUiState s;  // kind, selection, section, page, scroll, picture
  } steps[] = {
      {FERROX_UI_ACCEPT, 0, 0, {0, 0, 0, 0, 0, 0}},  // closed: ignored
      {FERROX_UI_TOGGLE_MENU, 1, 0, {0, 0, 0, 0, 0, 0}},
      {FERROX_UI_TOGGLE_MENU, 0, 1, {0, 0, 0, 0, 0, 0}},
      {FERROX_UI_DOWN, 0, 1, {0, 1, 0, 0, 0, 0}},
      {FERROX_UI_RIGHT, 0, 1, {0, 1, 0, 0, 0, 0}},
      {FERROX_UI_ACCEPT, 1, 1, {0, 1, 0, 0, 0, 0}},  // accept ignores repeats
      {FERROX_UI_ACCEPT, 0, 1, {2, 0, 0, 0, 0, 0}},  // the sections page
      {FERROX_UI_RIGHT, 1, 1, {2, 3, 0, 0, 0, 0}},   // repeats move lists
      {FERROX_UI_LEFT, 0, 1, {2, 0, 0, 0, 0, 0}},
      {FERROX_UI_ACCEPT, 0, 1, {3, 0, 0, 0, 0, 0}},  // units, page 0
      {FERROX_UI_LEFT, 0, 1, {3, 0, 0, 0, 0, 0}},
      {FERROX_UI_UP, 0, 1, {3, 0, 0, 0, 0, 0}},
      {FERROX_UI_DOWN, 1, 1, {3, 0, 0, 0, 1, 0}},
      {FERROX_UI_RIGHT, 0, 1, {3, 0, 0, 1, 0, 0}},
      {FERROX_UI_RIGHT, 0, 1, {3, 0, 0, 2, 0, 0}},
      {FERROX_UI_RIGHT, 0, 1, {3, 0, 0, 3, 0, 0}},
      {FERROX_UI_RIGHT, 0, 1, {3, 0, 0, 4, 0, 0}},
      {FERROX_UI_DOWN, 0, 1, {3, 0, 0, 4, 1, 0}},
      {FERROX_UI_ACCEPT, 0, 1, {3, 0, 0, 4, 1, 1}},
      {FERROX_UI_RIGHT, 0, 1, {3, 0, 0, 4, 0, 0}},  // the last page: stays, scroll and picture reset
      {FERROX_UI_ACCEPT, 0, 1, {3, 0, 0, 4, 0, 1}},
      {FERROX_UI_BACK, 1, 1, {3, 0, 0, 4, 0, 1}},   // back ignores repeats
      {FERROX_UI_BACK, 0, 1, {3, 0, 0, 4, 0, 0}},   // hides the picture first
      {FERROX_UI_BACK, 0, 1, {2, 0, 0, 4, 0, 0}},   // then the sections, on the section
      {FERROX_UI_DOWN, 0, 1, {2, 1, 0, 4, 0, 0}},
      {FERROX_UI_ACCEPT, 0, 1, {3, 1, 1, 0, 0, 0}},
      {FERROX_UI_ACCEPT, 0, 1, {3, 1, 1, 0, 0, 0}},  // no picture file: no toggle
      {FERROX_UI_BACK, 0, 1, {2, 1, 1, 0, 0, 0}},
      {FERROX_UI_BACK, 0, 1, {0, 1, 1, 0, 0, 0}},  // home, on the guide
      {FERROX_UI_UP, 0, 1, {0, 0, 1, 0, 0, 0}},
      {FERROX_UI_ACCEPT, 0, 1, {1, 0, 1, 0, 0, 0}},  // levels (none)
      {FERROX_UI_BACK, 0, 1, {0, 0, 1, 0, 0, 0}},
      {7, 0, 1, {0, 0, 1, 0, 0, 0}},
      {FERROX_UI_BACK, 0, 0, {0, 0, 1, 0, 0, 0}},  // home: closes
      {FERROX_UI_TOGGLE_MENU, 0, 1, {0, 0, 1, 0, 0, 0}},  // reopens where it was
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const auto& st = steps[i];
    press(st.action, st.repeat);
    const ExtrasUiState s = state();
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(vask_extras_ui_is_open(), st.open);
    EXPECT_EQ(s.page_kind, st.s.page_kind);
    EXPECT_EQ(s.selection, st.s.selection);
    EXPECT_EQ(s.section, st.s.section);
    EXPECT_EQ(s.page, st.s.page);
    EXPECT_EQ(s.scroll, st.s.scroll);
    EXPECT_EQ(s.picture, st.s.picture);
  }
  // The last step left the screen open, so a release that acted like a press would close it here.
  vask_extras_ui_input(FERROX_UI_TOGGLE_MENU, 0, 0);  // not pressed
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  // The steps left section 1 behind. Closing alone keeps the place, as the reopening step shows;
  // reset also clears it.
  vask_extras_ui_reset();
  EXPECT_EQ(vask_extras_ui_is_open(), 0);
  EXPECT_EQ(state().section, 0u);
}

// The level page's geometry on 320 x 224: x 8, bw 304, v 5 rows.
constexpr int32_t X = 8, BW = 304;
// Five rows fit on this frame: the last starts at 43 + 88 = 131 and their area ends before row 43
// + 110 = 153.
int32_t row_top(int32_t i) { return 43 + 22 * i; }

// Needs home with its first entry selected, as after init or reset, because accept opens whatever
// is selected. A failed ASSERT leaves just this helper; the test itself runs on.
void open_levels() {
  vask_extras_ui_open();
  press(FERROX_UI_ACCEPT);
  ASSERT_EQ(state().page_kind, 1u);
}

TEST_F(Extras, LevelListFromTheProvider) {
  g_levels.count = 10;
  for (int i = 0; i < 10; ++i) g_levels.titles.push_back(std::string(8, 'I'));
  // Just row 1 is disabled; the rows from 2 on have no entry and count as enabled.
  g_levels.enabled = {1, 0};
  provide();
  open_levels();
  // Right moves by the five visible rows and the two downs by one each: 0, 5, 6, 7.
  press(FERROX_UI_RIGHT);
  press(FERROX_UI_DOWN);
  press(FERROX_UI_DOWN);
  EXPECT_EQ(state().selection, 7u);

  // Count 3 with selection 7 left over: drawn and moved from 2.
  g_levels.count = 3;
  Frame f(320, 224);
  f.extras();
  // Drawing pulls the selection back to 3 - 1 = 2 and stores it, which is why the state shows it
  // before any key is pressed.
  EXPECT_EQ(state().selection, 2u);
  EXPECT_EQ(f.at(X + 11, row_top(2)), 0xFF2B131Du);             // the band
  EXPECT_EQ(f.at(X + 16, row_top(2) + 4), 0xFFFFFF66u);         // ">"
  EXPECT_EQ(f.at(X + 30, row_top(2) + 4), 0xFFFFFF66u);         // "I", selected
  EXPECT_EQ(f.at(X + 30, row_top(0) + 4), 0xFFEEEEEEu);
  EXPECT_EQ(f.at(X + 30, row_top(1) + 4), 0xFFE0ADA2u);         // enabled 0
  EXPECT_NE(f.at(X + 30, row_top(3) + 4), 0xFFEEEEEEu);         // no fourth row
  EXPECT_EQ(f.at(X + BW - 11, row_top(0)), 0xFF751F2Bu);        // no scroll bar: all rows fit
  EXPECT_EQ(f.at(X + 15, 224 - 52), 0xFFEEEEEEu);               // "D" of the detail
  // Moves from the stored 2 to 1. Counted from the old 7 it would be 6, cut to 2 again.
  press(FERROX_UI_UP);
  EXPECT_EQ(state().selection, 1u);

  // Accept on the disabled row starts nothing.
  press(FERROX_UI_ACCEPT);
  EXPECT_TRUE(g_levels.launched.empty());
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  press(FERROX_UI_UP);
  // A launch answered with 0 leaves the screen open for another try; an answer of 1 closes it. Row
  // 0 is therefore launched twice.
  g_levels.launch_answer = 0;
  press(FERROX_UI_ACCEPT);
  EXPECT_EQ(g_levels.launched, std::vector<uint32_t>{0});
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  g_levels.launch_answer = 1;
  press(FERROX_UI_ACCEPT);
  EXPECT_EQ(g_levels.launched, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(vask_extras_ui_is_open(), 0);
}

TEST_F(Extras, LevelScrollBarAndUnavailableRows) {
  g_levels.count = 70000;  // counts as 65,535
  // Only index 0 has a title, so the rows at the end of the list get no answer from the provider.
  g_levels.titles = {"FIRST"};
  provide();
  open_levels();
  // 20000 steps of 5 would reach 100000, well past the last index of the capped list, 65535 - 1 =
  // 65534, where the selection must stop.
  for (int i = 0; i < 20000; ++i) press(FERROX_UI_RIGHT);
  EXPECT_EQ(state().selection, 65534u);
  Frame f(320, 224);
  f.extras();
  // Thumb of 4 rows at the bottom of the five rows' track.
  EXPECT_EQ(f.at(X + BW - 11, 43), 0xFF2B131Du);
  // By proportion the thumb would be 110 * 5 / 65535, far below one pixel; it is still 4 rows
  // high. The probe one row higher finds the bare track.
  EXPECT_EQ(f.at(X + BW - 10, 43 + 110 - 4), 0xFFFFA044u);
  EXPECT_EQ(f.at(X + BW - 10, 43 + 110 - 5), 0xFF2B131Du);
  EXPECT_EQ(f.at(X + BW - 9, 43 + 110 - 4), 0xFF751F2Bu);
  // The missing row reads "UNAVAILABLE" (its "U" in the first column).
  EXPECT_EQ(f.at(X + 28, row_top(4) + 4), 0xFFFFFF66u);
}

TEST_F(Extras, NoLevelsAvailable) {
  // A provider without a count function and one that counts 0 must give the same page.
  for (bool with_count : {false, true}) {
    SCOPED_TRACE(with_count);
    g_levels.count = 0;
    provide(with_count);
    // The second pass would otherwise find the screen open on the level page, and open_levels
    // needs home.
    vask_extras_ui_reset();
    open_levels();
    press(FERROX_UI_DOWN);
    // With no rows there is no last index to clamp to, and the selection must stay 0 instead of
    // wrapping below it.
    EXPECT_EQ(state().selection, 0u);
    Frame f(320, 224);
    f.extras();
    EXPECT_EQ(f.at(X + 16, 56), 0xFFEEEEEEu);     // "N"
    EXPECT_EQ(f.at(X + 13, 224 - 25), 0xFFFFFF66u);  // "B" of "BACK: EXTRAS"
    EXPECT_EQ(f.at(X + 16, row_top(0) + 4), 0xFF751F2Bu);  // no rows
  }
}

TEST_F(Extras, NoticeOnHomeAndLevelPages) {
  // 214 characters, far more than a line holds; the drawing has to cope with the length, and its
  // start must still show.
  vask_extras_ui_notice(("PROGRESS SAVED" + std::string(200, 'X')).c_str());
  vask_extras_ui_open();
  Frame f(320, 224);
  f.extras();
  EXPECT_EQ(f.at(X + 13, 224 - 77 + 1), 0xFFFFFF66u);  // "P"
  // Null removes the notice, so on a fresh frame the pixel of its "P" has the panel's colour.
  vask_extras_ui_notice(nullptr);
  Frame g(320, 224);
  g.extras();
  EXPECT_EQ(g.at(X + 13, 224 - 77 + 1), 0xFF751F2Bu);
}

TEST_F(Extras, ScrollPastTheEndIsPulledBack) {
  vask_extras_ui_open();
  press(FERROX_UI_DOWN);
  press(FERROX_UI_ACCEPT);
  press(FERROX_UI_ACCEPT);
  // Input stops at 64 without knowing how many lines the text has; drawing knows, and does the
  // exact clamp.
  for (int i = 0; i < 80; ++i) press(FERROX_UI_DOWN);
  EXPECT_EQ(state().scroll, 64u);
  const GuidePage* g = vask_guide_page(1, 0, 0);
  Frame f(320, 224);
  // The canvas has no size, so wrapped is called for the line count it returns. It must get the
  // page's own text width, 304 - 26 = 278, or the count differs from the drawn one.
  const ArgbCanvas none{f.px.data(), 0, 0, 0};
  const int32_t t = xu::wrapped(&none, 0, 0, BW - 26, 0, g->text, 0, 0);
  // Lines are 10 rows high: (224 - 33 - 57 - 62) / 10 = 72 / 10 gives 7 visible lines.
  const int32_t s = (224 - 33 - 57 - 62) / 10;  // 320 wide: the 57-row example box
  // If the text fitted, the expected scroll below would be zero or negative and the test would
  // prove nothing.
  ASSERT_GT(t, s);
  f.extras();
  // The largest useful scroll puts the last line at the bottom of the visible ones, and drawing
  // stores it in the state.
  EXPECT_EQ(state().scroll, uint32_t(t - s));
  // A frame tall enough for the whole text scrolls back to 0.
  Frame tall(320, 600);
  tall.extras();
  EXPECT_EQ(state().scroll, 0u);
}

TEST_F(Extras, Pictures) {
  picture("wide", 4096, 1);
  picture("edge", 2048, 1);
  // The file a/b.png really exists, so width 0 for that key shows that the separator is refused,
  // not that the file is missing.
  std::filesystem::create_directories(dir_.file("a"));
  picture("a/b", 2, 2);
  // Starting at -1 tells a size reported as 0 from one never written.
  int32_t w = -1, h = -1;
  const struct {
    const char* key;
    int32_t width;
  } cases[] = {
      {"a/b", 0}, {"a\\b", 0}, {"c:d", 0}, {"..x", 0}, {"wide", 0}, {"edge", 2048}, {"missing", 0},
  };
  // The order matters at the end: "missing" follows "edge", so its 0 shows that a failed load also
  // drops the picture loaded before.
  for (const auto& c : cases) {
    xu::load_image(c.key);
    xu::picture_size(&w, &h);
    EXPECT_EQ(w, c.width) << c.key;
  }
  xu::load_image(std::string(96, 'k').c_str());
  xu::picture_size(&w, nullptr);
  EXPECT_EQ(w, 0);

  // A key that failed is not tried again until another key was asked for.
  xu::load_image("late");
  // The file appears after the first attempt failed. Asking for the same key again still gives 0,
  // which spares a file access on each drawn frame.
  picture("late", 3, 1);
  xu::load_image("late");
  xu::picture_size(&w, nullptr);
  EXPECT_EQ(w, 0);
  // Asking for another key makes the module forget the failure, so "late" is now read from its
  // file.
  xu::load_image("edge");
  xu::load_image("late");
  xu::picture_size(&w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
}

TEST_F(Extras, PictureFittedIntoThePage) {
  picture("kd1-units", 4, 2, {0, 255, 0, 0});  // alpha ignored
  vask_extras_ui_open();
  // Down selects the guide on home; the three accepts open the sections, then Units, then its
  // picture.
  press(FERROX_UI_DOWN);
  press(FERROX_UI_ACCEPT);
  press(FERROX_UI_ACCEPT);
  press(FERROX_UI_ACCEPT);
  ASSERT_EQ(state().picture, 1u);
  Frame f(320, 224);
  f.extras();
  // W 278, H 134: 278 x 139 is too high, so 268 x 134, left 8 + 13 + 5, top 55.
  EXPECT_EQ(f.at(X + 13 + 5, 55), 0xFF00FF00u);
  // The last pixel of the 268 x 134 picture. The two probes below, one column left and one row
  // under it, must not be green.
  EXPECT_EQ(f.at(X + 13 + 5 + 267, 55 + 133), 0xFF00FF00u);
  EXPECT_NE(f.at(X + 13 + 4, 55), 0xFF00FF00u);
  EXPECT_NE(f.at(X + 13 + 5, 55 + 134), 0xFF00FF00u);
}

TEST_F(Extras, RefusedFramesAndPanels) {
  vask_extras_ui_open();
  // The frame must be 160 to 8192 wide and at least 144 high; the sizes sit on both sides of these
  // limits, with only the upper one lacking a drawn case.
  const struct {
    int32_t w, h;
    bool drawn;
  } sizes[] = {{159, 224, false}, {160, 224, true}, {320, 143, false}, {320, 144, true}, {8193, 144, false}};
  for (const auto& c : sizes) {
    Frame f(c.w, c.h);
    f.extras();
    EXPECT_EQ(!f.untouched(), c.drawn) << c.w << "x" << c.h;
  }
  Frame f(320, 224);
  // A row too short for 320 pixels, a pitch that is no multiple of 4 and a null picture; the frame
  // must stay untouched through all three.
  vask_extras_ui_render(f.px.data(), 320, 224, 1276);
  vask_extras_ui_render(f.px.data(), 320, 224, 1282);
  vask_extras_ui_render(nullptr, 320, 224, 1280);
  EXPECT_TRUE(f.untouched());

  // Game 1: background and dots over the whole frame, the rings inside.
  f.extras();
  EXPECT_EQ(f.at(0, 0), 0xFF2B131Du);
  // The dots are staggered: one covers (6, 2) and (7, 3), and 8 rows lower they sit 4 columns to
  // the left, so x 2 is lit and x 6 is bare.
  EXPECT_EQ(f.at(6, 2), 0xFF562432u);
  EXPECT_EQ(f.at(7, 3), 0xFF562432u);
  EXPECT_EQ(f.at(2, 10), 0xFF562432u);
  EXPECT_EQ(f.at(6, 10), 0xFF2B131Du);
  EXPECT_EQ(f.at(X + 1, 100), 0xFFFFA044u);
  EXPECT_EQ(f.at(X + 3, 100), 0xFF2B131Du);
  EXPECT_EQ(f.at(X + 6, 100), 0xFF751F2Bu);
  EXPECT_EQ(f.at(X + 20, 33), 0xFFEEEEEEu);  // the rule

  // Game 2: the ringed box over the game picture.
  vask_extras_ui_init(2, nullptr);
  // Init for the other game has to be followed by open, or the frame below would not be drawn on.
  vask_extras_ui_open();
  Frame g(320, 224);
  g.extras();
  // Outside the box the game picture stays, where game 1 covers the whole frame.
  EXPECT_EQ(g.at(2, 2), kBackdrop);
  EXPECT_EQ(g.at(X + 1, 100), 0xFFEEEEEEu);
  EXPECT_EQ(g.at(X + 2, 100), 0xFF000000u);
  EXPECT_EQ(g.at(X + 4, 100), 0xFFFFFF66u);
  EXPECT_EQ(g.at(X + 5, 100), 0xFF000000u);
  EXPECT_EQ(g.at(X + 7, 100), 0xFF006644u);
  // The right side mirrors the left: box column 304 - 8 = 296 matches column 7, and 298 matches
  // column 5.
  EXPECT_EQ(g.at(X + BW - 8, 100), 0xFF006644u);
  EXPECT_EQ(g.at(X + BW - 6, 100), 0xFF000000u);
  EXPECT_EQ(g.at(X + 11, row_top(0)), 0xFF000000u);  // the band
}

}  // namespace
