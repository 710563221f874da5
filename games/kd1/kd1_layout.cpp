// Game 1's menu and map-overlay layouts for a widened canvas, and the visor
// layout of the widened field view.
//
// Sections: menu rows; map-overlay rows; visor.
#include "games/kd1/kd1_layout.h"

#include <cstring>

#include "games/kd1/kd1_scenes.h"

namespace {

enum : int32_t {
  WIDTH_MIN = 320,
  WIDTH_MAX = 768,
  LAST_LINE = 223,
  MENU_LAST_LINE = 199,
  MENU_FIRST_LINE_3 = 56,
  MENU_FIRST_LINE_4 = 72,
  VISOR_NARROW = 327,  // narrower canvases keep the native placement
};

inline void copy(uint32_t* out, int32_t at, const uint32_t* native, int32_t from, int32_t count) {
  std::memcpy(out + at, native + from, (size_t)count * sizeof *out);
}

// Columns from .. to - 1 repeat the native 8-column run at `run` (column c
// takes run + c mod 8).
inline void repeat(uint32_t* out, int32_t from, int32_t to, const uint32_t* native, int32_t run) {
  for (int32_t c = from; c < to; ++c) out[c] = native[run + c % 8];
}

}  // namespace

// ---- Menu rows ------------------------------------------------------------------

int kd1_menu_layout_row(uint32_t kind, int32_t line, const uint32_t* native, uint32_t* out, int32_t width) {
  if (!native || !out || width < WIDTH_MIN || width > WIDTH_MAX) return 0;
  int32_t first;
  if (kind == KD1_SCENE_MENU) first = MENU_FIRST_LINE_3;
  else if (kind == KD1_SCENE_MENU_NAV) first = MENU_FIRST_LINE_4;
  else return 0;
  if (line < first || line > MENU_LAST_LINE) return 0;
  copy(out, 40, native, 40, 8);              // the frame's left edge
  repeat(out, 48, width - 48, native, 48);   // its top and bottom run
  copy(out, width - 48, native, 272, 8);     // its right edge
  copy(out, width / 2 - 112, native, 48, 224);  // the content, centred
  return 1;
}

// ---- Map-overlay rows -------------------------------------------------------------

int kd1_menu_layout_map_row(int32_t line, const uint32_t* native, const uint32_t* in, uint32_t* out, int32_t width) {
  if (!native || !in || !out || width < WIDTH_MIN || width > WIDTH_MAX || line < 0 || line > LAST_LINE) return 0;
  if (in != out) std::memmove(out, in, (size_t)width * sizeof *out);
  if (line < 16 || line > 207) return 1;
  copy(out, 16, native, 16, 16);               // the map frame's left edge
  copy(out, width - 128, native, 192, 16);     // its right edge
  if (line >= 32 && line <= 191)
    copy(out, width / 2 - 128, native, 32, 160);  // the map, centred
  else
    repeat(out, 32, width - 128, native, 32);     // the frame's top and bottom run
  copy(out, width - 104, native, 216, 88);     // the status panel
  return 1;
}

// ---- Visor ------------------------------------------------------------------------

int kd1_visor_layout(int32_t width, int32_t offset_tiles, VisorLayout* out) {
  if (!out || width < WIDTH_MIN || width > WIDTH_MAX) return 0;
  int32_t c = 8, low = 0, high = 0;
  if (width >= VISOR_NARROW) {
    c = (width - 311) / 2;
    low = (8 - c) / 8;  // C++ division rounds towards zero
    high = (width - 312 - c) / 8;
  }
  int32_t applied = offset_tiles < low ? low : offset_tiles > high ? high : offset_tiles;
  int32_t visor_x = applied * 8 + c;
  *out = VisorLayout{visor_x, 8,   208, 208, visor_x + 8, 16,      192,
                     192,     width - 104, width - 320, visor_x - 8, applied, low, high};
  return 1;
}

// Two's-complement wrap instead of overflow for columns far outside any canvas.
int32_t kd1_visor_canvas_x(const VisorLayout* layout, int32_t x) {
  return layout ? (int32_t)((uint32_t)x + (uint32_t)layout->native_left) : x;
}

int32_t kd1_visor_native_x(const VisorLayout* layout, int32_t x) {
  return layout ? (int32_t)((uint32_t)x - (uint32_t)layout->native_left) : x;
}
