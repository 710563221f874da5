// Launcher bridge: a scripted launcher in place of the library's window (the
// hand-back per result, the records it was given), the runtime-setting hooks
// over a recording menu and descriptors with and without a wide video table,
// the runner's menu rows, and the menu controls over a scripted menu tick.
// SDL runs on its dummy video driver; the runner's file folder is the
// test's own (GENESIS_USER_DIR).
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/launcher_model.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_loop.h"
#include "runtime/host/host_main_internal.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/host/input_map.h"
#include "runtime/host/launcher_bridge.h"
#include "runtime/host/launcher_bridge_internal.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_present.h"
#include "runtime/state/local_states.h"
#include "runtime/state/local_states_internal.h"
#include "tests/host/host_test_files.h"

// Drives run_ferrox_launcher, the runtime_ui hooks and poll_host_menu_controls, with the launcher
// window and menu functions replaced by definitions in this same program. The replacement window
// copies its arguments into s_seen and then applies s_script; the menu and game hooks append to
// vectors. The Bridge fixture resets most of this shared state before a case and points the bridge
// at its own spec and layout. A case therefore edits spec or s_script first, calls a hook, then
// compares the records.
void test_entry(void) {}

// Separate from the fixture's spec: launcher_bridge_use hands the bridge that one, so a case's
// edits never reach this constant.
const GameSpec g_game_spec = [] {
  GameSpec s = {};
  s.title = "Bridge Cart";
  s.entry = test_entry;
  s.restart_pc = 0x200;  // a loaded state restarts the game there: states at any point
  return s;
}();
const GameLayout g_game_layout = {};

// ---- The scripted launcher ------------------------------------------------------------

namespace {

// Strings are copied because the pointers in the integration record need not outlive the call. The
// mods, snapshot, window and renderer stay raw pointers, so that a case can compare their
// identity.
struct Seen {
  int calls = 0;
  std::string title, region, system, theme, settings_path, binds_path, rom_cache, save_path, boxart, logo, assets;
  std::string filter;
  std::vector<std::string> patterns;
  std::vector<std::string> dumps;  // "name crc accepted"
  uint32_t crc = 0;
  int has_crc = 0, players = 0, widescreen_offered = 0, in_game = 0, title_return = 0;
  const FerroxLauncherCModProvider* mods = nullptr;
  FerroxLauncherCBindingSnapshot snapshot = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  FerroxLauncherCSettings settings = {};
  // The launcher model the records set up.
  std::string model_platform, model_rom;
  int32_t model_players = 0, model_cells = 0, model_pad_mode[2] = {};
};

// The default result 1 makes a launch save the settings but remember no ROM, so a case that only
// looks at s_seen can leave the script alone.
struct Script {
  int result = 1;
  std::string rom;                                // into the out buffer
  void (*change)(FerroxLauncherCSettings*) = nullptr;  // the user's changes
};

Seen s_seen;
Script s_script;
LauncherModel s_model;

// Gives a null pointer a visible spelling, so a case can tell an absent path from an empty one;
// building a std::string from null would be undefined.
std::string text(const char* s) { return s ? s : "<null>"; }

}  // namespace

// Takes the place of the library's window. The incoming settings are copied into s_seen before the
// scripted change runs, so a case sees what the bridge passed in, while the edits travel back to
// the bridge through the settings pointer.
FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* in, const char* assets,
                                                 const char* default_rom, char* out, size_t out_size) {
  Seen& s = s_seen;
  ++s.calls;
  s.title = text(title);
  s.region = text(in->region);
  s.system = text(in->system_name);
  s.theme = text(in->theme);
  s.settings_path = text(in->settings_path);
  s.binds_path = text(in->binds_path);
  s.rom_cache = text(in->rom_cache_path);
  s.save_path = text(in->save_path);
  s.boxart = text(in->boxart_path);
  s.logo = text(in->logo_path);
  s.assets = text(assets);
  s.filter = text(in->rom_filter_text);
  s.patterns.assign(in->rom_patterns, in->rom_patterns + in->rom_pattern_count);
  // A case may launch several times without clearing s_seen, so the old entries must go first or
  // the appended ones would pile up.
  s.dumps.clear();
  for (int32_t i = 0; i < in->known_dump_count; ++i)
    s.dumps.push_back(text(in->known_dumps[i].name) + " " + text(in->known_dumps[i].crc32) + " " +
                      std::to_string(in->known_dumps[i].accepted));
  s.crc = in->expected_crc32;
  s.has_crc = in->has_expected_crc32;
  s.players = in->players;
  s.widescreen_offered = in->widescreen_offered;
  s.in_game = in->in_game;
  s.title_return = in->title_return;
  s.mods = in->mods;
  s.snapshot = in->binding_snapshot;
  s.window = in->sdl_window;
  s.renderer = in->sdl_renderer;
  s.settings = *settings;
  // The same records also go through launcher_model_init, which this program does not replace, so
  // a case can check what the launcher would make of them. It must run before the scripted change,
  // or the model would show the user's edits.
  launcher_model_init(&s_model, settings, in, default_rom);
  s.model_platform = s_model.profile->platform;
  s.model_rom = s_model.rom_path;
  s.model_players = s_model.players;
  s.model_cells = s_model.settings.widescreen_cells;
  s.model_pad_mode[0] = s_model.settings.pad_mode[0];
  s.model_pad_mode[1] = s_model.settings.pad_mode[1];
  if (s_script.change) s_script.change(settings);
  // Cuts a long path to out_size and still terminates it. An empty s_script.rom writes an empty
  // string, which means that no ROM was chosen.
  if (out && out_size) snprintf(out, out_size, "%s", s_script.rom.c_str());
  return FerroxLauncherCResult(s_script.result);
}

// ---- A recording in-game menu ------------------------------------------------------------

// The messages it was asked to show and the actions it was given.
std::vector<std::string> s_menu_messages;
std::vector<int32_t> s_menu_inputs;

FerroxRuntimeUi* ferrox_runtime_ui_create_standard(const FerroxRuntimeUiStandard*) { return new FerroxRuntimeUi(); }
void ferrox_runtime_ui_destroy(FerroxRuntimeUi* menu) { delete menu; }
int ferrox_runtime_ui_is_open(const FerroxRuntimeUi* menu) { return menu && menu->open; }
void ferrox_runtime_ui_open(FerroxRuntimeUi* menu) { menu->open = 1; }
// Closing also forgets a half-made confirmation, so a row pressed once before closing needs two
// presses again after reopening.
void ferrox_runtime_ui_close(FerroxRuntimeUi* menu) {
  if (!menu) return;
  menu->open = 0;
  menu->pending_confirm = nullptr;
}
// Presses and releases are both recorded, but only a press toggles, so one press and release flips
// the menu once.
int ferrox_runtime_ui_handle_input(FerroxRuntimeUi* menu, int32_t action, int32_t pressed, int32_t) {
  s_menu_inputs.push_back(action);
  if (action == FERROX_UI_TOGGLE_MENU && pressed) menu->open = !menu->open;
  return 1;
}
// Confirms in two steps, by the row's address. The first call with a row stores its pointer,
// records the message and returns 0; a second call with the same pointer clears it and returns 1.
// A different row replaces the pending one and has to be confirmed itself. Two rows with equal
// keys but different addresses do not match.
int ferrox_runtime_ui_confirm(FerroxRuntimeUi* menu, const FerroxRuntimeUiItem* item, const char* message) {
  if (menu->pending_confirm == item) {
    menu->pending_confirm = nullptr;
    return 1;
  }
  menu->pending_confirm = item;
  s_menu_messages.push_back(message ? message : "Press again to confirm");
  return 0;
}
void ferrox_runtime_ui_render_argb8888(FerroxRuntimeUi*, uint32_t*, int32_t, int32_t, int32_t) {}

