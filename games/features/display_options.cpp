// Display option store. File format: display_options.md.
//
// Sections: state; the file (reading, values, writing); settings; runtime
// options; the mod provider wrapper.
#include "games/features/display_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "games/features/display_options_internal.h"
#include "games/features/store_file.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "platform/files.h"

namespace {

// --- state ---

constexpr char kKd1Key[] = "kd1.visor_offset_tiles";
constexpr char kKd2Key[] = "kd2.visor_offset_tiles";
constexpr char kFreeHudKey[] = "kd2.free_hud";
constexpr char kFileName[] = "vaskorin-display.ini";
constexpr char kPackage[] = "custom-widescreen";
constexpr char kFeature[] = "widescreen";
constexpr char kVisorOption[] = "visor_offset_tiles";
constexpr char kFreeHudOption[] = "free_hud";
constexpr int32_t kVisorMin = -64;
constexpr int32_t kVisorMax = 64;

struct DisplayState {
  int32_t active;  // options loaded for game 1 or 2
  int32_t kd2;     // game 2: the free HUD exists
  const char* key = kKd1Key;
  int32_t requested;  // visor offset in tiles
  int32_t free_hud;
  char path[vask_display::PATH_MAX_BYTES];
  VaskVisorCallback apply;
  VaskFreeHudCallback apply_free_hud;
  FerroxLauncherCModProvider base;      // copy of the wrapped table
  FerroxLauncherCModProvider provider;  // the wrapping table
};
DisplayState s;

bool same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// A record's text field equals text (the field need not be terminated).
bool field_is(const char* field, size_t size, const char* text) {
  const size_t n = strlen(text);
  return strnlen(field, size) == n && memcmp(field, text, n) == 0;
}

// --- the file ---

// The whole file into text (FILE_MAX_BYTES + 1 bytes of room). A missing
// file is empty; 0 for one that cannot be opened or read, is too long or
// holds a zero byte.
int readtext(char* text, size_t* length) {
  *length = 0;
  FILE* f = platform_file_read_stream(s.path, 1);
  if (!f) return errno == ENOENT || errno == ENOTDIR ? 1 : 0;
  const size_t n = fread(text, 1, vask_display::FILE_MAX_BYTES + 1, f);
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed || n > vask_display::FILE_MAX_BYTES || memchr(text, 0, n)) return 0;
  *length = n;
  return 1;
}

// Whether the line (without its line feed) is one of key's: it starts with
// the key, followed by '=', a blank, a tab, a carriage return or its end.
bool line_of(const char* line, size_t length, const char* key) {
  const size_t k = strlen(key);
  if (length < k || memcmp(line, key, k) != 0) return false;
  if (length == k) return true;
  const char c = line[k];
  return c == '=' || c == ' ' || c == '\t' || c == '\r';
}

// An optional sign and one or more decimal digits, nothing else; the
// magnitude may not pass 64 at any digit.
bool parse_value(const char* text, size_t length, int32_t* value) {
  size_t i = 0;
  const bool negative = length > 0 && text[0] == '-';
  if (length > 0 && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == length) return false;
  int32_t magnitude = 0;
  for (; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int32_t(vask_display::VALUE_MAGNITUDE_MAX)) return false;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

// Calls visit(line, length without the line feed, length with it) for each
// line of text; stops early when visit returns false.
template <typename Visit>
void each_line(const char* text, size_t length, Visit visit) {
  size_t start = 0;
  while (start < length) {
    const char* end = static_cast<const char*>(memchr(text + start, '\n', length - start));
    const size_t bare = end ? size_t(end - text) - start : length - start;
    const size_t whole = end ? bare + 1 : bare;
    if (!visit(text + start, bare, whole)) return;
    start += whole;
  }
}

}  // namespace

namespace vask_display {

const char* path(void) { return s.path; }

int32_t loadvalue(const char* key, int32_t def, int32_t min, int32_t max) {
  char text[FILE_MAX_BYTES + 1];
  size_t length = 0;
  if (!readtext(text, &length)) return def;
  const size_t k = strlen(key);
  int lines = 0;
  bool good = false;
  int32_t value = def;
  each_line(text, length, [&](const char* line, size_t bare, size_t) {
    if (!line_of(line, bare, key)) return true;
    if (++lines > 1) return false;
    // The value follows the '=' at once; a carriage return ending the line
    // is not part of it.
    if (bare == k || line[k] != '=') return false;
    size_t n = bare - k - 1;
    if (n > 0 && line[k + 1 + n - 1] == '\r') --n;
    good = parse_value(line + k + 1, n, &value) && value >= min && value <= max;
    return good;
  });
  return lines == 1 && good ? value : def;
}

int savevalue(const char* key, int32_t value) {
  char line[LINE_MAX_CHARS + 2];
  const int line_length = snprintf(line, sizeof line, "%s=%d\n", key, value);
  if (line_length < 1 || line_length > int(LINE_MAX_CHARS)) return 0;
  char text[FILE_MAX_BYTES + 1];
  size_t length = 0;
  if (!s.path[0] || !readtext(text, &length)) return 0;

  // Room for the file, one added line break and the new line.
  char out[FILE_MAX_BYTES + LINE_MAX_CHARS + 2];
  size_t n = 0;
  bool replaced = false;
  auto append = [&](const char* bytes, size_t count) {
    if (n + count > sizeof out) return false;
    memcpy(out + n, bytes, count);
    n += count;
    return true;
  };
  bool fits = true;
  each_line(text, length, [&](const char* at, size_t bare, size_t whole) {
    if (!line_of(at, bare, key)) {
      fits = append(at, whole);
    } else if (!replaced) {
      replaced = true;
      fits = append(line, size_t(line_length));
    }
    return fits;
  });
  if (fits && !replaced) {
    if (length > 0 && text[length - 1] != '\n') fits = append("\n", 1);
    fits = fits && append(line, size_t(line_length));
  }
  if (!fits || n > FILE_MAX_BYTES) return 0;
  return vask_store_file(s.path, out, n);
}

}  // namespace vask_display

