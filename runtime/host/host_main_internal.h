// What the runner's start-up decides from its inputs alone, for the runner
// and its tests: the window size, the in-game menu's catalogue, debug.ini,
// the command-server port and the ROM read.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxRuntimeUiItem;
struct GameSpec;

// ---- Window size -----------------------------------------------------------

struct HostWindowPlan {
  int32_t width;
  int32_t height;
  const char* label;  // "4:3" or "16:9 widescreen"
};

// The client area from the window_scale setting (clamped to 1..8): the game's
// wide view (video_enabled) gives a 16:9 width at 224 lines; otherwise the
// aspect slots (both non-zero) or 224 lines, unless the legacy widescreen
// request is on for a widescreen-capable game (cells per side). A
// --window-size (option_w x option_h, both non-zero) replaces the size.
HostWindowPlan host_window_plan(int32_t window_scale, int video_enabled, uint32_t aspect_w, uint32_t aspect_h,
                                int legacy_request, int layout_widescreen, int32_t cells, int32_t option_w,
                                int32_t option_h);

// A window of *width x *height that does not fit an area of avail_w x
// avail_h (the display's usable bounds less the window's borders) shrunk to
// fit it, keeping its shape; one that fits, or an area with a side of 0 or
// less, left as it is.
void host_window_fit(int32_t* width, int32_t* height, int32_t avail_w, int32_t avail_h);

// ---- HD internal scale ------------------------------------------------------

// The largest internal scale up to scale (at least 1) whose 320 x 240 picture
// fits the renderer's textures of max_w x max_h (0: no limit reported).
int host_hd_scale_fit(int scale, int max_w, int max_h);

// ---- In-game menu catalogue -------------------------------------------------

// The runner's rows, each present as the game allows, then the game's rows.
// states_allowed: the game's snapshot refusal gave no reason. 1 with *count
// rows in rows[FERROX_UI_MAX_ROWS]; 0 when the game's count is non-zero
// without rows or the catalogue would pass the menu's 24 rows.
int host_catalogue_build(const GameSpec* spec, int states_allowed, FerroxRuntimeUiItem* rows, size_t* count);
// The standard-catalogue feature bits for the game: the view-mode row only
// for a game without its own wide view whose layout offers the runner's side
// columns (layout_columns non-zero).
uint32_t host_catalogue_features(const GameSpec* spec, int layout_columns);

// ---- debug.ini and the command-server port ----------------------------------

struct HostDebugIni {
  int32_t port;             // 0 when not given
  int32_t port_given;       // the key is there (its value may be 0)
  double target_fps;        // 0 when not given
  char pacing[32];          // empty when not given
  char interlace_display[32];
};

// Reads the file into out (cleared first). 1 when it opened (even empty).
int host_debug_ini_read(const char* path, HostDebugIni* out);
// --port when given, else debug.ini's port when given, else 4390. A given 0
// stays 0 (the server refuses every port outside 1..65535).
int32_t host_server_port(int32_t option_port, int option_given, int32_t ini_port, int ini_given);

// ---- ROM image -------------------------------------------------------------

enum : uint32_t { HOST_ROM_MAX = 8u << 20 };

// Reads the whole file (1..8 MiB). The bytes (free with free) and *length;
// null after printing why.
uint8_t* host_rom_read(const char* path, size_t* length);
// The ROM's folder with its separator (the text up to and including the
// last "/" or "\"), empty for a bare name, followed by name, into out.
void host_rom_sibling(const char* rom_path, const char* name, char* out, size_t cap);
