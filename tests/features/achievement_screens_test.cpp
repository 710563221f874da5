// The drawing kit and the achievement screens on 320 x 224 frames, probed
// pixel by pixel: the word-wrap rule as a table, the box fill and the font,
// the list's rows, selection and scroll bar, the toast and its clock (a fake
// one), badges from PNG files written here (scaling, blending, 16-bit
// channels, sizes from the header, refused paths, the cache) and the frames
// the screens refuse.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "games/features/achievement_ui.h"
#include "games/features/achievement_ui_internal.h"
#include "games/features/achievements.h"
#include "games/features/achievements_internal.h"
#include "games/features/draw_kit.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "tests/features/contrast.h"
#include "tests/features/png_fixture.h"
#include "tests/host/host_test_files.h"

namespace {

namespace ui = vask_achievement_ui;

enum : int32_t { W = 320, H = 224 };
constexpr uint32_t kBackdrop = 0x80204060;

// ---- Word wrap ------------------------------------------------------------------

std::vector<std::string> wrap_all(const char* text, int32_t n) {
  std::vector<std::string> lines;
  const char* cursor = text;
  const char* line = nullptr;
  int32_t length = 0;
  while (lines.size() < 16 && vask_draw::wrap_line(&cursor, n, &line, &length)) lines.emplace_back(line, length);
  return lines;
}

TEST(DrawKit, WordWrap) {
  const struct Case {
    const char* text;
    int32_t n;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab cd", 5, {"ab cd"}},                       // the end within n
      {"ab cde", 5, {"ab", "cde"}},                  // the end right after n does not fit
      {"abcde\nfg", 5, {"abcde", "fg"}},             // a break right after n ends the line there
      {"abc\ndef", 5, {"abc", "def"}},               // a break within n
      {"abcde fg", 5, {"abcde", "fg"}},              // a blank right after n does not count
      {"abcdefgh", 5, {"abcde", "fgh"}},             // no blank: cut after exactly n
      {"ab cd ef gh", 7, {"ab cd", "ef gh"}},        // the last blank within n
      {"   ab", 5, {"ab"}},                          // leading blanks skipped
      {"ab\n\ncd", 5, {"ab", "", "cd"}},             // two breaks: an empty line
      {"ab\n", 5, {"ab"}},
      {"   ", 5, {}},
      {"", 5, {}},
      {"abc", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_all(c.text, c.n), c.lines) << '"' << c.text << "\" n=" << c.n;
  const char* cursor = nullptr;
  const char* line = nullptr;
  int32_t length = 0;
  EXPECT_EQ(vask_draw::wrap_line(&cursor, 5, &line, &length), 0);
}

// ---- Kit --------------------------------------------------------------------------

struct Canvas {
  std::vector<uint32_t> pixels;
  ArgbCanvas c;
  Canvas(int32_t w, int32_t h, int32_t pitch) : pixels(size_t(pitch) * size_t(h), 0), c{pixels.data(), w, h, pitch} {}
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(c.pitch) + size_t(x)]; }
  int lit(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : pixels) n += p == colour;
    return n;
  }
};

TEST(DrawKit, BubbleCutsItsCornersInTwoSteps) {
  Canvas k(24, 12, 24);
  vask_draw::bubble(&k.c, 2, 1, 20, 10, 7);  // x 2..21, y 1..10
  const struct Point {
    int32_t x, y;
    bool filled;
  } points[] = {
      {2, 1, false},  {5, 1, false},  {6, 1, true},   {17, 1, true},  {18, 1, false},  // top row: x + 4 .. x + w - 5
      {2, 5, true},   {21, 5, true},  {1, 5, false},  {22, 5, false},                  // rows y + 4 .. y + h - 5
      {2, 4, false},  {3, 3, false},  {4, 3, true},   {19, 3, true},  {20, 3, false},  // rows y + 2 .. y + h - 3
      {4, 8, true},   {3, 8, false},  {6, 10, true},  {5, 10, false}, {2, 6, true},   {2, 7, false},
  };
  for (const Point& p : points) EXPECT_EQ(k.at(p.x, p.y) == 7, p.filled) << p.x << "," << p.y;
}

std::vector<bool> glyph_bits(char c) {
  Canvas k(5, 7, 5);
  vask_draw::glyph(&k.c, 0, 0, c, 1);
  std::vector<bool> bits;
  for (uint32_t p : k.pixels) bits.push_back(p == 1);
  return bits;
}

