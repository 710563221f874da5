// The drawing kit: box fills, the 5x7 font and the word-wrap rule.
//
// Sections: the font; fills; text; word wrap.
#include "games/features/draw_kit.h"

#include <cstddef>

namespace vask_draw {
namespace {

// --- the font ---

// Column bytes, bit 0 the top row and bit 6 the bottom one.
constexpr uint8_t kLetters[26][GLYPH_COLUMNS] = {
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},
    {0x3E, 0x41, 0x49, 0x49, 0x7A}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x41, 0x41, 0x7F, 0x41, 0x41},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x0C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x07, 0x08, 0x70, 0x08, 0x07}, {0x61, 0x51, 0x49, 0x45, 0x43},
};

// font_glyph indexes this by c - '0', so the rows must stay in digit order.
constexpr uint8_t kDigits[10][GLYPH_COLUMNS] = {
    {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00}, {0x62, 0x51, 0x49, 0x49, 0x46},
    {0x22, 0x41, 0x49, 0x49, 0x36}, {0x18, 0x14, 0x12, 0x7F, 0x10}, {0x27, 0x45, 0x45, 0x45, 0x39},
    {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03}, {0x36, 0x49, 0x49, 0x49, 0x36},
    {0x06, 0x49, 0x49, 0x29, 0x1E},
};

struct Punctuation {
  char c;
  uint8_t columns[GLYPH_COLUMNS];
};

// Searched from the start, so the order is free. The space needs its own empty entry: without one
// it would fall through to kBox and show as a box.
constexpr Punctuation kPunctuation[] = {
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00}},  {'!', {0x00, 0x00, 0x5F, 0x00, 0x00}},
    {'"', {0x00, 0x03, 0x00, 0x03, 0x00}},  {'%', {0x63, 0x13, 0x08, 0x64, 0x63}},
    {'&', {0x36, 0x49, 0x55, 0x22, 0x50}},  {'\'', {0x00, 0x00, 0x03, 0x00, 0x00}},
    {'(', {0x00, 0x00, 0x3E, 0x41, 0x00}},  {')', {0x00, 0x41, 0x3E, 0x00, 0x00}},
    {'+', {0x08, 0x08, 0x3E, 0x08, 0x08}},  {',', {0x00, 0x40, 0x60, 0x00, 0x00}},
    {'-', {0x08, 0x08, 0x08, 0x08, 0x08}},  {'_', {0x40, 0x40, 0x40, 0x40, 0x40}},
    {'.', {0x00, 0x00, 0x60, 0x00, 0x00}},  {'/', {0x60, 0x18, 0x06, 0x01, 0x00}},
    {':', {0x00, 0x00, 0x36, 0x00, 0x00}},  {';', {0x00, 0x40, 0x36, 0x00, 0x00}},
    {'?', {0x02, 0x01, 0x51, 0x09, 0x06}},
};

constexpr uint8_t kBox[GLYPH_COLUMNS] = {0x7F, 0x41, 0x49, 0x41, 0x7F};

// Only the space counts. wrap_line skips leading blanks, so accepting '\n' here would swallow the
// breaks that make empty lines.
bool blank(char c) { return c == ' '; }

}  // namespace

// Never null: the result points into one of the constant tables, so callers read its 5 bytes
// without a check.
const uint8_t* font_glyph(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  for (const Punctuation& p : kPunctuation)
    if (p.c == c) return p.columns;
  return kBox;
}

// --- fills ---

void fill(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  // Negative sizes arrive in normal use: bubble asks for w - 8, which is -2 for a box 6 wide, and
  // that part is left unpainted.
  if (!canvas || !canvas->pixels || w <= 0 || h <= 0) return;
  // 64-bit ends: a box far outside the canvas cannot overflow.
  int64_t x0 = x, y0 = y, x1 = int64_t(x) + w, y1 = int64_t(y) + h;
  // A box 5 wide at x = -3 has the ends -3 and 2, clipped to 0 and 2, so columns 0 and 1 are
  // painted. For a box wholly outside, start meets or passes end and nothing is written.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > canvas->width) x1 = canvas->width;
  if (y1 > canvas->height) y1 = canvas->height;
  for (int64_t row = y0; row < y1; ++row) {
    uint32_t* out = canvas->pixels + size_t(row) * size_t(canvas->pitch);
    for (int64_t col = x0; col < x1; ++col) out[col] = colour;
  }
}

// Rows 0 and 1 start 4 pixels in, rows 2 and 3 start 2 in, and row 4 has the full width; the
// bottom mirrors this. The fills may overlap because fill overwrites and does not blend.
void bubble(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  fill(canvas, x + 4, y, w - 8, h, colour);
  fill(canvas, x, y + 4, w, h - 8, colour);
  fill(canvas, x + 2, y + 2, w - 4, h - 4, colour);
}

void backdrop(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
  fill(canvas, x, y, w, h, BACKDROP_BORDER);
  fill(canvas, x + 1, y + 1, w - 2, h - 2, BACKDROP_FILL);
}

// --- text ---

void columns(const ArgbCanvas* canvas, int32_t x, int32_t y, const uint8_t* bits, uint32_t colour) {
  for (int32_t col = 0; col < GLYPH_COLUMNS; ++col)
    for (int32_t row = 0; row < GLYPH_ROWS; ++row)
      if (bits[col] & (1u << row)) fill(canvas, x + col, y + row, 1, 1, colour);
}

void glyph(const ArgbCanvas* canvas, int32_t x, int32_t y, char c, uint32_t colour) {
  columns(canvas, x, y, font_glyph(c), colour);
}

void text(const ArgbCanvas* canvas, int32_t x, int32_t y, const char* s, int32_t count, uint32_t colour) {
  if (!s) return;
  for (int32_t i = 0; i < count && s[i]; ++i) glyph(canvas, x + i * ADVANCE, y, s[i], colour);
}

// --- word wrap ---

int wrap_line(const char** cursor, int32_t n, const char** line, int32_t* length) {
  // An n below 1 must stop here: the cut would be 0, the cursor would not advance and a caller's
  // loop would never end.
  if (!cursor || !*cursor || n < 1) return 0;
  const char* p = *cursor;
  while (blank(*p)) ++p;
  if (!*p) {
    *cursor = p;
    return 0;
  }
  // A break or the end within the next n characters or right after them.
  for (int32_t i = 0; i <= n; ++i) {
    // The scan returns at the terminator, so it never reads past the end of the text.
    if (p[i] == '\n' || p[i] == '\0') {
      *line = p;
      *length = i;
      *cursor = p[i] == '\n' ? p + i + 1 : p + i;
      return 1;
    }
  }
  // The last blank among the first n characters; one right after them does
  // not count.
  int32_t cut = n;
  // With n = 6, "AB CDE FG" gives "AB": the blank at index 6 is outside the scan and the one at 2
  // is found. Index 0 cannot be blank after the skip above, so the cut is at least 1 and each call
  // makes progress.
  for (int32_t i = n - 1; i > 0; --i) {
    if (blank(p[i])) {
      cut = i;
      break;
    }
  }
  *line = p;
  *length = cut;
  *cursor = p + cut;
  return 1;
}

}  // namespace vask_draw
