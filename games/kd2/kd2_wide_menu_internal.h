// Game 2's widened menus: the module state and what only the module and its
// tests share (kd2_wide_menu.cpp).
#pragma once

#include <cstdint>

#include "games/kd2/kd2_wide_menu.h"

namespace kd2wm {

enum : uint32_t {
  SPRITES = 80,
  POOL_WORDS = 112,  // 4 plane columns x 28 rows
  PLANE_CELLS_MAX = 128,
  ROW_MAX = 768,
};

// Occupancy of a plane column or row.
enum : uint8_t { ART_EMPTY = 0, ART_SOME = 1, ART_DENSE = 2 };

struct State {
  uint32_t margins;               // margin mode 0..5
  uint32_t pool[POOL_WORDS];      // plane-B edge cell words; [0] the most frequent
  uint32_t pool_n;                // 0 or 1
  bool sprite_gate;
  bool extended_used;             // a dense run was extended this frame
  bool occupancy_ready;           // col_art and row_art hold this frame's planes
  uint32_t art_columns, art_rows; // the planes' size in cells when they were counted
  uint8_t col_art[2][PLANE_CELLS_MAX];  // plane A, then B; by plane column
  uint8_t row_art[2][PLANE_CELLS_MAX];  // by plane row
  uint8_t moved_x_recent[SPRITES];      // frames left since a horizontal move (8)
  uint8_t moved_recent[SPRITES];        // frames left since a move with the same shape (12)
  bool prev_live[SPRITES];              // visited by the last frame's list walk
  uint16_t prev_shape[SPRITES];         // (tile & $7FF) | size nibble << 11
  int16_t right_spawn[SPRITES];         // x it appeared at when 321 or more, else 0
  int16_t prev_sy[SPRITES], prev_sx[SPRITES];  // screen coordinates
};

extern State st;
// The plane columns the edge pool samples.
extern const int32_t cols[4];

// Plane size in cells from register 16.
void plane_cells(uint8_t reg16, uint32_t* columns, uint32_t* rows);
// Dense-run extension: pos of an empty entry of art (n entries, a power of
// two: a plane's columns or rows) mapped into the dense run through ref, continued past its ends with a period of 4;
// pos itself when no run longer than min (and shorter than n) applies.
uint32_t remap(const uint8_t* art, uint32_t pos, uint32_t n, uint32_t ref, uint32_t min);
// All state back to zero (tests).
void reset(void);

}  // namespace kd2wm