TEST(DrawKit, GlyphsAreUpperCasedAndUnknownCharactersDrawTheBox) {
  EXPECT_EQ(glyph_bits('a'), glyph_bits('A'));
  EXPECT_EQ(glyph_bits('z'), glyph_bits('Z'));
  EXPECT_NE(glyph_bits('A'), glyph_bits('B'));
  // 'T': the middle column full, the others only at the top.
  const std::vector<bool> t = glyph_bits('T');
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(t[size_t(y * 5 + x)], x == 2 || y == 0) << x << "," << y;
  }
  const std::vector<bool> box = glyph_bits('#');
  for (char c : {'*', '@', '\x80', '\t', '~'}) EXPECT_EQ(glyph_bits(c), box) << int(c);
  int lit = 0;
  for (bool b : box) lit += b;
  EXPECT_EQ(lit, 5 + 5 + 2 * 5 + 1);  // two full columns, the top and bottom rows, the dot
  for (bool b : glyph_bits(' ')) EXPECT_FALSE(b);
}

TEST(DrawKit, DrawingClipsToTheCanvasAndItsPitch) {
  // A 10 x 8 canvas inside rows of 16: the 6 pixels past the width stay.
  Canvas k(10, 8, 16);
  vask_draw::bubble(&k.c, -30, -30, 100, 100, 5);
  vask_draw::text(&k.c, -3, -2, "WWWW", 4, 6);
  vask_draw::glyph(&k.c, 8, 5, 'M', 6);
  vask_draw::fill(&k.c, 2147483600, 2147483600, 1000, 1000, 9);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 10; x < 16; ++x) EXPECT_EQ(k.at(x, y), 0u);
  EXPECT_EQ(k.lit(9), 0);
  Canvas none(4, 4, 4);
  vask_draw::text(&none.c, 0, 0, "ABC", 0, 3);
  vask_draw::text(&none.c, 0, 0, nullptr, 3, 3);
  EXPECT_EQ(none.lit(3), 0);
  // Text advances 6 pixels a character and stops at the count.
  Canvas row(40, 7, 40);
  vask_draw::text(&row.c, 0, 0, "III", 2, 3);
  EXPECT_EQ(row.at(2, 3), 3u);  // 'I' has its stem in column 2
  EXPECT_EQ(row.at(8, 3), 3u);
  EXPECT_EQ(row.at(14, 3), 0u);
}

// ---- Screens ------------------------------------------------------------------------

uint64_t s_now;
uint64_t fake_clock(void) { return s_now; }

// Six entries: three rows show at once, so the list scrolls.
const AchievementDef kCatalog[] = {
    {11, "Quadrants", "Four colours in a two by two badge.", 10, "t/locked.png", "t/quads.png", 1, 0, 0, 0},
    {12, "Refused Path", "A badge path that climbs out of the folder.", 20, "t/locked.png", "../t/quads.png", 1, 0, 0,
     0},
    {13, "Wide Badge", "A badge 300 pixels wide.", 30, "t/locked.png", "t/wide.png", 1, 0, 0, 0},
    {14, "Half Alpha", "A badge at half opacity.", 40, "t/locked.png", "t/half.png", 1, 0, 0, 0},
    {15, "Deep Colour", "A badge of 16-bit channels.", 50, "t/locked.png", "t/deep.png", 1, 0, 0, 0},
    {16, "Untracked", "Not tracked yet.", 60, "t/locked.png", "t/quads.png", 0, 0, 0, 0},
};
constexpr uint32_t kCount = sizeof kCatalog / sizeof kCatalog[0];

