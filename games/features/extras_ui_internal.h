// What only the Extras screen and its tests need: limits, colours, the
// ringed box, the wrapped text block and the picture loader.
#pragma once

#include <cstdint>

#include "games/features/draw_kit.h"

namespace vask_extras_ui {

enum : uint32_t {
  NOTICE_MAX = 127,        // characters of the notice
  FOLDER_MAX = 1023,       // characters of the picture folder
  KEY_MAX = 95,            // characters of a picture key
  PICTURE_PATH_BYTES = 1200,
  PICTURE_SIDE_MAX = 2048,
  SCROLL_MAX = 64,
  LEVEL_COUNT_MAX = 65535,
  FRAME_WIDTH_MIN = 160,
  FRAME_HEIGHT_MIN = 144,
  FRAME_SIDE_MAX = 8192,
};

enum : uint32_t {
  YELLOW = 0xFFFFFF66,
  TEXT = 0xFFEEEEEE,
  DISABLED = 0xFFE0ADA2,
  BLACK = 0xFF000000,
  G1_BACKGROUND = 0xFF2B131D,
  G1_DOTS = 0xFF562432,
  G1_RING = 0xFFFFA044,
  G1_FILL = 0xFF751F2B,
  G2_FILL = 0xFF006644,
  SCROLL_TRACK = 0xFF2B131D,
  SCROLL_THUMB = 0xFFFFA044,
};

// The ringed box: a corner-cut box in the text colour, then rectangles
// inset by 2 (black), 4 (yellow), 5 (black) and 7 (fill).
void frame(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill);
// Wraps text to width / 6 characters a line, draws lines first_line to
// first_line + lines - 1 at y, y + 10, ... and returns the text's line count
// (0 for a null or empty text).
int32_t wrapped(const ArgbCanvas* canvas, int32_t x, int32_t y, int32_t width, int32_t lines, const char* text,
                int32_t first_line, uint32_t colour);
// Makes key the current picture: nothing for a null key, no folder, or the
// key already current (loaded or not); else frees the picture, refuses keys
// over 95 characters or with "..", "/", "\" or ":", and reads
// "<folder>/<key>.png" once.
void load_image(const char* key);
// The current picture's size (0 x 0 without one).
void picture_size(int32_t* width, int32_t* height);
// The notice line's text ("" without one).
const char* notice(void);

}  // namespace vask_extras_ui
