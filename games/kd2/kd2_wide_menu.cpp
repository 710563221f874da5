// Game 2's widened menus: the side margins (and bands) of screens that are
// not battles, re-rendered from the live VDP state.
//
// Sections: state and VRAM reads; the sprite list; frame preparation;
// dense-run extension; plane pixels; the edge pool and the entry points; the
// row; tests for the producer.
//
// A row is built in fixed layer buffers (no allocation); plane pixels are
// fetched only for the positions the row writes, with the row's scroll, run
// ends and last cell word kept between neighbouring positions.
#include "games/kd2/kd2_wide_menu.h"

#include <algorithm>
#include <cstring>

#include "games/kd2/kd2_wide_menu_internal.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"

namespace kd2wm {

// ---- State and VRAM reads ------------------------------------------------------------

State st;
const int32_t cols[4] = {0, 1, 38, 39};

void reset(void) { memset(&st, 0, sizeof st); }

namespace {

constexpr int32_t NATIVE_W = 320;
constexpr int32_t NATIVE_H = 224;
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;
constexpr uint16_t TITLE_TILES[8] = {0x24B5, 0x24C5, 0x26A0, 0x26B0, 0x26D8, 0x26E8, 0x27D0, 0x27E0};

// Name-table words and sprite entries wrap inside the 64 KiB VRAM.
inline uint32_t vram16(const GenesisVdp* v, uint32_t at) {
  return uint32_t(v->vram[at & 0xFFFF]) << 8 | v->vram[(at + 1) & 0xFFFF];
}

// Floored modulo for a positive n.
inline int64_t fmod64(int64_t v, int64_t n) {
  const int64_t m = v % n;
  return m < 0 ? m + n : m;
}

// The layer pixel of cell word w at (px, py) inside its 8 x 8 tile.
inline uint8_t tile_pixel(const GenesisVdp* v, uint32_t w, uint32_t px, uint32_t py) {
  if (w & 0x0800) px = 7 - px;
  if (w & 0x1000) py = 7 - py;
  const uint8_t byte = v->vram[((w & 0x7FF) * 32 + py * 4 + px / 2) & 0xFFFF];
  const uint32_t value = px & 1 ? byte & 0x0F : byte >> 4;
  const uint32_t pri = (w >> 8) & 0x80;
  return uint8_t(value ? pri | 0x40 | ((w >> 9) & 0x30) | value : pri);
}

int title_tile(uint32_t attr) {
  for (uint16_t t : TITLE_TILES)
    if ((attr & 0xE7FF) == t) return 1;
  return 0;
}

// ---- The sprite list -----------------------------------------------------------------------

struct Sprite {
  int32_t x, y;       // screen coordinates
  uint32_t size;      // size nibble
  uint32_t attr;
  uint32_t index;
};

uint32_t sprite_base(const GenesisVdp* v) { return (uint32_t(v->regs[5]) * 512) & 0xFFFF; }

Sprite sprite_at(const GenesisVdp* v, uint32_t index) {
  const uint32_t at = sprite_base(v) + 8 * index;
  Sprite s;
  s.y = int32_t(vram16(v, at) & 0x1FF) - 128;
  s.size = v->vram[(at + 2) & 0xFFFF] & 0x0F;
  s.attr = vram16(v, at + 4);
  s.x = int32_t(vram16(v, at + 6) & 0x1FF) - 128;
  s.index = index;
  return s;
}

// The list from sprite 0 along the links: ends at a link of 0 or above 79, a
// sprite already visited, or after 80 sprites. Returns the count.
uint32_t walk(const GenesisVdp* v, Sprite* out) {
  bool seen[SPRITES] = {};
  uint32_t n = 0, index = 0;
  while (n < SPRITES && !seen[index]) {
    seen[index] = true;
    out[n++] = sprite_at(v, index);
    const uint32_t link = v->vram[(sprite_base(v) + 8 * index + 3) & 0xFFFF] & 0x7F;
    if (link == 0 || link >= SPRITES) break;
    index = link;
  }
  return n;
}

inline int32_t absdiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// ---- Frame preparation --------------------------------------------------------------------

void track_sprites(const GenesisVdp* v) {
  Sprite list[SPRITES];
  const uint32_t n = walk(v, list);
  bool live[SPRITES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    const Sprite& sp = list[k];
    const uint32_t i = sp.index;
    const uint16_t shape = uint16_t((sp.attr & 0x7FF) | sp.size << 11);
    const bool same_shape = shape == st.prev_shape[i];
    const bool near_y = absdiff(sp.y, st.prev_sy[i]) <= 8;
    bool reborn = false;
    if (st.prev_live[i] && absdiff(sp.x, st.prev_sx[i]) <= 8) {
      if (sp.x != st.prev_sx[i]) {
        st.moved_x_recent[i] = 8;
        if (same_shape && near_y) {
          st.moved_recent[i] = 12;
        } else {
          st.moved_recent[i] = 0;
          reborn = true;
        }
      } else {
        if (st.moved_x_recent[i] > 0) --st.moved_x_recent[i];
        if (!same_shape || !near_y) {
          st.moved_recent[i] = 0;
          reborn = true;
        } else if (sp.y != st.prev_sy[i]) {
          st.moved_recent[i] = 12;
        } else if (st.moved_recent[i] > 0) {
          --st.moved_recent[i];
        }
      }
    } else {
      st.moved_x_recent[i] = st.moved_recent[i] = 0;
      reborn = true;
    }
    if (reborn) st.right_spawn[i] = int16_t(st.sprite_gate && sp.x >= NATIVE_W + 1 ? sp.x : 0);
    st.prev_shape[i] = shape;
    st.prev_sy[i] = int16_t(sp.y);
    st.prev_sx[i] = int16_t(sp.x);
    live[i] = true;
  }
  for (uint32_t i = 0; i < SPRITES; ++i) {
    st.prev_live[i] = live[i];
    if (!st.sprite_gate || !live[i]) st.right_spawn[i] = 0;
  }
}

uint32_t plane_base(const GenesisVdp* v, int plane) {
  return plane == 0 ? ((uint32_t(v->regs[2]) >> 3) & 7) * 0x2000 : (uint32_t(v->regs[4]) & 7) * 0x2000;
}

// Non-zero name-table words per plane column and per plane row.
void occupancy(const GenesisVdp* v, int plane) {
  uint32_t columns, rows;
  plane_cells(v->regs[16], &columns, &rows);
  const uint32_t base = plane_base(v, plane);
  uint16_t col_count[PLANE_CELLS_MAX] = {};
  const uint32_t dense_row = columns == 32 ? 24 : 30;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t row_at = base + 2 * columns * r;
    uint32_t count = 0;
    // Planes never cross the end of VRAM (8 KiB at most from a base of at
    // most $E000), so a row is read straight; 16 words a step.
    const uint8_t* p = v->vram + (row_at & 0xFFFF);
    for (uint32_t c = 0; c < columns; ++c) {
      const uint32_t nz = (p[2 * c] | p[2 * c + 1]) != 0;
      col_count[c] = uint16_t(col_count[c] + nz);
      count += nz;
    }
    st.row_art[plane][r] = count >= dense_row ? ART_DENSE : count ? ART_SOME : ART_EMPTY;
  }
  for (uint32_t c = 0; c < columns; ++c)
    st.col_art[plane][c] = col_count[c] > 20 ? ART_DENSE : col_count[c] ? ART_SOME : ART_EMPTY;
}

}  // namespace

