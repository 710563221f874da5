// Game 2's visor frame: where the 192 x 192 battlefield window (native x 16,
// y 16, inside the 216-column world band) and the 104-column HUD panel sit in
// a wide canvas. The HUD panel is pinned to the canvas's right edge; the
// visor moves sideways in 8-pixel tiles by the player's offset, clamped to
// what the canvas holds.
#pragma once

#include <cstdint>

struct Kd2VisorFrame {
  int32_t visor_x;           // canvas column of the visor's left edge
  int32_t visor_y;           // 16
  int32_t visor_w;           // 192
  int32_t visor_h;           // 192
  int32_t hud_x;             // canvas column of the right-side HUD panel: width - 104
  int32_t hud_sprite_shift;  // width - 320
  int32_t world_shift;       // visor_x - 16: canvas column = native column + world_shift
  int32_t offset;            // offset in tiles actually used
  int32_t offset_min;
  int32_t offset_max;
};
static_assert(sizeof(Kd2VisorFrame) == 40, "Kd2VisorFrame: ten i32 in order");

// The frame for a canvas width 320..768 and a requested offset in tiles.
// 1 with *out filled; 0 for another width or a null out.
int kd2_visor_layout(int32_t width, int32_t offset_tiles, Kd2VisorFrame* out);
// Native x to canvas x and back through the world shift, saturated to the
// i32 range; x unchanged without a frame.
int32_t kd2_visor_canvas_x(const Kd2VisorFrame* frame, int32_t native_x);
int32_t kd2_visor_native_x(const Kd2VisorFrame* frame, int32_t canvas_x);
