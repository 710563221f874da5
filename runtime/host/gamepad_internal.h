// What only the controller module and its tests need.
#pragma once

#include <SDL.h>

// The joystick instance id in slot 0..5; -1 for an empty slot or another
// number.
SDL_JoystickID gamepad_slot_instance_id(int slot);
