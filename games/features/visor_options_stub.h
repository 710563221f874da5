// Stand-in for the display (visor and HUD) option store's services that the
// game adapters call; the display option module replaces this header and its
// .cpp.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;

// The video producer's setters the store calls whenever a value is loaded or
// changed: the visor offset in 8-pixel tiles, and the free-HUD flag (the
// setter answers the stored 0 or 1).
typedef void (*VaskVisorOffsetSetter)(int32_t tiles);
typedef int (*VaskFreeHudSetter)(int32_t flag);

// Loads the display options beside the settings file for game 1 or 2.
void vask_visor_settings_load(const char* settings_path, int32_t game);
// Register the producer's setters; an already loaded value is applied at once.
void vask_visor_settings_bind(VaskVisorOffsetSetter setter);
void vask_free_hud_bind(VaskFreeHudSetter setter);
// Reads / writes a display option: 1 when the key was a display key.
int vask_visor_runtime_get(const char* key, int32_t* value);
int vask_visor_runtime_set(const char* key, int32_t value);
// The mod provider table wrapped with the display options.
const FerroxLauncherCModProvider* vask_visor_mods(const FerroxLauncherCModProvider* provider);
