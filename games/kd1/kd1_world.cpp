// Game 1's world readers: terrain cells, the LZ decompressor, actor frames
// and the visible-actor list, over snapshots of RAM, ROM and VRAM.
//
// The game's data layout read here (RAM offsets from $FF0000, big-endian):
//   $0204/$0206  world position x, y (signed words)
//   $0206 + 4t   block index of each 16 x 16 quadrant of terrain type t
//   $0208/$0209  plane column and row offsets of the live field view
//   $060A + 8b   the four name words of block b (TL, TR, BL, BR)
//   $5F34 + 16i  actor record of id i: type, animation offset, -, -, x, y,
//                height offsets, animation set, clock, ..., palette lock (14)
//   $6F34        actor map: 40 rows x 40 cells x 2 ids (80 bytes a row)
//   $7BD4/$7BD5  map origin column and row
//   $7BF8        terrain map: 40 x 40 bytes (0 none, 128 live, else a type)
// ROM: the actor type table at $070010 (8 bytes a type, 40 bytes a group of
// 16; type 118 at $070128): frame table F and script table S, both longs;
// the global frame table's offset, a long at $070000.
//
// Every read is checked against its source: ROM reads one by one (guest
// offsets reach anywhere), RAM and VRAM by their sizes once (they must be
// whole, and guest bytes index only within them). Guest bytes that point
// outside a source give no pixel or a failed lookup, never a stray read.
//
// Sections: checked reads; terrain; decompressor; actor frames; visible actors.
#include "games/kd1/kd1_world.h"

#include <algorithm>

#include "games/kd1/kd1_video_internal.h"

using namespace kd1::video;

namespace {

enum : uint32_t {
  MAP_CELLS = 40,
  CELL_PIXELS = 32,
  RAM_SIZE = 0x10000,
  VRAM_SIZE = 0x10000,

  RAM_WORLD_X = 0x0204,
  RAM_WORLD_Y = 0x0206,
  RAM_QUADRANT_BLOCKS = 0x0206,
  RAM_PLANE_COLUMN = 0x0208,
  RAM_PLANE_ROW = 0x0209,
  RAM_BLOCK_NAMES = 0x060A,
  RAM_ACTOR_RECORDS = 0x5F34,
  RAM_ACTOR_MAP = 0x6F34,
  RAM_ORIGIN_COLUMN = 0x7BD4,
  RAM_ORIGIN_ROW = 0x7BD5,
  RAM_TERRAIN_MAP = 0x7BF8,

  TERRAIN_LIVE = 128,
  LIVE_COLUMNS = 16,       // the VDP plane holds a 16 x 8 window of cells
  LIVE_ROWS = 8,
  VRAM_FIELD_PLANE = 0xE000,  // 64 x 32 cells
  BLOCK_NAME_BASE = 0x6052,   // tile base $052, palette line 3

  ROM_GLOBAL_FRAMES = 0x070000,
  ROM_ACTOR_TYPES = 0x070010,
  ROM_ACTOR_TYPE_118 = 0x070128,
  ACTOR_TYPE_118 = 118,
  FIRST_GLOBAL_FRAME = 192,

