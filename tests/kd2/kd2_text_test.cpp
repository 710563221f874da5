// Game 2's host-drawn English on hand-made machine states: the menu labels
// on synthetic plane-A menus drawn by the real renderer, the host font from
// our own packed font in a synthetic image (kd2_font_pack.h), the bio
// overlay and the glyph text cells over work RAM and that image. The
// translation's data, which this build does not have, comes through the
// modules' seams (kd2_text_internal.h). PNG artefacts of each layer beside
// the native picture go to this folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_glyph_text.h"
#include "games/kd2/kd2_menu_labels.h"
#include "games/kd2/kd2_text_internal.h"
#include "games/kd2/kd2_video.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"
#include "tests/kd2/kd2_font_pack.h"
#include "tests/machine/render_fixture.h"
#include "tests/support/test_work_dir.h"

namespace {

// The labels' trace is read once, at the first frame: on for this program.
const int trace_labels = setenv("VASK_TRACE_LABELS", "1", 1);

using kd2t::labels;
using kd2t::label_count;

// The index is cut to six bits, so it wraps within the 64 colour entries. Expected colours then go
// through the same normal-intensity DAC table as the rendered rows, and the tests compare finished
// ARGB values instead of palette numbers.
uint32_t argb_of(const GenesisVdp* v, uint32_t index) {
  return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(v->cram[index & 63])];
}

std::string artefact(const char* name) { return std::string(VASK_KD2_TEST_DIR) + "/" + name; }

// ---- Menu labels ------------------------------------------------------------------------

// Colours of the synthetic menu (palette 0).
enum : int { BLUE = 1, GREY = 2, WHITE = 3, FILL = 4, GREEN = 5, RED = 6, SPRITE = 9 };

// A synthetic menu screen on plane A. The constructor loads colours and tiles, entry() places menu
// entries, and native() and labelled() give one line without and with the overlay.
// kd2_menu_labels_frame has to run on f.vdp before labelled(), because the row call paints from
// the label list which that pass fills.
struct Menu {
  RenderFixture f;
  Menu() {
    // In raw component units blue weighs 14 by 3R + 6G + B and the red below weighs 3 * 12 = 36,
    // while the plain sums are 14 and 12. A rule that used the plain sum would therefore pick red
    // and fail the outline check.
    f.cram(BLUE, 0x0E00);   // weighted 255: the darkest, though red's plain sum is lower
    f.cram(GREY, 0x0444);
    f.cram(WHITE, 0x0EEE);
    f.cram(FILL, 0x0666);
    f.cram(GREEN, 0x00E0);
    f.cram(RED, 0x000C);
    f.cram(SPRITE, 0x0E0E);
    // The word graphic: line 0 mostly white, line 1 mostly the darkest,
    // line 2 with red, lines 8-15 green.
    for (int i = 0; i < 6; ++i) {
      for (int y = 0; y < 8; ++y) f.pattern_row(0x17F + i, y, y == 1 ? 0x11113322u : y == 2 ? 0x33336622u : 0x33331122u);
      f.pattern_fill(0x18F + i, 0x55551122u);
    }
    // The marker's two tiles and the fill tile are all the same solid colour, so the search has to
    // tell them apart by tile number and not by their pixels.
    f.pattern_fill(0x203, 0x44444444u);
    f.pattern_fill(0x213, 0x44444444u);
    f.pattern_fill(0x265, 0x44444444u);
    f.pattern_fill(0x100, 0x22224444u);  // the reference tile: grey and fill are not ink
  }
  // An entry with the block at column c of plane row r, its marker `reach`
  // columns to the left, fill cells between.
  void entry(int r, int c, int reach) {
    // With reach 1 the marker sits directly beside the block and the fill loop below runs zero
    // times.
    const int m = c - reach;
    f.name(Plane::A, m, r, tile(0x203));
    f.name(Plane::A, m, r + 1, tile(0x213));
    for (int x = m + 1; x < c; ++x) {
      f.name(Plane::A, x, r, tile(0x265));
      f.name(Plane::A, x, r + 1, tile(0x265));
    }
    for (int i = 0; i < 6; ++i) {
      f.name(Plane::A, c + i, r, tile(0x17F + i));
      f.name(Plane::A, c + i, r + 1, tile(0x18F + i));
    }
    f.name(Plane::A, c + 6, r, tile(0x100));
  }
  // Renders the line to palette indices and converts them, giving the picture as it looks before
  // any label is painted.
  std::vector<uint32_t> native(int line) {
    const std::vector<uint8_t> idx = f.render(line);
    std::vector<uint32_t> out(idx.size());
    for (size_t x = 0; x < idx.size(); ++x) out[x] = argb_of(f.vdp, idx[x]);
    return out;
  }
  // Starts from the native row because the overlay repaints in place: pixels it leaves alone keep
  // their rendered value, so comparing with native() shows exactly what changed.
  std::vector<uint32_t> labelled(int line) {
    std::vector<uint32_t> row = native(line);
    kd2_menu_labels_row(f.vdp, line, row.data(), int32_t(row.size()), 0);
    return row;
  }
  uint32_t colour(int index) const { return argb_of(f.vdp, uint32_t(index)); }
};

// The English switch is global to the module, so it is set on before each test and cleared
// afterwards; otherwise it would carry over into the other fixtures.
class Kd2Labels : public ::testing::Test {
 protected:
  void SetUp() override { kd2_menu_labels_set_english(1); }
  void TearDown() override { kd2_menu_labels_set_english(0); }
};

TEST_F(Kd2Labels, SetEnglishAnswersWhich) {
  // Values other than zero are reduced to 1, so 7 is answered with 1.
  EXPECT_EQ(kd2_menu_labels_set_english(7), 1);
  EXPECT_EQ(kd2_menu_labels_set_english(0), 0);
}

