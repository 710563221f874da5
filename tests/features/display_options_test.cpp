// Display option store in temporary folders: the reader over a table of
// file texts, the writer's line rules and refusals (a size-limited child
// among them), the runtime options with recording callbacks, and the mod
// wrapper over a recording provider chain.
#include "games/features/display_options.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "games/features/display_options_internal.h"
#include "tests/support/fake_mod_provider.h"
#include "tests/host/host_test_files.h"

namespace {

// Each key carries its game's prefix, and the visor exists under both prefixes while the free HUD
// exists for game 2 only. The mod wrapper tests further down use the names without the prefix.
const char kKd1[] = "kd1.visor_offset_tiles";
const char kKd2[] = "kd2.visor_offset_tiles";
const char kFree[] = "kd2.free_hud";
const char kMissing[] = "\x01missing";  // a case without a file

// The callbacks record here in call order, so a comparison checks which option was applied, with
// what value and in which sequence. Binding during an active game calls back at once, so tests
// that look only at a later change clear this after binding.
std::vector<std::pair<char, int32_t>> g_applied;  // ('v' visor or 'f' free HUD, value)
void visor(int32_t v) { g_applied.push_back({'v', v}); }
int free_hud(int32_t v) {
  g_applied.push_back({'f', v});
  return v;
}

class Display : public ::testing::Test {
 protected:
  // The store and its callbacks outlive a test, so each one starts by loading with no path and
  // game 0, which leaves the options inactive, and by dropping both callbacks. The clear comes
  // after these calls, so nothing they may have recorded reaches the test.
  void SetUp() override {
    vask_visor_settings_load(nullptr, 0);
    vask_visor_settings_bind(nullptr);
    vask_free_hud_bind(nullptr);
    g_applied.clear();
    // Only the folder of this path matters: settings.ini itself is not created, and the display
    // file is expected beside it. That is why the folder listings below count the display file
    // alone.
    settings_ = dir_.file("settings.ini");
    file_ = dir_.file("vaskorin-display.ini");
  }
  // The kMissing marker writes nothing but does not delete either, so table loops remove the
  // previous case's file before calling this.
  void put(const std::string& text) {
    if (text != kMissing) write_file(file_, text);
  }
  void load(int32_t game) { vask_visor_settings_load(settings_.c_str(), game); }
  // Answers -999 when the key is refused. The number lies outside both -64..64 and 0..1, so it
  // can't be mistaken for a stored value.
  static int32_t get(const char* key) {
    int32_t v = -999;
    return vask_visor_runtime_get(key, &v) ? v : -999;
  }

