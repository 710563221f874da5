// The model's whole set-up from host records: the repairs of the settings
// and of the display choices as one table, the remembered ROM in a temporary
// working folder, the start page and the netplay entries the set-up asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/process.h"
#include "tests/host/host_test_files.h"

namespace {

// One model serves every test here and is set up again without being cleared in between, so
// launcher_model_init has to overwrite whatever the previous case left behind.
LauncherModel s_model;

class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old folder is read before the move, because TearDown has no other way back. A failed
    // ASSERT here skips the test body, but gtest still runs TearDown.
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    s_folder = work_.path();
    // The hook is replaced by a lambda without captures, so it cannot reach the fixture object;
    // that is why the folder is kept in a static member.
    lm_program_folder = [](char* out, unsigned long cap) {
      snprintf(out, cap, "%s", s_folder.c_str());
      return 1;
    };
  }
  void TearDown() override {
    // The hook goes back first, so it is restored even when the chdir below fails. Members are
    // destroyed after TearDown, so the process has already left the folder when work_ goes away.
    lm_program_folder = platform_program_folder;
    ASSERT_EQ(chdir(old_cwd_), 0);
  }
  // Returns the path the file was written to, so a test can put the same string into a cfg file
  // and later compare it with rom_path.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = work_.file(name);
    write_file(path, bytes);
    return path;
  }
  static std::string s_folder;
  char old_cwd_[4096];
  TempDir work_;
};
std::string Setup::s_folder;

// ---- Repairs ------------------------------------------------------------------------

