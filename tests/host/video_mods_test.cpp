// Built-in video mods: the packages offered per video table, their records,
// the enable / set rules, option and choice requests, the commit's reread
// and its failure, and pushing the settings into the video table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"
#include "runtime/host/video_mods.h"
#include "tests/host/host_test_files.h"

namespace {

// A recording video table: wide (configure, enabled, width) and optionally
// interpolating.
std::vector<std::string> s_calls;
// Records the mode string it is given, so the last test can check both the chosen mode and its
// place among the other calls.
int configure(const char* mode) {
  s_calls.push_back(std::string("configure ") + mode);
  return 1;
}
int enabled(void) { return 0; }
int width(int, int, int, int) { return 320; }
void set_interpolation(int on) { s_calls.push_back("interp " + std::to_string(on)); }
void interp_scanline(const GenesisVdp*, int, uint32_t*, int, int, const GvdpCapturedRow*) {}
int interp_frame(double, uint32_t*, int, int) { return 0; }

// interp without frame builds a table with two of the three interpolation functions, which is the
// case that must not offer the high-refresh package.
GameVideo wide_table(bool interp, bool frame) {
  GameVideo v = {};
  v.configure = configure;
  v.enabled = enabled;
  v.width = width;
  if (interp) {
    v.set_interpolation = set_interpolation;
    v.interp_scanline = interp_scanline;
    if (frame) v.interp_frame = interp_frame;
  }
  return v;
}

// Collects the ids in index order and checks the index contract on the way: valid indices run from
// 0 to n - 1, while n, -1 and a null destination each return 0. Every table the caller passes goes
// through these edge checks too.
std::vector<std::string> package_ids(const FerroxLauncherCModProvider* p) {
  std::vector<std::string> ids;
  const int32_t n = p->package_count(p->user);
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModPackage pkg{};
    EXPECT_EQ(p->package_get(p->user, i, &pkg), 1);
    FerroxLauncherCModFeature f{};
    EXPECT_EQ(p->feature_get(p->user, i, &f), 1);
    EXPECT_STREQ(f.package_id, pkg.id) << "a package and its feature share an index";
    ids.push_back(pkg.id);
  }
  EXPECT_EQ(p->feature_count(p->user), n);
  FerroxLauncherCModPackage past{};
  EXPECT_EQ(p->package_get(p->user, n, &past), 0);
  EXPECT_EQ(p->package_get(p->user, -1, &past), 0);
  EXPECT_EQ(p->package_get(p->user, 0, nullptr), 0);
  return ids;
}

class VideoMods : public ::testing::Test {
 protected:
  // g_app_config and the call list are globals that tests change directly, so without this reset a
  // rate or aspect set in one test would leak into the next.
  void SetUp() override {
    app_config_set_video_default(nullptr);
    app_config_defaults();
    s_calls.clear();
  }
};

}  // namespace

