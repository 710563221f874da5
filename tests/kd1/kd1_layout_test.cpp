// Game 1's widened layouts and effects: the visor layout by width and
// offset, the menu and map-overlay rows, the intro fade against its formula
// with its trace lines, and the hazard flags by PC.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "games/kd1/kd1_effects.h"
#include "games/kd1/kd1_layout.h"

namespace {

// ---- Visor ----------------------------------------------------------------------

TEST(Kd1Layout, VisorByWidthAndOffset) {
  // Away from the narrow widths each offset step moves the visor 8 pixels, and applied is the
  // offset clamped to low..high. At width 398 the resting visor_x is 43, so offset 3 gives 43 + 24
  // = 67, while 64 is cut to 5 and gives 43 + 40 = 83. At 320, 326 and 327 both limits are 0, so
  // no offset moves it.
  const struct {
    int32_t width, offset;
    int32_t visor_x, applied, low, high;
  } cases[] = {
      {320, -64, 8, 0, 0, 0},     {320, 0, 8, 0, 0, 0},      {320, 64, 8, 0, 0, 0},
      {326, -64, 8, 0, 0, 0},     {326, 64, 8, 0, 0, 0},     {327, -64, 8, 0, 0, 0},
      {327, 0, 8, 0, 0, 0},       {327, 64, 8, 0, 0, 0},     {398, -64, 11, -4, -4, 5},
      {398, 0, 43, 0, -4, 5},     {398, 64, 83, 5, -4, 5},   {480, -64, 12, -9, -9, 10},
      {480, 0, 84, 0, -9, 10},    {480, 64, 164, 10, -9, 10}, {768, -64, 12, -27, -27, 28},
      {768, 0, 228, 0, -27, 28},  {768, 64, 452, 28, -27, 28}, {398, 3, 67, 3, -4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.offset);
    VisorLayout v{};
    ASSERT_EQ(kd1_visor_layout(c.width, c.offset, &v), 1);
    // The expected values stand in the order of VisorLayout's fields from visor_x on. Only the two
    // values taken from the width, the ones taken from visor_x and the last three vary; the rest
    // are the same at each width and offset.
    const int32_t want[14] = {c.visor_x, 8,   208, 208, c.visor_x + 8, 16,     192,
                              192,       c.width - 104, c.width - 320, c.visor_x - 8, c.applied, c.low, c.high};
    // The fields are read as one run of 14 int32_t values, so adding, reordering or retyping a
    // field in VisorLayout means changing the list above with it.
    const int32_t* got = &v.visor_x;
    for (int i = 0; i < 14; ++i) EXPECT_EQ(got[i], want[i]) << "value " << i;
    // Even at the clamped ends the 320-pixel native picture must lie wholly inside the canvas. At
    // 480 with offset 64, native_left is 164 - 8 = 156, within the limit of 160.
    EXPECT_GE(v.native_left, 0);
    EXPECT_LE(v.native_left, c.width - 320);
  }
  VisorLayout v{};
  ASSERT_EQ(kd1_visor_layout(398, 0, &v), 1);
  // At rest the native picture sits 4 pixels left of centre: (398 - 320) / 2 - 4 = 35, and for 480
  // it is 80 - 4 = 76.
  EXPECT_EQ(v.native_left, 35);
  ASSERT_EQ(kd1_visor_layout(480, 0, &v), 1);
  EXPECT_EQ(v.native_left, 76);
  // The two conversions are inverses that add or subtract native_left, here 76 + 10 = 86. Without
  // a layout the coordinate passes through unchanged.
  EXPECT_EQ(kd1_visor_canvas_x(&v, 10), 86);
  EXPECT_EQ(kd1_visor_native_x(&v, 86), 10);
  EXPECT_EQ(kd1_visor_canvas_x(nullptr, 10), 10);
  EXPECT_EQ(kd1_visor_native_x(nullptr, 10), 10);
  // A refused width, just outside 320..768, must leave the caller's layout as it was; the marker
  // value 99 shows any write.
  VisorLayout untouched{};
  untouched.visor_x = 99;
  EXPECT_EQ(kd1_visor_layout(319, 0, &untouched), 0);
  EXPECT_EQ(kd1_visor_layout(769, 0, &untouched), 0);
  EXPECT_EQ(kd1_visor_layout(398, 0, nullptr), 0);
  EXPECT_EQ(untouched.visor_x, 99);
}

// ---- Menu rows ------------------------------------------------------------------

constexpr uint32_t kKeep = 0xAA000000u;

// Each pixel carries its own column number in the low bits, so a wrong pixel in a failed
// comparison tells which native column it was copied from.
std::vector<uint32_t> native_row() {
  std::vector<uint32_t> n(320);
  for (uint32_t i = 0; i < 320; ++i) n[i] = 0xFF000000u | i;
  return n;
}

TEST(Kd1Layout, MenuRows) {
  const std::vector<uint32_t> native = native_row();
  const struct {
    uint32_t kind;
    int32_t line;
    bool relaid;
  } cases[] = {{3, 55, false}, {3, 56, true}, {3, 199, true}, {3, 200, false}, {4, 71, false},
               {4, 72, true},  {4, 199, true}, {2, 100, false}, {7, 100, false}};
  for (int32_t width : {320, 768}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << width << " kind " << c.kind << " line " << c.line);
      // The fill's top byte differs from the native row's, so columns the layout must not write
      // can be told from copied ones.
      std::vector<uint32_t> out((size_t)width, kKeep);
      ASSERT_EQ(kd1_menu_layout_row(c.kind, c.line, native.data(), out.data(), width), c.relaid ? 1 : 0);
      for (int32_t x = 0; x < width; ++x) {
        uint32_t want = kKeep;
        if (c.relaid) {
          // The middle 224 columns come from native column 48 on and win over the border and fill.
          // At 768 they start at 272, and the gap between them and the borders repeats native
          // columns 48..55: column 57 takes 48 + 57 % 8 = 49. At 320 the middle starts at 48 and
          // leaves no gap.
          const int32_t centre = width / 2 - 112;
          if (x >= centre && x < centre + 224) want = native[(size_t)(48 + x - centre)];
          else if (x >= 40 && x < 48) want = native[(size_t)x];
          else if (x >= 48 && x < width - 48) want = native[(size_t)(48 + x % 8)];
          else if (x >= width - 48 && x < width - 40) want = native[(size_t)(272 + x - (width - 48))];
        }
        ASSERT_EQ(out[(size_t)x], want) << x;
      }
    }
  }
  // At 320 wide the re-laid row is the native row over columns 40..279.
  std::vector<uint32_t> out(320, kKeep);
  ASSERT_EQ(kd1_menu_layout_row(3, 100, native.data(), out.data(), 320), 1);
  for (int x = 40; x < 280; ++x) EXPECT_EQ(out[(size_t)x], native[(size_t)x]) << x;
  // The buffer holds only 320 pixels, so the width has to be refused before anything is written.
  EXPECT_EQ(kd1_menu_layout_row(3, 100, native.data(), out.data(), 319), 0);
  EXPECT_EQ(kd1_menu_layout_row(3, 100, native.data(), out.data(), 769), 0);
  EXPECT_EQ(kd1_menu_layout_row(3, 100, nullptr, out.data(), 320), 0);
}

