// Language option store. File format: language_options.md.
//
// Sections: state; the file; settings and runtime options; the two virtual
// packages; the mod provider wrapper.
#include "games/features/language_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/common/game_entries.h"
#include "games/features/language_options_internal.h"
#include "games/features/store_file.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "platform/files.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/state/diagnostic_replay.h"

namespace {

// --- state ---

constexpr char kFileName[] = "vaskorin-language.ini";
constexpr char kEnglishKey[] = "vask.english";
constexpr char kLanguagePackage[] = "vask-language";
constexpr char kControlsPackage[] = "vask-controls";
constexpr char kEnglishFeature[] = "english";
constexpr char kLayoutOption[] = "layout";

struct LanguageState {
  int32_t requested = 1;  // 1 English patch, 0 Japanese original
  int32_t active = 1;     // the choice in force since the game started
  int32_t started;
  int32_t image_only = -1;  // without a span table: the image's language (1 English), else -1
  char path[vask_language::PATH_BYTES];
  char error[vask_language::ERROR_BYTES];
  // The file exists but could not be read or holds no choice: it is never
  // replaced in this run.
  int32_t unreadable;
  const FerroxLauncherCModProvider* base;  // the next provider in the chain
  FerroxLauncherCModProvider provider;     // the wrapping table
  // Profile labels, index = profile: the layout rows' own.
  const char* const* control_labels = vask::controller_choices;
};
LanguageState s;

static_assert(size_t(vask::CONTROLLER_CHOICE_COUNT) == size_t(CONTROLLER_PROFILES), "one label a profile");

bool same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

void set_error(const char* text) { snprintf(s.error, sizeof s.error, "%s", text); }

void copy_text(char* field, size_t size, const char* text) { snprintf(field, size, "%s", text); }

// --- the file ---

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// " english = %d" with 0 or 1: blanks around the name and the '=' optional,
// whatever follows the number ignored.
bool english_line(const char* line, int32_t* value) {
  const char* p = line;
  while (blank(*p)) ++p;
  if (strncmp(p, "english", 7) != 0) return false;
  p += 7;
  while (blank(*p)) ++p;
  if (*p++ != '=') return false;
  char* end = nullptr;
  errno = 0;
  const long v = strtol(p, &end, 10);
  if (end == p || errno != 0 || (v != 0 && v != 1)) return false;
  *value = int32_t(v);
  return true;
}

// The last valid line wins; anything else is ignored. Of a line longer than
// 99 characters only its start is read: the rest is skipped, not taken for a
// line of its own. False when the file exists and cannot be opened or read,
// or holds text without a valid line (nothing of it may be replaced); a
// missing or blank file is true.
bool read_file(void) {
  FILE* f = platform_file_read_stream(s.path, 0);
  if (!f) return errno == ENOENT || errno == ENOTDIR;
  char line[vask_language::LINE_CHARS + 1];
  bool counted = false, text = false;
  while (fgets(line, sizeof line, f)) {
    const bool whole = strchr(line, '\n') != nullptr || feof(f);
    int32_t v = 0;
    if (english_line(line, &v)) {
      s.requested = v;
      counted = true;
    }
    for (const char* p = line; *p && !text; ++p) text = !blank(*p);
    if (whole) continue;
    int c;
    do c = fgetc(f);
    while (c != '\n' && c != EOF);
  }
  const bool failed = ferror(f) != 0;
  fclose(f);
  return !failed && (counted || !text);
}

}  // namespace

namespace vask_language {

const char* path(void) { return s.path; }

const char* error(void) { return s.error; }

int save_requested(void) {
  s.error[0] = '\0';
  if (!s.path[0]) {
    set_error("Language settings path is unavailable");
    return 0;
  }
  char line[16];
  const int n = snprintf(line, sizeof line, "english=%d\n", s.requested);
  if (s.unreadable || !vask_store_file(s.path, line, size_t(n))) {
    set_error("Unable to save language settings");
    return 0;
  }
  return 1;
}

}  // namespace vask_language

// --- settings and runtime options ---

void vask_language_settings_load(const char* settings_path) {
  s.requested = 1;
  s.image_only = -1;
  s.path[0] = '\0';
  s.error[0] = '\0';
  if (!settings_path || !settings_path[0]) return;
  // The folder ends at the later of the last '/' and '\'; without either the
  // bare name stands for the working folder.
  const char* slash = strrchr(settings_path, '/');
  const char* backslash = strrchr(settings_path, '\\');
  const char* cut = slash > backslash ? slash : backslash;
  const size_t folder = cut ? size_t(cut - settings_path) + 1 : 0;
  if (folder + sizeof kFileName > sizeof s.path) {
    set_error("Language settings path is too long");
    return;
  }
  memcpy(s.path, settings_path, folder);
  memcpy(s.path + folder, kFileName, sizeof kFileName);
  // A file that cannot be read keeps the default for this run.
  const int32_t fallback = s.requested;
  s.unreadable = 0;
  if (!read_file()) {
    s.requested = fallback;
    s.unreadable = 1;
    fprintf(stderr, "[language] %s could not be read; it is kept as it is\n", s.path);
  }
}