// Which entries become labels: the marker's reach, the rows, the first of a
// word only; every candidate is traced.
TEST_F(Kd2Labels, FindsEntriesByMarkerAndRow) {
  struct Entry {
    int row, column, reach;
  };
  // The trace counts candidates while label_count counts accepted labels, and the two may differ.
  // On row 6 both entries are traced but one becomes a label; on row 4 the candidate is traced and
  // none is accepted.
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int labels;
    const char* trace;
  } cases[] = {
      {"reach 14", {{3, 20, 14}}, 1, "[labels] n=1 (r=3 x0=64 y0=24)\n"},
      {"reach 15 is no marker", {{3, 20, 15}}, 0, "[labels] n=0\n"},
      {"marker beside", {{9, 20, 1}}, 1, "[labels] n=1 (r=9 x0=160 y0=72)\n"},
      {"two on row 6", {{6, 20, 14}, {6, 42, 3}}, 1, "[labels] n=2 (r=6 x0=64 y0=48) (r=6 x0=328 y0=48)\n"},
      {"row 4 traced only", {{4, 20, 14}}, 0, "[labels] n=1 (r=4 x0=64 y0=32)\n"},
  };
  for (const Case& c : cases) {
    // A new menu for each case keeps the entries of the case before off the plane.
    Menu menu;
    for (const Entry& e : c.entries) menu.entry(e.row, e.column, e.reach);
    // The trace goes to stderr, so capturing has to start before the frame pass and be collected
    // right after it.
    testing::internal::CaptureStderr();
    kd2_menu_labels_frame(menu.f.vdp);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.trace) << c.name;
    EXPECT_EQ(label_count, c.labels) << c.name;
    if (c.labels && c.entries[0].row == 6) {
      EXPECT_EQ(labels[0].word, 1) << "STORY: the first candidate";
    }
    if (c.labels) {
      // The label starts after the marker, and one further column is skipped when there are fill
      // cells. Reach 14 at column 20 gives 8 * (20 - 14 + 1 + 1) = 64; reach 1 gives 8 * (20 - 1 +
      // 1 + 0) = 160.
      EXPECT_EQ(labels[0].x0, 8 * (c.entries[0].column - c.entries[0].reach + 1 + (c.entries[0].reach > 1)));
    }
  }
}

// The colour rules on the crafted entry: ink per line, the darkest by
// 3R + 6G + B as outline, the second ink where the darkest leads, the fill
// behind; on row 12 the green ink for every line.
TEST_F(Kd2Labels, ColoursOfTheEntry) {
  // Row 3 stands for the ordinary rule and row 12 for the one that uses a single ink; the entry
  // itself is the same in both.
  for (int row : {3, 12}) {
    Menu menu;
    menu.entry(row, 20, 14);
    testing::internal::CaptureStderr();
    kd2_menu_labels_frame(menu.f.vdp);
    // The captured text is thrown away here, but it still has to be collected: that ends the
    // capture and keeps the trace out of the test's own output.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(label_count, 1) << row;
    const kd2t::MenuLabel& l = labels[0];
    EXPECT_EQ(l.outline, BLUE);
    EXPECT_EQ(l.fill, 0x265u);
    // The span runs from column 8, two past the marker at column 6, to column 25, the last tile of
    // the block. That is 18 cells, or 144 pixels.
    EXPECT_EQ(l.cells, 18);
    EXPECT_EQ(l.x1 - l.x0, 144);
    for (int line = 0; line < 16; ++line) {
      const int ink = row == 12 ? GREEN : line < 8 ? WHITE : GREEN;
      EXPECT_EQ(l.ink[line], ink) << row << " line " << line;
      EXPECT_EQ(l.back[line], FILL) << line;
    }
  }
}

// The letters on the rows: ink, outline and the fill colour, each where the
// entry's own graphic shows. "PRACTICE" (128 pixels) is centred in 144.
TEST_F(Kd2Labels, RepaintsLetterOutlineAndBackground) {
  Menu menu;
  menu.entry(3, 20, 14);
  testing::internal::CaptureStderr();
  kd2_menu_labels_frame(menu.f.vdp);
  testing::internal::GetCapturedStderr();
  const int x0 = 64, pad = 8, y = 24;
  const std::vector<uint32_t> top = menu.labelled(y), first = menu.labelled(y + 1);
  EXPECT_EQ(top[x0 + pad + 2], menu.colour(BLUE)) << "outline above P's top stroke";
  EXPECT_EQ(first[x0 + pad + 2], menu.colour(WHITE)) << "P's top stroke";
  EXPECT_EQ(first[x0 + pad + 1], menu.colour(BLUE)) << "outline left of it";
  EXPECT_EQ(first[x0 + pad], menu.colour(FILL)) << "the fill around";
  EXPECT_EQ(menu.labelled(y + 9)[x0 + pad + 2], menu.colour(GREEN)) << "bottom half in its own ink";
  // Outside the entry's span nothing changes.
  EXPECT_EQ(first[x0 - 1], menu.native(y + 1)[x0 - 1]);
  // The span is half open: x0 + 144 is the first pixel after the label and has to keep its native
  // value.
  EXPECT_EQ(first[x0 + 144], menu.native(y + 1)[x0 + 144]);
  // The same row through an x offset lands shifted.
  std::vector<uint32_t> wide(400, 0xFF123456u);
  // The offset of 39 is deliberately not the centring value of 40, so the row call must use the
  // offset it is given and cannot work one out from the width.
  const std::vector<uint32_t> native = menu.native(y + 1);
  std::copy(native.begin(), native.end(), wide.begin() + 39);
  kd2_menu_labels_row(menu.f.vdp, y + 1, wide.data(), 400, 39);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), wide.begin() + 39));
}

// A sprite over the entry keeps its pixels; the letters continue beside it.
TEST_F(Kd2Labels, SpriteOverEntryKeepsItsPixels) {
  Menu menu;
  menu.entry(3, 20, 14);
  menu.f.pattern_solid(0x300, SPRITE);
  // One cell wide and two high at x 72, the sprite covers pixels 72 to 79, which is the left half
  // of P's cell, over the entry's full 16 lines.
  menu.f.sprite(0, 64 + 8, 24, 1, 2, 0, tile(0x300));
  testing::internal::CaptureStderr();
  kd2_menu_labels_frame(menu.f.vdp);
  testing::internal::GetCapturedStderr();
  const std::vector<uint32_t> row = menu.labelled(25);
  for (int x = 72; x < 80; ++x) EXPECT_EQ(row[size_t(x)], menu.colour(SPRITE)) << x;
  // Pixel 82 is column 10 of P's cell, still on the top stroke. It shows that a covered pixel is
  // skipped by itself and does not end the letter or the label.
  EXPECT_EQ(row[82], menu.colour(WHITE)) << "P's stroke right of the sprite";
}

