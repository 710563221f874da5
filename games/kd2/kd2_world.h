// Game 2's battlefield model: the world camera read from work RAM, and the
// terrain plane predicted from the game's own world map (40 x 40 cells of 32
// x 32 pixels, each cell four quarters of four 8 x 8 tiles, with edges
// borrowed from neighbouring cells) and the tiles in VRAM. Pure functions of
// the images they are given; every read indexed by guest data stays inside
// its image.
#pragma once

#include <cstdint>

// The images a map function reads: the ROM, a 64 KiB work-RAM image and a VDP
// snapshot (VRAM at its start, at least 64 KiB), each with its length.
struct Kd2WorldContext {
  const uint8_t* rom;
  uint32_t rom_size;
  const uint8_t* ram;
  uint32_t ram_size;
  const uint8_t* vdp;
  uint32_t vdp_size;
};

// The camera: the cell the game's camera points at, its fine position, the
// game's scroll words and the screen position of the camera cell's top-left
// corner (world pixel (wx, wy) shows at screen wx + anchor_x - 32 cell_x,
// wy + anchor_y - 32 cell_y).
struct Kd2Camera {
  int32_t cell_x, cell_y;      // 1..33
  int32_t fine_x, fine_y;      // 0..63, 0..31
  int32_t scroll_x, scroll_y;  // signed RAM words
  int32_t anchor_x;            // -240..271
  int32_t anchor_y;            // -112..143
};
static_assert(sizeof(Kd2Camera) == 32, "Kd2Camera: eight i32 in order");

// Terrain pixel byte: bit 7 tile priority, bit 6 opaque, bits 5-4 palette,
// bits 3-0 colour (palette and bit 6 only with a colour); 0 without terrain.

// 1 with *out filled from RAM; 0 (out untouched) for a missing or short RAM
// image, a null out, a camera pointer outside $FF0000..$FFFFFE, fine x above
// 63, fine y above 31, or a cell outside 1..33.
int kd2_world_read_camera(const Kd2WorldContext* context, Kd2Camera* out);
// World pixel to screen (no caller in the game; the producer works inverted).
int32_t kd2_world_project_x(const Kd2Camera* camera, int32_t world_x);
int32_t kd2_world_project_y(const Kd2Camera* camera, int32_t world_y);
// The 16 tile words of a cell (4 x 4, row by row): 1, or 0 for a missing RAM
// image, cell coordinates outside 0..39, a cell of type 0, or an edge whose
// neighbour has type 0.
int kd2_world_cell_names(const Kd2WorldContext* context, int32_t cell_x, int32_t cell_y, uint16_t out[16]);
// The terrain pixel byte at (x, y) (0..31 each) of a cell given its tile
// words, from the VDP snapshot's tiles; 0 without a 64 KiB snapshot.
uint8_t kd2_world_names_pixel(const Kd2WorldContext* context, const uint16_t names[16], int32_t x, int32_t y);
// The 32 terrain pixel bytes of row y (0..31) of a cell given its tile words
// (kd2_world_names_pixel for x = 0..31), a tile row decoded at a time.
void kd2_world_names_row(const Kd2WorldContext* context, const uint16_t names[16], int32_t y, uint8_t out[32]);
// The terrain pixel byte at (x, y) in a cell: 1, or 0 for a missing context,
// out or VDP snapshot, x or y outside 0..31, or a cell without tile words.
int kd2_world_terrain_plane(const Kd2WorldContext* context, int32_t cell_x, int32_t cell_y, int32_t x, int32_t y,
                            uint8_t* out);