// ---- Test descriptors ---------------------------------------------------------------------

namespace {

std::vector<std::string> s_game_calls;
// What the three game hooks return: 0 for a key the game does not handle, 1 for one it does. SetUp
// puts it back to 0.
int s_game_answer;

// Writes 77 whatever it answers, so a case has to look at the return value before it trusts the
// number.
int game_get(const char* key, int32_t* value) {
  s_game_calls.push_back(std::string("get ") + key);
  *value = 77;
  return s_game_answer;
}
int game_set(const char* key, int32_t value) {
  s_game_calls.push_back(std::string("set ") + key + " " + std::to_string(value));
  return s_game_answer;
}
int game_action(const char* key) {
  s_game_calls.push_back(std::string("action ") + key);
  return s_game_answer;
}
int title_active(void) { return 1; }
const char* refusal(void) { return "no states here"; }
const char* sram_name(void) { return "named.srm"; }

// Kept apart from configure, which does not change it. A case can so make the table's answer
// differ from the last mode asked for, and show which of the two a row reports.
int s_enabled;
int configure(const char* mode) {
  s_game_calls.push_back(std::string("configure ") + mode);
  return 1;
}
int enabled(void) { return s_enabled; }
int width(int, int, int, int) { return 320; }
void set_interpolation(int on) { s_game_calls.push_back("interp " + std::to_string(on)); }
void interp_scanline(const GenesisVdp*, int, uint32_t*, int, int, const GvdpCapturedRow*) {}
int interp_frame(double, uint32_t*, int, int) { return 0; }

// The three interpolation hooks stay null. That is the only difference from kFull, and it is why
// the presentation-rate row is refused with this table.
const GameVideo kWide = [] {
  GameVideo v = {};
  v.configure = configure;
  v.enabled = enabled;
  v.width = width;
  return v;
}();
// Starts as a copy of kWide, so kWide has to be defined above it: initialisers in one file run in
// the order they are written.
const GameVideo kFull = [] {
  GameVideo v = kWide;
  v.set_interpolation = set_interpolation;
  v.interp_scanline = interp_scanline;
  v.interp_frame = interp_frame;
  return v;
}();

const GameRomAlias kAliases[] = {{"Bridge Cart (rev 1)", 0x1234ABCDu, 0}};

FerroxLauncherCModProvider s_wrapped;
const FerroxLauncherCModProvider* s_runner_mods;
// Returns a copy of the runner's provider at another address. The pointer then tells whether the
// game's answer was used, while the copied callbacks still work.
const FerroxLauncherCModProvider* game_mods(const FerroxLauncherCModProvider* runner) {
  s_runner_mods = runner;
  s_wrapped = *runner;
  return &s_wrapped;
}

// Leaves out the video table, aliases, SRAM start, title hook and state refusal. These stay null
// or zero, and a case turns on just the feature it is about.
GameSpec base_spec(void) {
  GameSpec s = {};
  s.title = "Bridge Cart";
  s.rom_crc32 = 0x00ABCDEFu;
  s.players = 2;
  s.game_runtime_get = game_get;
  s.game_runtime_set = game_set;
  s.game_ui_action = game_action;
  s.entry = test_entry;
  return s;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    app_config_set_video_default(nullptr);
    app_config_defaults();
    input_map_init_defaults();
    s_seen = Seen{};
    s_script = Script{};
    s_game_calls.clear();
    s_game_answer = 0;
    s_enabled = 0;
    // Slots are numbered from 1 to 9, so 1 is the lowest valid start;
    // SetRefusesOutOfRangeAndMissingFeatures shows 0 and 10 refused.
    s_quickstate_slot = 1;
    s_session_action = SESSION_NONE;
    s_open_full_settings = 0;
    s_ws_user_on = 0;
    s_ws_user_cells = 8;
    spec = base_spec();
    // The bridge is given the addresses of these members, which is why a case may edit spec or
    // layout later without calling this again. TearDown has to take them back before the fixture
    // is destroyed.
    launcher_bridge_use(&spec, &layout);
    menu = new FerroxRuntimeUi();
    s_menu_messages.clear();
    s_menu_inputs.clear();
    ctx = RuntimeUiContext{};
    ctx.menu = menu;
    // This is a copy, so a later change to ctx does not show in s_runtime_ui. A case that needs a
    // field in the global must set it there too, as WindowHooks does with the renderer before
    // launching.
    s_runtime_ui = ctx;
  }
  // The globals that point at spec, layout and menu are cleared before the menu is deleted, so
  // none of them is left dangling for the next case.
  void TearDown() override {
    launcher_bridge_use(nullptr, nullptr);
    s_runtime_ui = RuntimeUiContext{};
    delete menu;
  }
  // The launcher at start-up (mode 0) or inside the game (2).
  int launch(int mode = 0, const char* default_rom = "/roms/old.bin") {
    // Starts at the default path; after a launch it either still points there or has been moved to
    // out. Comparing its text therefore shows whether the chosen ROM was taken over.
    slot = default_rom;
    out[0] = 0;
    return run_ferrox_launcher("Bridge Cart", default_rom, out, sizeof out, &slot, settings.c_str(),
                               rom_cfg.c_str(), mode);
  }
  FerroxRuntimeUiItem row(const char* key) {
    FerroxRuntimeUiItem r = {};
    r.key = key;
    return r;
  }
  int set(const char* key, int32_t v) {
    FerroxRuntimeUiItem r = row(key);
    return runtime_ui_set(&ctx, &r, v);
  }
  int32_t get(const char* key) {
    FerroxRuntimeUiItem r = row(key);
    // A value no checked row returns, so a hook that answers 1 without writing shows up as -99.
    int32_t v = -99;
    EXPECT_EQ(runtime_ui_get(&ctx, &r, &v), 1) << key;
    return v;
  }
  // The same row object each time, as the menu passes its own rows.
  int action(const FerroxRuntimeUiItem& r) { return runtime_ui_action(&ctx, &r); }

  GameSpec spec;
  GameLayout layout = {};
  FerroxRuntimeUi* menu;
  RuntimeUiContext ctx;
  // Has to stay above settings and rom_cfg: members are initialised in declaration order, and both
  // of those call dir.file().
  TempDir dir;
  std::string settings = dir.file("settings.ini");
  std::string rom_cfg = dir.file("rom-bridge.cfg");
  // A member rather than a local of launch(), because slot may still point into it after launch()
  // returns.
  char out[600];
  const char* slot;
};