  LZ_BLOCK = 512,
};

// ---- Checked reads ------------------------------------------------------------

inline bool read8(const uint8_t* p, uint32_t size, uint64_t at, uint32_t* v) {
  if (!p || at >= size) return false;
  *v = p[at];
  return true;
}
inline bool read16(const uint8_t* p, uint32_t size, uint64_t at, uint32_t* v) {
  if (!p || size < 2 || at > size - 2u) return false;
  *v = (uint32_t)p[at] << 8 | p[at + 1];
  return true;
}
inline bool read32(const uint8_t* p, uint32_t size, uint64_t at, uint32_t* v) {
  if (!p || size < 4 || at > size - 4u) return false;
  *v = (uint32_t)p[at] << 24 | (uint32_t)p[at + 1] << 16 | (uint32_t)p[at + 2] << 8 | p[at + 3];
  return true;
}

inline bool rom8(const WorldSource* s, uint64_t at, uint32_t* v) { return read8(s->rom, s->rom_size, at, v); }
inline bool rom16(const WorldSource* s, uint64_t at, uint32_t* v) { return read16(s->rom, s->rom_size, at, v); }
inline bool rom32(const WorldSource* s, uint64_t at, uint32_t* v) { return read32(s->rom, s->rom_size, at, v); }

// ---- Terrain --------------------------------------------------------------------

// The name word of a terrain cell's pixel: a live cell (128) from the VDP's
// field plane, whose 64 x 32 cells hold the 16 x 8 cells around the map
// origin at the view's column and row offsets; another type from its block.
// The RAM is whole (64 KiB): every offset formed here from guest bytes lies
// below $8240.
bool terrain_name(const uint8_t* ram, const uint8_t* vram, uint32_t cell, uint32_t cx, uint32_t cy, uint32_t px,
                  uint32_t py, uint32_t* name) {
  if (cell == TERRAIN_LIVE) {
    int32_t a = (int32_t)(cx + 3) - (int32_t)ram[RAM_ORIGIN_COLUMN];
    int32_t b = (int32_t)(cy + 1) - (int32_t)ram[RAM_ORIGIN_ROW];
    if (a < 0 || a >= (int32_t)LIVE_COLUMNS || b < 0 || b >= (int32_t)LIVE_ROWS) return false;
    uint32_t row = ((uint32_t)b * 4 + py / 8 + ram[RAM_PLANE_ROW]) % 32;
    uint32_t col = ((uint32_t)a * 4 + px / 8 + ram[RAM_PLANE_COLUMN]) % 64;
    *name = vram_word(vram, VRAM_FIELD_PLANE + 2 * (row * 64 + col));
    return true;
  }
  uint32_t block = ram[RAM_QUADRANT_BLOCKS + 4 * cell + px / 16 + 2 * (py / 16)];
  uint32_t at = RAM_BLOCK_NAMES + 8 * block + ((py & 8) ? 4 : 0) + ((px & 8) ? 2 : 0);
  *name = ((uint32_t)(ram[at] << 8 | ram[at + 1]) + BLOCK_NAME_BASE) & 0xFFFF;
  return true;
}

// ---- Actor frames ---------------------------------------------------------------

// The script's frame entry for the clock: {h, frame index, duration}. 0 when
// the walk leaves the ROM or selects nothing within the step limit.
bool walk_script(const WorldSource* s, uint64_t pos, uint32_t clock, uint32_t* h, uint32_t* r) {
  bool looping = false;  // an $FF loop is counting its repeats
  int32_t repeats = 0;
  for (uint32_t step = 0; step < KD1_ACTOR_SCRIPT_STEPS; ++step) {
    uint32_t op, a, b;
    if (!rom8(s, pos, &op)) return false;
    switch (op) {
      case 0xFF:  // loop {j, n}: n jumps by j, then fall through
        if (!rom8(s, pos + 1, &a) || !rom8(s, pos + 2, &b)) return false;
        if (!looping) {
          looping = true;
          repeats = (int32_t)b - 1;
        } else if (repeats > 0) {
          --repeats;
        } else {
          looping = false;
          pos += 3;
          break;
        }
        pos = pos + 3 + (uint64_t)(int64_t)(int8_t)a;
        break;
      case 0xFE:  // jump {j}
        if (!rom8(s, pos + 1, &a)) return false;
        pos = pos + 2 + (uint64_t)(int64_t)(int8_t)a;
        break;
      case 0xFD:  // skip {x}
        pos += 2;
        break;
      case 0xFC:  // far jump: the long at the next even offset
        if (!rom32(s, (pos + 2) & ~(uint64_t)1, &a)) return false;
        pos = a;
        break;
      default:  // frame entry {h, r, t}
        if (!rom8(s, pos + 1, &a) || !rom8(s, pos + 2, &b)) return false;
        if (clock >= b) {
          clock -= b;
          pos += 3;
          break;
        }
        *h = op;
        *r = a;
        return true;
    }
  }
  return false;
}

}  // namespace

// ---- Terrain --------------------------------------------------------------------

int kd1_world_terrain_plane(const WorldSource* src, int32_t cell_x, int32_t cell_y, int32_t px, int32_t py,
                            uint8_t* out) {
  if (!src || !out || !src->ram || src->ram_size < RAM_SIZE || !src->vram || src->vram_size < VRAM_SIZE) return 0;
  if (cell_x < 0 || cell_x >= (int32_t)MAP_CELLS || cell_y < 0 || cell_y >= (int32_t)MAP_CELLS) return 0;
  if (px < 0 || px >= (int32_t)CELL_PIXELS || py < 0 || py >= (int32_t)CELL_PIXELS) return 0;
  const uint32_t cx = (uint32_t)cell_x, cy = (uint32_t)cell_y, x = (uint32_t)px, y = (uint32_t)py;
  const uint32_t cell = src->ram[RAM_TERRAIN_MAP + cx + MAP_CELLS * cy];
  uint32_t name;
  if (cell == 0 || !terrain_name(src->ram, src->vram, cell, cx, cy, x, y, &name)) return 0;
  *out = tile_pixel(src->vram, name, x & 7, y & 7);
  return 1;
}

