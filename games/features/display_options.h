// Display option store: the visor offset of either game (the enhanced HUD
// panel, shifted sideways in whole 8-pixel tiles) and game 2's free HUD
// (the battlefield shown behind the enhanced HUD). Kept per game in
// "vaskorin-display.ini" beside the settings file (format in
// display_options.md), applied through callbacks the game's video producer
// binds, answered as runtime options of the in-game menu, and offered as
// options of the runner's custom-widescreen feature by wrapping the mod
// provider table. One instance per process; main thread only.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;

// Applies a value to the game's video: the visor offset in tiles (-64..64);
// the free HUD (0/1), whose setter answers the flag it stored (unused here).
typedef void (*VaskVisorCallback)(int32_t value);
typedef int (*VaskFreeHudCallback)(int32_t value);

// Loads the options of game 1 or 2 from the file beside settings_path
// (null or empty: defaults only), then applies them: the visor callback
// (for game 1 or 2) with the offset, the free-HUD callback (when bound) with
// the free HUD. Any other game switches the store off.
void vask_visor_settings_load(const char* settings_path, int32_t game);
// Binds the visor / free-HUD callback (null: none); once loaded it is called
// at once with the current value.
void vask_visor_settings_bind(VaskVisorCallback callback);
void vask_free_hud_bind(VaskFreeHudCallback callback);
// The game's own visor key ("kd1.visor_offset_tiles" or
// "kd2.visor_offset_tiles") and, for game 2, "kd2.free_hud": 1 with the value
// in *value; 0 for any other key (the other game's visor key too).
int vask_visor_runtime_get(const char* key, int32_t* value);
// Stores a new value of one of those keys (visor -64..64, free HUD 0/1): the
// file is written first, then the value changes and its callback runs. 1
// stored; 0 refused or not written, with nothing changed.
int vask_visor_runtime_set(const char* key, int32_t value);
// Wraps table with the visor options on the "custom-widescreen" package and
// its "widescreen" feature, after that provider's own options; returns the
// store's own table (valid for the whole run). Before a load, or for a null
// table, returns table unchanged; the store's own table is not wrapped twice.
const FerroxLauncherCModProvider* vask_visor_mods(const FerroxLauncherCModProvider* table);
