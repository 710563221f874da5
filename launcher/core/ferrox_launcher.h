// The launcher library's C entry as a game program calls it: the settings
// and host-description records and the window run. Only the fields the
// runner fills so far are here; the library's own issue completes them.
#pragma once

#include <cstddef>
#include <cstdint>

// The launcher's answer.
enum FerroxLauncherCResult : int32_t {
  FERROX_LAUNCHER_PLAY = 0,            // out path holds the chosen ROM, or is empty
  FERROX_LAUNCHER_CLOSED = 1,          // closed or quit
  FERROX_LAUNCHER_FAILED = 2,          // failed to start
  FERROX_LAUNCHER_RELAUNCH = 3,        // relaunch after a rebuild
  FERROX_LAUNCHER_HOST_ENDED = 4,      // ended by the host while identifying a disc
  FERROX_LAUNCHER_RETURN_TO_TITLE = 5,
};

struct FerroxLauncherCSettings {
  int32_t version;  // 2
  int32_t flags;    // 1
  int32_t window_scale;
  int32_t fullscreen;
  int32_t linear_filter;
  int32_t widescreen;
  int32_t widescreen_cells;
  int32_t audio_rate;
  int32_t volume;
  int32_t skip_launcher;
};

struct FerroxLauncherCIntegration {
  const char* title;
  const char* region;
  uint32_t expected_crc32;
  int32_t expected_crc32_present;
  int32_t player_count;
  const char* system_name;
  const char* theme;
  const char* settings_path;
  const char* rom_cfg_path;
  int32_t in_game;
};

// Runs the launcher screens (own window when integration names no renderer).
// Changes settings in place; a chosen ROM path goes into out (size bytes).
FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration,
                                                 const char* assets_folder, const char* default_rom_path,
                                                 char* out_rom_path, size_t out_size);
