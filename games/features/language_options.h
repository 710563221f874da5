// Language option store: whether a game runs with its partial English patch
// or as the Japanese original. The choice is kept in "vaskorin-language.ini"
// beside the settings file (format in language_options.md), answered as the
// runtime option "vask.english", and shown in the launcher's mod pages with
// the controller layouts as two virtual packages, "vask-language" and
// "vask-controls", by wrapping the mod provider table. The controller layout
// keys ("controls.p1_profile", "controls.p2_profile") pass through to the
// controller profiles. The choice takes effect when a game starts; a later
// change is saved at once and applies at the next start. One instance per
// process; main thread only.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;

// English again, then the choice from the file beside settings_path (null or
// empty: no file); a missing or unreadable file keeps English.
void vask_language_settings_load(const char* settings_path);
// No span table is built in: the image runs in its own language, english_image
// 1 when that is English (before the image is loaded: 0, the language the
// program's code was made from). The choice becomes the image's language; it
// is no longer saved (the stored choice stays for a build with a
// translation), and English counts as unavailable unless the image is
// English: "vask.english" answers the image's language and refuses the
// other, the launcher shows "English unavailable". Until the next
// vask_language_settings_load.
void vask_language_untranslated(int english_image);
// The chosen language: 1 English patch, 0 Japanese original.
int vask_language_english(void);
// The game has started with the chosen language, which is now the one in
// force; returns it.
int vask_language_started(void);
// "vask.english" (1 English, 0 Japanese) into *value, else the controller
// profiles' answer for key. 1 when handled.
int vask_language_runtime_get(const char* key, int32_t* value);
// "vask.english" 0 or 1: chosen and saved at once (the previous choice stays
// when saving fails); any other key goes to the controller profiles. 1 on
// success.
int vask_language_runtime_set(const char* key, int32_t value);
// Wraps table with the two virtual packages and their features "english",
// "player-1" and "player-2" and returns the store's own table (valid for
// the whole run, launch preparation switched off so that the launcher runs
// the commit, which also saves the language); null for null. table must
// outlive the returned one.
const FerroxLauncherCModProvider* vask_language_mods(const FerroxLauncherCModProvider* table);