void plane_cells(uint8_t reg16, uint32_t* columns, uint32_t* rows) {
  const uint32_t w = reg16 & 3, h = (reg16 >> 4) & 3;
  if (w == 3) {
    *columns = 128;
    *rows = 32;
  } else if (w == 1) {
    *columns = 64;
    *rows = h == 1 || h == 3 ? 64 : 32;
  } else {
    *columns = 32;
    *rows = h == 1 ? 64 : h == 3 ? 128 : 32;
  }
}

// ---- Dense-run extension --------------------------------------------------------------------

namespace {

// The ends of the dense run through ref (valid: art[ref] is dense).
struct Run {
  uint32_t l, r;
  bool valid;
};

// Plane tables have 32, 64 or 128 entries: positions wrap by a mask.
Run find_run(const uint8_t* art, uint32_t n, uint32_t ref) {
  const uint32_t m = n - 1;
  Run run = {ref, ref, art[ref] == ART_DENSE};
  if (!run.valid) return run;
  for (uint32_t i = 0; i < n && art[(run.l + m) & m] == ART_DENSE; ++i) run.l = (run.l + m) & m;
  for (uint32_t i = 0; i < n && art[(run.r + 1) & m] == ART_DENSE; ++i) run.r = (run.r + 1) & m;
  return run;
}

uint32_t remap_in_run(uint32_t pos, uint32_t n, const Run& run, uint32_t min) {
  const uint32_t m = n - 1;
  if (!run.valid) return pos;
  const uint32_t span = ((run.r - run.l) & m) + 1;
  if (span <= min || span >= n) return pos;
  st.extended_used = true;
  const uint32_t dl = (run.l - pos) & m, dr = (pos - run.r) & m;
  // The run's outer 4 cells repeat past each end; a tie goes to the left end.
  if (dr < dl) return (run.r - 3 + ((dr - 1) & 3)) & m;
  return (run.l + ((0 - dl) & 3)) & m;
}

}  // namespace