TEST(Kd1Layout, MapOverlayRows) {
  const std::vector<uint32_t> native = native_row();
  for (int32_t width : {320, 480, 768}) {
    for (int32_t line : {15, 16, 31, 32, 191, 192, 207, 208}) {
      SCOPED_TRACE(testing::Message() << width << " line " << line);
      std::vector<uint32_t> in((size_t)width), out((size_t)width, 0);
      for (int32_t x = 0; x < width; ++x) in[(size_t)x] = 0xBB000000u | (uint32_t)x;
      ASSERT_EQ(kd1_menu_layout_map_row(line, native.data(), in.data(), out.data(), width), 1);
      // Lines outside the band still return 1 and copy the input row. Inside it, the map lines
      // show the 160-column middle, and the 16 lines above and below them repeat an 8-column
      // pattern instead.
      const bool band = line >= 16 && line <= 207, map = line >= 32 && line <= 191;
      const int32_t centre = width / 2 - 128;
      for (int32_t x = 0; x < width; ++x) {
        // Columns no case claims keep the input pixel, such as the 8 from width - 112 to width -
        // 105 and, on map lines, the space on both sides of the middle.
        uint32_t want = in[(size_t)x];
        if (band) {
          if (x >= 16 && x < 32) want = native[(size_t)x];
          else if (x >= width - 128 && x < width - 112) want = native[(size_t)(192 + x - (width - 128))];
          else if (x >= width - 104 && x < width - 16) want = native[(size_t)(216 + x - (width - 104))];
          else if (map && x >= centre && x < centre + 160) want = native[(size_t)(32 + x - centre)];
          else if (!map && x >= 32 && x < width - 128) want = native[(size_t)(32 + x % 8)];
        }
        ASSERT_EQ(out[(size_t)x], want) << x;
      }
      // In place: the same row.
      std::vector<uint32_t> same = in;
      // Input and output may be the same buffer, so the row must not depend on input pixels it has
      // already overwritten.
      ASSERT_EQ(kd1_menu_layout_map_row(line, native.data(), same.data(), same.data(), width), 1);
      EXPECT_EQ(same, out);
    }
  }
  std::vector<uint32_t> row(320);
  // Lines run from 0 to 223; unlike a line outside the band, one outside this range is refused.
  EXPECT_EQ(kd1_menu_layout_map_row(224, native.data(), row.data(), row.data(), 320), 0);
  EXPECT_EQ(kd1_menu_layout_map_row(-1, native.data(), row.data(), row.data(), 320), 0);
  EXPECT_EQ(kd1_menu_layout_map_row(0, native.data(), row.data(), row.data(), 319), 0);
}

