// VDP scanline renderer: row geometry, plane and window fetch, priority merge
// with shadow/highlight, widescreen columns and bars, row capture and
// composition, and the host extension hooks.
//
// Sections: host hooks / widescreen settings and geometry / priority table /
// plane fetch / composition / rows.
//
// The plane fetch and the composition work on byte lanes: a tile row's four
// pattern bytes become eight layer bytes in one 64-bit value by shifts and
// masks, and the merge evaluates eight positions per step with lane masks, or
// sixteen in one SSE2 register where the host has it (positions without a
// sprite pixel skip the sprite buffers). Both rely on a little-endian host
// (lane 0 = lowest byte = leftmost pixel).
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_hd_internal.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"

static_assert(std::endian::native == std::endian::little, "byte-lane code assumes little-endian");

// ---- host hooks ------------------------------------------------------------------

namespace {

struct SpriteBank {
  const uint8_t* data;
  uint32_t bytes;
  const uint8_t* lines;
};

uint32_t s_host_palette[GVDP_HOST_COLORS];
bool s_host_palette_on;
uint8_t s_ext_tiles[2048];
bool s_ext_on;
uint16_t s_ext_top[48];
uint16_t s_ext_bottom[48];
int s_ext_split = 0x100000;
SpriteBank s_banks[2];
GvdpHostSpriteFn s_host_sprites;
void* s_host_sprites_user;

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

}  // namespace

int gvdp_set_host_palette(const uint32_t* colours, int count) {
  if (count > GVDP_HOST_COLORS) return 0;
  for (int i = 0; i < GVDP_HOST_COLORS; ++i)
    s_host_palette[i] = (colours && i < count) ? colours[i] : kOpaqueBlack;
  s_host_palette_on = count > 0 && colours != nullptr;
  return 1;
}

const uint32_t* gvdp_host_palette(void) { return s_host_palette_on ? s_host_palette : nullptr; }

void gvdp_set_ext_tiles(const uint8_t* table) {
  if (table) std::memcpy(s_ext_tiles, table, sizeof s_ext_tiles);
  s_ext_on = table != nullptr;
}

int gvdp_ext_active(void) { return s_ext_on ? 1 : 0; }
const uint8_t* gvdp_ext_tiles(void) { return s_ext_on ? s_ext_tiles : nullptr; }

int gvdp_ext_line(int pattern) {
  if (!s_ext_on) return 0;
  int v = s_ext_tiles[pattern & 0x7FF];
  return v > 3 ? 0 : v;
}

void gvdp_set_ext_colors(const uint16_t* top, const uint16_t* bottom, int split) {
  if (top) std::memcpy(s_ext_top, top, sizeof s_ext_top);
  else std::memset(s_ext_top, 0, sizeof s_ext_top);
  if (bottom) std::memcpy(s_ext_bottom, bottom, sizeof s_ext_bottom);
  else std::memcpy(s_ext_bottom, s_ext_top, sizeof s_ext_bottom);
  s_ext_split = split;
}

uint16_t gvdp_ext_color(int row, int line, int colour) {
  if (line < 1 || line > 3 || colour < 0 || colour > 15) return 0;
  const uint16_t* set = row < s_ext_split ? s_ext_top : s_ext_bottom;
  return set[(line - 1) * 16 + colour];
}

int gvdp_set_sprite_patterns_bank(int bank, const uint8_t* data, uint32_t bytes,
                                  const uint8_t* lines) {
  if (bank != 0 && bank != 1) return 0;
  if (!data) {
    s_banks[bank] = SpriteBank{nullptr, 0, nullptr};
    return 1;
  }
  if (bytes < 1 || bytes > 65536 || bytes % 32 != 0) return 0;
  s_banks[bank] = SpriteBank{data, bytes, lines};
  return 1;
}

int gvdp_set_sprite_patterns(const uint8_t* data, uint32_t bytes, const uint8_t* lines) {
  return gvdp_set_sprite_patterns_bank(0, data, bytes, lines);
}

const uint8_t* gvdp_sprite_patterns(uint8_t b2, uint32_t* bytes) {
  const SpriteBank& bank = s_banks[(b2 >> 6) & 1];
  if ((b2 & 0x80) && bank.data) {
    if (bytes) *bytes = bank.bytes;
    return bank.data;
  }
  if (bytes) *bytes = 0;
  return nullptr;
}

static int bank_line_raw(const SpriteBank& bank, int pattern) {
  if (!bank.lines || pattern < 0 || (uint32_t)pattern * 32 >= bank.bytes) return 0;
  return bank.lines[pattern];
}

int gvdp_sprite_pattern_line(uint8_t b2, int pattern) {
  const SpriteBank& bank = s_banks[(b2 >> 6) & 1];
  if ((b2 & 0x80) && bank.data) {
    int v = bank_line_raw(bank, pattern);
    return v > 3 ? 0 : v;
  }
  return gvdp_ext_line(pattern);
}

int gvdp_sprite_palette_line(uint8_t b2, int pattern, int nonzero_palette) {
  const SpriteBank& bank = s_banks[(b2 >> 6) & 1];
  int raw;
  if ((b2 & 0xA0) && bank.data) raw = bank_line_raw(bank, pattern);
  else raw = s_ext_on ? s_ext_tiles[pattern & 0x7FF] : 0;
  int line = raw & 0x7F;
  if (line < 1 || line > 3) return 0;
  // A line on a sprite with its own palette needs the explicit override bit.
  if (nonzero_palette && !(raw & 0x80)) return 0;
  return line;
}

void gvdp_set_host_sprites(GvdpHostSpriteFn callback, void* user) {
  s_host_sprites = callback;
  s_host_sprites_user = user;
  if (!callback) gvdp_set_host_palette(nullptr, 0);
}

int gvdp_host_hooks_set(void) {
  return (s_host_palette_on || s_ext_on || s_banks[0].data || s_banks[1].data ||
          s_host_sprites)
             ? 1
             : 0;
}

// ---- widescreen settings and geometry ------------------------------------------------

static int s_ws_extra;
static int s_ws_canvas_w;
static int s_ws_bar_black;
static int s_ws_bgdiag;

void gvdp_set_ws_extra(int columns) { s_ws_extra = columns; }

void gvdp_set_ws_canvas(int width) {
  s_ws_canvas_w = width < 0 ? 0 : width > GVDP_ROW_MAX ? GVDP_ROW_MAX : width;
}

int gvdp_set_ws_bar_black(int flag) {
  s_ws_bar_black = flag ? 1 : 0;
  return s_ws_bar_black;
}

void gvdp_set_bgdiag(int flag) { s_ws_bgdiag = flag; }

const char* gvdp_plane_implementation(void) { return "BATCHED"; }

