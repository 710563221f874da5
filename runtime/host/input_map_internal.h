// What only the input map's files and their tests need.
#pragma once

#include <cstdint>

// The keyboard state as SDL_GetKeyboardState gives it: one byte per scancode
// (non-zero = down), *numkeys entries; null when there is none.
typedef const uint8_t* (*InputKeyboardSource)(int* numkeys);

// Replaces the keyboard source (SDL's events do not reach SDL's keyboard
// state in tests); null restores SDL_GetKeyboardState.
void input_map_set_keyboard_source(InputKeyboardSource source);
