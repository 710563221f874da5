// Controller profiles: game 2's M30 pad reaches the computer three ways
// (Bluetooth/DirectInput, a 2.4 GHz receiver, XInput), each with its own raw
// button numbers. Each player's controller is identified, the layout the
// player chose for that physical device is remembered in
// "vaskorin-controllers.ini" beside the settings file (format in
// controller_profiles.md), the pad mask is rebuilt in that layout, joysticks
// SDL does not know get a generic game-controller mapping, and game 2's
// default bindings live here. Reached through the descriptor's controller
// hooks and game 2's settings and runtime-setting hooks. Main thread only.
#pragma once

#include <cstdint>

typedef struct _SDL_GameController SDL_GameController;

enum ControllerProfile : int32_t {
  CONTROLLER_PROFILE_AUTOMATIC = 0,    // the detected layout
  CONTROLLER_PROFILE_CUSTOM = 1,       // the player's own bindings, untouched
  CONTROLLER_PROFILE_M30_DINPUT = 2,   // raw buttons over Bluetooth / DirectInput
  CONTROLLER_PROFILE_M30_RECEIVER = 3, // raw buttons of the 2.4 GHz receiver
  CONTROLLER_PROFILE_M30_XINPUT = 4,   // game-controller buttons over XInput
  CONTROLLER_PROFILES = 5,
};

// Game 2's default pad bindings for all six players (six-button, dead zone
// 25, the left stick and the right trigger as axes); player 1's device
// becomes 3 and player 2's 0. Keys stay.
void vask_controller_defaults(void);
// Forgets the identified controllers, reads the preferences beside
// settings_path (may be null), starts SDL's game-controller subsystem, adds
// the mapping database under the program's folder and identifies up to six
// attached controllers in device order. The joystick count, or SDL's
// negative error code when the subsystem cannot start.
int vask_controllers_load(const char* settings_path);
// The descriptor's controller_prepare: gives a joystick that SDL does not
// treat as a game controller a generic mapping.
void vask_controller_prepare(int32_t device_index);
// The descriptor's controller_mask: mask (from player 0..5's bindings)
// rebuilt in the layout in force for controller.
uint16_t vask_controller_mask(int32_t player, SDL_GameController* controller, uint16_t mask);
// The descriptor's controller_removed: forgets player 0..5's controller.
void vask_controller_removed(int32_t player);
// "controls.p1_profile" / "controls.p2_profile": the player's chosen
// profile into *value. 1, or 0 for another key or a null value.
int vask_controller_get(const char* key, int32_t* value);
// Stores profile 0..4 as the choice for the controller player 1 or 2 has
// now, in the preferences file. 1 stored; 0 refused or not written (the
// earlier file and choice stay).
int vask_controller_set(const char* key, int32_t profile);
// The player's controller name, or "No controller connected".
const char* vask_controller_name(int32_t player);
// 1 when player 0..5 has an identified controller (one a choice can be
// stored for), else 0.
int vask_controller_connected(int32_t player);