constexpr PngPixel kQuad[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
constexpr PngPixel kHalf = {200, 100, 50, 128};
constexpr PngPixel kDeep = {0xAB12, 0x34FF, 0xCD00, 0xFFFF};

// Toast and list geometry of a 320-pixel frame: both boxes are 304 wide at 8.
enum : int32_t {
  BOX_X = 8,
  BOX_W = 304,
  TOAST_BADGE_X = BOX_X + 9,
  TOAST_BADGE_Y = 19,
};

uint32_t argb(PngPixel p) { return 0xFF000000u | p.r << 16 | p.g << 8 | p.b; }

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_clock_ = ui::clock_ms;
    ui::clock_ms = fake_clock;
    s_now = 1000;
    badges_ = dir_.path() + "/badges";
    mkdir(badges_.c_str(), 0755);
    mkdir((badges_ + "/t").c_str(), 0755);
    write_file(badges_ + "/t/quads.png", png_rgba(2, 2, 8, [](uint32_t x, uint32_t y) { return kQuad[y * 2 + x]; }));
    write_file(badges_ + "/t/wide.png", png_solid(300, 30, kQuad[0]));
    write_file(badges_ + "/t/half.png", png_solid(4, 4, kHalf));
    write_file(badges_ + "/t/deep.png", png_solid(3, 3, kDeep, 16));
    write_file(badges_ + "/t/locked.png", png_solid(1, 1, {10, 20, 30, 255}));
    start(kCatalog, kCount);
  }
  void TearDown() override {
    ui::clock_ms = saved_clock_;
    vask_achievement_ui_init(nullptr);
  }
  void start(const AchievementDef* catalog, uint32_t count) {
    ASSERT_EQ(vask_achievements_init_catalog(dir_.file("settings.ini").c_str(), 2, catalog, count, nullptr), 1);
    vask_achievement_ui_init(badges_.c_str());
    frame_.assign(size_t(W) * H, kBackdrop);
  }
  void render() { vask_achievement_ui_render(frame_.data(), W, H, W * 4); }
  uint32_t at(int32_t x, int32_t y) const { return frame_[size_t(y) * W + size_t(x)]; }
  void press(int32_t action) { vask_achievement_ui_input(action, 1, 0); }
  // The toast of one fresh unlock, drawn on a fresh frame.
  void toast_of(uint32_t id) {
    start(kCatalog, kCount);
    vask_achievements_emit(nullptr, id);
    render();
    ASSERT_EQ(ui::state().toast_id, id);
  }
  // Top of the list row k.
  static int32_t row_top(int k) { return 48 + 36 * k; }

  TempDir dir_;
  std::string badges_;
  std::vector<uint32_t> frame_;
  uint64_t (*saved_clock_)(void) = nullptr;
};

TEST_F(Screens, TheListShowsThreeRowsOnAFullFrameWithTheSelectionHighlighted) {
  vask_achievement_ui_open();
  render();
  for (int k = 0; k < 3; ++k) {
    const int32_t t = row_top(k);
    EXPECT_EQ(at(BOX_X + 11, t + 16), uint32_t(ui::BORDER)) << "row " << k << ": a locked entry's badge frame";
    EXPECT_EQ(at(BOX_X + 8, t + 17), uint32_t(k == 0 ? ui::HIGHLIGHT : ui::LIST_FILL)) << "row " << k;
  }
  EXPECT_EQ(at(BOX_X + 11, row_top(3) + 16), uint32_t(ui::LIST_FILL)) << "no fourth row";
  // The locked badge (a 1 x 1 picture) fills the 24 x 24 square.
  EXPECT_EQ(at(BOX_X + 13, row_top(0) + 4), argb({10, 20, 30, 255}));
  EXPECT_EQ(at(BOX_X + 36, row_top(2) + 27), argb({10, 20, 30, 255}));
}

TEST_F(Screens, TheSelectionMovesByOneAndByThreeAndStopsAtTheEnds) {
  press(FERROX_UI_DOWN);  // closed: ignored
  EXPECT_EQ(ui::state().selected, 0u);
  vask_achievement_ui_open();
  const struct Step {
    int32_t action;
    uint32_t selected;
    uint32_t first;  // after a render
  } steps[] = {
      {FERROX_UI_RIGHT, 3, 1}, {FERROX_UI_RIGHT, 5, 3}, {FERROX_UI_RIGHT, 5, 3}, {FERROX_UI_DOWN, 5, 3},
      {FERROX_UI_UP, 4, 3},    {FERROX_UI_UP, 3, 3},    {FERROX_UI_UP, 2, 2},    {FERROX_UI_LEFT, 0, 0},
      {FERROX_UI_UP, 0, 0},    {FERROX_UI_DOWN, 1, 0},  {FERROX_UI_LEFT, 0, 0},  {FERROX_UI_ACCEPT, 0, 0},
  };
  for (const Step& s : steps) {
    press(s.action);
    render();
    EXPECT_EQ(ui::state().selected, s.selected) << "action " << s.action;
    EXPECT_EQ(ui::state().first, s.first) << "action " << s.action;
  }
  // The highlight follows: entry 2 on the third row.
  press(FERROX_UI_DOWN);
  press(FERROX_UI_DOWN);
  render();
  EXPECT_EQ(at(BOX_X + 8, row_top(2) + 17), uint32_t(ui::HIGHLIGHT));

  vask_achievement_ui_input(FERROX_UI_DOWN, 0, 0);  // released: ignored
  vask_achievement_ui_input(FERROX_UI_DOWN, 1, 1);  // a repeat moves
  EXPECT_EQ(ui::state().selected, 3u);
  vask_achievement_ui_input(FERROX_UI_BACK, 1, 1);  // back ignores repeats
  EXPECT_TRUE(vask_achievement_ui_is_open());
  press(FERROX_UI_BACK);
  EXPECT_FALSE(vask_achievement_ui_is_open());
  vask_achievement_ui_input(FERROX_UI_TOGGLE_MENU, 1, 1);
  EXPECT_FALSE(vask_achievement_ui_is_open());
  press(FERROX_UI_TOGGLE_MENU);
  EXPECT_TRUE(vask_achievement_ui_is_open());
  EXPECT_EQ(ui::state().selected, 3u) << "the selection persists while closed";
  press(FERROX_UI_TOGGLE_MENU);
  EXPECT_FALSE(vask_achievement_ui_is_open());
}