// --- settings ---

void vask_visor_settings_load(const char* settings_path, int32_t game) {
  s.active = game == 1 || game == 2 ? 1 : 0;
  s.kd2 = game == 2 ? 1 : 0;
  s.free_hud = s.kd2;
  s.requested = 0;
  s.key = s.kd2 ? kKd2Key : kKd1Key;
  s.path[0] = '\0';
  if (s.active && settings_path && settings_path[0]) {
    // The folder ends at the later of the last '/' and '\'; without either
    // the bare name stands for the working folder.
    const char* slash = strrchr(settings_path, '/');
    const char* backslash = strrchr(settings_path, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    const size_t folder = cut ? size_t(cut - settings_path) + 1 : 0;
    if (folder + sizeof kFileName <= sizeof s.path) {
      memcpy(s.path, settings_path, folder);
      memcpy(s.path + folder, kFileName, sizeof kFileName);
      s.requested = vask_display::loadvalue(s.key, 0, kVisorMin, kVisorMax);
      if (s.kd2) s.free_hud = vask_display::loadvalue(kFreeHudKey, 1, 0, 1);
    }
  }
  if (s.active && s.apply) s.apply(s.requested);
  if (s.apply_free_hud) s.apply_free_hud(s.free_hud);
}

void vask_visor_settings_bind(VaskVisorCallback callback) {
  s.apply = callback;
  if (s.active && callback) callback(s.requested);
}

void vask_free_hud_bind(VaskFreeHudCallback callback) {
  s.apply_free_hud = callback;
  if (s.active && callback) callback(s.free_hud);
}

// --- runtime options ---

int vask_visor_runtime_get(const char* key, int32_t* value) {
  if (!key || !value) return 0;
  if (s.kd2 && same(key, kFreeHudKey)) {
    *value = s.free_hud;
    return 1;
  }
  if (s.active && same(key, s.key)) {
    *value = s.requested;
    return 1;
  }
  return 0;
}

int vask_visor_runtime_set(const char* key, int32_t value) {
  if (!key || !s.path[0]) return 0;
  if (s.kd2 && same(key, kFreeHudKey)) {
    if (value != 0 && value != 1) return 0;
    if (!vask_display::savevalue(kFreeHudKey, value)) return 0;
    s.free_hud = value;
    if (s.apply_free_hud) s.apply_free_hud(value);
    return 1;
  }
  if (s.active && same(key, s.key)) {
    if (value < kVisorMin || value > kVisorMax) return 0;
    if (!vask_display::savevalue(s.key, value)) return 0;
    s.requested = value;
    if (s.apply) s.apply(value);
    return 1;
  }
  return 0;
}

// --- the mod provider wrapper ---

namespace {

int32_t own_option_count(void) { return s.kd2 ? 2 : 1; }

// The base option count of the custom-widescreen package (or of its
// widescreen feature), found with the base's own operations; -1 without one.
int32_t optioncount(bool feature) {
  const FerroxLauncherCModProvider& b = s.base;
  if (feature) {
    const int32_t count = b.feature_count && b.feature_get ? b.feature_count(b.user) : 0;
    for (int32_t i = 0; i < count; ++i) {
      FerroxLauncherCModFeature f{};
      if (!b.feature_get(b.user, i, &f)) continue;
      if (field_is(f.id, sizeof f.id, kFeature) && field_is(f.package_id, sizeof f.package_id, kPackage))
        return f.option_count;
    }
    return -1;
  }
  const int32_t count = b.package_count && b.package_get ? b.package_count(b.user) : 0;
  for (int32_t i = 0; i < count; ++i) {
    FerroxLauncherCModPackage p{};
    if (!b.package_get(b.user, i, &p)) continue;
    if (field_is(p.id, sizeof p.id, kPackage)) return p.option_count;
  }
  return -1;
}

void copy_text(char* field, size_t size, const char* text) { snprintf(field, size, "%s", text); }

// The store's option at slot 0 (visor) or 1 (free HUD, game 2) past the
// base's options; 0 for any other slot.
int32_t own_option(int64_t slot, FerroxLauncherCModOption* out) {
  if (!out || slot < 0 || slot >= own_option_count()) return 0;
  *out = FerroxLauncherCModOption{};
  if (slot == 0) {
    copy_text(out->key, sizeof out->key, kVisorOption);
    copy_text(out->label, sizeof out->label, "Visor position (tiles)");
    copy_text(out->description, sizeof out->description,
              "Moves the visor in 8 px tiles. Border limits auto-clamp the visible position. No fractional pixels.");
    snprintf(out->value, sizeof out->value, "%d", s.requested);
    copy_text(out->default_value, sizeof out->default_value, "0");
    out->type = FERROX_MOD_OPTION_INTEGER;
    out->minimum = kVisorMin;
    out->maximum = kVisorMax;
    out->step = 1;
    out->editor_value = s.requested;
    out->editor_value64 = s.requested;
    return 1;
  }
  copy_text(out->key, sizeof out->key, kFreeHudOption);
  copy_text(out->label, sizeof out->label, "Free HUD");
  copy_text(out->description, sizeof out->description, "Show the battlefield behind the Enhanced HUD.");
  copy_text(out->value, sizeof out->value, s.free_hud ? "true" : "false");
  copy_text(out->default_value, sizeof out->default_value, "true");
  out->type = FERROX_MOD_OPTION_FLAG;
  out->editor_value = s.free_hud;
  out->editor_value64 = s.free_hud;
  return 1;
}

bool own_key(const char* option_key) { return same(option_key, kVisorOption) || same(option_key, kFreeHudOption); }

// An option text from the launcher to the runtime setter: the visor as a
// signed decimal, the free HUD as "true" or "false".
int32_t set_text(const char* option_key, const char* value) {
  if (!value) return 0;
  if (same(option_key, kVisorOption)) {
    int32_t tiles = 0;
    return parse_value(value, strlen(value), &tiles) ? vask_visor_runtime_set(s.key, tiles) : 0;
  }
  if (same(value, "true")) return vask_visor_runtime_set(kFreeHudKey, 1);
  if (same(value, "false")) return vask_visor_runtime_set(kFreeHudKey, 0);
  return 0;
}

bool our_feature(const char* package_id, const char* feature_id) {
  return same(package_id, kPackage) && same(feature_id, kFeature);
}

int32_t pget(void*, int32_t index, FerroxLauncherCModPackage* out) {
  if (!s.base.package_get) return 0;
  const int32_t ok = s.base.package_get(s.base.user, index, out);
  if (ok && out && field_is(out->id, sizeof out->id, kPackage)) out->option_count += own_option_count();
  return ok;
}

int32_t oget(void*, const char* package_id, int32_t index, FerroxLauncherCModOption* out) {
  if (same(package_id, kPackage)) {
    const int32_t base_count = optioncount(false);
    if (base_count >= 0 && own_option(int64_t(index) - base_count, out)) return 1;
  }
  return s.base.package_option_get ? s.base.package_option_get(s.base.user, package_id, index, out) : 0;
}

int32_t oset(void*, const char* package_id, const char* option_key, const char* value) {
  if (same(package_id, kPackage) && own_key(option_key)) return set_text(option_key, value);
  return s.base.package_option_set ? s.base.package_option_set(s.base.user, package_id, option_key, value) : 0;
}

int32_t fget(void*, int32_t index, FerroxLauncherCModFeature* out) {
  if (!s.base.feature_get) return 0;
  const int32_t ok = s.base.feature_get(s.base.user, index, out);
  if (ok && out && field_is(out->id, sizeof out->id, kFeature) &&
      field_is(out->package_id, sizeof out->package_id, kPackage)) {
    out->option_count += own_option_count();
    snprintf(out->status, sizeof out->status,
             "Visor %d tiles (8 px each); border limits auto-clamp; no fractional pixels", s.requested);
  }
  return ok;
}

int32_t foget(void*, const char* package_id, const char* feature_id, int32_t index, FerroxLauncherCModOption* out) {
  if (our_feature(package_id, feature_id)) {
    const int32_t base_count = optioncount(true);
    if (base_count >= 0 && own_option(int64_t(index) - base_count, out)) return 1;
  }
  return s.base.option_get ? s.base.option_get(s.base.user, package_id, feature_id, index, out) : 0;
}

int32_t foset(void*, const char* package_id, const char* feature_id, const char* option_key, const char* value) {
  if (our_feature(package_id, feature_id) && own_key(option_key)) return set_text(option_key, value);
  return s.base.option_set ? s.base.option_set(s.base.user, package_id, feature_id, option_key, value) : 0;
}

}  // namespace

const FerroxLauncherCModProvider* vask_visor_mods(const FerroxLauncherCModProvider* table) {
  if (!s.active || !table) return table;
  if (table != &s.provider) s.base = *table;
  s.provider = s.base;
  s.provider.package_get = pget;
  s.provider.package_option_get = oget;
  s.provider.package_option_set = oset;
  s.provider.feature_get = fget;
  s.provider.option_get = foget;
  s.provider.option_set = foset;
  return &s.provider;
}
