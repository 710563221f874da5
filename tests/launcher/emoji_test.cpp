// The colour-emoji module: the sequence scanner, the flag sheet (sheets
// written by the test) and the FreeType renderer over Debian's colour font,
// placed beside this program as beside the launcher.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "launcher/screens/fui_look.h"

namespace {

// --- Scanner ---------------------------------------------------------------------------

std::vector<std::pair<size_t, size_t>> scan_all(const std::string& text) {
  std::vector<std::pair<size_t, size_t>> found;
  size_t p = 0, offset = 0, length = 0;
  // Each search resumes at the end of the last match, so matches never overlap. The loop relies on
  // the scanner returning false once nothing is left and on a match never being empty; a zero
  // length would keep it at the same place.
  while (ferrox_emoji_scan(text.data(), text.size(), p, &offset, &length)) {
    found.emplace_back(offset, length);
    p = offset + length;
  }
  return found;
}

const std::string kGrin = "\xF0\x9F\x98\x80";      // U+1F600
const std::string kJ = "\xF0\x9F\x87\xAF";         // regional indicator J
const std::string kP = "\xF0\x9F\x87\xB5";         // regional indicator P
const std::string kZwj = "\xE2\x80\x8D";           // U+200D
const std::string kVs16 = "\xEF\xB8\x8F";          // U+FE0F
const std::string kKeycap = "\xE2\x83\xA3";        // U+20E3
const std::string kMan = "\xF0\x9F\x91\xA8";       // U+1F468
const std::string kWoman = "\xF0\x9F\x91\xA9";     // U+1F469
const std::string kGirl = "\xF0\x9F\x91\xA7";      // U+1F467
const std::string kTone1 = "\xF0\x9F\x8F\xBB";     // U+1F3FB
const std::string kTone3 = "\xF0\x9F\x8F\xBD";     // U+1F3FD
const std::string kBlackFlag = "\xF0\x9F\x8F\xB4"; // U+1F3F4
const std::string kTagG = "\xF3\xA0\x81\xA7";      // U+E0067
const std::string kTagB = "\xF3\xA0\x81\xA2";      // U+E0062
const std::string kTagEnd = "\xF3\xA0\x81\xBF";    // U+E007F
// Three people of 4 bytes and two joiners of 3 make 18 bytes, the length the joined-family case
// expects as one element.
const std::string kFamily = kMan + kZwj + kWoman + kZwj + kGirl;

TEST(EmojiScan, Elements) {
  using Found = std::vector<std::pair<size_t, size_t>>;
  // Four characters of 4 bytes each, so the whole run is one 16-byte element. Without kTagEnd only
  // the flag's own 4 bytes count.
  const std::string scot = kBlackFlag + kTagG + kTagB + kTagEnd;
  const struct {
    const char* name;
    std::string text;
    // Pairs of byte offset and byte length, in text order. In "x7" + selector + keycap the match
    // starts at 1, after the x, and spans 1 + 3 + 3 = 7 bytes.
    Found expected;
  } cases[] = {
      {"keycap", "#" + kKeycap, {{0, 4}}},
      {"keycap with selector", "x7" + kVs16 + kKeycap, {{1, 7}}},
      {"hash alone", "#1*", {}},
      {"copyright alone", "\xC2\xA9", {}},
      {"copyright with selector", "\xC2\xA9" + kVs16, {{0, 5}}},
      {"regional pair", "a" + kJ + kP + "b", {{1, 8}}},
      {"lone regional indicator", kJ + "b", {{0, 4}}},
      {"three indicators: a pair and one", kJ + kP + kJ, {{0, 8}, {8, 4}}},
      {"emoji by itself with selector and tone", "\xF0\x9F\x91\x8D" + kVs16 + kTone3, {{0, 11}}},
      {"joined family", kFamily + "!", {{0, 18}}},
      {"trailing joiner left out", kMan + kZwj, {{0, 4}}},
      {"joiner before text", kMan + kZwj + "a", {{0, 4}}},
      {"two skin tones", kTone1 + kTone3, {{0, 4}, {4, 4}}},
      {"tags without their end", kBlackFlag + kTagG + kTagB, {{0, 4}}},
      {"tag run with its end", scot + "z", {{0, 16}}},
      {"not an emoji", "plain text \xE2\x82\xAC", {}},
      {"malformed bytes advance by one", "\xF0\x9F\x98" + kGrin + "\xFF" + kGrin, {{3, 4}, {8, 4}}},
      {"cut sequence at the end", kGrin + "\xF0\x9F", {{0, 4}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_all(c.text), c.expected) << c.name;
}

TEST(EmojiScan, StartOffsetAndMissingArguments) {
  const std::string text = kGrin + "a" + kGrin;
  size_t offset = 0, length = 0;
  // Offset 1 lies inside the first face. Its three leftover bytes and the "a" are passed over, and
  // the match is reported at 5, counted from the start of the text and not from the start offset.
  ASSERT_TRUE(ferrox_emoji_scan(text.data(), text.size(), 1, &offset, &length));
  EXPECT_EQ(offset, 5u);
  EXPECT_EQ(length, 4u);
  // A start at the very end is a plain "nothing found", which is what ends the loop in scan_all
  // when a text closes with an emoji.
  EXPECT_FALSE(ferrox_emoji_scan(text.data(), text.size(), text.size(), &offset, &length));
  EXPECT_FALSE(ferrox_emoji_scan(nullptr, 4, 0, &offset, &length));
  EXPECT_FALSE(ferrox_emoji_scan(text.data(), text.size(), 0, nullptr, &length));
}

TEST(EmojiScan, Utf8Decode) {
  const struct {
    const char* bytes;
    size_t length;
    uint32_t cp;
    // Bytes consumed. Malformed input gives U+FFFD and a size of 1 whatever length its lead byte
    // announced, so a caller steps a single byte and can pick up a valid character right behind
    // it.
    size_t size;
  } cases[] = {
      {"A", 1, 'A', 1},
      {"\xC3\xA9", 2, 0xE9, 2},
      {"\xEE\x80\x85", 3, 0xE005, 3},
      {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
      {"\xC0\xAF", 2, 0xFFFD, 1},          // overlong
      {"\xED\xA0\x80", 3, 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 4, 0xFFFD, 1},  // above U+10FFFF
      {"\xF0\x9F\x98", 3, 0xFFFD, 1},      // cut
      {"\x80", 1, 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    size_t size = 0;
    EXPECT_EQ(utf8_decode(c.bytes, c.length, &size), c.cp) << c.bytes;
    EXPECT_EQ(size, c.size) << c.bytes;
  }
}

// --- Flag sheet ------------------------------------------------------------------------

std::string temp_path(const char* name) {
  // An unset and an empty variable both fall back to /tmp.
  const char* dir = std::getenv("GENESIS_USER_DIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// An RGBA picture in memory, 8 bits a channel, rows from the top without padding. It starts out
// all zero, so cells a test does not paint are fully clear and count as absent flags.
struct Sheet {
  int w, h;
  std::vector<uint8_t> rgba;
  Sheet(int width, int height) : w(width), h(height), rgba(size_t(width) * size_t(height) * 4u, 0) {}
  // Coordinates are not checked: x must be below w and y below h.
  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4u;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  std::string write(const char* name) const {
    const std::string path = temp_path(name);
    // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void. The last
    // argument is the row stride in bytes.
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0);
    return path;
  }
};

// Cells of 20 × 15: "JP" has an opaque red left half and a clear right half.
std::string write_standard_sheet() {
  // 26 columns of 20 and 26 rows of 15, one cell for each pair of letters.
  Sheet sheet(520, 390);
  // The second letter picks the column and the first the row: for "JP" that is x = 15 × 20 = 300
  // and y = 9 × 15 = 135.
  const int cx = ('P' - 'A') * 20, cy = ('J' - 'A') * 15;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 10; ++x) sheet.set(cx + x, cy + y, 200, 10, 20, 255);
  sheet.set(('B' - 'A') * 20 + 3, ('G' - 'A') * 15 + 4, 1, 2, 3, 1);  // one faint pixel makes "GB" present
  return sheet.write("flags.png");
}

TEST(EmojiFlags, SheetCellsAndRendering) {
  ASSERT_TRUE(ferrox_emoji_flags_load(write_standard_sheet().c_str()));
  EXPECT_TRUE(ferrox_emoji_flags_available());
  EXPECT_TRUE(ferrox_emoji_flags_has('J', 'P'));
  EXPECT_TRUE(ferrox_emoji_flags_has('j', 'p'));
  EXPECT_TRUE(ferrox_emoji_flags_has('G', 'B'));
  EXPECT_FALSE(ferrox_emoji_flags_has('U', 'S'));  // empty cell
  EXPECT_FALSE(ferrox_emoji_flags_has('1', 'P'));
  // '[' follows 'Z' in ASCII, so this checks the upper edge of the letter range.
  EXPECT_FALSE(ferrox_emoji_flags_has('J', '['));

  EmojiBitmap bitmap{};
  ASSERT_TRUE(ferrox_emoji_flags_render('J', 'P', 18, &bitmap));
  // The height is the size asked for and the width keeps the cell's ratio: 20 × 18 / 15 = 24.
  EXPECT_EQ(bitmap.width, 24);
  EXPECT_EQ(bitmap.height, 18);
  // Row 9, column 2 of the output, which maps to about source column 2, well inside the red half.
  // Column 20 below maps to about 17, in the clear half, so neither sample touches the blended
  // edge.
  const uint8_t* left = bitmap.pixels + (9 * 24 + 2) * 4;
  EXPECT_EQ(left[0], 200);
  EXPECT_EQ(left[1], 10);
  EXPECT_EQ(left[2], 20);
  EXPECT_EQ(left[3], 255);
  const uint8_t* right = bitmap.pixels + (9 * 24 + 20) * 4;
  EXPECT_EQ(right[3], 0);
  ferrox_emoji_free(&bitmap);
  EXPECT_EQ(bitmap.pixels, nullptr);
  EXPECT_EQ(bitmap.width, 0);

  EXPECT_FALSE(ferrox_emoji_flags_render('U', 'S', 18, &bitmap));
  EXPECT_FALSE(ferrox_emoji_flags_render('J', 'P', 0, &bitmap));
  EXPECT_EQ(bitmap.pixels, nullptr);

  // The sheet draws the pair it has; ferrox_emoji_render takes it from there.
  const std::string jp = kJ + kP;
  ASSERT_TRUE(ferrox_emoji_render(jp.data(), jp.size(), 18, &bitmap));
  // The width tells who drew it: the sheet gives 24, while the font's glyph for this pair is held
  // to at most 22 in SequencesBecomeOneColourGlyph.
  EXPECT_EQ(bitmap.width, 24);
  ferrox_emoji_free(&bitmap);
}

TEST(EmojiFlags, RefusedSheetsKeepTheLoadedOne) {
  ASSERT_TRUE(ferrox_emoji_flags_load(write_standard_sheet().c_str()));
  // A sheet must divide into 26 × 26 cells: 30 is no multiple of 26, and in the next one 13 rows
  // are too few.
  EXPECT_FALSE(ferrox_emoji_flags_load(Sheet(30, 26).write("odd.png").c_str()));
  EXPECT_FALSE(ferrox_emoji_flags_load(Sheet(26, 13).write("short.png").c_str()));
  EXPECT_FALSE(ferrox_emoji_flags_load(""));
  EXPECT_FALSE(ferrox_emoji_flags_load(nullptr));
  EXPECT_FALSE(ferrox_emoji_flags_load(temp_path("missing.png").c_str()));
  // The loaded sheet is shared state that outlives a test and is replaced only by a successful
  // load. Tests that depend on its cells therefore load their own first.
  EXPECT_TRUE(ferrox_emoji_flags_has('J', 'P'));
}

TEST(EmojiFlags, AlphaWeightedBoxAverage) {
  // Cells of 1 × 2 at 1 pixel high: each output pixel averages two source pixels.
  Sheet sheet(26, 52);
  sheet.set(0, 0, 255, 0, 0, 255);
  // Alpha 85 is 1/3 of 255, so this pixel weighs a third of the opaque red one and the weights add
  // up to 4/3. A plain average would give red and blue equal shares.
  sheet.set(0, 1, 0, 0, 255, 85);
  ASSERT_TRUE(ferrox_emoji_flags_load(sheet.write("box.png").c_str()));
  EmojiBitmap bitmap{};
  ASSERT_TRUE(ferrox_emoji_flags_render('a', 'a', 1, &bitmap));
  ASSERT_EQ(bitmap.width, 1);
  ASSERT_EQ(bitmap.height, 1);
  EXPECT_EQ(bitmap.pixels[0], 191);  // 255 × 1 / (4/3)
  EXPECT_EQ(bitmap.pixels[1], 0);
  EXPECT_EQ(bitmap.pixels[2], 64);   // 255 × 1/3 / (4/3)
  EXPECT_EQ(bitmap.pixels[3], 170);  // (4/3) / 2 × 255
  ferrox_emoji_free(&bitmap);
}

TEST(EmojiFlags, Codes) {
  char a = 0, b = 0;
  const std::string jp = kJ + kP;
  ASSERT_TRUE(ferrox_emoji_flags_code(jp.data(), jp.size(), &a, &b));
  EXPECT_EQ(a, 'J');
  EXPECT_EQ(b, 'P');
  // Despite the variable's name these are the indicators for A and Z, the two ends of the range.
  const std::string aa = "\xF0\x9F\x87\xA6\xF0\x9F\x87\xBF";
  ASSERT_TRUE(ferrox_emoji_flags_code(aa.data(), aa.size(), &a, &b));
  EXPECT_EQ(a, 'A');
  EXPECT_EQ(b, 'Z');
  // In turn: one indicator alone, a pair with a byte left over, two emoji of the right total
  // length that are not indicators, and a first character whose last byte is one past that of Z.
  for (const std::string& no : {kJ, kJ + kP + "x", kGrin + kGrin, std::string("\xF0\x9F\x87\xC0") + kP})
    EXPECT_FALSE(ferrox_emoji_flags_code(no.data(), no.size(), &a, &b)) << no.size();
}

// --- FreeType renderer -----------------------------------------------------------------

// Pixels whose colour channels differ (not grey) and that are not clear.
int coloured_pixels(const EmojiBitmap& b) {
  int n = 0;
  for (int i = 0; i < b.width * b.height; ++i) {
    const uint8_t* p = b.pixels + i * 4;
    // The spread between the strongest and weakest channel is near 0 for any grey, so black, white
    // and grey outlines are not counted.
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    if (p[3] > 128 && hi - lo > 40) ++n;
  }
  return n;
}

TEST(EmojiFreetype, ProbedOnTheDebianFont) {
  EXPECT_STREQ(ferrox_emoji_backend_name(), "freetype");
  EXPECT_STREQ(ferrox_emoji_freetype_name(), "freetype");
  EXPECT_TRUE(ferrox_emoji_backend_available());
}

TEST(EmojiFreetype, SequencesBecomeOneColourGlyph) {
  const struct {
    const char* name;
    std::string sequence;
    bool coloured;  // the font draws the family in greys
  } cases[] = {{"grinning face", kGrin, true},
               {"family", kFamily, false},
               {"flag of Japan", kJ + kP, true},
               {"keycap", "#" + kVs16 + kKeycap, true}};
  for (const auto& c : cases) {
    EmojiBitmap b{};
    // Calls the renderer directly, past ferrox_emoji_render, so a sheet loaded by an earlier test
    // cannot supply the flag.
    ASSERT_TRUE(ferrox_emoji_render_freetype(c.sequence.data(), c.sequence.size(), 18, &b)) << c.name;
    EXPECT_EQ(b.height, 18) << c.name;
    // Joiners, indicators and the keycap must be shaped together: the family drawn as three
    // separate figures would be far wider than 22.
    EXPECT_GE(b.width, 15) << c.name;  // one glyph: about as wide as high
    EXPECT_LE(b.width, 22) << c.name;
    if (c.coloured) {
      EXPECT_GT(coloured_pixels(b), 18) << c.name;
    }
    ferrox_emoji_free(&b);
  }
}

TEST(EmojiFreetype, RefusedInputs) {
  EmojiBitmap b{};
  EXPECT_FALSE(ferrox_emoji_render_freetype("A", 1, 18, &b));  // not in the colour font
  EXPECT_FALSE(ferrox_emoji_render_freetype(kGrin.data(), kGrin.size(), 0, &b));
  EXPECT_FALSE(ferrox_emoji_render_freetype(kGrin.data(), kGrin.size(), 1025, &b));
  EXPECT_FALSE(ferrox_emoji_render_freetype("", 0, 18, &b));
  EXPECT_FALSE(ferrox_emoji_render_freetype(kGrin.data(), kGrin.size(), 18, nullptr));
  // No refusal above left a bitmap behind, so there is nothing to free.
  EXPECT_EQ(b.pixels, nullptr);
  std::string row;  // 60 faces in a row: wider than 1,024 pixels at 18
  for (int i = 0; i < 60; ++i) row += kGrin;
  EXPECT_FALSE(ferrox_emoji_render_freetype(row.data(), row.size(), 18, &b));
  EXPECT_FALSE(ferrox_emoji_render(nullptr, 4, 18, &b));
  EXPECT_FALSE(ferrox_emoji_render(kGrin.data(), kGrin.size(), -1, &b));
}

TEST(EmojiFreetype, PremultipliedToStraight) {
  // BGRA premultiplied: a half-transparent pixel, an opaque one, a clear one.
  uint8_t px[12] = {64, 32, 100, 128, 10, 20, 30, 255, 7, 8, 9, 0};
  // Works in place, and the count is in pixels, not bytes. Blue and red change places and each
  // colour becomes c × 255 / alpha, cut down to a whole number: 100 × 255 / 128 = 199 and 32 × 255
  // / 128 = 63. At alpha 0 there is no division, only the swap.
  ferrox_emoji_unpremultiply(px, 3);
  const uint8_t expected[12] = {199, 63, 127, 128, 30, 20, 10, 255, 9, 8, 7, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(px[i], expected[i]) << i;
  // 200 × 255 / 100 is 510, which would wrap to 254 in a byte if it were not capped.
  uint8_t over[4] = {200, 200, 200, 100};  // colours above alpha stay at 255
  ferrox_emoji_unpremultiply(over, 1);
  EXPECT_EQ(over[0], 255);
}

}  // namespace
