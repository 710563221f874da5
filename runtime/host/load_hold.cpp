// Hold-to-load: the hold record and its panel.
#include "runtime/host/load_hold.h"

#include <cstring>

#include "runtime/host/overlay_draw.h"

namespace {

// Times a held button through one small record and paints its progress panel. Begin fills the
// record only while it is empty, update is given the current clock and reports the slot once, and
// cancel zeroes the record, which frees it for the next begin. Drawing reads the same record and
// clock without changing the record, so it is update that ends a hold.
enum : uint32_t {
  PANEL_FILL = 0xEC101A31,
  PANEL_EDGE = 0xFFF6C66B,
  PANEL_TEXT = 0xFFF2F1EA,
  BAR_BACK = 0xFF23324C,
  BAR_FILL = 0xFFF6C66B,
  BAR_X = 12,
  BAR_Y = 24,
  BAR_W = 216,
  BAR_H = 6,
};

}  // namespace

void genesis_load_hold_cancel(GenesisLoadHold* hold) {
  if (hold) *hold = GenesisLoadHold{};
}

void genesis_load_hold_begin(GenesisLoadHold* hold, int32_t source, int32_t slot, uint64_t now_ms) {
  // A repeated press cannot restart the clock, and a fired hold still blocks a new one until
  // update or cancel clears it.
  if (!hold || hold->source != LOAD_HOLD_NONE) return;
  if (source != LOAD_HOLD_CONTROLLER && source != LOAD_HOLD_KEYBOARD) return;
  if (slot < 1 || slot > 9) return;
  hold->start_ms = now_ms;
  hold->source = source;
  hold->slot = slot;
  hold->fired = 0;
}

int32_t genesis_load_hold_update(GenesisLoadHold* hold, uint64_t now_ms, int held, int focused) {
  if (!hold || hold->source == LOAD_HOLD_NONE) return 0;
  // Testing the clock first keeps the unsigned subtraction below from wrapping to a huge elapsed
  // time, which would report the slot at once.
  if (held && focused && now_ms >= hold->start_ms) {
    if (hold->fired || now_ms - hold->start_ms < LOAD_HOLD_MS) return 0;
    // Reported once; the hold stays (hidden) until the button is let go.
    hold->fired = 1;
    return hold->slot;
  }
  genesis_load_hold_cancel(hold);
  return 0;
}

uint64_t genesis_load_hold_elapsed(const GenesisLoadHold* hold, uint64_t now_ms) {
  if (!hold || hold->source == LOAD_HOLD_NONE || now_ms < hold->start_ms) return 0;
  const uint64_t held = now_ms - hold->start_ms;
  return held < LOAD_HOLD_MS ? held : uint64_t(LOAD_HOLD_MS);
}

int genesis_load_hold_visible(const GenesisLoadHold* hold) {
  return hold && hold->source != LOAD_HOLD_NONE && !hold->fired;
}

void genesis_load_hold_draw(const GenesisLoadHold* hold, uint64_t now_ms, uint32_t* pixels) {
  if (!pixels) return;
  const int w = LOAD_HOLD_PANEL_W, h = LOAD_HOLD_PANEL_H;
  memset(pixels, 0, size_t(w) * size_t(h) * sizeof pixels[0]);
  if (!genesis_load_hold_visible(hold)) return;
  gen_ovl_fill_rect(pixels, w, h, 0, 0, w, h, PANEL_FILL);
  gen_ovl_stroke_rect(pixels, w, h, 0, 0, w, h, PANEL_EDGE);
  gen_ovl_draw_text(pixels, w, h, 12, 8, "Loading State...", PANEL_TEXT, 1);
  gen_ovl_fill_rect(pixels, w, h, BAR_X, BAR_Y, BAR_W, BAR_H, BAR_BACK);
  uint64_t fill = 0;
  if (now_ms >= hold->start_ms) {
    const uint64_t held = now_ms - hold->start_ms;
    // At 750 ms the bar is 750 * 216 / 1500 = 108 pixels wide; dividing before multiplying would
    // leave it at 0.
    fill = held < LOAD_HOLD_MS ? held * BAR_W / LOAD_HOLD_MS : uint64_t(BAR_W);
  }
  gen_ovl_fill_rect(pixels, w, h, BAR_X, BAR_Y, int(fill), BAR_H, BAR_FILL);
}
