// The software drawing kit of the game-feature screens (the achievement
// toast and list, Extras, the saved-progress prompts): a canvas over the
// finished ARGB8888 game frame, the corner-cut box fill and the built-in 5x7
// bitmap font. Integer-only, no allocation; every operation clips to the
// canvas.
#pragma once

#include <cstdint>

// The drawing target: 32-bit ARGB8888 words (alpha in the top byte), pitch in
// pixels. Drawing touches only 0 <= x < width and 0 <= y < height.
struct ArgbCanvas {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;
};

namespace vask_draw {

enum : int32_t {
  GLYPH_COLUMNS = 5,
  GLYPH_ROWS = 7,
  ADVANCE = 6,  // pixels from one character to the next
};

// The glyph of a character after upper-casing: 5 column bytes, bit 0 the top
// row. Characters without a glyph get the hollow box with its centre dot.
const uint8_t* font_glyph(char c);

// The backdrop of a panel that must read on any picture: a dark fill inside
// a light border.
enum : uint32_t {
  BACKDROP_FILL = 0xFF09111B,
  BACKDROP_BORDER = 0xFFEEEEEE,
};

// Fills the clipped rectangle.
void fill(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// Fills the box with its corners cut in two steps (4 and 2 pixels in).
void bubble(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// A backdrop: the box in BACKDROP_BORDER with its inside (1 pixel in) in
// BACKDROP_FILL.
void backdrop(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h);
// Paints 5 glyph column bytes (bit 0 the top row) with the top-left corner
// at (x, y).
void columns(const ArgbCanvas* canvas, int32_t x, int32_t y, const uint8_t* columns, uint32_t colour);
// Paints the character's glyph with its top-left corner at (x, y).
void glyph(const ArgbCanvas* canvas, int32_t x, int32_t y, char c, uint32_t colour);
// Draws at most count characters of text (fewer at its NUL), 6 pixels apart.
// Null text or a count of 0 or less draws nothing.
void text(const ArgbCanvas* canvas, int32_t x, int32_t y, const char* text, int32_t count, uint32_t colour);

// One line of word-wrapped text of at most n characters a line. *cursor is
// where the text goes on; the line is stored as (*line, *length) and *cursor
// moves past it. 0, with nothing stored, when only blanks are left (or n is
// below 1).
//
// A line starts after its leading blanks. When a line break or the end comes
// within the next n characters or right after them, the line ends there (a
// break is consumed, so two in a row give an empty line). Otherwise it ends
// before the last blank among its first n characters, or after exactly n
// characters when there is none.
int wrap_line(const char** cursor, int32_t n, const char** line, int32_t* length);

}  // namespace vask_draw
