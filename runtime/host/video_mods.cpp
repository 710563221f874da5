// The runner's built-in mod packages as a provider table.
//
// Sections: the packages and their texts; records; the provider's entries;
// building the table and pushing the settings into the video table.
//
// Packages and their one feature each share an index. Requests for ids the
// provider does not hold (a package its video table does not offer among
// them) answer 0, so that a provider wrapping this one can answer them.
#include "runtime/host/video_mods.h"

#include <cstdio>
#include <cstring>

#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"

namespace {

// ---- The packages and their texts -------------------------------------------

enum VideoMod { MOD_WIDESCREEN, MOD_DIAGNOSTICS, MOD_HIGH_REFRESH, MOD_AUDIO };

// One row of fixed text for a package and its single feature. The provider's entries copy from it,
// and the on/off state comes from the configuration instead.
struct VideoModText {
  const char* package_id;
  const char* package_name;
  const char* package_description;
  const char* feature_id;
  const char* feature_label;
  const char* category;
  const char* feature_description;
  int32_t options;    // the one option of the widescreen and high-refresh packages
  int32_t credited;   // author and licence on the package, version and author on the feature
};

const char kAuthors[] = "Vaskorin AOT team";
const char kLicense[] = "Included with the game program";

// Rows must stay in the order of VideoMod, because the enum value is used directly as the index.
const VideoModText kMods[4] = {
    {"custom-widescreen", "Widescreen",
     "Custom scene renderer with expanded scenery, objects and screen-anchored HUD.", "widescreen", "Widescreen",
     "Presentation",
     "Use the custom scene renderer. Adaptive follows the entire window without a 32:9 cap. Disabled restores native "
     "rendering.",
     1, 1},
    {"playtest-diagnostics", "Playtest Diagnostics",
     "Automatically record replayable bug reports in logs. Attach the replay and its sidecars when reporting a "
     "problem.",
     "replay", "Replayable feedback", "Diagnostics",
     "Default on. Records controller inputs, settings, mods and state checks for offline reproduction. Zip the game's "
     "feedback replay and all sidecars from logs after a problem.",
     0, 1},
    {"high-refresh", "High refresh rate",
     "Interpolate camera and actors between original game ticks. Adds one tick of visual latency; game and audio "
     "speed stay unchanged.",
     "interpolation", "High refresh rate", "Presentation",
     "Smooth camera and actors at 120 Hz, 144 Hz or the display refresh. Original simulation and audio rate; one tick "
     "of visual latency. Unsupported scenes repeat their completed image.",
     1, 0},
    {"audio-output", "Audio", "Native sound output options.", "unfiltered", "Unfiltered audio", "Audio",
     "Bypass native hardware low-pass filters. A separate enhanced FM path retains its own sound.", 0, 0},
};

// Choices (value, label) of the two options, index 0 to 3; the aspect
// values are app_config_aspect_mode's.
const char* const kAspectLabels[4] = {"Adaptive (fit window)", "16:9", "21:9", "32:9 (experimental)"};
// The position is passed to app_config_presentation_rate when a value is chosen, and rate_value
// must return these same words for the launcher to find the current choice. Keep all three in
// step.
const char* const presentation_choices[4] = {"off", "120", "144", "display"};
const char* const presentation_labels[4] = {"Off (original rate)", "120 Hz", "144 Hz", "Display refresh rate"};

// Both flags are set by app_config_video_mods and decide which packages mod_list shows and owns
// accepts.
int s_mod_video_available;
int s_mod_interp_available;
char s_mod_settings[600];
char s_mod_error[128];
// There is a single table, rebuilt in place by app_config_video_mods. Pointers handed out earlier
// therefore see the newest contents.
FerroxLauncherCModProvider provider;

// The array size is deduced from the field, so text that is too long is cut and still ends in a
// zero byte. A plain pointer does not compile here.
template <size_t N>
void put(char (&field)[N], const char* text) {
  snprintf(field, N, "%s", text);
}

// Only the first argument may be null, which counts as no match. The second must be one of this
// file's own strings.
int same(const char* a, const char* b) { return a && strcmp(a, b) == 0; }

// The packages present, in index order; their count.
int32_t mod_list(VideoMod out[4]) {
  // Indexes close up when a package is absent: without widescreen, diagnostics is index 0 and
  // audio is the last. A launcher index must therefore go through this list and never straight
  // into kMods.
  int32_t n = 0;
  if (s_mod_video_available) out[n++] = MOD_WIDESCREEN;
  out[n++] = MOD_DIAGNOSTICS;
  if (s_mod_interp_available) out[n++] = MOD_HIGH_REFRESH;
  out[n++] = MOD_AUDIO;
  return n;
}

// 1 when package / feature names mod and the provider holds it.
int owns(VideoMod mod, const char* package_id, const char* feature_id) {
  // The availability tests repeat those of mod_list, so a package that is not listed cannot be
  // changed by its id either.
  if (mod == MOD_WIDESCREEN && !s_mod_video_available) return 0;
  if (mod == MOD_HIGH_REFRESH && !s_mod_interp_available) return 0;
  return same(package_id, kMods[mod].package_id) && same(feature_id, kMods[mod].feature_id);
}

// The state is read from g_app_config each time and no copy is kept. A presentation rate of -1,
// the display's own rate, counts as enabled.
int32_t mod_enabled(VideoMod mod) {
  const AppConfig& c = g_app_config;
  switch (mod) {
    case MOD_WIDESCREEN: return c.mod_widescreen_enabled != 0;
    case MOD_DIAGNOSTICS: return c.diagnostics_enabled != 0;
    case MOD_HIGH_REFRESH: return c.presentation_rate != 0;
    case MOD_AUDIO: return c.bypass_filter != 0;
  }
  return 0;
}

const char* rate_value(int32_t rate) {
  // A rate outside the listed ones is shown as "off".
  return rate == 120 ? "120" : rate == 144 ? "144" : rate == -1 ? "display" : "off";
}

// ---- The provider's entries ---------------------------------------------------

int32_t video_mod_count(void*) {
  // Serves as both the package count and the feature count, since each package has exactly one
  // feature.
  VideoMod list[4];
  return mod_list(list);
}

int32_t video_mod_package(void*, int32_t index, FerroxLauncherCModPackage* out) {
  VideoMod list[4];
  // The bounds test also fills list, so it has to run before list[index] is read.
  if (!out || index < 0 || index >= mod_list(list)) return 0;
  const VideoModText& t = kMods[list[index]];
  *out = FerroxLauncherCModPackage{};
  put(out->id, t.package_id);
  put(out->version, "1");
  put(out->name, t.package_name);
  put(out->description, t.package_description);
  out->enabled = mod_enabled(list[index]);
  out->option_count = t.options;
  if (t.credited) {
    put(out->authors, kAuthors);
    put(out->license, kLicense);
  }
  return 1;
}

int32_t video_mod_feature(void*, int32_t index, FerroxLauncherCModFeature* out) {
  VideoMod list[4];
  if (!out || index < 0 || index >= mod_list(list)) return 0;
  const VideoMod mod = list[index];
  const VideoModText& t = kMods[mod];
  *out = FerroxLauncherCModFeature{};
  put(out->id, t.feature_id);
  put(out->package_id, t.package_id);
  put(out->package_name, t.package_name);
  put(out->label, t.feature_label);
  put(out->category, t.category);
  put(out->description, t.feature_description);
  out->enabled = mod_enabled(mod);
  out->option_count = t.options;
  // The status is chosen after enabled is set, because the text depends on it. High refresh and
  // audio keep an empty status.
  if (mod == MOD_WIDESCREEN)
    put(out->status, out->enabled ? "Enabled (experimental)" : "Disabled (native renderer)");
  if (mod == MOD_DIAGNOSTICS) put(out->status, out->enabled ? "Recording on next launch" : "Disabled");
  if (t.credited) {
    put(out->version, "1");
    put(out->authors, kAuthors);
  }
  return 1;
}

// Clears the record first, so fields not set here, such as the description, are empty unless the
// caller adds them. The count of 4 matches the indexes 0 to 3 that video_mod_choice answers.
void choice_option(FerroxLauncherCModOption* out, const char* key, const char* label, const char* value,
                   const char* default_value) {
  *out = FerroxLauncherCModOption{};
  put(out->key, key);
  put(out->label, label);
  put(out->value, value);
  put(out->default_value, default_value);
  out->type = FERROX_MOD_OPTION_CHOICE;
  out->step = 1;
  out->choice_count = 4;
}

int32_t video_mod_option(void*, const char* package_id, const char* feature_id, int32_t index,
                         FerroxLauncherCModOption* out) {
  // Only index 0 can exist. Diagnostics and audio have no option, so they fall through to the 0 at
  // the end.
  if (!out || index != 0) return 0;
  if (owns(MOD_HIGH_REFRESH, package_id, feature_id)) {
    choice_option(out, "rate", "Presentation rate", rate_value(g_app_config.presentation_rate), "off");
    return 1;
  }
  if (owns(MOD_WIDESCREEN, package_id, feature_id)) {
    choice_option(out, "aspect", "Aspect ratio", app_config_aspect_mode(g_app_config.mod_widescreen_aspect), "fit");
    put(out->description, "Fixed 16:9, 21:9, 32:9, or Adaptive to fit the window. Pixels are not stretched.");
    return 1;
  }
  return 0;
}

int32_t video_mod_choice(void*, const char* package_id, const char* feature_id, const char* key, int32_t index,
                         FerroxLauncherCModChoice* out) {
  // Both options have four choices, so one range test covers them before the package is known.
  if (!out || index < 0 || index > 3) return 0;
  const char* value;
  const char* label;
  if (owns(MOD_HIGH_REFRESH, package_id, feature_id) && same(key, "rate")) {
    value = presentation_choices[index];
    label = presentation_labels[index];
  } else if (owns(MOD_WIDESCREEN, package_id, feature_id) && same(key, "aspect")) {
    // The value comes from the same function that reports the current aspect in video_mod_option,
    // so the two strings match.
    value = app_config_aspect_mode(index);
    label = kAspectLabels[index];
  } else {
    return 0;
  }
  *out = FerroxLauncherCModChoice{};
  put(out->value, value);
  put(out->label, label);
  return 1;
}

// Changes only the configuration in memory; video_mod_commit writes it to the file. Ids that are
// not held here change nothing and return 0.
int32_t video_mod_enable(void*, const char* package_id, const char* feature_id, int32_t on) {
  AppConfig& c = g_app_config;
  if (owns(MOD_AUDIO, package_id, feature_id)) {
    c.bypass_filter = on ? 1 : 0;
  } else if (owns(MOD_HIGH_REFRESH, package_id, feature_id)) {
    // On keeps a chosen rate; off forgets it.
    c.presentation_rate = on ? (c.presentation_rate != 0 ? c.presentation_rate : 120) : 0;
  } else if (owns(MOD_DIAGNOSTICS, package_id, feature_id)) {
    c.diagnostics_enabled = on ? 1 : 0;
  } else if (owns(MOD_WIDESCREEN, package_id, feature_id)) {
    c.mod_widescreen_enabled = on ? 1 : 0;
  } else {
    return 0;
  }
  return 1;
}

int32_t video_mod_set(void*, const char* package_id, const char* feature_id, const char* key, const char* value) {
  if (owns(MOD_HIGH_REFRESH, package_id, feature_id) && same(key, "rate")) {
    for (int i = 0; i < 4; ++i) {
      // Choosing "144" matches index 2, and app_config_presentation_rate(2) supplies the stored
      // rate. Text that matches no choice, null included, leaves the old rate in place.
      if (same(value, presentation_choices[i])) {
        g_app_config.presentation_rate = app_config_presentation_rate(i);
        return 1;
      }
    }
    return 0;
  }
  if (owns(MOD_WIDESCREEN, package_id, feature_id) && same(key, "aspect")) {
    const int aspect = app_config_aspect_index(value);  // "adaptive" and "fit" are both 0
    // A negative index means the text names no known aspect, and the current one is kept.
    if (aspect < 0) return 0;
    g_app_config.mod_widescreen_aspect = aspect;
    return 1;
  }
  return 0;
}

// The launcher commits before it starts a game: every other setting as the
// file now stands (the launcher writes bindings and mods into it), the five
// mod fields as chosen here.
int32_t video_mod_commit(void*, const char*) {
  // An earlier failure's text is cleared first, so video_mod_error describes only the latest
  // commit. The reload must come before the save, or the save would write old values over what the
  // launcher put in the file.
  s_mod_error[0] = 0;
  app_config_reload_preserving_mods(s_mod_settings);
  if (app_config_save(s_mod_settings)) return 1;
  put(s_mod_error, "Unable to save widescreen settings.ini");
  return 0;
}

const char* video_mod_error(void*) { return s_mod_error; }

}  // namespace