// Mixes values to be kept with values to be corrected. WindowScale 5 and Deadzone 40 come back
// unchanged, while RewindEnabled 7 is stored as 1.
void bigger_window(FerroxLauncherCSettings* s) {
  s->WindowScale = 5;
  s->SourceP1[0] = 2;
  s->SourceP1[1] = 9;      // not a source: none
  s->SourceP1[2] = 2;      // beyond the player count: not copied
  s->pad_mode[0] = 1;
  s->Deadzone[0] = 40;
  s->RewindEnabled = 7;
}

}  // namespace

// ---- Running the launcher and handing back ---------------------------------------------------

TEST_F(Bridge, HandBackFollowsTheResult) {
  // Results 0, 1 and 5 save the settings, while 2, 3 and 4 must leave the file and the
  // configuration alone. A ROM is remembered just for result 0 with a path: 0 with an empty path
  // saves only, and 2 with a path does neither.
  const struct {
    int result;
    const char* rom;
    bool saved;
    bool remembered;
  } cases[] = {
      {0, "/roms/new.md", true, true}, {0, "", true, false},  {1, "", true, false},  {5, "", true, false},
      {2, "/roms/x.bin", false, false}, {3, "", false, false}, {4, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    app_config_defaults();
    input_map_init_defaults();
    // The comment line gives the byte comparison something that a rewrite from the parsed values
    // alone would not reproduce.
    const std::string before = "[video]\nwindow_scale = 2\n# the user's own line\n";
    write_file(settings, before);
    // The first row writes this file, so it is removed on each pass; otherwise file_exists would
    // report an earlier row's result.
    std::remove(rom_cfg.c_str());
    ASSERT_EQ(app_config_load(settings.c_str()), 1);
    // The script edits the third player's source although spec has two players. The device is
    // noted here to show that the hand-back stops at the player count.
    const int32_t device2 = g_input_map[2].device;
    s_script = Script{c.result, c.rom, bigger_window};
    EXPECT_EQ(launch(), c.result);
    EXPECT_EQ(s_seen.calls, 1);
    // Set back by hand because SetUp runs once for the whole case, not once per row.
    s_seen.calls = 0;
    EXPECT_STREQ(slot, c.remembered ? out : "/roms/old.bin");
    if (!c.saved) {
      EXPECT_EQ(read_file(settings), before) << "left byte for byte";
      EXPECT_EQ(g_app_config.window_scale, 2);
      EXPECT_FALSE(file_exists(rom_cfg));
      continue;
    }
    EXPECT_EQ(g_app_config.window_scale, 5);
    EXPECT_EQ(g_app_config.rewind_enabled, 1);
    EXPECT_EQ(g_input_map[0].device, 2);
    EXPECT_EQ(g_input_map[0].pad_type, 1);
    EXPECT_EQ(g_input_map[0].deadzone, 40);
    EXPECT_EQ(g_input_map[1].device, 0);
    EXPECT_EQ(g_input_map[2].device, device2);
    // Restoring the defaults first makes the reload prove that the 5 came from the file and was
    // not just left in memory.
    app_config_defaults();
    ASSERT_EQ(app_config_load(settings.c_str()), 1);
    EXPECT_EQ(g_app_config.window_scale, 5) << "saved";
    EXPECT_EQ(file_exists(rom_cfg), c.remembered);
    if (c.remembered) {
      EXPECT_EQ(read_file(rom_cfg), std::string(c.rom) + "\n");
    }
  }
}

TEST_F(Bridge, SettingsRecordFromTheConfiguration) {
  // Covers 0 to 3 and two values beyond the launcher's own sources. Those fold by parity: 5 is
  // expected as 1 and 6 as 2.
  const int32_t devices[6] = {0, 1, 2, 3, 5, 6};
  for (int p = 0; p < 6; ++p) {
    g_input_map[p].device = devices[p];
    g_input_map[p].deadzone = 10 + p;
    g_input_map[p].pad_type = p == 1;
  }
  g_app_config.window_scale = 3;
  g_app_config.frequency = 48000;
  g_app_config.rewind_depth = 321;
  launch();
  const FerroxLauncherCSettings& s = s_seen.settings;
  EXPECT_EQ(s.OutputMethod, 2);
  EXPECT_EQ(s.EnableAudio, 1);
  EXPECT_EQ(s.WindowScale, 3);
  EXPECT_EQ(s.AudioFreq, 48000);
  EXPECT_EQ(s.RewindDepth, 321);
  const int32_t sources[6] = {0, 1, 2, 3, 1, 2};  // odd: keyboard, even: controller, 0 and 3 kept
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(s.SourceP1[p], sources[p]) << p;
    EXPECT_EQ(s.Deadzone[p], 10 + p);
    EXPECT_EQ(s.pad_mode[p], p == 1 ? 1 : 0);
  }
  EXPECT_EQ(s.SourceP1[6], 0) << "players 7 and 8 stay clear";
}

