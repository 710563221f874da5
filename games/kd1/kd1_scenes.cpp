// Game 1's scene tracker and the background readers of the wide producer:
// plane B sampled at any canvas column with the VDP's own scroll rules, the
// menu screens' repeated background, and the scene rows built from them.
//
// Every address formed from register or VRAM contents wraps at 64 KiB as the
// renderer's do: the scroll table (register 13 x $400) and the name table of
// a 128 x 128 plane, a size the console does not support, would otherwise
// reach past VRAM.
//
// Sections: internals (the tracked scene, plane B on one line, colours and
// row fills); scene tracker; backgrounds; scene rows.
#include "games/kd1/kd1_scenes.h"

#include <cstring>

#include "games/kd1/kd1_video_internal.h"
#include "runtime/machine/vdp.h"

using namespace kd1::video;

namespace {

uint32_t scene = KD1_SCENE_NONE;  // the tracked scene kind

// ---- Plane B on one line ----------------------------------------------------

enum : int32_t {
  NATIVE_W = 320,
  NATIVE_LAST_LINE = 223,
  VSCROLL_LAST_COLUMN = 19,  // two-cell columns of the H40 screen
  MENU_COPIED = 312,         // kinds 3 and 4 keep the widened background under the last 8 columns
};

// Register 16 size codes; code 2 is invalid.
constexpr uint32_t kPlaneCells[4] = {32, 64, 0, 128};

// What sampling plane B on one native line reads of the registers.
struct PlaneLine {
  const uint8_t* vram;
  const uint16_t* vsram;
  uint32_t base;       // name table
  uint32_t w, h;       // cells
  int64_t hscroll;     // plane B's horizontal scroll for the line
  bool per_column;     // two-cell vertical scroll columns
};

// 0 when the plane size is invalid or interlace mode 2 (16-row tiles) is on.
bool plane_line(const GenesisVdp* vdp, int32_t y, PlaneLine* p) {
  const uint8_t* r = vdp->regs;
  p->w = kPlaneCells[r[16] & 3];
  p->h = kPlaneCells[(r[16] >> 4) & 3];
  if (!p->w || !p->h || (r[12] & 6) == 6) return false;
  p->vram = vdp->vram;
  p->vsram = vdp->vsram;
  p->base = ((uint32_t)r[4] << 13) & 0xFFFF;
  p->per_column = r[11] & 4;
  uint32_t table = ((uint32_t)r[13] << 10) & 0xFFFF;
  uint32_t row = (uint32_t)(y < 0 ? 0 : y > NATIVE_LAST_LINE ? NATIVE_LAST_LINE : y);
  uint32_t entry;
  switch (r[11] & 3) {
    case 0: entry = table; break;                    // full screen
    case 2: entry = table + (row & ~7u) * 4; break;  // 8-line cells
    default: entry = table + row * 4; break;         // lines (mode 1 read as lines, as the renderer does)
  }
  p->hscroll = vram_word(p->vram, entry + 2) & 0x3FF;
  return true;
}

// Plane B's vertical scroll for canvas column x: its two-cell column clamped
// to the screen's, or the first column's.
inline int64_t vscroll(const PlaneLine& p, int64_t x) {
  int64_t c = 0;
  if (p.per_column) c = x < 0 ? 0 : x >= NATIVE_W ? (int64_t)VSCROLL_LAST_COLUMN : x >> 4;
  return p.vsram[2 * c + 1] & 0x3FF;
}

// The plane coordinate of canvas pixel (x, y); plane sizes are powers of two,
// so the non-negative remainder is a mask.
inline void plane_xy(const PlaneLine& p, int64_t x, int64_t y, uint32_t* px, uint32_t* py) {
  *px = (uint32_t)((x - p.hscroll) & (int64_t)(p.w * 8 - 1));
  *py = (uint32_t)((y + vscroll(p, x)) & (int64_t)(p.h * 8 - 1));
}

inline uint8_t plane_pixel(const PlaneLine& p, int64_t x, int64_t y) {
  uint32_t px, py;
  plane_xy(p, x, y, &px, &py);
  uint32_t name = vram_word(p.vram, p.base + 2 * (px / 8 + p.w * (py / 8)));
  return tile_pixel(p.vram, name, px & 7, py & 7);
}

// The menu background: the scrolled coordinate unwrapped; even tile rows
// take entry (7 x (py / 16) + px / 8) mod 16 of the first name-table row, odd
// rows the first entry of the second row (floor divisions: >> on a signed
// value is arithmetic).
inline uint8_t menu_pixel(const PlaneLine& p, int64_t x, int64_t y) {
  int64_t px = x - p.hscroll;
  int64_t py = y + vscroll(p, x);
  uint32_t entry = ((py >> 3) & 1) ? p.w : (uint32_t)((7 * (py >> 4) + (px >> 3)) & 15);
  uint32_t name = vram_word(p.vram, p.base + 2 * entry);
  return tile_pixel(p.vram, name, (uint32_t)(px & 7), (uint32_t)(py & 7));
}

// ---- Colours and row fills --------------------------------------------------

inline uint32_t backdrop_argb(const GenesisVdp* vdp) {
  return cram_argb(vdp->cram[vdp->regs[7] & 0x3F], GENESIS_DAC_NORMAL);
}

// A pixel byte's colour, the backdrop where it is transparent; shadowed in
// shadow/highlight mode unless the tile has priority.
inline uint32_t pixel_argb(const GenesisVdp* vdp, uint8_t pixel) {
  int table = ((vdp->regs[12] & 8) && !(pixel & PIXEL_PRIORITY)) ? GENESIS_DAC_SHADOW : GENESIS_DAC_NORMAL;
  uint32_t index = (pixel & PIXEL_OPAQUE) ? (pixel & 0x3Fu) : (vdp->regs[7] & 0x3Fu);
  return cram_argb(vdp->cram[index], table);
}

inline bool menu_kind(uint32_t kind) { return kind == KD1_SCENE_MENU || kind == KD1_SCENE_MENU_NAV; }

// Columns x = from .. to - 1 of line y of plane B (or, for Menu, of the
// menu background) as ARGB into out[0 ..], a tile row at a time. All the
// columns lie in one vertical-scroll column: the scene rows sample only
// left of native column 0 and from native column 312 on, where the clamp
// leaves the first and the last column.
template <bool Menu>
void fill_plane(const GenesisVdp* vdp, const PlaneLine& p, int64_t y, int32_t from, int32_t to, uint32_t* out) {
  const uint8_t* vram = p.vram;
  const int64_t py = y + vscroll(p, from);  // unwrapped
  const uint32_t fine = (uint32_t)(py & 7);
  // Plane B: the name-table row; the menu: the entry for even and odd tile rows.
  const uint32_t row_base = p.base + 2 * p.w * (uint32_t)((py & (int64_t)(p.h * 8 - 1)) >> 3);
  const bool odd_row = (py >> 3) & 1;
  const int64_t diagonal = 7 * (py >> 4);
  const bool shadow_mode = vdp->regs[12] & 8;
  const uint16_t backdrop = vdp->cram[vdp->regs[7] & 0x3F];
  int32_t x = from;
  while (x < to) {
    const int64_t px = x - p.hscroll;
    uint32_t name;
    if (Menu) {
      uint32_t entry = odd_row ? p.w : (uint32_t)((diagonal + (px >> 3)) & 15);
      name = vram_word(vram, p.base + 2 * entry);
    } else {
      name = vram_word(vram, row_base + 2 * (uint32_t)((px & (int64_t)(p.w * 8 - 1)) >> 3));
    }
    const uint32_t fx = (uint32_t)(px & 7);
    const int32_t n = (int32_t)(8 - fx) < to - x ? (int32_t)(8 - fx) : to - x;
    const uint32_t fy = fine ^ ((0u - ((name >> 12) & 1)) & 7);
    const uint32_t hmask = (0u - ((name >> 11) & 1)) & 7;
    const uint8_t* r = vram + (((name & NAME_PATTERN) * 32 + fy * 4) & 0xFFFF);  // 4 bytes inside VRAM
    const uint32_t bits = (uint32_t)r[0] << 24 | (uint32_t)r[1] << 16 | (uint32_t)r[2] << 8 | r[3];
    const int table = (shadow_mode && !(name & NAME_PRIORITY)) ? GENESIS_DAC_SHADOW : GENESIS_DAC_NORMAL;
    const uint16_t* line = vdp->cram + ((name >> 9) & PIXEL_PALETTE);
    const uint32_t empty = cram_argb(backdrop, table);
    for (int32_t k = 0; k < n; ++k) {
      uint32_t c = (bits >> (28 - 4 * ((fx + (uint32_t)k) ^ hmask))) & 0x0F;
      *out++ = c ? cram_argb(line[c], table) : empty;
    }
    x += n;
  }
}

// Columns from .. to - 1 of kind's background on line y into out[0 ..].
void fill_background(uint32_t kind, const GenesisVdp* vdp, int32_t y, int32_t from, int32_t to, uint32_t* out) {
  PlaneLine p;
  if (kind != KD1_SCENE_BACKDROP && plane_line(vdp, y, &p)) {
    if (menu_kind(kind)) fill_plane<true>(vdp, p, y, from, to, out);
    else fill_plane<false>(vdp, p, y, from, to, out);
    return;
  }
  // The backdrop scene, or no plane: the backdrop (shadowed as an empty
  // low-priority pixel would be, except in the backdrop scene).
  const uint32_t c = kind == KD1_SCENE_BACKDROP ? backdrop_argb(vdp) : pixel_argb(vdp, 0);
  for (int32_t x = from; x < to; ++x) *out++ = c;
}

}  // namespace

