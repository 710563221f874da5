// Game 1's descriptor hooks around the game: the settings loader, the pad
// filter (level navigation, saved progress and the host title-menu item) and
// the game-owned UI (what is drawn over the frame, whether it shows, whether
// the title screen shows). Each routes to the feature stores, the controller
// profiles and the game-1 video and title modules in a fixed order.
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
#include "games/kd1/kd1_title_menu.h"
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

// GenesisPadBits.
constexpr uint32_t PAD_UP = 0x001, PAD_DOWN = 0x002, PAD_B = 0x010, PAD_C = 0x020, PAD_A = 0x040, PAD_START = 0x080;
constexpr uint32_t PAD_NAV_OTHER = 0xF8C;   // Left, Right, Start, X, Y, Z, Mode
constexpr uint32_t PAD_MENU_OTHER = 0xF0C;  // Left, Right, X, Y, Z, Mode

uint32_t nav_buttons(uint16_t pad) {
  return (pad & PAD_A ? KD1_NAV_A : 0) | (pad & PAD_B ? KD1_NAV_B : 0) | (pad & PAD_C ? KD1_NAV_C : 0) |
         (pad & PAD_UP ? KD1_NAV_UP : 0) | (pad & PAD_DOWN ? KD1_NAV_DOWN : 0) |
         (pad & PAD_NAV_OTHER ? KD1_NAV_OTHER : 0);
}

uint16_t nav_pad(uint32_t nav) {
  return (uint16_t)((nav & KD1_NAV_A ? PAD_A : 0) | (nav & KD1_NAV_B ? PAD_B : 0) | (nav & KD1_NAV_C ? PAD_C : 0) |
                    (nav & KD1_NAV_UP ? PAD_UP : 0) | (nav & KD1_NAV_DOWN ? PAD_DOWN : 0));
}

uint32_t menu_buttons(uint16_t pad) {
  return (pad & PAD_UP ? KD1_MENU_UP : 0) | (pad & PAD_DOWN ? KD1_MENU_DOWN : 0) |
         (pad & (PAD_A | PAD_B | PAD_C) ? KD1_MENU_CONFIRM : 0) | (pad & PAD_START ? KD1_MENU_START : 0) |
         (pad & PAD_MENU_OTHER ? KD1_MENU_OTHER : 0);
}

}  // namespace

// ---- Settings -----------------------------------------------------------------

// Runs once at start-up, right after the runner has read the settings file:
// the game's option files beside it, then the game's defaults, which the
// settings file, read again, overrides.
void settings(const char* settings_path) {
  vask_language_settings_load(settings_path);
  // Without a span table the image's own language is the only one.
  if (!kd1_language_has_spans()) vask_language_untranslated(0);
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

// Player 1 only: a pending level request starts the navigation, which then
// owns the pad; otherwise saved progress filters the pad and the host
// title-menu item may take it.
uint16_t game_input_filter(int32_t port, uint16_t buttons) {
  if (port != 0) return vask_progress_runtime_input(port, buttons);
  if (vask_progress_runtime_take_navigation_request()) {
    const int ok = kd1_password_nav_request(&password_nav, native_title_mature, title_cursor());
    report_navigation();
    if (!ok) {
      vask_progress_runtime_navigation_status(kd1_password_nav_status_text(&password_nav), 1);
      vask_extras_ui_open();
      return 0;
    }
  }

  uint16_t b = 0;
  if (kd1_password_nav_owns(&password_nav)) {
    const uint32_t nav = nav_buttons(buttons);
    kd1_title_menu_enable(&title_menu, 0);
    push_title_menu();
    int override_input = 0;
    uint32_t out = 0;
    kd1_password_nav_frame(&password_nav, nav, &override_input, &out);
    report_navigation();
    if (!kd1_password_nav_owns(&password_nav)) {
      kd1_title_menu_resume_mature(&title_menu, kd1_video_enhanced(), native_title_mature, nav == 0, title_cursor());
      push_title_menu();
    }
    if (override_input) return nav_pad(out);
  }
  b = vask_progress_runtime_input(0, buttons);

  kd1_title_menu_smoke_frame();
  kd1_title_menu_enable_mature(&title_menu, kd1_video_enhanced(), native_title_mature, title_cursor());
  if (title_menu.modal && !vask_extras_ui_is_open()) kd1_title_menu_host_closed(&title_menu);
  int override_input = 0;
  uint32_t out = 0;
  if (kd1_title_menu_frame(&title_menu, menu_buttons(b), &override_input, &out)) {
    vask_extras_ui_open();
    kd1_title_menu_smoke_opened();
  }
  push_title_menu();
  if (!override_input) return b;
  return (uint16_t)((out & KD1_MENU_UP ? PAD_UP : 0) | (out & KD1_MENU_DOWN ? PAD_DOWN : 0));
}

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