TEST_F(Bridge, IntegrationRecord) {
  launch();
  EXPECT_EQ(s_seen.title, "Bridge Cart");
  EXPECT_EQ(s_seen.region, "NTSC-U (USA)");
  EXPECT_EQ(s_seen.crc, 0x00ABCDEFu);
  EXPECT_EQ(s_seen.has_crc, 1);
  EXPECT_EQ(s_seen.system, "SEGA GENESIS");
  EXPECT_EQ(s_seen.theme, "vask");
  EXPECT_EQ(s_seen.in_game, 0);
  EXPECT_EQ(s_seen.renderer, nullptr);
  EXPECT_TRUE(s_seen.dumps.empty());
  EXPECT_EQ(s_seen.settings_path, settings);
  EXPECT_EQ(s_seen.binds_path, settings);
  EXPECT_EQ(s_seen.rom_cache, rom_cfg);
  EXPECT_EQ(s_seen.patterns, (std::vector<std::string>{"*.bin", "*.md", "*.gen", "*.smd", "*.68k"}));
  EXPECT_EQ(s_seen.filter, "Sega Genesis ROM (.bin/.md/.gen/.smd/.68k)");
  EXPECT_EQ(s_seen.boxart, "<null>");
  EXPECT_EQ(s_seen.save_path, "<null>") << "no SRAM";
  // The folder in front depends on where the program runs, so only the last seven characters are
  // compared. A shorter path would wrap the start position and make substr throw, which also fails
  // the case.
  EXPECT_EQ(s_seen.assets.substr(s_seen.assets.size() - 7), "/assets");
  const std::string logo = "assets/img/vask-logo-1plus2-v1.png";
  EXPECT_EQ(s_seen.logo.substr(s_seen.logo.size() - logo.size()), logo);
  EXPECT_EQ(s_seen.widescreen_offered, 0);
  ASSERT_NE(s_seen.mods, nullptr);
  EXPECT_EQ(s_seen.mods->package_count(s_seen.mods->user), 2) << "the runner's own packages";

  // The aliases, the mods through the game, the columns offer, box art.
  spec.rom_aliases = kAliases;
  // The spec's own title and CRC make up the first dump entry and the aliases follow, so one alias
  // gives the two entries expected below. Without aliases the list was empty, even with a CRC.
  spec.rom_alias_count = 1;
  spec.game_mods = game_mods;
  spec.boxart = "box.png";
  spec.region = "NTSC-J";
  // Turns on the columns offer while spec.video is still null. The launch after the video table is
  // added keeps this at 1 and still expects no offer.
  layout.ws_enable = 1;
  launch();
  EXPECT_EQ(s_seen.dumps, (std::vector<std::string>{"Bridge Cart 00ABCDEF 1", "Bridge Cart (rev 1) 1234ABCD 1"}));
  EXPECT_EQ(s_seen.mods, &s_wrapped);
  EXPECT_EQ(s_runner_mods->package_count(s_runner_mods->user), 2);
  EXPECT_EQ(s_seen.widescreen_offered, 1);
  EXPECT_EQ(s_seen.boxart, "assets/img/box.png");
  EXPECT_EQ(s_seen.region, "NTSC-J");
  spec.video = &kWide;
  launch();
  EXPECT_EQ(s_seen.widescreen_offered, 0) << "a game with a video table draws its own";

  // Players clamped; the theme and the title offer inside the game.
  const struct {
    int32_t players, seen;
  } players[] = {{0, 2}, {1, 1}, {6, 6}, {9, 6}};
  // A count of 0 falls back to 2 and 9 is capped at 6, while 1 and 6 pass unchanged.
  for (const auto& c : players) {
    spec.players = c.players;
    launch();
    EXPECT_EQ(s_seen.players, c.seen) << c.players;
  }
  spec.title_active = title_active;
  // Mode 2 alone changes the theme and sets in_game. The title offer also needs the title_active
  // hook, which the last launch shows by taking the hook away.
  launch(2);
  EXPECT_EQ(s_seen.theme, "vask-ember");
  EXPECT_EQ(s_seen.in_game, 1);
  EXPECT_EQ(s_seen.title_return, 1);
  spec.title_active = nullptr;
  launch(2);
  EXPECT_EQ(s_seen.title_return, 0);
}

TEST_F(Bridge, RecordsSetUpTheGenesisModel) {
  const std::string rom = dir.file("game.md");
  write_file(rom, "cartridge");
  // The remembered path names a file that exists, while the default passed to launch() below was
  // never written. The model is expected to end up with the remembered one.
  write_file(rom_cfg, rom + "\n");
  g_input_map[0].pad_type = 0;
  g_input_map[1].pad_type = 1;
  launch(0, dir.file("gone.md").c_str());
  EXPECT_EQ(s_seen.model_platform, "genesis");
  EXPECT_EQ(s_seen.model_players, 2);
  EXPECT_EQ(s_seen.model_pad_mode[0], 0);
  EXPECT_EQ(s_seen.model_pad_mode[1], 1);
  EXPECT_EQ(s_seen.model_rom, rom) << "the remembered ROM";
  // Only the range is checked, since the records do not fix one particular cell count.
  EXPECT_GE(s_seen.model_cells, 1);
  EXPECT_LE(s_seen.model_cells, 16);
}

TEST_F(Bridge, SramPathBesideTheSettings) {
  // A non-zero SRAM start is what brings a save path; IntegrationRecord leaves it at 0 and expects
  // none.
  spec.sram_start = 0x200001;
  const struct {
    const char* rom;
    const char* expect;  // under the settings folder; null: none
  } cases[] = {
      {"/roms/Game.v1.bin", "Game.v1.srm"},
      {"C:\\roms\\win.gen", "win.srm"},
      {"/roms/plain", "plain.srm"},
      {"", nullptr},
  };
  // Only the last extension is replaced, so Game.v1.bin gives Game.v1.srm. A backslash also ends a
  // folder, a name without an extension gets .srm added, and an empty path gives no save path at
  // all.
  for (const auto& c : cases) {
    launch(0, c.rom);
    EXPECT_EQ(s_seen.save_path, c.expect ? dir.file(c.expect) : "<null>") << c.rom;
  }
  // The same start address with this hook set expects no path, so the hook outranks the name
  // derived from the ROM.
  spec.sram_name = sram_name;
  launch(0, "/roms/Game.bin");
  EXPECT_EQ(s_seen.save_path, "<null>") << "the game names its own";
}

TEST_F(Bridge, KnownDumpTableThatCannotBeMadeFailsToStart) {
  spec.rom_aliases = kAliases;
  // Asks for 2^40 entries, a terabyte even at one byte each, so the allocation fails. It has to
  // fail before the aliases are copied, because kAliases really holds a single entry.
  spec.rom_alias_count = uint64_t(1) << 40;
  write_file(settings, "[video]\nwindow_scale = 2\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(launch(), FERROX_LAUNCHER_FAILED);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[launcher] could not allocate the known-dump table\n"), std::string::npos) << err;
  // The failure comes before the window is shown, so there are no settings to hand back and the
  // file keeps its text.
  EXPECT_EQ(s_seen.calls, 0);
  EXPECT_EQ(read_file(settings), "[video]\nwindow_scale = 2\n");
}

TEST_F(Bridge, BindingSnapshot) {
  // Player 5 and button 11 are the last valid indices. The calls below step just past them, with
  // player 6 and button 12, and expect a refusal.
  g_input_map[5].keys[11] = SDL_SCANCODE_Q;
  g_input_map[5].pads[11] = PadBinding{2, 4, -1};
  launch();
  ASSERT_EQ(s_seen.snapshot, runtime_binding_snapshot);
  int32_t code = 0, kind = 0, index = 0, sign = 0;
  EXPECT_EQ(runtime_binding_snapshot(5, 11, &code, &kind, &index, &sign), 1);
  EXPECT_EQ(code, SDL_SCANCODE_Q);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(sign, -1);
  // A marker for the refused calls. One null output is enough to refuse the whole call, and the
  // outputs that were given must stay untouched as well.
  code = 123;
  EXPECT_EQ(runtime_binding_snapshot(6, 0, &code, &kind, &index, &sign), 0);
  EXPECT_EQ(runtime_binding_snapshot(0, 12, &code, &kind, &index, &sign), 0);
  EXPECT_EQ(runtime_binding_snapshot(-1, 0, &code, &kind, &index, &sign), 0);
  EXPECT_EQ(runtime_binding_snapshot(0, 0, &code, &kind, nullptr, &sign), 0);
  EXPECT_EQ(code, 123) << "nothing written";
}

// ---- The runtime-setting hooks ----------------------------------------------------------------

