// The achievement screens: the toast clock, list input, the toast and list
// layouts over the drawing kit, and the badge cache with its PNG loader.
//
// Sections: state; badges; the toast clock; input; drawing; the toast; the
// list; entry points.
#include "games/features/achievement_ui.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "games/features/achievement_ui_internal.h"
#include "games/features/achievements.h"
#include "games/features/draw_kit.h"
#include "games/features/png_picture.h"
#include "launcher/core/ferrox_runtime_ui.h"


namespace vask_achievement_ui {

// Draws one of two overlays into the caller's ARGB frame: the achievement list while it is open,
// otherwise the current toast. Input only changes the selection and the open flag in the shared
// ScreenState; the next render works out scrolling from it. Toasts come from two queues, the texts
// kept here and the unlocks popped from the profile, and move on by clock_ms whenever the overlay
// is rendered or asked whether it is active. Badge pictures are loaded on first use into a small
// cache. Init must come before the first notice, because it clears the queue.
uint64_t (*clock_ms)(void) = SDL_GetTicks64;

namespace {

// --- state ---

ScreenState s;
// First in, first out: slot 0 is shown next and the first s_notice_count slots are in use.
char s_notices[NOTICE_SLOTS][NOTICE_BYTES];
uint32_t s_notice_count;
BadgeSlot s_badges[BADGE_SLOTS];
// Counts up without being wrapped; its remainder by BADGE_SLOTS is the slot to reuse next, so the
// oldest load goes first.
uint32_t s_next_badge;
char s_root[BADGE_ROOT_MAX + 1];

using vask_draw::bubble;
using vask_draw::glyph;
using vask_draw::text;

// Unlocks carry an id, not a list index, hence the search. Null when the catalogue has no such id.
const AchievementItem* find_entry(uint32_t id) {
  const uint32_t n = vask_achievements_count();
  for (uint32_t i = 0; i < n; ++i) {
    const AchievementItem* e = vask_achievements_item(i);
    if (e->id == id) return e;
  }
  return nullptr;
}

// --- badges ---

void empty_badges(void) {
  for (BadgeSlot& b : s_badges) {
    // The slot owns its pixels, so they are released before the slot is cleared; clearing first
    // would lose the pointer.
    PngPicture picture{b.pixels, b.width, b.height};
    vask_png_free(&picture);
    b = BadgeSlot{};
  }
  s_next_badge = 0;
}

// Only paths relative to the badge folder pass. An empty root refuses everything, and ".." is
// refused anywhere, even inside a name such as "a..b.png".
bool refused(const char* path) {
  if (!s_root[0] || !path || !path[0] || path[0] == '/' || path[0] == '\\') return true;
  if (strchr(path, ':') || strstr(path, "..")) return true;
  return strlen(path) > BADGE_KEY_MAX;
}

// The PNG's header gives its size; a picture outside 1..256 a side is never
// decoded.
void load_badge(BadgeSlot* slot) {
  char full[BADGE_PATH_BYTES];
  const int n = snprintf(full, sizeof full, "%s/%s", s_root, slot->key);
  // A path cut short would name another file, so the slot is left without pixels.
  if (n < 0 || size_t(n) >= sizeof full) return;
  PngPicture picture;
  if (!vask_png_load(full, BADGE_SIDE_MAX, &picture)) return;
  // Ownership of the pixels passes to the slot; badge() frees them on reuse and empty_badges() on
  // a reset.
  slot->pixels = picture.pixels;
  slot->width = picture.width;
  slot->height = picture.height;
}

// --- the toast clock ---

bool toast_showing(void) { return s.toast_id != 0 || s.notice[0] != '\0'; }

// Stands still while the list is open. Waiting texts come before unlocks.
void toast_clock(void) {
  const uint64_t now = clock_ms();
  // An expired toast is cleared first, so the next waiting one can start in the same call.
  if (toast_showing() && now - s.toast_start >= TOAST_MS) {
    s.toast_id = 0;
    s.notice[0] = '\0';
  }
  if (toast_showing()) return;
  if (s_notice_count) {
    memcpy(s.notice, s_notices[0], NOTICE_BYTES);
    // The count drops before the size is computed: with 3 texts waiting, the 2 behind the first
    // move down; with 1, nothing moves.
    memmove(s_notices[0], s_notices[1], size_t(--s_notice_count) * NOTICE_BYTES);
    s.toast_start = now;
    return;
  }
  AchievementUnlock u;
  if (vask_achievements_pop_unlock(&u)) {
    s.toast_id = u.id;
    s.toast_start = now;
  }
}

void clear_screens(void) {
  s = ScreenState{};
  s_notice_count = 0;
  AchievementUnlock u;
  // Unlocks still queued are dropped here and never shown as toasts.
  while (vask_achievements_pop_unlock(&u)) {
  }
  empty_badges();
}

// --- drawing ---

// The badge scaled to size x size by nearest sampling and blended by its
// alpha; the result is opaque.
void draw_badge(const ArgbCanvas* c, const BadgeSlot* b, int32_t x, int32_t y, int32_t size) {
  for (int32_t ty = 0; ty < size; ++ty) {
    const int32_t py = y + ty;
    if (py < 0 || py >= c->height) continue;
    // Maps a target row to a source row, rounding down: for a 64-pixel badge drawn at 24, row 23
    // reads 23 * 64 / 24 = 61, so the index stays below the height.
    const int32_t sy = ty * b->height / size;
    uint32_t* row = c->pixels + size_t(py) * size_t(c->pitch);
    for (int32_t tx = 0; tx < size; ++tx) {
      const int32_t px = x + tx;
      if (px < 0 || px >= c->width) continue;
      const int32_t sx = tx * b->width / size;
      const uint8_t* p = b->pixels + (size_t(sy) * size_t(b->width) + size_t(sx)) * 4;
      const uint32_t a = p[3], frame = row[px];
      // Weighted mean of badge and frame: 200 at alpha 128 over 100 gives (25600 + 12700) / 255 =
      // 150.
      const uint32_t r = (p[0] * a + ((frame >> 16) & 0xFF) * (255 - a)) / 255;
      const uint32_t g = (p[1] * a + ((frame >> 8) & 0xFF) * (255 - a)) / 255;
      const uint32_t bl = (p[2] * a + (frame & 0xFF) * (255 - a)) / 255;
      row[px] = 0xFF000000u | r << 16 | g << 8 | bl;
    }
  }
}

// The picture behind path, or the fallback character; a well colour other
// than 0 fills the picture's square under it first.
void badge_or(const ArgbCanvas* c, const char* path, int32_t x, int32_t y, int32_t size, char fallback,
              int32_t fx, int32_t fy, uint32_t colour, uint32_t well) {
  // Looking the badge up may load its file during this draw. A refused path or a failed load falls
  // through to the character.
  const BadgeSlot* b = badge(path);
  if (b && b->pixels) {
    draw_badge(c, b, x, y, size);
    return;
  }
  if (well) vask_draw::fill(c, x, y, size, size, well);
  glyph(c, fx, fy, fallback, colour);
}

// Up to lines lines of wrapped text, 10 pixels apart.
void wrapped(const ArgbCanvas* c, int32_t x, int32_t y, const char* s_text, int32_t chars, int lines,
             uint32_t colour) {
  // wrap_line advances the cursor and yields a pointer with a length into the same text, so
  // nothing is copied; text beyond the last line is not drawn.
  const char* cursor = s_text;
  const char* line = nullptr;
  int32_t length = 0;
  for (int i = 0; i < lines && vask_draw::wrap_line(&cursor, chars, &line, &length); ++i)
    text(c, x, y + 10 * i, line, length, colour);
}

// --- the toast ---

// A text toast: "NOTICE" and up to three lines of its text.
void render_notice(const ArgbCanvas* c, int32_t x, int32_t d) {
  const int32_t chars = (d - 24) / 6;
  text(c, x + 12, 17, "NOTICE", chars, GOLD);
  wrapped(c, x + 12, 30, s.notice, chars, 3, TEXT);
}

void render_toast(const ArgbCanvas* c) {
  toast_clock();
  if (!toast_showing()) return;
  const AchievementItem* e = s.toast_id ? find_entry(s.toast_id) : nullptr;
  // An unlock whose id is not in the catalogue draws nothing but still takes up its full toast
  // time.
  if (s.toast_id && !e) return;
  // At most 312 wide with 8 pixels free on each side: a 320-pixel frame gives d = 304, x = 8 and
  // 41 characters a line.
  const int32_t d = c->width - 16 < 312 ? c->width - 16 : 312;
  const int32_t x = (c->width - d) / 2;
  const int32_t chars = (d - 58) / 6;
  bubble(c, x, 8, d, 54, BORDER);
  bubble(c, x + 1, 9, d - 2, 52, TOAST_FILL);
  // toast_clock() sets either an id or a text, never both, so having no entry here means a text
  // toast.
  if (!e) {
    render_notice(c, x, d);
    return;
  }
  bubble(c, x + 7, 17, 34, 34, GOLD);
  badge_or(c, e->badge, x + 9, 19, 30, FALLBACK_BADGE, x + 21, 31, TEXT, TOAST_FILL);
  text(c, x + 48, 17, "ACHIEVEMENT UNLOCKED", chars, GOLD);
  wrapped(c, x + 48, 30, e->title, chars, 2, TEXT);
}

// --- the list ---

void dim(const ArgbCanvas* c) {
  for (int32_t y = 0; y < c->height; ++y) {
    uint32_t* row = c->pixels + size_t(y) * size_t(c->pitch);
    // Halves each colour channel and keeps alpha. The mask drops the bit shifted in from the
    // channel above: 0xFF8141FF becomes 0xFF40207F.
    for (int32_t x = 0; x < c->width; ++x) row[x] = (row[x] & 0xFF000000u) | ((row[x] >> 1) & 0x7F7F7F);
  }
}

void render_list(const ArgbCanvas* c) {
  const uint32_t n = vask_achievements_count();
  const int32_t bw = c->width - 16 < 600 ? c->width - 16 : 600;
  const int32_t x = (c->width - bw) / 2;
  const int32_t chars = bw / 6 - 4;
  const int32_t h = c->height;

  dim(c);
  bubble(c, x, 8, bw, h - 16, BORDER);
  bubble(c, x + 1, 9, bw - 2, h - 18, LIST_FILL);
  text(c, x + 12, 19, "ACHIEVEMENTS", chars, ACCENT);
  uint32_t unlocked = 0, points = 0, all_points = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const AchievementItem* e = vask_achievements_item(i);
    all_points += e->points;
    if (e->unlock_time) {
      ++unlocked;
      points += e->points;
    }
  }
  char summary[96];
  snprintf(summary, sizeof summary, "%zu/%zu UNLOCKED  %u/%u POINTS", size_t(unlocked), size_t(n), points,
           all_points);
  text(c, x + 12, 32, summary, chars, MUTED);
  // Must return before the code below, which uses n - 1 and reads the selected item.
  if (n == 0) {
    text(c, x + 12, 57, "NO ACHIEVEMENTS AVAILABLE", chars, MUTED);
    return;
  }

