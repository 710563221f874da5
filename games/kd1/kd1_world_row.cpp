// The widened-world row composer: one canvas row of game 1's field or battle
// view rebuilt from the producer's snapshots, so that the world (terrain,
// actors, sprites placed outside the native screen) continues beyond the
// native 320 columns while the status panel stays pinned to the right edge.
//
// Layers are built as the VDP's: plane bytes for planes A and B, a sprite
// layer of colour, present, priority and the two operator flags; then mixed
// per column exactly as the renderer mixes a row (gvdp_compose_captured), so
// that on native rows the canvas columns of the native field show what the
// console shows. Every column taken from guest data is clipped to the row.
//
// Sections: layer helpers; native planes and the full-plane re-render; grid
// markers; actors and status tiles; the sprite walk; native sprites; mixing;
// the row (terrain first, then each layer in the order above).
#include <algorithm>
#include <cstring>

#include "games/kd1/kd1_video_internal.h"
#include "games/kd1/kd1_world.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/vdp_render.h"

using namespace kd1::video;
using namespace kd1::video::wide;

namespace {

enum : uint32_t {
  SPRITES_MAX = 80,               // H40 sprite table entries
  STATUS_TILE_VRAM = 0x5C60,      // the status tile drawn on the actor RAM $FF0152 names
  COLOR_HIGHLIGHT_OP = 62,        // palette line 3, colour 14
  COLOR_SHADOW_OP = 63,           // palette line 3, colour 15
  SPAWN_TILE = 1494,              // the spawn's 4 x 4 sprite, shown while the spawn runs
  PANEL_SPRITE_X = 335,           // status-panel sprites lie right of this hardware x
  MARKER_PAIRS = 37,
  MARKER_END = 255,
  FULLPLANE_BEYOND = 1,           // hazard bit 0: plane A also beyond the native columns
};

// ---- Layer helpers -------------------------------------------------------------

struct Row {
  Producer& p;
  int32_t w;
  bool in(int32_t col) const { return col >= 0 && col < w; }
  void sprite(int32_t col, uint8_t color, uint8_t present, uint8_t priority, uint8_t shadow, uint8_t highlight) {
    p.sprite_color[col] = color;
    p.sprite_present[col] = present;
    p.sprite_priority[col] = priority;
    p.shadow_op[col] = shadow;
    p.highlight_op[col] = highlight;
  }
  // A sprite or actor pixel of CRAM index `color`: an operator under shadow/highlight.
  void colour(int32_t col, uint8_t color, uint8_t priority, bool sh) {
    if (sh && color == COLOR_SHADOW_OP)
      sprite(col, 0, 0, priority, 1, 0);
    else if (sh && color == COLOR_HIGHLIGHT_OP)
      sprite(col, 0, 0, priority, 0, 1);
    else
      sprite(col, color, 1, priority, 0, 0);
  }
};

int32_t s16(const uint8_t* ram, uint32_t off) { return (int16_t)(ram[off] << 8 | ram[off + 1]); }

// The word of scroll-table entry `line` (clamped to the screen) in the VDP's
// horizontal scroll mode; word 0 plane A, word 1 plane B.
uint32_t hscroll(const GenesisVdp* vdp, int32_t line, int word) {
  const uint32_t table = ((uint32_t)vdp->regs[13] << 10) & 0xFFFF;
  const uint32_t row = (uint32_t)(line < 0 ? 0 : line > NATIVE_H - 1 ? NATIVE_H - 1 : line);
  uint32_t entry;
  switch (vdp->regs[11] & 3) {
    case 0: entry = table; break;
    case 2: entry = table + (row & ~7u) * 4; break;
    default: entry = table + row * 4; break;
  }
  return vram_word(vdp->vram, entry + 2 * (uint32_t)word) & 0x3FF;
}

constexpr uint32_t kPlaneCells[4] = {32, 64, 0, 128};

// Status-panel sprites: right of the field with one of the panel's tiles.
bool panel_tile(uint32_t t) { return (t >= 338 && t <= 434) || t == 687 || t == 696 || t == 730; }
// Redrawn on the actors by the status-tile step.
bool status_tile(uint32_t t) { return t == 733 || t == 734 || t == 737 || t == 738 || t == 739; }

struct SpriteEntry {
  int32_t y, x;  // hardware coordinates
  uint32_t wc, hc, link, attr;
};

// Entry n < 80 of the table at register 5: at most $FC00 + 80 x 8, inside VRAM.
SpriteEntry sprite_entry(const GenesisVdp* vdp, uint32_t n) {
  const uint8_t* v = vdp->vram + ((uint32_t)(vdp->regs[5] & 0x7E) << 9) + 8 * n;
  SpriteEntry e;
  e.y = (int32_t)((uint32_t)(v[0] << 8 | v[1]) & 0x3FF);
  e.wc = ((v[2] >> 2) & 3) + 1u;
  e.hc = (v[2] & 3) + 1u;
  e.link = v[3] & 0x7Fu;
  e.attr = (uint32_t)(v[4] << 8 | v[5]);
  e.x = (int32_t)((uint32_t)(v[6] << 8 | v[7]) & 0x1FF);
  return e;
}

bool panel_sprite(const SpriteEntry& e) { return e.x > (int32_t)PANEL_SPRITE_X && panel_tile(e.attr & NAME_PATTERN); }

// ---- Native planes and the full-plane re-render ------------------------------------

// Plane A's pixel byte at screen (sx, line) from the snapshot's registers,
// with the plane row it came from.
uint8_t plane_a_pixel(const GenesisVdp* vdp, int32_t sx, int32_t line, uint32_t* plane_row, uint32_t* name_out) {
  const uint8_t* r = vdp->regs;
  const uint32_t w = kPlaneCells[r[16] & 3], h = kPlaneCells[(r[16] >> 4) & 3];
  if (!w || !h) return 0;
  const uint32_t base = ((uint32_t)(r[2] & 0x38) << 10) & 0xFFFF;
  int32_t column = 0;
  if (r[11] & 4) column = sx < 0 ? 0 : sx >= NATIVE_W ? 19 : sx >> 4;
  const int64_t hs = hscroll(vdp, line, 0), vs = vdp->vsram[2 * column] & 0x3FF;
  const uint32_t px = (uint32_t)(((int64_t)sx - hs) & (int64_t)(w * 8 - 1));
  const uint32_t py = (uint32_t)(((int64_t)line + vs) & (int64_t)(h * 8 - 1));
  const uint32_t name = vram_word(vdp->vram, base + 2 * (px / 8 + w * (py / 8)));
  *plane_row = py;
  *name_out = name;
  return tile_pixel(vdp->vram, name, px & 7, py & 7);
}

// dst[at + i] := src[i] for i < n, clipped to the row's w columns.
void copy_clipped(uint8_t* dst, int32_t w, int64_t at, const uint8_t* src, int32_t n) {
  const int64_t first = at < 0 ? -at : 0, last = std::min<int64_t>(n, (int64_t)w - at);
  if (last > first) std::memcpy(dst + at + first, src + first, (size_t)(last - first));
}

void native_planes(Row& row, const GenesisVdp* vdp, const GvdpCapturedRow* raster, int32_t line, int32_t left,
                   uint32_t fullplane, int field) {
  Producer& p = row.p;
  copy_clipped(p.plane_b, row.w, left, raster->plane_b, FIELD_COLUMNS);
  if (!fullplane) {
    if (field) {
      copy_clipped(p.plane_a, row.w, row.w / 2 - NATIVE_W / 2, raster->plane_a, NATIVE_W);
    } else {
      copy_clipped(p.plane_a, row.w, left, raster->plane_a, FIELD_COLUMNS);
      copy_clipped(p.plane_a, row.w, row.w - PANEL_COLUMNS, raster->plane_a + FIELD_COLUMNS, PANEL_COLUMNS);
    }
    return;
  }
  if (line < 0 || line >= NATIVE_H) return;
  const bool beyond = fullplane & FULLPLANE_BEYOND;
  for (int32_t col = 0; col < row.w; ++col) {
    const int32_t sx = col - left;
    const bool native = sx >= 0 && sx < NATIVE_W;
    if (!native && !beyond) continue;
    uint32_t plane_row = 0, name = 0;
    const uint8_t b = plane_a_pixel(vdp, sx, line, &plane_row, &name);
    if (!native) {
      const uint32_t t = name & NAME_PATTERN;
      if (plane_row > 63 || !(name & NAME_PRIORITY) || t < 339 || t > 358) continue;
    }
    p.plane_a[col] = b;
  }
}

// ---- Grid markers ------------------------------------------------------------------

bool marker_listed(const uint8_t* ram, uint32_t list, uint32_t cx, uint32_t cy) {
  for (uint32_t i = 0; i < MARKER_PAIRS; ++i) {
    const uint32_t c = ram[list + 2 * i], r = ram[list + 2 * i + 1];
    if (c == MARKER_END) return false;
    if (c == cx && r == cy) return true;
  }
  return false;
}

void grid_markers(Row& row, const GenesisVdp* vdp, int32_t line, int32_t left) {
  Producer& p = row.p;
  const uint8_t* ram = p.frame_ram;
  const uint32_t flags = ram[RAM_OVERLAY_FLAGS];
  if (!(flags & 0x0C) || line < 16 || line > 207) return;
  const uint32_t block = flags & 0x40 ? RAM_MARKER_BLOCK_2 : RAM_MARKER_BLOCK_1;
  const uint32_t oc = ram[RAM_ORIGIN_COLUMN], orow = ram[RAM_ORIGIN_ROW];
  const uint32_t ly = (uint32_t)(line - 16);
  const uint32_t cy = orow + ly / 32;
  for (int32_t nx = 16; nx <= 207; ++nx) {
    const int32_t col = left + nx;
    if (!row.in(col) || (p.plane_a[col] & PIXEL_OPAQUE)) continue;
    const uint32_t lx = (uint32_t)(nx - 16), cx = oc + lx / 32;
    const bool listed = ((flags & 0x04) && marker_listed(ram, RAM_MARKERS_1, cx, cy)) ||
                        ((flags & 0x08) && marker_listed(ram, RAM_MARKERS_2, cx, cy));
    if (!listed) continue;
    const uint32_t tile = ((ly % 32) / 8) * 4 + (lx % 32) / 8;
    const uint32_t name = (uint32_t)(ram[block + 2 * tile] << 8 | ram[block + 2 * tile + 1]) ^ NAME_PRIORITY;
    const uint8_t b = tile_pixel(vdp->vram, name, lx & 7, ly & 7);
    if (b & PIXEL_OPAQUE) p.plane_a[col] = b;
  }
}

// ---- Actors and status tiles ----------------------------------------------------------

struct StatusTile {
  uint32_t pattern;
  int32_t x_offset;
  uint32_t id_at;  // RAM offset of the actor id it belongs to
};
constexpr StatusTile kStatusTiles[] = {
    {737, 8, 0x7BDE}, {738, 16, 0x7BF0}, {733, 24, 0x7BDF}, {734, 24, 0x7BF1}, {STATUS_TILE_VRAM / 32, 0, RAM_STATUS_ACTOR},
};

void actors(Row& row, const GenesisVdp* vdp, int32_t line, int32_t left, int32_t dx, int32_t dy, bool sh) {
  Producer& p = row.p;
  const bool tiles = !(p.frame_ram[RAM_OVERLAY_FLAGS] & 0x80);
  for (uint32_t k = p.count; k-- > 0;) {
    if (!p.valid[k]) continue;
    const VisibleActor& a = p.actors[k];
    const int64_t top = (int64_t)a.y - dy, fy = (int64_t)line - top;
    if (fy < 0 || fy >= 32) continue;
    const ActorFrame& f = p.frames[k];
    const uint8_t priority = (uint8_t)(f.attribute >> 15);
    const int64_t x0 = (int64_t)left + a.x + dx;
    for (int32_t fx = 0; fx < 32; ++fx) {
      const int64_t col = x0 + fx;
      if (col < 0 || col >= row.w) continue;
      uint8_t c = 0;
      if (kd1_world_actor_pixel(&f, fx, (int32_t)fy, &c) && (c & 15)) row.colour((int32_t)col, c, priority, sh);
    }
    if (!tiles || fy >= 8) continue;
    for (const StatusTile& t : kStatusTiles) {
      if (p.frame_ram[t.id_at] != a.id) continue;
      for (int32_t tx = 0; tx < 8; ++tx) {
        const int64_t col = x0 + t.x_offset + tx;
        if (col < 0 || col >= row.w) continue;
        const uint8_t b = tile_pixel(vdp->vram, t.pattern, (uint32_t)tx, (uint32_t)fy);
        if (b & PIXEL_OPAQUE) row.colour((int32_t)col, b & 0x0F, priority, sh);
      }
    }
  }
}

// ---- The sprite walk ----------------------------------------------------------------------

bool walk_skips(const SpriteEntry& e, int spawn, bool panel_skipped) {
  const uint32_t t = e.attr & NAME_PATTERN;
  if (status_tile(t)) return true;
  if (e.wc == 4 && e.hc == 4 && t >= 742 && (t - 742) % 16 == 0 && (t - 742) / 16 <= 47)
    return !(t == SPAWN_TILE && spawn);
  return panel_skipped && panel_sprite(e);
}

void sprite_walk(Row& row, const GenesisVdp* vdp, int32_t line, int32_t left, int spawn, bool panel_skipped, bool sh) {
  uint8_t taken[CANVAS_MAX_W];
  std::memset(taken, 0, (size_t)row.w);
  uint8_t visited[SPRITES_MAX] = {};
  bool covered = false;
  uint32_t n = 0;
  for (uint32_t step = 0; step < SPRITES_MAX && n < SPRITES_MAX && !visited[n]; ++step) {
    visited[n] = 1;
    const SpriteEntry e = sprite_entry(vdp, n);
    const int32_t sy = e.y - 128, ry = line - sy;
    if (ry >= 0 && ry < (int32_t)(8 * e.hc)) {
      if (e.x == 0 && covered) break;  // the VDP's masking sprite
      covered = true;
      if (!walk_skips(e, spawn, panel_skipped)) {
        const uint32_t tr = (uint32_t)ry / 8, vr = (e.attr & NAME_VFLIP) ? e.hc - 1 - tr : tr;
        for (int32_t px = 0; px < (int32_t)(8 * e.wc); ++px) {
          const int32_t col = e.x - 128 + left + px;
          if (!row.in(col) || taken[col]) continue;
          const uint32_t tc = (uint32_t)px / 8, hc = (e.attr & NAME_HFLIP) ? e.wc - 1 - tc : tc;
          const uint32_t name = (e.attr & ~NAME_PATTERN) | (((e.attr & NAME_PATTERN) + hc * e.hc + vr) & NAME_PATTERN);
          const uint8_t b = tile_pixel(vdp->vram, name, (uint32_t)px & 7, (uint32_t)ry & 7);
          if (!(b & PIXEL_OPAQUE)) continue;
          taken[col] = 1;
          row.colour(col, b & 0x3F, b >> 7, sh);
        }
      }
    }
    if (e.link == 0) break;
    n = e.link;
  }
}

// ---- Native sprites ---------------------------------------------------------------------

// The captured sprite layer: status-panel sprites at the right edge, the
// field's columns in place (cleared where the console shows no sprite),
// other sprites of the panel's columns where they drew.
void native_sprites(Row& row, const GenesisVdp* vdp, const GvdpCapturedRow* raster, int32_t left, bool panel_moved) {
  Producer& p = row.p;
  copy_clipped(p.sprite_color, row.w, left, raster->sprite_color, FIELD_COLUMNS);
  copy_clipped(p.sprite_present, row.w, left, raster->sprite_opaque, FIELD_COLUMNS);
  copy_clipped(p.sprite_priority, row.w, left, raster->sprite_priority, FIELD_COLUMNS);
  copy_clipped(p.shadow_op, row.w, left, raster->shadow_ops, FIELD_COLUMNS);
  copy_clipped(p.highlight_op, row.w, left, raster->highlight_ops, FIELD_COLUMNS);
  int8_t panel[SPRITES_MAX];  // -1 not looked up yet
  std::memset(panel, -1, sizeof panel);
  // Left of screen x 208 (hardware x 336) no status-panel sprite draws.
  const int32_t from = panel_moved ? (int32_t)PANEL_SPRITE_X + 1 - 128 : FIELD_COLUMNS;
  for (int32_t nx = from; nx < NATIVE_W; ++nx) {
    if (!(raster->sprite_opaque[nx] | raster->shadow_ops[nx] | raster->highlight_ops[nx])) continue;
    const uint32_t owner = raster->sprite_owner[nx];
    bool moved = false;
    if (panel_moved && owner >= 1 && owner <= SPRITES_MAX) {
      if (panel[owner - 1] < 0) panel[owner - 1] = panel_sprite(sprite_entry(vdp, owner - 1)) ? 1 : 0;
      moved = panel[owner - 1] == 1;
    }
    const uint8_t c = raster->sprite_color[nx], o = raster->sprite_opaque[nx], pr = raster->sprite_priority[nx],
                  so = raster->shadow_ops[nx], ho = raster->highlight_ops[nx];
    const int32_t col = left + nx;
    if (moved) {
      if (nx < FIELD_COLUMNS && row.in(col)) row.sprite(col, 0, 0, 0, 0, 0);
      if (row.in(row.w - NATIVE_W + nx)) row.sprite(row.w - NATIVE_W + nx, c, o, pr, so, ho);
    } else if (nx >= FIELD_COLUMNS && row.in(col)) {
      row.sprite(col, c, o, pr, so, ho);
    }
  }
}

// ---- Mixing -------------------------------------------------------------------------------

// The renderer's order and shadow/highlight rules for one column, by the
// column's bits: A opaque, A high, B opaque, B high, sprite present, sprite
// high, shadow operator, highlight operator, sprite colour 14, shadow/
// highlight on. Result: bits 0-1 the layer (0 backdrop, 1 B, 2 A, 3 sprite),
// bits 2-3 the DAC table.
enum : uint32_t {
  MIX_AO = 1, MIX_AH = 2, MIX_BO = 4, MIX_BH = 8, MIX_SO = 16, MIX_SHI = 32,
  MIX_SHADOW_OP = 64, MIX_HIGHLIGHT_OP = 128, MIX_COLOUR_14 = 256, MIX_SH = 512,
};

constexpr uint8_t mix_entry(uint32_t i) {
  const bool ao = i & MIX_AO, ah = i & MIX_AH, bo = i & MIX_BO, bh = i & MIX_BH, so = i & MIX_SO,
             shi = i & MIX_SHI, sh_op = i & MIX_SHADOW_OP, hl_op = i & MIX_HIGHLIGHT_OP;
  uint8_t layer;
  if (so && shi) layer = 3;
  else if (ao && ah) layer = 2;
  else if (bo && bh) layer = 1;
  else if (so) layer = 3;
  else if (ao) layer = 2;
  else if (bo) layer = 1;
  else layer = 0;
  if (!(i & MIX_SH)) return layer;
  const bool plane_pri = ah || bh;
  const bool high_plane = (ao && ah) || (bo && bh);
  const bool op_applies = shi || !high_plane;
  const bool shadow = (!(so || sh_op || hl_op) && !plane_pri) || (sh_op && op_applies) ||
                      (so && !shi && !plane_pri && !(i & MIX_COLOUR_14));
  if (shadow) return (uint8_t)(layer | GENESIS_DAC_SHADOW << 2);
  if (hl_op && plane_pri && op_applies) return (uint8_t)(layer | GENESIS_DAC_HIGHLIGHT << 2);
  return layer;
}

struct MixTable {
  uint8_t e[1024];
  constexpr MixTable() : e() {
    for (uint32_t i = 0; i < 1024; ++i) e[i] = mix_entry(i);
  }
};
constexpr MixTable kMix;

// Without branches on the layer bits: they vary from column to column.
void mix_row(const Producer& p, const uint16_t* cram, int32_t w, uint8_t bk, bool sh, uint32_t* out) {
  const uint32_t shbit = sh ? (uint32_t)MIX_SH : 0u;
  // The row's 64 colours as DAC table indices.
  uint16_t dac[64];
  for (int c = 0; c < 64; ++c) dac[c] = genesis_dac_index(cram[c]);
  for (int32_t col = 0; col < w; ++col) {
    const uint32_t a = p.plane_a[col], b = p.plane_b[col], s = p.sprite_color[col];
    const uint32_t i = (a >> 6 & 1) | (a >> 6 & 2) | (b >> 4 & 4) | (b >> 4 & 8) |
                       (p.sprite_present[col] & 1u) << 4 | (p.sprite_priority[col] & 1u) << 5 |
                       (p.shadow_op[col] & 1u) << 6 | (p.highlight_op[col] & 1u) << 7 |
                       (uint32_t)((s & 0x0F) == 14) << 8 | shbit;
    const uint32_t e = kMix.e[i];
    const uint32_t candidates = (uint32_t)bk | (b & 0x3F) << 8 | (a & 0x3F) << 16 | (s & 0x3F) << 24;
    const uint32_t res = (candidates >> ((e & 3) * 8)) & 0x3F;
    out[col] = genesis_dac_colors[e >> 2][dac[res]];
  }
}

}  // namespace

