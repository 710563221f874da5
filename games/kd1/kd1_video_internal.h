// What the game-1 wide producer's own files and their tests share: the pixel
// byte, a tile pixel out of VRAM, a CRAM colour through the Genesis DAC
// tables, and the producer's state with the widened-world row composer.
//
// Functions and data, by file:
//   kd1_video.cpp      kd1_video, the setters, the producer state, actor preparation
//   kd1_world_row.cpp  world_row
//   kd1_scenes.cpp   scene tracker, plane-B and menu backgrounds, scene rows
//   kd1_world.cpp    terrain, the LZ decompressor, actor frames, visible actors
//   kd1_layout.cpp   menu and map-overlay layouts, the visor layout
//   kd1_effects.cpp  hazard effects, the intro fade
#pragma once

#include <cstdint>

#include "games/kd1/kd1_layout.h"
#include "games/kd1/kd1_world.h"
#include "runtime/host/runner_present.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"

struct GvdpCapturedRow;

namespace kd1::video {

// Pixel byte: colour 0-3, palette line 4-5, opaque 6, tile priority 7.
enum : uint8_t {
  PIXEL_COLOR = 0x0F,
  PIXEL_PALETTE = 0x30,
  PIXEL_OPAQUE = 0x40,
  PIXEL_PRIORITY = 0x80,
};

// Name-table word fields.
enum : uint32_t {
  NAME_PATTERN = 0x07FF,
  NAME_HFLIP = 0x0800,
  NAME_VFLIP = 0x1000,
  NAME_PRIORITY = 0x8000,
};

// Big-endian VRAM word; addresses wrap at 64 KiB as the VDP's do.
inline uint32_t vram_word(const uint8_t* vram, uint32_t addr) {
  return (uint32_t)vram[addr & 0xFFFF] << 8 | vram[(addr + 1) & 0xFFFF];
}

// The pixel byte of pixel (fx, fy) (0..7 each) of the 8 x 8 tile a name word
// selects, flips honoured. Patterns are 32 bytes, so every address stays
// inside the 64 KiB VRAM. Without branches: flips and priorities vary from
// tile to tile.
inline uint8_t tile_pixel(const uint8_t* vram, uint32_t name, uint32_t fx, uint32_t fy) {
  fx ^= (0u - ((name >> 11) & 1)) & 7;
  fy ^= (0u - ((name >> 12) & 1)) & 7;
  uint32_t b = vram[((name & NAME_PATTERN) * 32 + fy * 4 + fx / 2) & 0xFFFF];
  uint32_t c = (b >> ((~fx & 1) << 2)) & 0x0F;  // even x: the high nibble
  return (uint8_t)(c | ((name >> 9) & PIXEL_PALETTE) | ((c + 15) >> 4) << 6 | ((name >> 8) & PIXEL_PRIORITY));
}

// A CRAM word (0000BBB0GGG0RRR0) as ARGB through one of the DAC tables.
inline uint32_t cram_argb(uint16_t word, int table) {
  uint32_t c9 = (uint32_t)((word >> 9) & 7) * 64 + (uint32_t)((word >> 5) & 7) * 8 + ((word >> 1) & 7);
  return genesis_dac_colors[table][c9];
}

// ---- The producer ------------------------------------------------------------

// Apart from the readers' own constants of the same names (their files use
// namespace kd1::video).
namespace wide {

enum : int32_t {
  CANVAS_MAX_W = 768,
  CANVAS_MAX_H = 480,
  NATIVE_W = 320,
  NATIVE_H = 224,
  FIELD_COLUMNS = 216,  // native columns left of the status panel
  PANEL_COLUMNS = 104,  // the status panel, pinned to the canvas's right edge
};

// Guest work RAM offsets (from $FF0000) the producer reads in its RAM copy.
enum : uint32_t {
  RAM_SIZE = 0x10000,
  ROM_BYTES = 0x100000,
  RAM_CAMERA_X = 0x0200,       // words, big-endian
  RAM_CAMERA_Y = 0x0202,
  RAM_WORLD_X = 0x0204,        // the world position: signed words
  RAM_WORLD_Y = 0x0206,
  RAM_FIELD_COLUMN = 0x0208,   // bytes: the live field view's plane offsets
  RAM_FIELD_ROW = 0x0209,
  RAM_STATUS_ACTOR = 0x0152,   // actor id of the VRAM $5C60 status tile
  RAM_OVERLAY_FLAGS = 0x0168,  // bit 2, 3: marker lists; 6: second block; 7: no status tiles
  RAM_MARKERS_1 = 0x161A,      // (column, row) pairs ending in 255
  RAM_MARKERS_2 = 0x1664,
  RAM_ACTORS = 0x5F34,         // 16-byte actor records by id
  ACTOR_KEY_BYTES = 7330,      // actor records and actor map, compared for the cache
  RAM_MARKER_BLOCK_1 = 0x64F4, // 16 name words of a marked cell's 4 x 4 tiles
  RAM_MARKER_BLOCK_2 = 0x6514,
  RAM_ORIGIN_COLUMN = 0x7BD4,  // bytes
  RAM_ORIGIN_ROW = 0x7BD5,
};

}  // namespace wide

// Everything the producer keeps (one instance, file scope in kd1_video.cpp).
// Layer lines are the composer's scratch rows, rebuilt for every row.
struct Producer {
  VaskViewport viewport = {1, 398, 0};  // the 16:9 width for 224 rows
  int32_t canvas_height = wide::NATIVE_H;
  int32_t canvas_top = 0;
  // Observed on the game fiber.
  uint32_t intro_spawn, battle, map_overlay, spell_effect, fullplane_effect, hazards;
  // Host settings.
  int32_t title_menu_selection = -1;
  uint32_t title_menu_modal;
  int32_t visor_offset_tiles;
  uint32_t title_english;
  // Frame snapshot, taken at row 0.
  GenesisVdp frame_vdp;
  uint8_t frame_ram[wide::RAM_SIZE];
  VisorLayout frame_visor;
  uint32_t frame_background;
  uint32_t frame_scene, frame_map_overlay, frame_spawn, frame_spell, frame_fullplane, frame_world;
  // Bottom snapshot, taken after row 223 of a widened-world frame.
  GenesisVdp bottom_vdp;
  uint32_t bottom_spawn, bottom_spell, bottom_fullplane, bottom_valid;
  // Actor cache.
  uint8_t actor_ram[wide::RAM_SIZE];
  int32_t actor_cache_width;
  uint32_t actor_cache_valid, center_supported, count;
  uint32_t rebuilds;  // actor lists built since the reset (for tests and the benchmark)
  VisibleActor actors[KD1_VISIBLE_ACTORS_MAX];
  ActorFrame frames[KD1_VISIBLE_ACTORS_MAX];
  uint8_t valid[KD1_VISIBLE_ACTORS_MAX];
  // Layer lines: plane bytes, then the sprite layer.
  uint8_t plane_a[wide::CANVAS_MAX_W], plane_b[wide::CANVAS_MAX_W];
  uint8_t sprite_color[wide::CANVAS_MAX_W], sprite_present[wide::CANVAS_MAX_W], sprite_priority[wide::CANVAS_MAX_W];
  uint8_t shadow_op[wide::CANVAS_MAX_W], highlight_op[wide::CANVAS_MAX_W];
};

// The producer's state.
Producer& producer(void);

// Keeps the actor list when it was built for canvas_w from the same world
// position and actor memory of frame_ram; rebuilds it (and decodes each
// listed actor's frame) otherwise.
void prepare_actors(Producer& p, int32_t canvas_w);

// One widened row of the field or battle view into out (canvas_w, 320..768):
// line is the native line (negative above the band, 224 and more below);
// raster the captured native row or null; effects 1 while a spell or
// full-plane effect runs; fullplane the hazard bits 0 and 2; field 1 for
// scene kind 5; spawn the intro spawn. Reads vdp, frame_ram, frame_visor,
// the actor list and the ROM only.
void world_row(Producer& p, const GenesisVdp* vdp, int32_t line, int32_t canvas_w, const GvdpCapturedRow* raster,
               int effects, uint32_t fullplane, int field, int spawn, uint32_t* out);

}  // namespace kd1::video
