// What only the controller module and its tests need.
#pragma once

#include <SDL.h>

#include <cstdint>

// Player 1's overlay bits and the controller buttons that hold them.
struct GamepadOverlayButton {
  uint16_t bit;
  SDL_GameControllerButton button;
};
extern const GamepadOverlayButton kGamepadOverlayButtons[11];

// The joystick instance id in slot 0..5; -1 for an empty slot or another
// number.
SDL_JoystickID gamepad_slot_instance_id(int slot);
