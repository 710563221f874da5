// Both games' shared descriptor entries: thin routes to Extras, saved
// progress and the achievements, to the display and language stores and to
// the menu controls, in the order that decides which wins.
#include "games/features/game_ui_routes.h"

#include <SDL.h>

#include <cstring>

#include "games/features/achievement_session.h"
#include "games/features/achievement_ui.h"
#include "games/features/display_options.h"
#include "games/features/extras_ui.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "launcher/core/menu_controls.h"
#include "runtime/host/input_map.h"

namespace vask {

const uint8_t* (*read_keyboard)(int* length) = SDL_GetKeyboardState;

namespace {

enum : uint32_t {
  DEVICE_KEYBOARD = 0x1,
  MENU_ACCEPT = 0x080,
  MENU_BACK = 0x100,
};

// Remembers the previous mask, the repeat deadline and the toggle-chord latch
// between frames.
VaskMenuControls menu_controls;

}  // namespace

const FerroxLauncherCModProvider* game_mods(const FerroxLauncherCModProvider* runner) {
  return vask_visor_mods(vask_language_mods(runner));
}

// The display options are asked first, so a key both stores know is theirs.
int game_runtime_get(const char* key, int32_t* value) {
  if (vask_visor_runtime_get(key, value)) return 1;
  return vask_language_runtime_get(key, value) ? 1 : 0;
}

int game_runtime_set(const char* key, int32_t value) {
  if (vask_visor_runtime_set(key, value)) return 1;
  return vask_language_runtime_set(key, value) ? 1 : 0;
}

// Player 1's keyboard drives the menus as the pad does: A and C accept, B
// backs out.
int32_t menu_tick(uint32_t menu_mask, int32_t menu_open, uint64_t ticks_ms, int32_t* blocked) {
  int length = 0;
  const uint8_t* keys = read_keyboard(&length);
  const InputBinding& p1 = g_input_map[0];
  if (keys && (p1.device & DEVICE_KEYBOARD)) {
    auto held = [&](int button) {
      const int32_t code = p1.keys[button];
      return code > 0 && code < length && keys[code] != 0;
    };
    if (held(INPUT_BTN_A) || held(INPUT_BTN_C)) menu_mask |= MENU_ACCEPT;
    if (held(INPUT_BTN_B)) menu_mask |= MENU_BACK;
  }
  const int32_t action = vask_menu_controls_tick(&menu_controls, menu_mask, menu_open, ticks_ms);
  const int block = vask_menu_controls_blocks(&menu_controls, menu_open);
  if (blocked) *blocked = block;
  return action;
}

int game_ui_action(const char* action_id) {
  if (action_id && strcmp(action_id, "vask.extras") == 0) {
    vask_extras_ui_open();
    return 1;
  }
  if (vask_progress_runtime_action(action_id)) return 1;
  return vask_achievement_session_action(action_id);
}

int game_ui_open(void) {
  if (vask_extras_ui_is_open()) return 1;
  return vask_achievement_ui_is_open();
}

void game_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  if (vask_extras_ui_is_open())
    vask_extras_ui_input(action, pressed, repeat);
  else
    vask_achievement_ui_input(action, pressed, repeat);
}

}  // namespace vask