void vask_language_untranslated(int english_image) {
  s.image_only = english_image ? 1 : 0;
  s.requested = s.image_only;
}

int vask_language_english(void) { return s.requested; }

int vask_language_started(void) {
  s.started = 1;
  s.active = s.requested;
  return s.active;
}

int vask_language_runtime_get(const char* key, int32_t* value) {
  if (!key || !value) return 0;
  if (same(key, kEnglishKey)) {
    *value = s.requested;
    return 1;
  }
  return vask_controller_get(key, value);
}

int vask_language_runtime_set(const char* key, int32_t value) {
  if (!key) return 0;
  if (!same(key, kEnglishKey)) return vask_controller_set(key, value);
  if (value != 0 && value != 1) return 0;
  if (s.image_only >= 0) return value == s.image_only;  // the image's language, nothing to save
  const int32_t previous = s.requested;
  s.requested = value;
  if (vask_language::save_requested()) return 1;
  s.requested = previous;
  return 0;
}

// --- the two virtual packages ---

namespace {

constexpr char kLanguageVersion[] = "Development";
constexpr char kControlsVersion[] = "0.1.1";
constexpr char kLanguageAuthors[] = "Vaskorin translation contributors";
constexpr char kControlsAuthors[] = "Vaskorin port contributors";
constexpr char kControlsName[] = "Controller layouts";
// Without a span table (a build without the patch data): why English cannot
// be chosen.
constexpr char kUnavailableWhy[] =
    "Unavailable: this build does not include the English patch data, so the game runs in its image's own "
    "language.";
// Why a switch was refused without a write: the launcher shows the
// provider's error, which would otherwise be the text of a failed save.
constexpr char kNoEnglish[] =
    "English translation: this build does not include the English patch data, so the game runs in its image's "
    "own language.";
constexpr char kNoController1[] = "Player 1 controller: connect a controller to change its layout.";
constexpr char kNoController2[] = "Player 2 controller: connect a controller to change its layout.";

// The player (0 or 1) of a "player-1" / "player-2" feature, else -1.
int player_of(const char* package_id, const char* feature_id) {
  if (!same(package_id, kControlsPackage)) return -1;
  if (same(feature_id, "player-1")) return 0;
  if (same(feature_id, "player-2")) return 1;
  return -1;
}

const char* profile_key(int player) { return player == 0 ? "controls.p1_profile" : "controls.p2_profile"; }

// Stores the player's layout; a player without a controller is refused
// with the reason, a failed write keeps the text of a failed save.
int32_t set_layout(int player, int32_t profile) {
  if (vask_controller_set(profile_key(player), profile)) return 1;
  if (!vask_controller_connected(player)) set_error(player == 0 ? kNoController1 : kNoController2);
  return 0;
}

int32_t profile_of(int player) {
  int32_t profile = 0;
  return vask_controller_get(profile_key(player), &profile) ? profile : 0;
}

void fill_language_package(FerroxLauncherCModPackage* p) {
  copy_text(p->id, sizeof p->id, kLanguagePackage);
  copy_text(p->version, sizeof p->version, kLanguageVersion);
  copy_text(p->name, sizeof p->name, "English translation");
  copy_text(p->authors, sizeof p->authors, kLanguageAuthors);
  copy_text(p->description, sizeof p->description,
            "Partial English translation. The Japanese original remains available. Changes apply when starting a "
            "new session.");
  if (s.image_only == 0) copy_text(p->description, sizeof p->description, kUnavailableWhy);
  p->enabled = s.requested;
}

void fill_controls_package(FerroxLauncherCModPackage* p) {
  copy_text(p->id, sizeof p->id, kControlsPackage);
  copy_text(p->version, sizeof p->version, kControlsVersion);
  copy_text(p->name, sizeof p->name, kControlsName);
  copy_text(p->authors, sizeof p->authors, kControlsAuthors);
  copy_text(p->description, sizeof p->description,
            "Automatic M30 layouts and per-device overrides for SDL2, XInput and DirectInput.");
  p->enabled = 1;
}

void fill_english_feature(FerroxLauncherCModFeature* f) {
  copy_text(f->id, sizeof f->id, kEnglishFeature);
  copy_text(f->package_id, sizeof f->package_id, kLanguagePackage);
  copy_text(f->version, sizeof f->version, kLanguageVersion);
  copy_text(f->package_name, sizeof f->package_name, "Game language");
  copy_text(f->label, sizeof f->label, "English translation");
  copy_text(f->authors, sizeof f->authors, kLanguageAuthors);
  copy_text(f->category, sizeof f->category, "Language");
  copy_text(f->description, sizeof f->description,
            "Partial translation, enabled by default. Disable for Japanese. Applies at the next game start; restart "
            "the application after an in-game change.");
  const char* status = s.requested ? "English (partial)" : "Japanese original";
  if (s.started && s.requested != s.active) status = "Restart required";
  if (s.image_only == 0) {
    status = "English unavailable";
    copy_text(f->description, sizeof f->description, kUnavailableWhy);
  }
  copy_text(f->status, sizeof f->status, status);
  f->enabled = s.requested;
}

void fill_player_feature(int player, FerroxLauncherCModFeature* f) {
  copy_text(f->id, sizeof f->id, player == 0 ? "player-1" : "player-2");
  copy_text(f->package_id, sizeof f->package_id, kControlsPackage);
  copy_text(f->version, sizeof f->version, kControlsVersion);
  copy_text(f->package_name, sizeof f->package_name, kControlsName);
  copy_text(f->label, sizeof f->label, player == 0 ? "Player 1 controller" : "Player 2 controller");
  copy_text(f->authors, sizeof f->authors, kControlsAuthors);
  copy_text(f->category, sizeof f->category, "Controls");
  copy_text(f->description, sizeof f->description,
            "Connect a controller to change its layout. Auto detects known M30 IDs. Choose a preset when a receiver "
            "exposes shared IDs; Custom keeps your SDL bindings. Use Custom for manual rebinding.");
  copy_text(f->status, sizeof f->status, vask_controller_name(player));
  f->enabled = profile_of(player) != CONTROLLER_PROFILE_CUSTOM ? 1 : 0;
  f->option_count = 1;
}

void fill_layout_option(int player, FerroxLauncherCModOption* o) {
  copy_text(o->key, sizeof o->key, kLayoutOption);
  copy_text(o->label, sizeof o->label, "Layout");
  copy_text(o->description, sizeof o->description,
            "Saved for this connected device. Six-button Genesis protocol is the default.");
  snprintf(o->value, sizeof o->value, "%d", profile_of(player));
  copy_text(o->default_value, sizeof o->default_value, "0");
  o->type = FERROX_MOD_OPTION_CHOICE;
  o->choice_count = CONTROLLER_PROFILES;
}

// --- the mod provider wrapper ---

// The base's count of packages or features, 0 without the operation.
int32_t base_count(int32_t (*count)(void*)) {
  if (!s.base || !count) return 0;
  const int32_t n = count(s.base->user);
  return n > 0 ? n : 0;
}

int32_t package_count(void*) { return base_count(s.base ? s.base->package_count : nullptr) + 2; }

int32_t package_get(void*, int32_t index, FerroxLauncherCModPackage* out) {
  const int32_t below = base_count(s.base ? s.base->package_count : nullptr);
  if (index >= 0 && index < below) return s.base->package_get ? s.base->package_get(s.base->user, index, out) : 0;
  if (!out || (index != below && index != below + 1)) return 0;
  *out = FerroxLauncherCModPackage{};
  if (index == below)
    fill_language_package(out);
  else
    fill_controls_package(out);
  return 1;
}

// Chooses English or not (saved by the commit); without a span table only
// the image's own language.
int32_t choose(int32_t enabled) {
  const int32_t english = enabled ? 1 : 0;
  if (s.image_only >= 0) {
    if (english == s.image_only) return 1;
    set_error(kNoEnglish);
    return 0;
  }
  s.requested = english;
  return 1;
}

// Enabling the language package chooses English.
int32_t set_enabled(void*, const char* package_id, int32_t enabled) {
  s.error[0] = '\0';
  if (same(package_id, kLanguagePackage)) return choose(enabled);
  return s.base && s.base->package_enable ? s.base->package_enable(s.base->user, package_id, enabled) : 0;
}

int32_t commit(void*, const char* rom_path) {
  s.error[0] = '\0';
  if (s.base && s.base->commit) {
    const int32_t result = s.base->commit(s.base->user, rom_path);
    if (!result) return result;
  }
  return s.image_only >= 0 ? 1 : vask_language::save_requested();
}

const char* last_error(void*) {
  if (s.error[0]) return s.error;
  const char* text = s.base && s.base->last_error ? s.base->last_error(s.base->user) : nullptr;
  return text && text[0] ? text : "Unable to save settings";
}

int32_t feature_count(void*) { return base_count(s.base ? s.base->feature_count : nullptr) + 3; }

int32_t feature_get(void*, int32_t index, FerroxLauncherCModFeature* out) {
  const int32_t below = base_count(s.base ? s.base->feature_count : nullptr);
  if (index >= 0 && index < below) return s.base->feature_get ? s.base->feature_get(s.base->user, index, out) : 0;
  const int64_t own = int64_t(index) - below;
  if (!out || own < 0 || own > 2) return 0;
  *out = FerroxLauncherCModFeature{};
  if (own == 0)
    fill_english_feature(out);
  else
    fill_player_feature(int(own - 1), out);
  return 1;
}

int32_t option_get(void*, const char* package_id, const char* feature_id, int32_t index,
                   FerroxLauncherCModOption* out) {
  const int player = player_of(package_id, feature_id);
  if (player >= 0) {
    if (index != 0 || !out) return 0;
    *out = FerroxLauncherCModOption{};
    fill_layout_option(player, out);
    return 1;
  }
  return s.base && s.base->option_get ? s.base->option_get(s.base->user, package_id, feature_id, index, out) : 0;
}

int32_t choice_get(void*, const char* package_id, const char* feature_id, const char* option_key, int32_t index,
                   FerroxLauncherCModChoice* out) {
  if (player_of(package_id, feature_id) >= 0 && same(option_key, kLayoutOption)) {
    if (!out || index < 0 || index >= CONTROLLER_PROFILES) return 0;
    *out = FerroxLauncherCModChoice{};
    snprintf(out->value, sizeof out->value, "%d", index);
    copy_text(out->label, sizeof out->label, s.control_labels[index]);
    return 1;
  }
  return s.base && s.base->choice_get ? s.base->choice_get(s.base->user, package_id, feature_id, option_key, index, out)
                                      : 0;
}

// A layout change while a feedback replay plays is accepted and not applied:
// the replay keeps the layouts it was recorded with.
int32_t feature_enable(void*, const char* package_id, const char* feature_id, int32_t enabled) {
  s.error[0] = '\0';
  if (same(package_id, kLanguagePackage) && same(feature_id, kEnglishFeature)) return choose(enabled);
  const int player = player_of(package_id, feature_id);
  if (player >= 0) {
    if (genesis_replay_playing()) return 1;
    return set_layout(player, enabled ? CONTROLLER_PROFILE_AUTOMATIC : CONTROLLER_PROFILE_CUSTOM);
  }
  return s.base && s.base->feature_enable ? s.base->feature_enable(s.base->user, package_id, feature_id, enabled) : 0;
}

int32_t set_option(void*, const char* package_id, const char* feature_id, const char* option_key, const char* value) {
  s.error[0] = '\0';
  const int player = player_of(package_id, feature_id);
  if (player >= 0 && same(option_key, kLayoutOption)) {
    if (!value || value[0] < '0' || value[0] > '4' || value[1] != '\0') return 0;
    if (genesis_replay_playing()) return 1;
    return set_layout(player, value[0] - '0');
  }
  return s.base && s.base->option_set ? s.base->option_set(s.base->user, package_id, feature_id, option_key, value) : 0;
}

int32_t diagnostic_count(void*, const char* package_id, const char* feature_id) {
  if (same(package_id, kLanguagePackage) || player_of(package_id, feature_id) >= 0) return 0;
  return s.base && s.base->diagnostic_count ? s.base->diagnostic_count(s.base->user, package_id, feature_id) : 0;
}

}  // namespace

const FerroxLauncherCModProvider* vask_language_mods(const FerroxLauncherCModProvider* table) {
  if (!table) return nullptr;
  // The store's own table handed back keeps the base it wraps: wrapping
  // itself would make every wrapper call itself.
  if (table == &s.provider) return &s.provider;
  s.base = table;
  s.provider = *table;
  s.provider.package_count = package_count;
  s.provider.package_get = package_get;
  s.provider.package_enable = set_enabled;
  s.provider.commit = commit;
  s.provider.last_error = last_error;
  s.provider.feature_count = feature_count;
  s.provider.feature_get = feature_get;
  s.provider.option_get = option_get;
  s.provider.choice_get = choice_get;
  s.provider.feature_enable = feature_enable;
  s.provider.option_set = set_option;
  s.provider.diagnostic_count = diagnostic_count;
  // Before a launch the launcher then runs the commit, which saves the
  // language, instead of the wrapped table's own preparation.
  s.provider.prepare_offered = 0;
  s.provider.prepare_launch = nullptr;
  return &s.provider;
}