// ---- Building the table, pushing the settings -----------------------------------

const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo* video, const char* settings_path) {
  s_mod_video_available = game_video_full(video);
  // Interpolation needs all three entries; with one of them missing the high-refresh package is
  // not listed.
  s_mod_interp_available = video && video->set_interpolation && video->interp_scanline && video->interp_frame;
  // A path that does not fit is not kept cut short: a commit then fails.
  const char* path = settings_path && strlen(settings_path) < sizeof s_mod_settings ? settings_path : "";
  put(s_mod_settings, path);
  s_mod_error[0] = 0;
  // Starting from an empty table leaves any slot not assigned below at zero.
  provider = FerroxLauncherCModProvider{};
  provider.package_count = video_mod_count;
  provider.package_get = video_mod_package;
  provider.commit = video_mod_commit;
  provider.last_error = video_mod_error;
  provider.feature_count = video_mod_count;
  provider.feature_get = video_mod_feature;
  provider.option_get = video_mod_option;
  provider.choice_get = video_mod_choice;
  provider.feature_enable = video_mod_enable;
  provider.option_set = video_mod_set;
  provider.package_extension = ".genmod";
  provider.package_filter_text = "VurezudOvazed mod package";
  return &provider;
}

// Pushes the stored settings into the game's video table and returns what configure answers, or 0
// when there is no table or no configure entry.
int app_config_apply_video(const GameVideo* video) {
  if (!video) return 0;
  // Done before the configure test, so a table that has only interpolation still gets its switch.
  // Any nonzero rate, -1 included, turns it on.
  if (video->set_interpolation) video->set_interpolation(g_app_config.presentation_rate != 0 ? 1 : 0);
  if (!video->configure) return 0;
  const int on = g_app_config.mod_widescreen_enabled;
  // A disabled package sends "off" and leaves the stored aspect untouched, so enabling it again
  // brings back the same choice.
  return video->configure(on ? app_config_aspect_mode(g_app_config.mod_widescreen_aspect) : "off");
}
