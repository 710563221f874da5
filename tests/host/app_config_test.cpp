// Settings file: the reader's clamps and forms, what it ignores, long lines
// read whole, a round trip of every field and binding, the golden default
// file, the conversions, the input tables, the remembered-ROM file, and a
// save stopped by a file-size limit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "runtime/host/app_config.h"
#include "runtime/host/input_map.h"
#include "tests/host/host_test_files.h"

namespace {

// Loads, saves and converts the settings held in the globals g_app_config and g_input_map, and
// reads and writes the separate one-line ROM path file. The fixture starts each of its tests from
// the defaults with a temporary folder of its own; load() writes a text there and reads it over
// whatever the globals hold at that moment. Many checks compare a whole struct with a copy made
// beforehand, so a field that moves by accident fails too. The globals outlive a test, so tests
// outside the fixture set or restore what they depend on.
class AppConfigFile : public ::testing::Test {
 protected:
  // The video default is cleared first because app_config_defaults takes the widescreen fields
  // from it; a value left by an earlier test would otherwise become part of these defaults.
  void SetUp() override {
    app_config_set_video_default(nullptr);
    input_map_init_defaults();
    app_config_defaults();
  }
  // Loads text as settings.ini over the defaults.
  void load(const std::string& text) {
    write_file(path, text);
    ASSERT_EQ(app_config_load(path.c_str()), 1);
  }
  TempDir dir;
  // Has to stay below dir, whose value it uses: members are initialised in declaration order.
  std::string path = dir.file("settings.ini");
};

}  // namespace

TEST_F(AppConfigFile, ClampsAndConversions) {
  struct Case {
    const char* text;
    int32_t AppConfig::*field;
    int32_t expected;
  };
  // Out-of-range values go three ways: to the nearest limit (fullscreen 7 becomes 2, -3 becomes
  // 0), to a fixed fallback (internal_scale 65 becomes 1, not 64; frequency 22050 becomes 48000),
  // or through unchanged (skip_launcher 3). Flags differ as well: 2 gives 0 for bypass_filter and
  // the widescreen switch but 1 for rewind and diagnostics. A number ends at the first character
  // that does not fit, so "-7x" is -7 and "abc" is 0; one too large for 32 bits stops at
  // INT32_MAX.
  const std::vector<Case> cases = {
      {"[video]\nfullscreen = 7\n", &AppConfig::fullscreen, 2},
      {"[video]\nfullscreen = -3\n", &AppConfig::fullscreen, 0},
      {"[video]\ninternal_scale = 0\n", &AppConfig::internal_scale, 1},
      {"[video]\ninternal_scale = 65\n", &AppConfig::internal_scale, 1},
      {"[video]\ninternal_scale = 64\n", &AppConfig::internal_scale, 64},
      {"[video]\npresentation_rate = 60\n", &AppConfig::presentation_rate, 0},
      {"[video]\npresentation_rate = -1\n", &AppConfig::presentation_rate, -1},
      {"[video]\npresentation_rate = 144\n", &AppConfig::presentation_rate, 144},
      {"[video]\nwindow_scale = 0\n", &AppConfig::window_scale, 0},  // stored as read
      {"[video]\nwidescreen_cells = 12 ; wide\n", &AppConfig::widescreen_cells, 12},
      {"[audio]\nfrequency = 22050\n", &AppConfig::frequency, 48000},
      {"[audio]\nfrequency = 32040\n", &AppConfig::frequency, 32040},
      {"[audio]\nvolume = abc\n", &AppConfig::volume, 0},
      {"[audio]\nvolume = -7x\n", &AppConfig::volume, -7},
      {"[audio]\nbypass_filter = 2\n", &AppConfig::bypass_filter, 0},
      {"[audio]\nbypass_filter = 1\n", &AppConfig::bypass_filter, 1},
      {"[launcher]\nskip_launcher = 3\n", &AppConfig::skip_launcher, 3},
      {"[mods.widescreen]\nenabled = 2\n", &AppConfig::mod_widescreen_enabled, 0},
      {"[mods.widescreen]\nenabled = 1\n", &AppConfig::mod_widescreen_enabled, 1},
      {"[mods.widescreen]\naspect = 4:3\n", &AppConfig::mod_widescreen_aspect, 0},
      {"[mods.widescreen]\naspect = 21:9\n", &AppConfig::mod_widescreen_aspect, 2},
      {"[mods.widescreen]\naspect = adaptive\n", &AppConfig::mod_widescreen_aspect, 0},
      {"[rewind]\nenabled = 0\n", &AppConfig::rewind_enabled, 0},
      {"[rewind]\nenabled = 2\n", &AppConfig::rewind_enabled, 1},
      {"[rewind]\ndepth = 999\n", &AppConfig::rewind_depth, 999},
      {"[mods.diagnostics]\nenabled = 0\n", &AppConfig::diagnostics_enabled, 0},
      {"[mods.diagnostics]\nenabled = 2\n", &AppConfig::diagnostics_enabled, 1},
      {"  [video]  trailing\r\n\t fullscreen\t=\t0 \r\n", &AppConfig::fullscreen, 0},
      {"[video]\nwindow_scale = 99999999999\n", &AppConfig::window_scale, INT32_MAX},
  };
  for (const Case& c : cases) {
    app_config_defaults();
    // The defaults with one field changed: the comparison also proves that the line touched no
    // other setting.
    AppConfig expected = g_app_config;
    expected.*c.field = c.expected;
    load(c.text);
    EXPECT_EQ(memcmp(&g_app_config, &expected, sizeof expected), 0) << c.text;
  }
}