TEST_F(Setup, RepairsByHostOffers) {
  // Static, so the lambda in the table can name it without a capture and the pointer stored in the
  // host record stays valid during the set-up.
  static const int32_t kFilters[] = {3, 7};
  struct Case {
    const char* what;
    // May be null, which leaves the host record all zero; the loop tests for that. The start
    // function is called untested, so a case with nothing to store passes none_s, as an empty
    // std::function throws when called.
    std::function<void(FerroxLauncherCIntegration&)> host;
    std::function<void(FerroxLauncherCSettings&)> start;
    std::function<void(const LauncherModel&)> check;
  };
  auto genesis = [](FerroxLauncherCIntegration& i) { i.system_name = "Sega Genesis"; };
  auto none_s = [](FerroxLauncherCSettings&) {};
  const Case cases[] = {
      {"players 0 gives 2", genesis, none_s, [](const LauncherModel& m) { EXPECT_EQ(m.players, 2); }},
      {"players 6 on genesis gives 4",
       [&](FerroxLauncherCIntegration& i) { genesis(i); i.players = 6; }, none_s,
       [](const LauncherModel& m) { EXPECT_EQ(m.players, 4); }},
      {"rewind kept", nullptr, [](FerroxLauncherCSettings& s) { s.RewindInterval = 30; s.RewindDepth = 150; },
       [](const LauncherModel& m) {
         EXPECT_EQ(m.settings.RewindInterval, 30);
         EXPECT_EQ(m.settings.RewindDepth, 150);
       }},
      {"rewind repaired", nullptr, [](FerroxLauncherCSettings& s) { s.RewindInterval = 7; s.RewindDepth = 600; },
       [](const LauncherModel& m) {
         // A depth of 600 comes back as 50, although the case above keeps 150. The repair
         // therefore does not simply cut a value down to the nearest depth that is known to pass.
         EXPECT_EQ(m.settings.RewindInterval, 15);
         EXPECT_EQ(m.settings.RewindDepth, 50);
       }},
      {"interp 60 offered", [](FerroxLauncherCIntegration& i) { i.frame_interp_offered = 1; },
       [](FerroxLauncherCSettings& s) { s.interp_fps = 60; },
       [](const LauncherModel& m) { EXPECT_EQ(m.settings.interp_fps, 0); }},
      {"interp 60 unoffered", nullptr, [](FerroxLauncherCSettings& s) { s.interp_fps = 60; },
       [](const LauncherModel& m) { EXPECT_EQ(m.settings.interp_fps, 60); }},
      {"mouse sensitivity capped", [](FerroxLauncherCIntegration& i) { i.mouse_source_offered = 1; },
       [](FerroxLauncherCSettings& s) { s.mouse_sensitivity = 0.7f; s.mouse_invert_y = 0; },
       [](const LauncherModel& m) {
         // Sensitivity 0.7 is cut to 0.5, and the stored invert_y of 0 survives. The next case
         // differs in its input only by a sensitivity of 0, and there invert_y turns into 1: a
         // zero sensitivity is what marks the mouse settings as never stored.
         EXPECT_FLOAT_EQ(m.settings.mouse_sensitivity, 0.5f);
         EXPECT_EQ(m.settings.mouse_invert_y, 0);
         EXPECT_EQ(m.mouse_unset, 0);
       }},
      {"mouse defaults", [](FerroxLauncherCIntegration& i) { i.mouse_source_offered = 1; }, none_s,
       [](const LauncherModel& m) {
         const FerroxLauncherCSettings& s = m.settings;
         EXPECT_EQ(m.mouse_unset, 1);
         EXPECT_FLOAT_EQ(s.mouse_sensitivity, 0.06f);
         EXPECT_EQ(s.SourceP1[0], 1);
         EXPECT_EQ(s.mouse_source, 1);
         EXPECT_EQ(s.mouse_invert_x, 0);
         EXPECT_EQ(s.mouse_invert_y, 1);
         // Copying the three binds into a vector compares them in one step and prints all of them
         // on a failure.
         EXPECT_EQ(std::vector<int32_t>(s.mouse_binds, s.mouse_binds + 3), (std::vector<int32_t>{0, 2, -1}));
       }},
      {"deadzone", [](FerroxLauncherCIntegration& i) { i.deadzone_offered = 1; },
       [](FerroxLauncherCSettings& s) { s.Deadzone[0] = 23; s.Deadzone[1] = 45; },
       [](const LauncherModel& m) {
         // Both 23 and 45 end at 20, so the repaired value does not follow the size of the stored
         // one.
         EXPECT_EQ(m.settings.Deadzone[0], 20);
         EXPECT_EQ(m.settings.Deadzone[1], 20);
       }},
      {"widescreen cells 0", genesis, none_s, [](const LauncherModel& m) { EXPECT_EQ(m.settings.widescreen_cells, 8); }},
      {"widescreen cells 20", genesis, [](FerroxLauncherCSettings& s) { s.widescreen_cells = 20; },
       [](const LauncherModel& m) { EXPECT_EQ(m.settings.widescreen_cells, 16); }},
      {"texture filter outside",
       [](FerroxLauncherCIntegration& i) {
         i.texture_filter_offered = 1;
         i.texture_filter_values = kFilters;
         // The pointer carries no length, so this count must match kFilters. The stored 5 lies
         // between 3 and 7 but is not in the list: membership decides, not range, and the first
         // entry replaces it.
         i.texture_filter_count = 2;
       },
       [](FerroxLauncherCSettings& s) { s.texture_filter = 5; },
       [](const LauncherModel& m) { EXPECT_EQ(m.settings.texture_filter, 3); }},
      {"patch unoffered", nullptr,
       [](FerroxLauncherCSettings& s) {
         s.rom_patch_enabled = 1;
         snprintf(s.rom_patch_path, sizeof s.rom_patch_path, "fix.ips");
         snprintf(s.rom_patch_sha1, sizeof s.rom_patch_sha1, "ab");
       },
       [](const LauncherModel& m) {
         // Without the offer the whole patch record is emptied, not just the switch, so no path or
         // hash is left to be committed.
         EXPECT_EQ(m.settings.rom_patch_enabled, 0);
         EXPECT_STREQ(m.settings.rom_patch_path, "");
         EXPECT_STREQ(m.settings.rom_patch_sha1, "");
       }},
      {"patch offered with a path", [](FerroxLauncherCIntegration& i) { i.rom_patch_offered = 1; },
       [](FerroxLauncherCSettings& s) {
         s.rom_patch_enabled = 1;
         snprintf(s.rom_patch_path, sizeof s.rom_patch_path, "fix.ips");
         snprintf(s.rom_patch_source, sizeof s.rom_patch_source, "old.md");
       },
       [](const LauncherModel& m) {
         EXPECT_EQ(m.settings.rom_patch_enabled, 1);
         EXPECT_STREQ(m.settings.rom_patch_path, "fix.ips");
         // The switch and the path are kept while the stored source is dropped, so the three
         // fields do not stand or fall together.
         EXPECT_STREQ(m.settings.rom_patch_source, "");
       }},
      {"patch offered without a path", [](FerroxLauncherCIntegration& i) { i.rom_patch_offered = 1; },
       [](FerroxLauncherCSettings& s) { s.rom_patch_enabled = 1; },
       [](const LauncherModel& m) { EXPECT_EQ(m.settings.rom_patch_enabled, 0); }},
      {"default binding texts", genesis, none_s,
       [](const LauncherModel& m) {
         // The settings hold no bindings at all, yet the first key row shows default keys. The
         // second key row and the pad row get no such defaults.
         EXPECT_STREQ(m.key_text[0][0], "Up");
         EXPECT_STREQ(m.key_text[0][11], "RShift");
         EXPECT_STREQ(m.key_text[1][0], "(unbound)");
         EXPECT_STREQ(m.pad_text[0][0], "(unbound)");
       }},
  };
  for (const Case& c : cases) {
    // The checks run inside lambdas shared by one loop, so without this trace a failure would not
    // say which case it belongs to.
    SCOPED_TRACE(c.what);
    // Both records are built anew for each case; an offer or a value set by one row must not reach
    // the next.
    FerroxLauncherCIntegration in = {};
    if (c.host) c.host(in);
    FerroxLauncherCSettings s = {};
    c.start(s);
    launcher_model_init(&s_model, &s, &in, nullptr);
    c.check(s_model);
    FerroxLauncherCSettings back = {};
    launcher_model_commit(&s_model, &back);
    // Comparing bytes covers the fields no case names, and also what lies behind the end of each
    // string.
    EXPECT_EQ(memcmp(&back, &s_model.settings, sizeof back), 0);
  }
}

