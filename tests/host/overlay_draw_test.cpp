// The overlay drawing kit: clipping at every edge, scaled glyphs, the text
// advance, the glyph choice and the font's blank row and column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/host/overlay_draw.h"

namespace {

constexpr uint32_t kInk = 0xFF112233u;

// A width x height buffer drawn by draw, as rows of '#' (ink) and '.'.
template <typename Draw>
std::vector<std::string> picture(int width, int height, Draw draw) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  draw(pixels.data());
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += pixels[size_t(y) * size_t(width) + size_t(x)] == kInk ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The glyph of code as eight rows of eight columns, column 0 first.
std::vector<std::string> glyph_rows(int code) {
  std::vector<std::string> rows;
  for (int r = 0; r < 8; ++r) {
    std::string row;
    for (int c = 0; c < 8; ++c) row += FONT8[size_t(code - FONT8_FIRST) * 8 + size_t(r)] & (1u << c) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> char_at(int width, int height, int x, int y, char ch, int scale) {
  return picture(width, height, [&](uint32_t* p) { gen_ovl_draw_char(p, width, height, x, y, ch, kInk, scale); });
}

TEST(OverlayDraw, RectanglesClipAtEveryEdge) {
  struct Case {
    const char* what;
    int x, y, w, h;
    bool stroke;
    std::vector<std::string> rows;
  } cases[] = {
      {"fill over the top-left corner", -2, -1, 4, 3, false, {"##....", "##....", "......", "......"}},
      {"fill over the bottom-right corner", 4, 2, 5, 5, false, {"......", "......", "....##", "....##"}},
      {"fill wider than the buffer", -3, 1, 20, 1, false, {"......", "######", "......", "......"}},
      {"no width", 1, 1, 0, 2, false, {"......", "......", "......", "......"}},
      {"negative height", 1, 1, 2, -2, false, {"......", "......", "......", "......"}},
      {"outline inside", 1, 0, 4, 4, true, {".####.", ".#..#.", ".#..#.", ".####."}},
      {"outline over the left and top", -1, -1, 4, 4, true, {"..#...", "..#...", "###...", "......"}},
      {"outline over the right and bottom", 3, 1, 9, 9, true, {"......", "...###", "...#..", "...#.."}},
      {"outline of one pixel", 2, 2, 1, 1, true, {"......", "......", "..#...", "......"}},
  };
  for (const Case& c : cases) {
    const auto rows = picture(6, 4, [&](uint32_t* p) {
      if (c.stroke)
        gen_ovl_stroke_rect(p, 6, 4, c.x, c.y, c.w, c.h, kInk);
      else
        gen_ovl_fill_rect(p, 6, 4, c.x, c.y, c.w, c.h, kInk);
    });
    EXPECT_EQ(rows, c.rows) << c.what;
  }
  gen_ovl_fill_rect(nullptr, 6, 4, 0, 0, 6, 4, kInk);  // no buffer: nothing
}

TEST(OverlayDraw, GlyphsClipScaleAndLeaveTheBackground) {
  const std::vector<std::string> plus = glyph_rows('+');
  // Whole at (0, 0), then cut by each edge in turn.
  EXPECT_EQ(char_at(8, 8, 0, 0, '+', 1), plus);
  const auto left = char_at(8, 8, -3, 0, '+', 1);
  const auto right = char_at(8, 8, 5, 0, '+', 1);
  const auto top = char_at(8, 8, 0, -3, '+', 1);
  const auto bottom = char_at(8, 8, 0, 5, '+', 1);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(left[size_t(r)], plus[size_t(r)].substr(3) + "...") << "row " << r;
    EXPECT_EQ(right[size_t(r)], "....." + plus[size_t(r)].substr(0, 3)) << "row " << r;
    EXPECT_EQ(top[size_t(r)], r < 5 ? plus[size_t(r) + 3] : "........") << "row " << r;
    EXPECT_EQ(bottom[size_t(r)], r < 5 ? "........" : plus[size_t(r) - 5]) << "row " << r;
  }
  // Scale 2: each ink bit a 2 x 2 block.
  const auto big = char_at(16, 16, 0, 0, '+', 2);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(big[size_t(y)][size_t(x)], plus[size_t(y / 2)][size_t(x / 2)]) << x << "," << y;
  EXPECT_EQ(char_at(8, 8, 0, 0, '+', 0), char_at(8, 8, 0, 0, ' ', 1)) << "scale 0 draws nothing";
  // Background pixels stay.
  std::vector<uint32_t> pixels(64, 0xFF00FF00u);
  gen_ovl_draw_char(pixels.data(), 8, 8, 0, 0, '+', kInk, 1);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(pixels[size_t(i)], plus[size_t(i / 8)][size_t(i % 8)] == '#' ? kInk : 0xFF00FF00u) << i;
}

TEST(OverlayDraw, TextAdvancesEightTimesTheScaleAndReplacesUnknownCharacters) {
  struct Case {
    const char* text;
    int scale;
    const char* as;  // the same picture drawn glyph by glyph
  } cases[] = {
      {"a", 1, "A"}, {"Hello, world", 1, "HELLO, WORLD"}, {"z{", 1, "Z?"}, {"\n", 1, "?"},
      {"[", 1, "?"}, {"~\x7f", 1, "??"}, {"AB", 2, "AB"}, {"\xC3\xA9", 1, "??"},
  };
  for (const Case& c : cases) {
    const std::string as = c.as;
    const int w = int(as.size()) * 8 * c.scale + 8, h = 8 * c.scale;
    const auto text = picture(w, h, [&](uint32_t* p) { gen_ovl_draw_text(p, w, h, 0, 0, c.text, kInk, c.scale); });
    const auto chars = picture(w, h, [&](uint32_t* p) {
      for (size_t i = 0; i < as.size(); ++i) gen_ovl_draw_char(p, w, h, int(i) * 8 * c.scale, 0, as[i], kInk, c.scale);
    });
    EXPECT_EQ(text, chars) << c.text;
  }
  // A text that starts left of the buffer shows its later characters.
  EXPECT_EQ(picture(8, 8, [](uint32_t* p) { gen_ovl_draw_text(p, 8, 8, -8, 0, "-+", kInk, 1); }), glyph_rows('+'));
  EXPECT_EQ(picture(8, 8, [](uint32_t* p) { gen_ovl_draw_text(p, 8, 8, 0, 0, nullptr, kInk, 1); }),
            char_at(8, 8, 0, 0, ' ', 1));
}

// The help lines' separator has its own glyph outside the font's range.
TEST(OverlayDraw, BarIsDrawnAsABarNotAQuestionMark) {
  std::vector<std::string> bar(7, "...#....");
  bar.push_back("........");
  EXPECT_EQ(char_at(8, 8, 0, 0, '|', 1), bar);
  EXPECT_NE(char_at(8, 8, 0, 0, '|', 1), glyph_rows('?'));
}

// The glyph turned half round inside its ink's box.
std::vector<std::string> half_turn(const std::vector<std::string>& rows) {
  int top = 8, bottom = -1, left = 8, right = -1;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (rows[size_t(r)][size_t(c)] == '#') {
        top = std::min(top, r), bottom = std::max(bottom, r);
        left = std::min(left, c), right = std::max(right, c);
      }
  std::vector<std::string> out(8, "........");
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) out[size_t(top + bottom - r)][size_t(left + right - c)] = rows[size_t(r)][size_t(c)];
  return out;
}

int differing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  int n = 0;
  for (size_t r = 0; r < 8; ++r)
    for (size_t c = 0; c < 8; ++c) n += a[r][c] != b[r][c];
  return n;
}

