// Game 1's host title-menu item as the wide producer draws it: the game's
// title menu recognised from its cursor sprites, the "EXTRAS" label in the
// game's own font below the last item, and while the host item is
// highlighted, the native item's text un-highlighted and the game's cursor
// moved around the label.
//
// Sections: the recogniser; drawing; the row.
#include <cstring>
#include <initializer_list>

#include "games/kd1/kd1_title_art_internal.h"
#include "games/kd1/kd1_title_menu.h"
#include "games/kd1/kd1_video_internal.h"
#include "runtime/machine/vdp.h"

using namespace kd1::video;
using namespace kd1::title_art;

namespace {

enum : int32_t {
  NATIVE_W = 320,
  NATIVE_H = 224,
  SPRITES_MAX = 80,
  CURSOR_SPRITES = 4,
  CURSOR_TILE = 0x32C,  // the cursor's upper row, and its lower
  CURSOR_TILE_LOW = 0x32D,
  CURSOR_X = 244,  // sprite coordinates (screen + 128)
  CURSOR_X_RIGHT = 323,
  CURSOR_Y_FIRST = 279,
  CURSOR_Y_STEP = 12,
  CURSOR_ITEMS = 4,
  SPRITE_ORIGIN = 128,
  LABEL_LINE = 200,  // the host item's top line; the cursor's upper half one above
  LABEL_X = 136,
  ITEM_X_FIRST = 256,  // the native item texts' sprites
  ITEM_X_LAST = 312,
  ITEM_TILE_FIRST = 778,
  ITEM_TILE_LAST = 803,
};

// The label's letters in the game's font.
constexpr uint32_t kLabelTiles[] = {0x30E, 0x321, 0x31D, 0x31B, 0x30A, 0x31C};

// ---- The recogniser --------------------------------------------------------------

struct Sprite {
  int32_t y, x;  // sprite coordinates
  uint32_t size, link, attr;
};

uint32_t sprite_base(const GenesisVdp* vdp) { return (uint32_t)(vdp->regs[5] & 0x7E) << 9; }

Sprite sprite_at(const GenesisVdp* vdp, uint32_t n) {
  const uint8_t* e = vdp->vram + ((sprite_base(vdp) + 8 * n) & 0xFFF8);
  Sprite s;
  s.y = (int32_t)((uint32_t)(e[0] << 8 | e[1]) & 0x3FF);
  s.size = e[2] & 0x0F;
  s.link = e[3] & 0x7Fu;
  s.attr = (uint32_t)(e[4] << 8 | e[5]);
  s.x = (int32_t)((uint32_t)(e[6] << 8 | e[7]) & 0x1FF);
  return s;
}

uint32_t palette_line(uint32_t attr) { return (attr >> 13) & 3; }

bool cursor_part(const Sprite& s, uint32_t link, uint32_t tile, uint32_t palette, bool mirrored, int32_t x, int32_t y) {
  return s.size == 0 && s.link == link && (s.attr & NAME_PATTERN) == tile && palette_line(s.attr) == palette &&
         ((s.attr & NAME_HFLIP) != 0) == mirrored && s.x == x && s.y == y;
}

// The cursor's y (sprite coordinates) when the first four sprites are the
// game's title-menu cursor, else -1.
int32_t cursor_y(const GenesisVdp* vdp) {
  const Sprite s0 = sprite_at(vdp, 0);
  const int32_t g = s0.y;
  if (g < CURSOR_Y_FIRST || g > CURSOR_Y_FIRST + CURSOR_Y_STEP * (CURSOR_ITEMS - 1) ||
      (g - CURSOR_Y_FIRST) % CURSOR_Y_STEP)
    return -1;
  if (!cursor_part(s0, 1, CURSOR_TILE, 1, false, CURSOR_X, g) ||
      !cursor_part(sprite_at(vdp, 1), 2, CURSOR_TILE, 1, true, CURSOR_X_RIGHT, g) ||
      !cursor_part(sprite_at(vdp, 2), 3, CURSOR_TILE_LOW, 0, false, CURSOR_X - 1, g + 1) ||
      !cursor_part(sprite_at(vdp, 3), 4, CURSOR_TILE_LOW, 0, true, CURSOR_X_RIGHT - 1, g + 1))
    return -1;
  return g;
}

bool mode_supported(const uint8_t* r) {
  const uint32_t h = r[16] & 3, v = (r[16] >> 4) & 3;
  return (r[1] & 0x40) && (r[12] & 0x0F) == 1 && h != 2 && v != 2 && (r[11] & 3) != 1;
}

// ---- Drawing -------------------------------------------------------------------

// The pixel byte of sprite s at screen column x0 + px on `line`, with the
// sprite's own tile order (columns of `height` tiles), flips honoured.
uint8_t sprite_pixel(const GenesisVdp* vdp, const Sprite& s, uint32_t attr, int32_t px, int32_t ry) {
  const uint32_t wc = ((s.size >> 2) & 3) + 1u, hc = (s.size & 3) + 1u;
  const uint32_t tr = (uint32_t)ry / 8, vr = (attr & NAME_VFLIP) ? hc - 1 - tr : tr;
  const uint32_t tc = (uint32_t)px / 8, hcol = (attr & NAME_HFLIP) ? wc - 1 - tc : tc;
  const uint32_t name = (attr & ~NAME_PATTERN) | (((attr & NAME_PATTERN) + hcol * hc + vr) & NAME_PATTERN);
  return tile_pixel(vdp->vram, name, (uint32_t)px & 7, (uint32_t)ry & 7);
}

struct Row {
  const GenesisVdp* vdp;
  int32_t line;
  uint32_t* out;
  int32_t width;
  int32_t left;
  uint8_t covered[wide::CANVAS_MAX_W];  // columns another sprite covers
};

bool plane_a_clear(const Row& row, int32_t sx) { return !(plane_a_at(row.vdp, sx, row.line).pixel & PIXEL_OPAQUE); }

uint32_t colour(const GenesisVdp* vdp, uint32_t index) {
  return cram_argb(vdp->cram[index & 0x3F], GENESIS_DAC_NORMAL);
}

// One tile row at screen column x (top line `top`): non-zero pixels where no
// other sprite covers the column and plane A is transparent.
void draw(Row& row, uint32_t name, int32_t x, int32_t top, uint32_t palette) {
  const int32_t ry = row.line - top;
  if (ry < 0 || ry > 7) return;
  for (int32_t px = 0; px < 8; ++px) {
    const int32_t sx = x + px, col = sx + row.left;
    if (col < 0 || col >= row.width || row.covered[col]) continue;
    const uint8_t p = tile_pixel(row.vdp->vram, name, (uint32_t)px, (uint32_t)ry);
    if (!(p & PIXEL_COLOR) || !plane_a_clear(row, sx)) continue;
    row.out[col] = colour(row.vdp, palette * 16 + (p & PIXEL_COLOR));
  }
}

// Walks the sprites after the cursor in link order: marks the columns they
// cover on the row and, with g >= 0, shows the native item's text (the
// sprites of the cursor's lower line) in palette line 0.
void other_sprites(Row& row, int32_t g) {
  std::memset(row.covered, 0, (size_t)row.width);
  uint8_t visited[SPRITES_MAX] = {};
  for (uint32_t i = 0; i < CURSOR_SPRITES; ++i) visited[i] = 1;
  for (uint32_t n = CURSOR_SPRITES; n < SPRITES_MAX && !visited[n];) {
    visited[n] = 1;
    const Sprite s = sprite_at(row.vdp, n);
    const int32_t top = s.y - SPRITE_ORIGIN, ry = row.line - top;
    const uint32_t wc = ((s.size >> 2) & 3) + 1u, hc = (s.size & 3) + 1u;
    const uint32_t tile = s.attr & NAME_PATTERN;
    const bool item_text = g >= 0 && s.y == g + 1 && s.x >= ITEM_X_FIRST && s.x <= ITEM_X_LAST &&
                           palette_line(s.attr) == 1 && tile >= ITEM_TILE_FIRST && tile <= ITEM_TILE_LAST;
    if (ry >= 0 && ry < (int32_t)(8 * hc)) {
      for (int32_t px = 0; px < (int32_t)(8 * wc); ++px) {
        const int32_t col = s.x - SPRITE_ORIGIN + px + row.left;
        if (col < 0 || col >= row.width) continue;
        const uint8_t p = sprite_pixel(row.vdp, s, s.attr, px, ry);
        if (!(p & PIXEL_OPAQUE)) continue;
        row.covered[col] = 1;
        const uint32_t i = p & PIXEL_COLOR;
        if (item_text && row.out[col] == colour(row.vdp, 16 + i)) row.out[col] = colour(row.vdp, i);
      }
    }
    if (s.link == 0) break;
    n = s.link;
  }
}

// Covers the game's cursor sprites on the row with the background where
// nothing else shows through.
void hide_cursor(Row& row, Kd1TitleBackgroundFn background_pixel) {
  for (uint32_t n = 0; n < CURSOR_SPRITES; ++n) {
    const Sprite s = sprite_at(row.vdp, n);
    const int32_t ry = row.line - (s.y - SPRITE_ORIGIN);
    if (ry < 0 || ry > 7) continue;
    for (int32_t px = 0; px < 8; ++px) {
      const int32_t sx = s.x - SPRITE_ORIGIN + px, col = sx + row.left;
      if (sx < 0 || sx >= NATIVE_W || col < 0 || col >= row.width || row.covered[col]) continue;
      if (!(sprite_pixel(row.vdp, s, s.attr, px, ry) & PIXEL_OPAQUE) || !plane_a_clear(row, sx)) continue;
      row.out[col] = background_pixel(row.vdp, sx, row.line);
    }
  }
}

}  // namespace

