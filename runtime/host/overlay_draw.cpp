// The overlay drawing kit and its 8 x 8 font.
//
// Sections: the font (drawn below as pictures, turned into bytes at compile
// time); clipped rectangles; glyphs and text.
#include "runtime/host/overlay_draw.h"

#include <cstddef>

namespace {

// ---- The font ------------------------------------------------------------------

// Eight glyphs a band in code order from the space, eight rows of eight
// columns each ("#" ink, "." blank), glyphs one space apart.
constexpr const char* kFontBands[] = {
    // ' '      '!'      '"'      '#'      '$'      '%'      '&'      '\''
    R"(
........ ...#.... ..#.#... ..#.#... ...#.... .##..... ..##.... ...#....
........ ...#.... ..#.#... ..#.#... ..####.. .##..#.. .#..#... ...#....
........ ...#.... ..#.#... .#####.. .#.#.... ....#... .#.#.... ..#.....
........ ...#.... ........ ..#.#... ..###... ...#.... ..#..... ........
........ ...#.... ........ .#####.. ...#.#.. ..#..... .#.#.#.. ........
........ ........ ........ ..#.#... .####... .#..##.. .#..#... ........
........ ...#.... ........ ..#.#... ...#.... .....##. ..##.#.. ........
........ ........ ........ ........ ........ ........ ........ ........)",
    // '('      ')'      '*'      '+'      ','      '-'      '.'      '/'
    R"(
....#... ..#..... ...##... ........ ........ ........ ........ ........
...#.... ...#.... #..##..# ...#.... ........ ........ ........ .....#..
..#..... ....#... .######. ...#.... ........ ........ ........ ....#...
..#..... ....#... ..####.. .#####.. ........ .#####.. ........ ...#....
..#..... ....#... .######. ...#.... ........ ........ ........ ..#.....
...#.... ...#.... #..##..# ...#.... ...##... ........ ...##... .#......
....#... ..#..... ...##... ........ ...##... ........ ...##... ........
........ ........ ........ ........ ..#..... ........ ........ ........)",
    // '0'      '1'      '2'      '3'      '4'      '5'      '6'      '7'
    R"(
..###... ...#.... ..###... .#####.. ....#... .#####.. ...##... .#####..
.#...#.. ..##.... .#...#.. ....#... ...##... .#...... ..#..... .....#..
.#..##.. ...#.... .....#.. ...#.... ..#.#... .####... .#...... ....#...
.#.#.#.. ...#.... ....#... ....#... .#..#... .....#.. .####... ...#....
.##..#.. ...#.... ...#.... .....#.. .#####.. .....#.. .#...#.. ..#.....
.#...#.. ...#.... ..#..... .#...#.. ....#... .#...#.. .#...#.. ..#.....
..###... ..###... .#####.. ..###... ....#... ..###... ..###... ..#.....
........ ........ ........ ........ ........ ........ ........ ........)",
    // '8'      '9'      ':'      ';'      '<'      '='      '>'      '?'
    R"(
..###... ..###... ........ ........ ....#... ........ .#...... ..###...
.#...#.. .#...#.. ...##... ...##... ...#.... ........ ..#..... .#...#..
.#...#.. .#...#.. ...##... ...##... ..#..... .#####.. ...#.... .....#..
..###... ..####.. ........ ........ .#...... ........ ....#... ....#...
.#...#.. .....#.. ...##... ........ ..#..... .#####.. ...#.... ...#....
.#...#.. ....#... ...##... ...##... ...#.... ........ ..#..... ........
..###... ..##.... ........ ...##... ....#... ........ .#...... ...#....
........ ........ ........ ..#..... ........ ........ ........ ........)",
    // '@'      'A'      'B'      'C'      'D'      'E'      'F'      'G'
    R"(
..###... ..###... .####... ..###... .###.... .#####.. .#####.. ..###...
.#...#.. .#...#.. .#...#.. .#...#.. .#..#... .#...... .#...... .#...#..
.....#.. .#...#.. .#...#.. .#...... .#...#.. .#...... .#...... .#......
..##.#.. .#...#.. .####... .#...... .#...#.. .####... .####... .#.###..
.#.#.#.. .#####.. .#...#.. .#...... .#...#.. .#...... .#...... .#...#..
.#.#.#.. .#...#.. .#...#.. .#...#.. .#..#... .#...... .#...... .#...#..
..###... .#...#.. .####... ..###... .###.... .#####.. .#...... ..####..
........ ........ ........ ........ ........ ........ ........ ........)",
    // 'H'      'I'      'J'      'K'      'L'      'M'      'N'      'O'
    R"(
