// Game 2's effect sprites: the 4 x 4-tile VDP sprites of the game's effect
// objects, which stand in the object draw list without an object record. The
// capture matches the draw list's effect nodes against the VDP sprite table,
// so that the host draws them (also into the wide margins) in the game's
// drawing order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/kd2/kd2_world.h"

enum : uint32_t { KD2_EFFECT_MAX = 80 };

struct Kd2Effect {
  uint16_t attribute;  // the VDP sprite's attribute word
  uint8_t size;        // its size byte (15)
  uint8_t pad;
  int32_t x, y;        // screen position
  int32_t depth;       // from the draw-list node
  int32_t order;       // the node's position in the draw list
  int32_t link;        // the VDP sprite's link
  int32_t valid;       // 1
};
static_assert(sizeof(Kd2Effect) == 28, "Kd2Effect: seven 32-bit slots");
static_assert(offsetof(Kd2Effect, x) == 4 && offsetof(Kd2Effect, valid) == 24, "Kd2Effect: field offsets");

// True when a sprite attribute's tile is a marker tile ($6EC..$6F0).
int kd2_effects_is_marker(uint16_t attribute);
// The effects of the frame, unsorted, from the draw list in work RAM and the
// VDP sprite table at sprite_table in VRAM (the context's VDP image), at most
// capacity: the count. 0 for missing or short images, a missing out, a table
// above $FFFF (its entries wrap in VRAM), bit 3 of $FF2A89 set, or a draw
// list with an invalid or repeated link.
uint32_t kd2_effects_collect(const Kd2WorldContext* context, uint32_t sprite_table, Kd2Effect* out,
                             uint32_t capacity);