uint32_t remap(const uint8_t* art, uint32_t pos, uint32_t n, uint32_t ref, uint32_t min) {
  if (!st.occupancy_ready || art[pos] != ART_EMPTY || art[ref] != ART_DENSE) return pos;
  return remap_in_run(pos, n, find_run(art, n, ref), min);
}

// ---- Plane pixels --------------------------------------------------------------------------------

namespace {

// One plane on one line: what every position of the line shares, and the
// last cell met (its eight layer pixels decoded once).
struct PlaneRow {
  const GenesisVdp* v;
  int plane;
  uint32_t base, columns, rows;
  int64_t wmask, hmask;  // plane width and height in pixels - 1
  int32_t y;             // screen line (folded in mode 5)
  int32_t hscroll;
  int32_t vs0;           // the plane's own VSRAM word
  bool per_column;       // 2-cell vertical scroll
  bool mirror;           // mode 5, plane B
  bool pool;             // modes 1 and 2, plane B
  bool y_out;            // the line lies outside the picture
  uint32_t col_ref;      // the plane column under the picture's centre
  Run col_run;           // the dense run through it, once needed
  bool col_run_known;
  int32_t vs;            // the vertical scroll row, fine and cell row are for (-1: none)
  uint32_t fine, row;
  uint32_t key;          // the decoded cell: column x 2 + outside (~0: none)
  uint8_t cell[8];
  uint8_t pool8[8];      // the pool tile's row on this line
};

// The layer pixels of cell word w's tile row fine, left to right (as
// tile_pixel gives them, the row's four bytes read once).
void decode_cell(const GenesisVdp* v, uint32_t w, uint32_t fine, uint8_t* out) {
  const uint32_t at = (w & 0x7FF) * 32 + (w & 0x1000 ? 7 - fine : fine) * 4;
  const uint8_t pri = uint8_t((w >> 8) & 0x80), attr = uint8_t(pri | 0x40 | ((w >> 9) & 0x30));
  const bool hflip = w & 0x0800;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t byte = v->vram[(at + i) & 0xFFFF];
    const uint8_t left = byte >> 4, right = byte & 0x0F;
    out[hflip ? 7 - 2 * i : 2 * i] = left ? uint8_t(attr | left) : pri;
    out[hflip ? 6 - 2 * i : 2 * i + 1] = right ? uint8_t(attr | right) : pri;
  }
}