// The video table's overlay entry finds the labels at line 0 and repaints
// the rows, the native area centred in a wider row.
TEST_F(Kd2Labels, VideoTableOverlayDrawsThem) {
  Menu menu;
  menu.entry(6, 20, 14);
  testing::internal::CaptureStderr();
  for (int line = 0; line < 64; ++line) {
    std::vector<uint32_t> wide(400, 0xFF000000u);
    const std::vector<uint32_t> native = menu.native(line);
    // A 400-pixel row leaves (400 - 320) / 2 = 40 pixels on each side of the native picture.
    std::copy(native.begin(), native.end(), wide.begin() + 40);
    kd2_video.overlay_scanline(menu.f.vdp, line, wide.data(), 400);
    // The expected row is painted from the label list that the overlay call has just filled, so
    // this must come after it.
    const std::vector<uint32_t> want = menu.labelled(line);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), wide.begin() + 40)) << line;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(label_count, 1);
  // Guards against an empty success: if nothing were drawn at all, the comparisons in the loop
  // would still hold.
  EXPECT_NE(menu.labelled(49), menu.native(49));
}

TEST_F(Kd2Labels, EnglishOffChangesNothing) {
  Menu menu;
  menu.entry(3, 20, 14);
  kd2_menu_labels_set_english(0);
  kd2_menu_labels_frame(menu.f.vdp);
  EXPECT_EQ(label_count, 0);
  // The lines run from four above the entry at 24 to 39 to four below it, so stray painting just
  // outside would show as well.
  for (int line = 20; line < 44; ++line) EXPECT_EQ(menu.labelled(line), menu.native(line)) << line;
}

// A label of 25 cells repaints only its first 24.
TEST_F(Kd2Labels, ClipsToTwentyFourCells) {
  Menu menu;
  menu.entry(3, 20, 14);
  testing::internal::CaptureStderr();
  kd2_menu_labels_frame(menu.f.vdp);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(label_count, 1);
  // A writable reference into the shared label list. The test first lets the frame pass build a
  // valid label and then stretches it by hand to a width the menu itself does not give.
  kd2t::MenuLabel& l = labels[0];
  l.x0 = 0;
  l.x1 = 25 * 8;
  l.cells = 24;
  // The recorded tiles are set to the fill tile to agree with the row below, which is painted
  // entirely in the fill colour. The overlay draws just where the entry's own graphic shows, so
  // the two have to match for anything to be painted.
  for (int i = 0; i < 24; ++i) l.top[i] = l.bottom[i] = tile(0x265);
  std::vector<uint32_t> row(320, menu.colour(FILL));
  kd2_menu_labels_row(menu.f.vdp, 24 + 5, row.data(), 320, 0);
  int changed_before = 0;
  for (int x = 0; x < 192; ++x) changed_before += row[size_t(x)] != menu.colour(FILL);
  // Makes sure the label was drawn at all; without it the clipping check below would pass on an
  // untouched row.
  EXPECT_GT(changed_before, 0);
  // 24 cells of 8 pixels end at 192. Pixels 192 to 199 are still inside x1 = 200, so it is the
  // cell count that must stop the painting here.
  for (int x = 192; x < 200; ++x) EXPECT_EQ(row[size_t(x)], menu.colour(FILL)) << x;
}

// Two clear columns on each side leave room for the one-pixel outline around a stroke in column 2
// or 13, and keep the outlines of neighbouring letters from touching.
TEST(Kd2LetterSet, ShapesUseTwoPixelStrokesInsideColumnsTwoToThirteen) {
  for (int k = 0; k < kd2t::LETTERS; ++k)
    for (int r = 0; r < kd2t::LETTER_H; ++r) {
      const char* row = kd2t::glyph_rows[k][r];
      // The length is asserted before the pixel loop, since a shorter row would be read past its
      // end.
      ASSERT_EQ(strlen(row), 16u);
      for (int x = 0; x < 16; ++x) {
        ASSERT_TRUE(row[x] == '.' || row[x] == 'c');
        if (x < 2 || x > 13) {
          EXPECT_EQ(row[x], '.') << kd2t::glyph_letters[k];
        }
      }
    }
  // A word may use just the letters that have a shape. The loop stops before the terminating zero,
  // which strchr would otherwise find and count as a match.
  for (const char* w : kd2t::words)
    for (const char* p = w; *p; ++p) EXPECT_NE(strchr(kd2t::glyph_letters, *p), nullptr) << w;
}

// ---- The font ------------------------------------------------------------------------------

class Kd2Font : public ::testing::Test {
 protected:
  // Indexed by character code, eight bytes a glyph. This array and the next must be declared
  // before the image: members are initialised in order, and kd2_font_image fills both while it
  // builds the image. Declared later, they would be cleared again.
  uint8_t expected[128][8] = {};
  uint8_t present[128] = {};
  std::vector<uint8_t> image = kd2_font_image(expected, present);
  uint64_t digest = 0;

  void SetUp() override {
    std::vector<uint8_t> raw = kd2_font_raw();
    // The digest covers the full FONT_RAW buffer, so the font is padded with zeros to that size
    // before hashing; hashing the shorter data would give a value the unpacker does not reach.
    raw.resize(kd2t::FONT_RAW, 0);
    digest = kd2t::font_fnv1a64(raw.data(), raw.size());
    kd2t::set_font_digest(digest, 1);
    // Clearing the whole ROM first removes what an earlier test left in it, also beyond the part
    // that the image covers.
    memset(g_rom, 0, GLUE_ROM_SIZE);
    memcpy(g_rom, image.data(), image.size());
  }
  void TearDown() override { kd2t::set_font_digest(0, 0); }
};

// Ordinary FNV-1a multiplies after each byte; here the last byte is mixed in without the
// multiplication. For the single byte 0x61 the result is just the start value with its low byte
// changed from 0x25 to 0x44.
TEST_F(Kd2Font, DigestIsFnv1aWithTheLastByteByExclusiveOr) {
  const uint8_t one[1] = {0x61};
  EXPECT_EQ(kd2t::font_fnv1a64(one, 1), 0xcbf29ce484222325ull ^ 0x61);
  const uint8_t two[2] = {0x61, 0x62};
  EXPECT_EQ(kd2t::font_fnv1a64(two, 2), ((0xcbf29ce484222325ull ^ 0x61) * 0x100000001B3ull) ^ 0x62);
}