// ---- Intro fade -------------------------------------------------------------------

uint32_t channel(uint32_t p, uint32_t b, uint32_t f) {
  // The weight u is a smooth step over f = 0..15, scaled so that it reaches 15 * 15 * 15 = 3375,
  // and 1687 rounds the division. For f = 7, u = 49 * 31 = 1519, so 200 over 32 gives (303800 +
  // 59392 + 1687) / 3375 = 108.
  uint32_t u = f * f * (45 - 2 * f);
  return (p * u + b * (3375 - u) + 1687) / 3375;
}

TEST(Kd1Layout, IntroFadeAgainstTheFormula) {
  const uint32_t pixel = 0x80C84010u, backdrop = 0xFF2060F0u;
  for (int32_t width : {398, 768}) {
    SCOPED_TRACE(width);
    std::vector<uint32_t> row((size_t)width, pixel);
    ASSERT_EQ(kd1_intro_fade_row(row.data(), width, 320, 100, 1, 1, backdrop), 1);
    // The fade belongs to the edges of the centred native picture, not of the canvas: columns 39
    // and 358 at width 398.
    const int32_t left = width / 2 - 160, right = left + 319;
    for (uint32_t f : {0u, 7u, 15u}) {
      // The top byte stays the pixel's 0x80 and is not blended with the backdrop's 0xFF. Both
      // sides mirror each other, f counting inward from each edge.
      uint32_t want = 0x80000000u;
      for (int shift = 0; shift < 24; shift += 8)
        want |= channel((pixel >> shift) & 0xFF, (backdrop >> shift) & 0xFF, f) << shift;
      EXPECT_EQ(row[(size_t)(left + (int32_t)f)], want) << f;
      EXPECT_EQ(row[(size_t)(right - (int32_t)f)], want) << f;
    }
    EXPECT_EQ(row[(size_t)left] & 0x00FFFFFFu, backdrop & 0x00FFFFFFu) << "the edge is the backdrop";
    EXPECT_EQ(row[(size_t)left + 15], pixel);
    for (int32_t c = 16; c < 304; ++c) ASSERT_EQ(row[(size_t)(left + c)], pixel) << "native column " << c;
    for (int32_t x = 0; x < left; ++x) ASSERT_EQ(row[(size_t)x], pixel) << "widened column " << x;
    for (int32_t x = right + 1; x < width; ++x) ASSERT_EQ(row[(size_t)x], pixel) << "widened column " << x;
  }
  std::vector<uint32_t> row(398, pixel);
  // Each row breaks one condition: enhanced off, fade inactive, native width other than 320,
  // canvas no wider than the native picture, and a line past either end.
  const struct {
    int32_t width, native_w, line;
    int enhanced, active;
  } refused[] = {{398, 320, 100, 0, 1}, {398, 320, 100, 1, 0}, {398, 256, 100, 1, 1},
                 {320, 320, 100, 1, 1}, {398, 320, 224, 1, 1}, {398, 320, -1, 1, 1}};
  for (const auto& r : refused)
    EXPECT_EQ(kd1_intro_fade_row(row.data(), r.width, r.native_w, r.line, r.enhanced, r.active, backdrop), 0);
  // All the refused calls shared this row, so a single write by one of them shows here.
  for (uint32_t v : row) ASSERT_EQ(v, pixel);
  EXPECT_EQ(kd1_intro_fade_row(nullptr, 398, 320, 0, 1, 1, backdrop), 0);
}