PlaneRow plane_row(const GenesisVdp* v, int plane, int32_t y) {
  PlaneRow p = {};
  p.v = v;
  p.plane = plane;
  p.base = plane_base(v, plane);
  plane_cells(v->regs[16], &p.columns, &p.rows);
  p.wmask = int64_t(p.columns) * 8 - 1;
  p.hmask = int64_t(p.rows) * 8 - 1;
  p.mirror = plane == 1 && st.margins == KD2_WIDE_MENU_FULL_PLANE;
  p.pool = plane == 1 && (st.margins == KD2_WIDE_MENU_PLAIN || st.margins == KD2_WIDE_MENU_BRIEFING);
  if (p.mirror) {
    y = int32_t(fmod64(y, 2 * NATIVE_H));
    if (y >= NATIVE_H) y = 2 * NATIVE_H - 1 - y;
  }
  p.y = y;
  p.y_out = y < 0 || y > NATIVE_H - 1;
  const int32_t line = y < 0 ? 0 : y > NATIVE_H - 1 ? NATIVE_H - 1 : y;
  const uint32_t table = (uint32_t(v->regs[13]) & 0x3F) * 0x400;
  uint32_t at = table;
  switch (v->regs[11] & 3) {
    case 0: break;
    case 2: at += uint32_t(line & ~7) * 4; break;
    default: at += uint32_t(line) * 4; break;
  }
  p.hscroll = int32_t(vram16(v, at + 2 * uint32_t(plane)) & 0x3FF);
  p.vs0 = int32_t(v->vsram[plane] & 0x3FF);
  p.per_column = v->regs[11] & 4;
  p.col_ref = uint32_t((160 - p.hscroll) & p.wmask) >> 3;
  p.vs = -1;
  p.key = ~0u;
  if (p.pool) decode_cell(v, st.pool_n ? st.pool[0] : 0, uint32_t(y & 7), p.pool8);
  return p;
}

// The VSRAM word of screen column x: the plane's own, or in 2-cell mode the
// 16-pixel column's (the picture's first column left of it, its last right
// of it).
inline int32_t vscroll(const PlaneRow& p, int64_t x) {
  if (!p.per_column) return p.vs0;
  const int64_t column = x < 0 ? 0 : x > NATIVE_W - 1 ? 19 : x / 16;
  return int32_t(p.v->vsram[uint32_t(2 * column) + uint32_t(p.plane)] & 0x3FF);
}

uint8_t plane_row_pixel(PlaneRow& p, int64_t x) {
  if (p.mirror) {
    if (x < 0 || x >= 2 * NATIVE_W) x = fmod64(x, 2 * NATIVE_W);
    if (x >= NATIVE_W) x = 2 * NATIVE_W - 1 - x;
  }
  const bool x_out = x < 0 || x > NATIVE_W - 1;
  if (p.pool && (x_out || p.y_out)) return p.pool8[x & 7];
  const int32_t vs = vscroll(p, x);
  if (vs != p.vs) {
    const int64_t ty = (int64_t(p.y) + vs) & p.hmask;
    p.vs = vs;
    p.fine = uint32_t(ty & 7);
    p.row = uint32_t(ty >> 3);
    const uint8_t* art = st.row_art[p.plane];
    if (p.y_out && st.occupancy_ready && art[p.row] == ART_EMPTY) {
      const uint32_t ref = uint32_t((int64_t(vs) + 112) & p.hmask) >> 3;
      p.row = remap_in_run(p.row, p.rows, find_run(art, p.rows, ref), 28);
    }
    p.key = ~0u;
  }
  const int64_t tx = (x - p.hscroll) & p.wmask;
  const uint32_t column = uint32_t(tx >> 3), key = column * 2 + (x_out ? 1 : 0);
  if (key != p.key) {
    // The pixel keeps its place within the cell the column is mapped to.
    uint32_t source = column;
    const uint8_t* art = st.col_art[p.plane];
    if (x_out && st.occupancy_ready && art[column] == ART_EMPTY) {
      if (!p.col_run_known) {
        p.col_run = find_run(art, p.columns, p.col_ref);
        p.col_run_known = true;
      }
      source = remap_in_run(column, p.columns, p.col_run, 40);
    }
    decode_cell(p.v, vram16(p.v, p.base + 2 * (source + p.columns * p.row)), p.fine, p.cell);
    p.key = key;
  }
  return p.cell[tx & 7];
}