TEST_F(VideoMods, PackagesFollowTheVideoTable) {
  using Ids = std::vector<std::string>;
  const GameVideo no_frame = wide_table(true, false);
  const GameVideo wide = wide_table(false, false);
  const GameVideo full = wide_table(true, true);
  // Keeps the interpolation functions and drops only width, which shows that the two packages
  // depend on separate parts of the table: widescreen goes, high-refresh stays.
  GameVideo narrow = full;
  narrow.width = nullptr;
  const struct {
    const GameVideo* table;
    Ids ids;
  } cases[] = {
      {nullptr, {"playtest-diagnostics", "audio-output"}},
      {&narrow, {"playtest-diagnostics", "high-refresh", "audio-output"}},
      {&wide, {"custom-widescreen", "playtest-diagnostics", "audio-output"}},
      {&no_frame, {"custom-widescreen", "playtest-diagnostics", "audio-output"}},
      {&full, {"custom-widescreen", "playtest-diagnostics", "high-refresh", "audio-output"}},
  };
  // A package's index depends on the table: audio-output is at 1 without one and at 3 with the
  // full one. Callers have to look packages up by id, not by a fixed index.
  for (const auto& c : cases) {
    const FerroxLauncherCModProvider* p = app_config_video_mods(c.table, nullptr);
    EXPECT_EQ(package_ids(p), c.ids);
    EXPECT_STREQ(p->package_extension, ".genmod");
    EXPECT_STREQ(p->package_filter_text, "VurezudOvazed mod package");
  }
  // Without the wide table the widescreen package is someone else's.
  const FerroxLauncherCModProvider* p = app_config_video_mods(nullptr, nullptr);
  // Requests for a package that is not offered must return 0 and also leave the settings alone,
  // hence the checks of g_app_config after them.
  FerroxLauncherCModOption o{};
  EXPECT_EQ(p->option_get(p->user, "custom-widescreen", "widescreen", 0, &o), 0);
  EXPECT_EQ(p->feature_enable(p->user, "custom-widescreen", "widescreen", 1), 0);
  EXPECT_EQ(p->option_set(p->user, "custom-widescreen", "widescreen", "aspect", "16:9"), 0);
  EXPECT_EQ(g_app_config.mod_widescreen_enabled, 0);
  EXPECT_EQ(p->feature_enable(p->user, "high-refresh", "interpolation", 1), 0);
  EXPECT_EQ(g_app_config.presentation_rate, 0);
  // The same address comes back for a different video table, so a pointer kept from an earlier
  // call shows the newest build, not the one it was obtained from.
  EXPECT_EQ(app_config_video_mods(&full, nullptr), p) << "one table for the whole run";
}

TEST_F(VideoMods, RecordsCarryTheirTextsAndState) {
  const GameVideo full = wide_table(true, true);
  const FerroxLauncherCModProvider* p = app_config_video_mods(&full, nullptr);
  // Set after the provider was built: the records below must show these values, so they are read
  // from g_app_config at each request and not frozen at build time.
  g_app_config.mod_widescreen_enabled = 1;
  g_app_config.diagnostics_enabled = 0;
  FerroxLauncherCModPackage pkg{};
  ASSERT_EQ(p->package_get(p->user, 0, &pkg), 1);
  EXPECT_STREQ(pkg.name, "Widescreen");
  EXPECT_STREQ(pkg.version, "1");
  EXPECT_STREQ(pkg.description, "Custom scene renderer with expanded scenery, objects and screen-anchored HUD.");
  EXPECT_EQ(pkg.enabled, 1);
  EXPECT_EQ(pkg.option_count, 1);
  EXPECT_NE(pkg.authors[0], 0);
  EXPECT_NE(pkg.license[0], 0);
  ASSERT_EQ(p->package_get(p->user, 2, &pkg), 1);
  EXPECT_STREQ(pkg.id, "high-refresh");
  // pkg still held the widescreen record with its authors, so the empty field also proves that
  // package_get overwrites what an earlier call left there.
  EXPECT_EQ(pkg.authors[0], 0) << "only widescreen and diagnostics are credited";

  const struct {
    int index;
    const char* id;
    const char* label;
    const char* category;
    const char* status;
    int enabled;
    int options;
  } features[] = {
      {0, "widescreen", "Widescreen", "Presentation", "Enabled (experimental)", 1, 1},
      {1, "replay", "Replayable feedback", "Diagnostics", "Disabled", 0, 0},
      {2, "interpolation", "High refresh rate", "Presentation", "", 0, 1},
      {3, "unfiltered", "Unfiltered audio", "Audio", "", 0, 0},
  };
  for (const auto& c : features) {
    FerroxLauncherCModFeature f{};
    ASSERT_EQ(p->feature_get(p->user, c.index, &f), 1);
    EXPECT_STREQ(f.id, c.id);
    EXPECT_STREQ(f.label, c.label);
    EXPECT_STREQ(f.category, c.category);
    EXPECT_STREQ(f.status, c.status);
    EXPECT_EQ(f.enabled, c.enabled) << c.id;
    EXPECT_EQ(f.option_count, c.options) << c.id;
    EXPECT_NE(f.description[0], 0);
  }
  // Flipping both settings without a new build has to change the status texts at the next request.
  g_app_config.mod_widescreen_enabled = 0;
  g_app_config.diagnostics_enabled = 1;
  FerroxLauncherCModFeature f{};
  p->feature_get(p->user, 0, &f);
  EXPECT_STREQ(f.status, "Disabled (native renderer)");
  p->feature_get(p->user, 1, &f);
  EXPECT_STREQ(f.status, "Recording on next launch");
}

