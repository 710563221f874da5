// Game 1's widened layouts: two menu screens and the map overlay re-arranged
// so that their frames stay at the canvas edges and their content stays
// centred, and the visor layout (where the game's view sits horizontally in a
// widened canvas). Rows are ARGB; `native` is the 320-pixel native row.
#pragma once

#include <cstdint>

// Re-lays a menu row of scene kind 3 (lines 56..199) or 4 (lines 72..199) in
// out (width 320..768): the frame columns at the edges, the 224 content
// columns centred; other columns keep what out holds. 1 when it re-laid.
int kd1_menu_layout_row(uint32_t kind, int32_t line, const uint32_t* native, uint32_t* out, int32_t width);
// A map-overlay row (lines 0..223, width 320..768): `in` (width pixels; may
// be out itself) copied into out, then the overlay's frame, map and panel
// columns of the native row placed on it. 1 when it did.
int kd1_menu_layout_map_row(int32_t line, const uint32_t* native, const uint32_t* in, uint32_t* out, int32_t width);

// The visor layout for one canvas width, fourteen values in this order.
struct VisorLayout {
  int32_t visor_x;       // canvas column of the visor frame
  int32_t visor_y;       // 8
  int32_t visor_w;       // 208
  int32_t visor_h;       // 208
  int32_t view_x;        // visor_x + 8: the view inside the frame
  int32_t view_y;        // 16
  int32_t view_w;        // 192
  int32_t view_h;        // 192
  int32_t panel_x;       // width - 104: the status panel's first column
  int32_t extra_w;       // width - 320: the columns added to the native picture
  int32_t native_left;   // visor_x - 8: canvas column of native column 0
  int32_t offset_tiles;  // the applied offset, in 8-pixel tiles
  int32_t offset_low;    // the lowest and the highest allowed offset
  int32_t offset_high;
};
static_assert(sizeof(VisorLayout) == 14 * sizeof(int32_t));

// Fills out for width 320..768 and the asked offset (clamped to the allowed
// range): 1; 0 (out untouched) otherwise.
int kd1_visor_layout(int32_t width, int32_t offset_tiles, VisorLayout* out);
// Native column x as a canvas column (x + native_left), and back; x itself
// without a layout.
int32_t kd1_visor_canvas_x(const VisorLayout* layout, int32_t x);
int32_t kd1_visor_native_x(const VisorLayout* layout, int32_t x);