// n pixels from screen x on: a pixel through plane_row_pixel at the start
// of each cell (or each pixel when mirrored), the rest of the cell from its
// decoded pixels, up to the picture's edges and 2-cell columns.
void plane_span(PlaneRow& p, int64_t x, int32_t n, uint8_t* out) {
  int32_t i = 0;
  while (i < n) {
    const int64_t xi = x + i;
    out[i] = plane_row_pixel(p, xi);
    if (p.mirror) {
      ++i;
      continue;
    }
    int64_t k = n - i;
    if (xi < 0) k = k < -xi ? k : -xi;
    else if (xi < NATIVE_W) k = std::min<int64_t>(k, (p.per_column ? (xi | 15) + 1 : NATIVE_W) - xi);
    const bool pooled = p.pool && (xi < 0 || xi >= NATIVE_W || p.y_out);
    const uint32_t sub = uint32_t(pooled ? xi & 7 : (xi - p.hscroll) & 7);
    const uint8_t* src = pooled ? p.pool8 : p.cell;
    const int64_t run = std::min<int64_t>(k, 8 - sub);
    for (int64_t j = 1; j < run; ++j) out[i + j] = src[sub + uint32_t(j)];
    i += int32_t(run);
  }
}
}  // namespace
}  // namespace kd2wm

using kd2wm::st;

// ---- The edge pool and the entry points ------------------------------------------------------------

void kd2_wide_menu_set_sprite_gate(int on) { st.sprite_gate = on != 0; }

void kd2_wide_menu_frame(const GenesisVdp* machine) {
  st.occupancy_ready = false;
  st.extended_used = false;
  if (!machine) return;
  kd2wm::track_sprites(machine);
  kd2wm::occupancy(machine, 0);
  kd2wm::occupancy(machine, 1);
  kd2wm::plane_cells(machine->regs[16], &st.art_columns, &st.art_rows);
  st.occupancy_ready = true;
}

uint32_t kd2_wide_menu_occupancy(int plane, char* text, uint32_t* columns, uint32_t* rows) {
  if (!text || !columns || !rows || plane < 0 || plane > 1) return 0;
  text[0] = 0;
  *columns = *rows = 0;
  if (!st.occupancy_ready) return 0;
  constexpr char kMarks[3] = {'.', '+', '#'};
  const uint32_t n = st.art_columns < kd2wm::PLANE_CELLS_MAX ? st.art_columns : uint32_t(kd2wm::PLANE_CELLS_MAX);
  for (uint32_t c = 0; c < n; ++c) text[c] = kMarks[st.col_art[plane][c] % 3];
  text[n] = 0;
  *columns = st.art_columns;
  *rows = st.art_rows;
  return n;
}

void kd2_wide_menu_margins(const GenesisVdp* machine, uint32_t mode) {
  st.margins = mode;
  st.pool_n = 0;
  if (!machine || (mode != KD2_WIDE_MENU_PLAIN && mode != KD2_WIDE_MENU_BRIEFING)) return;
  uint32_t columns, rows;
  kd2wm::plane_cells(machine->regs[16], &columns, &rows);
  const uint32_t base = kd2wm::plane_base(machine, 1);
  uint32_t n = 0;
  for (int32_t c : kd2wm::cols)
    for (uint32_t r = 0; r < 28; ++r) st.pool[n++] = kd2wm::vram16(machine, base + 2 * uint32_t(c) + r * columns * 2);
  // The most frequent word; the first met wins a tie.
  uint32_t best = 0, best_count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t count = 0;
    for (uint32_t j = 0; j < n; ++j) count += st.pool[j] == st.pool[i];
    if (count > best_count) {
      best = i;
      best_count = count;
    }
  }
  st.pool[0] = st.pool[best];
  st.pool_n = 1;
}

