// Small services of the launcher library, one source file each: the launch
// options a host reads from its command line, the mod text path registry and
// the call that stores a text option through the mod provider, which mod
// features and packages the mods pages list, the text lookup, and boot
// timing on standard error. Launcher thread only (the host's thread for the
// launch options); no locks.
#pragma once

#include <cstdint>

struct FerroxLauncherCModFeature;
struct FerroxLauncherCModProvider;

// ---- launcher_launch_options.cpp --------------------------------------------

enum : int {
  FERROX_LAUNCHER_CLI_NONE = 0,  // no launcher switch
  FERROX_LAUNCHER_CLI_SHOW = 1,  // "--launcher"
  FERROX_LAUNCHER_CLI_SKIP = 2,  // "--no-launcher" or "--skip-launcher"
};

// Reads and removes the launcher switches after the program name; the last
// one decides. "--" ends the scan and stays with everything after it. The
// kept entries move down, the count is updated and a null entry ends them.
// FERROX_LAUNCHER_CLI_*; nothing changes (0) without a count or vector, for a
// count of 0 or less, or when an entry after the first is null.
int ferrox_launcher_parse_cli_args(int* argc, char** argv);
// True when the launcher is to be skipped: the switch said so, or the skip
// setting is on and "--launcher" was not given.
bool ferrox_launcher_cli_should_skip(int cli_result, int skip_setting);

// The game version text the launcher shows: at most 127 characters kept,
// null clears it. The stored text (empty at start).
void ferrox_launcher_set_game_version(const char* text);
const char* ferrox_launcher_get_game_version(void);

// ---- launcher_mod_text_paths.cpp --------------------------------------------

enum : int {
  FERROX_MOD_TEXT_PATH_PATTERNS = 8,
  FERROX_MOD_TEXT_PATH_ENTRIES = 128,  // entries the registry holds at most
};

// What the Browse button of a mod's text option offers its file picker: a
// text and up to 8 file patterns. The same 644-byte layout for registering
// and looking up.
struct FerroxLauncherCModTextPath {
  char text[128];
  int32_t pattern_count;  // 0..8
  char patterns[FERROX_MOD_TEXT_PATH_PATTERNS][64];
};
static_assert(sizeof(FerroxLauncherCModTextPath) == 644, "FerroxLauncherCModTextPath: 644 bytes");

// Registers the value for (provider, package id, feature id, option key), or
// replaces the registered one; a null value removes that entry (1 whether or
// not there was one). The provider counts by identity only; a null feature
// id is the empty one. 0 when refused: no provider; a package id or option
// key null, empty or of 96 characters or more; a feature id of 96 or more; a
// count outside 0..8, a text not ended within its 128 bytes, one of the first
// count patterns empty or not ended within its 64 bytes; a 129th entry.
int ferrox_launcher_register_mod_text_path_v1(const FerroxLauncherCModProvider* provider, const char* package_id,
                                              const char* feature_id, const char* option_key,
                                              const FerroxLauncherCModTextPath* value);
// Copies the registered value into out (cleared first; may be null). 1 when
// registered; 0 otherwise or for keys registering would refuse.
int ferrox_launcher_get_mod_text_path_v1(const FerroxLauncherCModProvider* provider, const char* package_id,
                                         const char* feature_id, const char* option_key,
                                         FerroxLauncherCModTextPath* out);
// Removes every entry of that provider.
void ferrox_launcher_unregister_mod_text_paths(const FerroxLauncherCModProvider* provider);
// Stores a text option's value through the provider: option_set for a
// non-empty feature id, package_option_set for an empty or null one. False
// when the provider, package id, option key or value is missing, the value
// has 128 characters or more (the provider is then not called), the callback
// is missing or it refuses.
bool launcher_mod_text_path_set(const FerroxLauncherCModProvider* provider, const char* package_id,
                                const char* feature_id, const char* option_key, const char* value);

// ---- launcher_mod_visibility.cpp --------------------------------------------

// True for a netplay-locked feature while the provider is in a match.
bool launcher_mod_feature_concealed(const FerroxLauncherCModProvider* provider,
                                    const FerroxLauncherCModFeature* feature);
// Whether the mods pages list the feature: always when it is not
// netplay-locked; a locked one only outside a match (or without a provider)
// and only while enabled. False for a null record.
bool launcher_mod_feature_listed(const FerroxLauncherCModProvider* provider,
                                 const FerroxLauncherCModFeature* feature);
// Whether the mods pages list the package: not during a match when it has
// features and every one of them is netplay-locked; otherwise listed.
bool launcher_mod_package_listed(const FerroxLauncherCModProvider* provider, const char* package_id);
// The number of features the listing rule accepts (0 without the provider's
// feature_count and feature_get).
int launcher_mod_listed_feature_count(const FerroxLauncherCModProvider* provider);

// ---- launcher_i18n.cpp ------------------------------------------------------

// The launcher's language: always "en".
const char* launcher_i18n_language(void);
// The text to show for text: the same text ("" for null).
const char* launcher_i18n_text(const char* text);

// ---- launcher_boot_timing.cpp -----------------------------------------------

// With boot timing on, prints "[boot-timing] +<since last> ms  total <since
// first> ms  <mark>" to standard error ("?" for a null or empty mark). On or
// off is decided at the first call for the whole process:
// PSX_LAUNCHER_BOOT_TIMING when set and non-empty, else REZ_BOOT_TIMING; off
// when missing, empty or starting with '0'.
void launcher_boot_timing_mark(const char* mark);