  // Rows are 36 pixels high and 111 pixels go to the header and footer: a height of 224 gives 113
  // / 36 = 3 rows. Small frames get 1, which also keeps the subtraction from going negative.
  const uint32_t rows = h > 147 ? uint32_t(h - 111) / 36 : 1;
  if (s.selected > n - 1) s.selected = n - 1;
  if (s.selected < s.first) s.first = s.selected;
  // Scrolls just far enough to show the selection: with 3 rows and entry 5 selected, first becomes
  // 3 and entries 3 to 5 show.
  if (s.selected >= s.first + rows) s.first = s.selected - rows + 1;

  const int32_t row_chars = bw / 6 - 10;
  for (uint32_t k = 0; k < rows && s.first + k < n; ++k) {
    const uint32_t index = s.first + k;
    const AchievementItem* e = vask_achievements_item(index);
    const bool open = e->unlock_time != 0;
    const int32_t t = 48 + 36 * int32_t(k);
    if (index == s.selected) bubble(c, x + 6, t, bw - 12, 34, HIGHLIGHT);
    bubble(c, x + 11, t + 2, 28, 28, open ? GOLD : BORDER);
    if (open)
      badge_or(c, e->badge, x + 13, t + 4, 24, FALLBACK_BADGE, x + 22, t + 12, TEXT, LIST_FILL);
    else
      badge_or(c, e->locked_badge, x + 13, t + 4, 24, '?', x + 22, t + 12, MUTED, 0);
    text(c, x + 47, t + 4, e->title, row_chars, open ? TEXT : MUTED);
    char status[64];
    snprintf(status, sizeof status, "%s  %u PTS",
             open ? "UNLOCKED" : e->tracked ? "LOCKED" : "LOCKED / NOT YET TRACKED", e->points);
    text(c, x + 47, t + 17, status, row_chars, open ? GOLD : MUTED);
  }

