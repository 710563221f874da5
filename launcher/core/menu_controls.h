// Menu controls: turn a frame's menu button bits (the first controller, its
// left stick and whatever keys the caller adds) into at most one in-game menu
// action, and tell whether the pad is kept from the game. One state per
// caller, zero-initialised, kept between frames. Main thread only.
#pragma once

#include <cstdint>

// The button bits of a tick.
enum : uint32_t {
  VASK_MENU_BACK = 0x001,   // Back (select)
  VASK_MENU_UP = 0x008,     // d-pad or left stick
  VASK_MENU_DOWN = 0x010,
  VASK_MENU_LEFT = 0x020,
  VASK_MENU_RIGHT = 0x040,
  VASK_MENU_A = 0x080,      // south face button
  VASK_MENU_B = 0x100,      // east face button
  VASK_MENU_START = 0x400,
  VASK_MENU_CHORD = VASK_MENU_BACK | VASK_MENU_START,  // opens and closes the menu
};

struct VaskMenuControls {
  uint32_t prev_buttons;    // the previous call's bits: presses are new bits
  uint64_t next_repeat_ms;  // when the held direction fires again
  int32_t held_action;      // the direction reported or held at the previous call; 0 none
  int32_t chord_latched;    // the chord fired and Back and Start are not both up yet
  int32_t wait_release;     // nothing acts until every button is up
  int32_t was_open;         // the menu was open at the previous call
};

// The action of this call (a FerroxRuntimeUiAction) or -1: the chord toggles
// the menu once per press, open or closed; with the menu open a new B is
// back, a new A or Start accept, and a held direction repeats after 300 ms,
// then every 80 ms. ticks_ms is a millisecond clock. -1 for a null state.
int32_t vask_menu_controls_tick(VaskMenuControls* state, uint32_t buttons, int32_t menu_open, uint64_t ticks_ms);
// 1 while the menu is open or the controls wait for every button to be up
// (the pad is kept from the game), else 0.
int vask_menu_controls_blocks(const VaskMenuControls* state, int32_t menu_open);