// ---- The remembered ROM ------------------------------------------------------------

TEST_F(Setup, RememberedRom) {
  const std::string a = put("a.md", "rom a"), b = put("b.md", "rom b"), c = put("c.md", "rom c");
  FerroxLauncherCIntegration in = {};

  // rom.cfg names a missing file: disc.cfg is next.
  put("rom.cfg", work_.file("missing.md") + "\n");
  // The file ends with a newline but the expected path does not, so the reader has to strip it.
  put("disc.cfg", b + "\n");
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  EXPECT_EQ(std::string(s_model.rom_path), b);

  // A default ROM that opens wins over the files.
  launcher_model_init(&s_model, nullptr, &in, a.c_str());
  // disc.cfg still names b at this point, so getting a shows that the default ROM is preferred
  // over a remembered one that would open.
  EXPECT_EQ(std::string(s_model.rom_path), a);

  // The host's ROM is taken whatever the files say, and locked.
  in.host_rom = 1;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  EXPECT_EQ(s_model.rom_selected, 0);
  // disc.cfg could still supply b; the empty path shows that the remembered files are passed over.
  EXPECT_STREQ(s_model.rom_path, "");
  EXPECT_EQ(s_model.media_locked, 1);
  // The record is reused below, and a host ROM would keep the cfg files from being read.
  in.host_rom = 0;

  // "ROM.cfg" and "rom.cfg" are two files here.
  put("ROM.cfg", c + "\n");
  // This needs a file system that tells case apart. Otherwise this write would replace the one
  // above, and c would never be found.
  put("rom.cfg", a + "\n");
  in.rom_cache_path = "ROM.cfg";
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  EXPECT_EQ(std::string(s_model.rom_path), c);
  unlink(work_.file("ROM.cfg").c_str());
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  // With the named cache file gone, rom.cfg is tried before disc.cfg: a is chosen although
  // disc.cfg still names b.
  EXPECT_EQ(std::string(s_model.rom_path), a);
}

// ---- Start page and netplay ---------------------------------------------------------

TEST_F(Setup, StartPageIsComparedExactly) {
  const std::pair<const char*, int32_t> cases[] = {
      {"settings", LAUNCHER_VIEW_SETTINGS}, {"controller", LAUNCHER_VIEW_CONTROLLER}, {"mods", LAUNCHER_VIEW_MODS},
      {"Mods", LAUNCHER_VIEW_DASHBOARD},    {nullptr, LAUNCHER_VIEW_DASHBOARD},
  };
  for (const auto& c : cases) {
    FerroxLauncherCIntegration in = {};
    in.start_page = c.first;
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    EXPECT_EQ(s_model.view, c.second) << (c.first ? c.first : "<null>");
  }
}

// The callbacks are plain functions without captures, so their answers and their call log live in
// this one global. Each run has to start by resetting it, or calls from the run before would be
// counted again.
struct NetplayCalls {
  std::vector<int32_t> asked;  // entry numbers in call order
  std::vector<int32_t> told;   // room sizes given to entry 117
  std::vector<int32_t> views;
  int32_t room_answer = 0;
  // Here -1 means no opinion and leaves the room shown, while 0 hides it.
  int32_t shown_answer = -1;
  int32_t waiting = 0;
} s_np;