uint8_t kd2_wide_menu_plane_pixel(const GenesisVdp* machine, int plane, int32_t x, int32_t y) {
  if (!machine) return 0;
  kd2wm::PlaneRow p = kd2wm::plane_row(machine, plane ? 1 : 0, y);
  return kd2wm::plane_row_pixel(p, x);
}

uint32_t kd2_wide_menu_blend(uint32_t a, uint32_t b, uint32_t weight) {
  if (weight > 3375) weight = 3375;
  uint32_t out = a & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((weight * ca + (3375 - weight) * cb + 1687) / 3375) << shift;
  }
  return out;
}

int kd2_wide_menu_extended(void) { return st.extended_used ? 1 : 0; }

// ---- The row ------------------------------------------------------------------------------------------

namespace kd2wm {
namespace {

// The layer buffers of one row, by row position.
struct Layers {
  uint8_t a[ROW_MAX], b[ROW_MAX];
  uint8_t colour[ROW_MAX];    // sprite colour index (palette x 16 + value)
  uint8_t present[ROW_MAX];   // 1 where a sprite took the position
  uint8_t priority[ROW_MAX];  // that sprite's priority
};

// The title logo chain: a start sprite and the followers seen after it.
struct Chain {
  bool active;
  uint32_t start;
  int32_t y, x;
  uint8_t moved;
  int32_t spawn;
  uint32_t k, limit;
};

// A sprite right of the picture that appeared at spawn enters from the
// canvas's right edge (canvas_right = width - x offset, in screen x).
int32_t spread(int32_t x, int32_t spawn, int32_t canvas_right) {
  if (x < NATIVE_W + 1 || spawn < NATIVE_W + 1 || spawn >= canvas_right) return x;
  return NATIVE_W + (x - NATIVE_W) * (canvas_right - NATIVE_W) / (spawn - NATIVE_W);
}

// The positions [begin, end) of a row that a row writes.
struct Spans {
  int32_t begin[2], end[2];
  int n;
};

void draw_sprite(const GenesisVdp* v, const Sprite& sp, int32_t x, int32_t line, int32_t width, int32_t x_offset,
                 bool whole_width, Layers& l) {
  const int32_t w_cells = int32_t((sp.size >> 2) & 3) + 1, h_cells = int32_t(sp.size & 3) + 1;
  int32_t r = line - sp.y;
  if (sp.attr & 0x1000) r = h_cells * 8 - 1 - r;
  const bool hflip = sp.attr & 0x0800;
  const uint32_t first = sp.attr & 0x7FF, palette = (sp.attr >> 13) & 3, pri = sp.attr >> 15;
  for (int32_t c = 0; c < w_cells * 8; ++c) {
    const int32_t sx = x + c, pos = sx + x_offset;
    if (pos < 0 || pos >= width) continue;
    if (!whole_width && sx >= 0 && sx < NATIVE_W) continue;
    if (l.present[pos]) continue;
    const int32_t sc = hflip ? w_cells * 8 - 1 - c : c;
    const uint32_t tile = (first + uint32_t(r >> 3) + uint32_t(h_cells) * uint32_t(sc >> 3)) & 0x7FF;
    const uint8_t byte = v->vram[(tile * 32 + uint32_t(r & 7) * 4 + uint32_t(sc & 7) / 2) & 0xFFFF];
    const uint32_t value = sc & 1 ? byte & 0x0F : byte >> 4;
    if (!value) continue;
    l.present[pos] = 1;
    l.colour[pos] = uint8_t(palette * 16 + value);
    l.priority[pos] = uint8_t(pri);
  }
}

void draw_sprites(const GenesisVdp* v, int32_t line, int32_t width, int32_t x_offset, bool margins_only, Layers& l) {
  Sprite list[SPRITES];
  const uint32_t n = walk(v, list);
  const uint32_t mode = st.margins;
  // Over the picture too in the full-plane menu's bands, where the row
  // writes it.
  const bool whole_width = mode == KD2_WIDE_MENU_FULL_PLANE && (line < 0 || line > NATIVE_H - 1) && !margins_only;
  const int32_t canvas_right = width - x_offset;
  Chain chain = {};
  for (uint32_t k = 0; k < n; ++k) {
    const Sprite& sp = list[k];
    int32_t x = sp.x;
    uint8_t moved = st.moved_recent[sp.index];
    const bool four = sp.size == 0xF;
    if (st.sprite_gate) {
      const bool logo_kind = four && (sp.attr & 0xE000) == 0x2000;
      const uint32_t tile = sp.attr & 0x7FF;
      const int32_t spawn = st.right_spawn[sp.index];
      if (chain.active && logo_kind && sp.y == chain.y && chain.k < chain.limit &&
          tile == chain.start + 16 * (chain.k + 1)) {
        ++chain.k;
        if (chain.x > 255) {
          // Placed beside the start, and moved by as much as the start.
          x = chain.x + 32 * int32_t(chain.k) + spread(chain.x, chain.spawn, canvas_right) - chain.x;
          moved = chain.moved;
        } else {
          x = spread(x, spawn, canvas_right);
        }
      } else {
        chain.active = false;
        if (logo_kind && (tile & 0x7DF) == 0x780)
          chain = {true, tile, sp.y, sp.x, moved, spawn, 0, tile == 0x780 ? 1u : 2u};
        x = spread(x, spawn, canvas_right);
      }
    }
    const int32_t h = (int32_t(sp.size & 3) + 1) * 8;
    if (line < sp.y || line >= sp.y + h || x < -127) continue;
    if (st.sprite_gate && (moved == 0 || (four && title_tile(sp.attr)))) continue;
    if (mode == KD2_WIDE_MENU_BRIEFING && st.moved_x_recent[sp.index] == 0 && (x == 319 || x == 320 || x == -32))
      continue;
    draw_sprite(v, sp, x, line, width, x_offset, whole_width, l);
  }
}

// Plane layers at the written positions.
void draw_planes(const GenesisVdp* v, int32_t line, int32_t x_offset, const Spans& spans, Layers& l) {
  const uint32_t mode = st.margins;
  if (mode == KD2_WIDE_MENU_DIALOGUE) return;
  PlaneRow b = plane_row(v, 1, line);
  for (int s = 0; s < spans.n; ++s)
    plane_span(b, spans.begin[s] - x_offset, spans.end[s] - spans.begin[s], l.b + spans.begin[s]);
  if (mode != KD2_WIDE_MENU_NORMAL) return;
  // Plane A where the window covers neither axis (a register of 0: no window
  // on that axis); the window plane itself is not drawn.
  const uint8_t r17 = v->regs[17], r18 = v->regs[18];
  const int32_t split_y = (r18 & 0x1F) * 8, split_x = (r17 & 0x1F) * 16;
  if (r18 && ((r18 & 0x80) ? line >= split_y : line < split_y)) return;
  PlaneRow a = plane_row(v, 0, line);
  for (int s = 0; s < spans.n; ++s) {
    // The part of the span the window leaves: screen x below or from split_x.
    int32_t begin = spans.begin[s] - x_offset, end = spans.end[s] - x_offset;
    if (r17 && (r17 & 0x80)) end = std::min(end, split_x);
    if (r17 && !(r17 & 0x80)) begin = std::max(begin, split_x);
    if (begin < end) plane_span(a, begin, end - begin, l.a + begin + x_offset);
  }
}

// Priority, then opacity, then the backdrop; under shadow/highlight a
// position is shadowed unless a plane's tile has priority there or the
// sprite there has priority or colour 14.
void compose(const GenesisVdp* v, const Spans& spans, const Layers& l, uint32_t* row) {
  const uint32_t backdrop = v->regs[7] & 0x3F;
  const bool sh = v->regs[12] & 8;
  const uint32_t* normal = genesis_dac_colors[GENESIS_DAC_NORMAL];
  const uint32_t* shadow = genesis_dac_colors[GENESIS_DAC_SHADOW];
  for (int s = 0; s < spans.n; ++s)
    for (int32_t p = spans.begin[s]; p < spans.end[s]; ++p) {
      const uint8_t a = l.a[p], b = l.b[p];
      const bool spr = l.present[p], spr_hi = l.priority[p];
      const bool a_op = a & 0x40, b_op = b & 0x40, a_hi = a_op && (a & 0x80), b_hi = b_op && (b & 0x80);
      uint32_t index;
      if (spr && spr_hi) index = l.colour[p];
      else if (a_hi) index = a & 0x3F;
      else if (b_hi) index = b & 0x3F;
      else if (spr) index = l.colour[p];
      else if (a_op) index = a & 0x3F;
      else if (b_op) index = b & 0x3F;
      else index = backdrop;
      const bool dark = sh && !((a | b) & 0x80) && !(spr && (spr_hi || (l.colour[p] & 0x0F) == 14));
      row[p] = (dark ? shadow : normal)[genesis_dac_index(v->cram[index])];
    }
}

}  // namespace
}  // namespace kd2wm