TEST_F(VideoMods, EnableAndSetRules) {
  const GameVideo full = wide_table(true, true);
  const FerroxLauncherCModProvider* p = app_config_video_mods(&full, nullptr);
  // Enabling interpolation keeps a chosen rate and picks 120 otherwise.
  const struct {
    // The cases cover each kind of stored rate. 144 stays 144, 0 means off and becomes 120, and
    // -1, the display rate, counts as chosen and stays. Turning the feature off stores 0, so the
    // old 144 is lost and enabling it again would give 120.
    int32_t stored;
    int on;
    int32_t expect;
  } rates[] = {{144, 1, 144}, {0, 1, 120}, {-1, 1, -1}, {144, 0, 0}};
  for (const auto& c : rates) {
    g_app_config.presentation_rate = c.stored;
    EXPECT_EQ(p->feature_enable(p->user, "high-refresh", "interpolation", c.on), 1);
    EXPECT_EQ(g_app_config.presentation_rate, c.expect) << c.stored << " " << c.on;
  }
  // Any nonzero value counts as on: 7 is stored as 1.
  EXPECT_EQ(p->feature_enable(p->user, "audio-output", "unfiltered", 7), 1);
  EXPECT_EQ(g_app_config.bypass_filter, 1);
  EXPECT_EQ(p->feature_enable(p->user, "playtest-diagnostics", "replay", 0), 1);
  EXPECT_EQ(g_app_config.diagnostics_enabled, 0);
  EXPECT_EQ(p->feature_enable(p->user, nullptr, "replay", 1), 0);
  // Both ids exist, but the feature belongs to another package; the pair has to match, not each id
  // by itself.
  EXPECT_EQ(p->feature_enable(p->user, "audio-output", "replay", 1), 0) << "a package with another's feature";

  // The rows run in order on one setting. "21:9" stores 2, and the refused "4:3" and null must
  // leave that 2 in place. "adaptive" and "fit" both store 0, with "32:9" between them so that the
  // second 0 is a real change.
  const struct {
    const char* value;
    int ok;
    int32_t aspect;
  } aspects[] = {{"21:9", 1, 2}, {"4:3", 0, 2}, {nullptr, 0, 2}, {"adaptive", 1, 0}, {"32:9", 1, 3}, {"fit", 1, 0}};
  for (const auto& c : aspects) {
    EXPECT_EQ(p->option_set(p->user, "custom-widescreen", "widescreen", "aspect", c.value), c.ok)
        << (c.value ? c.value : "null");
    EXPECT_EQ(g_app_config.mod_widescreen_aspect, c.aspect);
  }
  FerroxLauncherCModOption o{};
  ASSERT_EQ(p->option_get(p->user, "custom-widescreen", "widescreen", 0, &o), 1);
  EXPECT_STREQ(o.key, "aspect");
  EXPECT_STREQ(o.value, "fit") << "adaptive is shown as fit";
  EXPECT_STREQ(o.default_value, "fit");
  EXPECT_EQ(o.type, FERROX_MOD_OPTION_CHOICE);
  EXPECT_EQ(o.choice_count, 4);
  EXPECT_EQ(p->option_get(p->user, "custom-widescreen", "widescreen", 1, &o), 0);
  EXPECT_EQ(p->option_get(p->user, "high-refresh", "interpolation", 1, &o), 0);

  EXPECT_EQ(p->option_set(p->user, "high-refresh", "interpolation", "rate", "display"), 1);
  EXPECT_EQ(g_app_config.presentation_rate, -1);
  // A rate outside the list is refused and the earlier choice, -1, survives.
  EXPECT_EQ(p->option_set(p->user, "high-refresh", "interpolation", "rate", "60"), 0);
  EXPECT_EQ(g_app_config.presentation_rate, -1);
  ASSERT_EQ(p->option_get(p->user, "high-refresh", "interpolation", 0, &o), 1);
  EXPECT_STREQ(o.key, "rate");
  EXPECT_STREQ(o.value, "display");
  EXPECT_STREQ(o.default_value, "off");

  FerroxLauncherCModChoice ch{};
  // Choice 3 is the last of four, and its position equals the aspect number that "32:9" stored
  // above.
  ASSERT_EQ(p->choice_get(p->user, "custom-widescreen", "widescreen", "aspect", 3, &ch), 1);
  EXPECT_STREQ(ch.value, "32:9");
  EXPECT_STREQ(ch.label, "32:9 (experimental)");
  ASSERT_EQ(p->choice_get(p->user, "high-refresh", "interpolation", "rate", 0, &ch), 1);
  EXPECT_STREQ(ch.label, "Off (original rate)");
  // Rate has choices 0 to 3, so 4 is past the end; the next call uses a key that belongs to the
  // other feature.
  EXPECT_EQ(p->choice_get(p->user, "high-refresh", "interpolation", "rate", 4, &ch), 0);
  EXPECT_EQ(p->choice_get(p->user, "high-refresh", "interpolation", "aspect", 0, &ch), 0);
}