TEST_F(Kd2Font, UnpacksOurFontFromBothRanges) {
  uint8_t raw[kd2t::FONT_RAW];
  uint64_t d = 0;
  ASSERT_EQ(kd2t::font_unpack(image.data(), image.size(), raw, &d), 1);
  EXPECT_EQ(d, digest);
  ASSERT_EQ(kd2_bio_overlay_load_font(image.data(), image.size()), 1);
  int checked = 0;
  for (uint32_t ch = kd2t::FONT_FIRST; ch <= kd2t::FONT_LAST; ++ch) {
    uint8_t g[8];
    // Lower-case codes are asked for as capitals, for example 97 - 32 = 65, and are then left out
    // of the comparison: the lookup folds case, so the font's own entries for them do not apply.
    const int ok = kd2_bio_overlay_font8(ch >= 'a' && ch <= 'z' ? ch - 32 : ch, g);
    if (ch >= 'a' && ch <= 'z') continue;
    ASSERT_EQ(ok, present[ch]) << ch;
    if (ok) {
      EXPECT_EQ(memcmp(g, expected[ch], 8), 0) << ch;
      ++checked;
    }
  }
  // A lower bound on the glyphs compared, so that a font that is nearly empty cannot pass by
  // agreeing on absence alone.
  EXPECT_GT(checked, 50);
  uint8_t g[8];
  ASSERT_EQ(kd2_bio_overlay_font8('7', g), 1);  // second range
  EXPECT_EQ(memcmp(g, expected['7'], 8), 0);
  ASSERT_EQ(kd2_bio_overlay_font8('K', g), 1);  // first range
  EXPECT_EQ(memcmp(g, expected['K'], 8), 0);
}

TEST_F(Kd2Font, Font8Lookups) {
  uint8_t g[8], a[8];
  ASSERT_EQ(kd2_bio_overlay_font8('A', a), 1);
  ASSERT_EQ(kd2_bio_overlay_font8('a', g), 1);
  EXPECT_EQ(memcmp(g, a, 8), 0);
  // Two ways to get 0: a code outside the table, and below it a code inside the range that has no
  // glyph.
  EXPECT_EQ(kd2_bio_overlay_font8(200, g), 0);
  EXPECT_EQ(kd2_bio_overlay_font8('~', g), 0) << "no glyph in our font";
  ASSERT_EQ(present[' '], 0);
  // The buffer is filled with 0xAA first, so zeros afterwards prove that a blank glyph was
  // written. Space succeeds although the font holds no glyph for it.
  memset(g, 0xAA, 8);
  ASSERT_EQ(kd2_bio_overlay_font8(' ', g), 1);
  for (uint8_t b : g) EXPECT_EQ(b, 0);
}

