// Game 2's object markers: the small 8 x 8 tiles the game draws next to a
// battle object (up to six), rebuilt from the object's marker flags so that
// they continue into the wide margins.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t { KD2_MARKER_MAX = 6 };

struct Kd2Marker {
  int32_t x, y;        // screen position (the actor's plus the marker's offset)
  uint16_t attribute;  // tile attribute word
  uint16_t index;      // 0..5, the flag bit
};
static_assert(sizeof(Kd2Marker) == 12, "Kd2Marker: x, y, attribute, index");
static_assert(offsetof(Kd2Marker, attribute) == 8, "Kd2Marker: attribute after the position");

// The markers of an object with the given marker flags (record byte 40) at
// actor position (x, y), in flag-bit order, into out (room for six): the
// count; 0 for a missing out or with bit 0 of the switch byte ($FF2A89) set.
uint32_t kd2_world_markers(uint8_t switches, uint8_t flags, int32_t actor_x, int32_t actor_y, Kd2Marker* out);
// True for the marker tiles $6EC..$6F0.
int kd2_world_is_marker_pattern(uint32_t tile);