int kd1_world_terrain_pixel(const WorldSource* src, int32_t cell_x, int32_t cell_y, int32_t px, int32_t py,
                            uint8_t* out) {
  uint8_t pixel;
  if (!out || !kd1_world_terrain_plane(src, cell_x, cell_y, px, py, &pixel)) return 0;
  *out = pixel & (PIXEL_PALETTE | PIXEL_COLOR);
  return 1;
}

void kd1_world_terrain_row(const WorldSource* src, int64_t x0, int64_t y, int32_t count, uint8_t* out) {
  if (!src || !out || count <= 0 || !src->ram || src->ram_size < RAM_SIZE || !src->vram || src->vram_size < VRAM_SIZE)
    return;
  const int64_t map = (int64_t)MAP_CELLS * CELL_PIXELS;
  if (y < 0 || y >= map) return;
  const uint32_t cy = (uint32_t)(y / CELL_PIXELS), py = (uint32_t)(y % CELL_PIXELS);
  int64_t i = x0 < 0 ? -x0 : 0;
  while (i < count && x0 + i < map) {
    const uint32_t x = (uint32_t)(x0 + i), cx = x / CELL_PIXELS, px = x % CELL_PIXELS;
    const int64_t run = std::min<int64_t>(8 - (px & 7), count - i);
    const uint32_t cell = src->ram[RAM_TERRAIN_MAP + cx + MAP_CELLS * cy];
    uint32_t name;
    if (cell != 0 && terrain_name(src->ram, src->vram, cell, cx, cy, px, py, &name))
      for (int64_t k = 0; k < run; ++k) out[i + k] = tile_pixel(src->vram, name, (px + (uint32_t)k) & 7, py & 7);
    i += run;
  }
}

// ---- Decompressor ---------------------------------------------------------------

// The stream: a size word (512), a method byte (ignored), then tokens c:
// n = (c & $7F) + 1 literal bytes, or with bit 7 set n bytes copied from
// distance d + 1 back in the output (d the next byte; overlapping copies
// repeat bytes).
int kd1_world_decompress(const WorldSource* src, uint32_t rom_offset, uint8_t* out512) {
  if (!src || !out512) return 0;
  uint32_t size, c, d;
  if (!rom16(src, rom_offset, &size) || size != LZ_BLOCK || !rom8(src, (uint64_t)rom_offset + 2, &c)) return 0;
  uint64_t pos = (uint64_t)rom_offset + 3;
  uint32_t done = 0;
  while (done < LZ_BLOCK) {
    if (!rom8(src, pos++, &c)) return 0;
    uint32_t n = (c & 0x7F) + 1;
    if (done + n > LZ_BLOCK) return 0;
    if (!(c & 0x80)) {
      if (pos + n > src->rom_size) return 0;
      for (uint32_t i = 0; i < n; ++i) out512[done++] = src->rom[pos + i];
      pos += n;
      continue;
    }
    if (!rom8(src, pos++, &d)) return 0;
    if (d + 1 > done) return 0;
    for (uint32_t i = 0; i < n; ++i, ++done) out512[done] = out512[done - (d + 1)];
  }
  return 1;
}

// ---- Actor frames ---------------------------------------------------------------