  wrapped(c, x + 12, h - 57, vask_achievements_item(s.selected)->description, chars, 3, TEXT);
  text(c, x + 12, h - 21, "UP/DOWN SELECT  LEFT/RIGHT PAGE  BACK CLOSE", chars, ACCENT);

  if (n > rows) {
    const int32_t track = 36 * int32_t(rows) - 4;
    // The thumb's share of the track is rows / n: 3 rows of 20 on a track of 104 give 15. The
    // 64-bit product avoids overflow.
    int32_t thumb = int32_t(int64_t(track) * rows / n);
    if (thumb < 4) thumb = 4;
    // Scales over track - thumb, so at first = n - rows the thumb ends exactly at the track's end,
    // even when raised to the 4-pixel minimum.
    const int32_t top = 50 + int32_t(int64_t(track - thumb) * s.first / (n - rows));
    vask_draw::fill(c, x + bw - 6, 50, 2, track, BORDER);
    vask_draw::fill(c, x + bw - 6, top, 2, thumb, ACCENT);
  }
}

}  // namespace

ScreenState state(void) { return s; }

// Returns the cached slot or loads the path into the next one. A failed load stays cached with
// null pixels, so the file is not tried again on each frame. The pointer holds that picture only
// until the slot is reused or the screens are cleared.
const BadgeSlot* badge(const char* path) {
  if (refused(path)) return nullptr;
  for (const BadgeSlot& b : s_badges)
    if (strcmp(b.key, path) == 0) return &b;
  BadgeSlot* slot = &s_badges[s_next_badge++ % BADGE_SLOTS];
  PngPicture picture{slot->pixels, slot->width, slot->height};
  // The evicted picture must be freed before its slot is overwritten.
  vask_png_free(&picture);
  *slot = BadgeSlot{};
  memcpy(slot->key, path, strlen(path) + 1);
  load_badge(slot);
  return slot;
}

}  // namespace vask_achievement_ui