// Each malformed stream leaves the font empty; the next request, on a good
// image, builds it.
TEST_F(Kd2Font, MalformedStreamsLeaveTheFontEmptyAndRetry) {
  using Make = void (*)(std::vector<uint8_t>&);
  // Each maker rewrites a copy of the good image with one broken stream. In these streams a
  // control byte below 0x80 is followed by that many plus one dictionary indices, and each chunk
  // states how many bytes it unpacks to.
  struct Case {
    const char* name;
    Make make;
    size_t size;
  } cases[] = {
      {"chunks over the total", [](std::vector<uint8_t>& im) {
         // One index is one byte, and the same one-byte chunk is given twice: two bytes unpacked
         // against a total of one.
         Kd2BitWriter w;
         w.put(0x00, 8), kd2_put_index(w, 0);
         kd2_write_stream(im, 1, {7}, {{1, w.bytes}, {1, w.bytes}});
       }, 0x280000},
      {"last chunk ends early", [](std::vector<uint8_t>& im) {
         // Control byte 1 takes two indices, which fills the two-byte chunk correctly; the total
         // of three is then one byte short when the chunks run out.
         Kd2BitWriter w;
         w.put(0x01, 8), kd2_put_index(w, 0), kd2_put_index(w, 0);
         kd2_write_stream(im, 3, {7}, {{2, w.bytes}});
       }, 0x280000},
      {"seven one-bits", [](std::vector<uint8_t>& im) {
         Kd2BitWriter w;
         // The seven one-bits stand where an index code should begin. The nine zero bits after
         // them bring the stream to 24 bits, three full bytes, so it does not fail merely by
         // running out.
         w.put(0x00, 8), w.put(0x7F, 7), w.put(0, 9);
         // With all 256 entries present no index can lie past the dictionary, which leaves the
         // code itself as the reason for refusal.
         std::vector<uint8_t> dict(256, 1);
         kd2_write_stream(im, 1, dict, {{1, w.bytes}});
         im[kd2t::FONT_DICT_SIZE] = 0;  // 256 entries
       }, 0x280000},
      {"index past the dictionary", [](std::vector<uint8_t>& im) {
         Kd2BitWriter w;
         // Two entries have the indices 0 and 1, so 2 is the first one out of range.
         w.put(0x00, 8), kd2_put_index(w, 2);
         kd2_write_stream(im, 1, {7, 8}, {{1, w.bytes}});
       }, 0x280000},
      {"distance past the output", [](std::vector<uint8_t>& im) {
         Kd2BitWriter w;
         w.put(0x00, 8), kd2_put_index(w, 0);
         // The distance byte holds one less than the distance, so 1 reaches two bytes back.
         w.put(0x80, 8), w.put(1, 8);  // one byte from two back, one produced
         kd2_write_stream(im, 2, {7}, {{2, w.bytes}});
       }, 0x280000},
      {"run past the chunk", [](std::vector<uint8_t>& im) {
         Kd2BitWriter w;
         w.put(0x02, 8);
         // Control byte 2 asks for three bytes while the chunk has room for two.
         for (int i = 0; i < 3; ++i) kd2_put_index(w, 0);
         kd2_write_stream(im, 2, {7}, {{2, w.bytes}});
       }, 0x280000},
      {"no chunks", [](std::vector<uint8_t>& im) { kd2_write_stream(im, 1, {7}, {}, 0); }, 0x280000},
      {"zero total", [](std::vector<uint8_t>& im) { kd2_write_stream(im, 0, {7}, {{1, {0, 0}}}); }, 0x280000},
      {"an image of $27FFFF bytes", [](std::vector<uint8_t>&) {}, 0x27FFFF},
      {"a wrong digest", [](std::vector<uint8_t>& im) { im[kd2t::FONT_DICT] ^= 0; im[0x010735 + 40] ^= 0; kd2t::set_font_digest(1, 1); }, 0x280000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = image;
    c.make(bad);
    EXPECT_EQ(kd2_bio_overlay_load_font(bad.data(), c.size), 0) << c.name;
    uint8_t g[8];
    memcpy(g_rom, bad.data(), bad.size());
    // The truncated case is left out because its bytes are those of the good image: read at full
    // size from g_rom, it would build a font.
    if (c.size == bad.size()) {
      EXPECT_EQ(kd2_bio_overlay_font8('A', g), 0) << c.name;
    }
    // The next request on our image builds the font.
    kd2t::set_font_digest(digest, 1);
    // A lookup on an empty font builds it from g_rom, so putting the good image back is enough,
    // with no load call in between.
    memcpy(g_rom, image.data(), image.size());
    EXPECT_EQ(kd2_bio_overlay_font8('A', g), 1) << c.name;
    EXPECT_EQ(memcmp(g, expected['A'], 8), 0) << c.name;
    kd2_bio_overlay_load_font(bad.data(), c.size);  // empty again for the next case
  }
}

TEST_F(Kd2Font, NoDigestNoFont) {
  // The digest itself is right here; the flag beside it says it is not known, and that alone keeps
  // the font from being built.
  kd2t::set_font_digest(digest, 0);
  uint8_t g[8];
  EXPECT_EQ(kd2_bio_overlay_load_font(image.data(), image.size()), 0);
  EXPECT_EQ(kd2_bio_overlay_font8('A', g), 0);
}

// The build-time tool writes the digest the program expects.
TEST_F(Kd2Font, DigestToolWritesTheUnpackersDigest) {
  const std::string work = test_work_dir(VASK_KD2_TEST_DIR);
  // The tool works on files, so the image is written to the work folder and the generated source
  // is read back as text.
  const std::string bin = work + "/kd2_font_image.bin", src = work + "/kd2_font_digest_test.cpp";
  FILE* f = fopen(bin.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(image.data(), 1, image.size(), f), image.size());
  fclose(f);
  const std::string cmd = std::string(VASK_KD2_FONT_DIGEST) + " " + bin + " " + src;
  ASSERT_EQ(system(cmd.c_str()), 0);
  f = fopen(src.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // The buffer starts as zeros and one byte less than its size is read, so the text is terminated
  // for strstr.
  char text[1024] = {};
  fread(text, 1, sizeof text - 1, f);
  fclose(f);
  char want[96];
  snprintf(want, sizeof want, "kd2_font_digest = 0x%016llXull;", (unsigned long long)digest);
  EXPECT_NE(strstr(text, want), nullptr) << text;
  EXPECT_NE(strstr(text, "kd2_font_digest_known = 1;"), nullptr) << text;
}

// ---- Bio overlay ------------------------------------------------------------------------------

enum : uint32_t { BIO_CLEAR = 0x05D3D4, BIO_RECORD = 0x05D57A, BIO_SHOW = 0x05D674, BIO_LEAVE = 0x05D722 };

// Chosen to hit the limits: the first name has eleven characters against ten drawn, and its last
// line has nineteen against eighteen. An entry of null pointers means no copy and keeps the
// overlay off, while empty strings still let it show.
const kd2t::CreatureCopy kCopy[kd2t::CREATURES] = {
    {"ABCDEFGHIJK", "SHORT LINE", "FIRST LINE", "SECOND LINE", "THIRD 0123456789XYZ"},
    {"B", "B1", "B2", "B3", "B4"}, {"C", "", "", "", ""}, {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"E", "", "", "", ""}, {"F", "", "", "", ""},
};

class Kd2Bio : public Kd2Font {
 protected:
  GenesisVdp vdp = {};
  void SetUp() override {
    // The base set-up comes first because it clears the whole ROM; the ink bytes written below
    // would be lost if it ran later.
    Kd2Font::SetUp();
    kd2t::set_copy(kCopy);
    kd2_bio_overlay_reset();
    for (uint32_t i = 0; i < 6; ++i) {
      // The high four bits are filled with noise, since the ink is the low four: 0xF2 stands for
      // ink 2 and 0x88 in the next table for ink 8. The entries are two bytes apart.
      g_rom[0x05D780 + 2 * i] = uint8_t(0xF0 | (2 + i));  // stat inks 2..7
      g_rom[0x05D78C + 2 * i] = uint8_t(0x80 | (8 + i));  // name inks 8..13
    }
    for (int i = 0; i < 16; ++i) vdp.cram[i] = uint16_t((i * 0x0222) & 0x0EEE);
    // Gives the background a colour of its own. In the ramp above, entry 8 is 8 * 0x0222 = 0x1110,
    // which the mask turns into 0, the same as entry 0; ink 8 could then not be told from the
    // background.
    vdp.cram[0] = 0x0200;
  }
  void TearDown() override {
    kd2t::set_copy(nullptr);
    kd2_bio_overlay_reset();
    Kd2Font::TearDown();
  }
  // Plays the three program addresses in the order clear, record, show, with the record's address
  // in A0.
  void show(uint32_t record) {
    g_cpu.a[0] = 0x12000000u | record;  // the high byte is ignored
    kd2_bio_overlay_observe(BIO_CLEAR);
    kd2_bio_overlay_observe(BIO_RECORD);
    kd2_bio_overlay_observe(BIO_SHOW);
  }
  uint32_t colour(int i) const { return argb_of(&vdp, uint32_t(i)); }
  std::vector<uint32_t> row(int line, int width = 320, int x_offset = 0) {
    // The row is filled with a colour the palette does not produce, so pixels the overlay left
    // alone can be recognised.
    std::vector<uint32_t> r(size_t(width), 0xFF010203u);
    kd2_bio_overlay_row(&vdp, line, r.data(), width, x_offset);
    return r;
  }
};

TEST_F(Kd2Bio, RecordsChooseTheCreature) {
  struct Case {
    uint32_t record;
    int active;
  } cases[] = {{0x2185AC, 1}, {0x2181E4, 1}, {0x21878E, 1}, {0x217E12, 0}, {0x2183C6, 1}, {0x217FFA, 1}, {0x2185AE, 0}};
  // Records are matched by exact address: 0x2185AC chooses a creature and 0x2185AE, two bytes
  // further, chooses none. Leaving after each case makes the next one start hidden.
  for (const Case& c : cases) {
    show(c.record);
    EXPECT_EQ(kd2_bio_overlay_active(), c.active) << std::hex << c.record << " (creature 3 has no copy)";
    kd2_bio_overlay_observe(BIO_LEAVE);
    EXPECT_EQ(kd2_bio_overlay_active(), 0);
  }
  // The record shown here is a good one, so the missing digest is the sole reason for the overlay
  // staying off in the second round.
  show(0x2185AC);
  kd2t::set_font_digest(0, 0);  // the font cannot be built: nothing shows
  kd2_bio_overlay_observe(BIO_CLEAR);
  kd2_bio_overlay_observe(BIO_RECORD);
  kd2_bio_overlay_observe(BIO_SHOW);
  EXPECT_EQ(kd2_bio_overlay_active(), 0);
}

TEST_F(Kd2Bio, DrawsNameTextsAndLabels) {
  show(0x2185AC);
  ASSERT_EQ(kd2_bio_overlay_active(), 1);
  uint8_t g[8];
  // Name: ten characters from x 48 in ink 8 ("K", the eleventh, not drawn).
  const std::vector<uint32_t> name = row(124 + 1);
  kd2_bio_overlay_font8('A', g);
  // Bit 7 is the leftmost pixel. Clear bits are painted in colour 0 and not left transparent, so
  // the name covers the picture behind it.
  for (int b = 0; b < 8; ++b) EXPECT_EQ(name[size_t(48 + b)], (g[1] & (0x80 >> b)) ? colour(8) : colour(0)) << b;
  // The eleventh character would start at 48 + 10 * 8 = 128.
  for (int x = 128; x < 136; ++x) EXPECT_EQ(name[size_t(x)], 0xFF010203u) << "eleventh character " << x;
  for (int x = 48; x < 128; ++x) EXPECT_NE(name[size_t(x)], 0xFF010203u) << x;
  // A stat label in its own ink: "ATTACK" at line 56 + 4.
  const std::vector<uint32_t> stat = row(60 + 2);
  kd2_bio_overlay_font8('T', g);
  // T is the second letter, eight pixels right of the label's start at x 168. Its ink 3 comes from
  // the second entry of the stat table, 0xF3.
  for (int b = 0; b < 8; ++b)
    EXPECT_EQ(stat[size_t(168 + 8 + b)], (g[2] & (0x80 >> b)) ? colour(3) : colour(0)) << b;
  // A description line stops after 18 characters.
  const std::vector<uint32_t> body = row(192 + 4 + 3);
  kd2_bio_overlay_font8('X', g);
  bool any = false;
  for (int x = 16 + 18 * 8; x < 160; ++x) any |= body[size_t(x)] != colour(0);
  EXPECT_FALSE(any) << "the nineteenth character";
  EXPECT_NE(body, std::vector<uint32_t>(320, 0xFF010203u));
}

TEST_F(Kd2Bio, LinesAndClipping) {
  show(0x2185AC);
  EXPECT_EQ(row(224), std::vector<uint32_t>(320, 0xFF010203u));
  EXPECT_EQ(row(-1), std::vector<uint32_t>(320, 0xFF010203u));
  EXPECT_EQ(row(140), std::vector<uint32_t>(320, 0xFF010203u)) << "a line with nothing";
  // A narrow row: the same pixels up to its edge.
  const std::vector<uint32_t> full = row(125), narrow = row(125, 60);
  EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), full.begin()));
  // A wide row through the scanline entry: the native area centred.
  std::vector<uint32_t> wide(400, 0xFF010203u);
  kd2_bio_overlay_scanline(&vdp, 125, wide.data(), 400);
  EXPECT_TRUE(std::equal(full.begin(), full.end(), wide.begin() + 40));
}