TEST_F(Screens, OpeningWithASelectionPastTheEndStartsAtTheFirstEntry) {
  vask_achievement_ui_open();
  press(FERROX_UI_RIGHT);
  press(FERROX_UI_RIGHT);
  press(FERROX_UI_BACK);
  ASSERT_EQ(ui::state().selected, 5u);
  // A shorter list under the same screens.
  ASSERT_EQ(vask_achievements_init_catalog(dir_.file("settings.ini").c_str(), 2, kCatalog, 4, nullptr), 1);
  vask_achievement_ui_open();
  EXPECT_EQ(ui::state().selected, 0u);
}

TEST_F(Screens, AnEmptyListSaysSoAndKeepsItsCursorAtZero) {
  start(kCatalog, 0);
  vask_achievement_ui_open();
  press(FERROX_UI_DOWN);
  EXPECT_EQ(ui::state().selected, 0u);
  render();
  EXPECT_EQ(at(BOX_X + 8, row_top(0) + 17), uint32_t(ui::LIST_FILL));
  // "NO ACHIEVEMENTS AVAILABLE" at (x + 12, 57): the 'N' stem is column 0.
  EXPECT_EQ(at(BOX_X + 12, 57), uint32_t(ui::MUTED));
}

TEST_F(Screens, TheListDimsTheFrameAndShowsItsScrollBar) {
  vask_achievement_ui_open();
  render();
  EXPECT_EQ(at(2, 2), 0x80102030u) << "outside the box: alpha kept, colours halved";
  EXPECT_EQ(at(BOX_X, 8), 0x80102030u) << "a cut corner of the box";
  // Six entries, three rows: the track over rows 50..153, a thumb of
  // (36 * 3 - 4) * 3 / 6 = 52 rows at the top.
  const int32_t bar = BOX_X + BOX_W - 6;
  for (int32_t col : {bar, bar + 1}) {
    EXPECT_EQ(at(col, 50), uint32_t(ui::ACCENT));
    EXPECT_EQ(at(col, 101), uint32_t(ui::ACCENT));
    EXPECT_EQ(at(col, 102), uint32_t(ui::BORDER));
    EXPECT_EQ(at(col, 153), uint32_t(ui::BORDER));
    EXPECT_EQ(at(col, 154), uint32_t(ui::LIST_FILL));
  }
  // At the last entry the thumb sits at the bottom of the track.
  press(FERROX_UI_RIGHT);
  press(FERROX_UI_RIGHT);
  render();
  EXPECT_EQ(at(bar, 101), uint32_t(ui::BORDER));
  EXPECT_EQ(at(bar, 102), uint32_t(ui::ACCENT));
  EXPECT_EQ(at(bar, 153), uint32_t(ui::ACCENT));
  // Three entries fit: no bar.
  start(kCatalog, 3);
  vask_achievement_ui_open();
  render();
  EXPECT_EQ(at(bar, 60), uint32_t(ui::LIST_FILL));
}

TEST_F(Screens, AnUnlockWhileTheListIsOpenToastsAfterItCloses) {
  vask_achievement_ui_open();
  vask_achievements_emit(nullptr, 11);
  render();
  EXPECT_EQ(vask_achievement_ui_active(), 1);
  EXPECT_EQ(ui::state().toast_id, 0u) << "the toast clock stands still while the list is open";
  // The unlocked entry's frame turns gold.
  EXPECT_EQ(at(BOX_X + 11, row_top(0) + 16), uint32_t(ui::GOLD));
  press(FERROX_UI_BACK);
  s_now = 4000;
  EXPECT_EQ(vask_achievement_ui_active(), 1);
  EXPECT_EQ(ui::state().toast_id, 11u);
  EXPECT_EQ(ui::state().toast_start, 4000u);
  frame_.assign(size_t(W) * H, kBackdrop);
  render();
  EXPECT_EQ(at(BOX_X, 35), uint32_t(ui::BORDER));
  EXPECT_EQ(at(BOX_X + 2, 35), uint32_t(ui::TOAST_FILL));
  EXPECT_EQ(at(BOX_X + 7, 34), uint32_t(ui::GOLD)) << "the badge frame";
  EXPECT_EQ(at(BOX_X, 80), kBackdrop) << "below the toast";
  EXPECT_EQ(at(2, 2), kBackdrop) << "no dimming";
}