TEST_F(AppConfigFile, IgnoredLines) {
  const std::vector<const char*> texts = {
      "fullscreen = 0\n[video]\n",                            // before any section
      "[Video]\nfullscreen = 0\n",                            // section names are exact
      "[video2]\nfullscreen = 0\n",
      "[input.p7]\ndevice = 0\n[input.p]\ndevice = 0\n",
      "[video]\nFullscreen = 0\nWindow_Scale = 5\n",          // key names are exact
      "[video]\n# fullscreen = 0\n; fullscreen = 0\nfullscreen 0\n",
      "[video\nfullscreen = 0\n[nowhere]\nfullscreen = 0\n",  // "[" without "]" keeps "none"
      "[input.p1]\nkey.up = 5\nkey.START = 5\nkey. Up = 5\npad.mode = none\nkey.Upx = 5\n",
  };
  // Taken once, and nothing is reset between the texts, so a setting wrongly accepted from one
  // text can fail the later ones as well; the first failure is the one to follow.
  AppConfig config = g_app_config;
  std::vector<InputBinding> map(g_input_map, g_input_map + INPUT_PLAYERS);
  for (const char* t : texts) {
    load(t);
    EXPECT_EQ(memcmp(&g_app_config, &config, sizeof config), 0) << t;
    EXPECT_EQ(memcmp(g_input_map, map.data(), sizeof g_input_map), 0) << t;
  }
}

TEST_F(AppConfigFile, LongLinesAreReadWhole) {
  // The tail of a long comment is no setting, and a long line's value counts,
  // as the launcher reads and writes the file; so is a binding's.
  app_config_defaults();
  const AppConfig before = g_app_config;
  // "# " and 509 x make 511 characters, so a reader taking 511 at a time would begin its next
  // piece at "volume = 7" and accept it; the key.B line is built the same way. The real volume
  // line is 600 characters long with its padding, and its 42 has to count.
  load("[audio]\n# " + std::string(509, 'x') + "volume = 7\nvolume = 42" + std::string(589, ' ') + "\n# " +
       std::string(1200, 'y') + "frequency = 11025\n[input.p1]\n# " + std::string(509, 'x') + "key.B = 6\n");
  EXPECT_EQ(g_app_config.volume, 42);
  EXPECT_EQ(g_app_config.frequency, before.frequency);
  EXPECT_NE(g_input_map[0].keys[5], 6);
}