TEST_F(VideoMods, CommitKeepsTheModsOverTheFileAsItStands) {
  TempDir dir;
  const std::string path = dir.file("settings.ini");
  const FerroxLauncherCModProvider* p = app_config_video_mods(nullptr, path.c_str());
  // The launcher wrote a volume into the file; the mods were chosen here.
  write_file(path, "[audio]\nvolume = 37\nbypass_filter = 0\n");
  // Memory and file now disagree on both settings. The commit must take volume from the file (37,
  // not 90) and keep the mod's value from memory (1, not 0); saving memory as it stands would undo
  // the launcher's volume.
  g_app_config.bypass_filter = 1;
  g_app_config.volume = 90;
  ASSERT_EQ(p->commit(p->user, "rom.bin"), 1);
  EXPECT_STREQ(p->last_error(p->user), "");
  EXPECT_EQ(g_app_config.volume, 37);
  EXPECT_EQ(g_app_config.bypass_filter, 1);
  // Wipes the settings in memory first, so the 1 read afterwards can come only from the saved
  // file.
  app_config_defaults();
  ASSERT_EQ(app_config_load(path.c_str()), 1);
  EXPECT_EQ(g_app_config.bypass_filter, 1);

  // The directory "gone" is not created, so the file cannot be written and the commit has to fail.
  const std::string missing = dir.file("gone/settings.ini");
  p = app_config_video_mods(nullptr, missing.c_str());
  EXPECT_EQ(p->commit(p->user, nullptr), 0);
  EXPECT_STREQ(p->last_error(p->user), "Unable to save widescreen settings.ini");
  app_config_video_mods(nullptr, missing.c_str());
  EXPECT_STREQ(p->last_error(p->user), "") << "a new build clears the error";
}

TEST_F(VideoMods, ApplyPushesRateThenAspect) {
  const GameVideo full = wide_table(true, true);
  EXPECT_EQ(app_config_apply_video(nullptr), 0);
  // Any nonzero rate turns interpolation on, so 144 gives "interp 1"; the hook receives a switch,
  // not the rate.
  g_app_config.presentation_rate = 144;
  g_app_config.mod_widescreen_enabled = 1;
  g_app_config.mod_widescreen_aspect = 9;  // outside the range: "fit"
  EXPECT_EQ(app_config_apply_video(&full), 1);
  g_app_config.presentation_rate = 0;
  // The aspect is still 9 here, yet the expected call is "configure off": the enabled flag is
  // decided before the aspect is looked at.
  g_app_config.mod_widescreen_enabled = 0;
  app_config_apply_video(&full);
  EXPECT_EQ(s_calls, (std::vector<std::string>{"interp 1", "configure fit", "interp 0", "configure off"}));
}