void gvdp_row_geometry(const GenesisVdp* vdp, GvdpRowGeometry* g) {
  bool h40 = vdp->regs[12] & 1;
  g->screen = h40 ? 320 : 256;
  int max_extra = h40 ? 96 : 128;
  g->extra = s_ws_extra < 0 ? 0 : s_ws_extra > max_extra ? max_extra : s_ws_extra;
  g->active = g->screen + 2 * g->extra;
  g->width = g->active > s_ws_canvas_w ? g->active : s_ws_canvas_w;
  if (g->width > GVDP_ROW_MAX) g->width = GVDP_ROW_MAX;
  g->left_bar = (g->width - g->active) / 2;
  g->origin = g->left_bar + g->extra;
  g->backdrop = vdp->regs[7] & 0x3F;
  g->bar_color = s_ws_bar_black ? (uint8_t)GVDP_INDEX_BLACK : g->backdrop;
}

int gvdp_active_width(const GenesisVdp* vdp) {
  GvdpRowGeometry g;
  gvdp_row_geometry(vdp, &g);
  return g.width;
}

// ---- priority table -------------------------------------------------------------------

// sprite high > A high > B high > sprite low > A low > B low > backdrop; only
// opaque pixels count.
const uint8_t s_layer_select[64] = {
    0, 2, 0, 6, 1, 2, 1, 6, 0, 2, 0, 6, 5, 5, 5, 6,  //
    3, 3, 3, 6, 3, 3, 3, 6, 3, 3, 3, 6, 5, 5, 5, 6,  //
    0, 2, 0, 6, 1, 2, 1, 6, 0, 2, 0, 6, 5, 5, 5, 6,  //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
};

// ---- plane fetch ----------------------------------------------------------------------