TEST_F(AppConfigFile, PadForms) {
  struct Case {
    const char* value;
    PadBinding expected;
  };
  // Kind 1 is a button, 2 an axis, 0 no binding. An axis without a readable sign counts as
  // positive, "button:" without a number gives index 0, and an unknown or differently spelt form
  // such as "Button:3" ends as no binding.
  const std::vector<Case> cases = {
      {"button:7", {1, 7, 0}},   {"axis:1", {2, 1, 1}},    {"axis:1:-", {2, 1, -1}}, {"axis:3:+", {2, 3, 1}},
      {"axis:2:x", {2, 2, 1}},   {"hat:0:1", {0, 0, 0}},   {"none", {0, 0, 0}},     {"Button:3", {0, 0, 0}},
      {"button:", {1, 0, 0}},
  };
  for (const Case& c : cases) {
    input_map_init_defaults();
    load(std::string("[input.p3]\npad.Start = ") + c.value + "\n");
    const PadBinding& got = g_input_map[2].pads[INPUT_BTN_START];
    EXPECT_EQ(got.kind, c.expected.kind) << c.value;
    EXPECT_EQ(got.index, c.expected.index) << c.value;
    EXPECT_EQ(got.sign, c.expected.sign) << c.value;
  }
}

TEST_F(AppConfigFile, RoundTripOfEveryFieldAndBinding) {
  AppConfig& c = g_app_config;
  // These have to be values the loader keeps as they are, or a correct save would still come back
  // different: a presentation rate of 144 survives, while 60 would return as 0.
  c = AppConfig{3, 2, 1, 4, 1, 1, 10, 1, 3, 144, 70, 44100, 1, 1, 0, 120, 3, 0};
  for (int p = 0; p < INPUT_PLAYERS; ++p) {
    InputBinding& b = g_input_map[p];
    b.device = p % 4;
    b.pad_type = p & 1;
    b.deadzone = 10 + p;
    for (int i = 0; i < INPUT_BUTTONS; ++i) {
      b.keys[i] = p * 40 + i;
      // Mixes the three binding kinds over players and buttons. Player 0 gets no binding for
      // button 0, {1, 1, 0} for button 1 and {2, 2, 1} for button 2; at button 5 the odd index
      // turns the axis sign to -1.
      int kind = (p + i) % 3;
      b.pads[i] = kind == 0 ? PadBinding{0, 0, 0} : kind == 1 ? PadBinding{1, i, 0} : PadBinding{2, i % 6, i & 1 ? -1 : 1};
    }
  }
  AppConfig saved = c;
  std::vector<InputBinding> map(g_input_map, g_input_map + INPUT_PLAYERS);
  ASSERT_EQ(app_config_save(path.c_str()), 1);
  // With both globals zeroed, a nonzero value found after the load must have come from the file.
  memset(&g_app_config, 0, sizeof g_app_config);
  memset(g_input_map, 0, sizeof g_input_map);
  ASSERT_EQ(app_config_load(path.c_str()), 1);
  EXPECT_EQ(memcmp(&g_app_config, &saved, sizeof saved), 0);
  EXPECT_EQ(memcmp(g_input_map, map.data(), sizeof g_input_map), 0);
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"settings.ini"});
}

TEST_F(AppConfigFile, GoldenDefaultFile) {
  ASSERT_EQ(app_config_save(path.c_str()), 1);
  // Compared byte for byte, so a changed default, key order or header text needs the fixture file
  // changed with it.
  EXPECT_EQ(read_file(path), read_file(VASK_HOST_FIXTURES "/settings_default.ini"));
  std::string text = read_file(path);
  EXPECT_EQ(text.find("[video]"), 129u);  // after the 129-byte header
}

TEST_F(AppConfigFile, AspectIndexOutsideTheTableIsWrittenFit) {
  for (int32_t aspect : {-1, 4, 77}) {
    g_app_config.mod_widescreen_aspect = aspect;
    ASSERT_EQ(app_config_save(path.c_str()), 1);
    EXPECT_NE(read_file(path).find("[mods.widescreen]\nenabled = 0\naspect = fit\n"), std::string::npos) << aspect;
  }
}

