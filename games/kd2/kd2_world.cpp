// Game 2's battlefield model over work RAM and VRAM images: the camera, the
// tile words of a map cell and the terrain pixel they give.
//
// Work RAM (offsets from $FF0000, big-endian words):
//   $2A56 long   pointer to the camera cell pair (cell x, cell y bytes)
//   $2BF8/$2BFA  scroll x / y words; $2C08/$2C09 fine x / y bytes
//   $9FD0        the map: 40 x 40 cells of (edge flags, type) bytes
//   $2C02 + 8t   cell definition of type t: four quarter words (& $1FF)
//   $340A + 8q   quarter q: four tile words (plus $6075 each)
#include "games/kd2/kd2_world.h"

#include <bit>
#include <cstring>

namespace {

enum : uint32_t {
  RAM_BYTES = 0x10000,
  VRAM_BYTES = 0x10000,
  CAMERA = 0x2A56,
  SCROLL_X = 0x2BF8,
  SCROLL_Y = 0x2BFA,
  FINE_X = 0x2C08,
  FINE_Y = 0x2C09,
  MAP = 0x9FD0,
  MAP_CELLS = 40,
  DEFINITIONS = 0x2C02,
  QUARTERS = 0x340A,
  TILE_BIAS = 0x6075,
  ANIMATED = 20,  // the cell type drawn from the animation pattern
  EDGE_TYPE = 9,  // the neighbour of an edge of value 3
  CELL_INDEX_BIAS = 0x4FE8,
};

bool have_ram(const Kd2WorldContext* c) { return c && c->ram && c->ram_size >= RAM_BYTES; }

uint32_t word(const uint8_t* ram, uint32_t offset) {
  return uint32_t(ram[offset & 0xFFFF]) << 8 | ram[(offset + 1) & 0xFFFF];
}

// The tile word of a quarter at a byte offset within it, with the bias.
uint16_t quarter_word(const uint8_t* ram, uint32_t quarter, uint32_t byte) {
  return uint16_t(word(ram, QUARTERS + 8 * quarter + byte) + TILE_BIAS);
}

uint32_t quarter_of(const uint8_t* ram, uint32_t type, uint32_t k) {
  return word(ram, DEFINITIONS + 8 * type + 2 * k) & 0x1FF;
}

// The animated cell: a pattern that depends only on the cell's RAM offset.
void animated_cell(uint32_t o, uint16_t out[16]) {
  constexpr uint8_t kPattern[8] = {7, 13, 10, 5, 12, 3, 6, 9};
  const uint32_t p = o + 255;
  const uint32_t b[3] = {kPattern[p & 7], kPattern[(p >> 4) & 7], kPattern[(p >> 8) & 7]};
  uint16_t high = 0x037C, low = 0x037D;
  for (int k = 0; k < 12; ++k) {
    if (b[k / 4] >> (k % 4) & 1) {
      out[k] = low;
      const uint16_t t = high;
      high = low;
      low = t;
    } else {
      out[k] = TILE_BIAS;
    }
  }
  out[12] = TILE_BIAS;
  out[13] = low;
  out[14] = TILE_BIAS;
  out[15] = high;
}

}  // namespace

int kd2_world_read_camera(const Kd2WorldContext* context, Kd2Camera* out) {
  if (!have_ram(context) || !out) return 0;
  const uint8_t* ram = context->ram;
  const uint32_t pointer = word(ram, CAMERA) << 16 | word(ram, CAMERA + 2);
  if (pointer < 0xFF0000 || pointer > 0xFFFFFE) return 0;
  const int32_t fine_x = ram[FINE_X], fine_y = ram[FINE_Y];
  const int32_t cell_x = ram[pointer & 0xFFFF], cell_y = ram[(pointer + 1) & 0xFFFF];
  if (fine_x > 63 || fine_y > 31 || cell_x < 1 || cell_x > 33 || cell_y < 1 || cell_y > 33) return 0;
  Kd2Camera c;
  c.cell_x = cell_x;
  c.cell_y = cell_y;
  c.fine_x = fine_x;
  c.fine_y = fine_y;
  c.scroll_x = int16_t(word(ram, SCROLL_X));
  c.scroll_y = int16_t(word(ram, SCROLL_Y));
  // The anchors as the game keeps them: 9 and 8 bits, read signed past the
  // screen's far edge.
  c.anchor_x = (c.scroll_x + 8 * fine_x + 160) & 0x1FF;
  if (c.anchor_x > 271) c.anchor_x -= 512;
  c.anchor_y = (8 * fine_y + 32 - c.scroll_y) & 0xFF;
  if (c.anchor_y > 143) c.anchor_y -= 256;
  *out = c;
  return 1;
}