namespace {

struct PlaneSource {
  const uint8_t* vram;
  uint32_t base;        // name table base
  uint32_t width_mask;  // plane width in pixels - 1
  uint32_t wc;          // name table width in cells
  uint32_t y_mask;      // plane height in pixels - 1
  int th_shift;         // log2 of the tile height
  uint32_t pattern_bytes;
  int layer;            // HD layer: 0 plane A / window, 1 plane B
  bool hd;
  bool host;            // host colour lines active
};

// The pattern row bytes (as stored) of the tile row a name entry selects.
// fine is the row within the tile, th_mask the tile height - 1.
inline uint32_t tile_row_bytes(const uint8_t* vram, uint32_t entry, uint32_t fine, uint32_t th_mask,
                               uint32_t pattern_bytes) {
  uint32_t prow = fine ^ (th_mask & (0u - ((entry >> 12) & 1)));
  // A multiple of 4: the 16-bit wrap never splits the row.
  uint32_t bytes;
  std::memcpy(&bytes, vram + (((entry & 0x7FF) * pattern_bytes + prow * 4) & 0xFFFF), 4);
  return bytes;
}

// The eight layer bytes of those pattern row bytes under the entry, computed
// on lanes without a branch on its flip, palette or priority bits (they vary
// from tile to tile).
inline uint64_t row_lanes(uint32_t bytes, uint32_t entry) {
  uint64_t c = gvdp_pattern_lanes(bytes);
  if (entry & 0x0800) c = gvdp_reverse_lanes(c);
  uint64_t opaque = ((c + 0x7F7F7F7F7F7F7F7Full) >> 7) & GVDP_LANES_1;
  uint64_t v = c | opaque * (GVDP_LAYER_OPAQUE | ((entry >> 9) & 0x30));
  return v | (GVDP_LANES_HI & (0 - (uint64_t)(entry >> 15)));
}

// The eight layer bytes of the tile row a name entry selects.
inline uint64_t tile_lanes(const uint8_t* vram, uint32_t entry, uint32_t fine, uint32_t th_mask,
                           uint32_t pattern_bytes) {
  return row_lanes(tile_row_bytes(vram, entry, fine, th_mask, pattern_bytes), entry);
}

// fetch_plane_span without host colour lines or the HD recorder, the usual
// case: the first tile is shifted to the span's start, the rest are whole.
void fetch_plane_plain(const PlaneSource& s, int px, int py, int n, uint8_t* out) {
  // Locals: the byte stores below may alias anything, s included.
  const uint8_t* vram = s.vram;
  const uint32_t width_mask = s.width_mask, pattern_bytes = s.pattern_bytes;
  uint32_t y = (uint32_t)py & s.y_mask;
  uint32_t th_mask = (1u << s.th_shift) - 1;
  uint32_t row_addr = (s.base + (y >> s.th_shift) * s.wc * 2) & 0xFFFF;
  uint32_t fine = y & th_mask;
  uint32_t x = (uint32_t)px & width_mask;
  const uint32_t wc = s.wc;
  // A name entry as stored (byte-swapped on this host); name table bases are
  // even, so an entry's two bytes never wrap apart.
  auto entry_addr = [row_addr](uint32_t at) { return (row_addr + (at >> 3) * 2) & 0xFFFF; };
  auto swap16 = [](uint16_t raw) { return (uint32_t)(uint16_t)(raw << 8 | raw >> 8); };
  uint16_t raw;
  std::memcpy(&raw, vram + entry_addr(x), 2);
  uint64_t tile = tile_lanes(vram, swap16(raw), fine, th_mask, pattern_bytes);
  int first = (int)(x & 7);
  uint64_t v = tile >> (8 * first);
  std::memcpy(out, &v, 8);
  int done = 8 - first;
  out += done;
  n -= done;
  x = (x + (uint32_t)done) & width_mask;
  while (n > 0) {
    uint32_t at = entry_addr(x);
    uint16_t next;
    std::memcpy(&next, vram + at, 2);
    if (next != raw) {
      raw = next;
      tile = tile_lanes(vram, swap16(raw), fine, th_mask, pattern_bytes);
      std::memcpy(out, &tile, 8);
      out += 8;
      n -= 8;
      x = (x + 8) & width_mask;
      continue;
    }
    if (n >= 32 && (x >> 3) + 4 <= wc && at + 8 <= 0x10000) {
      // Inside a run of the same entry (empty areas, fills): while the next
      // four entries repeat it, four at a time, up to the span's end, the
      // table row's end or the top of VRAM; one tile value is stored for all.
      const uint64_t four_raw = raw * 0x0001000100010001ull;
      uint64_t four;
      std::memcpy(&four, vram + at, 8);
      if (four == four_raw) {
        int limit = n / 8;
        const int left = (int)(wc - (x >> 3)), top = (int)((0x10000 - at) / 2);
        if (limit > left) limit = left;
        if (limit > top) limit = top;
        int tiles = 4;
        for (; tiles + 4 <= limit; tiles += 4) {
          std::memcpy(&four, vram + at + 2 * tiles, 8);
          if (four != four_raw) break;
        }
        for (int t = 0; t < tiles; ++t) std::memcpy(out + 8 * t, &tile, 8);
        out += 8 * tiles;
        n -= 8 * tiles;
        x = (x + 8 * (uint32_t)tiles) & width_mask;
        continue;
      }
    }
    std::memcpy(out, &tile, 8);
    out += 8;
    n -= 8;
    x = (x + 8) & width_mask;
  }
}

// fetch_plane_span while the HD recorder records a row without host colour
// lines: as fetch_plane_plain (without its repeated-entry shortcut), each
// tile row also staged as a span, inline while its pattern row is one the
// frame has interned already.
void fetch_plane_hd(const PlaneSource& s, int px, int py, int n, uint8_t* dst, int pos) {
  const uint8_t* vram = s.vram;
  const uint32_t width_mask = s.width_mask, pattern_bytes = s.pattern_bytes;
  const int layer = s.layer;
  uint32_t y = (uint32_t)py & s.y_mask;
  uint32_t th_mask = (1u << s.th_shift) - 1;
  uint32_t row_addr = (s.base + (y >> s.th_shift) * s.wc * 2) & 0xFFFF;
  uint32_t fine = y & th_mask;
  uint32_t x = (uint32_t)px & width_mask;
  while (n > 0) {
    // Name table bases are even: an entry's two bytes never wrap apart.
    uint16_t raw;
    std::memcpy(&raw, vram + ((row_addr + (x >> 3) * 2) & 0xFFFF), 2);
    const uint32_t entry = (uint32_t)(uint16_t)(raw << 8 | raw >> 8);
    const uint32_t bytes = tile_row_bytes(vram, entry, fine, th_mask, pattern_bytes);
    const int first = (int)(x & 7);
    const int count = 8 - first < n ? 8 - first : n;
    const uint64_t v = row_lanes(bytes, entry) >> (8 * first);
    std::memcpy(dst + pos, &v, 8);
    // A tile row from its first pixel never continues the last span; one
    // that starts inside (the call's first) may, which gvdp_hd_emit sees to.
    const uint32_t value = gvdp_be32(reinterpret_cast<const uint8_t*>(&bytes));
    const uint32_t shape = (uint32_t)count | (entry & 0x0800) << 5;
    const uint32_t attrs = ((entry >> 9) & 0x30) | ((entry >> 7) & 0x100) | 0xFF0000;
    if (first != 0 || !hd_stage_known((uint32_t)layer, (uint32_t)pos, value, shape, attrs))
      gvdp_hd_emit(layer, pos, count, value, first, (entry >> 11) & 1, (int)((entry >> 13) & 3) * 16,
                   (int)(entry >> 15), 0xFF);
    pos += count;
    n -= count;
    x = (x + (uint32_t)count) & width_mask;
  }
}

// n pixels of one plane from plane coordinates (px, py) into dst[pos ..],
// a tile row at a time. Each tile stores a full 8-byte lane value; the bytes
// past the span are overwritten by the next span (spans go left to right) or
// land in the buffer's slack.
void fetch_plane_span(const PlaneSource& s, int px, int py, int n, uint8_t* dst, int pos,
                      uint8_t* host_dst) {
  if (!s.host) {
    if (s.hd)
      fetch_plane_hd(s, px, py, n, dst, pos);
    else
      fetch_plane_plain(s, px, py, n, dst + pos);
    return;
  }
  uint32_t y = (uint32_t)py & s.y_mask;
  uint32_t th = 1u << s.th_shift;
  uint32_t row_addr = (s.base + (y >> s.th_shift) * s.wc * 2) & 0xFFFF;
  uint32_t fine = y & (th - 1);
  uint32_t x = (uint32_t)px & s.width_mask;
  while (n > 0) {
    uint32_t entry_addr = (row_addr + (x >> 3) * 2) & 0xFFFF;
    uint32_t entry = (uint32_t)s.vram[entry_addr] << 8 | s.vram[(entry_addr + 1) & 0xFFFF];
    bool priority = entry & 0x8000;
    uint32_t palette = (entry >> 13) & 3;
    bool vflip = entry & 0x1000;
    bool hflip = entry & 0x0800;
    uint32_t pattern = entry & 0x7FF;
    uint32_t prow = vflip ? th - 1 - fine : fine;
    const uint8_t* pat = s.vram + ((pattern * s.pattern_bytes + prow * 4) & 0xFFFF);
    int first = (int)(x & 7);
    int count = 8 - first < n ? 8 - first : n;
    uint64_t v = tile_lanes(s.vram, entry, fine, th - 1, s.pattern_bytes) >> (8 * first);
    std::memcpy(dst + pos, &v, 8);
    int line = 0;
    if (s.host && palette == 0) line = gvdp_ext_line((int)pattern);
    if (s.host) {
      for (int i = 0; i < count; ++i) {
        uint8_t c = dst[pos + i] & 0x0F;
        host_dst[pos + i] = (line && c) ? (uint8_t)(GVDP_INDEX_HOST + 16 * (line - 1) + c) : 0;
      }
    }
    if (s.hd) {
      int base = line ? 177 + 16 * line : (int)palette * 16;
      gvdp_hd_emit(s.layer, pos, count, gvdp_be32(pat), first, hflip, base, priority, 0xFF);
    }
    pos += count;
    n -= count;
    x = (x + (uint32_t)count) & s.width_mask;
  }
}

inline uint32_t cells_of(uint32_t code) { return code == 1 ? 64 : code == 3 ? 128 : 32; }

inline uint32_t vram_word(const uint8_t* vram, uint32_t addr) {
  addr &= 0xFFFF;
  return (uint32_t)vram[addr] << 8 | vram[(addr + 1) & 0xFFFF];
}

// Everything a row's fetch reads of the registers.
struct RowParams {
  int line;                // ls: row / 2 in interlace mode 2
  int hscroll_a, hscroll_b;
  uint32_t vmask;
  bool per_column;
  bool window_row;         // the whole screen part is window
  int window_edge;         // horizontal edge in pixels
  bool window_right;
  PlaneSource a, b, w;
};

void row_params(const GenesisVdp* vdp, int row, RowParams* p) {
  const uint8_t* r = vdp->regs;
  bool h40 = r[12] & 1;
  bool interlace2 = (r[12] & 6) == 6;
  p->line = interlace2 ? row / 2 : row;
  uint32_t table = (uint32_t)r[13] * 1024 & 0xFFFF;
  uint32_t entry;
  switch (r[11] & 3) {
    case 0: entry = table; break;
    case 2: entry = table + (uint32_t)(p->line & ~7) * 4; break;
    default: entry = table + (uint32_t)p->line * 4; break;
  }
  p->hscroll_a = (int)(vram_word(vdp->vram, entry) & 0x3FF);
  // The plane-B diagnostic keeps plane B at the frame's first scroll value.
  p->hscroll_b = (int)(vram_word(vdp->vram, s_ws_bgdiag ? table + 2 : entry + 2) & 0x3FF);
  p->vmask = interlace2 ? 0x7FF : 0x3FF;
  p->per_column = r[11] & 4;
  p->window_row = (p->line < (r[18] & 0x1F) * 8) != ((r[18] & 0x80) != 0);
  p->window_edge = (r[17] & 0x1F) * 16;
  p->window_right = r[17] & 0x80;

  uint32_t wc = cells_of(r[16] & 3);
  uint32_t hc = cells_of((r[16] >> 4) & 3);
  int th_shift = interlace2 ? 4 : 3;
  uint32_t y_mask = (hc << th_shift) - 1;
  // hd is set by the row's drawing, once the recorder has opened the row.
  bool host = s_ext_on;
  PlaneSource base{vdp->vram, 0, wc * 8 - 1, wc, y_mask, th_shift,
                   interlace2 ? 64u : 32u, 0, false, host};
  p->a = base;
  p->a.base = ((uint32_t)r[2] << 10) & 0xE000;
  p->b = base;
  p->b.base = ((uint32_t)r[4] << 13) & 0xFFFF;
  p->b.layer = 1;
  p->w = base;
  uint32_t wbase = ((uint32_t)r[3] << 10) & 0xFFFF;
  if (h40) wbase &= ~0x400u;
  p->w.base = wbase;
  p->w.wc = h40 ? 64 : 32;
  p->w.width_mask = p->w.wc * 8 - 1;
}

inline bool chunk_is_window(const RowParams& p, int x) {
  if (p.window_row) return true;
  return p.window_right ? x >= p.window_edge : x < p.window_edge;
}

// Fetches the row's plane A / window and plane B layers (and host indices).
void fetch_layers(const GenesisVdp* vdp, int row, const GvdpRowGeometry& g, const RowParams& p,
                  uint8_t* a, uint8_t* b, uint8_t* a_host, uint8_t* b_host) {
  const uint16_t* vs = vdp->vsram;
  const int origin = g.origin;
  const int screen = g.screen;
  const int extra = g.extra;
  const int ha = p.hscroll_a, hb = p.hscroll_b;

  if (extra > 0) {
    int va = (int)(vs[0] & p.vmask), vb = (int)(vs[1] & p.vmask);
    fetch_plane_span(p.a, -extra - ha, row + va, extra, a, origin - extra, a_host);
    fetch_plane_span(p.b, -extra - hb, row + vb, extra, b, origin - extra, b_host);
  }

  // The screen in 16-pixel columns; neighbouring columns with the same source
  // and vertical scroll are fetched as one span.
  const int columns = screen / 16;
  int x = 0;
  while (x < screen) {
    int c = x / 16;
    bool win = chunk_is_window(p, x);
    int va = (int)(vs[p.per_column ? 2 * c : 0] & p.vmask);
    int vb = (int)(vs[p.per_column ? 2 * c + 1 : 1] & p.vmask);
    int end = x + 16;
    if (!p.per_column) {
      // Up to where the source changes: only at the window's edge (a
      // multiple of 16, like x), and never back.
      bool before_edge = x < p.window_edge;
      end = (!p.window_row && before_edge && p.window_edge < screen) ? p.window_edge : screen;
    }
    int n = end - x;
    if (win) fetch_plane_span(p.w, x, row, n, a, origin + x, a_host);
    else fetch_plane_span(p.a, x - ha, row + va, n, a, origin + x, a_host);
    fetch_plane_span(p.b, x - hb, row + vb, n, b, origin + x, b_host);
    x = end;
  }

  if (extra > 0) {
    int c = columns - 1;
    int va = (int)(vs[p.per_column ? 2 * c : 0] & p.vmask);
    int vb = (int)(vs[p.per_column ? 2 * c + 1 : 1] & p.vmask);
    fetch_plane_span(p.a, screen - ha, row + va, extra, a, origin + screen, a_host);
    fetch_plane_span(p.b, screen - hb, row + vb, extra, b, origin + screen, b_host);
  }

  // Bars hold no layer pixels (the last tile's lane store spills into them).
  int right = g.left_bar + g.active;
  if (g.width == g.active && !p.a.host) return;  // no bars (the usual row)
  std::memset(a, 0, (size_t)g.left_bar);
  std::memset(b, 0, (size_t)g.left_bar);
  std::memset(a + right, 0, (size_t)(g.width - right));
  std::memset(b + right, 0, (size_t)(g.width - right));
  if (p.a.host) {
    std::memset(a_host, 0, (size_t)g.left_bar);
    std::memset(b_host, 0, (size_t)g.left_bar);
    std::memset(a_host + right, 0, (size_t)(g.width - right));
    std::memset(b_host + right, 0, (size_t)(g.width - right));
  }
}

}  // namespace

