// Overlay drawing kit: a filled rectangle, a one-pixel outline and 8 x 8
// bitmap text drawn into 32-bit ARGB pixel buffers (0xAARRGGBB, row-major,
// rows exactly the buffer width long and without gaps). Every primitive
// takes the buffer, its width and its height first and clips each pixel to
// the buffer. Used by the hold-to-load panel and the save-slot and rewind
// pictures. No allocation; any thread, on buffers of its own.
#pragma once

#include <array>
#include <cstdint>

enum : int {
  FONT8_FIRST = 32,  // space
  FONT8_LAST = 90,   // "Z"
  FONT8_GLYPHS = FONT8_LAST - FONT8_FIRST + 1,
  FONT8_ADVANCE = 8,  // pixels per character at scale 1
};

// The built-in font: glyph (code - 32) is bytes [8 x glyph, 8 x glyph + 8),
// byte r row r from the top, bit b column b from the left (bit 0 leftmost),
// a set bit ink. Row 7 is blank except in "," and ";"; column 7 is used only
// by "*".
extern const std::array<uint8_t, FONT8_GLYPHS * 8> FONT8;

// Pixels with x <= column < x + w and y <= row < y + h take colour; nothing
// when w or h is not positive.
void gen_ovl_fill_rect(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// The outline of that rectangle: rows y and y + h - 1, columns x and x + w - 1.
void gen_ovl_stroke_rect(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// One glyph with its top-left corner at (x, y), each ink bit a scale x scale
// block; background pixels stay. "a".."z" use their capitals' glyphs, codes
// 32..90 their own, "|" a bar of its own (column 3, rows 0-6), everything
// else (line breaks, codes above 122) "?".
// Nothing when scale is not positive.
void gen_ovl_draw_char(uint32_t* pixels, int width, int height, int x, int y, char ch, uint32_t colour, int scale);
// Each character of text in turn, x advancing by 8 x scale; no line breaks.
// Nothing for a null text.
void gen_ovl_draw_text(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t colour,
                       int scale);