TEST_F(Bridge, SetRefusesOutOfRangeAndMissingFeatures) {
  // The rows run in order over one configuration, so each setting ends at its last accepted value:
  // resolution 3, slot 9, aspect 2 and rate 2. The checks after the loop read those.
  const struct {
    const GameVideo* video;
    const char* key;
    int32_t v;
    int ok;
  } cases[] = {
      {nullptr, "video.internal_resolution", 7, 0},   {nullptr, "video.internal_resolution", -1, 0},
      {nullptr, "video.internal_resolution", 3, 1},   {nullptr, "states.slot", 0, 0},
      {nullptr, "states.slot", 10, 0},                {nullptr, "states.slot", 9, 1},
      {nullptr, "mods.widescreen.enabled", 1, 0},     {&kWide, "mods.widescreen.enabled", 1, 1},
      {&kWide, "mods.widescreen.aspect", 4, 0},       {&kWide, "mods.widescreen.aspect", 2, 1},
      {&kWide, "mods.widescreen.other", 1, 0},        {&kWide, "video.presentation_rate", 1, 0},
      {&kFull, "video.presentation_rate", 4, 0},      {&kFull, "video.presentation_rate", 2, 1},
  };
  for (const auto& c : cases) {
    spec.video = c.video;
    const AppConfig before = g_app_config;
    const int32_t slot_before = s_quickstate_slot;
    EXPECT_EQ(set(c.key, c.v), c.ok) << c.key << " " << c.v;
    if (!c.ok) {
      // The whole record is compared, not just the field behind the key, so a refused set that
      // disturbs some other setting is caught too.
      EXPECT_EQ(memcmp(&before, &g_app_config, sizeof before), 0) << c.key;
      EXPECT_EQ(s_quickstate_slot, slot_before);
    }
  }
  // The row's value is a position, not the scale itself: setting 3 stored a scale of 8, and get
  // turns 8 back into 3. The presentation rate works alike, with 2 stored as 144.
  EXPECT_EQ(g_app_config.internal_scale, 8);
  EXPECT_EQ(get("video.internal_resolution"), 3);
  EXPECT_EQ(get("states.slot"), 9);
  EXPECT_EQ(g_app_config.mod_widescreen_enabled, 1);
  EXPECT_EQ(get("mods.widescreen.aspect"), 2);
  EXPECT_EQ(g_app_config.presentation_rate, 144);
  EXPECT_EQ(get("video.presentation_rate"), 2);
  // Only accepted sets reach the game's table: enabling sends fit, aspect 2 sends 21:9 and rate 2
  // sends interp 1. The refused rows leave no entry.
  EXPECT_EQ(s_game_calls, (std::vector<std::string>{"configure fit", "configure 21:9", "interp 1"}));
  g_app_config.internal_scale = 3;
  EXPECT_EQ(get("video.internal_resolution"), 0) << "not one of the scales";
}

TEST_F(Bridge, WideModAppliesAndSwitchesTheColumnsOff) {
  spec.video = &kWide;
  // Starts with the columns on, so that enabling the wide mod can be seen to switch them off.
  s_ws_user_on = 1;
  EXPECT_EQ(get("mods.widescreen.enabled"), 0);
  ASSERT_EQ(set("mods.widescreen.enabled", 1), 1);
  EXPECT_EQ(s_ws_user_on, 0);
  // Set by hand because the recording configure only notes the mode. Until this line get answers
  // 0, although the mod has just been enabled.
  s_enabled = 1;
  EXPECT_EQ(get("mods.widescreen.enabled"), 1) << "the table's answer";
  EXPECT_EQ(set("display.view_mode", 1), 1);
  EXPECT_EQ(s_ws_user_on, 1);
  EXPECT_EQ(s_ws_user_cells, 8);
  EXPECT_EQ(get("display.view_mode"), 1);
  set("display.view_mode", 2);
  set("display.view_mode", 0);
  // Mode 0 turns both off. In order, the four recorded modes come from enabling the mod (fit),
  // view mode 1 (off), view mode 2 (fit) and view mode 0 (off), so mode 1 uses the columns and
  // mode 2 the mod.
  EXPECT_EQ(s_ws_user_on, 0);
  EXPECT_EQ(s_game_calls,
            (std::vector<std::string>{"configure fit", "configure off", "configure fit", "configure off"}));
}