// ---- The row ---------------------------------------------------------------------

void kd1_title_menu_art_row(const GenesisVdp* vdp, int32_t line, uint32_t* out, int32_t width, int32_t left,
                            int32_t selection, int modal, Kd1TitleBackgroundFn background_pixel) {
  if (!vdp || !out || width < 1 || width > wide::CANVAS_MAX_W || line < 0 || line >= NATIVE_H) return;
  const bool pending = selection >= KD1_MENU_MOVING && selection < KD1_MENU_MOVING + CURSOR_ITEMS;
  if (!pending && (selection < 0 || selection > KD1_MENU_HOST_ITEM)) return;
  if (!mode_supported(vdp->regs)) return;
  const int32_t g = cursor_y(vdp);
  if (g < 0) return;
  const int32_t native_item = (g - CURSOR_Y_FIRST) / CURSOR_Y_STEP;
  // A pending move shows the host item until the game's cursor arrives.
  const bool highlighted =
      selection == KD1_MENU_HOST_ITEM || (pending && native_item != selection - KD1_MENU_MOVING);
  const int32_t cursor_top = g - SPRITE_ORIGIN;
  const bool label_line = line >= LABEL_LINE && line < LABEL_LINE + 8;
  const bool cursor_line = line >= cursor_top && line <= cursor_top + 8;
  if (!label_line && !(highlighted && (cursor_line || line == LABEL_LINE - 1))) return;

  Row row;
  row.vdp = vdp;
  row.line = line;
  row.out = out;
  row.width = width;
  row.left = left;
  const bool lit = highlighted && !modal;
  other_sprites(row, lit ? g : -1);
  if (lit) {
    if (background_pixel) hide_cursor(row, background_pixel);
    for (uint32_t n : {3u, 2u, 1u, 0u}) {
      const Sprite s = sprite_at(vdp, n);
      draw(row, s.attr & (NAME_PATTERN | NAME_HFLIP | NAME_VFLIP), s.x - SPRITE_ORIGIN,
           n >= 2 ? LABEL_LINE : LABEL_LINE - 1, palette_line(s.attr));
    }
  }
  for (uint32_t i = 0; i < sizeof kLabelTiles / sizeof kLabelTiles[0]; ++i)
    draw(row, kLabelTiles[i], LABEL_X + 8 * (int32_t)i, LABEL_LINE, lit ? 1 : 0);
}
