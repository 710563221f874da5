// Game 2's mode-menu labels: finding the entries' word graphics in plane A
// (a 2 x 6 block of fixed tiles with a marker to its left), their colours,
// and the English letters painted over what still shows of them.
//
// Sections: the letter set; state; VDP reads; colours; finding the entries;
// repainting.
#include "games/kd2/kd2_menu_labels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/kd2/kd2_text_internal.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"

namespace kd2t {

// ---- The letter set -----------------------------------------------------------------

const char* const words[WORDS] = {"PRACTICE", "STORY", "ORIGINAL", "VERSUS"};
// The order must match glyph_rows, since a letter's position here is its index there. The extra
// element holds the terminator that strchr needs.
const char glyph_letters[LETTERS + 1] = "PASORDCEGILNTUVY";
// Our own 16 x 14 shapes: two-pixel strokes inside columns 2..13.
const char* const glyph_rows[LETTERS][LETTER_H] = {
    {// P
     "..cccccccccc....",
     "..cccccccccccc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cccccccccccc..",
     "..cccccccccc....",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............"},
    {// A
     "......cccc......",
     ".....cccccc.....",
     "....cc....cc....",
     "....cc....cc....",
     "...cc......cc...",
     "...cc......cc...",
     "..cc........cc..",
     "..cc........cc..",
     "..cccccccccccc..",
     "..cccccccccccc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc.."},
    {// S
     "....cccccccc....",
     "...cccccccccc...",
     "..cc........cc..",
     "..cc............",
     "..cc............",
     "...ccccccc......",
     "....cccccccc....",
     "..........ccc...",
     "............cc..",
     "............cc..",
     "..cc........cc..",
     "..cc........cc..",
     "...cccccccccc...",
     "....cccccccc...."},
    {// O
     "....cccccccc....",
     "...cccccccccc...",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "...cccccccccc...",
     "....cccccccc...."},
    {// R
     "..cccccccccc....",
     "..cccccccccccc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cccccccccccc..",
     "..ccccccccccc...",
     "..cc.....cc.....",
     "..cc......cc....",
     "..cc.......cc...",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc.."},
    {// D
     "..ccccccccc.....",
     "..cccccccccc....",
     "..cc......ccc...",
     "..cc.......cc...",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc.......cc...",
     "..cc......ccc...",
     "..cccccccccc....",
     "..ccccccccc....."},
    {// C
     "....cccccccc....",
     "...cccccccccc...",
     "..cc........cc..",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc........cc..",
     "...cccccccccc...",
     "....cccccccc...."},
    {// E
     "..cccccccccccc..",
     "..cccccccccccc..",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cccccccccc....",
     "..cccccccccc....",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cccccccccccc..",
     "..cccccccccccc.."},
    {// G
     "....cccccccc....",
     "...cccccccccc...",
     "..cc........cc..",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc....cccccc..",
     "..cc....cccccc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "...cccccccccc...",
     "....cccccccc...."},
    {// I
     "....cccccccc....",
     "....cccccccc....",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     "....cccccccc....",
     "....cccccccc...."},
    {// L
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cc............",
     "..cccccccccccc..",
     "..cccccccccccc.."},
    {// N
     "..cc........cc..",
     "..ccc.......cc..",
     "..cccc......cc..",
     "..cc.cc.....cc..",
     "..cc..cc....cc..",
     "..cc...cc...cc..",
     "..cc....cc..cc..",
     "..cc.....cc.cc..",
     "..cc......cccc..",
     "..cc.......ccc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc.."},
    {// T
     "..cccccccccccc..",
     "..cccccccccccc..",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc......."},
    {// U
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "...cccccccccc...",
     "....cccccccc...."},
    {// V
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "..cc........cc..",
     "...cc......cc...",
     "...cc......cc...",
     "...cc......cc...",
     "....cc....cc....",
     "....cc....cc....",
     "....cc....cc....",
     ".....cc..cc.....",
     ".....cc..cc.....",
     "......cccc......",
     ".......cc......."},
    {// Y
     "..cc........cc..",
     "..cc........cc..",
     "...cc......cc...",
     "....cc....cc....",
     ".....cc..cc.....",
     "......cccc......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     ".......cc.......",
     }
};

// Refilled by kd2_menu_labels_frame and only read by kd2_menu_labels_row. Entries from label_count
// upward are left over from earlier frames and must not be used.
MenuLabel labels[LABELS_MAX];
int label_count;

namespace {

// ---- State ----------------------------------------------------------------------

enum : uint32_t {
  BLOCK_TOP = 0x17F,     // the word graphic's top row: tiles $17F..$184
  BLOCK_BOTTOM = 0x18F,  // and its bottom row: $18F..$194
  BLOCK_CELLS = 6,
  MARKER_TOP = 0x203,
  MARKER_BOTTOM = 0x213,
  MARKER_REACH = 14,     // columns searched left of a block
  FILL_TILE = 0x265,
  CANDIDATES_MAX = 8,
  TILE_MASK = 0x7FF,
  PALETTE_BITS = 0x6000,
  X_WRAP = 384,          // x0 at or beyond: taken from the left
  Y_WRAP = 256,
  COLOURS = 64,
};

int english;
int trace = -1;  // VASK_TRACE_LABELS, read once

// The letters of each English word as indexes into the letter set (-1 none).
struct WordLetters {
  int8_t index[16];
  int length;
};
WordLetters word_letters[WORDS];
int letters_ready;

// The row painter calls this each time, but the tables are built once. A letter that glyph_letters
// lacks gets -1 and is later drawn as a gap of full letter width.
void prepare_letters(void) {
  if (letters_ready) return;
  for (int w = 0; w < WORDS; ++w) {
    WordLetters& wl = word_letters[w];
    wl.length = int(strlen(words[w]));
    for (int i = 0; i < wl.length; ++i) {
      const char* at = strchr(glyph_letters, words[w][i]);
      wl.index[i] = at ? int8_t(at - glyph_letters) : int8_t(-1);
    }
  }
  letters_ready = 1;
}

// ---- VDP reads --------------------------------------------------------------------

struct Plane {
  uint32_t base;
  int cols, rows;
};

// Register 2 bits 3 to 5 select the base in steps of $2000, so $30 gives $C000. Register 16 gives
// the size, with the width limiting the height: 64 columns allow at most 64 rows and 128 columns
// only 32, so the table never exceeds 4096 cells, or 8 KiB.
Plane plane_a(const GenesisVdp* v) {
  const int r16 = v->regs[16];
  const int wcode = r16 & 3, hcode = (r16 >> 4) & 3;
  Plane p = {uint32_t((v->regs[2] >> 3) & 7) * 0x2000u, 32, 32};
  if (wcode == 1) {
    p.cols = 64;
    p.rows = (hcode & 1) ? 64 : 32;
  } else if (wcode == 3) {
    p.cols = 128;
  } else {
    p.rows = hcode == 1 ? 64 : hcode == 3 ? 128 : 32;
  }
  return p;
}

// Name-table reads wrap inside the 64 KiB of VRAM.
uint16_t vram_word(const GenesisVdp* v, uint32_t at) {
  return uint16_t(v->vram[at & 0xFFFF] << 8 | v->vram[(at + 1) & 0xFFFF]);
}

// Only the address wraps, not col or row. A col equal to p.cols would read the first cell of the
// next row, so callers keep both inside the plane.
uint16_t name(const GenesisVdp* v, const Plane& p, int col, int row) {
  return vram_word(v, p.base + uint32_t(row * p.cols + col) * 2u);
}

// The 4-bit pixel of a tile attribute at tile row ty, column tx, with flips.
uint32_t tile_pixel(const GenesisVdp* v, uint32_t attr, int ty, int tx) {
  if (attr & 0x1000) ty = 7 - ty;
  if (attr & 0x0800) tx = 7 - tx;
  // A tile is 32 bytes, four per row, with two pixels in each byte and the left one in the high
  // half.
  const uint8_t b = v->vram[((attr & TILE_MASK) * 32u + uint32_t(ty) * 4u + uint32_t(tx >> 1)) & 0xFFFF];
  return (tx & 1) ? b & 15u : b >> 4;
}

uint32_t palette_of(uint32_t attr) { return (attr >> 13) & 3; }

// Looks the colour up in CRAM as it stands at the call, so the same index can give another colour
// after a palette change.
uint32_t argb(const GenesisVdp* v, uint32_t index) {
  return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(v->cram[index & 63])];
}

// ---- Colours ------------------------------------------------------------------------

// The most frequent colour of counts not in skip (ties: the lowest index); -1 none.
int most_frequent(const uint16_t* counts, const uint8_t* skip) {
  int best = -1;
  // The strict comparison keeps the lower index on a tie, and a zero count never wins.
  for (int i = 0; i < int(COLOURS); ++i)
    if (counts[i] && !skip[i] && (best < 0 || counts[i] > counts[best])) best = i;
  return best;
}

// Works out the ink and back of each line and one outline for the whole entry. The colours in the
// reference tile are taken as surroundings and barred from ink and outline, though they may still
// become the back colour.
void entry_colours(const GenesisVdp* v, MenuLabel& l, uint32_t reference) {
  uint8_t excluded[COLOURS] = {};
  for (int ty = 0; ty < 8; ++ty)
    for (int tx = 0; tx < 8; ++tx) {
      const uint32_t p = tile_pixel(v, reference, ty, tx);
      if (p) excluded[palette_of(reference) * 16 + p] = 1;
    }
  // Two counts per line: all includes the reference tile's colours and serves the back colour,
  // kept leaves them out and serves the ink.
  uint16_t all[LABEL_LINES][COLOURS] = {};
  uint16_t kept[LABEL_LINES][COLOURS] = {};
  uint8_t order[COLOURS];
  uint8_t seen[COLOURS] = {};
  int found = 0;
  for (int line = 0; line < LABEL_LINES; ++line)
    for (int c = 0; c < l.cells; ++c) {
      const uint32_t attr = line < 8 ? l.top[c] : l.bottom[c];
      for (int tx = 0; tx < 8; ++tx) {
        const uint32_t p = tile_pixel(v, attr, line & 7, tx);
        if (!p) continue;
        const uint32_t i = palette_of(attr) * 16 + p;
        ++all[line][i];
        if (excluded[i]) continue;
        ++kept[line][i];
        // order lists each kept colour once, in the order met, so the search for the darkest
        // visits only colours that occur.
        if (!seen[i]) {
          seen[i] = 1;
          order[found++] = uint8_t(i);
        }
      }
    }
  int darkest = -1;
  uint32_t dark_value = 0;
  for (int k = 0; k < found; ++k) {
    const uint32_t c = argb(v, order[k]);
    // Weighted brightness with green heaviest: full green counts 1530, full red 765 and full blue
    // 255, so of these three blue is the darkest. On equal values the colour met first stays.
    const uint32_t value = 3 * ((c >> 16) & 0xFF) + 6 * ((c >> 8) & 0xFF) + (c & 0xFF);
    if (darkest < 0 || value < dark_value) {
      darkest = order[k];
      dark_value = value;
    }
  }
  // With nothing kept the outline falls back to index 0, and every ink becomes 0 as well.
  if (darkest < 0) darkest = 0;
  for (int line = 0; line < LABEL_LINES; ++line) {
    const int ink = most_frequent(kept[line], excluded);
    l.ink[line] = uint8_t(ink < 0 ? 0 : ink);
    // Where the outline colour dominates a line, the runner-up becomes the ink, since letters
    // would otherwise merge with their outline. If the line has no other kept colour, the ink
    // stays the darkest one.
    if (ink == darkest) {
      uint8_t skip[COLOURS];
      memcpy(skip, excluded, sizeof skip);
      skip[darkest] = 1;
      const int other = most_frequent(kept[line], skip);
      if (other >= 0) l.ink[line] = uint8_t(other);
    }
    // The back colour is the commonest one that is neither ink nor outline. A line without such a
    // colour reuses its ink, and if that is 0 too, the painter leaves the pixel alone.
    uint8_t skip[COLOURS] = {};
    skip[l.ink[line]] = 1;
    skip[darkest] = 1;
    const int back = most_frequent(all[line], skip);
    l.back[line] = uint8_t(back < 0 ? l.ink[line] : back);
  }
  l.outline = uint8_t(darkest);
}

// Word 3's ink, one colour for all lines: green inks weigh 17, others 1.
void uniform_ink(const GenesisVdp* v, MenuLabel& l) {
  int weight[COLOURS] = {};
  int first[COLOURS];
  int seen = 0;
  for (int line = 0; line < LABEL_LINES; ++line) {
    const uint8_t i = l.ink[line];
    if (!i) continue;
    const uint16_t c = v->cram[i];
    // A CRAM word holds three bits per component: red from bit 1, green from bit 5, blue from bit
    // 9. Green must exceed both others, so white and yellow do not count as green.
    const int r = (c >> 1) & 7, g = (c >> 5) & 7, b = (c >> 9) & 7;
    // Each vote adds at least 1, so a zero weight means the colour is new. first keeps
    // top-to-bottom order, and on a tie the ink seen highest up wins.
    if (!weight[i]) first[seen++] = i;
    weight[i] += g > r && g > b ? 17 : 1;
  }
  if (!seen) return;
  int best = first[0];
  for (int k = 1; k < seen; ++k)
    if (weight[first[k]] > weight[best]) best = first[k];
  // This also fills the lines whose own ink was 0 and cast no vote.
  memset(l.ink, best, sizeof l.ink);
}

// ---- Finding the entries ------------------------------------------------------------

bool block_at(const GenesisVdp* v, const Plane& p, int c, int r, int r1) {
  for (uint32_t i = 0; i < BLOCK_CELLS; ++i)
    if ((name(v, p, c + int(i), r) & TILE_MASK) != BLOCK_TOP + i ||
        (name(v, p, c + int(i), r1) & TILE_MASK) != BLOCK_BOTTOM + i)
      return false;
  return true;
}

// Searches leftwards from the block, so the nearest marker wins. The search stops at column 0 and
// does not wrap to the right edge of the plane.
int find_marker(const GenesisVdp* v, const Plane& p, int c, int r, int r1) {
  for (int m = c - 1; m >= 0 && m >= c - int(MARKER_REACH); --m)
    if ((name(v, p, m, r) & TILE_MASK) == MARKER_TOP && (name(v, p, m, r1) & TILE_MASK) == MARKER_BOTTOM) return m;
  return -1;
}

// The remainder of a negative number is negative in C++: -8 % 512 is -8, and adding 512 before the
// second % gives 504.
int positive_mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace
}  // namespace kd2t

using namespace kd2t;

// Takes effect at once for the row painter when switched off. After switching on,
// kd2_menu_labels_frame has to run before the labels match the current frame.
int kd2_menu_labels_set_english(int on) {
  english = on != 0;
  return english;
}

// Scans the whole name table for blocks with a marker, collects up to CANDIDATES_MAX of them with
// position, tiles and colours, then keeps one for each menu row. The count is cleared before the
// early return, so a frame without a machine shows no old labels.
void kd2_menu_labels_frame(const GenesisVdp* v) {
  label_count = 0;
  if (!english || !v) return;
  if (trace < 0) {
    const char* t = getenv("VASK_TRACE_LABELS");
    trace = t && t[0] == '1';
  }
  const Plane p = plane_a(v);
  const int W = p.cols * 8, H = p.rows * 8;
  // Scroll is read once for the whole plane: the first word of the horizontal scroll table, whose
  // base is register 13 times $400, and the first VSRAM entry. Both are cut to 10 bits.
  const int sx = vram_word(v, (uint32_t(v->regs[13]) & 0x3F) * 0x400u) & 0x3FF;
  const int sy = v->vsram[0] & 0x3FF;
  MenuLabel found[CANDIDATES_MAX];
  int n = 0;
  for (int r = 0; r < p.rows && n < int(CANDIDATES_MAX); ++r) {
    // Wrapping lets an entry be found whose top half is in the plane's last row and bottom half in
    // row 0.
    const int r1 = (r + 1) % p.rows;
    // Column 0 is left out because a marker must fit to the left. The upper bound keeps c + 6, the
    // reference cell right of the block, inside the row.
    for (int c = 1; c <= p.cols - 7 && n < int(CANDIDATES_MAX); ++c) {
      if (!block_at(v, p, c, r, r1)) continue;
      const int m = find_marker(v, p, c, r, r1);
      if (m < 0) continue;
      int first = m + 1;
      // A fill cell directly after the marker belongs to the gap, not to the entry, but only one
      // such cell is skipped.
      if ((name(v, p, first, r) & TILE_MASK) == FILL_TILE && (name(v, p, first, r1) & TILE_MASK) == FILL_TILE) ++first;
      MenuLabel& l = found[n++];
      memset(&l, 0, sizeof l);
      // With the marker in column 10, fill in 11 and the block in 12, first is 12 and span is 6,
      // so the entry is 48 pixels wide. A marker 14 columns away without fill gives the largest
      // span, 19.
      const int span = c + 6 - first;
      // Horizontal scroll moves the plane right, so it is added, while vertical scroll moves it up
      // and is subtracted below.
      l.x0 = positive_mod(sx + 8 * first, W);
      // In a plane 512 pixels wide, 500 becomes -12, an entry partly off the left edge. A
      // 256-pixel plane never reaches the limit.
      if (l.x0 >= int(X_WRAP)) l.x0 -= W;
      l.x1 = l.x0 + 8 * span;
      // The stored cells are capped, but x1 keeps the full span, so the word is still centred on
      // the whole entry and the painter skips columns beyond the stored cells.
      l.cells = span < LABEL_CELLS ? span : LABEL_CELLS;
      l.y = positive_mod(8 * r - sy, H);
      // Row 3 with a scroll of 32 in a plane 512 high gives 504, which becomes -8, so the lower
      // half still shows at the top of the screen.
      if (l.y >= int(Y_WRAP)) l.y -= H;
      const uint16_t marker = name(v, p, m, r);
      // The fill tile takes the marker's palette but not its priority or flips.
      l.fill = FILL_TILE | (marker & PALETTE_BITS);
      l.row = r;
      for (int i = 0; i < l.cells; ++i) {
        l.top[i] = name(v, p, first + i, r);
        l.bottom[i] = name(v, p, first + i, r1);
      }
      // The cell right of the block shows what surrounds the entry. If it holds tile 0 it has
      // nothing to tell, and the marker's tile serves instead.
      const uint16_t reference = name(v, p, c + 6, r);
      entry_colours(v, l, (reference & TILE_MASK) ? reference : marker);
    }
  }
  if (trace) {
    // Forty characters per candidate exceed the longest entry printed, so k stays below the size
    // of the buffer and the remaining length cannot go negative.
    char line[32 + CANDIDATES_MAX * 40];
    int k = snprintf(line, sizeof line, "[labels] n=%d", n);
    for (int i = 0; i < n; ++i)
      k += snprintf(line + k, sizeof line - size_t(k), " (r=%d x0=%d y0=%d)", found[i].row, found[i].x0, found[i].y);
    fprintf(stderr, "%s\n", line);
  }
  int taken = 0;
  for (int i = 0; i < n && label_count < LABELS_MAX; ++i) {
    const int r = found[i].row;
    // Only these four plane rows carry menu entries: row 9 gives word 2, ORIGINAL. Columns are
    // scanned from the left, so of two blocks in one row the left one is kept.
    if (r != 3 && r != 6 && r != 9 && r != 12) continue;
    const int word = (r - 3) / 3;
    if (taken & (1 << word)) continue;
    taken |= 1 << word;
    found[i].word = word;
    // This has to come before the copy into labels, which would otherwise keep the separate inks.
    if (word == 3) uniform_ink(v, found[i]);
    labels[label_count++] = found[i];
  }
}

// ---- Repainting ---------------------------------------------------------------------

namespace kd2t {
namespace {

// u counts pixels from the start of the word and lr from the top of the letters. Outside the word
// the answer is false, which lets near_letter probe past the edges.
bool letter_pixel(const WordLetters& wl, int u, int lr) {
  if (u < 0 || lr < 0 || lr >= LETTER_H || u >= LETTER_W * wl.length) return false;
  const int letter = wl.index[u / LETTER_W];
  return letter >= 0 && glyph_rows[letter][lr][u % LETTER_W] == 'c';
}

// Tests the eight neighbours, diagonals included, which gives an outline one pixel thick. Pixels
// inside a stroke pass as well, so the caller has to test letter_pixel first.
bool near_letter(const WordLetters& wl, int u, int lr) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if ((dx || dy) && letter_pixel(wl, u + dx, lr + dy)) return true;
  return false;
}

}  // namespace
}  // namespace kd2t

// For each label crossing this line, every pixel that still shows the plane's own graphic is
// replaced by ink, outline or background. It must run on a row already composed with the current
// palette, since it recognises those pixels by colour.
void kd2_menu_labels_row(const GenesisVdp* v, int32_t line, uint32_t* row, int32_t width, int32_t x_offset) {
  if (!english || !v || !row || label_count == 0) return;
  prepare_letters();
  for (int i = 0; i < label_count; ++i) {
    const MenuLabel& l = labels[i];
    const int d = line - l.y;
    if (d < 0 || d >= LABEL_LINES || l.x0 >= l.x1) continue;
    const WordLetters& wl = word_letters[l.word];
    // Centres the word: a 152-pixel entry and the 128 pixels of PRACTICE leave 12 on each side. In
    // an entry narrower than the word pad is negative, and both ends are cut off.
    const int pad = (l.x1 - l.x0 - LETTER_W * wl.length) / 2;
    const int ty = d & 7;
    for (int x = l.x0; x < l.x1; ++x) {
      const int at = x + x_offset;
      const int cell = (x - l.x0) / 8;
      if (at < 0 || at >= width || cell >= l.cells) continue;
      const uint32_t attr = d <= 7 ? l.top[cell] : l.bottom[cell];
      const int tx = (x - l.x0) & 7;
      const uint32_t p = tile_pixel(v, attr, ty, tx);
      // A pixel whose colour differs from the tile's is covered by something else, such as a
      // sprite, and is kept. Transparent tile pixels are kept too, because what shows there is not
      // the entry.
      if (!p || row[at] != argb(v, palette_of(attr) * 16 + p)) continue;
      const uint32_t f = tile_pixel(v, l.fill, ty, tx);
      // The fill tile's own pattern is preferred, so the background runs on behind the letters.
      // Where it is transparent, the line's measured back colour is used.
      const uint32_t back = f ? palette_of(l.fill) * 16 + f : l.back[d];
      if (!back) continue;
      const int u = x - l.x0 - pad, lr = d - 1;
      uint32_t colour = back;
      if (letter_pixel(wl, u, lr))
        colour = l.ink[d];
      else if (near_letter(wl, u, lr))
        colour = l.outline;
      row[at] = argb(v, colour);
    }
  }
}