TEST_F(Screens, TheFiveThousandthMillisecondEndsAToastAndTheNextStartsInThatCall) {
  vask_achievements_emit(nullptr, 11);
  vask_achievements_emit(nullptr, 13);
  EXPECT_EQ(vask_achievement_ui_active(), 1);
  EXPECT_EQ(ui::state().toast_id, 11u);
  s_now = 5999;
  EXPECT_EQ(vask_achievement_ui_active(), 1);
  EXPECT_EQ(ui::state().toast_id, 11u);
  s_now = 6000;
  render();
  EXPECT_EQ(ui::state().toast_id, 13u);
  EXPECT_EQ(ui::state().toast_start, 6000u);
  s_now = 11000;
  EXPECT_EQ(vask_achievement_ui_active(), 0);
  EXPECT_EQ(ui::state().toast_id, 0u);
}

// Text toasts come before waiting unlocks, one at a time for five seconds
// each: "NOTICE" in gold over up to three wrapped lines in the text colour;
// a fifth waiting text is dropped, and init clears those waiting.
TEST_F(Screens, TextToastsComeBeforeUnlocksAndWrapToThreeLines) {
  vask_achievements_emit(nullptr, 11);
  vask_achievement_ui_notice("Achievements file was damaged; 12 unlocks recovered");
  vask_achievement_ui_notice("");
  vask_achievement_ui_notice(nullptr);
  for (const char* t : {"two", "three", "four", "five"}) vask_achievement_ui_notice(t);
  render();
  EXPECT_STREQ(ui::state().notice, "Achievements file was damaged; 12 unlocks recovered");
  EXPECT_EQ(ui::state().toast_id, 0u);
  // A 304-wide toast holds lines of (304 - 24) / 6 = 46 characters: the
  // text breaks before "recovered".
  EXPECT_EQ(at(BOX_X + 12, 18), uint32_t(ui::GOLD)) << "the N of NOTICE";
  EXPECT_EQ(at(BOX_X + 12 + 6 * 6, 17), uint32_t(ui::TOAST_FILL)) << "six letters";
  EXPECT_EQ(at(BOX_X + 12, 31), uint32_t(ui::TEXT)) << "the A of ACHIEVEMENTS, line 1";
  EXPECT_EQ(at(BOX_X + 13, 40), uint32_t(ui::TEXT)) << "the R of RECOVERED, line 2";
  EXPECT_EQ(at(BOX_X + 12 + 9 * 6, 40), uint32_t(ui::TOAST_FILL)) << "nothing after RECOVERED";
  std::vector<std::string> order;
  for (int i = 0; i < 6 && vask_achievement_ui_active(); ++i, s_now += 5000) {
    const ui::ScreenState st = ui::state();
    order.push_back(st.notice[0] ? st.notice : std::to_string(st.toast_id));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Achievements file was damaged; 12 unlocks recovered", "two", "three",
                                             "four", "11"}));
  vask_achievement_ui_notice("waiting");
  vask_achievement_ui_init(badges_.c_str());
  EXPECT_EQ(vask_achievement_ui_active(), 0);
}

TEST_F(Screens, AToastWhoseEntryLeftTheListCountsItsTimeButDrawsNothing) {
  vask_achievements_emit(nullptr, 14);
  ASSERT_EQ(vask_achievement_ui_active(), 1);
  // The list starts again without the entry while its toast shows.
  ASSERT_EQ(vask_achievements_init_catalog(dir_.file("settings.ini").c_str(), 2, kCatalog, 2, nullptr), 1);
  EXPECT_EQ(vask_achievement_ui_active(), 1);
  render();
  for (uint32_t p : frame_) ASSERT_EQ(p, kBackdrop);
  s_now += 5000;
  EXPECT_EQ(vask_achievement_ui_active(), 0);
}

