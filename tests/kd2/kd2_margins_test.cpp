// The margins of game 2's native fallback frames on hand-made VDP states,
// work RAM and stored native rows: each recognised screen with a near miss,
// the choice where two screens match, the dialogue hold, the treatments'
// pixels against their formulas, and the content check's threshold. The
// canvas is rebuilt the way the fallback does (native rows centred over the
// background) before the treatment runs. Each treatment's native frame beside
// its treated canvas goes to this folder as PNG.
#include <gtest/gtest.h>

#include "tests/support/stb_png_reader.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"

namespace {

using kd2v::native_image;
using kd2v::s;

// Each canvas row starts at r * 768 whatever width a test asks for, so one buffer serves widths up
// to 768 and heights up to 480.
enum : int { PITCH = 768, ROWS = 480 };
// BG and SKY differ from every noise pixel, so a margin pixel's colour tells which source it was
// filled from.
constexpr uint32_t BG = 0xFF0000C0u, SKY = 0xFF40A0E0u, BLACK = 0xFF000000u;

GenesisVdp g_vdp;

// High byte first, the 68000's order; offsets wrap at 64 KB.
void ram16(uint32_t offset, uint16_t v) {
  g_ram[offset & 0xFFFF] = uint8_t(v >> 8);
  g_ram[(offset + 1) & 0xFFFF] = uint8_t(v);
}
// No wrap here: at + 1 must stay inside VRAM.
void vram16(uint32_t at, uint16_t v) {
  g_vdp.vram[at] = uint8_t(v >> 8);
  g_vdp.vram[at + 1] = uint8_t(v);
}
// Pixels no screen test matches: every one distinct, none black.
uint32_t noise(int x, int y) { return 0xFF100000u | uint32_t(y) << 9 | uint32_t(x); }
int m64(int y) { return (y & 0x30) ? (y & 63) + 128 : y & 63; }
int t112(int k, int y) { return (((k + ((y & 16) ? 80 : 0)) % 112) + 112) % 112; }
// Counts 0..15 and back again every 32 columns: 15 and 16 both give 15, 31 and 32 both give 0.
// Left of the picture, -1 gives 0, so the edge column is repeated first.
int fold(int k) { return ((k & 16) ? ~k : k) & 31; }

// Overwrites the whole picture and marks every row valid, so a test must call it before it places
// single pixels.
void store(const std::function<uint32_t(int, int)>& f) {
  for (int y = 0; y < 224; ++y) {
    for (int x = 0; x < 320; ++x) native_image[y][x] = f(x, y);
    s.native_valid[y] = 1;
  }
}

// Screens, each set on top of noise rows.
void dialogue_trio(void) {
  // The two words make the big-endian long 0x00FF0292, the 68000 address of work RAM offset
  // 0x0292, and the byte there must be 6; the near miss stores 7.
  ram16(0x0278, 0x00FF);
  ram16(0x027A, 0x0292);
  g_ram[0x0292] = 6;
}
// These two pixels alone choose no treatment, but they keep a running dialogue hold alive.
void black_row0_edges(void) { native_image[0][0] = native_image[0][319] = BLACK; }
// The run starts at column 22, so 256 pixels end at column 277. One pixel less is no longer taken
// for a box.
void dialogue_box(int run) {
  black_row0_edges();
  native_image[20][7] = native_image[20][312] = BLACK;
  for (int x = 22; x < 22 + run; ++x) native_image[20][x] = 0xFFE0E0E0u;
  native_image[20][274] = 0xFFE0E0E0u;
}
// Combines a world scene, the dialogue bytes and a plane B filled over the visible 40 x 28 cells.
// Row 0's head goes in last because the fill would overwrite it.
void full_plane(void) {
  s.world_scene = 1;
  dialogue_trio();
  g_vdp.regs[4] = 7;
  g_vdp.regs[16] = 1;
  // Rows are 64 cells apart although 40 are filled, so cells 40..63 stay zero. The near miss
  // writes a word into cell 40 of row 0, the first one past the visible width.
  for (int cy = 0; cy < 28; ++cy)
    for (int cx = 0; cx < 40; ++cx) vram16(0xE000 + uint32_t(cy * 64 + cx) * 2, 0x0001);
  vram16(0xE000, 0x6075);
  vram16(0xE002, 0x6076);
  vram16(0xE004, 0x6075);
}
// Byte 86 is cell 43 of row 0. Even cells of the head hold 0x6075 and odd ones 0x6076, so 0x6076
// there keeps the alternation and 0x6075 breaks it.
void checker(uint32_t word43) {
  g_vdp.regs[2] = 0x30;  // plane A at $C000
  g_vdp.regs[16] = 1;
  const uint16_t head[4] = {0x6075, 0x6076, 0x6075, 0x6076};
  for (uint32_t i = 0; i < 4; ++i) vram16(0xC000 + i * 2, head[i]);
  vram16(0xC000 + 86, uint16_t(word43));
}
// With 64 cells a row, the plane A words are cells 2..4 of row 3, and the plane B words are cells
// 0 and 5 of row 0, cell 14 of row 3 and, for the last, cell 27 of row 27. Changing that last word
// alone loses the screen.
void briefing(uint16_t last) {
  g_vdp.regs[2] = 0x30;
  g_vdp.regs[4] = 7;
  g_vdp.regs[16] = 1;
  const std::pair<uint32_t, uint16_t> words[] = {{0xC184, 0x87CB}, {0xC186, 0x87CC}, {0xC188, 0x87CD},
                                                 {0xE000, 0x87EB}, {0xE00A, 0x87EC}, {0xE19C, 0x87F3},
                                                 {0xEDB6, last}};
  for (auto [at, v] : words) vram16(at, v);
}
// The words lie at cell 0 of row 0, cells 2 and 3 of row 2 and cell 2 of row 25; the near miss
// changes the last one.
void framed_menu(uint16_t ec84) {
  g_vdp.regs[4] = 7;
  g_vdp.regs[16] = 1;
  vram16(0xE000, 0x607D);
  vram16(0xE104, 0x6082);
  vram16(0xE106, 0x6083);
  vram16(0xEC84, ec84);
}
// A different colour for each line, so a margin filled from a neighbouring row shows up.
uint32_t edge_colour(int y) { return 0xFF200000u | uint32_t(y) * 3; }
void solid_edges(void) {
  store([](int x, int y) { return x < 8 || x >= 312 ? edge_colour(y) : noise(x, y); });
}
// Rows 0..15 repeat every 112 columns; the others continue them shifted by
// 80 on odd 16-line bands; broken edge pixels of lines 16.. disagree.
void pattern_112(int broken) {
  store([](int x, int y) { return 0xFF300000u | uint32_t(y & 15) << 8 | uint32_t(t112(x, y)); });
  for (int y = 16; y < 224 && broken > 0; ++y)
    for (int i = 0; i < 24 && broken > 0; ++i, --broken) native_image[y][i < 12 ? i : 296 + i] = 0xFF7F7F7Fu;
}
// Row 20 always has its full run of 274 pixels, so the result hangs on row 200: 274 there matches,
// 273 does not.
void bands(int second) {
  for (int x = 20; x < 20 + 274; ++x) native_image[20][x] = 0xFF505050u;
  native_image[20][160] = 0xFF505050u;
  for (int x = 20; x < 20 + second; ++x) native_image[200][x] = 0xFF505050u;
  native_image[200][160] = 0xFF505050u;
}
// Rows whose 24 edge pixels share one grey. 157 of 224 rows are 70.1 %, 155 are 69.2 %, either
// side of the threshold; the noise below adds no equal pixels.
void plain(int rows) {
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 12; ++x) native_image[y][x] = native_image[y][308 + x] = 0xFF606060u;
}
// Each pixel encodes its source row m64(y) and its column, so rows 64 lines apart are equal.
// Flipping one bit of row 70 makes it differ from row 6, and the screen is then mirrored instead
// of tiled.
void results_rows(void) {
  s.results_scene = 1;
  store([](int x, int y) { return 0xFF400000u | uint32_t(m64(y)) << 9 | uint32_t(x); });
}