int32_t kd2_world_project_x(const Kd2Camera* camera, int32_t world_x) {
  return camera ? world_x + camera->anchor_x - 32 * camera->cell_x : world_x;
}

int32_t kd2_world_project_y(const Kd2Camera* camera, int32_t world_y) {
  return camera ? world_y + camera->anchor_y - 32 * camera->cell_y : world_y;
}

int kd2_world_cell_names(const Kd2WorldContext* context, int32_t cell_x, int32_t cell_y, uint16_t out[16]) {
  if (!have_ram(context) || !out || cell_x < 0 || cell_y < 0 || cell_x >= int32_t(MAP_CELLS) ||
      cell_y >= int32_t(MAP_CELLS))
    return 0;
  const uint8_t* ram = context->ram;
  const uint32_t index = MAP_CELLS * uint32_t(cell_y) + uint32_t(cell_x);
  const uint32_t o = MAP + 2 * index;
  const uint32_t flags = ram[o], type = ram[o + 1];
  if (type == 0) return 0;
  uint16_t names[16];
  if (type == ANIMATED) {
    animated_cell(o, names);
    for (int i = 0; i < 16; ++i) out[i] = names[i];
    return 1;
  }
  // Quarters: top-left, top-right, bottom-left, bottom-right.
  constexpr uint8_t kQuarterWords[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t q = quarter_of(ram, type, k);
    for (uint32_t t = 0; t < 4; ++t) names[kQuarterWords[k][t]] = quarter_word(ram, q, 2 * t);
  }
  // Edges top, right, bottom, left: a tile of the neighbour's facing quarter
  // replaces one word of this cell.
  constexpr uint8_t kFacing[4] = {0, 1, 3, 2};
  constexpr uint8_t kSub[8] = {0, 2, 2, 6, 6, 4, 4, 0};
  constexpr uint8_t kDest[8] = {0, 2, 3, 11, 15, 13, 12, 4};
  const uint32_t neighbour_at[4] = {o - 79, o + 3, o + 81, o - 1};
  for (uint32_t edge = 0; edge < 4; ++edge) {
    const uint32_t v = flags >> (6 - 2 * edge) & 3;
    if (v == 0) continue;
    uint32_t neighbour, variant;
    if (v == 3) {
      neighbour = EDGE_TYPE;
      variant = (3 * (index + CELL_INDEX_BIAS)) >> 3 & 1;
    } else {
      neighbour = ram[neighbour_at[edge] & 0xFFFF];
      if (neighbour == 0) return 0;
      variant = v - 1;
    }
    const uint32_t k = 2 * edge + variant;
    names[kDest[k]] = quarter_word(ram, quarter_of(ram, neighbour, kFacing[edge]), kSub[k]);
  }
  for (int i = 0; i < 16; ++i) out[i] = names[i];
  return 1;
}

uint8_t kd2_world_names_pixel(const Kd2WorldContext* context, const uint16_t names[16], int32_t x, int32_t y) {
  if (!context || !context->vdp || context->vdp_size < VRAM_BYTES || !names) return 0;
  const uint32_t w = names[((uint32_t(y) & 31) / 8) * 4 + (uint32_t(x) & 31) / 8];
  uint32_t c = uint32_t(x) & 7, r = uint32_t(y) & 7;
  if (w & 0x0800) c = 7 - c;
  if (w & 0x1000) r = 7 - r;
  const uint8_t byte = context->vdp[((w & 0x7FF) * 32 + 4 * r + c / 2) & 0xFFFF];
  const uint32_t colour = (c & 1) ? byte & 0x0F : byte >> 4;
  // As the renderer records a layer pixel: palette and the opaque bit only
  // with a colour, the tile's priority always.
  uint32_t pixel = (w >> 8) & 0x80;
  if (colour) pixel |= ((w >> 9) & 0x30) | 0x40 | colour;
  return uint8_t(pixel);
}