// ---- Scene tracker ------------------------------------------------------------

void kd1_scenes_reset(void) { scene = KD1_SCENE_NONE; }

uint32_t kd1_scenes_kind(void) { return scene; }

void kd1_scenes_observe(uint32_t pc) {
  switch (pc) {
    case 0x001950:
    case 0x001C44: scene = KD1_SCENE_NONE; break;
    case 0x01C5A4: scene = KD1_SCENE_BACKDROP; break;
    case 0x01C9CE:
    case 0x01CAF6:
    case 0x01CB0C: scene = KD1_SCENE_TITLE; break;
    case 0x01E024: scene = KD1_SCENE_MENU; break;
    case 0x01D7B6: scene = KD1_SCENE_MENU_NAV; break;
    case 0x001B38:
    case 0x001B42: scene = KD1_SCENE_FIELD; break;
    case 0x001C40: scene = KD1_SCENE_BATTLE; break;
    case 0x01BC04: scene = KD1_SCENE_PLANE_B; break;
    default: break;
  }
}

// ---- Backgrounds --------------------------------------------------------------

int kd1_scenes_plane_b_coordinates(const GenesisVdp* vdp, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y) {
  PlaneLine p;
  if (!vdp || !out_x || !out_y || !plane_line(vdp, y, &p)) return 0;
  uint32_t px, py;
  plane_xy(p, x, y, &px, &py);
  *out_x = (int32_t)px;
  *out_y = (int32_t)py;
  return 1;
}