// The inputs are globals (the VDP, work RAM, s and the stored rows), so SetUp must restore all of
// them before each screen. A test then sets up its screen, calls run() and compares the canvas
// with the stored rows or with the rebuilt copy.
class Kd2Margins : public ::testing::Test {
 protected:
  std::vector<uint32_t> canvas = std::vector<uint32_t>(size_t(PITCH) * ROWS);
  // The canvas as it was before the treatment, copied by run(); a test that calls treat_margins
  // itself must not use was().
  std::vector<uint32_t> rebuilt;

  // Tests also call this by hand to start a second screen. The colours are set after the reset so
  // that they hold whatever it leaves.
  void SetUp() override {
    memset(&g_vdp, 0, sizeof g_vdp);
    memset(g_ram, 0, GLUE_RAM_SIZE);
    kd2_video_reset();
    s.background = BG;
    s.sky_base = SKY;
    memset(s.wide_valid, 0, sizeof s.wide_valid);
    store(noise);
    kd2_wide_menu_frame(&g_vdp);
  }
  // The fallback's rebuilt frame, then the treatment: which one it was.
  int run(int width = 398, int height = 224, int top = 0) {
    // The picture's left edge: 39 at width 398, so its last column is 358; 80 at width 480; 0 at
    // width 320.
    const int x0 = width / 2 - 160;
    for (int r = 0; r < height; ++r) {
      uint32_t* row = &canvas[size_t(r) * PITCH];
      const int line = r - top;
      for (int x = 0; x < width; ++x)
        row[x] = line >= 0 && line < 224 && x >= x0 && x < x0 + 320 ? native_image[line][x - x0] : BG;
    }
    rebuilt = canvas;
    // Every line gets the same backdrop here. A test that needs different ones has to build the
    // canvas and call treat_margins itself.
    for (uint32_t& b : kd2v::line_background) b = s.background;
    kd2v::treat_margins(&g_vdp, canvas.data(), PITCH, width, height, top);
    return kd2v::margin_treatment();
  }
  // Columns and rows are the canvas's: picture pixel (k, line) is at (x0 + k, top + line).
  uint32_t px(int x, int r) const { return canvas[size_t(r) * PITCH + size_t(x)]; }
  uint32_t was(int x, int r) const { return rebuilt[size_t(r) * PITCH + size_t(x)]; }
};

