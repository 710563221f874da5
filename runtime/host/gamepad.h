// Game controllers: SDL game controllers assigned to player slots in the
// order they are found or attached (slot i serves player i + 1), each
// player's controller turned into GenesisPadBits through their bindings, and
// player 1's extras for the frame loop: the overlay and menu masks, quick
// save, hold-to-load quick load and turbo. The descriptor takes part through
// controller_prepare, controller_mask and controller_removed. Main thread
// only.
#pragma once

#include <cstdint>

typedef union SDL_Event SDL_Event;

// Overlay mask bits (gamepad_overlay_mask).
enum : uint16_t {
  GAMEPAD_OVERLAY_BACK = 0x001,
  GAMEPAD_OVERLAY_RIGHT_STICK = 0x002,
  GAMEPAD_OVERLAY_RIGHT_SHOULDER = 0x004,
  GAMEPAD_OVERLAY_UP = 0x008,
  GAMEPAD_OVERLAY_DOWN = 0x010,
  GAMEPAD_OVERLAY_LEFT = 0x020,
  GAMEPAD_OVERLAY_RIGHT = 0x040,
  GAMEPAD_OVERLAY_A = 0x080,
  GAMEPAD_OVERLAY_B = 0x100,
  GAMEPAD_OVERLAY_X = 0x200,
  GAMEPAD_OVERLAY_START = 0x400,
};

// Sets how many slots take controllers (0: two; capped at six), releases
// assigned controllers that are no longer attached, then offers every SDL
// joystick device to the descriptor's controller_prepare and assigns those
// that are game controllers to free slots.
void gamepad_init_players(int count);
// gamepad_init_players (2).
void gamepad_init(void);
// Closes every slot (controller_removed for all six), drops both pending
// requests; the limit returns to two.
void gamepad_shutdown(void);
// Device added and removed events, and player 1's quick-save and quick-load
// buttons. A null event is ignored.
void gamepad_handle_event(const SDL_Event* event);

// Player 0..5's GenesisPadBits from their controller and bindings (through
// the descriptor's controller_mask); 0 above 5 or without a controller.
uint16_t gamepad_player_mask(int player);
// 1 when the slot has a controller and SDL reports it attached.
int gamepad_player_connected(int player);
// The player's stick dead zone as an axis threshold: deadzone clamped to
// 0..100, times 32767 / 100 (25 gives 8191).
int32_t gamepad_deadzone_threshold(int player);

// Overlay bits of the buttons held on player 1's controller; 0 without one.
uint16_t gamepad_overlay_mask(void);
// The overlay mask plus player 1's left stick as d-pad bits.
uint16_t gamepad_menu_mask(void);
// 1 while Back is held on player 1's controller on a three-button pad.
int gamepad_turbo_held(void);
// 1 (the slot to save to / load from) when a request is pending, which is
// then cleared; else 0.
int gamepad_consume_quicksave(void);
int gamepad_consume_quickload(void);
// 1 while player 1's attached controller holds the right shoulder without
// Back, on a three-button pad: the quick load's hold goes on.
int gamepad_quickload_held(void);
// 1 when event, on player 1's controller, ends a quick load's hold: its
// removal, the right shoulder's release or a press of Back.
int gamepad_cancels_quickload(const SDL_Event* event);
