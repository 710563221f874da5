// The menu controls: the open/close chord, edge-triggered back and accept,
// and auto-repeated directions, each waiting for every button to be let go.
#include "launcher/core/menu_controls.h"

#include "launcher/core/ferrox_runtime_ui.h"

namespace {

// Each tick turns the button mask, the menu's open flag and the clock into at most one action, or
// -1. The chord is tested first and works with the menu closed; then back outranks accept, and
// accept outranks directions. The caller's state carries the previous tick, so ticks must continue
// while the menu is closed for a close to be noticed.
enum : uint64_t { REPEAT_DELAY_MS = 300, REPEAT_EVERY_MS = 80 };

// The held direction, vertical before horizontal; 0 for none.
int32_t direction(uint32_t b) {
  const int up = (b & VASK_MENU_UP) != 0, down = (b & VASK_MENU_DOWN) != 0;
  const int left = (b & VASK_MENU_LEFT) != 0, right = (b & VASK_MENU_RIGHT) != 0;
  // Opposite buttons cancel: up, down and left together give left.
  if (up && !down) return FERROX_UI_UP;
  if (down && !up) return FERROX_UI_DOWN;
  if (left && !right) return FERROX_UI_LEFT;
  if (right && !left) return FERROX_UI_RIGHT;
  return 0;
}

}  // namespace

int32_t vask_menu_controls_tick(VaskMenuControls* state, uint32_t buttons, int32_t menu_open, uint64_t ticks_ms) {
  if (!state) return -1;
  int32_t result = -1;
  int32_t held = 0;
  const uint32_t pressed = buttons & ~state->prev_buttons;
  const uint32_t chord = buttons & VASK_MENU_CHORD;
  if (chord == VASK_MENU_CHORD && !state->chord_latched) {
    result = FERROX_UI_TOGGLE_MENU;
    state->chord_latched = 1;
    state->wait_release = 1;
  } else if (chord == 0) {
    state->chord_latched = 0;
  }
  // Also covers a menu closed by something other than these controls.
  if (state->was_open && !menu_open) state->wait_release = 1;
  if (buttons == 0) state->wait_release = 0;
  if (result < 0 && menu_open && !state->wait_release) {
    if (pressed & VASK_MENU_B) {
      result = FERROX_UI_BACK;
      state->wait_release = 1;
    } else if (pressed & (VASK_MENU_A | VASK_MENU_START)) {
      result = FERROX_UI_ACCEPT;
      state->wait_release = 1;
    } else if ((held = direction(buttons)) != 0) {
      // A new direction held from 1000 ms fires at 1000, then from 1300, then 80 ms after each
      // repeat.
      if (held != state->held_action) {
        result = held;
        state->next_repeat_ms = ticks_ms + REPEAT_DELAY_MS;
      } else if (ticks_ms >= state->next_repeat_ms) {
        result = held;
        state->next_repeat_ms = ticks_ms + REPEAT_EVERY_MS;
      }
    }
  }
  // Zero whenever directions were not read, so the next one counts as new.
  state->held_action = held;
  state->prev_buttons = buttons;
  state->was_open = menu_open != 0;
  return result;
}

int vask_menu_controls_blocks(const VaskMenuControls* state, int32_t menu_open) {
  if (!state) return menu_open ? 1 : 0;
  return menu_open || state->wait_release ? 1 : 0;
}