// Each entry logs its number before it answers, so the order of the log is the order of the calls.
// The text answers are literals and outlive the call.
FerroxLauncherCNetplayCallbacks fake_table() {
  FerroxLauncherCNetplayCallbacks t = {};
  t.lobby_url = [](void*) -> const char* { s_np.asked.push_back(1); return "client 1.0"; };
  t.player_name = [](void*) -> const char* { s_np.asked.push_back(7); return "Mara"; };
  t.in_room = [](void*) { s_np.asked.push_back(16); return s_np.waiting; };
  t.input_delay = [](void*) { s_np.asked.push_back(32); return 3; };
  t.rollback = [](void*) { s_np.asked.push_back(39); return 0; };
  t.room_max_players = [](void*, int32_t lan, int32_t max) {
    // EXPECT is needed here, since the ASSERT macros return without a value and would not compile
    // in a function that returns a number.
    EXPECT_EQ(lan, 0);
    EXPECT_EQ(max, 0);
    s_np.asked.push_back(116);
    return s_np.room_answer;
  };
  t.set_max_players = [](void*, int32_t players) {
    s_np.asked.push_back(117);
    s_np.told.push_back(players);
    return s_np.shown_answer;
  };
  return t;
}

TEST_F(Setup, NetplayEntries) {
  const FerroxLauncherCNetplayCallbacks table = fake_table();
  FerroxLauncherCIntegration in = {};
  in.system_name = "Sega Genesis";
  in.players = 1;
  in.netplay_offered = 1;
  // The host record only points at the table, so the table must live as long as the record is used
  // for set-ups.
  in.netplay = &table;
  in.view_changed = [](int32_t v) { s_np.views.push_back(v); };

  s_np = NetplayCalls{};
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  EXPECT_STREQ(s_model.settings.netplay_name, "Mara");
  EXPECT_STREQ(s_model.nickname, "Mara");
  // No room name is given by the host, so the lobby name is built from the player name.
  EXPECT_STREQ(s_model.np_lobby_name, "Mara's Lobby");
  EXPECT_STREQ(s_model.np_client_text, "client 1.0");
  EXPECT_EQ(s_model.np_host_max_players, 2);  // one port: 2
  EXPECT_EQ(s_np.told, std::vector<int32_t>{2});
  EXPECT_EQ(s_model.np_room_shown, 1);  // no opinion
  EXPECT_STREQ(s_model.np_host_port, "7777");
  EXPECT_STREQ(s_model.np_host_address, "Detecting...");
  EXPECT_STREQ(s_model.np_direct_host, "127.0.0.1");
  EXPECT_EQ(s_model.np_input_delay, 10u);
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_DASHBOARD);
  // Starting on the dashboard is not reported as a change of view.
  EXPECT_TRUE(s_np.views.empty());

  // The client's room size, capped; a zero answer hides the room; auto-join
  // with a waiting session.
  s_np = NetplayCalls{};
  // An answer of 12 is told back as 8. In the first run the answer was 0, and the size came from
  // the launcher's own choice of 2.
  s_np.room_answer = 12;
  s_np.shown_answer = 0;
  s_np.waiting = 1;
  in.netplay_autojoin = 1;
  in.netplay_room_name = "Friday";
  FerroxLauncherCSettings named = {};
  // A stored name wins over the client's, so entry 7 is not asked and is missing from the expected
  // log below.
  snprintf(named.netplay_name, sizeof named.netplay_name, "Ivo");
  launcher_model_init(&s_model, &named, &in, nullptr);
  EXPECT_STREQ(s_model.settings.netplay_name, "Ivo");
  EXPECT_EQ(s_np.told, std::vector<int32_t>{8});
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_NETPLAY);
  EXPECT_EQ(s_np.views, std::vector<int32_t>{1});
  EXPECT_STREQ(s_model.np_lobby_name, "Friday");
  EXPECT_EQ(s_model.np_room_shown, 0);
  EXPECT_EQ(s_model.np_host_max_players, 3);
  // The exact list also fails on extra or repeated calls. Entry 116 must come before 117, because
  // the size told to 117 is made from the answer of 116.
  EXPECT_EQ(s_np.asked, (std::vector<int32_t>{1, 116, 117, 16, 39, 32}));

  // Without both offers nothing is asked.
  s_np = NetplayCalls{};
  // The table and the auto-join flag stay set, so this shows that a table alone is not enough to
  // have its entries called.
  in.netplay_offered = 0;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  EXPECT_TRUE(s_np.asked.empty());
  EXPECT_TRUE(s_np.views.empty());
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_DASHBOARD);
}

}  // namespace