TEST_F(AppConfigFile, MissingFileChangesNothing) {
  g_app_config.volume = 33;
  EXPECT_EQ(app_config_load(dir.file("absent.ini").c_str()), 0);
  EXPECT_EQ(app_config_load(nullptr), 0);
  EXPECT_EQ(g_app_config.volume, 33);
  EXPECT_EQ(app_config_reload_preserving_mods(dir.file("absent.ini").c_str()), 0);
}

TEST_F(AppConfigFile, ReloadKeepsTheModFields) {
  load("[video]\nwindow_scale = 4\npresentation_rate = 120\n[audio]\nbypass_filter = 1\n"
       "[mods.widescreen]\nenabled = 1\naspect = 32:9\n[mods.diagnostics]\nenabled = 0\n");
  AppConfig loaded = g_app_config;
  write_file(path,
             "[video]\nwindow_scale = 5\npresentation_rate = 0\n[audio]\nbypass_filter = 0\n"
             "[mods.widescreen]\nenabled = 0\naspect = fit\n[mods.diagnostics]\nenabled = 1\n");
  EXPECT_EQ(app_config_reload_preserving_mods(path.c_str()), 1);
  // The second file also asks for presentation_rate 0 and bypass_filter 0, yet 120 and 1 stay:
  // what the reload keeps goes beyond the two mods sections.
  loaded.window_scale = 5;  // everything else is kept
  EXPECT_EQ(memcmp(&g_app_config, &loaded, sizeof loaded), 0);
}

// The file-size limit stops the write: the save reports 0 and the previous
// settings stay whole.
TEST_F(AppConfigFile, ASaveStoppedByAFileSizeLimitKeepsTheOldFile) {
  g_app_config.volume = 55;
  ASSERT_EQ(app_config_save(path.c_str()), 1);
  std::string old_bytes = read_file(path);
  // Done in a child process because an ordinary process cannot raise a hard limit again once
  // lowered. The child returns 0 for a refused save, 1 for a save reported as done, 2 when the
  // limit could not be set.
  int status = run_child([&] {
    // By default this signal ends the process; ignored, the write past the limit fails with an
    // error the save can report.
    signal(SIGXFSZ, SIG_IGN);
    // Works while the settings text is longer than 1024 bytes; a shorter one would be saved whole
    // and the child would return 1.
    struct rlimit limit = {1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    g_app_config.volume = 66;
    return app_config_save(path.c_str()) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), old_bytes);
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"settings.ini"});
}

TEST(AppConfig, VideoDefaultsAndConversions) {
  struct Case {
    const char* text;
    int result, enabled, aspect;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 1, 0, 0},  {"off", 1, 0, 0},  {"fit", 1, 1, 0},
                                         {"adaptive", 1, 1, 0}, {"16:9", 1, 1, 1}, {"21:9", 1, 1, 2},
                                         {"32:9", 1, 1, 3}}) {
    app_config_set_video_default("21:9");  // a known state that each case replaces
    EXPECT_EQ(app_config_set_video_default(c.text), c.result);
    app_config_defaults();
    EXPECT_EQ(g_app_config.mod_widescreen_enabled, c.enabled) << (c.text ? c.text : "null");
    EXPECT_EQ(g_app_config.mod_widescreen_aspect, c.aspect) << (c.text ? c.text : "null");
  }
  app_config_set_video_default("16:9");
  EXPECT_EQ(app_config_set_video_default("4:3"), 0);  // refused, nothing changes
  EXPECT_EQ(app_config_set_video_default("Off"), 0);
  app_config_defaults();
  EXPECT_EQ(g_app_config.mod_widescreen_aspect, 1);
  // No fixture cleans up after this test, so the default it set is cleared here for whatever runs
  // next.
  app_config_set_video_default(nullptr);

  EXPECT_STREQ(app_config_aspect_mode(0), "fit");
  EXPECT_STREQ(app_config_aspect_mode(3), "32:9");
  EXPECT_STREQ(app_config_aspect_mode(4), "fit");
  EXPECT_STREQ(app_config_aspect_mode(-1), "fit");
  EXPECT_EQ(app_config_aspect_index(nullptr), -1);
  EXPECT_EQ(app_config_aspect_index("adaptive"), 0);
  EXPECT_EQ(app_config_aspect_index("16:9"), 1);
  EXPECT_EQ(app_config_aspect_index("16:10"), -1);
  // In index order. Values outside the table fall back to the first entry both ways: index 4 gives
  // rate 0, and rate 60 gives index 0.
  const int rates[] = {0, 120, 144, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(app_config_presentation_rate(i), rates[i]);
    EXPECT_EQ(app_config_presentation_index(rates[i]), i);
  }
  EXPECT_EQ(app_config_presentation_rate(4), 0);
  EXPECT_EQ(app_config_presentation_index(60), 0);
}