TEST(Kd1Layout, StoryFlagAndItsTrace) {
  kd1_intro_fade_reset();
  EXPECT_EQ(kd1_intro_fade_active(), 0);
  // Any one of these five PCs ends the story on its own, so the flag is raised again before each.
  for (uint32_t end : {0x001950u, 0x01C5A4u, 0x01C9CEu, 0x01CAF6u, 0x01CB0Cu}) {
    kd1_intro_fade_observe(0x01C7D0);
    EXPECT_EQ(kd1_intro_fade_active(), 1);
    kd1_intro_fade_observe(0x01C7D2);
    kd1_intro_fade_observe(0x01E024);
    EXPECT_EQ(kd1_intro_fade_active(), 1) << "other PCs leave it";
    kd1_intro_fade_observe(end);
    EXPECT_EQ(kd1_intro_fade_active(), 0) << std::hex << end;
  }
  // One line per change, none for a repeat; nothing without the switch.
  setenv("VASK_INTRO_FADE_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  // Six PCs give four lines: the second 01C7D0 finds the flag already set, and 01C5A4 finds it
  // already clear.
  for (uint32_t pc : {0x01C7D0u, 0x01C7D0u, 0x001950u, 0x01C5A4u, 0x01C7D0u, 0x01CB0Cu})
    kd1_intro_fade_observe(pc);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[KD1-INTRO-FADE] pc=01C7D0 story=1\n"
            "[KD1-INTRO-FADE] pc=001950 story=0\n"
            "[KD1-INTRO-FADE] pc=01C7D0 story=1\n"
            "[KD1-INTRO-FADE] pc=01CB0C story=0\n");
  // The switch has to be looked up while observing, since it is turned on and off here between
  // calls without a reset.
  unsetenv("VASK_INTRO_FADE_TRACE");
  testing::internal::CaptureStderr();
  kd1_intro_fade_observe(0x01C7D0);
  kd1_intro_fade_observe(0x001950);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  kd1_intro_fade_reset();
}

// ---- Hazard effects ---------------------------------------------------------------

TEST(Kd1Layout, HazardFlagsByPc) {
  // Each PC sets or clears one bit. Bit 2 has two PCs for each direction, and 01429C and 01429E,
  // only two bytes apart, do opposite things.
  const struct {
    uint32_t pc;
    uint32_t bit;
    bool set;
  } table[] = {
      {0x0132D8, 0, true},  {0x013630, 0, false}, {0x012FE6, 1, true},  {0x013286, 1, false},
      {0x014070, 2, true},  {0x01429E, 2, true},  {0x01429C, 2, false}, {0x0144F6, 2, false},
      {0x015D2C, 3, true},  {0x015E52, 3, false}, {0x005650, 4, true},  {0x005D62, 4, false},
      {0x005FF6, 5, true},  {0x0062FC, 5, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << std::hex << row.pc);
    // Starting from no bits, all six and every other one covers both a change and a repeat. From
    // 0x15, 012FE6 sets bit 1 and gives 0x17 with result 1, while 0132D8 finds bit 0 set and
    // returns 0.
    for (uint32_t before : {0x00u, 0x3Fu, 0x15u}) {
      uint32_t h = before;
      uint32_t want = row.set ? before | 1u << row.bit : before & ~(1u << row.bit);
      EXPECT_EQ(kd1_hazard_effects_observe(&h, row.pc), want != before ? 1 : 0);
      EXPECT_EQ(h, want);
    }
  }
  uint32_t h = 0x2A;
  // PCs match exactly: 0132DA, just past the one that sets bit 0, changes nothing.
  for (uint32_t pc : {0x001950u, 0x0132DAu, 0x01C7D0u}) EXPECT_EQ(kd1_hazard_effects_observe(&h, pc), 0);
  EXPECT_EQ(h, 0x2Au);
  kd1_hazard_effects_reset(&h);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(kd1_hazard_effects_observe(nullptr, 0x0132D8), 0);
  // All 64 flag combinations are tried, so bits that should not matter are shown not to. Bit 2
  // counts twice: flags 4 give full plane A and weather value 1, whereas flags 8 give weather
  // value 2 alone.
  for (uint32_t f = 0; f < 64; ++f) {
    EXPECT_EQ(kd1_hazard_effects_full_plane_a(f), (f & 1) || (f & 4) ? 1 : 0) << f;
    EXPECT_EQ(kd1_hazard_effects_screen_sprites(f), (f & 16) || (f & 32) ? 1 : 0) << f;
    EXPECT_EQ(kd1_hazard_effects_weather_lists(f), (f >> 2) & 3) << f;
  }
}

}  // namespace