TEST_F(Screens, TextsArePlacedColouredAndCut) {
  // 'I' lights its first column in its top row only; 'L', 'U' and 'N' in rows 0 to 6.
  static const std::string kLong(45, 'I');
  const AchievementDef texts[] = {
      {21, kLong.c_str(), "N\nN\nN\nN", 10, "t/none.png", "t/none.png", 1, 0, 0, 0},
      {22, "NNN NNN NNN", "Short.", 20, "t/none.png", "t/none.png", 1, 0, 0, 0},
  };
  start(texts, 2);
  vask_achievements_emit(nullptr, 22);
  vask_achievement_ui_open();
  render();
  const int32_t x = BOX_X, t = row_top(0);
  EXPECT_EQ(at(x + 12, 20), uint32_t(ui::ACCENT)) << "ACHIEVEMENTS";
  EXPECT_EQ(at(x + 14, 33), uint32_t(ui::MUTED)) << "the summary (the stem of its 1)";
  EXPECT_EQ(at(x + 47 + 39 * 6, t + 4), uint32_t(ui::MUTED)) << "the 40th character of a locked title";
  EXPECT_EQ(at(x + 47 + 40 * 6, t + 4), uint32_t(ui::HIGHLIGHT)) << "titles are cut to bw / 6 - 10";
  EXPECT_EQ(at(x + 47, t + 17), uint32_t(ui::MUTED)) << "LOCKED";
  EXPECT_EQ(at(x + 47, row_top(1) + 4), uint32_t(ui::TEXT)) << "an unlocked title";
  EXPECT_EQ(at(x + 47, row_top(1) + 17), uint32_t(ui::GOLD)) << "UNLOCKED";
  for (int line = 0; line < 4; ++line)
    EXPECT_EQ(at(x + 12, H - 57 + 10 * line), uint32_t(line < 3 ? ui::TEXT : ui::LIST_FILL))
        << "description line " << line;
  EXPECT_EQ(at(x + 12, H - 21), uint32_t(ui::ACCENT)) << "the footer";

  // The toast of a 96-pixel frame: d = 80, so lines of (80 - 58) / 6 = 3.
  press(FERROX_UI_BACK);
  std::vector<uint32_t> small(size_t(96) * 96, kBackdrop);
  vask_achievement_ui_render(small.data(), 96, 96, 96 * 4);
  ASSERT_EQ(ui::state().toast_id, 22u);
  auto px = [&](int32_t sx, int32_t sy) { return small[size_t(sy) * 96 + size_t(sx)]; };
  EXPECT_EQ(px(56, 18), uint32_t(ui::GOLD)) << "the A of ACHIEVEMENT UNLOCKED";
  EXPECT_EQ(px(56 + 18, 17), uint32_t(ui::TOAST_FILL)) << "cut after three characters";
  EXPECT_EQ(px(56, 30), uint32_t(ui::TEXT)) << "title line 1";
  EXPECT_EQ(px(56, 40), uint32_t(ui::TEXT)) << "title line 2";
  EXPECT_EQ(px(56, 50), uint32_t(ui::TOAST_FILL)) << "at most two lines";
}

TEST_F(Screens, BadgesScaleBlendAndFallBack) {
  // Nearest sampling of the 2 x 2 badge into 30 x 30: 15-pixel quadrants.
  toast_of(11);
  EXPECT_EQ(at(TOAST_BADGE_X, TOAST_BADGE_Y), argb(kQuad[0]));
  EXPECT_EQ(at(TOAST_BADGE_X + 14, TOAST_BADGE_Y + 14), argb(kQuad[0]));
  EXPECT_EQ(at(TOAST_BADGE_X + 15, TOAST_BADGE_Y), argb(kQuad[1]));
  EXPECT_EQ(at(TOAST_BADGE_X, TOAST_BADGE_Y + 15), argb(kQuad[2]));
  EXPECT_EQ(at(TOAST_BADGE_X + 29, TOAST_BADGE_Y + 29), argb(kQuad[3]));
  EXPECT_EQ(at(TOAST_BADGE_X + 30, TOAST_BADGE_Y + 15), uint32_t(ui::GOLD)) << "the frame around it";

  // A refused path and a picture 300 wide: the fallback "+" in the text
  // colour, its centre at the square's, on a well of the toast's fill.
  for (uint32_t id : {12u, 13u}) {
    toast_of(id);
    for (int32_t d : {0, 29}) EXPECT_EQ(at(TOAST_BADGE_X + d, TOAST_BADGE_Y + d), uint32_t(ui::TOAST_FILL)) << id;
    EXPECT_EQ(at(TOAST_BADGE_X + 14, TOAST_BADGE_Y + 15), uint32_t(ui::TEXT)) << id;
    EXPECT_EQ(at(TOAST_BADGE_X + 12, TOAST_BADGE_Y + 15), uint32_t(ui::TEXT)) << id << ": the bar";
    EXPECT_EQ(at(TOAST_BADGE_X + 30, TOAST_BADGE_Y + 15), uint32_t(ui::GOLD)) << id << ": the frame";
  }
  EXPECT_EQ(ui::badge("../t/quads.png"), nullptr);
  ASSERT_NE(ui::badge("t/wide.png"), nullptr);
  EXPECT_EQ(ui::badge("t/wide.png")->pixels, nullptr);

  // Half alpha over the gold frame: (picture x A + frame x (255 - A)) / 255.
  toast_of(14);
  const uint32_t a = kHalf.a, gold = ui::GOLD;
  const uint32_t want = 0xFF000000u | ((kHalf.r * a + ((gold >> 16) & 0xFF) * (255 - a)) / 255) << 16 |
                        ((kHalf.g * a + ((gold >> 8) & 0xFF) * (255 - a)) / 255) << 8 |
                        ((kHalf.b * a + (gold & 0xFF) * (255 - a)) / 255);
  EXPECT_EQ(at(TOAST_BADGE_X + 10, TOAST_BADGE_Y + 10), want);

  // 16-bit channels keep their high byte.
  toast_of(15);
  EXPECT_EQ(at(TOAST_BADGE_X + 10, TOAST_BADGE_Y + 10), 0xFFAB34CDu);
}