TEST_F(Bridge, WindowHooks) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("bridge", 0, 0, 640, 448, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  // The software renderer needs no graphics hardware, which suits the dummy driver.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 224);
  ctx.window = window;
  ctx.renderer = renderer;
  ctx.texture = &texture;
  int w = 0, h = 0;

  const struct {
    int32_t v, stored, w, h;
  } scales[] = {{3, 3, 960, 672}, {0, 1, 320, 224},
                // 2560 x 1792 shrunk to the dummy display's 1024 x 768, its shape kept
                {99, 8, 1024, 716}, {2, 2, 640, 448}};
  // A scale multiplies 320 x 224, so 3 gives 960 x 672; 0 is raised to 1 and 99 is cut to 8. At 8
  // the width needs the stronger shrink, 1024 / 2560 = 0.4, and 1792 x 0.4 = 716.8 is cut to 716.
  // The stored scale stays 8 even though the window is smaller.
  for (const auto& c : scales) {
    EXPECT_EQ(set("display.window_scale", c.v), 1);
    EXPECT_EQ(g_app_config.window_scale, c.stored) << c.v;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, c.w) << c.v;
    EXPECT_EQ(h, c.h) << c.v;
    EXPECT_EQ(s_window_resize_request[0], c.w) << c.v;
    EXPECT_EQ(s_window_resize_request[1], c.h) << c.v;
  }
  // A 4:3 descriptor: the window start-up opens at that scale, which its
  // picture fills at a whole scale (in 320 x 224 the 4:3 picture would be
  // squeezed to 299 columns, dropping some of every font's).
  spec.aspect_w = 4;
  // At 4:3 the width stays 320 per step and the height follows: 320 x 3 / 4 = 240, so scale 2
  // opens 640 x 480.
  spec.aspect_h = 3;
  const struct {
    int32_t v, w, h;
  } four_three[] = {{1, 320, 240}, {2, 640, 480}};
  for (const auto& c : four_three) {
    EXPECT_EQ(set("display.window_scale", c.v), 1);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, c.w) << "4:3 at " << c.v;
    EXPECT_EQ(h, c.h) << "4:3 at " << c.v;
  }
  // Back to the plain shape, because the launcher check further down expects 320 x 224 at scale 1.
  spec.aspect_w = spec.aspect_h = 0;
  EXPECT_EQ(set("display.fullscreen", 1), 1);
  // The desktop flag contains the plain fullscreen bit plus one more, so comparing against the
  // whole mask is what tells the two kinds apart.
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, unsigned(SDL_WINDOW_FULLSCREEN_DESKTOP));
  // A desktop-fullscreen window reports the same size resized or not: the
  // hook's own request tells.
  s_window_resize_request[0] = s_window_resize_request[1] = 0;
  EXPECT_EQ(set("display.window_scale", 3), 1);
  // The set succeeds and the choice is stored even though the window is left alone.
  EXPECT_EQ(g_app_config.window_scale, 3);
  EXPECT_EQ(s_window_resize_request[0], 0) << "no resize in fullscreen";
  EXPECT_EQ(s_window_resize_request[1], 0);
  EXPECT_EQ(get("display.fullscreen"), 1);
  // The row says what the window is, whoever changed it (a hotkey).
  SDL_SetWindowFullscreen(window, 0);
  // The configuration still says 1 after the window left fullscreen behind its back, so the 0 read
  // next can only come from the window's own flags.
  EXPECT_EQ(g_app_config.fullscreen, 1);
  EXPECT_EQ(get("display.fullscreen"), 0);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(get("display.fullscreen"), 2);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(get("display.fullscreen"), 1);
  EXPECT_EQ(set("display.fullscreen", 0), 1);
  // Testing the plain fullscreen bit is enough here, since both kinds of fullscreen carry it.
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(set("display.window_scale", 2), 1);
  EXPECT_EQ(s_window_resize_request[0], 640) << "in a window again, resized";

  s_frame_texture_filtered = 0;
  EXPECT_EQ(set("graphics.linear_filter", 1), 1);
  // Starts at the opposite mode, so the check passes only if SDL reports that the existing texture
  // was changed.
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(texture, &mode);
  EXPECT_EQ(mode, SDL_ScaleModeLinear);
  EXPECT_EQ(s_frame_texture_filtered, 1);
  EXPECT_EQ(get("graphics.linear_filter"), 1);

  // Inside the game the launcher draws in this window with this renderer.
  s_runtime_ui.renderer = renderer;
  launch(2);
  EXPECT_EQ(s_seen.renderer, renderer);
  EXPECT_EQ(s_seen.window, window);

  // A scale chosen in the launcher over the game resizes a window as the
  // row does; a fullscreen one keeps its size.
  s_script = Script{0, "", [](FerroxLauncherCSettings* s) { s->WindowScale = 1; }};
  EXPECT_EQ(launch(2), 0);
  EXPECT_EQ(g_app_config.window_scale, 1);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 224);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  s_window_resize_request[0] = s_window_resize_request[1] = 0;
  // Result 0 with an empty path saves the settings without choosing a ROM. The lambda captures
  // nothing, which lets it convert to the plain function pointer that Script holds.
  s_script = Script{0, "", [](FerroxLauncherCSettings* s) { s->WindowScale = 3; }};
  EXPECT_EQ(launch(2), 0);
  EXPECT_EQ(g_app_config.window_scale, 3);
  EXPECT_EQ(s_window_resize_request[0], 0) << "no resize in fullscreen";
  s_script = Script{};

  // The order matters: destroying a renderer also frees its textures, so the texture has to go
  // first, and the window that the renderer draws in goes last.
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(Bridge, OtherKeysGoToTheGame) {
  EXPECT_EQ(set("audio.volume", 55), 1);
  EXPECT_EQ(get("audio.volume"), 55);
  // The filter is an on/off setting, so 4 is accepted and read back as 1.
  EXPECT_EQ(set("audio.bypass_filter", 4), 1);
  EXPECT_EQ(get("audio.bypass_filter"), 1);
  FerroxRuntimeUiItem r = row("vask.language");
  int32_t v = 0;
  // A key the runner does not know takes the game's answer as its result: first 0, then 1 once
  // s_game_answer changes. The audio keys above never appear in s_game_calls.
  EXPECT_EQ(runtime_ui_get(&ctx, &r, &v), 0);
  EXPECT_EQ(runtime_ui_set(&ctx, &r, 3), 0);
  s_game_answer = 1;
  EXPECT_EQ(runtime_ui_get(&ctx, &r, &v), 1);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(runtime_ui_set(&ctx, &r, 3), 1);
  EXPECT_EQ(s_game_calls,
            (std::vector<std::string>{"get vask.language", "set vask.language 3", "get vask.language",
                                      "set vask.language 3"}));
  // Without a get hook an unknown key is simply unanswered, and a null row is refused as well.
  spec.game_runtime_get = nullptr;
  EXPECT_EQ(runtime_ui_get(&ctx, &r, &v), 0);
  EXPECT_EQ(runtime_ui_get(&ctx, nullptr, &v), 0);
}

