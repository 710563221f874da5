// The per-game settings run inside the hub's window: the launcher's screens
// drawn by the hub's own SDL window and renderer for one game, with the
// settings read from and written back to settings.ini.
#pragma once

#include <cstddef>

#include "hub/launcher_discovery.h"

struct SDL_Window;
struct SDL_Renderer;

// Runs the settings screens for game 1 or 2 (texts UTF-8; rom may be empty,
// discovered null): prepares the shared stores from settings_path, runs the
// launcher in window and renderer, and on play or close writes the choices
// back (skip_launcher 1) and saves settings.ini; the controllers are closed
// in every case. 0 when the player chose to play (a chosen ROM path may be
// in out), 1 when the screens were closed, 2 on a missing argument, a
// capacity of 1 or less, a bad game or unsaved settings ("[hub] Could not
// save settings" on standard error); the launcher's other results pass
// through with settings.ini untouched.
int vask_hub_settings_run(SDL_Window* window, SDL_Renderer* renderer, int game, const char* settings_path,
                          const char* cache_path, const char* rom, char* out, size_t out_cap,
                          const DiscoveryResult* discovered);
// Whether game 1 or 2 can be patched to English: its span table is not
// empty. Without it English is unavailable, as in the game's own launcher.
bool vask_hub_english_offered(int game);
// Why the last run's settings were not saved, for the player ("" when they
// were saved or there was nothing to save).
const char* vask_hub_settings_save_failure(void);