// ---- The row ---------------------------------------------------------------------------------

namespace kd1::video {

void world_row(Producer& p, const GenesisVdp* vdp, int32_t line, int32_t canvas_w, const GvdpCapturedRow* raster,
               int effects, uint32_t fullplane, int field, int spawn, uint32_t* out) {
  if (!vdp || !out || canvas_w < NATIVE_W || canvas_w > CANVAS_MAX_W) return;
  if (!p.actor_cache_valid || p.actor_cache_width != canvas_w) prepare_actors(p, canvas_w);
  const size_t n = (size_t)canvas_w;
  std::memset(p.plane_a, 0, n);
  std::memset(p.plane_b, 0, n);
  std::memset(p.sprite_color, 0, n);
  std::memset(p.sprite_present, 0, n);
  std::memset(p.sprite_priority, 0, n);
  std::memset(p.shadow_op, 0, n);
  std::memset(p.highlight_op, 0, n);
  Row row{p, canvas_w};
  const uint8_t* ram = p.frame_ram;
  const int32_t left = p.frame_visor.native_left;
  const int32_t wx = s16(ram, RAM_WORLD_X), wy = s16(ram, RAM_WORLD_Y);
  int32_t dx = 0, dy = 0;
  if ((vdp->regs[13] & 0x3F) == 0x34 && (vdp->regs[4] & 7) == 7) {
    dx = (int32_t)hscroll(vdp, line, 1) - (int32_t)(ram[RAM_CAMERA_X] << 8 | ram[RAM_CAMERA_X + 1]);
    dy = (((int32_t)(vdp->vsram[1] & 0x3FF) - (int32_t)(ram[RAM_CAMERA_Y] << 8 | ram[RAM_CAMERA_Y + 1])) & 1023);
    if (dy >= 512) dy -= 1024;
  }
  const bool sh = raster ? raster->shadow_highlight != 0 : (vdp->regs[12] & 8) != 0;
  const uint8_t bk = raster ? (uint8_t)(raster->backdrop & 0x3F) : (uint8_t)(vdp->regs[7] & 0x3F);

  // 1. Terrain.
  const WorldSource src = {g_rom, ROM_BYTES, ram, RAM_SIZE, vdp->vram, 0x10000};
  const int64_t oc = ram[RAM_ORIGIN_COLUMN], orow = ram[RAM_ORIGIN_ROW];
  const int64_t ty = (int64_t)dy + 32 * orow + line - wy - 16;
  kd1_world_terrain_row(&src, -(int64_t)left - 16 + 32 * oc - wx - dx, ty, canvas_w, p.plane_b);
  // 2. Native planes.
  if (raster) native_planes(row, vdp, raster, line, left, fullplane, field);
  // 3. Grid markers.
  if (!fullplane) grid_markers(row, vdp, line, left);
  // 4. Actors and their status tiles.
  if (!spawn) actors(row, vdp, line, left, dx, dy, sh);
  // 5. The sprite table.
  const bool panel_skipped = !effects && !field;
  sprite_walk(row, vdp, line, left, spawn, panel_skipped, sh);
  // 6. Native sprites.
  if (raster) native_sprites(row, vdp, raster, left, panel_skipped);
  // 7. Mixing.
  mix_row(p, vdp->cram, canvas_w, bk, sh, out);
}

}  // namespace kd1::video
