// Game 1's descriptor hooks around the game: the settings loader, the pad
// filter and the game-owned UI (what is drawn over the frame, whether it
// shows, whether the title screen shows). Each routes to the feature stores,
// the controller profiles and the game-1 video modules in a fixed order.
//
// Sections: settings; input; game UI.
#include <SDL.h>

#include <cstdio>

#include "games/features/achievement_session.h"
#include "games/features/achievement_smoke.h"
#include "games/features/achievement_ui.h"
#include "games/features/display_options.h"
#include "games/features/extras_ui.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_title_art.h"
#include "games/kd1/kd1_title_menu_stub.h"
#include "games/kd1/kd1_video.h"
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/input_map.h"
#include "runtime/machine/machine.h"

namespace kd1 {
namespace {

enum : uint32_t {
  GUIDE_PATH = 2048,
  PROMPT_ENDING_SAVE = 2,
};

}  // namespace

// ---- Settings -----------------------------------------------------------------

// Runs once at start-up, right after the runner has read the settings file:
// the game's option files beside it, then the game's defaults, which the
// settings file, read again, overrides.
void settings(const char* settings_path) {
  vask_language_settings_load(settings_path);
  vask_visor_settings_bind(kd1_video_set_visor_offset_tiles);
  vask_visor_settings_load(settings_path, GAME_NUMBER);
  vask_progress_runtime_settings(settings_path);
  vask_achievement_session_init(settings_path, 0);

  char* base = SDL_GetBasePath();
  char guide[GUIDE_PATH];
  snprintf(guide, sizeof guide, "%sassets/guide", base ? base : "");
  SDL_free(base);
  vask_extras_ui_init(GAME_NUMBER, guide);

  vask_controller_defaults();
  g_app_config.integer_scale = 1;
  g_input_map[0].pad_type = 1;  // six-button protocol
  g_input_map[1].pad_type = 1;
  app_config_load(settings_path);
  vask_controllers_load(settings_path);
}

// ---- Input --------------------------------------------------------------------

uint16_t game_input_filter(int32_t port, uint16_t buttons) { return vask_progress_runtime_input(port, buttons); }

// ---- Game UI ------------------------------------------------------------------

// Later layers cover earlier ones: the title logo, the saved-progress prompt,
// the achievement overlay, Extras, the title menu's self-test.
void game_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  kd1_original_title_render(&g_machine.vdp, pixels, width, height, pitch, kd1_video_english(), kd1_video_enhanced());
  int32_t choice = 0;
  const char* text = nullptr;
  if (vask_progress_runtime_prompt(&choice, &text)) {
    if (vask_progress_runtime_prompt_kind() == PROMPT_ENDING_SAVE)
      vask_extras_ui_ending_save_prompt(pixels, width, height, pitch, text);
    else
      vask_extras_ui_progress_prompt(pixels, width, height, pitch, choice, text);
  }
  vask_achievement_smoke_render(pixels, width, height, pitch);
  vask_extras_ui_render(pixels, width, height, pitch);
  kd1_title_menu_smoke_render(pixels, width, height, pitch);
}

int game_ui_active(void) {
  if (vask_extras_ui_is_open() || vask_achievement_ui_active() || vask_progress_runtime_prompt(nullptr, nullptr))
    return 1;
  return kd1_original_title_active(&g_machine.vdp, kd1_video_english(), kd1_video_enhanced()) ? 1 : 0;
}

int title_active(void) { return kd1_scenes_kind() == KD1_SCENE_TITLE ? 1 : 0; }

}  // namespace kd1
