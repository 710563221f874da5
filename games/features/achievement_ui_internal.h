// What only the achievement screens and their tests need: the clock, the
// screen state, the badge cache and the colours.
#pragma once

#include <cstdint>

namespace vask_achievement_ui {

enum : uint32_t {
  BADGE_SLOTS = 8,
  BADGE_KEY_MAX = 255,      // characters of a relative badge path
  BADGE_ROOT_MAX = 1023,    // characters of the badge folder
  BADGE_PATH_BYTES = 1300,  // room of folder, "/" and path
  BADGE_SIDE_MAX = 256,     // pixels of a badge's width and height
  TOAST_MS = 5000,
  FRAME_SIDE_MIN = 96,
  FRAME_SIDE_MAX = 8192,
  NOTICE_SLOTS = 4,   // texts waiting for their toast
  NOTICE_BYTES = 96,  // a notice's room with its terminator
};

enum : uint32_t {
  BORDER = 0xFF304B62,
  LIST_FILL = 0xFF09111B,
  TOAST_FILL = 0xFF122130,
  GOLD = 0xFFFFD279,
  HIGHLIGHT = 0xFF17334A,
  ACCENT = 0xFF5ACDF5,
  MUTED = 0xFF99B1C8,
  TEXT = 0xFFE7F1FB,
};

// The glyph an unlocked entry without a badge picture shows, in the text
// colour on a well of the screen's fill.
constexpr char FALLBACK_BADGE = '+';

// Milliseconds of the toast clock: SDL_GetTicks64 unless a test sets its own.
extern uint64_t (*clock_ms)(void);

struct ScreenState {
  int opened;
  uint32_t first;
  uint32_t selected;
  uint32_t toast_id;     // 0: no unlock toast
  uint64_t toast_start;  // clock_ms at the toast's start
  char notice[NOTICE_BYTES];  // the text toast showing ("": none)
};
ScreenState state(void);

// One badge cache slot: the relative path it holds (empty: free) and its
// RGBA pixels (bytes R, G, B, A; null when not loaded).
struct BadgeSlot {
  char key[BADGE_KEY_MAX + 1];
  uint8_t* pixels;
  int32_t width;
  int32_t height;
};

// The slot for a relative badge path, loading the PNG on a miss (a failed
// load keeps the key without pixels); null when the path is refused (no
// folder, null or empty, leading "/" or "\", ":" or "..", over 255
// characters).
const BadgeSlot* badge(const char* path);

}  // namespace vask_achievement_ui
