// Stand-in for the display option store's services that the game adapters
// call; the display option module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Applies a visor offset in 8-pixel tiles (-64..64) to the game's video.
typedef void (*VaskVisorCallback)(int32_t tiles);

// Binds the callback that applies the visor offset (null: none).
void vask_visor_settings_bind(VaskVisorCallback callback);
// Loads the visor offset of game 1 or 2 from the file beside the settings
// file and applies it through the bound callback.
void vask_visor_settings_load(const char* settings_path, int32_t game);