// --- entry points ---

using namespace vask_achievement_ui;

void vask_achievement_ui_init(const char* folder) {
  clear_screens();
  s_root[0] = '\0';
  // A null or overlong folder leaves the root empty, so every badge falls back to its character.
  if (folder && strlen(folder) <= BADGE_ROOT_MAX) memcpy(s_root, folder, strlen(folder) + 1);
}

void vask_achievement_ui_reset(void) { clear_screens(); }

void vask_achievement_ui_open(void) {
  s.opened = 1;
  // The last selection is kept on reopening unless the catalogue no longer reaches that far.
  if (s.selected >= vask_achievements_count()) s.selected = 0;
}

int vask_achievement_ui_is_open(void) { return s.opened; }

int vask_achievement_ui_active(void) {
  if (s.opened) return 1;
  // Runs the clock first, so this query can itself end a toast or start a waiting one.
  toast_clock();
  return toast_showing() ? 1 : 0;
}

void vask_achievement_ui_notice(const char* text) {
  // When the queue is full the new text is dropped; longer texts are cut to NOTICE_BYTES - 1
  // characters.
  if (!text || !text[0] || s_notice_count >= NOTICE_SLOTS) return;
  snprintf(s_notices[s_notice_count++], NOTICE_BYTES, "%s", text);
}

void vask_achievement_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  if (!pressed) return;
  // Toggle and Back ignore key repeat, so a held key does not flip the list again; the direction
  // keys do repeat.
  if (action == FERROX_UI_TOGGLE_MENU && !repeat) {
    s.opened = !s.opened;
    return;
  }
  if (!s.opened) return;
  if (action == FERROX_UI_BACK && !repeat) {
    s.opened = 0;
    return;
  }
  const uint32_t n = vask_achievements_count();
  if (n == 0) {
    s.first = s.selected = 0;
    return;
  }
  if (s.selected > n - 1) s.selected = n - 1;
  switch (action) {
    case FERROX_UI_UP:
      if (s.selected > 0) --s.selected;
      break;
    case FERROX_UI_DOWN:
      if (s.selected < n - 1) ++s.selected;
      break;
    case FERROX_UI_LEFT:
      // Stops at 0, since the unsigned subtraction would wrap.
      s.selected = s.selected >= 3 ? s.selected - 3 : 0;
      break;
    case FERROX_UI_RIGHT:
      // Stops at the last entry: with n = 10, 5 moves to 8 and 8 moves to 9.
      s.selected = s.selected + 3 < n - 1 ? s.selected + 3 : n - 1;
      break;
    default:
      break;
  }
}

void vask_achievement_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (!pixels || width < int32_t(FRAME_SIDE_MIN) || width > int32_t(FRAME_SIDE_MAX) ||
      height < int32_t(FRAME_SIDE_MIN) || height > int32_t(FRAME_SIDE_MAX))
    return;
  // The pitch arrives in bytes but the canvas counts pixels, so it must divide by 4 and cover a
  // whole row.
  if (pitch < 0 || pitch % 4 != 0 || pitch / 4 < width) return;
  const ArgbCanvas canvas = {pixels, width, height, pitch / 4};
  if (s.opened)
    render_list(&canvas);
  else
    render_toast(&canvas);
}