// ---- composition ----------------------------------------------------------------------

namespace {

// Eight positions of the priority merge and shadow/highlight (kSH: on).
template <bool kSH>
inline uint64_t compose8(const GvdpComposeInput* in, int p) {
  uint64_t a = gvdp_load8(in->a + p), b = gvdp_load8(in->b + p);
  uint64_t si = gvdp_load8(in->spr_idx + p);
  // Flags in bit 7 of each lane: a layer byte's opaque bit (6) shifted up and
  // its priority bit (7) in place; bit 0 of the sprite buffers shifted up.
  uint64_t a_op = (a << 1) & GVDP_LANES_HI, a_pri = a & GVDP_LANES_HI;
  uint64_t b_op = (b << 1) & GVDP_LANES_HI, b_pri = b & GVDP_LANES_HI;
  uint64_t s_op = (gvdp_load8(in->spr_op + p) << 7) & GVDP_LANES_HI;
  uint64_t s_pri = (gvdp_load8(in->spr_hi + p) << 7) & GVDP_LANES_HI;
  uint64_t a_hi = a_op & a_pri, b_hi = b_op & b_pri, s_hi = s_op & s_pri;
  // The winner: sprite high > A high > B high > sprite low > A low > B low.
  uint64_t s_wins = s_hi | (s_op & ~(a_hi | b_hi));
  uint64_t a_wins = ~s_wins & (a_hi | (a_op & ~b_hi));
  uint64_t b_wins = ~(s_wins | a_wins) & b_op;
  const uint64_t colour = 0x3F3F3F3F3F3F3F3Full;
  uint64_t res = GVDP_LANES_1 * in->backdrop;
  res = gvdp_blend(res, b & colour, (b_wins >> 7) * 0xFF);
  res = gvdp_blend(res, a & colour, (a_wins >> 7) * 0xFF);
  res = gvdp_blend(res, si, (s_wins >> 7) * 0xFF);
  if constexpr (!kSH) return res;

  uint64_t sh_op = (gvdp_load8(in->shadow_op + p) << 7) & GVDP_LANES_HI;
  uint64_t hl_op = (gvdp_load8(in->hilite_op + p) << 7) & GVDP_LANES_HI;
  uint64_t any = s_op | sh_op | hl_op;
  uint64_t plane_pri = a_pri | b_pri;
  uint64_t not_col14 = (((si & 0x0F0F0F0F0F0F0F0Full) ^ 0x0E0E0E0E0E0E0E0Eull) + 0x7F7F7F7F7F7F7F7Full) & GVDP_LANES_HI;
  uint64_t op_applies = s_pri | ~(a_hi | b_hi);
  uint64_t shadow = (~any & ~plane_pri) | (sh_op & op_applies) | (s_op & ~s_pri & ~plane_pri & not_col14);
  uint64_t highlight = hl_op & plane_pri & op_applies;
  // Host colours (193 and up) are left alone: only results below 64 change.
  uint64_t cram = ~(res | res << 1) & GVDP_LANES_HI;
  return res | ((shadow & cram) >> 1) | (highlight & cram);
}

// The same for eight positions without a sprite colour or operator: only the
// planes and the backdrop, and without a sprite every colour is a CRAM one.
template <bool kSH>
inline uint64_t compose8_planes(const GvdpComposeInput* in, int p) {
  uint64_t a = gvdp_load8(in->a + p), b = gvdp_load8(in->b + p);
  // Flags in bit 7 of each lane: a layer byte's opaque bit (6) shifted up,
  // its priority bit (7) in place.
  uint64_t b_op = (b << 1) & GVDP_LANES_HI;
  const uint64_t colour = 0x3F3F3F3F3F3F3F3Full;
  uint64_t res = gvdp_blend(GVDP_LANES_1 * in->backdrop, b & colour, (b_op >> 7) * 0xFF);
  // Empty stretches of plane A (transparent low tiles) are common.
  if (a != 0) {
    uint64_t b_hi = b_op & b;
    // A wins when opaque, unless it is low and B is high.
    uint64_t a_wins = (a << 1) & (a | ~b_hi) & GVDP_LANES_HI;
    res = gvdp_blend(res, a & colour, (a_wins >> 7) * 0xFF);
  }
  if constexpr (!kSH) return res;
  // Shadowed unless either plane's tile has its priority bit.
  return res | ((~(a | b) & GVDP_LANES_HI) >> 1);
}

// One position of the same (the row's tail).
inline uint8_t compose1(const GvdpComposeInput* in, int p) {
  uint8_t a = in->a[p], b = in->b[p];
  int so = in->spr_op[p] & 1, shi = in->spr_hi[p] & 1;
  int sel = s_layer_select[(a >> 6 & 1) | (a >> 7 & 1) << 1 | (b >> 6 & 1) << 2 |
                           (b >> 7 & 1) << 3 | so << 4 | shi << 5];
  uint8_t res;
  switch (sel & 3) {
    case 0: res = in->backdrop; break;
    case 1: res = b & GVDP_LAYER_COLOR; break;
    case 2: res = a & GVDP_LAYER_COLOR; break;
    default: res = in->spr_idx[p]; break;
  }
  if (!in->shadow_highlight || res >= 64) return res;
  int sh_op = in->shadow_op[p] & 1, hl_op = in->hilite_op[p] & 1;
  bool plane_pri = (a | b) & 0x80;
  bool high_plane = ((a & 0xC0) == 0xC0) || ((b & 0xC0) == 0xC0);
  bool op_applies = shi || !high_plane;
  bool shadow = (!(so | sh_op | hl_op) && !plane_pri) || (sh_op && op_applies) ||
                (so && !shi && !plane_pri && (in->spr_idx[p] & 0x0F) != 14);
  if (shadow) return (uint8_t)(res + GVDP_INDEX_SHADOW);
  if (hl_op && plane_pri && op_applies) return (uint8_t)(res + GVDP_INDEX_HIGHLIGHT);
  return res;
}

#if defined(__SSE2__)
// compose8 and compose8_planes on sixteen positions in one SSE2 register:
// the same merge, with each flag a whole-lane mask (0xFF or 0) made by a
// signed compare (bit 7) or an equality test (bit 0) instead of shifts.
inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// value's lanes where mask is set, base's elsewhere.
inline __m128i blend16(__m128i base, __m128i value, __m128i mask) {
  return _mm_or_si128(_mm_andnot_si128(mask, base), _mm_and_si128(mask, value));
}

// Lanes whose bit 0 is set.
inline __m128i bit0_mask(__m128i v) {
  const __m128i one = _mm_set1_epi8(1);
  return _mm_cmpeq_epi8(_mm_and_si128(v, one), one);
}

template <bool kSH>
inline __m128i compose16(const GvdpComposeInput* in, int p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi8(0x3F);
  __m128i a = load16(in->a + p), b = load16(in->b + p), si = load16(in->spr_idx + p);
  // A layer byte's priority is bit 7 (its sign), its opaque bit 6 (the sign
  // once doubled).
  __m128i a_pri = _mm_cmplt_epi8(a, zero), a_op = _mm_cmplt_epi8(_mm_add_epi8(a, a), zero);
  __m128i b_pri = _mm_cmplt_epi8(b, zero), b_op = _mm_cmplt_epi8(_mm_add_epi8(b, b), zero);
  __m128i s_op = bit0_mask(load16(in->spr_op + p)), s_pri = bit0_mask(load16(in->spr_hi + p));
  __m128i a_hi = _mm_and_si128(a_op, a_pri), b_hi = _mm_and_si128(b_op, b_pri);
  __m128i s_hi = _mm_and_si128(s_op, s_pri), ab_hi = _mm_or_si128(a_hi, b_hi);
  // The winner: sprite high > A high > B high > sprite low > A low > B low.
  __m128i s_wins = _mm_or_si128(s_hi, _mm_andnot_si128(ab_hi, s_op));
  __m128i a_wins = _mm_andnot_si128(s_wins, _mm_or_si128(a_hi, _mm_andnot_si128(b_hi, a_op)));
  __m128i b_wins = _mm_andnot_si128(_mm_or_si128(s_wins, a_wins), b_op);
  __m128i res = _mm_set1_epi8((char)in->backdrop);
  res = blend16(res, _mm_and_si128(b, colour), b_wins);
  res = blend16(res, _mm_and_si128(a, colour), a_wins);
  res = blend16(res, si, s_wins);
  if constexpr (!kSH) return res;

  __m128i sh_op = bit0_mask(load16(in->shadow_op + p));
  __m128i hl_op = bit0_mask(load16(in->hilite_op + p));
  __m128i any = _mm_or_si128(s_op, _mm_or_si128(sh_op, hl_op));
  __m128i plane_pri = _mm_or_si128(a_pri, b_pri);
  __m128i col14 = _mm_cmpeq_epi8(_mm_and_si128(si, _mm_set1_epi8(0x0F)), _mm_set1_epi8(0x0E));
  // An operator is ignored over a high plane unless its sprite is high.
  __m128i op_ignored = _mm_andnot_si128(s_pri, ab_hi);
  __m128i shadow = _mm_or_si128(
      _mm_or_si128(_mm_andnot_si128(_mm_or_si128(any, plane_pri), _mm_set1_epi8(-1)),
                   _mm_andnot_si128(op_ignored, sh_op)),
      _mm_andnot_si128(_mm_or_si128(_mm_or_si128(s_pri, plane_pri), col14), s_op));
  __m128i highlight = _mm_andnot_si128(op_ignored, _mm_and_si128(hl_op, plane_pri));
  // Host colours (193 and up) are left alone: only results below 64 change.
  __m128i cram = _mm_cmpeq_epi8(_mm_and_si128(res, _mm_set1_epi8((char)0xC0)), zero);
  __m128i add = _mm_or_si128(_mm_and_si128(shadow, _mm_set1_epi8(0x40)),
                             _mm_and_si128(highlight, _mm_set1_epi8((char)0x80)));
  return _mm_or_si128(res, _mm_and_si128(cram, add));
}

template <bool kSH>
inline __m128i compose16_planes(const GvdpComposeInput* in, int p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi8(0x3F);
  __m128i a = load16(in->a + p), b = load16(in->b + p);
  __m128i b_op = _mm_cmplt_epi8(_mm_add_epi8(b, b), zero);
  __m128i res = blend16(_mm_set1_epi8((char)in->backdrop), _mm_and_si128(b, colour), b_op);
  // A wins when opaque, unless it is low and B is high.
  __m128i a_pri = _mm_cmplt_epi8(a, zero), a_op = _mm_cmplt_epi8(_mm_add_epi8(a, a), zero);
  __m128i b_hi = _mm_and_si128(b_op, _mm_cmplt_epi8(b, zero));
  __m128i a_wins = _mm_andnot_si128(_mm_andnot_si128(a_pri, b_hi), a_op);
  res = blend16(res, _mm_and_si128(a, colour), a_wins);
  if constexpr (!kSH) return res;
  // Shadowed unless either plane's tile has its priority bit.
  __m128i low = _mm_cmpgt_epi8(_mm_or_si128(a, b), _mm_set1_epi8(-1));
  return _mm_or_si128(res, _mm_and_si128(low, _mm_set1_epi8(0x40)));
}
#endif

// Whether any of eight positions holds a sprite colour or an operator (bit 0
// of a sprite buffer, the only bit the merge reads). Even inside the sprite
// range most positions have none; those take the planes-only merge.
inline bool sprite_at8(const GvdpComposeInput* in, int p) {
  uint64_t ops = gvdp_load8(in->spr_op + p) | gvdp_load8(in->shadow_op + p) |
                 gvdp_load8(in->hilite_op + p);
  return (ops & GVDP_LANES_1) != 0;
}

#if defined(__SSE2__)
// The same for sixteen positions: bit 0 of each lane moved to its bit 7.
inline bool sprite_at16(const GvdpComposeInput* in, int p) {
  __m128i ops = _mm_or_si128(load16(in->spr_op + p),
                             _mm_or_si128(load16(in->shadow_op + p), load16(in->hilite_op + p)));
  return _mm_movemask_epi8(_mm_slli_epi16(ops, 7)) != 0;
}
#endif

// The active positions begin .. end - 1 in steps of sixteen (with SSE2) and
// eight; returns where the per-position tail starts.
template <bool kSH>
int compose_lanes(const GvdpComposeInput* in, uint8_t* out, int begin, int end) {
  int p = begin;
#if defined(__SSE2__)
  for (; p + 16 <= end; p += 16) {
    bool sprites = p < in->sprite_end && p + 16 > in->sprite_begin && sprite_at16(in, p);
    __m128i v = sprites ? compose16<kSH>(in, p) : compose16_planes<kSH>(in, p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), v);
  }
#endif
  for (; p + 8 <= end; p += 8) {
    bool sprites = p < in->sprite_end && p + 8 > in->sprite_begin && sprite_at8(in, p);
    uint64_t v = sprites ? compose8<kSH>(in, p) : compose8_planes<kSH>(in, p);
    std::memcpy(out + p, &v, 8);
  }
  return p;
}

}  // namespace

