// Game 2's battle actors rebuilt from the game's object table: the animation
// frame the game would show for each active object (its animation script or
// its sprite-cache node), the frame's 32 x 32 patterns decoded from the ROM's
// compressed sprite graphics, the screen position through the camera, and the
// game's drawing order. Pure functions of the images in the context; every
// ROM address taken from guest data is checked against the image's length and
// every RAM offset formed from guest words stays in work RAM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/kd2/kd2_world.h"

enum : uint32_t {
  KD2_ACTOR_MAX = 254,  // object ids 1..254
  KD2_PART_BYTES = 512,
};

// One 32 x 32 part: 16 tiles of 32 bytes, column by column (tile 4 (x / 8) +
// y / 8), 4 bytes a row, high nibble first.
struct Kd2ActorPart {
  uint16_t code;       // pattern code
  uint16_t attribute;  // bit 15 priority, 14-13 palette, 12 vertical flip, 11 horizontal flip
  int32_t dx, dy;      // from the actor position
  uint8_t pixels[KD2_PART_BYTES];
};
static_assert(sizeof(Kd2ActorPart) == 524, "Kd2ActorPart: code, attribute, dx, dy, 512 pixel bytes");
static_assert(offsetof(Kd2ActorPart, pixels) == 12, "Kd2ActorPart: pixels after the header");

struct Kd2Actor {
  uint32_t id;
  int32_t x, y;        // screen position
  int32_t depth;       // larger is nearer the viewer
  uint32_t part_count; // 1 or 2
  Kd2ActorPart parts[2];
};
static_assert(sizeof(Kd2Actor) == 20 + 2 * 524, "Kd2Actor: five 32-bit fields, two parts");

// The actors of one capture in drawing order (the first is on top) and the
// drawing-order key of every object id.
struct Kd2ActorSet {
  Kd2Actor actors[KD2_ACTOR_MAX];
  uint32_t count;
  uint32_t rank[KD2_ACTOR_MAX + 1];
  uint32_t undecoded;                      // active objects neither decode could draw
  uint8_t undecodable[KD2_ACTOR_MAX + 1];  // by id: 1 for those
};

// The collection at the capture: ranks from the draw list, every active
// object decoded (its cache node first, then its script), sorted by depth
// (descending), then rank. 1, or 0 with no actors for a draw list with an
// invalid or repeated link (the frame is not composed).
int kd2_actors_collect(const Kd2WorldContext* context, Kd2ActorSet* out);
// The collection again after the images changed, keeping what did not: the
// ranks read again, the objects flagged in changed (by id) decoded again,
// every other actor kept as it was; then sorted. With changed null every
// object is decoded again (kd2_actors_collect). 1, or 0 with no actors for
// a malformed draw list.
int kd2_actors_refresh(const Kd2WorldContext* context, Kd2ActorSet* set, const uint8_t changed[KD2_ACTOR_MAX + 1]);
// The frame of object id from its animation script: 1 with *out filled, 0
// when the object has none (or the data is malformed).
int kd2_actor_decode(const Kd2WorldContext* context, uint32_t id, Kd2Actor* out);
// The frame of object id from its node in the game's sprite cache: 1, or 0
// without a matching node.
int kd2_actor_decode_cached(const Kd2WorldContext* context, uint32_t id, Kd2Actor* out);
// The pixel byte (palette << 4 | colour) of a part at (x, y) with its flips:
// 1, or 0 for a missing part or out, or x or y outside 0..31.
int kd2_actor_pixel(const Kd2ActorPart* part, int32_t x, int32_t y, uint8_t* out);
// kd2_actor_pixel of x = 0..31 on row y into out, a row at a time; all 0
// for a missing part or y outside 0..31.
void kd2_actor_row(const Kd2ActorPart* part, int32_t y, uint8_t out[32]);
// 1 when a VDP sprite attribute names the body tiles (base + $37E) of an
// object the game keeps in its sprite cache: the host draws it itself.
int kd2_actor_native_sat_body(const Kd2WorldContext* context, uint16_t attribute);
// The body tiles (base + $37E, below $800) of the sprite-cache nodes whose
// object the host drew (drawn[id] set): out[tile] 1 for those, 0 for the
// rest (the cache list walked as kd2_actor_native_sat_body walks it).
void kd2_actor_host_bodies(const Kd2WorldContext* context, const uint8_t drawn[KD2_ACTOR_MAX + 1], uint8_t out[0x800]);
// The actors with a part touching (-32, -32)..(width, height), in id order,
// at most capacity: the count.
uint32_t kd2_actors_visible(const Kd2WorldContext* context, int32_t width, int32_t height, Kd2Actor* out,
                            uint32_t capacity);