// ---- Glyph text ------------------------------------------------------------------------------------

enum : uint32_t { GLYPH_PC = 0x05B174, ROM_TEXT = 0x04C348, RAM_TEXT = 0xFF8000, DEST = 0xFF4000, PARAMS = 0xFF3000 };

// The standard 32-bit FNV-1a, which multiplies after the last byte too, unlike the font's digest.
// The texts' check values are made with it.
uint32_t fnv32(const uint8_t* p, size_t n) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Words are stored with the high byte first, as the 68000 reads them.
void rom16(uint32_t a, uint16_t v) {
  g_rom[a] = uint8_t(v >> 8);
  g_rom[a + 1] = uint8_t(v);
}
void ram16(uint32_t a, uint16_t v) {
  // Both bytes are masked separately, so a word written at the last address wraps to the start of
  // the buffer instead of running past it.
  g_ram[a & 0xFFFF] = uint8_t(v >> 8);
  g_ram[(a + 1) & 0xFFFF] = uint8_t(v);
}

class Kd2Glyph : public Kd2Font {
 protected:
  // "HELLO WORLD" / "AB" after a leading run of three codes, 3 cells a line.
  kd2t::GlyphRomText rom[2] = {{ROM_TEXT, 8, 0, 2, {"HELLO WORLD", "AB"}},
                               {0x27FFF0, 8, 0, 1, {"PAST THE END"}}};
  // Six guard codes recognise the string, and 0xFFFF among them accepts any code. Then follow ten
  // codes, one line and two lead cells; the '#' in the text is filled with a digit taken from the
  // string.
  kd2t::GlyphRamText ram[1] = {{{0x10, 1, 0xFFFF, 0x20, 0x22, 0x24}, 10, 1, 2, {"X#YZ12"}}};

