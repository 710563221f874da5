// Stand-in for the launcher bridge and the runtime-setting hooks: the
// launcher is run with the title, the game's identity and the two paths;
// a chosen ROM becomes the ROM path and is remembered. Copying the
// launcher's settings back, the hooks' settings and the menu controls come
// with the bridge.
#include <cstdio>

#include "launcher/core/ferrox_launcher.h"
#include "platform/process.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/launcher_bridge.h"

int run_ferrox_launcher(const char* title, const char* default_rom_path, char* out, size_t out_size,
                        const char** rom_path_slot, const char* settings_path, const char* rom_cfg_path, int mode) {
  FerroxLauncherCSettings settings = {};
  settings.version = 2;
  settings.flags = 1;
  settings.window_scale = g_app_config.window_scale;
  settings.fullscreen = g_app_config.fullscreen;
  settings.linear_filter = g_app_config.linear_filter;
  settings.widescreen = g_app_config.widescreen;
  settings.widescreen_cells = g_app_config.widescreen_cells;
  settings.audio_rate = g_app_config.frequency;
  settings.volume = g_app_config.volume;
  settings.skip_launcher = g_app_config.skip_launcher;

  const GameSpec& spec = g_game_spec;
  FerroxLauncherCIntegration integration = {};
  integration.title = spec.title;
  integration.region = spec.region ? spec.region : "NTSC-U (USA)";
  integration.expected_crc32 = spec.rom_crc32;
  integration.expected_crc32_present = spec.rom_crc32 != 0;
  integration.player_count = spec.players <= 0 ? 2 : spec.players > 6 ? 6 : spec.players;
  integration.system_name = "SEGA GENESIS";
  integration.theme = mode == 2 ? "vask-ember" : "vask";
  integration.settings_path = settings_path;
  integration.rom_cfg_path = rom_cfg_path;
  integration.in_game = mode == 2;

  char folder[512];
  char assets[600];
  platform_program_folder(folder, sizeof folder);
  snprintf(assets, sizeof assets, "%s/assets", folder);
  const int result =
      ferrox_launcher_run_window(title, &settings, &integration, assets, default_rom_path, out, out_size);
  if (result == FERROX_LAUNCHER_PLAY && out && out[0]) {
    if (rom_path_slot) *rom_path_slot = out;
    rom_cfg_write(rom_cfg_path, out);
  }
  return result;
}

int runtime_ui_get(void*, const FerroxRuntimeUiItem*, int32_t*) { return 0; }
int runtime_ui_set(void*, const FerroxRuntimeUiItem*, int32_t) { return 0; }
int runtime_ui_action(void*, const FerroxRuntimeUiItem*) { return 0; }
int runtime_ui_save(void*) { return 0; }
void poll_host_menu_controls(void) {}