// ---- Screens and the choice ---------------------------------------------------------------------------

struct Case {
  const char* name;
  std::function<void()> hit, miss;
  int treatment, missed;  // with the screen, with its near miss
  // The defaults leave no bands above or below; 270 with top 23 leaves 23 rows on each side of the
  // picture.
  int width = 398, height = 224, top = 0;
};

TEST_F(Kd2Margins, EachScreenAndItsNearMiss) {
  using namespace kd2v;
  // Where the near miss still names a treatment, two screens match at once and the table fixes the
  // order: framed wins over solid edges and the 112-column pattern over the title sky. Breaking
  // the winner lets the other through.
  const Case cases[] = {
      {"full-plane menu", [] { full_plane(); }, [] { full_plane(); vram16(0xE000 + 40 * 2, 1); },
       MARGIN_MODE + 5, MARGIN_NONE},
      {"checker", [] { checker(0x6076); }, [] { checker(0x6075); }, MARGIN_FADE, MARGIN_NONE},
      {"dialogue trio", [] { black_row0_edges(); dialogue_trio(); },
       [] { black_row0_edges(); dialogue_trio(); g_ram[0x0292] = 7; }, MARGIN_MODE + 3, MARGIN_NONE},
      {"dialogue box", [] { dialogue_box(256); }, [] { dialogue_box(255); }, MARGIN_MODE + 3, MARGIN_NONE},
      {"briefing", [] { briefing(0x87EE); }, [] { briefing(0x87EF); }, MARGIN_MODE + 2, MARGIN_NONE},
      {"briefing scene", [] { s.briefing_scene = 1; }, [] {}, MARGIN_MODE + 2, MARGIN_NONE},
      {"framed menu", [] { framed_menu(0x7082); }, [] { framed_menu(0x7083); }, MARGIN_FRAMED, MARGIN_NONE},
      {"solid edges", [] { solid_edges(); }, [] { solid_edges(); native_image[100][315] += 1; }, MARGIN_SOLID,
       MARGIN_NONE},
      {"pattern 112", [] { pattern_112(5376 - 4838); }, [] { pattern_112(5376 - 4837); }, MARGIN_TILED_112,
       MARGIN_NONE},
      {"bands", [] { bands(274); }, [] { bands(273); }, MARGIN_FRAMED, MARGIN_NONE},
      {"plain 70 %", [] { plain(157); }, [] { plain(155); }, MARGIN_MODE + 1, MARGIN_NONE},
      {"results tiled", [] { results_rows(); }, [] { results_rows(); native_image[70][0] ^= 1; }, MARGIN_TILED_64,
       MARGIN_MIRRORED},
      {"title sky", [] { s.title_sky = 1; }, [] { s.title_sky = 1; }, MARGIN_SKY, MARGIN_NONE, 398, 270, 23},
      {"framed menu with solid edges", [] { solid_edges(); framed_menu(0x7082); },
       [] { solid_edges(); framed_menu(0x7083); }, MARGIN_FRAMED, MARGIN_SOLID},
      {"title sky with pattern 112", [] { s.title_sky = 1; pattern_112(0); },
       [] { s.title_sky = 1; pattern_112(5376 - 4837); }, MARGIN_TILED_112, MARGIN_SKY, 398, 270, 23},
  };
  for (const Case& c : cases) {
    for (int near = 0; near < 2; ++near) {
      // Without this, VRAM words and RAM bytes of the previous screen would stay and could match
      // in the next one.
      SetUp();
      (near ? c.miss : c.hit)();
      // The title sky's near miss is the same screen at top 0.
      const int top = strcmp(c.name, "title sky") == 0 && near ? 0 : c.top;
      // A top of 0 goes with a canvas exactly as high as the picture.
      const int height = top ? c.height : 224;
      EXPECT_EQ(run(c.width, height, top), near ? c.missed : c.treatment) << c.name << (near ? " (near miss)" : "");
    }
  }
}

