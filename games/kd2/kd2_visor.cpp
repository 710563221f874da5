// Game 2's visor frame for a canvas width and the player's offset.
#include "games/kd2/kd2_visor.h"

#include <climits>

namespace {

enum : int32_t {
  WIDTH_MIN = 320,
  WIDTH_MAX = 768,
  VISOR_Y = 16,
  VISOR_SIZE = 192,
  VISOR_NATIVE_X = 16,
  HUD_W = 104,
  NATIVE_W = 320,
  TILE = 8,
};

int32_t saturate(int64_t v) {
  if (v < INT32_MIN) return INT32_MIN;
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Rounded down for either sign.
int32_t floor_div(int32_t a, int32_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

int kd2_visor_layout(int32_t width, int32_t offset_tiles, Kd2VisorFrame* out) {
  if (!out || width < WIDTH_MIN || width > WIDTH_MAX) return 0;
  // The visor centred as the native picture's 295 columns of battlefield
  // and frame would be, then moved by whole tiles that keep it inside.
  const int32_t c = floor_div(width - 295, 2);
  const int32_t smallest = (TILE - c) / TILE;  // toward zero
  const int32_t largest = floor_div(width - 304 - c, TILE);
  int32_t offset = offset_tiles;
  if (offset < smallest) offset = smallest;
  if (offset > largest) offset = largest;
  Kd2VisorFrame f;
  f.visor_x = c + TILE * offset;
  f.visor_y = VISOR_Y;
  f.visor_w = VISOR_SIZE;
  f.visor_h = VISOR_SIZE;
  f.hud_x = width - HUD_W;
  f.hud_sprite_shift = width - NATIVE_W;
  f.world_shift = f.visor_x - VISOR_NATIVE_X;
  f.offset = offset;
  f.offset_min = smallest;
  f.offset_max = largest;
  *out = f;
  return 1;
}

int32_t kd2_visor_canvas_x(const Kd2VisorFrame* frame, int32_t native_x) {
  return frame ? saturate(int64_t(native_x) + frame->world_shift) : native_x;
}

int32_t kd2_visor_native_x(const Kd2VisorFrame* frame, int32_t canvas_x) {
  return frame ? saturate(int64_t(canvas_x) - frame->world_shift) : canvas_x;
}
