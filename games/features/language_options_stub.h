// Stand-in for the language option store's services that the game adapters
// call; the language option module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;

// Loads the language choice file beside the settings file.
void vask_language_settings_load(const char* settings_path);
// 1 when English text is chosen, else 0 (the Japanese original).
int vask_language_english(void);
// Marks the language choice as applied for this run.
void vask_language_started(void);
// Reads / writes a runtime setting of the store, which also serves the two
// controller layout keys: 1 when the key was the store's or a controller key.
int vask_language_runtime_get(const char* key, int32_t* value);
int vask_language_runtime_set(const char* key, int32_t value);
// The mod provider table with the language and controller virtual packages
// added.
const FerroxLauncherCModProvider* vask_language_mods(const FerroxLauncherCModProvider* provider);