void gvdp_compose_row(const GvdpComposeInput* input, uint8_t* out) {
  // A local copy: the byte stores to out could alias the caller's record, so
  // its fields would be reloaded at every step.
  const GvdpComposeInput copy = *input;
  const GvdpComposeInput* in = &copy;
  const int begin = in->left_bar, end = in->left_bar + in->active;
  if (in->width != in->active) {
    std::memset(out, in->bar_color, (size_t)begin);
    std::memset(out + end, in->bar_color, (size_t)(in->width - end));
  }
  if (!in->display_enabled) {
    std::memset(out + begin, in->backdrop, (size_t)in->active);
    return;
  }
  int p = in->shadow_highlight ? compose_lanes<true>(in, out, begin, end)
                                : compose_lanes<false>(in, out, begin, end);
  for (; p < end; ++p) out[p] = compose1(in, p);

  // Host colour lines replace the composed colour where their plane wins.
  if (in->a_host && in->b_host) {
    for (p = begin; p < end; ++p) {
      uint8_t ah = in->a_host[p], bh = in->b_host[p];
      if (!(ah | bh)) continue;
      uint8_t a = in->a[p], b = in->b[p];
      int sel = s_layer_select[(a >> 6 & 1) | (a >> 7 & 1) << 1 | (b >> 6 & 1) << 2 |
                               (b >> 7 & 1) << 3 | (in->spr_op[p] & 1) << 4 |
                               (in->spr_hi[p] & 1) << 5] & 3;
      if (sel == 2 && ah) out[p] = ah;
      else if (sel == 1 && bh) out[p] = bh;
    }
  }

  // Plane-B diagnostic: a shadowed copy where plane B's scrolled x wraps.
  if (in->diagnostic) {
    for (p = begin; p < end; ++p) {
      if ((((uint32_t)p - in->diag_offset) & in->plane_mask) != 0) continue;
      if (out[p] <= GVDP_INDEX_BLACK) out[p] = (uint8_t)((out[p] & 0x3F) + GVDP_INDEX_SHADOW);
    }
  }
}

