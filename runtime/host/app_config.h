// Runtime settings file: the eighteen settings of g_app_config and the six
// players' bindings of g_input_map, read from and written to settings.ini
// (format in settings_ini.md), and the one-line remembered-ROM file
// "rom-<exe id>.cfg". Both files are replaced whole through the atomic store.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/host/input_map.h"

struct AppConfig {
  int32_t window_scale;            // multiples of 320 x 224
  int32_t fullscreen;              // 0 windowed, 1 desktop, 2 exclusive
  int32_t linear_filter;
  int32_t internal_scale;          // HD renderer scale 1..64
  int32_t integer_scale;
  int32_t widescreen;              // the runner's own side columns
  int32_t widescreen_cells;        // their width per side, 8-pixel cells
  int32_t mod_widescreen_enabled;  // the built-in widescreen video mod
  int32_t mod_widescreen_aspect;   // 0 adaptive, 1 16:9, 2 21:9, 3 32:9
  int32_t presentation_rate;       // 0 off, 120, 144, -1 display rate
  int32_t volume;                  // master volume, percent
  int32_t frequency;               // output rate: 32040, 32000, 44100, 48000
  int32_t bypass_filter;           // 1: no emulated low-pass filters
  int32_t skip_launcher;
  int32_t rewind_enabled;
  int32_t rewind_depth;
  int32_t rewind_interval;
  int32_t diagnostics_enabled;     // feedback replay recording
};
static_assert(sizeof(AppConfig) == 18 * 4 && offsetof(AppConfig, diagnostics_enabled) == 17 * 4,
              "AppConfig is eighteen i32 in order");

extern AppConfig g_app_config;

// All eighteen settings to their defaults (g_input_map untouched).
void app_config_defaults(void);
// The widescreen-mod defaults: null or "off" off; "adaptive"/"fit" on with
// aspect 0; "16:9", "21:9", "32:9" on with 1, 2, 3. 1, or 0 for any other
// text (nothing changes).
int app_config_set_video_default(const char* text);
// Reads the file into g_app_config and g_input_map, changing only the
// fields whose keys appear. 0 when it cannot be opened (nothing changes).
int app_config_load(const char* path);
// Writes the whole file. 1 when stored, also when the new file is in place
// but its folder's entry could not be committed (a line on standard error
// says so: it may not survive a power cut); on failure the previous file
// stays.
int app_config_save(const char* path);
// app_config_load, keeping the two widescreen-mod fields, diagnostics,
// presentation rate and filter bypass. The load result.
int app_config_reload_preserving_mods(const char* path);

// "fit", "16:9", "21:9", "32:9" for 0..3; "fit" otherwise.
const char* app_config_aspect_mode(int index);
// 0..3 for "adaptive"/"fit", "16:9", "21:9", "32:9"; -1 otherwise or null.
int app_config_aspect_index(const char* text);
// 120 -> 1, 144 -> 2, -1 -> 3, else 0.
int app_config_presentation_index(int rate);
// 0, 120, 144, -1 for 0..3; 0 otherwise.
int app_config_presentation_rate(int index);

// The first line of the file, trimmed, into buffer (emptied first; at most
// size - 1 characters). 1 when something is left; 0 for a null buffer, size
// 0, a missing file or a blank line.
int rom_cfg_read(const char* path, char* buffer, size_t size);
// Stores text and one line feed as the whole file; nothing for null or empty
// text. 1 when stored (or nothing to store; a file in place whose folder's
// entry could not be committed is stored, said as app_config_save says it);
// 0 after one line naming the file, with errno telling why.
int rom_cfg_write(const char* path, const char* text);
