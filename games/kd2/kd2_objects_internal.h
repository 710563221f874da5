// Game 2's battle objects (actors, markers, effects): the guest addresses
// they read and the functions the row composer and the tests share.
//
// Functions, by file:
//   kd2_actors.cpp   pattern, project
//   kd2_markers.cpp  markers_row
//   kd2_effects.cpp  effects_sort, effect_row
#pragma once

#include <cstdint>

#include "games/kd2/kd2_actors.h"
#include "games/kd2/kd2_effects.h"
#include "games/kd2/kd2_markers.h"

namespace kd2obj {

// Work-RAM offsets (guest $FF0000 + offset, big-endian words and longs).
enum : uint32_t {
  RAM_RECORDS = 0x5F58,     // object records, 48 bytes an id
  RECORD_BYTES = 48,
  RAM_DRAW_LIST = 0x9D3A,   // word: head link; nodes at this + link
  RAM_CACHE_HEAD = 0x20B2,  // word: head of the sprite-cache list
  RAM_CACHE_NODES = 0x1BB2, // 32-byte nodes at this + link
  RAM_CAMERA = 0x2A56,      // long: pointer to the camera cell pair
  RAM_SWITCHES = 0x2A89,    // bit 0 markers off, bit 3 effects off, bit 5 palette override off
  RAM_PALETTE = 0x5023,
  RAM_OVERLAY_K = 0x5466,
  RAM_OVERLAY_CLEAR = 0x5066,  // tables for byte 17 bit 6 clear / set, + 128 k
  RAM_OVERLAY_SET = 0x5166,
  RAM_EFFECT_ATTRS = 0xBCE6,   // byte at this + 8 c: effect attribute selector
};

// Offsets within an object record.
enum : uint32_t {
  REC_TYPE = 0,
  REC_SELECTOR = 1,
  REC_CELL_X = 2,
  REC_CELL_Y = 3,
  REC_FINE_X = 4,
  REC_FINE_Y = 5,
  REC_HEIGHT = 6,
  REC_STATE = 7,
  REC_TIMER = 8,
  REC_FLAGS = 17,
  REC_MARKERS = 40,
};

// ROM addresses of the sprite tables.
enum : uint32_t {
  ROM_STREAMS_HIGH = 0x078800,   // long: pattern streams of codes with bit 8 set
  ROM_SCRIPTS_LOW = 0x078804,    // long: scripts of states 0..3
  ROM_STREAMS_TYPES = 0x078810,  // long: per-type stream tables
  ROM_SCRIPTS_TYPES = 0x078814,  // long: per-type scripts of states 4 and above
  ROM_TABLES_END = 0x078818,
  ROM_STREAM_INDEX = 0x015515,   // + type: index into the per-type stream tables
  ROM_SCRIPT_INDEX = 0x0154B9,   // + type: index into the per-type script tables
  ROM_DEFAULT_PALETTE = 0x015571,  // + type
};

enum : uint32_t {
  SCRIPT_STEPS = 4096,
  DRAW_LIST_NODES = 72,
  CACHE_NODES = 40,
  CACHE_LINKS = 1280,
  BODY_TILE_BIAS = 0x37E,
  TYPE_MAX = 92,
};

// The part of pattern code for an object record (48 bytes): its pixels from
// the code's stream, the record's overlay and palette. 1, or 0 for a missing
// table or stream, a stream without "$02 $00", a control byte passing 512
// bytes or the stream's end, a copy reaching before the output, or an
// overlay selector above 1.
int pattern(const Kd2WorldContext* context, const uint8_t* record, uint32_t code, Kd2ActorPart* out);
// The actor's screen position and depth from its record through the camera,
// with the frame's x and y adjustments: 1, or 0 for a camera pointer outside
// work RAM (ram: a 64 KiB image).
int project(const uint8_t* ram, const uint8_t* record, int32_t x_adjust, int32_t y_adjust, Kd2Actor* actor);

// Draws the rows of count markers that contain row y into the layers (width
// columns each, the marker at shift + its x), from the 64 KiB VRAM image.
void markers_row(const uint8_t* vram, const Kd2Marker* markers, uint32_t count, int32_t y, int32_t width,
                 int32_t shift, uint8_t* sprite, uint8_t* opaque, uint8_t* priority);

// Sorts effects by depth (descending), then order (ascending).
void effects_sort(Kd2Effect* effects, uint32_t count);
// Draws row y of an effect into the layers (width columns, the effect at
// shift + its x), from the 64 KiB VRAM image; nothing outside its rows.
void effect_row(const uint8_t* vram, const Kd2Effect* effect, int32_t y, int32_t width, int32_t shift,
                uint8_t* sprite, uint8_t* opaque, uint8_t* priority);

}  // namespace kd2obj