// ---- rows -----------------------------------------------------------------------------

namespace {

uint8_t s_layer_a[GVDP_ROW_BUFFER];
uint8_t s_layer_b[GVDP_ROW_BUFFER];
uint8_t s_host_a[GVDP_ROW_BUFFER];
uint8_t s_host_b[GVDP_ROW_BUFFER];
uint8_t s_cb_idx[GVDP_ROW_MAX];
uint8_t s_cb_op[GVDP_ROW_MAX];
uint8_t s_cb_hi[GVDP_ROW_MAX];

// Host sprite callback after the sprite pass. Under shadow/highlight the
// callback sees operator positions as taken.
void run_host_sprites(const GenesisVdp* vdp, int row, const GvdpRowGeometry& g) {
  if (!s_host_sprites) return;
  const size_t n = (size_t)g.width;
  bool sh = vdp->regs[12] & 8;
  if (sh) {
    for (size_t i = 0; i < n; ++i)
      if (s_spr_shadow_op[i] | s_spr_hilite_op[i]) s_spr_op[i] = 1;
  }
  bool hd = g_gvdp_hd_capture_active != 0;
  if (hd) {
    std::memcpy(s_cb_idx, s_spr_idx, n);
    std::memcpy(s_cb_op, s_spr_op, n);
    std::memcpy(s_cb_hi, s_spr_hi, n);
  }
  gvdp_sprite_buffers_touched(0, g.width);
  GvdpHostSpriteRow r{row, g.width, g.origin, s_spr_idx, s_spr_op, s_spr_hi};
  s_host_sprites(s_host_sprites_user, vdp, &r);
  if (hd && (std::memcmp(s_cb_idx, s_spr_idx, n) || std::memcmp(s_cb_op, s_spr_op, n) ||
             std::memcmp(s_cb_hi, s_spr_hi, n)))
    gvdp_hd_ineligible();
  if (sh) {
    for (size_t i = 0; i < n; ++i)
      if (s_spr_shadow_op[i] | s_spr_hilite_op[i]) s_spr_op[i] = 0;
  }
  for (size_t i = 0; i < n; ++i) {
    s_spr_op[i] = s_spr_op[i] != 0;
    s_spr_hi[i] = s_spr_hi[i] != 0;
  }
}

void begin_row(const GenesisVdp* vdp, int row, const GvdpRowGeometry& g) {
  gvdp_hd_begin_row(vdp, row, g.width, g.left_bar, g.active, g.backdrop, g.bar_color,
                    gvdp_display_enabled(vdp), (vdp->regs[12] & 8) ? 1 : 0);
}

// Plane-B scroll + row origin: where the diagnostic's wrap column starts.
uint32_t diag_offset(const RowParams& p, const GvdpRowGeometry& g) {
  return (uint32_t)(p.hscroll_b + g.origin);
}

void fill_input(GvdpComposeInput* in, const GvdpRowGeometry& g, int display, int sh) {
  in->width = g.width;
  in->left_bar = g.left_bar;
  in->active = g.active;
  in->backdrop = g.backdrop;
  in->bar_color = g.bar_color;
  in->display_enabled = (uint8_t)display;
  in->shadow_highlight = (uint8_t)sh;
  in->sprite_begin = 0;
  in->sprite_end = g.width;
}

// A record array's positions past the row: zero.
void clear_tail(uint8_t* dst, int width) {
  std::memset(dst + width, 0, (size_t)(GVDP_ROW_MAX - width));
}

void copy_row(uint8_t* dst, const uint8_t* src, int width) {
  std::memcpy(dst, src, (size_t)width);
  clear_tail(dst, width);
}

// Where a row's layers are fetched to: plane A / window, plane B and their
// host colour indices.
struct LayerBuffers {
  uint8_t* a;
  uint8_t* b;
  uint8_t* a_host;
  uint8_t* b_host;
};

// What an enabled row draws from, shared by render and capture: the HD
// plane-wrap marker, the sprite pass, the host sprite callback and the layer
// fetch into `to`. The callback only sees the sprite buffers, so running it
// before the fetch is the same as after it.
void draw_row_sources(GenesisVdp* vdp, int row, const GvdpRowGeometry& g, RowParams& p,
                      const LayerBuffers& to) {
  p.a.hd = p.b.hd = p.w.hd = g_gvdp_hd_capture_active != 0;
  gvdp_hd_set_diagnostic(s_ws_bgdiag ? 1 : 0, diag_offset(p, g), p.b.width_mask);
  sprite_render_line(vdp, row, g.width, g.origin);
  run_host_sprites(vdp, row, g);
  fetch_layers(vdp, row, g, p, to.a, to.b, to.a_host, to.b_host);
}

// The sprite buffers into a record's six sprite arrays, already zero. The
// buffers are zero outside [s_spr_begin, s_spr_end), so only that part is
// copied.
void copy_sprite_buffers(GvdpCapturedRow* rec, int width) {
  const int begin = s_spr_begin < 0 ? 0 : s_spr_begin;
  const int end = s_spr_end > width ? width : s_spr_end;
  if (end <= begin) return;
  const size_t at = (size_t)begin, n = (size_t)(end - begin);
  std::memcpy(rec->sprite_color + at, s_spr_idx + at, n);
  std::memcpy(rec->sprite_opaque + at, s_spr_op + at, n);
  std::memcpy(rec->sprite_priority + at, s_spr_hi + at, n);
  std::memcpy(rec->sprite_owner + at, s_spr_owner + at, n);
  std::memcpy(rec->shadow_ops + at, s_spr_shadow_op + at, n);
  std::memcpy(rec->highlight_ops + at, s_spr_hilite_op + at, n);
}

}  // namespace