int kd1_world_actor_frame(const WorldSource* src, const uint8_t* actor_record, uint32_t id, ActorFrame* out_frame) {
  if (!src || !actor_record || !out_frame || id >= 256) return 0;
  const uint8_t* rec = actor_record;
  const uint32_t type = rec[0];
  if (type == 0) return 0;
  uint32_t entry = type == ACTOR_TYPE_118 ? ROM_ACTOR_TYPE_118
                                          : ROM_ACTOR_TYPES + (type - 1) / 16 * 40 + (type - 1) % 16 * 8;
  uint32_t frames, script, start;
  if (!rom32(src, entry, &frames) || !rom32(src, entry + 4, &script)) return 0;
  if (!frames || !script || frames >= src->rom_size || script >= src->rom_size) return 0;
  if (!rom16(src, (uint64_t)script + 8u * rec[7] + (rec[1] & 0xFEu), &start)) return 0;

  uint32_t h, r, data;
  if (!walk_script(src, (uint64_t)script + start, rec[8], &h, &r)) return 0;
  if (r < FIRST_GLOBAL_FRAME) {
    uint32_t offset;
    if (!rom16(src, (uint64_t)frames + 2 * r, &offset)) return 0;
    data = frames + offset;
  } else {
    uint32_t global;
    if (!rom32(src, ROM_GLOBAL_FRAMES, &global) || !rom32(src, (uint64_t)global + 4 * r - 768, &data)) return 0;
  }
  if (!kd1_world_decompress(src, data, out_frame->pixels)) return 0;

  uint32_t attribute = (h / 8) * 0x800;
  if (rec[7] != 10 && type > 15 && (rec[7] != 6 || type >= 48) && rec[14] == 0)
    attribute |= (id & 0x80) ? 0x4000 : 0x2000;
  out_frame->attribute = (uint16_t)attribute;
  out_frame->script = (uint16_t)(h * 256 + r);
  return 1;
}

int kd1_world_actor_pixel(const ActorFrame* frame, int32_t x, int32_t y, uint8_t* out) {
  if (!frame || !out || x < 0 || x >= (int32_t)CELL_PIXELS || y < 0 || y >= (int32_t)CELL_PIXELS) return 0;
  if (frame->attribute & NAME_HFLIP) x = 31 - x;
  if (frame->attribute & NAME_VFLIP) y = 31 - y;
  uint8_t b = frame->pixels[(x / 8) * 128 + (y / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
  uint8_t c = (x & 1) ? (b & 0x0F) : (uint8_t)(b >> 4);
  *out = (uint8_t)(((frame->attribute >> 13) & 3) * 16 + c);
  return 1;
}

// ---- Visible actors -------------------------------------------------------------

namespace {

inline bool meets(int32_t x, int32_t y, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
  return x < right && x + w > left && y < bottom && y + h > top;
}

}  // namespace

uint32_t kd1_visible_actors_rect(const WorldSource* src, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 VisibleActor* out_list) {
  if (!src || !src->ram || src->ram_size < RAM_SIZE || !out_list || right <= left || bottom <= top) return 0;
  // The RAM is whole, so every offset below (ids are bytes) lies inside it.
  const uint8_t* ram = src->ram;
  const int32_t wx = (int16_t)(ram[RAM_WORLD_X] << 8 | ram[RAM_WORLD_X + 1]);
  const int32_t wy = (int16_t)(ram[RAM_WORLD_Y] << 8 | ram[RAM_WORLD_Y + 1]);
  const int32_t oc = ram[RAM_ORIGIN_COLUMN], orow = ram[RAM_ORIGIN_ROW];
  bool seen[256] = {};
  uint32_t n = 0;
  for (int32_t j = 0; j < (int32_t)MAP_CELLS; ++j) {
    for (int32_t k = 0; k < (int32_t)MAP_CELLS; ++k) {
      for (uint32_t slot = 0; slot < 2; ++slot) {
        uint32_t id = ram[RAM_ACTOR_MAP + 80 * (uint32_t)j + 2 * (uint32_t)k + slot];
        if (id == 0 || id > KD1_VISIBLE_ACTORS_MAX || seen[id]) continue;
        seen[id] = true;
        const uint8_t* rec = ram + RAM_ACTOR_RECORDS + KD1_ACTOR_RECORD_BYTES * id;
        int32_t lx = (k - oc) * 32 + rec[4] + 16;
        int32_t row_base = (j - orow) * 32 + rec[5] + 8;
        int32_t ly = rec[6] + row_base;
        int32_t gx = wx + lx, gy = wy + ly;
        if (meets(gx, gy, 32, 32, left, top, right, bottom) || meets(lx, ly, 32, 8, left, top, right, bottom))
          out_list[n++] = VisibleActor{id, gx, gy, row_base};
      }
    }
  }
  // Stable insertion sort, largest row base first.
  for (uint32_t i = 1; i < n; ++i) {
    VisibleActor a = out_list[i];
    uint32_t at = i;
    for (; at > 0 && out_list[at - 1].sort_key < a.sort_key; --at) out_list[at] = out_list[at - 1];
    out_list[at] = a;
  }
  return n;
}

uint32_t kd1_visible_actors(const WorldSource* src, int32_t right, int32_t bottom, VisibleActor* out_list) {
  return kd1_visible_actors_rect(src, 16, 16, right, bottom, out_list);
}