TEST_F(Bridge, ConfirmedSessionActions) {
  const struct {
    const char* key;
    bool title;
    const char* message;
    int32_t action;  // -1: not the runner's (to the game)
  } cases[] = {
      {"vask.quit_game", false, "Press again to quit", SESSION_QUIT},
      {"system.quit", false, "Press again to quit", SESSION_QUIT_TO_DESKTOP},
      {"vask.return_to_title", true, "Press again to return to title", SESSION_COLD_RESET},
      {"vask.return_to_title", false, nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    spec.title_active = c.title ? title_active : nullptr;
    s_session_action = SESSION_NONE;
    s_menu_messages.clear();
    menu->open = 1;
    s_game_calls.clear();
    // One row object serves both presses, because the pending confirmation is matched by address;
    // a new row for the second press might only ask again.
    const FerroxRuntimeUiItem r = row(c.key);
    EXPECT_EQ(action(r), 0);
    EXPECT_EQ(s_session_action, SESSION_NONE);
    // Without title_active the return-to-title key is not the runner's. It goes to the game at the
    // first press, with no message, and the 0 returned above is the game's answer.
    if (c.action < 0) {
      EXPECT_TRUE(s_menu_messages.empty());
      EXPECT_EQ(s_game_calls, (std::vector<std::string>{std::string("action ") + c.key}));
      continue;
    }
    EXPECT_EQ(s_menu_messages, (std::vector<std::string>{c.message}));
    // The first press leaves the menu open so that the second can follow; only the confirmed press
    // sets the session action and closes it.
    EXPECT_EQ(menu->open, 1);
    EXPECT_EQ(action(r), 1);
    EXPECT_EQ(s_session_action, c.action);
    EXPECT_EQ(menu->open, 0);
  }
  menu->open = 1;
  // This row and the resume row act on the first press, so a temporary row will do.
  EXPECT_EQ(action(row("host.settings")), 1);
  EXPECT_EQ(s_open_full_settings, 1);
  EXPECT_EQ(menu->open, 0);
  menu->open = 1;
  EXPECT_EQ(action(row("system.resume")), 1);
  EXPECT_EQ(menu->open, 0);
  menu->open = 1;
  s_game_answer = 1;
  EXPECT_EQ(action(row("vask.extras")), 1);
  EXPECT_EQ(menu->open, 0) << "a handled game action closes the menu";
}

TEST_F(Bridge, StateRowsAndActions) {
  // The runner's rows: all eight with the full table; a refusing game has no
  // state rows, and its "states.save" reaches its own action hook.
  FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
  size_t count = 0;
  const auto keys = [&] {
    std::vector<std::string> k;
    for (size_t i = 0; i < count; ++i) k.push_back(rows[i].key);
    return k;
  };
  GameSpec full = base_spec();
  full.video = &kFull;
  // The second argument says whether state rows are wanted. It is 1 here and, further down, comes
  // from whether the spec gives a reason to refuse states.
  ASSERT_EQ(host_catalogue_build(&full, 1, rows, &count), 1);
  EXPECT_EQ(keys(), (std::vector<std::string>{"mods.widescreen.enabled", "mods.widescreen.aspect",
                                              "video.presentation_rate", "audio.bypass_filter",
                                              "video.internal_resolution", "states.slot", "states.save",
                                              "states.load"}));
  spec.snapshot_reason = refusal;
  ASSERT_EQ(host_catalogue_build(&spec, spec.snapshot_reason() == nullptr, rows, &count), 1);
  // Two things shorten the list: the refusal drops the three state rows, and the missing video
  // table drops the two widescreen rows and the presentation rate.
  EXPECT_EQ(keys(), (std::vector<std::string>{"audio.bypass_filter", "video.internal_resolution"}));
  const FerroxRuntimeUiItem save = row("states.save");
  EXPECT_EQ(action(save), 0);
  EXPECT_EQ(s_game_calls, (std::vector<std::string>{"action states.save"}));

  // The runner's own states, in the slot's file, with the slot's thumbnail
  // (the live picture's) bound to it as a save by key writes it.
  spec.snapshot_reason = nullptr;
  // States go beside the program, the same folder that the file check below looks in.
  genesis_local_states_configure(exe_relative(""), 0, 4, 1);
  // One flat colour, so any thumbnail pixel must have it, however the picture is scaled down.
  std::vector<uint32_t> picture(320 * 224, 0xFF3366CCu);
  genesis_local_states_note_frame(picture.data(), 320, 320, 224);
  ASSERT_EQ(set("states.slot", 3), 1);
  // Capturing spans the save, the good load and the failed one, so the text read at the end can be
  // searched for slot 4's file name.
  testing::internal::CaptureStderr();
  menu->open = 1;
  EXPECT_EQ(action(save), 1);
  EXPECT_EQ(menu->open, 0);
  const std::string file = exe_relative("native_save_3.bin");
  EXPECT_TRUE(file_exists(file)) << file;
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  // Slots count from 1 in the menu and from 0 in this array, so slot 3 is entry 2.
  EXPECT_TRUE(g_local_states.slots[2].exists);
  EXPECT_TRUE(g_local_states.slots[2].thumb_valid) << "the menu's save writes the slot's thumbnail";
  // Row 45, column 64 of the thumbnail, with SLOT_THUMB_W pixels to a row.
  EXPECT_EQ(g_local_states.slots[2].thumb[45 * SLOT_THUMB_W + 64], 0xFF3366CCu);
  // The state menu was opened just to look at the slot's record, so it is cancelled before loading
  // through the row.
  genesis_local_states_cancel();
  menu->open = 1;
  EXPECT_EQ(action(row("states.load")), 1);
  EXPECT_EQ(menu->open, 0);
  set("states.slot", 4);
  menu->open = 1;
  // A load that fails returns 0 and leaves the menu open, so the player can pick another slot.
  EXPECT_EQ(action(row("states.load")), 0) << "an empty slot";
  EXPECT_EQ(menu->open, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("native_save_4.bin"), std::string::npos) << err;
}

TEST_F(Bridge, SaveWritesTheRunnersSettingsFile) {
  g_app_config.volume = 12;
  ASSERT_EQ(runtime_ui_save(&ctx, nullptr, 0), 1);
  // Wipes the 12 from memory, so the volume checked below has to come from the file beside the
  // program, not from the fixture's own settings file.
  app_config_defaults();
  ASSERT_EQ(app_config_load(exe_relative("settings.ini")), 1);
  EXPECT_EQ(g_app_config.volume, 12);
}

// A ROM chosen in the launcher inside the game is the next start's: the
// remembered-ROM file takes it; the running game's own path is not written.
TEST_F(Bridge, InGameChoiceIsRememberedForTheNextStart) {
  const struct {
    const char* chosen;
    bool remembered;
  } cases[] = {{"/roms/copy.bin", true}, {"/roms/old.bin", false}, {"", false}};
  // A new path is remembered, but the path of the game already running is not, and neither is an
  // empty one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    std::remove(rom_cfg.c_str());
    s_script = Script{0, c.chosen, nullptr};
    out[0] = 0;
    // A null slot is passed because there is no path to move inside the game; the call has to cope
    // with that and still return 0.
    EXPECT_EQ(run_ferrox_launcher("Bridge Cart", "/roms/old.bin", out, sizeof out, nullptr, settings.c_str(),
                                  rom_cfg.c_str(), 2),
              0);
    EXPECT_EQ(file_exists(rom_cfg), c.remembered);
    if (c.remembered) {
      EXPECT_EQ(read_file(rom_cfg), std::string(c.chosen) + "\n");
    }
  }
}