uint8_t kd1_scenes_plane_b(const GenesisVdp* vdp, int32_t x, int32_t y) {
  PlaneLine p;
  if (!vdp || !plane_line(vdp, y, &p)) return 0;
  return plane_pixel(p, x, y);
}

uint8_t kd1_scenes_menu_background_b(const GenesisVdp* vdp, int32_t x, int32_t y) {
  PlaneLine p;
  if (!vdp || !plane_line(vdp, y, &p)) return 0;
  return menu_pixel(p, x, y);
}

uint32_t kd1_scenes_background_for(uint32_t kind, const GenesisVdp* vdp, int32_t x, int32_t y) {
  if (!vdp) return 0;
  if (kind == KD1_SCENE_BACKDROP) return backdrop_argb(vdp);
  uint8_t pixel = menu_kind(kind) ? kd1_scenes_menu_background_b(vdp, x, y) : kd1_scenes_plane_b(vdp, x, y);
  return pixel_argb(vdp, pixel);
}

uint32_t kd1_scenes_background(const GenesisVdp* vdp, int32_t x, int32_t y) {
  return kd1_scenes_background_for(scene, vdp, x, y);
}

// ---- Scene rows ---------------------------------------------------------------

int kd1_scenes_row(const GenesisVdp* vdp, int32_t line, const uint32_t* native_row, int32_t native_w, uint32_t* out,
                   int32_t canvas_w) {
  const uint32_t kind = scene;
  if (!vdp || !native_row || !out || native_w != NATIVE_W || canvas_w < NATIVE_W) return 0;
  if (kind < KD1_SCENE_BACKDROP || (kind > KD1_SCENE_MENU_NAV && kind != KD1_SCENE_PLANE_B)) return 0;
  const int32_t d = (canvas_w - NATIVE_W) / 2;
  const int32_t copied = menu_kind(kind) ? MENU_COPIED : NATIVE_W;
  // The native part is covered by the copy below; only the rest is sampled.
  fill_background(kind, vdp, line, -d, 0, out);
  fill_background(kind, vdp, line, copied, canvas_w - d, out + d + copied);
  std::memcpy(out + d, native_row, (size_t)copied * sizeof *out);
  return 1;
}
