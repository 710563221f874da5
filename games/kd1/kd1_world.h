// Game 1's world readers for the widened field and battle view: the terrain
// map (a 40 x 40 grid of 32 x 32 cells in guest RAM), the game's LZ
// decompressor, actor pictures decoded from the ROM through their animation
// scripts, and the actors visible in a canvas rectangle. Everything reads a
// WorldSource of snapshots and never writes guest state.
#pragma once

#include <cstddef>
#include <cstdint>

// The snapshots the readers read: ROM image (1 MiB), guest work RAM ($FF0000,
// 64 KiB) and VRAM (64 KiB). Every read is checked against its size.
struct WorldSource {
  const uint8_t* rom;
  uint32_t rom_size;
  const uint8_t* ram;
  uint32_t ram_size;
  const uint8_t* vram;
  uint32_t vram_size;
};

enum : uint32_t {
  KD1_FRAME_BYTES = 512,          // a 32 x 32 picture of 4-bit pixels
  KD1_ACTOR_RECORD_BYTES = 16,
  KD1_VISIBLE_ACTORS_MAX = 253,   // actor ids 1..253, each listed once
  KD1_ACTOR_SCRIPT_STEPS = 4096,  // the most script steps one frame lookup walks
};

// A decoded actor frame. Pixel (x, y) is the nibble at byte
// (x / 8) x 128 + (y / 8) x 32 + (y mod 8) x 4 + (x mod 8) / 2, high nibble
// for even x (4 x 4 tiles of 8 x 8, column by column). attribute: bit 11
// horizontal flip, bit 12 vertical flip, bits 13-14 palette line, bit 15
// priority. script: the entry's first byte x 256 + its frame index.
struct ActorFrame {
  uint8_t pixels[KD1_FRAME_BYTES];
  uint16_t attribute;
  uint16_t script;
};
static_assert(sizeof(ActorFrame) == 516);
static_assert(offsetof(ActorFrame, attribute) == 512 && offsetof(ActorFrame, script) == 514);

// One listed actor: its id, its world position and its row base (the sort key).
struct VisibleActor {
  uint32_t id;
  int32_t x;
  int32_t y;
  int32_t sort_key;
};
static_assert(sizeof(VisibleActor) == 16);

// Terrain of map cell (cell_x, cell_y) (0..39) at pixel (px, py) (0..31): 1
// with the pixel byte (layout as kd1_scenes.h's); 0 for no pixel (an empty
// cell, a live cell outside the 16 x 8 window the VDP plane holds, an
// argument out of range, a RAM or VRAM that is missing or not 64 KiB).
int kd1_world_terrain_plane(const WorldSource* src, int32_t cell_x, int32_t cell_y, int32_t px, int32_t py,
                            uint8_t* out);
// The same pixel as palette line x 16 + colour index.
int kd1_world_terrain_pixel(const WorldSource* src, int32_t cell_x, int32_t cell_y, int32_t px, int32_t py,
                            uint8_t* out);
// A row of the same at map pixels (x0 + i, y), i < count, into out[i] (the
// pixel byte of cell (x / 32, y / 32) at (x mod 32, y mod 32)); where there
// is no pixel (x or y negative or past the map, or as above) out keeps what
// it holds. One name lookup per 8-pixel tile.
void kd1_world_terrain_row(const WorldSource* src, int64_t x0, int64_t y, int32_t count, uint8_t* out);

// Decompresses the 512-byte block whose stream starts at ROM offset
// rom_offset into out512. 0 for a size word other than 512, a back-reference
// before the output's start, a token past 512 bytes or a stream past the ROM.
int kd1_world_decompress(const WorldSource* src, uint32_t rom_offset, uint8_t* out512);

// The current frame of actor `id` (1..255) from its 16-byte record (a copy of
// RAM $FF5F34 + 16 x id): the script walked by the record's clock, the
// picture decompressed, the attribute and script words set. 0 for a missing
// record, type 0, an id above 255, a table, script or frame outside the ROM,
// or a script that selects no frame within 4,096 steps.
int kd1_world_actor_frame(const WorldSource* src, const uint8_t* actor_record, uint32_t id, ActorFrame* out_frame);
// Pixel (x, y) (0..31) of a frame, flips applied: 1 with palette line x 16 +
// colour index (colour 0 transparent); 0 out of range or without a frame.
int kd1_world_actor_pixel(const ActorFrame* frame, int32_t x, int32_t y, uint8_t* out);

// The actors of the actor map whose 32 x 32 box at their world position, or
// whose 32 x 8 box at their local position, meets [left, right) x [top,
// bottom): at most KD1_VISIBLE_ACTORS_MAX entries into out_list, sorted by
// row base, largest first (equal row bases in map order). The number listed;
// 0 without a 64 KiB RAM, an output or a non-empty rectangle.
uint32_t kd1_visible_actors_rect(const WorldSource* src, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 VisibleActor* out_list);
// The same with left = top = 16.
uint32_t kd1_visible_actors(const WorldSource* src, int32_t right, int32_t bottom, VisibleActor* out_list);