TEST_F(Kd2Margins, DialogueHoldsModeThreeFor120Frames) {
  dialogue_box(256);
  EXPECT_EQ(run(), kd2v::MARGIN_MODE + 3);
  EXPECT_EQ(s.dialogue_hold, 120);
  // Removes the box but puts the black corners back, so from here only the hold can give mode 3.
  // Each frame takes one from it.
  store(noise);
  black_row0_edges();
  for (int frame = 1; frame <= 120; ++frame) ASSERT_EQ(run(), kd2v::MARGIN_MODE + 3) << frame;
  EXPECT_EQ(s.dialogue_hold, 0);
  EXPECT_EQ(run(), kd2v::MARGIN_NONE) << "the 121st frame";
  // The black corners are still in place, so it is the world scene that clears the hold, not their
  // absence.
  s.dialogue_hold = 50;
  s.world_scene = 1;
  run();
  EXPECT_EQ(s.dialogue_hold, 0) << "a world scene clears it";
  s.world_scene = 0;
  s.dialogue_hold = 50;
  // Now the corners go while the world scene is off, which tests the other way of clearing.
  store(noise);
  run();
  EXPECT_EQ(s.dialogue_hold, 0) << "so does a screen without dialogue edges";
}

TEST_F(Kd2Margins, BriefingNoteOncePerRunWithDiagnostics) {
  s.trace_enabled = 1;
  s.briefing_scene = 1;
  testing::internal::CaptureStderr();
  // Two runs inside one capture: a note printed on each frame would appear twice and fail the
  // comparison.
  run();
  run();
  const std::string out = testing::internal::GetCapturedStderr();
  // Once per run: an earlier test of this program may have printed it.
  EXPECT_TRUE(out.empty() || out == "[kd2-video] briefing margins use native sprites\n") << out;
  testing::internal::CaptureStderr();
  run();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- Treatments' pixels -------------------------------------------------------------------------------

TEST_F(Kd2Margins, SolidExtendsEachRowsEdgeColour) {
  solid_edges();
  ASSERT_EQ(run(398, 270, 23), kd2v::MARGIN_SOLID);
  for (int r = 0; r < 270; ++r) {
    const int line = r - 23;
    const uint32_t c = edge_colour(line < 0 ? 0 : line > 223 ? 223 : line);
    // The outermost and innermost columns of both margins.
    for (int x : {0, 38, 359, 397}) ASSERT_EQ(px(x, r), c) << x << "," << r;
    if (line < 0 || line > 223) {
      ASSERT_EQ(px(200, r), c) << "the whole row outside the picture";
    } else {
      ASSERT_EQ(px(200, r), was(200, r)) << "the picture is left";
    }
  }
}

// A canvas no wider than the picture (4:3 on an integer canvas) has no
// margins: the picture and the bands are left as rebuilt.
TEST_F(Kd2Margins, Width320LeavesThePictureAsItIs) {
  EXPECT_EQ(run(320, 224, 0), kd2v::MARGIN_NONE);
  EXPECT_EQ(canvas, rebuilt);
  EXPECT_EQ(run(320, 270, 23), kd2v::MARGIN_NONE);
  EXPECT_EQ(canvas, rebuilt) << "no fade of the outer columns, bands untouched";
  s.results_scene = 1;
  EXPECT_EQ(run(320, 270, 23), kd2v::MARGIN_NONE) << "a results screen";
  EXPECT_EQ(canvas, rebuilt);
}

// The fade fills each row's margins with its own line's backdrop: line 0's
// above the picture, line 223's below it.
TEST_F(Kd2Margins, FadeUsesEachRowsOwnBackdrop) {
  checker(0x6076);
  const int x0 = 39;
  // Built by hand because run() would reset line_background to a single colour.
  for (int r = 0; r < 270; ++r)
    for (int x = 0; x < 398; ++x)
      canvas[size_t(r) * PITCH + size_t(x)] = r >= 23 && r < 247 && x >= x0 && x < x0 + 320 ? native_image[r - 23][x - x0] : BG;
  const uint32_t other = 0xFFC00000u;
  for (int y = 0; y < 224; ++y) kd2v::line_background[y] = y < 100 ? BG : other;
  kd2v::treat_margins(&g_vdp, canvas.data(), PITCH, 398, 270, 23);
  ASSERT_EQ(kd2v::margin_treatment(), kd2v::MARGIN_FADE);
  EXPECT_EQ(px(0, 0), BG) << "above: line 0's";
  EXPECT_EQ(px(5, 23 + 50), BG);
  EXPECT_EQ(px(397, 23 + 99), BG);
  EXPECT_EQ(px(5, 23 + 100), other) << "line 100 has its own";
  EXPECT_EQ(px(397, 23 + 200), other);
  EXPECT_EQ(px(0, 269), other) << "below: line 223's";
  EXPECT_EQ(px(x0, 23 + 150), other) << "weight 0 at the picture's edge: the row's backdrop";
}

TEST_F(Kd2Margins, FadeWeightsAndTheirRounding) {
  // Channels 255 over 0: each column's channel is (w * 255 + 1687) / 3375.
  store([](int, int) { return 0xFFFFFFFFu; });
  s.background = BLACK;
  checker(0x6076);
  ASSERT_EQ(run(), kd2v::MARGIN_FADE);
  for (int j = 0; j < 16; ++j) {
    // The weight is a smooth step over 16 columns, from 0 at j = 0 to 15 * 225 = 3375 at j = 15;
    // 1687 is half the divisor, for rounding. j = 7 gives w = 31 * 49 = 1519 and channel 115.
    const uint32_t w = uint32_t((45 - 2 * j) * j * j), c = (w * 255 + 1687) / 3375;
    EXPECT_EQ(px(39 + j, 5), 0xFF000000u | c << 16 | c << 8 | c) << j;
    EXPECT_EQ(px(358 - j, 5), px(39 + j, 5)) << j;
  }
  EXPECT_EQ(px(0, 5), BLACK);
  EXPECT_EQ(px(397, 5), BLACK);
}

TEST_F(Kd2Margins, SkyEndsThePictureAtTheBottomRow) {
  s.title_sky = 1;
  ASSERT_EQ(run(398, 270, 23), kd2v::MARGIN_SKY);
  for (int r = 0; r <= 45; ++r) ASSERT_EQ(px(100, r), SKY) << r;
  EXPECT_EQ(px(39, 46), native_image[0][0]);
  EXPECT_EQ(px(358, 269), native_image[223][319]);
  // Only the flag changes: run() copies the stored pixels without looking at it, but the sky
  // treatment needs this row.
  s.native_valid[223] = 0;
  EXPECT_EQ(run(398, 270, 23), kd2v::MARGIN_FADE) << "without row 223: the content check";
}

TEST_F(Kd2Margins, TiledMarginsFollowTheirFormulas) {
  results_rows();
  ASSERT_EQ(run(398, 270, 23), kd2v::MARGIN_TILED_64);
  for (int r = 0; r < 270; ++r) {
    const int line = r - 23, in = line >= 0 && line < 224;
    for (int x = 0; x < 398; ++x) {
      // The picture column, negative in the left margin. Canvas pixel (0, 0) is k = -39 on line
      // -23, so it must equal column 25 of row 169.
      const int k = x - 39;
      if (in && k >= 0 && k < 320) continue;
      ASSERT_EQ(px(x, r), native_image[m64(line)][k & 63]) << x << "," << r;
    }
  }
  SetUp();
  pattern_112(0);
  ASSERT_EQ(run(398, 270, 23), kd2v::MARGIN_TILED_112);
  for (int r = 0; r < 270; ++r) {
    const int line = r - 23, in = line >= 0 && line < 224;
    for (int x = 0; x < 398; ++x) {
      const int k = x - 39;
      if (in && k >= 0 && k < 320) {
        ASSERT_EQ(px(x, r), was(x, r));
        continue;
      }
      // The row repeats every 16 lines and the column every 112. Canvas pixel (0, 0) is line -23,
      // which has no shift, and so takes row 9, column 73.
      ASSERT_EQ(px(x, r), native_image[line & 15][t112(k, line)]) << x << "," << r;
    }
  }
}

TEST_F(Kd2Margins, MirroredMarginsFoldEvery32Columns) {
  results_rows();
  native_image[70][0] ^= 1;
  // Width 480 gives margins of 80 columns, enough to check two whole folds of 32.
  ASSERT_EQ(run(480, 270, 23), kd2v::MARGIN_MIRRORED);
  const int e = 80;
  for (int line : {0, 100, 223}) {
    for (int i = 0; i < 64; ++i) {
      // i = 15 and 16 both give column 15, i = 31 and 32 both give 0. The right margin uses the
      // same distance from column 319.
      const int col = i % 32 < 16 ? i % 32 : 31 - i % 32;  // 0..15, then back
      ASSERT_EQ(px(e - 1 - i, line + 23), native_image[line][col]) << line << "," << i;
      ASSERT_EQ(px(e + 320 + i, line + 23), native_image[line][319 - col]) << line << "," << i;
    }
  }
  // Above the picture the reflected rows, over it their own columns.
  for (int i = 1; i <= 23; ++i) {
    // Rows above the picture fold every 16: i = 1..8 give rows 0..7, 9..16 give 7..0, and 17
    // starts again at 0.
    const int t = ((-i & 8) ? ~-i : -i) & 15;
    EXPECT_EQ(px(e + 5, 23 - i), native_image[t][5]) << i;
    EXPECT_EQ(px(e - 1, 23 - i), native_image[t][fold(-1)]) << i;
  }
}

TEST_F(Kd2Margins, FramedSwapStaysInsideItsColumnsAndLines) {
  store([](int, int) { return 0xFF003131u; });
  native_image[22][100] = 0xFFFFFF00u;
  // A probe pixel: the end of the test changes it by one and the colour swap no longer happens.
  native_image[27][287] = 0xFF005731u;
  // Picture column 27 is canvas column 66, inside the swapped rectangle, so this second colour
  // must be replaced as well.
  native_image[140][27] = 0xFF575731u;
  framed_menu(0x7082);
  ASSERT_EQ(run(), kd2v::MARGIN_FRAMED);
  // h = 199: columns 63..334 of lines 24..199.
  for (int line : {24, 100, 199}) {
    EXPECT_EQ(px(63, line), 0xFF005731u) << line;
    EXPECT_EQ(px(334, line), 0xFF005731u) << line;
    EXPECT_EQ(px(62, line), 0xFF003131u) << line;
    EXPECT_EQ(px(335, line), 0xFF003131u) << line;
  }
  EXPECT_EQ(px(140 + 39 - 113, 140), 0xFF005731u) << "its other colours too";
  EXPECT_EQ(px(100, 23), 0xFF003131u);
  EXPECT_EQ(px(100, 200), 0xFF003131u);
  native_image[27][287] = 0xFF005732u;
  run();
  EXPECT_EQ(px(100, 100), 0xFF003131u) << "a probe pixel one colour off";
}

TEST_F(Kd2Margins, FramedRightMarginAndLeftShift) {
  // Row 0's pixel 319 is the frame colour; rows differ at pixel 319 and 7.
  store([](int x, int y) { return x == 319 ? 0xFF800000u | uint32_t(y) : x == 7 ? 0xFF008000u | uint32_t(y) : noise(x, y); });
  framed_menu(0x7082);
  ASSERT_EQ(run(), kd2v::MARGIN_FRAMED);
  const uint32_t frame = native_image[0][319];
  for (int line : {0, 50, 71}) EXPECT_EQ(px(359, line), frame) << line;
  for (int line : {128, 223}) EXPECT_EQ(px(397, line), native_image[line][7]) << line;
  for (int line = 72; line <= 127; ++line) {
    const int t = line - 72, n = (56 - t) * t * 48 / 3136 + ((line ^ (line >> 2)) & 3);
    for (int i = 0; i < 39; ++i)
      ASSERT_EQ(px(359 + i, line), i < n ? native_image[line][319] : frame) << line << "," << i;
  }
}

// 30 % of 17,472 is 5,241.6, so 5,242 pixels that differ from the backdrop reach it and 5,241 do
// not.
TEST_F(Kd2Margins, ContentCheckAt29And30Percent) {
  // 78 margin columns on 224 wide rows: 17,472 pixels, 30 % from 5,242.
  for (int off : {5241, 5242}) {
    SetUp();
    s.wide_w = 398;
    int left = off;
    for (int y = 0; y < 224; ++y) {
      s.wide_valid[y] = 1;
      for (int x = 0; x < 398; ++x) kd2v::wide_image[y][x] = BG;
      // i runs over margin columns only: 0..38 on the left, then 359..397 on the right, skipping
      // the picture.
      for (int i = 0; i < 78 && left > 0; ++i, --left) kd2v::wide_image[y][i < 39 ? i : 320 + i] = 0xFF123456u;
    }
    EXPECT_EQ(run(398, 270, 23), off == 5242 ? kd2v::MARGIN_KEPT : kd2v::MARGIN_FADE) << off;
  }
}

// ---- Rows from the renderer ---------------------------------------------------------------------------

// A framed menu drawn by the VDP renderer: plane B at $E000 with the menu's
// name-table words over a solid panel, the edges showing the backdrop. The
// frame's words make it Framed even though its edges are solid; without them
// the edges are extended as a solid colour.
TEST_F(Kd2Margins, RenderedMenuRowsTakeTheirTreatment) {
  for (int words = 1; words >= 0; --words) {
    SetUp();
    g_vdp.regs[1] = 0x44;   // display on
    g_vdp.regs[2] = 0x30;   // plane A at $C000
    g_vdp.regs[4] = 0x07;   // plane B at $E000
    g_vdp.regs[5] = 0x5C;   // sprites at $B800
    g_vdp.regs[12] = 0x81;  // H40
    g_vdp.regs[13] = 0x2F;  // horizontal scroll at $BC00
    g_vdp.regs[16] = 0x01;  // 64 x 32
    g_vdp.cram[0] = 0x0200;
    g_vdp.cram[1] = 0x00E0;
    for (uint32_t i = 0; i < 32; ++i) g_vdp.vram[0x20 + i] = 0x11;  // tile 1: colour 1
    // Cells 0, 1, 38 and 39 of each row stay empty, so 16 pixels at each side show the backdrop,
    // more than the 8 that solid_edges() uses.
    for (uint32_t cy = 0; cy < 32; ++cy)
      for (uint32_t cx = 2; cx < 38; ++cx) vram16(0xE000 + 2 * (cx + 64 * cy), 0x0001);
    // Must follow the panel loop, which would overwrite the words at cells 2 and 3. Their tiles
    // have no pattern data, so the edges stay backdrop.
    if (words) framed_menu(0x7082);
    for (int y = 0; y < 224; ++y) {
      uint8_t idx[GVDP_ROW_MAX + 16];
      ASSERT_EQ(gvdp_render_scanline(&g_vdp, y, idx), 320);
      for (int x = 0; x < 320; ++x)
        native_image[y][x] = genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(g_vdp.cram[idx[x] & 63])];
    }
    const uint32_t backdrop = native_image[100][0];
    // Makes sure the panel was really drawn; an empty picture would have solid edges too.
    ASSERT_NE(backdrop, native_image[100][160]);
    const int treatment = run(398, 270, 23);
    if (words) {
      EXPECT_EQ(treatment, kd2v::MARGIN_FRAMED);
      continue;
    }
    ASSERT_EQ(treatment, kd2v::MARGIN_SOLID);
    for (int r : {0, 23, 150, 269})
      for (int x : {0, 38, 359, 397}) EXPECT_EQ(px(x, r), backdrop) << x << "," << r;
    EXPECT_EQ(px(200, 0), backdrop) << "the band rows are the edge colour";
  }
}

