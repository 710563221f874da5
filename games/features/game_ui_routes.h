// The descriptor's entries both games share: a menu action routed to
// Extras, saved progress or the achievements; whether a game modal is open;
// a menu action given to the open one; the mod table and the runtime
// settings of the display and language stores; the menu controls' tick.
// Main thread only.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;

namespace vask {

// The runner's mod table with the language and controller packages added,
// wrapped by the display options.
const FerroxLauncherCModProvider* game_mods(const FerroxLauncherCModProvider* runner);
// A game runtime setting: the display options first, then the language store
// (with the controller layout keys). 1 when either took the key.
int game_runtime_get(const char* key, int32_t* value);
int game_runtime_set(const char* key, int32_t value);
// Adds player 1's keyboard A or C ($080) and B ($100) to the menu mask while
// player 1's device has the keyboard, then runs the menu controls: the action
// or -1, *blocked (when given) non-zero while the game is kept from the pad.
int32_t menu_tick(uint32_t menu_mask, int32_t menu_open, uint64_t ticks_ms, int32_t* blocked);
// The keyboard state menu_tick reads, in SDL_GetKeyboardState's form (one
// byte per scancode, *length of them; null when there is none). Tests point
// it elsewhere.
extern const uint8_t* (*read_keyboard)(int* length);

// "vask.extras" opens Extras (even over a saved-progress prompt); else saved
// progress, then the achievements. 1 when one of them took the action.
int game_ui_action(const char* action_id);
// 1 while Extras or the achievement list is open.
int game_ui_open(void);
// One menu action (FerroxRuntimeUiAction): Extras takes it over an open
// achievement list.
void game_ui_input(int32_t action, int32_t pressed, int32_t repeat);

}  // namespace vask
