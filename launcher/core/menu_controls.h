// Menu controls: turn a frame's menu-control mask (the controllers' overlay
// and stick bits, plus whatever keys the game adds) into one in-game menu
// action, and tell whether the pad input is kept from the game. One state per
// caller, kept between frames. Main thread only.
#pragma once

#include <cstdint>

// What the controls remember between frames.
struct VaskMenuControls {
  uint32_t previous_mask;       // last frame's mask: presses are new bits
  uint64_t repeat_deadline_ms;  // next repeat of a held direction
  int32_t chord_latched;        // the toggle chord is still held
};

// The action of this frame (a FerroxRuntimeUiAction) or -1: the chord $401
// toggles, a new $100 is back, a new $480 accept, held $08/$10/$20/$40 are
// up/down/left/right with key repeat. ticks_ms is SDL's millisecond tick.
int32_t vask_menu_controls_tick(VaskMenuControls* state, uint32_t mask, int32_t menu_open, uint64_t ticks_ms);
// Non-zero while a menu is open or the toggle chord is still held.
int vask_menu_controls_blocks(const VaskMenuControls* state, int32_t menu_open);