int gvdp_render_scanline(GenesisVdp* vdp, int row, uint8_t* out) {
  GvdpRowGeometry g;
  gvdp_row_geometry(vdp, &g);
  begin_row(vdp, row, g);
  GvdpComposeInput in;
  int display = gvdp_display_enabled(vdp);
  fill_input(&in, g, display, (vdp->regs[12] & 8) ? 1 : 0);
  if (!display) {
    // No sprite pass: the sprite flags keep their values.
    gvdp_compose_row(&in, out);
    gvdp_hd_end_row();
    return g.width;
  }
  RowParams p;
  row_params(vdp, row, &p);
  draw_row_sources(vdp, row, g, p, LayerBuffers{s_layer_a, s_layer_b, s_host_a, s_host_b});
  in.diagnostic = s_ws_bgdiag ? 1 : 0;
  in.diag_offset = diag_offset(p, g);
  in.plane_mask = p.b.width_mask;
  in.a = s_layer_a;
  in.b = s_layer_b;
  in.a_host = p.a.host ? s_host_a : nullptr;
  in.b_host = p.a.host ? s_host_b : nullptr;
  in.spr_idx = s_spr_idx;
  in.spr_op = s_spr_op;
  in.spr_hi = s_spr_hi;
  in.shadow_op = s_spr_shadow_op;
  in.hilite_op = s_spr_hilite_op;
  in.sprite_begin = s_spr_begin;
  in.sprite_end = s_spr_end;
  gvdp_compose_row(&in, out);
  gvdp_hd_end_row();
  return g.width;
}

