// Game 2's settings, game-UI and input hooks (the routes both games share,
// mods, runtime settings and the menu tick among them, are
// games/features/game_ui_routes.h): thin routes from the descriptor's slots
// to the feature stores (display, language, saved progress, achievements,
// Extras) and the controller profiles. The order of each route decides which
// feature wins.
//
// Sections: settings; game UI; input.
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
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/input_map.h"
#include "runtime/machine/machine.h"

namespace kd2 {

namespace {

enum : int32_t {
  GAME_NUMBER = 2,
  ACHIEVEMENTS_GAME2 = 1,
  PROMPT_ENDING_SAVE = 2,
  SIX_BUTTON = 1,
};

enum : size_t { GUIDE_FOLDER_BYTES = 2048 };

}  // namespace

// ---- Settings ----------------------------------------------------------------

void settings(const char* settings_path) {
  vask_language_settings_load(settings_path);
  // Without a span table the image's own language is the only one.
  if (!kd2_language_has_spans()) vask_language_untranslated(0);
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

}  // namespace kd2