// "S SAVES" must not read "5 SAVES". What tells them apart at one pixel a
// dot: the S is round at its ends and hooks back (top right, and so, being
// the same turned half round, bottom left); the 5 has a flat top with square
// corners and is nothing like itself turned round.
TEST(OverlayDraw, SAnd5AreToldApart) {
  const std::vector<std::string> s = glyph_rows('S'), five = glyph_rows('5');
  EXPECT_EQ(half_turn(s), s);
  EXPECT_EQ(s[0], "..###...") << "round top corners";
  EXPECT_EQ(s[1][1], '#');
  EXPECT_EQ(s[1][5], '#') << "the top hook";
  EXPECT_EQ(five[0], ".#####..") << "a flat top";
  EXPECT_GE(differing(half_turn(five), five), 8);
  EXPECT_GE(differing(s, five), 8);
}

TEST(OverlayDraw, FontRowSevenAndColumnSevenRules) {
  ASSERT_EQ(FONT8.size(), 472u);
  for (int code = FONT8_FIRST; code <= FONT8_LAST; ++code) {
    const auto rows = glyph_rows(code);
    const bool low = code == ',' || code == ';';
    EXPECT_EQ(rows[7] != "........", low) << "row 7 of '" << char(code) << "'";
    bool column7 = false;
    for (const std::string& row : rows) column7 = column7 || row[7] == '#';
    EXPECT_EQ(column7, code == '*') << "column 7 of '" << char(code) << "'";
    if (code != ' ') {
      EXPECT_NE(rows, glyph_rows(' ')) << "'" << char(code) << "' has ink";
    }
  }
}

}  // namespace