TEST_F(Screens, TheListDrawsLockedAndUnlockedBadgesAndTheirFallbacks) {
  vask_achievements_emit(nullptr, 11);
  vask_achievements_emit(nullptr, 12);
  write_file(badges_ + "/t/locked.png", "not a picture");
  vask_achievement_ui_reset();
  vask_achievement_ui_open();
  render();
  // Unlocked with a badge: 24 x 24 from (x + 13, t + 4), quadrants of 12.
  EXPECT_EQ(at(BOX_X + 13, row_top(0) + 4), argb(kQuad[0]));
  EXPECT_EQ(at(BOX_X + 36, row_top(0) + 27), argb(kQuad[3]));
  // Unlocked, refused path: "+" in the text colour on a well of the list's
  // fill inside the gold frame.
  EXPECT_EQ(at(BOX_X + 24, row_top(1) + 15), uint32_t(ui::TEXT));
  EXPECT_EQ(at(BOX_X + 13, row_top(1) + 4), uint32_t(ui::LIST_FILL));
  EXPECT_EQ(at(BOX_X + 11, row_top(1) + 16), uint32_t(ui::GOLD));
  // Locked, unreadable picture: "?" in muted on the border-coloured frame;
  // its third column is set in the glyph's bottom rows.
  EXPECT_EQ(at(BOX_X + 11, row_top(2) + 16), uint32_t(ui::BORDER));
  EXPECT_EQ(at(BOX_X + 24, row_top(2) + 12 + 4), uint32_t(ui::MUTED));
  EXPECT_EQ(at(BOX_X + 24, row_top(2) + 12 + 6), uint32_t(ui::MUTED));
  EXPECT_EQ(at(BOX_X + 24, row_top(2) + 12 + 5), uint32_t(ui::BORDER));
}

// On an all-black frame, without any badge picture, the fallback of an
// unlocked entry stands out of its square in the toast and in the list.
TEST_F(Screens, TheBadgeFallbackIsVisibleOnABlackFrame) {
  for (const bool list : {false, true}) {
    start(kCatalog, kCount);
    vask_achievements_emit(nullptr, 12);  // refused badge path
    frame_.assign(size_t(W) * H, 0xFF000000u);
    if (list) {
      vask_achievement_ui_reset();
      vask_achievements_emit(nullptr, 11);
      vask_achievement_ui_open();
    }
    render();
    // The square of the badge: the toast's 30 x 30, or the list row's 24 x 24.
    const int32_t x = list ? BOX_X + 13 : TOAST_BADGE_X, y = list ? row_top(1) + 4 : TOAST_BADGE_Y;
    const int32_t size = list ? 24 : 30;
    uint32_t bright = 0, dark = 0xFFFFFFFFu;
    int32_t lit = 0;
    for (int32_t dy = 0; dy < size; ++dy)
      for (int32_t dx = 0; dx < size; ++dx) {
        const uint32_t p = at(x + dx, y + dy);
        if (relative_luminance(p) > relative_luminance(bright)) bright = p;
        if (relative_luminance(p) < relative_luminance(dark)) dark = p;
        lit += relative_luminance(p) > 0.5;
      }
    EXPECT_GT(contrast_ratio(bright, dark), 7.0) << (list ? "list" : "toast");
    EXPECT_GE(lit, 9) << "the glyph's pixels";
    EXPECT_LT(lit, size * size / 4) << "a glyph, not a filled square";
  }
}