.#...#.. ..###... ...###.. .#...#.. .#...... .#...#.. .#...#.. ..###...
.#...#.. ...#.... ....#... .#..#... .#...... .##.##.. .#...#.. .#...#..
.#...#.. ...#.... ....#... .#.#.... .#...... .#.#.#.. .##..#.. .#...#..
.#####.. ...#.... ....#... .##..... .#...... .#.#.#.. .#.#.#.. .#...#..
.#...#.. ...#.... ....#... .#.#.... .#...... .#...#.. .#..##.. .#...#..
.#...#.. ...#.... .#..#... .#..#... .#...... .#...#.. .#...#.. .#...#..
.#...#.. ..###... ..##.... .#...#.. .#####.. .#...#.. .#...#.. ..###...
........ ........ ........ ........ ........ ........ ........ ........)",
    // 'P'      'Q'      'R'      'S'      'T'      'U'      'V'      'W'
    R"(
.####... ..###... .####... ..###... .#####.. .#...#.. .#...#.. .#...#..
.#...#.. .#...#.. .#...#.. .#...#.. ...#.... .#...#.. .#...#.. .#...#..
.#...#.. .#...#.. .#...#.. .#...... ...#.... .#...#.. .#...#.. .#...#..
.####... .#...#.. .####... ..###... ...#.... .#...#.. .#...#.. .#.#.#..
.#...... .#.#.#.. .#.#.... .....#.. ...#.... .#...#.. .#...#.. .#.#.#..
.#...... .#..#... .#..#... .#...#.. ...#.... .#...#.. ..#.#... .#.#.#..
.#...... ..##.#.. .#...#.. ..###... ...#.... ..###... ...#.... ..#.#...
........ ........ ........ ........ ........ ........ ........ ........)",
    // 'X'      'Y'      'Z'
    R"(
.#...#.. .#...#.. .#####..
.#...#.. .#...#.. .....#..
..#.#... ..#.#... ....#...
...#.... ...#.... ...#....
..#.#... ...#.... ..#.....
.#...#.. ...#.... .#......
.#...#.. ...#.... .#####..
........ ........ ........)",
};

// Result of the compile-time parse. glyphs also counts pictures beyond the array, so a surplus
// shows up in the count; well_formed turns false at a broken layout and stays so.
struct FontBuild {
  std::array<uint8_t, FONT8_GLYPHS * 8> bytes{};
  int glyphs = 0;
  bool well_formed = true;
};

// Walks each band's text with one pointer, row by row, so the glyphs of a band fill side by side:
// picture row r supplies byte r of each. For "A", the second glyph of the fifth band, index is 32
// + 1 = 33, and its top row "..###..." sets bits 2, 3 and 4 of byte 264, giving 0x1C.
constexpr FontBuild build_font(void) {
  FontBuild f;
  for (const char* band : kFontBands) {
    const char* p = band;
    // The raw strings open with a line break, which is not a picture row.
    if (*p == '\n') ++p;
    int in_band = -1;
    for (int row = 0; row < 8; ++row) {
      int g = 0;
      while (*p && *p != '\n') {
        for (int col = 0; col < 8; ++col, ++p) {
          // The string's end is caught here too, so a row cut short inside a glyph stops the parse
          // before the pointer passes the terminator.
          if (*p != '#' && *p != '.') {
            f.well_formed = false;
            return f;
          }
          const int index = f.glyphs + g;
          // Column 0 goes to bit 0, the order in which draw_glyph tests the bits. The bound keeps
          // surplus pictures out of the array and leaves their rejection to the glyph count.
          if (*p == '#' && index < FONT8_GLYPHS) f.bytes[size_t(index) * 8 + size_t(row)] |= uint8_t(1u << col);
        }
        ++g;
        if (*p == ' ') ++p;
      }
      if (*p == '\n') ++p;
      // A band cut off after some of its rows fails here as well, because a missing row counts 0
      // glyphs.
      if (in_band >= 0 && g != in_band) f.well_formed = false;
      in_band = g;
    }
    if (*p != '\0') f.well_formed = false;
    f.glyphs += in_band;
  }
  return f;
}

// Seven bands of eight and one of three make 59, the span of codes 32 to 90. A missing picture
// therefore stops the build instead of shifting the table that glyph_of indexes; the order of the
// pictures is not checked.
static_assert(build_font().well_formed && build_font().glyphs == FONT8_GLYPHS, "FONT8 pictures: 59 glyphs of 8 x 8");

