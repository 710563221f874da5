// Game 2's settings, runtime-setting, game-UI and input hooks (the shared
// game-UI routes are games/features/game_ui_routes.h): thin routes
// from the descriptor's slots to the feature stores (display, language,
// saved progress, achievements, Extras), the controller profiles and the menu
// controls. The order of each route decides which feature wins.
//
// Sections: settings; mods and runtime settings; game UI; input.
#include <SDL.h>

#include <cstdio>

#include "games/features/achievement_session.h"
#include "games/features/achievement_smoke.h"
#include "games/features/achievement_ui.h"
#include "games/features/extras_ui.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/features/display_options.h"
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_video.h"
#include "launcher/core/menu_controls.h"
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/input_map.h"
#include "runtime/machine/machine.h"

namespace kd2 {

const uint8_t* (*read_keyboard)(int* length) = SDL_GetKeyboardState;

namespace {

enum : int32_t {
  GAME_NUMBER = 2,
  ACHIEVEMENTS_GAME2 = 1,
  PROMPT_ENDING_SAVE = 2,
  SIX_BUTTON = 1,
};

enum : uint32_t {
  DEVICE_KEYBOARD = 0x1,
  MENU_ACCEPT = 0x080,
  MENU_BACK = 0x100,
};

enum : size_t { GUIDE_FOLDER_BYTES = 2048 };

// Remembers the previous mask, the repeat deadline and the toggle-chord latch
// between frames.
VaskMenuControls menu_controls;

}  // namespace

// ---- Settings ----------------------------------------------------------------

void settings(const char* settings_path) {
  vask_language_settings_load(settings_path);
  // Without a span table the image's own language is the only one.
  if (kd2_language_image.span_count == 0) vask_language_untranslated(0);
  vask_visor_settings_bind(kd2_video_visor_offset);
  vask_free_hud_bind(kd2_video_free_hud);
  vask_visor_settings_load(settings_path, GAME_NUMBER);
  vask_progress_runtime_settings(settings_path);
  vask_achievement_session_init(settings_path, ACHIEVEMENTS_GAME2);

  char guide[GUIDE_FOLDER_BYTES];
  char* base = SDL_GetBasePath();
  snprintf(guide, sizeof guide, "%sassets/guide", base ? base : "");
  SDL_free(base);
  vask_extras_ui_init(GAME_NUMBER, guide);

  // Game 2's defaults go in before the file is read again, so that what the
  // player stored wins over them.
  vask_controller_defaults();
  g_app_config.integer_scale = 1;
  g_input_map[0].pad_type = SIX_BUTTON;
  g_input_map[1].pad_type = SIX_BUTTON;
  app_config_load(settings_path);
  vask_controllers_load(settings_path);
}

// ---- Mods and runtime settings ---------------------------------------------------

// The language and controller packages are added first; the display options
// wrap them.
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

// ---- Game UI -------------------------------------------------------------------

int title_active(void) { return kd2_video_title_active(&g_machine.vdp); }

int game_ui_active(void) {
  return vask_extras_ui_is_open() || vask_achievement_ui_active() || vask_progress_runtime_prompt(nullptr, nullptr);
}

// Later layers cover earlier ones: the prompt, the achievements, Extras.
void game_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  int32_t selected = 0;
  const char* text = nullptr;
  if (vask_progress_runtime_prompt(&selected, &text)) {
    if (vask_progress_runtime_prompt_kind() == PROMPT_ENDING_SAVE)
      vask_extras_ui_ending_save_prompt(pixels, width, height, pitch, text);
    else
      vask_extras_ui_progress_prompt(pixels, width, height, pitch, selected, text);
  }
  vask_achievement_smoke_render(pixels, width, height, pitch);
  vask_extras_ui_render(pixels, width, height, pitch);
}

// ---- Input ---------------------------------------------------------------------

uint16_t game_input_filter(int32_t port, uint16_t pad_bits) { return vask_progress_runtime_input(port, pad_bits); }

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

}  // namespace kd2