TEST_F(Screens, TheBadgeSizeComesFromThePngHeader) {
  const struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"t/one.png", png_solid(1, 1, kQuad[1]), true},
      {"t/max.png", png_solid(256, 256, kQuad[1]), true},
      {"t/w257.png", png_solid(257, 1, kQuad[1]), false},
      {"t/h257.png", png_solid(1, 257, kQuad[1]), false},
      {"t/text.png", "PNG but not one", false},
      {"t/cut.png", png_solid(8, 8, kQuad[1]).substr(0, 40), false},
  };
  for (const Case& c : cases) write_file(badges_ + "/" + c.name, c.bytes);
  vask_achievement_ui_reset();
  for (const Case& c : cases) {
    const ui::BadgeSlot* b = ui::badge(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_STREQ(b->key, c.name);
    EXPECT_EQ(b->pixels != nullptr, c.loads) << c.name;
    if (c.loads) {
      EXPECT_EQ(b->pixels[1], 255) << "green, R G B A in memory";
    }
  }
  EXPECT_EQ(ui::badge("t/max.png")->width, 256);
  EXPECT_EQ(ui::badge("t/max.png")->height, 256);
}

TEST_F(Screens, AFailedBadgeIsNotTriedAgainUntilItsSlotIsReused) {
  const ui::BadgeSlot* missing = ui::badge("t/later.png");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->pixels, nullptr);
  write_file(badges_ + "/t/later.png", png_solid(2, 2, kQuad[2]));
  EXPECT_EQ(ui::badge("t/later.png"), missing);
  EXPECT_EQ(missing->pixels, nullptr);
  // Seven more paths take the other slots; the eighth reuses this one.
  for (int i = 0; i < 8; ++i) ui::badge(("t/other" + std::to_string(i) + ".png").c_str());
  const ui::BadgeSlot* again = ui::badge("t/later.png");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->pixels, nullptr);
}

TEST_F(Screens, RefusedBadgePathsAndFolders) {
  const std::string longest(255, 'a'), too_long(256, 'a');
  const struct Case {
    std::string path;
    bool refused;
  } cases[] = {
      {"", true},       {"/t/one.png", true},   {"\\t\\one.png", true}, {"c:one.png", true},
      {"t/../x", true}, {"t/..png", true},      {too_long, true},       {longest, false},
      {"t/.png", false}, {"t\\one.png", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::badge(c.path.c_str()) == nullptr, c.refused) << c.path;
  EXPECT_EQ(ui::badge(nullptr), nullptr);

  vask_achievement_ui_init(nullptr);
  EXPECT_EQ(ui::badge("t/one.png"), nullptr) << "no folder";
  vask_achievement_ui_init(std::string(1024, 'f').c_str());
  EXPECT_EQ(ui::badge("t/one.png"), nullptr) << "a folder of 1,024 characters becomes empty";
  vask_achievement_ui_init(std::string(1023, 'f').c_str());
  const ui::BadgeSlot* b = ui::badge("t/one.png");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pixels, nullptr) << "a folder that is not there";
}

TEST_F(Screens, FramesOutsideTheLimitsStayUntouchedAndKeepTheToastWaiting) {
  vask_achievements_emit(nullptr, 11);
  const struct Case {
    int32_t width, height, pitch;
    bool with_pixels;
  } cases[] = {
      {95, 224, 95 * 4, true},     {320, 95, 320 * 4, true},   {8193, 96, 8193 * 4, true}, {96, 8193, 96 * 4, true},
      {320, 224, 320 * 4, false},  {320, 224, 320 * 4 - 2, true}, {320, 224, 319 * 4, true}, {320, 224, -1280, true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height) + 16, kBackdrop);
    vask_achievement_ui_render(c.with_pixels ? pixels.data() : nullptr, c.width, c.height, c.pitch);
    for (uint32_t p : pixels) ASSERT_EQ(p, kBackdrop) << c.width << "x" << c.height << " pitch " << c.pitch;
    EXPECT_EQ(ui::state().toast_id, 0u);
  }
  // The smallest frame accepted, in rows longer than the picture.
  std::vector<uint32_t> small(size_t(100) * 96, kBackdrop);
  vask_achievement_ui_render(small.data(), 96, 96, 100 * 4);
  EXPECT_EQ(ui::state().toast_id, 11u);
  EXPECT_EQ(small[size_t(35) * 100 + 8], uint32_t(ui::BORDER)) << "d = 80 at x = 8";
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 96; x < 100; ++x) ASSERT_EQ(small[size_t(y) * 100 + size_t(x)], kBackdrop);
}

}  // namespace
