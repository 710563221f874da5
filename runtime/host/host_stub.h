// Stand-ins for the runner modules that start-up, the frame loop and
// shutdown call before they exist: the wait timer, hold-to-load, the render
// size, the input script's dumps, the crash-report symbols and the built-in
// video mods. Each module replaces its section.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;
struct GameVideo;
struct SDL_Renderer;

// ---- Wait timer, hold-to-load, render size --------------------------------

// Closes the frame wait timer.
void genesis_host_wait_shutdown(void);
// Cancels a hold-to-load in progress / destroys its progress texture.
void genesis_load_hold_cancel(void);
void genesis_load_hold_destroy_texture(void);
void update_render_logical_size(SDL_Renderer* renderer);

// ---- Input-script dumps ---------------------------------------------------------

// The 64 KiB of work RAM / VRAM into path (a relative one in the runner's
// file folder), with the line that says how it went.
void runner_write_ram_dump(const char* path);
void runner_write_vram_dump(const char* path);

// ---- Crash-report symbols and built-in video mods -------------------------

// Entries read from the symbol file (0 when it cannot be read).
int crash_report_load_symbols(const char* path);
// The runner's mod provider over the video table's settings.
const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo* video, const char* settings_path);
// Pushes the widescreen-mod settings into the video table; configure's result.
int app_config_apply_video(const GameVideo* video);