namespace {

static_assert(std::endian::native == std::endian::little, "eight pixels are stored as the lanes of a word");

// A VRAM byte's two pixels as layer bytes (colour, with bit 6 when not 0),
// the left pixel first in memory, and the mask of the coloured ones; in both
// orders (the second for horizontally flipped tiles).
struct PairTables {
  uint16_t pixels[2][256], coloured[2][256];
  PairTables() {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t left = b >> 4, right = b & 15;
      const uint32_t pl = left ? 0x40 | left : 0, pr = right ? 0x40 | right : 0;
      const uint32_t ml = left ? 0xFF : 0, mr = right ? 0xFF : 0;
      pixels[0][b] = uint16_t(pl | pr << 8);
      pixels[1][b] = uint16_t(pr | pl << 8);
      coloured[0][b] = uint16_t(ml | mr << 8);
      coloured[1][b] = uint16_t(mr | ml << 8);
    }
  }
};
const PairTables kPairs;

}  // namespace

void kd2_world_names_row(const Kd2WorldContext* context, const uint16_t names[16], int32_t y, uint8_t out[32]) {
  if (!out) return;
  if (!context || !context->vdp || context->vdp_size < VRAM_BYTES || !names) {
    for (int i = 0; i < 32; ++i) out[i] = 0;
    return;
  }
  const uint16_t* words = names + ((uint32_t(y) & 31) / 8) * 4;
  for (int t = 0; t < 4; ++t) {
    const uint32_t w = words[t];
    const uint32_t r = (w & 0x1000) ? 7 - (uint32_t(y) & 7) : uint32_t(y) & 7;
    // The tile row's four bytes never cross the end of VRAM ($7FF x 32 + 31).
    const uint8_t* b = context->vdp + (w & 0x7FF) * 32 + 4 * r;
    // Eight pixels at once: the palette and bit 6 only with a colour, the
    // tile's priority always (as the renderer records a layer pixel).
    const uint32_t f = (w >> 11) & 1;
    const uint16_t* pairs = kPairs.pixels[f];
    const uint16_t* masks = kPairs.coloured[f];
    const uint32_t b0 = b[f ? 3 : 0], b1 = b[f ? 2 : 1], b2 = b[f ? 1 : 2], b3 = b[f ? 0 : 3];
    const uint64_t pixels = uint64_t(pairs[b0]) | uint64_t(pairs[b1]) << 16 | uint64_t(pairs[b2]) << 32 |
                            uint64_t(pairs[b3]) << 48;
    const uint64_t coloured = uint64_t(masks[b0]) | uint64_t(masks[b1]) << 16 | uint64_t(masks[b2]) << 32 |
                              uint64_t(masks[b3]) << 48;
    constexpr uint64_t kLanes = 0x0101010101010101ull;
    const uint64_t row = pixels | (coloured & (((w >> 9) & 0x30) * kLanes)) | (((w >> 8) & 0x80) * kLanes);
    // Pixel c is byte c of the lanes.
    memcpy(out + 8 * t, &row, 8);
  }
}

int kd2_world_terrain_plane(const Kd2WorldContext* context, int32_t cell_x, int32_t cell_y, int32_t x, int32_t y,
                            uint8_t* out) {
  if (!out || !context || !context->vdp || context->vdp_size < VRAM_BYTES) return 0;
  if (x < 0 || y < 0 || x >= 32 || y >= 32) return 0;
  uint16_t names[16];
  if (!kd2_world_cell_names(context, cell_x, cell_y, names)) return 0;
  *out = kd2_world_names_pixel(context, names, x, y);
  return 1;
}