int kd2_wide_menu_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset,
                      int margins_only) {
  using namespace kd2wm;
  if (!machine || !row || width <= NATIVE_W || width > int32_t(ROW_MAX) || x_offset < 0 ||
      x_offset + NATIVE_W - 1 >= width || !(machine->regs[12] & 1))
    return 0;
  Spans spans;
  if (margins_only) {
    spans = {{0, x_offset + NATIVE_W}, {x_offset, width}, 2};
  } else {
    spans = {{0, 0}, {width, 0}, 1};
  }
  if (!(machine->regs[1] & 0x40)) {
    for (int s = 0; s < spans.n; ++s)
      for (int32_t p = spans.begin[s]; p < spans.end[s]; ++p) row[p] = OPAQUE_BLACK;
    return 1;
  }
  // Sprites draw only where the row writes: only those positions are cleared
  // (a sprite's colour and priority are read only where it is present).
  Layers l;
  for (int s = 0; s < spans.n; ++s) {
    const size_t at = size_t(spans.begin[s]), n = size_t(spans.end[s] - spans.begin[s]);
    memset(l.a + at, 0, n);
    memset(l.b + at, 0, n);
    memset(l.present + at, 0, n);
  }
  draw_planes(machine, line, x_offset, spans, l);
  const uint32_t mode = st.margins;
  if (mode == KD2_WIDE_MENU_NORMAL || mode == KD2_WIDE_MENU_BRIEFING || mode == KD2_WIDE_MENU_DIALOGUE ||
      mode == KD2_WIDE_MENU_FULL_PLANE)
    draw_sprites(machine, line, width, x_offset, margins_only != 0, l);
  compose(machine, spans, l, row);
  return 1;
}

// ---- Tests for the producer ---------------------------------------------------------------------------------

int kd2_wide_menu_parked_title_logo(const GenesisVdp* machine) {
  if (!machine) return 0;
  auto parked = [machine](uint32_t index, uint32_t attr) {
    const uint32_t at = kd2wm::sprite_base(machine) + 8 * index;
    const uint32_t x = kd2wm::vram16(machine, at + 6);
    return kd2wm::vram16(machine, at + 4) == attr && (x & 0xFF) == 60 && !(x & 0x100);
  };
  return parked(20, 0x24B5) && parked(24, 0x26D8) ? 1 : 0;
}

int kd2_wide_menu_title_logo_sprite(const GenesisVdp* machine, uint32_t index) {
  if (!machine || index < 20 || index > 27) return 0;
  const kd2wm::Sprite sp = kd2wm::sprite_at(machine, index);
  return sp.size == 0xF && kd2wm::title_tile(sp.attr) ? 1 : 0;
}