// ---- Artefacts ------------------------------------------------------------------------------------------

// Each treatment's native frame beside its treated 398 x 270 canvas (top 23)
// as PNG, read back by probes.
TEST_F(Kd2Margins, TreatmentsAsPng) {
  using namespace kd2v;
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"solid", [] { solid_edges(); }},        {"fade", [] { checker(0x6076); }},
      {"tiled64", [] { results_rows(); }},     {"tiled112", [] { pattern_112(0); }},
      {"mirrored", [] { results_rows(); native_image[70][0] ^= 1; }},
      {"framed", [] { bands(274); }},          {"sky", [] { s.title_sky = 1; }},
      {"plain", [] { plain(157); }},
  };
  for (const auto& [name, set] : screens) {
    SetUp();
    set();
    ASSERT_NE(run(398, 270, 23), MARGIN_NONE) << name;
    // The native frame, an 8-pixel black gap, then the canvas from column 328.
    const int w = 320 + 8 + 398, h = 270;
    std::vector<uint32_t> side(size_t(w) * h, 0xFF000000u);
    // Starts at row 23 so that the native lines stand level with the same lines on the canvas,
    // except where the sky treatment moves them.
    for (int y = 0; y < 224; ++y) memcpy(&side[size_t(y + 23) * w], native_image[y], 320 * 4);
    for (int r = 0; r < h; ++r) memcpy(&side[size_t(r) * w + 328], &canvas[size_t(r) * PITCH], 398 * 4);
    const std::string path = std::string(VASK_KD2_TEST_DIR) + "/kd2_margins_" + name + ".png";
    ASSERT_EQ(png_write_argb(path.c_str(), side.data(), w, h, w), 0);
    int pw = 0, ph = 0, n = 0;
    uint8_t* rgb = stbi_load(path.c_str(), &pw, &ph, &n, 3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    // Rows 22 and 23 lie on either side of the picture's usual top edge and 246 is its usual last
    // row.
    for (int r : {0, 22, 23, 140, 246, 269})
      for (int x : {0, 38, 100, 359, 397}) {
        const uint8_t* p = rgb + (size_t(r) * size_t(pw) + size_t(328 + x)) * 3;
        // The file is read back as three channels, so the canvas's alpha is masked off.
        EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], px(x, r) & 0xFFFFFF) << name << " " << x << "," << r;
      }
    stbi_image_free(rgb);
  }
}

}  // namespace