  void SetUp() override {
    Kd2Font::SetUp();
    memset(g_ram, 0, GLUE_RAM_SIZE);
    // The run counts upward in steps of two, 2, 4, 6, and the following 4 breaks it. The text's
    // cell 0 is thus the fourth code, at ROM_TEXT + 6.
    const uint16_t codes[8] = {2, 4, 6, 4, 0x130, 0x120, 0x30, 0x20};  // a leading run of 3
    for (int i = 0; i < 8; ++i) rom16(ROM_TEXT + 2 * uint32_t(i), codes[i]);
    rom16(ROM_TEXT + 16, 0);
    // Checks cover 16 bytes, eight codes of two, and can be worked out just after the codes are in
    // the ROM.
    rom[0].check = fnv32(g_rom + ROM_TEXT, 16);
    // This string ends exactly at 0x280000, the end of the image, so there is no room for a code
    // after it.
    rom[1].check = fnv32(g_rom + 0x27FFF0, 16);
    kd2t::set_tables(rom, 2, ram, 1);
    stride(12);
  }
  void TearDown() override {
    kd2t::set_tables(nullptr, 0, nullptr, 0);
    Kd2Font::TearDown();
  }
  // The routine finds the width as a word at offset 12 from A6, and four units make one cell: 12
  // gives 3 cells a line, 8 gives 2, and 3 gives none.
  void stride(uint16_t width) {
    g_cpu.a[6] = PARAMS;
    ram16(PARAMS + 12, width);
  }
  // One call of the routine; the 32 bytes at A0 afterwards.
  std::vector<uint8_t> draw(uint32_t a1, uint32_t a0 = DEST) {
    // The destination is filled with 0xEE first, so a call that declines to draw returns the
    // untouched pattern.
    memset(g_ram + (DEST & 0xFFFF), 0xEE, 32);
    g_cpu.a[0] = a0;
    g_cpu.a[1] = a1;
    kd2_glyph_text_observe(GLYPH_PC);
    return std::vector<uint8_t>(g_ram + (DEST & 0xFFFF), g_ram + (DEST & 0xFFFF) + 32);
  }
  static std::vector<uint8_t> cell(char l, char r) {
    std::vector<uint8_t> c(32);
    EXPECT_EQ(kd2_glyph_text_cell(l, r, c.data()), 1);
    return c;
  }
  const std::vector<uint8_t> untouched = std::vector<uint8_t>(32, 0xEE);
};

TEST_F(Kd2Glyph, CellHoldsTheFontRowsFourToEleven) {
  uint8_t out[32], l[8], r[8];
  ASSERT_EQ(kd2_glyph_text_cell('Q', '5', out), 1);
  kd2_bio_overlay_font8('Q', l);
  kd2_bio_overlay_font8('5', r);
  for (int y = 0; y < 16; ++y) {
    // A cell has 16 rows of two bytes, the left letter in the even byte and the right one in the
    // odd. The eight glyph rows sit at 4 to 11, with four blank rows above and below.
    EXPECT_EQ(out[2 * y], y >= 4 && y < 12 ? l[y - 4] : 0) << y;
    EXPECT_EQ(out[2 * y + 1], y >= 4 && y < 12 ? r[y - 4] : 0) << y;
  }
  EXPECT_EQ(kd2_glyph_text_cell('Q', '~', out), 0);
}

TEST_F(Kd2Glyph, RomTextCells) {
  struct Case {
    const char* name;
    uint32_t a1;
    uint16_t width;
    char l, r;  // 0: the game's glyph stays
  } cases[] = {
      {"cell 0", ROM_TEXT + 6, 12, 'H', 'E'},
      {"cell 2", ROM_TEXT + 10, 12, 'O', ' '},
      {"line 1 past its end", ROM_TEXT + 14, 12, ' ', ' '},
      {"leading run", ROM_TEXT + 4, 12, 0, 0},
      {"stride 0", ROM_TEXT + 6, 3, 0, 0},
      {"beyond the lines", ROM_TEXT + 14, 4, 0, 0},
      {"outside the table", ROM_TEXT + 16, 12, 0, 0},
      {"past the image's end", 0x27FFF4, 12, 0, 0},
  };
  for (const Case& c : cases) {
    stride(c.width);
    EXPECT_EQ(draw(c.a1), c.l ? cell(c.l, c.r) : untouched) << c.name;
  }
  // A0 outside $FF0000..$FFFFE0 is never written.
  stride(12);
  for (uint32_t a0 : {0xFEFFFEu, 0xFFFFE2u, 0x00FFFFF0u}) {
    // Limits the comparison to the end of the buffer. For 0xFFFFE2 a cell would run two bytes
    // over, so the 30 bytes that exist are compared.
    const uint32_t off = a0 & 0xFFFF, n = off + 32 > GLUE_RAM_SIZE ? GLUE_RAM_SIZE - off : 32;
    // These addresses lie outside the block that draw() prepares, so a copy of the bytes before
    // the call serves as the reference.
    const std::vector<uint8_t> before(g_ram + off, g_ram + off + n);
    g_cpu.a[0] = a0;
    g_cpu.a[1] = ROM_TEXT + 6;
    kd2_glyph_text_observe(GLYPH_PC);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_ram + off)) << std::hex << a0;
  }
  EXPECT_EQ(draw(ROM_TEXT + 6, 0xFFFF4000u), cell('H', 'E')) << "A0's top byte is ignored";
  g_cpu.a[0] = DEST;
  kd2_glyph_text_observe(GLYPH_PC + 2);
  EXPECT_EQ(draw(ROM_TEXT + 6), cell('H', 'E'));
}

TEST_F(Kd2Glyph, RefusedRomTextKeepsTheGamesGlyphsForTheRun) {
  struct Case {
    const char* name;
    uint32_t at;
    uint16_t value;
  } cases[] = {{"a different string", ROM_TEXT + 8, 0x200}, {"a code after the string", ROM_TEXT + 16, 0x0002}};
  for (const Case& c : cases) {
    // Setting the tables again gives each case a text that has not been refused yet.
    kd2t::set_tables(rom, 2, ram, 1);
    const uint16_t was = uint16_t(g_rom[c.at] << 8 | g_rom[c.at + 1]);
    rom16(c.at, c.value);
    EXPECT_EQ(draw(ROM_TEXT + 6), untouched) << c.name;
    rom16(c.at, was);
    // The bytes are correct again, yet the text stays refused: the verdict is remembered and not
    // worked out on each call, until a reset drops it.
    EXPECT_EQ(draw(ROM_TEXT + 6), untouched) << c.name << ": refused for the run";
    kd2_glyph_text_reset();
    EXPECT_EQ(draw(ROM_TEXT + 6), cell('H', 'E')) << c.name << ": verified again after a reset";
  }
}