  TempDir dir_;
  std::string settings_;
  std::string file_;
};

// ---- Reading ----------------------------------------------------------------

TEST_F(Display, ReaderTable) {
  // The setting line is 25 bytes, so 998 '#' and a line end bring the text to exactly 1,024 bytes,
  // the longest that is still read. The next case adds one byte and the whole file is ignored,
  // although its first line is valid.
  std::string at_limit = "kd2.visor_offset_tiles=5\n";
  at_limit += std::string(1024 - at_limit.size() - 1, '#') + "\n";
  // A value takes one optional sign, leading zeros and an optional single carriage return before
  // the line end; blanks or other characters around it void the line. Out of range means the
  // default, not the nearest limit: 65 gives 7, not 64. A second line for the key voids both, even
  // when the values agree or the second is itself malformed. The text with a zero byte is given
  // its length, 27, because a plain literal would end at that byte.
  const struct Case {
    std::string text;
    int32_t value;  // 7 is the default asked for
  } cases[] = {
      {kMissing, 7},
      {at_limit, 5},
      {at_limit + "x", 7},  // 1,025 bytes
      {std::string("kd2.visor_offset_tiles=5\n\0\n", 27), 7},
      {"kd2.visor_offset_tiles=+5", 5},
      {"kd2.visor_offset_tiles=-64\n", -64},
      {"kd2.visor_offset_tiles=64\n", 64},
      {"kd2.visor_offset_tiles=00064\n", 64},
      {"kd2.visor_offset_tiles=65\n", 7},
      {"kd2.visor_offset_tiles=-65\n", 7},
      {"kd2.visor_offset_tiles=100000000000000000000\n", 7},
      {"kd2.visor_offset_tiles =3\n", 7},
      {"kd2.visor_offset_tiles\t=3\n", 7},
      {"kd2.visor_offset_tiles\n", 7},
      {"kd2.visor_offset_tiles=3\nkd2.visor_offset_tiles=3\n", 7},
      {"kd2.visor_offset_tiles=3\nother\nkd2.visor_offset_tiles =3\n", 7},
      {"kd2.visor_offset_tiles=-4\r\n", -4},
      {"kd2.visor_offset_tiles=-4\r\r\n", 7},
      {"kd1.visor_offset_tiles=9\n", 7},
      {"kd2.visor_offset_tiles_wide=9\nkd2.visor_offset_tiles=2\n", 2},
      {"kd2.visor_offset_tiles=\n", 7},
      {"kd2.visor_offset_tiles=-\n", 7},
      {"kd2.visor_offset_tiles=3 \n", 7},
      {"kd2.visor_offset_tiles=3x\n", 7},
      {"kd2.visor_offset_tiles=+-3\n", 7},
      {" kd2.visor_offset_tiles=3\n", 7},
  };
  for (const Case& c : cases) {
    std::remove(file_.c_str());
    put(c.text);
    load(2);
    // The default asked for is 7 because a plain load falls back to 0; a 7 here can only come from
    // this call's own default.
    EXPECT_EQ(vask_display::loadvalue(kKd2, 7, -64, 64), c.value) << '"' << c.text << '"';
  }
}

// Follows the two ways a value reaches its callback: a load applies the visor and then the free
// HUD, and a bind during an active game applies that one option straight away.
TEST_F(Display, LoadAppliesBothValuesOnceAndBindAppliesWhenActive) {
  put("kd1.visor_offset_tiles=2\nkd2.visor_offset_tiles=-3\nkd2.free_hud=0\n");
  vask_visor_settings_bind(visor);
  vask_free_hud_bind(free_hud);
  EXPECT_TRUE(g_applied.empty()) << "nothing applies before a load";
  load(2);
  EXPECT_EQ(g_applied, (std::vector<std::pair<char, int32_t>>{{'v', -3}, {'f', 0}}));
  EXPECT_EQ(get(kKd2), -3);
  EXPECT_EQ(get(kFree), 0);
  EXPECT_EQ(get(kKd1), -999) << "the other game's key";
  EXPECT_EQ(vask_display::path(), file_);

  g_applied.clear();
  // Binding again with game 2 active repeats the current -3 for the visor only; the free HUD
  // callback isn't called.
  vask_visor_settings_bind(visor);
  EXPECT_EQ(g_applied, (std::vector<std::pair<char, int32_t>>{{'v', -3}}));

  // Game 1 reads its own line; it has no free HUD.
  load(1);
  // The same file serves both games, so after the switch game 1 finds its own line, 2, and the
  // keys of game 2 are refused rather than answered with old values.
  EXPECT_EQ(get(kKd1), 2);
  EXPECT_EQ(get(kFree), -999);
  EXPECT_EQ(get(kKd2), -999);

  // A free HUD value outside 0..1 gives its default, 1.
  put("kd2.free_hud=2\n");
  load(2);
  EXPECT_EQ(get(kFree), 1);
}

TEST_F(Display, PathRules) {
  // The bare name without a folder; a folder too long for the name reads nothing.
  vask_visor_settings_load("settings.ini", 1);
  EXPECT_STREQ(vask_display::path(), "vaskorin-display.ini");
  // A backslash also ends the folder part, whatever system the test runs on.
  vask_visor_settings_load("C:\\games\\settings.ini", 1);
  EXPECT_STREQ(vask_display::path(), "C:\\games\\vaskorin-display.ini");
  // The folder is 1 + 2026 + 1 = 2,028 characters and the display file's name 20, together 2,048:
  // one too many, so the path becomes empty. Dropping the leading slash below gives 2,047, the
  // longest path accepted.
  const std::string folder = "/" + std::string(2048 - 1 - 21, 'd') + "/";
  vask_visor_settings_load((folder + "settings.ini").c_str(), 1);
  EXPECT_STREQ(vask_display::path(), "");
  EXPECT_EQ(vask_visor_runtime_set(kKd1, 1), 0) << "no path, no write";
  // Game 1 is still active without a path: its key answers with the default 0 instead of being
  // refused.
  EXPECT_EQ(get(kKd1), 0);
  vask_visor_settings_load((folder.substr(1) + "settings.ini").c_str(), 1);
  EXPECT_EQ(strlen(vask_display::path()), 2047u);
  vask_visor_settings_load("", 2);
  EXPECT_STREQ(vask_display::path(), "");
  vask_visor_settings_load(settings_.c_str(), 3);
  EXPECT_STREQ(vask_display::path(), "") << "no such game";
}

// ---- Writing ----------------------------------------------------------------

TEST_F(Display, WriterTable) {
  const std::string big(1024 - 26, '#');  // with "\n" and the new 26-byte line: 1,025 bytes
  // The new line takes the place of the key's first line, and later lines for the key go. Without
  // such a line it is appended, after a line break if the text lacks one. It ends in a plain line
  // feed even where the old line ended in a carriage return and line feed; the other lines keep
  // their bytes. In the case that just fits, 997 + 1 + 26 bytes make 1,024.
  const struct Case {
    const char* what;
    std::string before;
    std::string after;  // empty: refused, the file unchanged
  } cases[] = {
      {"missing file", kMissing, "kd2.visor_offset_tiles=-7\n"},
      {"other lines kept", "# mine\nkd1.visor_offset_tiles=2\nkd2.visor_offset_tiles=1\nkd2.free_hud=0\nx=y\n",
       "# mine\nkd1.visor_offset_tiles=2\nkd2.visor_offset_tiles=-7\nkd2.free_hud=0\nx=y\n"},
      {"later duplicates dropped", "kd2.visor_offset_tiles=1\nA\nkd2.visor_offset_tiles=5\nB",
       "kd2.visor_offset_tiles=-7\nA\nB"},
      {"appended after a last line without a break", "x=y", "x=y\nkd2.visor_offset_tiles=-7\n"},
      {"a blank before '=' is the key's line", "kd2.visor_offset_tiles =3\r\n", "kd2.visor_offset_tiles=-7\n"},
      {"carriage returns of other lines kept", "a\r\nkd2.visor_offset_tiles=1\r\nb\r\n",
       "a\r\nkd2.visor_offset_tiles=-7\nb\r\n"},
      {"a longer key is not the key", "kd2.visor_offset_tiles_wide=1\n",
       "kd2.visor_offset_tiles_wide=1\nkd2.visor_offset_tiles=-7\n"},
      {"exactly 1024 bytes", std::string(1024 - 27, '#') + "\n",
       std::string(1024 - 27, '#') + "\n" + "kd2.visor_offset_tiles=-7\n"},
      {"over 1024 bytes", big, ""},
      {"unreadable: too long", std::string(1025, '#'), ""},
      {"unreadable: a zero byte", std::string("a\0b\n", 4), ""},
  };
  for (const Case& c : cases) {
    std::remove(file_.c_str());
    put(c.before);
    load(2);
    const int ok = vask_visor_runtime_set(kKd2, -7);
    if (c.after.empty()) {
      EXPECT_EQ(ok, 0) << c.what;
      EXPECT_EQ(read_file(file_), c.before) << c.what;
      // None of the refused files holds a line for this key, so the value loaded was the default
      // 0, and a refused set must leave it there.
      EXPECT_EQ(get(kKd2), 0) << c.what;
    } else {
      EXPECT_EQ(ok, 1) << c.what;
      EXPECT_EQ(read_file(file_), c.after) << c.what;
      EXPECT_EQ(get(kKd2), -7) << c.what;
    }
    // One entry in the folder means that neither a finished nor a refused write leaves a temporary
    // file behind.
    EXPECT_EQ(list_folder(dir_.path()).size(), c.before == kMissing && c.after.empty() ? 0u : 1u) << c.what;
  }
}

TEST_F(Display, TwoLinesStartAtZeroAndTheNextChangeLeavesOne) {
  // Both lines say 3, yet the load gives 0: the reader does not pick one of two lines, even when
  // they agree. The writer does repair this, putting the new value on the first line and dropping
  // the last.
  put("kd2.visor_offset_tiles=3\nkd1.visor_offset_tiles=1\nkd2.visor_offset_tiles=3\n");
  load(2);
  EXPECT_EQ(get(kKd2), 0);
  ASSERT_EQ(vask_visor_runtime_set(kKd2, 2), 1);
  EXPECT_EQ(read_file(file_), "kd2.visor_offset_tiles=2\nkd1.visor_offset_tiles=1\n");
  load(2);
  EXPECT_EQ(get(kKd2), 2);
}

// The write stops at the limit (EFBIG, the signal ignored): 0, and the value,
// the callback and the old file all stay.
TEST_F(Display, ASizeLimitedChildKeepsTheOldFile) {
  // 226 bytes, well over the 64-byte limit set below, so rewriting the file with its other line
  // kept can't fit.
  const std::string old_text = "kd2.visor_offset_tiles=1\n" + std::string(200, '#') + "\n";
  put(old_text);
  // The size limit and the ignored signal hold for a whole process, and a lowered hard limit can't
  // normally be raised again, so they are set in a child. The number the function returns is the
  // exit status checked below: 2, 3 or 4 tells which step failed.
  const int status = run_child([&] {
    // The default action of SIGXFSZ ends the process; ignored, the write fails with an error that
    // the store can report.
    signal(SIGXFSZ, SIG_IGN);
    load(2);
    // The bind applies the loaded value 1 at once, so the record is cleared before the write that
    // must not call back.
    vask_visor_settings_bind(visor);
    g_applied.clear();
    struct rlimit limit = {64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    if (vask_visor_runtime_set(kKd2, 9) != 0) return 3;
    return get(kKd2) == 1 && g_applied.empty() ? 0 : 4;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(file_), old_text);
  // The part written before the limit was hit must not stay in the folder as a second file.
  EXPECT_EQ(list_folder(dir_.path()), std::set<std::string>{"vaskorin-display.ini"});
}

// ---- Runtime options --------------------------------------------------------

TEST_F(Display, RuntimeSetTable) {
  // Both ends of -64..64 are accepted and the next value outside is refused, not clamped. A key of
  // the other game, a key with a trailing blank, a null key and any key under game 0 are refused
  // without a callback.
  const struct Case {
    int32_t game;
    const char* key;
    int32_t value;
    int answer;
    std::vector<std::pair<char, int32_t>> applied;
  } cases[] = {
      {1, kKd1, 64, 1, {{'v', 64}}}, {1, kKd1, -64, 1, {{'v', -64}}},
      {1, kKd1, 65, 0, {}},          {1, kKd1, -65, 0, {}},
      {1, kFree, 0, 0, {}},          {1, kKd2, 1, 0, {}},
      {2, kFree, 0, 1, {{'f', 0}}},  {2, kFree, 2, 0, {}},
      {2, kFree, -1, 0, {}},         {2, kKd2, 65, 0, {}},
      {2, kKd1, 1, 0, {}},           {2, "kd2.visor_offset_tiles ", 1, 0, {}},
      {2, nullptr, 1, 0, {}},        {0, kKd1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    std::remove(file_.c_str());
    load(c.game);
    vask_visor_settings_bind(visor);
    vask_free_hud_bind(free_hud);
    // Loading and binding have already called back with the defaults; from here on the record
    // holds only what the set itself applies.
    g_applied.clear();
    EXPECT_EQ(vask_visor_runtime_set(c.key, c.value), c.answer) << c.game << " " << (c.key ? c.key : "null");
    EXPECT_EQ(g_applied, c.applied) << c.game << " " << (c.key ? c.key : "null");
    // A load doesn't create the file, so its presence shows that an accepted set wrote it and a
    // refused one did not.
    EXPECT_EQ(file_exists(file_), c.answer == 1);
  }
  // A refused get must leave the caller's variable alone, hence the 5 still there at the end. A
  // null result pointer is answered with 0 as well.
  int32_t v = 5;
  load(1);
  EXPECT_EQ(vask_visor_runtime_get(kFree, &v), 0);
  EXPECT_EQ(vask_visor_runtime_get(kKd1, nullptr), 0);
  EXPECT_EQ(v, 5);
}

TEST_F(Display, AFailedWriteChangesNothing) {
  // The folder "gone" is not created, so the path is well formed but the write has nowhere to go.
  // Value and callback follow only after a successful write, so both options keep their defaults,
  // 0 and 1.
  settings_ = dir_.file("gone/settings.ini");
  load(2);
  vask_visor_settings_bind(visor);
  vask_free_hud_bind(free_hud);
  g_applied.clear();
  EXPECT_EQ(vask_visor_runtime_set(kKd2, 4), 0);
  EXPECT_EQ(vask_visor_runtime_set(kFree, 0), 0);
  EXPECT_EQ(get(kKd2), 0);
  EXPECT_EQ(get(kFree), 1);
  EXPECT_TRUE(g_applied.empty());
}

// ---- The mod wrapper --------------------------------------------------------

class DisplayMods : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    // The number is how many options the base itself offers. The widescreen entries have one, so
    // the wrapper's own options must start at index 1, and the audio entries with none must stay
    // at none.
    fake_.packages = {{"audio-output", 0}, {"custom-widescreen", 1}};
    fake_.features = {{"unfiltered", "audio-output", 0}, {"widescreen", "custom-widescreen", 1}};
  }
  // The load comes first because the active game decides what is added: the visor for game 1, the
  // visor and free HUD for game 2, and for game 0 the base table comes back as it was.
  const FerroxLauncherCModProvider* wrap(int32_t game) {
    load(game);
    return vask_visor_mods(fake_.build());
  }
  // The option starts zeroed, so after a refused index its key is still empty, which a test below
  // relies on.
  static FerroxLauncherCModOption option(const FerroxLauncherCModProvider* p, int32_t index, int32_t* ok) {
    FerroxLauncherCModOption o{};
    *ok = p->option_get(p->user, "custom-widescreen", "widescreen", index, &o);
    return o;
  }
  FakeMods fake_;
};

TEST_F(DisplayMods, CountsGrowOnTheWidescreenPackageAndFeatureOnly) {
  for (int32_t game : {1, 2}) {
    const FerroxLauncherCModProvider* p = wrap(game);
    // With the base's one option the totals are 2 for game 1 and 3 for game 2.
    const int32_t added = game == 2 ? 2 : 1;
    FerroxLauncherCModPackage pkg{};
    ASSERT_EQ(p->package_get(p->user, 0, &pkg), 1);
    EXPECT_EQ(pkg.option_count, 0);
    // Cleared between calls so that a field the wrapper failed to fill can't pass with the
    // previous package's value.
    pkg = {};
    ASSERT_EQ(p->package_get(p->user, 1, &pkg), 1);
    EXPECT_EQ(pkg.option_count, 1 + added);
    EXPECT_EQ(p->package_get(p->user, 2, &pkg), 0);
    FerroxLauncherCModFeature f{};
    ASSERT_EQ(p->feature_get(p->user, 0, &f), 1);
    EXPECT_EQ(f.option_count, 0);
    EXPECT_STREQ(f.status, "fake status");
    f = {};
    ASSERT_EQ(p->feature_get(p->user, 1, &f), 1);
    EXPECT_EQ(f.option_count, 1 + added);
    // The wrapper replaces the status of the widescreen feature with one that names the current
    // visor value, while the audio feature above keeps the base's text.
    EXPECT_STREQ(f.status, "Visor 0 tiles (8 px each); border limits auto-clamp; no fractional pixels");
    EXPECT_EQ(p->package_count(p->user), 2) << "counts are the base's";
    EXPECT_TRUE(fake_.users_ok());
  }
}

TEST_F(DisplayMods, OptionsAfterTheBaseOnesAndFreeHudForGameTwoOnly) {
  for (int32_t game : {1, 2}) {
    const FerroxLauncherCModProvider* p = wrap(game);
    int32_t ok = 0;
    FerroxLauncherCModOption o = option(p, 0, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_STREQ(o.key, "opt0") << "the base's own option";
    o = option(p, 1, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_STREQ(o.key, "visor_offset_tiles");
    EXPECT_STREQ(o.label, "Visor position (tiles)");
    EXPECT_STREQ(o.description,
                 "Moves the visor in 8 px tiles. Border limits auto-clamp the visible position. No fractional pixels.");
    EXPECT_STREQ(o.value, "0");
    EXPECT_STREQ(o.default_value, "0");
    EXPECT_EQ(o.type, FERROX_MOD_OPTION_INTEGER);
    EXPECT_EQ(o.minimum, -64);
    EXPECT_EQ(o.maximum, 64);
    EXPECT_EQ(o.step, 1);
    // Index 2 is the last option for game 2 and already past the end for game 1.
    o = option(p, 2, &ok);
    if (game == 2) {
      ASSERT_EQ(ok, 1);
      EXPECT_STREQ(o.key, "free_hud");
      EXPECT_STREQ(o.label, "Free HUD");
      EXPECT_STREQ(o.description, "Show the battlefield behind the Enhanced HUD.");
      EXPECT_STREQ(o.value, "true");
      EXPECT_STREQ(o.default_value, "true");
      EXPECT_EQ(o.type, FERROX_MOD_OPTION_FLAG);
    } else {
      EXPECT_EQ(ok, 0);
    }
    EXPECT_EQ(option(p, 3, &ok).key[0], 0);
    EXPECT_EQ(ok, 0);

    // The package-level options: the same two, after the package's one.
    FerroxLauncherCModOption po{};
    ASSERT_EQ(p->package_option_get(p->user, "custom-widescreen", 1, &po), 1);
    EXPECT_STREQ(po.key, "visor_offset_tiles");
    po = {};
    EXPECT_EQ(p->package_option_get(p->user, "custom-widescreen", 2, &po), game == 2 ? 1 : 0);
    po = {};
    EXPECT_EQ(p->package_option_get(p->user, "custom-widescreen", 0, &po), 1);
    EXPECT_STREQ(po.key, "opt0");
    // The audio package has no options of its own, and the visor must not show up there.
    EXPECT_EQ(p->package_option_get(p->user, "audio-output", 0, &po), 0);
    EXPECT_TRUE(fake_.users_ok());
  }
}

TEST_F(DisplayMods, SettingThroughTheWrapper) {
  const FerroxLauncherCModProvider* p = wrap(2);
  // The cases run in order on one store, so -3 replaces the accepted +5 and the file checked below
  // holds the final values. Numbers follow the file's rules, with one sign, no blanks and nothing
  // after the digits; the flag refuses "TRUE" and "0".
  const struct Case {
    const char* key;
    const char* value;
    int answer;
  } cases[] = {
      {"visor_offset_tiles", "12x", 0}, {"visor_offset_tiles", "", 0},   {"visor_offset_tiles", nullptr, 0},
      {"visor_offset_tiles", "+65", 0}, {"visor_offset_tiles", " 3", 0}, {"visor_offset_tiles", "+5", 1},
      {"visor_offset_tiles", "-3", 1},  {"free_hud", "TRUE", 0},         {"free_hud", "0", 0},
      {"free_hud", "false", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p->option_set(p->user, "custom-widescreen", "widescreen", c.key, c.value), c.answer)
        << c.key << "=" << (c.value ? c.value : "null");
  // The wrapper takes the short key and stores it under the active game's prefix.
  EXPECT_EQ(get("kd2.visor_offset_tiles"), -3);
  EXPECT_EQ(get("kd2.free_hud"), 0);
  EXPECT_EQ(read_file(file_), "kd2.visor_offset_tiles=-3\nkd2.free_hud=0\n");
  FerroxLauncherCModFeature f{};
  ASSERT_EQ(p->feature_get(p->user, 1, &f), 1);
  EXPECT_STREQ(f.status, "Visor -3 tiles (8 px each); border limits auto-clamp; no fractional pixels");
  int32_t ok = 0;
  EXPECT_STREQ(option(p, 1, &ok).value, "-3");
  EXPECT_STREQ(option(p, 2, &ok).value, "false");

  fake_.calls.clear();
  EXPECT_EQ(p->package_option_set(p->user, "custom-widescreen", "visor_offset_tiles", "4"), 1);
  EXPECT_EQ(get("kd2.visor_offset_tiles"), 4);
  EXPECT_TRUE(fake_.calls.empty()) << "ours, not the base's";

  // Other keys, features and packages reach the base.
  fake_.calls.clear();
  EXPECT_EQ(p->option_set(p->user, "custom-widescreen", "widescreen", "opt0", "c1"), 1);
  EXPECT_EQ(p->option_set(p->user, "audio-output", "unfiltered", "visor_offset_tiles", "1"), 1);
  EXPECT_EQ(p->package_option_set(p->user, "audio-output", "free_hud", "true"), 1);
  EXPECT_EQ(fake_.seen(), (std::vector<std::string>{"option_set custom-widescreen/widescreen/opt0=c1",
                                                    "option_set audio-output/unfiltered/visor_offset_tiles=1",
                                                    "package_option_set audio-output/free_hud=true"}));
  EXPECT_TRUE(fake_.users_ok());

  // Game 1 has no free HUD to set.
  p = wrap(1);
  EXPECT_EQ(p->option_set(p->user, "custom-widescreen", "widescreen", "free_hud", "true"), 0);
}

TEST_F(DisplayMods, WrappingItsOwnTableOrNothing) {
  const FerroxLauncherCModProvider* p = wrap(2);
  EXPECT_NE(p, &fake_.table);
  EXPECT_EQ(p->user, &fake_) << "the base's user data is kept";
  EXPECT_EQ(p->revision, fake_.table.revision) << "entries not replaced stay the base's";
  // Given its own table, the wrapper hands it back. Wrapping it again would make the table its own
  // base, and the options would be added a second time.
  EXPECT_EQ(vask_visor_mods(p), p);
  FerroxLauncherCModFeature f{};
  ASSERT_EQ(p->feature_get(p->user, 1, &f), 1);
  // One option of the base plus the visor and the free HUD.
  EXPECT_EQ(f.option_count, 3) << "not counted twice";
  EXPECT_EQ(vask_visor_mods(nullptr), nullptr);
  load(0);
  EXPECT_EQ(vask_visor_mods(&fake_.table), &fake_.table) << "inactive: unchanged";
}

TEST_F(DisplayMods, AChainWithoutTheWidescreenPackageOffersNoVisor) {
  fake_.packages = {{"audio-output", 0}};
  // A feature named "widescreen" in another package isn't enough: the wrapper looks at the package
  // as well, so count and status stay the base's.
  fake_.features = {{"unfiltered", "audio-output", 0}, {"widescreen", "elsewhere", 0}};
  load(2);
  const FerroxLauncherCModProvider* p = vask_visor_mods(fake_.build());
  int32_t ok = 1;
  option(p, 0, &ok);
  EXPECT_EQ(ok, 0);
  FerroxLauncherCModOption o{};
  EXPECT_EQ(p->package_option_get(p->user, "custom-widescreen", 0, &o), 0);
  FerroxLauncherCModFeature f{};
  ASSERT_EQ(p->feature_get(p->user, 1, &f), 1);
  EXPECT_EQ(f.option_count, 0);
  EXPECT_STREQ(f.status, "fake status");

  // A base without get operations: nothing to find, nothing offered.
  FerroxLauncherCModProvider bare{};
  p = vask_visor_mods(&bare);
  EXPECT_EQ(p->feature_get(p->user, 0, &f), 0);
  EXPECT_EQ(p->option_get(p->user, "custom-widescreen", "widescreen", 0, &o), 0);
  EXPECT_EQ(p->package_option_get(p->user, "custom-widescreen", 0, &o), 0);
}

}  // namespace
