// The per-game settings run: the shared stores prepared as a game program
// prepares them, the launcher's two records filled for one game, the
// launcher run in the hub's window and its choices written back to
// settings.ini.
#include "hub/hub_settings_run.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "games/features/display_options.h"
#include "games/features/language_options.h"
#include "games/kd1/kd1_language_spans.h"
#include "games/kd2/kd2_language_spans.h"
#include "hub/hub_host.h"
#include "hub/hub_mod_inventory.h"
#include "hub/hub_pad.h"
#include "hub/hub_settings_run_internal.h"
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/input_map.h"
#include "runtime/host/video_mods.h"

HubLauncherEntry hub_launcher_entry = ferrox_launcher_run_window;

namespace {

char s_save_failure[4300];

constexpr int kPlayers = 2;
constexpr size_t kPathBytes = 4096;

// The input source of a stored device: 1 keyboard, 2 controller, 3 both,
// anything else none.
int32_t source(int32_t device) { return device >= 1 && device <= 3 ? device : 0; }

void prepare_stores(const char* settings_path, int game) {
  vask_hub_store_defaults();
  g_app_config.integer_scale = 1;  // unless the file says otherwise
  app_config_load(settings_path);
  vask_controllers_load(settings_path);
  vask_language_settings_load(settings_path);
  // As the game's settings hook: without a span table the image's own
  // language is the only one, and English is unavailable.
  if (!vask_hub_english_offered(game)) vask_language_untranslated(0);
  vask_visor_settings_bind(nullptr);  // no game video runs in the hub
  vask_visor_settings_load(settings_path, game);
  gamepad_init_players(kPlayers);
}

void fill_settings(FerroxLauncherCSettings* out) {
  const AppConfig& c = g_app_config;
  *out = FerroxLauncherCSettings{};
  out->WindowScale = c.window_scale;
  out->Fullscreen = c.fullscreen;
  out->LinearFiltering = c.linear_filter;
  out->widescreen = c.widescreen;
  out->EnableAudio = 1;
  out->AudioFreq = c.frequency;
  out->Volume = c.volume;
  for (int p = 0; p < kPlayers; ++p) {
    out->SourceP1[p] = source(g_input_map[p].device);
    out->Deadzone[p] = g_input_map[p].deadzone;
    out->pad_mode[p] = g_input_map[p].pad_type == 1 ? 1 : 0;
  }
  out->SkipLauncher = 1;
  out->integer_scale = c.integer_scale;
  out->widescreen_cells = c.widescreen_cells;
}

// The widescreen choices are not copied: they reach the file through the
// video mods' own saving.
void copy_back(const FerroxLauncherCSettings& in) {
  AppConfig& c = g_app_config;
  c.skip_launcher = 1;
  c.window_scale = in.WindowScale;
  c.fullscreen = in.Fullscreen;
  c.linear_filter = in.LinearFiltering;
  c.volume = in.Volume;
  c.frequency = in.AudioFreq;
  c.integer_scale = in.integer_scale;
  for (int p = 0; p < kPlayers; ++p) {
    InputBinding& b = g_input_map[p];
    b.device = source(in.SourceP1[p]);
    b.pad_type = in.pad_mode[p] != 0 ? 1 : 0;
    b.deadzone = in.Deadzone[p];
  }
}

}  // namespace

bool vask_hub_english_offered(int game) {
  return (game == 1 ? kd1_language_has_spans() : kd2_language_has_spans()) != 0;
}

int vask_hub_settings_run(SDL_Window* window, SDL_Renderer* renderer, int game, const char* settings_path,
                          const char* cache_path, const char* rom, char* out, size_t out_cap,
                          const DiscoveryResult* discovered) {
  if (!window || !renderer || !settings_path || !cache_path || !rom || !out || out_cap <= 1) return 2;
  if (game != 1 && game != 2) return 2;
  out[0] = 0;
  s_save_failure[0] = 0;

  prepare_stores(settings_path, game);
  FerroxLauncherCSettings settings;
  fill_settings(&settings);

  char* base_path = SDL_GetBasePath();
  const char* base = base_path ? base_path : "";
  static char gameplay[kPathBytes], logo[kPathBytes], assets[kPathBytes];
  std::snprintf(gameplay, sizeof gameplay, "%sassets/img/kd%u-gameplay.png", base, unsigned(game));
  std::snprintf(logo, sizeof logo, "%sassets/img/vask-logo-1plus2-v1.png", base);
  std::snprintf(assets, sizeof assets, "%sassets", base);
  SDL_free(base_path);

  HubKnownDumps dumps;
  hub_known_dumps(game, &dumps);
  const char* title = hub_game_title(game);

  FerroxLauncherCIntegration integration = {};
  integration.title = title;
  integration.region = "NTSC-J";
  integration.expected_crc32 = dumps.expected_crc32;
  integration.has_expected_crc32 = dumps.has_expected;
  integration.players = kPlayers;
  integration.system_name = "SEGA GENESIS";
  integration.theme = "vask";
  integration.settings_path = settings_path;
  integration.binds_path = settings_path;
  integration.pad_modes_offered = 1;
  integration.per_player_pad_modes = 1;
  integration.media_label = "ROM";
  integration.boxart_path = gameplay;
  integration.integer_scale_offered = 1;
  integration.rom_cache_path = cache_path;
  // The chain from the inside out: video mods, language, visor, notices.
  integration.mods = vask_hub_mod_inventory(
      vask_visor_mods(vask_language_mods(app_config_video_mods(&video, settings_path))), discovered,
      vask_hub_english_offered(game));
  integration.rom_patterns = patterns;
  integration.rom_pattern_count = kHubPatternCount;
  integration.rom_filter_text = "Vaskorin ROM";
  integration.known_dumps = dumps.rows;
  integration.known_dump_count = dumps.count;
  integration.binding_snapshot = bindings;
  integration.sdl_window = window;
  integration.sdl_renderer = renderer;
  integration.logo_path = logo;
  integration.start_page = "settings";
  integration.host_home = 1;  // Escape and the dashboard's "< Back" return to the home view

  int result = hub_launcher_entry(title, &settings, &integration, assets, rom, out, out_cap);
  if (result == FERROX_LAUNCHER_PLAY || result == FERROX_LAUNCHER_CLOSED) {
    // The launcher wrote bindings and mod choices into the file: keep those.
    app_config_reload_preserving_mods(settings_path);
    copy_back(settings);
    errno = 0;
    if (!app_config_save(settings_path)) {
      const int error = errno;
      std::fputs("[hub] Could not save settings\n", stderr);
      std::snprintf(s_save_failure, sizeof s_save_failure,
                    "Your settings could not be saved to %s%s%s. The changes are lost.", settings_path,
                    error ? ": " : "", error ? std::strerror(error) : "");
      result = 2;
    }
  }
  gamepad_shutdown();
  return result;
}

const char* vask_hub_settings_save_failure(void) { return s_save_failure; }