int gvdp_capture_presented_scanline(GenesisVdp* vdp, int row, GvdpCapturedRow* rec) {
  if (!vdp || !rec || row < 0 || row > GVDP_CAPTURE_ROW_MAX) return 0;
  GvdpRowGeometry g;
  gvdp_row_geometry(vdp, &g);
  RowParams p;
  row_params(vdp, row, &p);
  int display = gvdp_display_enabled(vdp);
  // The whole header, whatever the display enable: a presenter may read it.
  rec->row_width = (uint32_t)g.width;
  rec->left_bar = (uint32_t)g.left_bar;
  rec->active_width = (uint32_t)g.active;
  rec->diag_offset = diag_offset(p, g);
  rec->plane_mask = p.b.width_mask;
  rec->backdrop = g.backdrop;
  rec->bar_color = g.bar_color;
  rec->display_enabled = (uint8_t)display;
  rec->shadow_highlight = (vdp->regs[12] & 8) ? 1 : 0;
  rec->diagnostic = s_ws_bgdiag ? 1 : 0;
  rec->host_lines = 0;
  rec->padding[0] = rec->padding[1] = 0;
  for (uint32_t& c : rec->host_colors) c = kOpaqueBlack;

  begin_row(vdp, row, g);
  if (gvdp_host_hooks_set()) gvdp_hd_ineligible();
  if (!display) {
    // The ten byte buffers are consecutive (see the offset checks in the header).
    std::memset(rec->plane_a, 0, GVDP_ROW_MAX * 10);
    gvdp_hd_end_row();
    return g.width;
  }
  // The layers go straight into the record while a tile's lane store past
  // the row's end stays inside the record's own array; wider rows go through
  // the row buffers.
  const bool direct = g.width <= GVDP_ROW_MAX - 8;
  if (direct) {
    draw_row_sources(vdp, row, g, p,
                     LayerBuffers{rec->plane_a, rec->plane_b, rec->plane_a_host, rec->plane_b_host});
    clear_tail(rec->plane_a, g.width);
    clear_tail(rec->plane_b, g.width);
  } else {
    draw_row_sources(vdp, row, g, p, LayerBuffers{s_layer_a, s_layer_b, s_host_a, s_host_b});
    copy_row(rec->plane_a, s_layer_a, g.width);
    copy_row(rec->plane_b, s_layer_b, g.width);
  }
  if (p.a.host) {
    rec->host_lines = 1;
    if (direct) {
      clear_tail(rec->plane_a_host, g.width);
      clear_tail(rec->plane_b_host, g.width);
    } else {
      copy_row(rec->plane_a_host, s_host_a, g.width);
      copy_row(rec->plane_b_host, s_host_b, g.width);
    }
  }
  // The arrays after the layers are consecutive: one clear from the first
  // one no fetch wrote (the host colours without host lines) to the last
  // sprite array.
  constexpr size_t kHostAt = offsetof(GvdpCapturedRow, plane_a_host);
  static_assert(offsetof(GvdpCapturedRow, sprite_color) == kHostAt + 2 * GVDP_ROW_MAX &&
                offsetof(GvdpCapturedRow, highlight_ops) == kHostAt + 7 * GVDP_ROW_MAX);
  uint8_t* const unwritten = p.a.host ? rec->sprite_color : rec->plane_a_host;
  std::memset(unwritten, 0, (size_t)(rec->highlight_ops + GVDP_ROW_MAX - unwritten));
  copy_sprite_buffers(rec, g.width);
  if (s_host_palette_on) {
    std::memcpy(rec->host_colors, s_host_palette, sizeof rec->host_colors);
  } else if (s_ext_on) {
    for (int line = 1; line <= 3; ++line) {
      for (int c = 0; c < 16; ++c) {
        uint32_t idx9 = genesis_dac_index(gvdp_ext_color(row, line, c));
        rec->host_colors[16 * (line - 1) + c] = genesis_dac_colors[GENESIS_DAC_NORMAL][idx9];
      }
    }
  }
  gvdp_hd_end_row();
  return g.width;
}

int gvdp_capture_scanline(GenesisVdp* vdp, int row, GvdpCapturedRow* rec) {
  if (gvdp_host_hooks_set()) return 0;
  return gvdp_capture_presented_scanline(vdp, row, rec);
}

int gvdp_compose_captured(const GvdpCapturedRow* rec, uint8_t* out) {
  if (!rec || !out) return 0;
  if (rec->row_width < 1 || rec->row_width > (uint32_t)GVDP_ROW_MAX) return 0;
  if (rec->left_bar > rec->row_width) return 0;
  if (rec->row_width - rec->left_bar < rec->active_width) return 0;
  GvdpComposeInput in;
  in.width = (int)rec->row_width;
  in.left_bar = (int)rec->left_bar;
  in.active = (int)rec->active_width;
  in.backdrop = rec->backdrop;
  in.bar_color = rec->bar_color;
  in.display_enabled = rec->display_enabled;
  in.shadow_highlight = rec->shadow_highlight;
  in.diagnostic = rec->diagnostic;
  in.diag_offset = rec->diag_offset;
  in.plane_mask = rec->plane_mask;
  in.a = rec->plane_a;
  in.b = rec->plane_b;
  in.a_host = rec->host_lines ? rec->plane_a_host : nullptr;
  in.b_host = rec->host_lines ? rec->plane_b_host : nullptr;
  in.spr_idx = rec->sprite_color;
  in.spr_op = rec->sprite_opaque;
  in.spr_hi = rec->sprite_priority;
  in.shadow_op = rec->shadow_ops;
  in.hilite_op = rec->highlight_ops;
  // The merge tells the positions without a sprite pixel itself.
  in.sprite_begin = 0;
  in.sprite_end = in.width;
  gvdp_compose_row(&in, out);
  return (int)rec->row_width;
}