// Writes that do not reach the disk are kept: the menu gets the reason, a
// write without a menu (the launcher's pages, a hotkey) waits to be told in
// the game window, one notice at a time, and the end of the run writes them
// once the name is free.
TEST_F(Bridge, FailedWritesAreToldAndWrittenAtTheEnd) {
  // Failed writes and the notice on screen are kept process-wide and SetUp does not clear them, so
  // this case resets them here and again at its end.
  runtime_settings_reset();
  runner_notice_show("", 0);
  const std::string runner_settings = exe_relative("settings.ini");
  std::remove(runner_settings.c_str());
  // A directory under the file's name makes the write fail for every user, whereas taking away
  // permissions would not stop root. The name has to be free first, hence the remove above.
  ASSERT_EQ(mkdir(runner_settings.c_str(), 0755), 0);
  g_app_config.volume = 33;
  char reason[48] = "";
  testing::internal::CaptureStderr();
  // With a reason buffer the failure is handed to the caller, so no notice is queued. The second
  // save below passes null and gets one.
  EXPECT_EQ(runtime_ui_save(&ctx, reason, sizeof reason), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[NOTE] Could not save runtime settings.ini\n");
  EXPECT_STREQ(reason, "Is a directory");
  const uint64_t now = SDL_GetTicks64();
  runtime_settings_notice(now);
  EXPECT_EQ(runner_notice_text(now), nullptr) << "the menu says it";
  testing::internal::CaptureStderr();
  EXPECT_EQ(runtime_ui_save(&ctx, nullptr, 0), 0);
  testing::internal::GetCapturedStderr();
  runtime_settings_notice(SDL_GetTicks64());
  ASSERT_NE(runner_notice_text(SDL_GetTicks64()), nullptr);
  EXPECT_STREQ(runner_notice_text(SDL_GetTicks64()), "Settings not saved: Is a directory");

  // The launcher's page and its ROM choice, neither written.
  runner_notice_show("", 0);
  std::remove(settings.c_str());
  std::remove(rom_cfg.c_str());
  ASSERT_EQ(mkdir(settings.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(rom_cfg.c_str(), 0755), 0);
  // One launch produces two failures, the settings and the ROM choice. They become two separate
  // notices, the settings first.
  s_script = Script{0, "/roms/new.md", bigger_window};
  testing::internal::CaptureStderr();
  EXPECT_EQ(launch(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[NOTE] Could not save runtime settings.ini\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[config] could not write " + rom_cfg + "\n"), std::string::npos) << err;
  const uint64_t first = SDL_GetTicks64();
  runtime_settings_notice(first);
  EXPECT_STREQ(runner_notice_text(first), "Settings not saved: Is a directory");
  runtime_settings_notice(first + 100);
  EXPECT_STREQ(runner_notice_text(first + 100), "Settings not saved: Is a directory") << "one at a time";
  // The time is an argument, so the first notice can be made to expire without sleeping: 10 ms
  // past RUNNER_NOTICE_MS the next one takes its place.
  runtime_settings_notice(first + RUNNER_NOTICE_MS + 10);
  EXPECT_STREQ(runner_notice_text(SDL_GetTicks64()), "ROM choice not saved: Is a directory");

  // A retry that fails as well keeps both for the next one.
  testing::internal::CaptureStderr();
  // Returns 0 while a write still fails and must not drop it, because the successful flush below
  // relies on both being kept.
  EXPECT_EQ(runtime_settings_flush(), 0);
  testing::internal::GetCapturedStderr();

  // Space is back by the end of the run.
  ASSERT_EQ(rmdir(settings.c_str()), 0);
  ASSERT_EQ(rmdir(rom_cfg.c_str()), 0);
  // Expected to succeed although runner_settings is still a directory, so the earlier menu saves
  // must no longer count as pending here.
  EXPECT_EQ(runtime_settings_flush(), 1);
  app_config_defaults();
  ASSERT_EQ(app_config_load(settings.c_str()), 1);
  EXPECT_EQ(g_app_config.window_scale, 5);
  EXPECT_EQ(read_file(rom_cfg), "/roms/new.md\n");
  // The name still taken at the end: said so.
  ASSERT_EQ(rmdir(runner_settings.c_str()), 0);
  // The flush above created this file, and mkdir would fail while the name is taken.
  std::remove(settings.c_str());
  ASSERT_EQ(mkdir(settings.c_str(), 0755), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(launch(), 0);
  // This is the end-of-run attempt, so a failure here has to say that the changes are lost.
  EXPECT_EQ(runtime_settings_flush(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "[NOTE] settings.ini could not be written; this session's setting changes are lost\n"),
            std::string::npos);
  // Removes the blocking directory, and the reset after it forgets the failed write so that later
  // cases do not inherit it.
  ASSERT_EQ(rmdir(settings.c_str()), 0);
  runtime_settings_reset();
}

// ---- The menu controls -----------------------------------------------------------------------------

namespace {

struct TickCall {
  uint32_t mask;
  int32_t open;
};
std::vector<TickCall> s_ticks;
// Read by position in s_ticks, so clearing s_ticks also starts the script from its first entry
// again.
std::vector<int32_t> s_tick_actions;  // per call; -1 past the end
int32_t s_tick_blocked;
int s_modal_open;
std::vector<int32_t> s_modal_inputs;

int32_t menu_tick(uint32_t mask, int32_t open, uint64_t, int32_t* blocked) {
  // Taken before the push, so that the first call reads entry 0. Past the end of the script the
  // answer is -1, which means no action.
  const size_t n = s_ticks.size();
  s_ticks.push_back({mask, open});
  *blocked = s_tick_blocked;
  return n < s_tick_actions.size() ? s_tick_actions[n] : -1;
}
int game_ui_open(void) { return s_modal_open; }
void game_ui_input(int32_t action, int32_t pressed, int32_t) {
  // Keeps presses only, unlike s_menu_inputs, which would show releases too.
  if (pressed) s_modal_inputs.push_back(action);
}

}  // namespace

TEST_F(Bridge, MenuControls) {
  // These records belong to this case alone and SetUp does not touch them, so they are cleared
  // here.
  s_ticks.clear();
  s_tick_actions.clear();
  s_modal_inputs.clear();
  s_tick_blocked = 0;
  s_modal_open = 0;
  // Set beforehand so the check can tell that polling without a menu_tick hook leaves the block as
  // it was, instead of clearing it.
  input_set_gameplay_blocked(1);
  poll_host_menu_controls();
  EXPECT_TRUE(s_ticks.empty()) << "nothing without the hook";
  EXPECT_EQ(input_gameplay_blocked(), 1);

  spec.menu_tick = menu_tick;
  spec.game_ui_open = game_ui_open;
  spec.game_ui_input = game_ui_input;
  // Nothing open: the menu's tick, then the closed-menu ask decides the block.
  for (int frame = 0; frame < 3; ++frame) poll_host_menu_controls();
  // With nothing open each poll ticks twice, once for the menu and once for the closed-menu ask,
  // so three frames give six calls.
  ASSERT_EQ(s_ticks.size(), 6u) << "every frame, without a controller";
  for (const TickCall& t : s_ticks) {
    EXPECT_EQ(t.mask, 0u);
    EXPECT_EQ(t.open, 0);
  }
  EXPECT_EQ(input_gameplay_blocked(), 0);
  s_tick_blocked = 1;
  // No action comes back, yet the block stays because the tick itself reported blocked through its
  // last argument.
  poll_host_menu_controls();
  EXPECT_EQ(input_gameplay_blocked(), 1) << "the chord still held";
  s_tick_blocked = 0;

  // A toggle opens the menu, which then blocks; an open modal takes actions.
  s_ticks.clear();
  // The toggle uses the first entry. Once the menu is open the closed-menu ask is skipped, which
  // leaves DOWN for the second poll; a second tick in the first poll would have used it up and
  // made three calls.
  s_tick_actions = {FERROX_UI_TOGGLE_MENU, FERROX_UI_DOWN};
  poll_host_menu_controls();
  EXPECT_EQ(menu->open, 1);
  EXPECT_EQ(input_gameplay_blocked(), 1);
  poll_host_menu_controls();
  EXPECT_EQ(s_menu_inputs, (std::vector<int32_t>{FERROX_UI_TOGGLE_MENU, FERROX_UI_DOWN}));
  ASSERT_EQ(s_ticks.size(), 2u);
  EXPECT_EQ(s_ticks[1].open, 1);

  // The menu is closed by hand, so the open flag of 1 and the block checked below can come only
  // from the game's modal.
  menu->open = 0;
  s_modal_open = 1;
  s_ticks.clear();
  s_tick_actions = {FERROX_UI_ACCEPT};
  poll_host_menu_controls();
  EXPECT_EQ(s_modal_inputs, (std::vector<int32_t>{FERROX_UI_ACCEPT}));
  // The two entries are left from the toggle and DOWN above; ACCEPT went to the modal alone.
  EXPECT_EQ(s_menu_inputs.size(), 2u) << "the menu saw nothing";
  ASSERT_EQ(s_ticks.size(), 1u);
  EXPECT_EQ(s_ticks[0].open, 1);
  EXPECT_EQ(input_gameplay_blocked(), 1);
}
