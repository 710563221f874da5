// The launcher library's C entry as a host calls it: the result, the user's
// settings record, the host-description record with its table of known ROM
// dumps, and the window run. The host fills and owns both records for the
// whole call; the library reads the integration record and changes the
// settings record in place.
//
// Only the fields a game program fills or reads back are here, in the
// library's order; the library's own issue adds the others between them.
// Texts are NUL-terminated UTF-8; a zero, null or empty field means that the
// feature is not offered or the value not given.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModProvider;
struct SDL_Renderer;
struct SDL_Window;

// The launcher's answer.
enum FerroxLauncherCResult : int32_t {
  FERROX_LAUNCHER_PLAY = 0,            // out path holds the chosen ROM, or is empty
  FERROX_LAUNCHER_CLOSED = 1,          // closed or quit
  FERROX_LAUNCHER_FAILED = 2,          // failed to start
  FERROX_LAUNCHER_RELAUNCH = 3,        // relaunch after a rebuild
  FERROX_LAUNCHER_HOST_ENDED = 4,      // ended by the host while identifying a disc
  FERROX_LAUNCHER_RETURN_TO_TITLE = 5,
};

enum : int32_t { FERROX_LAUNCHER_PLAYERS = 8 };  // per-player arrays: players 1..8

// The user's launcher settings, in and out of the entry.
struct FerroxLauncherCSettings {
  int32_t OutputMethod;     // 0 "SDL", 1 "SDL-Software", 2 "OpenGL"
  int32_t WindowScale;
  int32_t Fullscreen;       // 0..2
  int32_t LinearFiltering;  // 0/1
  int32_t widescreen;       // widescreen view 0/1
  int32_t EnableAudio;      // 0/1
  int32_t AudioFreq;        // Hz
  int32_t Volume;           // 0..100
  // 0 none, 1 keyboard, 2 gamepad, 3 keyboard and gamepad.
  int32_t SourceP1[FERROX_LAUNCHER_PLAYERS];
  int32_t Deadzone[FERROX_LAUNCHER_PLAYERS];  // stick dead zone, percent
  int32_t SkipLauncher;                       // 0/1
  // Controller type: an index into the profile's pad modes (1 six-button).
  int32_t pad_mode[FERROX_LAUNCHER_PLAYERS];
  int32_t widescreen_cells;  // widescreen extra width in cells
  int32_t RewindDepth;
  int32_t RewindInterval;    // frames between rewind snapshots
  int32_t RewindEnabled;     // 0/1
};

// One known ROM dump of the game.
struct FerroxLauncherCKnownDump {
  const char* name;    // shown as the identified dump
  const char* sha256;  // 64 hexadecimal digits, or empty
  const char* sha1;    // 40 hexadecimal digits, or empty
  const char* crc32;   // 8 upper-case hexadecimal digits ("%08X"), or empty
  int32_t accepted;    // non-zero: the game runs from this dump
  const char* note;    // appended to the ROM note when matched but not accepted
};

// (player 0..5, button 0..11, in/out scancode, pad kind, pad index, pad
// sign): non-zero when the four values are the host's binding.
typedef int (*FerroxLauncherCBindingSnapshot)(int32_t player, int32_t button, int32_t* scancode, int32_t* kind,
                                              int32_t* index, int32_t* sign);

// The host's description of itself; read-only for the library.
struct FerroxLauncherCIntegration {
  const char* title;
  const char* region;
  uint32_t expected_crc32;
  int32_t has_expected_crc32;
  int32_t widescreen_offered;
  int32_t players;            // controller ports (0 means 2)
  const char* save_path;      // the game's save file
  const char* system_name;    // picks the system profile ("SEGA GENESIS")
  const char* theme;
  const char* settings_path;  // the host's settings file
  const char* binds_path;     // the binding file
  int32_t pad_modes_offered;
  int32_t per_player_pad_modes;
  const char* media_label;    // word for the game medium ("ROM")
  const char* boxart_path;
  const char* rom_cache_path;  // remembered-ROM file
  const FerroxLauncherCModProvider* mods;
  int32_t in_game;            // the launcher runs over a game in progress
  int32_t title_return;       // "Return to Title" offered
  const char* const* rom_patterns;  // file-dialog patterns of the ROM
  int32_t rom_pattern_count;
  const char* rom_filter_text;
  const FerroxLauncherCKnownDump* known_dumps;
  int32_t known_dump_count;
  FerroxLauncherCBindingSnapshot binding_snapshot;
  SDL_Window* sdl_window;      // host window to draw in, or none (own window)
  SDL_Renderer* sdl_renderer;  // host renderer to draw with, or none
  const char* logo_path;
};

// Runs the launcher screens: in their own window, or inside the host's when
// the integration record names a renderer and a window. Changes settings in
// place; a chosen ROM path goes into out_rom_path (out_size bytes).
FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration,
                                                 const char* assets_folder, const char* default_rom_path,
                                                 char* out_rom_path, size_t out_size);