TEST_F(Kd2Glyph, RamTextCells) {
  // The string: guards, then $D2 (the digit 3) as seventh code, 10 codes.
  const uint16_t codes[10] = {0x10, 1, 0x30, 0x20, 0x22, 0x24, 0xD2, 0x40, 1, 0x44};
  for (uint32_t i = 0; i < 10; ++i) ram16(RAM_TEXT + 2 * i, codes[i]);
  stride(8);  // 2 cells a line
  // A call inside the lead cells draws nothing but still changes the string: its two codes of 1,
  // at bytes 2 and 16, become 2. Later calls go on recognising the string although its second
  // guard says 1.
  EXPECT_EQ(draw(RAM_TEXT + 2), untouched) << "inside the two lead cells";
  EXPECT_EQ(g_ram[(RAM_TEXT & 0xFFFF) + 3], 2) << "1 rewritten to 2";
  EXPECT_EQ(g_ram[(RAM_TEXT & 0xFFFF) + 17], 2);
  // Offset 4 is code 2, the first after the two lead cells, and so shows characters 0 and 1.
  EXPECT_EQ(draw(RAM_TEXT + 4), cell('X', '3')) << "'#' shows the seventh code's digit";
  EXPECT_EQ(draw(RAM_TEXT + 6), cell('Y', 'Z'));
  // Code 4 is cell 2, which at two cells a line begins a second line that the text does not have.
  EXPECT_EQ(draw(RAM_TEXT + 8), untouched) << "line 1 of a one-line text";
  // Byte 12 is the seventh code, the source of the digit; a code that is no digit leaves a space
  // in place of '#'.
  ram16(RAM_TEXT + 12, 0x60);
  EXPECT_EQ(draw(RAM_TEXT + 4), cell('X', ' ')) << "no digit code";
  ram16(RAM_TEXT + 6, 0x21);
  EXPECT_EQ(draw(RAM_TEXT + 4), untouched) << "a guard differs";
  // The guard is put right again, so the next call can fail on the stride alone.
  ram16(RAM_TEXT + 6, 0x20);
  stride(0);
  EXPECT_EQ(draw(RAM_TEXT + 4), untouched) << "stride 0";
}

// A string near the end of work RAM: the searches and the leading run stop
// at its end (the sanitizer build catches a read past it).
TEST_F(Kd2Glyph, RamTextAtTheEndOfWorkRam) {
  // Guards of 0xFFFF match any string, and the 34 codes would need 68 bytes where 28 remain. The
  // -1 leaves the leading run to be counted from the codes.
  kd2t::GlyphRamText tail[1] = {{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 34, 1, -1, {"ABCDEFGH"}}};
  kd2t::set_tables(nullptr, 0, tail, 1);
  // The 14 codes fill RAM to its last byte and rise by two all the way, so the run finds no break
  // to stop at before memory ends.
  for (uint32_t i = 0; i < 14; ++i) ram16(0xFFFFE4 + 2 * i, uint16_t(2 + 2 * i));
  stride(16);
  EXPECT_EQ(draw(0xFFFFE4), untouched) << "inside the leading run of 14";
  EXPECT_EQ(draw(0xFFFFE6), untouched);
  EXPECT_EQ(draw(0xFFFFE8), untouched) << "a1 past $FFFFE4";
}

// ---- Artefacts ---------------------------------------------------------------------------------

TEST_F(Kd2Glyph, ArtefactsLabelledMenuBioAndGlyphCells) {
  // This fixture does not turn English on by itself, so the test does it here and turns it off
  // again once the menu picture is written.
  kd2_menu_labels_set_english(1);
  Menu menu;
  const int rows[4] = {3, 6, 9, 12};
  for (int r : rows) menu.entry(r, 20, 14);
  testing::internal::CaptureStderr();
  kd2_menu_labels_frame(menu.f.vdp);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(label_count, 4);
  std::vector<uint32_t> px(size_t(640) * 224);
  for (int y = 0; y < 224; ++y) {
    // Each picture is 640 wide, with the native line in the left half and the labelled one in the
    // right.
    const std::vector<uint32_t> n = menu.native(y), l = menu.labelled(y);
    std::copy(n.begin(), n.end(), px.begin() + y * 640);
    std::copy(l.begin(), l.end(), px.begin() + y * 640 + 320);
  }
  EXPECT_EQ(png_write_argb(artefact("kd2_labels.png").c_str(), px.data(), 640, 224, 640), 0);
  kd2_menu_labels_set_english(0);

  kd2t::set_copy(kCopy);
  GenesisVdp vdp = {};
  vdp.cram[0] = 0x0200;
  vdp.cram[1] = 0x0EEE;
  // Both ink tables point to colour 14, so names and stats appear in the one yellow set below.
  for (uint32_t i = 0; i < 6; ++i) g_rom[0x05D780 + 2 * i] = g_rom[0x05D78C + 2 * i] = 0x0E;
  vdp.cram[14] = 0x00EE;
  g_cpu.a[0] = 0x2185AC;
  kd2_bio_overlay_observe(BIO_RECORD);
  kd2_bio_overlay_observe(BIO_SHOW);
  ASSERT_EQ(kd2_bio_overlay_active(), 1);
  for (int y = 0; y < 224; ++y) {
    uint32_t* row = px.data() + y * 640;
    // The same gradient in both halves, green rising across and blue down the picture, so on the
    // right it is easy to see which pixels the overlay covered.
    for (int x = 0; x < 640; ++x) row[x] = 0xFF000000u | uint32_t((x % 320) * 3 / 5) << 8 | uint32_t(y);
    kd2_bio_overlay_row(&vdp, y, row + 320, 320, 0);
  }
  EXPECT_EQ(png_write_argb(artefact("kd2_bio.png").c_str(), px.data(), 640, 224, 640), 0);
  kd2_bio_overlay_reset();
  kd2t::set_copy(nullptr);

  // The cells of "HELLO WORLD" as the game's glyph buffer would show them,
  // beside the game's (here all-set) glyphs.
  std::vector<uint32_t> cells(size_t(16 * 6) * 2 * 16, 0xFF000000u);
  const int w = 16 * 6;
  for (int k = 0; k < 6; ++k) {
    const std::vector<uint8_t> c = draw(ROM_TEXT + 6 + 2 * uint32_t(k));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        cells[size_t(y) * w + size_t(16 * k + x)] = 0xFFFFFFFFu;
        // Two bytes a row: x / 8 picks the left or right letter and x & 7 the bit from the left.
        // The drawn cells go 16 lines below the solid ones, giving a picture of 96 by 32.
        if (c[size_t(2 * y + x / 8)] & (0x80 >> (x & 7))) cells[size_t(16 + y) * w + size_t(16 * k + x)] = 0xFFFFFFFFu;
      }
  }
  EXPECT_EQ(png_write_argb(artefact("kd2_glyph_cells.png").c_str(), cells.data(), w, 32, w), 0);
}

}  // namespace
