// Hold-to-load: a save state is loaded from a key or a controller button only
// after the button has been held for 1,500 ms. The record's operations and
// the 240 x 40 "Loading State..." panel with its progress bar; clocks are
// millisecond ticks (SDL_GetTicks64). The runner's event filter, the panel's
// placement on the window and the save-state modal are runner_overlay.h.
// No SDL, no allocation.
#pragma once

#include <cstdint>

enum : int32_t {
  LOAD_HOLD_NONE = 0,
  LOAD_HOLD_CONTROLLER = 1,
  LOAD_HOLD_KEYBOARD = 2,
};

enum : uint32_t {
  LOAD_HOLD_MS = 1500,      // the hold's threshold
  LOAD_HOLD_PANEL_W = 240,  // panel size in pixels
  LOAD_HOLD_PANEL_H = 40,
};

// source is 0 exactly when no hold is active; a cancelled hold is all zero.
struct GenesisLoadHold {
  uint64_t start_ms;  // tick at which the hold began
  int32_t source;     // LOAD_HOLD_*
  int32_t slot;       // save slot to load, 1..9
  int32_t fired;      // 1 once the slot has been reported
};

// Every field 0.
void genesis_load_hold_cancel(GenesisLoadHold* hold);
// Starts a hold of slot (1..9) from source (1 or 2) at now_ms; ignored while a
// hold is active and for any other source or slot.
void genesis_load_hold_begin(GenesisLoadHold* hold, int32_t source, int32_t slot, uint64_t now_ms);
// The slot once held and focused for 1,500 ms or more (once per hold), else
// 0. Let go, focus lost or a clock before the start cancels the hold.
int32_t genesis_load_hold_update(GenesisLoadHold* hold, uint64_t now_ms, int held, int focused);
// Milliseconds held, capped at 1,500; 0 without a hold or before its start.
uint64_t genesis_load_hold_elapsed(const GenesisLoadHold* hold, uint64_t now_ms);
// 1 while a hold is active and has not fired (the panel shows).
int genesis_load_hold_visible(const GenesisLoadHold* hold);
// The panel for now_ms into a 240 x 40 ARGB buffer: all transparent without a
// visible hold.
void genesis_load_hold_draw(const GenesisLoadHold* hold, uint64_t now_ms, uint32_t* pixels);