TEST(InputMap, ButtonTablesAndDefaults) {
  const char* names[] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
  // The bits do not follow the button order: A is 0x040 while B and C are 0x010 and 0x020. The
  // loop indexes both tables up to INPUT_BUTTONS, so they have to grow with it.
  const uint16_t bits[] = {0x001, 0x002, 0x004, 0x008, 0x040, 0x010, 0x020, 0x080, 0x100, 0x200, 0x400, 0x800};
  for (int i = 0; i < INPUT_BUTTONS; ++i) {
    EXPECT_STREQ(input_button_name(i), names[i]);
    EXPECT_EQ(input_button_bit(i), bits[i]);
  }
  EXPECT_STREQ(input_button_name(12), "?");
  EXPECT_STREQ(input_button_name(-1), "?");
  EXPECT_EQ(input_button_bit(12), 0);
  EXPECT_EQ(input_set_gameplay_blocked(5), 1);
  input_map_init_defaults();  // also lifts the block
  EXPECT_EQ(input_gameplay_blocked(), 0);
  // The rest of the defaults is pinned by the golden settings file.
}

TEST(RomCfg, ReadTrimsTheFirstLine) {
  TempDir dir;
  std::string path = dir.file("rom-kd2.cfg");
  struct Case {
    std::string text;
    int result;
    const char* expected;
  };
  // Blanks inside the path are kept and those around it dropped. A blank first line gives 0 even
  // when a path follows on the second.
  const std::vector<Case> cases = {
      {"  \t/roms/game two.bin \t \r\nsecond line\n", 1, "/roms/game two.bin"},
      {"/roms/a.md", 1, "/roms/a.md"},
      {" \t \r\n/roms/b.md\n", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    write_file(path, c.text);
    char buffer[600];
    memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(rom_cfg_read(path.c_str(), buffer, sizeof buffer), c.result) << c.text;
    EXPECT_STREQ(buffer, c.expected) << c.text;
  }
  write_file(path, "/roms/longname.bin\n");
  // Eight bytes hold seven characters and the terminator; a path cut to fit still counts as read
  // and returns 1.
  char small[8];
  EXPECT_EQ(rom_cfg_read(path.c_str(), small, sizeof small), 1);
  EXPECT_STREQ(small, "/roms/l");  // at most size - 1 characters
  char buffer[16] = "stale";
  EXPECT_EQ(rom_cfg_read(dir.file("absent.cfg").c_str(), buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(rom_cfg_read(path.c_str(), nullptr, 16), 0);
  EXPECT_EQ(rom_cfg_read(path.c_str(), buffer, 0), 0);
}

TEST(RomCfg, WriteStoresOneLineAndReportsFailure) {
  TempDir dir;
  std::string path = dir.file("rom-kd2.cfg");
  rom_cfg_write(path.c_str(), "/roms/game.bin");
  EXPECT_EQ(read_file(path), "/roms/game.bin\n");
  rom_cfg_write(path.c_str(), "");
  rom_cfg_write(path.c_str(), nullptr);
  EXPECT_EQ(read_file(path), "/roms/game.bin\n");
  std::string bad = dir.file("missing/rom-kd2.cfg");
  testing::internal::CaptureStderr();
  rom_cfg_write(bad.c_str(), "/roms/game.bin");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[config] could not write " + bad + "\n");
}
