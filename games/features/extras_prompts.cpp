// The saved-progress prompts drawn into the game frame: the password-screen
// choice on the drawing kit's backdrop, its text tinted by the brightness of
// the picture under it, and the ending's save prompt. No state between calls.
#include <cstring>

#include "games/features/draw_kit.h"
#include "games/features/extras_ui.h"

namespace {

enum : uint32_t {
  ENDING_TEXT = 0xFFEEEEEE,
  ENDING_ACCENT = 0xFF66FFFF,
  BLACK = 0xFF000000,
  PROMPT_STATUS_MAX = 22,
  // The password-screen prompt's tint never goes darker than this picture
  // brightness, so its text reads on the backdrop over any picture.
  PROMPT_BRIGHTNESS_MIN = 160,
  ENDING_TEXT_MAX = 21,
};

// The accepted frames as a canvas; 0 for anything else.
bool canvas_for(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, ArgbCanvas* out) {
  if (!pixels || width < 320 || width > 8192 || height < 224 || height > 8192) return false;
  if (pitch < 0 || pitch % 4 != 0 || pitch / 4 < width) return false;
  if (int64_t(height) * pitch > 0x7FFFFFFF) return false;
  *out = ArgbCanvas{pixels, width, height, pitch / 4};
  return true;
}

// Rows y0..y1 by columns x0..x1, both ends included.
void rect(const ArgbCanvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  vask_draw::fill(c, x0, y0, x1 - x0 + 1, y1 - y0 + 1, colour);
}

// Seven rows of 1, 2, 3, 4, 3, 2, 1 pixels from column x.
void cursor(const ArgbCanvas* c, int32_t x, int32_t top, uint32_t colour) {
  static const int32_t kSpans[7] = {1, 2, 3, 4, 3, 2, 1};
  for (int32_t i = 0; i < 7; ++i) vask_draw::fill(c, x, top + i, kSpans[i], 1, colour);
}

// The largest red, green or blue value over the clipped rows and columns.
uint32_t brightest(const ArgbCanvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  uint32_t l = 0;
  for (int32_t y = y0 < 0 ? 0 : y0; y <= y1 && y < c->height; ++y) {
    const uint32_t* row = c->pixels + size_t(y) * size_t(c->pitch);
    for (int32_t x = x0 < 0 ? 0 : x0; x <= x1 && x < c->width; ++x)
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t v = (row[x] >> shift) & 0xFF;
        if (v > l) l = v;
      }
  }
  return l;
}

}  // namespace

void vask_extras_ui_progress_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t choice,
                                    const char* status) {
  ArgbCanvas c;
  if (!canvas_for(pixels, width, height, pitch, &c)) return;
  const int32_t cx = width / 2, cy = height / 2;
  uint32_t l = brightest(&c, cx - 76, cy + 73, cx + 77, cy + 88);
  if (l < PROMPT_BRIGHTNESS_MIN) l = PROMPT_BRIGHTNESS_MIN;
  const uint32_t g = l * 238 / 255;
  const uint32_t grey = 0xFF000000u | g << 16 | g << 8 | g;
  const uint32_t accent = 0xFF000000u | (l * 102 / 255) << 16 | l << 8 | l;

  vask_draw::backdrop(&c, cx - 80, cy + 64, 160, 45);
  rect(&c, cx - 77, cy + 67, cx + 76, cy + 105, accent);
  rect(&c, cx - 76, cy + 68, cx + 75, cy + 104, vask_draw::BACKDROP_FILL);
  const bool save = choice != 0;
  cursor(&c, cx - 70, save ? cy + 82 : cy + 72, accent);
  vask_draw::text(&c, cx - 57, cy + 72, "CONTINUE", 8, save ? grey : accent);
  vask_draw::text(&c, cx - 57, cy + 82, "SAVE GAME", 9, save ? accent : grey);
  if (status && status[0]) vask_draw::text(&c, cx - 67, cy + 94, status, PROMPT_STATUS_MAX, grey);
}

void vask_extras_ui_ending_save_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                       const char* s) {
  ArgbCanvas c;
  if (!canvas_for(pixels, width, height, pitch, &c)) return;
  const int32_t cx = width / 2, cy = height / 2;
  rect(&c, cx - 80, cy + 89, cx + 79, cy + 110, ENDING_TEXT);
  rect(&c, cx - 79, cy + 90, cx + 78, cy + 109, BLACK);
  rect(&c, cx - 77, cy + 92, cx + 76, cy + 107, ENDING_ACCENT);
  rect(&c, cx - 76, cy + 93, cx + 75, cy + 106, BLACK);
  cursor(&c, cx - 71, cy + 96, ENDING_ACCENT);
  const char* shown = !s || !s[0] ? "SAVE GAME" : strcmp(s, "SAVE FAILED") == 0 ? "SAVE FAILED - RETRY" : s;
  vask_draw::text(&c, cx - 58, cy + 96, shown, ENDING_TEXT_MAX, ENDING_TEXT);
}