// "|", outside FONT8's range, which the help lines of the save-slot and
// rewind pictures use as a separator: one column, rows 0-6.
constexpr uint8_t kBarGlyph[8] = {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00};

// ---- Clipped rectangles --------------------------------------------------------

// Wide coordinates: a glyph's blocks and a text's advance may leave int range.
void fill_clipped(uint32_t* pixels, int width, int height, int64_t x, int64_t y, int64_t w, int64_t h,
                  uint32_t colour) {
  if (!pixels || width <= 0 || height <= 0 || w <= 0 || h <= 0) return;
  // The rectangle is half-open: x1 and y1 are one past the last pixel. With width 320, x = -3 and
  // w = 8 leave columns 0 to 4, while x = 330 gives x0 = 330 and x1 = 320, so the loop does not
  // run and a rectangle wholly outside needs no test of its own.
  const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  const int64_t x1 = x + w > width ? width : x + w, y1 = y + h > height ? height : y + h;
  for (int64_t row = y0; row < y1; ++row) {
    uint32_t* line = pixels + size_t(row) * size_t(width);
    for (int64_t col = x0; col < x1; ++col) line[col] = colour;
  }
}

// ---- Glyphs and text -----------------------------------------------------------

const uint8_t* glyph_of(char ch) {
  // Bytes above 127 become 128 to 255 even where char is signed. They fall outside the font's
  // range, so a two-byte UTF-8 character shows as two question marks.
  int code = static_cast<unsigned char>(ch);
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  // Code 124 lies beyond FONT8_LAST, so this must come before the range check, which would turn it
  // into a question mark.
  if (code == '|') return kBarGlyph;
  if (code < FONT8_FIRST || code > FONT8_LAST) code = '?';
  // The range check keeps this inside the table: code 90 gives offset 58 * 8 = 464, the last eight
  // of 472 bytes.
  return &FONT8[size_t(code - FONT8_FIRST) * 8];
}

// Each set bit becomes its own clipped square, so a glyph partly outside the buffer loses just the
// pixels outside. At scale 2 and x = 10, bits 2 to 4 cover columns 14 to 19.
void draw_glyph(uint32_t* pixels, int width, int height, int64_t x, int64_t y, char ch, uint32_t colour, int scale) {
  const uint8_t* glyph = glyph_of(ch);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      if (glyph[row] & (1u << col))
        fill_clipped(pixels, width, height, x + int64_t(col) * scale, y + int64_t(row) * scale, scale, scale, colour);
}

}  // namespace

// The header's extern declaration gives this constant external linkage; without it, constexpr
// would make it local to this file. glyph_of above also reads it through that declaration.
constexpr std::array<uint8_t, FONT8_GLYPHS * 8> FONT8 = build_font().bytes;

void gen_ovl_fill_rect(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  fill_clipped(pixels, width, height, x, y, w, h, colour);
}

void gen_ovl_stroke_rect(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  // The strips below have a fixed thickness of 1, so without this test a width of 0 with a
  // positive height would still draw the two vertical ones.
  if (w <= 0 || h <= 0) return;
  // Last column and row, inclusive: x = 0 and w = 240 give 239. The strips overlap at the corners,
  // which does no harm because pixels are overwritten, not blended.
  const int64_t right = int64_t(x) + w - 1, bottom = int64_t(y) + h - 1;
  fill_clipped(pixels, width, height, x, y, w, 1, colour);
  fill_clipped(pixels, width, height, x, bottom, w, 1, colour);
  fill_clipped(pixels, width, height, x, y, 1, h, colour);
  fill_clipped(pixels, width, height, right, y, 1, h, colour);
}

void gen_ovl_draw_char(uint32_t* pixels, int width, int height, int x, int y, char ch, uint32_t colour, int scale) {
  if (scale <= 0) return;
  draw_glyph(pixels, width, height, x, y, ch, colour, scale);
}

void gen_ovl_draw_text(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t colour,
                       int scale) {
  if (!text || scale <= 0) return;
  int64_t at = x;
  for (const char* c = text; *c; ++c, at += int64_t(FONT8_ADVANCE) * scale) {
    // The position only grows, so no later character can be visible. A text starting left of
    // column 0 is not cut short: its hidden characters are clipped and the walk goes on to the
    // visible ones.
    if (at >= width) break;  // the rest lies right of the buffer
    draw_glyph(pixels, width, height, at, y, *c, colour, scale);
  }
}
