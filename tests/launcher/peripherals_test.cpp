// Console peripherals and per-game options over synthetic hosts: a table of
// (profile, offers and counts, operations) to model fields and answers, with
// recording card, pak and room callbacks; then memory-card, native-save and
// light-gun binding files in a temporary working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/binds/fui_nes_binds.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/core/launcher_model.h"
#include "platform/files.h"
#include "tests/host/host_test_files.h"
#include "tests/support/killed_writers.h"
#include "tests/support/folder_sync_fault.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// What the recording callbacks saw.
struct Calls {
  // The paths in the order of the calls, so a test can see both that a card was inspected and that
  // none was when the list stays empty.
  std::vector<std::string> cards;
  std::vector<std::string> paks;  // "rom|save", save "(none)" for null
  // Each entry is the LAN flag followed by the player count the model passed.
  std::vector<std::pair<int32_t, int32_t>> rooms;
  // With 0 the callback reports a card it could not accept, although it still fills in the
  // details.
  int32_t card_answer = 1;
  int32_t room_answer = 0;
};
// Global because the callbacks are plain function pointers that cannot capture anything; load()
// empties it before each set-up.
Calls s_calls;

// Fills the details whatever answer it is about to give. A test can then check that the model
// discards them when the answer is 0.
int32_t card_inspect(const char* path, FerroxLauncherCMemcardInfo* info) {
  s_calls.cards.push_back(path);
  info->formatted = 1;
  // Two different non-zero values in blocks 1 and 14: both have to count as used, giving one bit
  // each in the mask.
  info->blocks[1] = 1;
  info->blocks[14] = 7;
  return s_calls.card_answer;
}

// The save is null when only a ROM is chosen, so it is recorded as "(none)", which keeps it
// distinct from a path.
int32_t pak_inspect(const char* rom, const char* save, FerroxLauncherCTpakInfo* info, LauncherModel*) {
  s_calls.paks.push_back(std::string(rom) + "|" + (save ? save : "(none)"));
  snprintf(info->title, sizeof info->title, "CART");
  return 1;
}

int32_t room_max(void*, int32_t lan, int32_t players) {
  s_calls.rooms.push_back({lan, players});
  return s_calls.room_answer;
}

// Kept in static storage because the host struct holds only its address and is gone by the time
// the model calls through it.
FerroxLauncherCNetplayCallbacks s_netplay = [] {
  FerroxLauncherCNetplayCallbacks table = {};
  table.room_max_players = room_max;
  return table;
}();

using Tweak = std::function<void(FerroxLauncherCIntegration&)>;

// Builds a host, lets the test adjust it and sets up the shared model. The record is emptied
// before the set-up and not after it, so calls made during set-up are part of what a test sees.
LauncherModel& load(const char* system, int32_t players, const Tweak& tweak = nullptr) {
  s_calls = Calls();
  FerroxLauncherCIntegration in = {};
  in.title = "Game";
  in.system_name = system;
  in.players = players;
  // An empty function means the plain host is what the case wants.
  if (tweak) tweak(in);
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  return s_model;
}

// The host function runs before the set-up and decides what is offered; the check function runs
// after it and carries out both the operations and the assertions.
struct Case {
  const char* name;
  const char* system;
  int32_t players;
  Tweak host;
  std::function<void(LauncherModel&)> check;
};

// Each row gets a newly set up model, so rows can be reordered or added freely, while the steps
// inside one row build on each other.
TEST(Peripherals, OperationsOverHostOffers) {
  const Case cases[] = {
      {"psx multitap and player selection", "PLAYSTATION", 4, nullptr,
       [](LauncherModel& m) {
         // Allows more pak ports than there are visible players, which shows that the count
         // follows the visible players: 2 without the multitap and 4 with it.
         m.tpak_ports = 4;
         EXPECT_TRUE(launcher_model_multitap_available(&m));
         EXPECT_EQ(launcher_model_visible_player_count(&m), 2);
         EXPECT_EQ(launcher_model_pak_ports(&m), 2);
         launcher_model_toggle_multitap(&m);
         EXPECT_TRUE(launcher_model_multitap_enabled(&m));
         EXPECT_EQ(launcher_model_visible_player_count(&m), 4);
         EXPECT_EQ(launcher_model_pak_ports(&m), 4);
         // Players count from 0, so this selects the third one. Switching the multitap off leaves
         // only 0 and 1, and the selection has to move back to 1 or it would name a hidden player.
         m.current_player = 2;
         launcher_model_toggle_multitap(&m);
         EXPECT_EQ(m.current_player, 1);
         EXPECT_EQ(launcher_model_visible_player_count(&m), 2);
       }},
      {"psx with two players: no multitap", "PLAYSTATION", 2, nullptr,
       [](LauncherModel& m) {
         // With only two players there is no multitap to offer, so both toggles have to leave the
         // settings alone.
         launcher_model_toggle_multitap(&m);
         launcher_model_toggle_multitap_analog(&m);
         EXPECT_EQ(m.settings.multitap, 0);
         EXPECT_EQ(m.settings.multitap_analog, 0);
       }},
      {"genesis four players: no multitap, all visible", "SEGA GENESIS", 4, nullptr,
       [](LauncherModel& m) {
         EXPECT_FALSE(launcher_model_multitap_available(&m));
         // Only the PlayStation profile hides players behind a multitap; here all four show at
         // once.
         EXPECT_EQ(launcher_model_visible_player_count(&m), 4);
         EXPECT_EQ(launcher_model_pak_ports(&m), 0);
       }},
      {"analog refused with pads fixed to mode 2", "PLAYSTATION", 4,
       [](FerroxLauncherCIntegration& in) {
         in.pad_modes_offered = 1;
         in.default_pad_mode = 2;
       },
       [](LauncherModel& m) {
         EXPECT_TRUE(launcher_model_multitap_available(&m));
         // The multitap itself remains available here; only its analog option is ruled out by the
         // host's pad mode.
         EXPECT_FALSE(launcher_model_multitap_analog_available(&m));
         launcher_model_toggle_multitap_analog(&m);
         EXPECT_EQ(m.settings.multitap_analog, 0);
       }},
      {"analog toggles otherwise", "PLAYSTATION", 4, nullptr,
       [](LauncherModel& m) {
         launcher_model_toggle_multitap_analog(&m);
         EXPECT_TRUE(launcher_model_multitap_analog_enabled(&m));
       }},
      {"card preview without inspection", "PLAYSTATION", 2, nullptr,
       [](LauncherModel& m) {
         // The answer is a bit mask and not a count. Without an inspection callback it is a fixed
         // preview: 37 is 32 + 4 + 1, blocks 0, 2 and 5, and 9 is 8 + 1, blocks 0 and 3. A slot
         // beyond the second gives 0.
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 0), 37);
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 1), 9);
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 2), 0);
         launcher_model_set_memcard_path(&m, 0, "a.mcd");
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 0), 37);
         // A card just created holds no saves, so this flag takes precedence over the preview.
         m.memcard_new[1] = 1;
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 1), 0);
       }},
      {"inspected card shows its own mask", "PLAYSTATION", 2,
       [](FerroxLauncherCIntegration& in) { in.memcard_inspect = card_inspect; },
       [](LauncherModel& m) {
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 0), 0);  // not yet inspected
         // An empty path names no card, so the callback must not be called.
         launcher_model_set_memcard_path(&m, 0, "");
         EXPECT_TRUE(s_calls.cards.empty());
         launcher_model_set_memcard_path(&m, 1, "b.mcd");
         EXPECT_EQ(s_calls.cards, std::vector<std::string>{"b.mcd"});
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 1), (1 << 1) | (1 << 14));
         EXPECT_EQ(m.memcard_formatted[1], 1);
         // The callback still reports a formatted card with used blocks; the model has to ignore
         // that and show an invalid, empty one.
         s_calls.card_answer = 0;
         launcher_model_set_memcard_path(&m, 1, "c.mcd");
         EXPECT_EQ(m.memcard_valid[1], 0);
         EXPECT_EQ(m.memcard_formatted[1], 0);
         EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 1), 0);
         // There is no slot 5, so the call must not reach the callback and the count stays at two.
         launcher_model_set_memcard_path(&m, 5, "x");
         EXPECT_EQ(s_calls.cards.size(), 2u);
       }},
      {"card slots and insertion", "PLAYSTATION", 2, [](FerroxLauncherCIntegration& in) { in.memcard_slots = 1; },
       [](LauncherModel& m) {
         EXPECT_EQ(launcher_model_memcard_slot_count(&m, 2), 1);
         // With no count from the host, the number passed in is the answer.
         m.memcard_slots = 0;
         EXPECT_EQ(launcher_model_memcard_slot_count(&m, 2), 2);
         // The starting state is read and not assumed; the test only asks that the toggle changes
         // it.
         const int32_t before = m.settings.memcard_inserted[1];
         launcher_model_toggle_memcard(&m, 1);
         EXPECT_NE(m.settings.memcard_inserted[1], before);
         // A negative slot must be ignored rather than used as an index.
         launcher_model_toggle_memcard(&m, -1);
         launcher_model_set_memcard_path(&m, 0, std::string(700, 'p').c_str());
         // Compared with the size of the field, so the test still holds if the buffer grows, as
         // long as 700 characters exceed it.
         EXPECT_EQ(strlen(m.settings.memcard_path[0]), sizeof m.settings.memcard_path[0] - 1);
         launcher_model_set_memcard_path(&m, 0, nullptr);
         EXPECT_STREQ(m.settings.memcard_path[0], "");
       }},
      {"pak port state, ROM path and inspection", "NINTENDO 64", 2,
       [](FerroxLauncherCIntegration& in) { in.tpak_inspect = pak_inspect; },
       [](LauncherModel& m) {
         EXPECT_EQ(launcher_model_pak_ports(&m), 2);  // paks on every port
         // Choosing a ROM also switches the pak on and inspects it, at first without a save.
         launcher_model_set_tpak_rom(&m, 0, "red.gb");
         EXPECT_EQ(m.settings.tpak_state[0], 1);
         // State 0 means no explicit choice: the pak counts as on because a ROM is set. Toggling
         // therefore goes to -1, switched off, and from there to 1, switched on.
         m.settings.tpak_state[0] = 0;
         EXPECT_TRUE(launcher_model_tpak_enabled(&m, 0));
         launcher_model_toggle_tpak(&m, 0);
         EXPECT_EQ(m.settings.tpak_state[0], -1);
         launcher_model_toggle_tpak(&m, 0);
         EXPECT_EQ(m.settings.tpak_state[0], 1);
         launcher_model_set_tpak_save(&m, 0, "red.sav");
         // Only the changes of ROM and save led to an inspection; the toggles in between did not.
         EXPECT_EQ(s_calls.paks, (std::vector<std::string>{"red.gb|(none)", "red.gb|red.sav"}));
         EXPECT_EQ(m.tpak_valid[0], 1);
         EXPECT_STREQ(m.tpak_info[0].title, "CART");
         launcher_model_set_tpak_save(&m, 1, "blue.sav");  // no ROM: not inspected
         EXPECT_EQ(s_calls.paks.size(), 2u);
         EXPECT_FALSE(launcher_model_tpak_enabled(&m, 1));
         launcher_model_clear_tpak(&m, 0);
         EXPECT_EQ(m.tpak_valid[0], 0);
         EXPECT_STREQ(m.settings.tpak_rom[0], "");
         EXPECT_FALSE(launcher_model_tpak_enabled(&m, 0));
         // Two players give ports 0 and 1, so port 3 is refused although the settings have a field
         // for it.
         launcher_model_set_tpak_rom(&m, 3, "x.gb");  // beyond the ports
         EXPECT_STREQ(m.settings.tpak_rom[3], "");
       }},
      {"n64 paks ignore the host's port count", "NINTENDO 64", 4,
       [](FerroxLauncherCIntegration& in) { in.tpak_ports = 1; },
       [](LauncherModel& m) { EXPECT_EQ(launcher_model_pak_ports(&m), 4); }},
      {"other profiles take the smaller count", "SEGA GENESIS", 4,
       [](FerroxLauncherCIntegration& in) { in.tpak_ports = 3; },
       [](LauncherModel& m) { EXPECT_EQ(launcher_model_pak_ports(&m), 3); }},
      {"solar sensor texts and ranges", "SEGA GENESIS", 2, [](FerroxLauncherCIntegration& in) { in.solar_offered = 1; },
       [](LauncherModel& m) {
         launcher_model_set_solar_zip(&m, " 12345\t");
         EXPECT_STREQ(m.settings.solar_zip, "12345");
         // Spaces and tabs at the ends go first and the cut comes after: of the 19 digits 15
         // remain, and the leading blanks do not use up any of them.
         launcher_model_set_solar_zip(&m, "\t 1234567890123456789 ");
         EXPECT_STREQ(m.settings.solar_zip, "123456789012345");
         // The country keeps seven characters, so "Deutschland" becomes "Deutsch".
         launcher_model_set_solar_country(&m, "  Deutschland");
         EXPECT_STREQ(m.settings.solar_country, "Deutsch");
         launcher_model_set_solar_country(&m, nullptr);
         EXPECT_STREQ(m.settings.solar_country, "");
         // Values outside the range move to its nearest end: full sun runs from 300 to 1200 and
         // the manual step from 0 to 8.
         launcher_model_set_solar_full_sun(&m, 100);
         EXPECT_EQ(m.settings.solar_full_sun, 300);
         launcher_model_set_solar_full_sun(&m, 5000);
         EXPECT_EQ(m.settings.solar_full_sun, 1200);
         launcher_model_set_solar_manual_step(&m, 9);
         EXPECT_EQ(m.settings.solar_manual_step, 8);
         launcher_model_set_solar_manual_step(&m, -3);
         EXPECT_EQ(m.settings.solar_manual_step, 0);
         launcher_model_set_solar_source(&m, 7);
         EXPECT_EQ(m.settings.solar_source, 1);
       }},
      {"room size from the netplay callback, capped", "SEGA GENESIS", 2,
       [](FerroxLauncherCIntegration& in) {
         in.netplay_offered = 1;
         in.netplay = &s_netplay;
       },
       [](LauncherModel& m) {
         // The later calls need the callback table, so without netplay this row ends here.
         ASSERT_TRUE(m.netplay_available);
         // The host's answer is used up to a limit of eight, so 12 becomes 8 and 3 passes
         // unchanged.
         s_calls.room_answer = 12;
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 1), 8);
         s_calls.room_answer = 3;
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 0), 3);
         s_calls.room_answer = 1;  // not above 1: the player count
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 0), 2);
         EXPECT_EQ(s_calls.rooms, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 2}, {0, 2}, {0, 2}}));  // the set-up asks first
         // Without a player count there is nothing to fall back on, but a usable answer from the
         // callback still counts, and the 0 is passed on to it as it is.
         m.players = 0;
         s_calls.room_answer = 6;
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 1), 6);
         EXPECT_EQ(s_calls.rooms.back(), (std::pair<int32_t, int32_t>{1, 0}));
       }},
      {"room size without the callback", "SEGA GENESIS", 1, nullptr,
       [](LauncherModel& m) {
         // Without a callback the player count decides, kept between 2 and 8: 1 becomes 2, 12
         // becomes 8 and 3 stays.
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 1), 2);
         m.players = 12;
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 1), 8);
         m.players = 3;
         EXPECT_EQ(launcher_model_netplay_room_max_players(&m, 1), 3);
         EXPECT_TRUE(s_calls.rooms.empty());
       }},
      {"offered options flip", "SEGA GENESIS", 2,
       [](FerroxLauncherCIntegration& in) {
         in.stylus_offered = 1;
         in.msu1_offered = 1;
         in.integer_scale_offered = 1;
         in.hdpack_offered = 1;
       },
       [](LauncherModel& m) {
         EXPECT_TRUE(launcher_model_virtual_stylus_enabled(&m));  // state 0
         launcher_model_toggle_virtual_stylus(&m);
         // Starting from 0, which counts as on when the host offers the stylus, the first toggle
         // stores an explicit -1 and the second an explicit 1.
         EXPECT_EQ(m.settings.virtual_stylus, -1);
         EXPECT_FALSE(launcher_model_virtual_stylus_enabled(&m));
         launcher_model_toggle_virtual_stylus(&m);
         EXPECT_EQ(m.settings.virtual_stylus, 1);
         launcher_model_toggle_msu1(&m);
         launcher_model_set_msu1_dir(&m, "tracks");
         launcher_model_toggle_integer_scale(&m);
         launcher_model_toggle_hdpack(&m);
         EXPECT_EQ(m.settings.Msu1Enabled, 1);
         EXPECT_STREQ(m.settings.Msu1Dir, "tracks");
         EXPECT_EQ(m.settings.integer_scale, 1);
         EXPECT_EQ(m.settings.hdpack_enabled, 1);
       }},
      {"nes light gun on a host that keeps the bindings", "NINTENDO ENTERTAINMENT SYSTEM", 2,
       [](FerroxLauncherCIntegration& in) {
         in.light_gun_offered = 1;
         in.host_bindings = 1;
       },
       [](LauncherModel& m) {
         // Set by hand to opposite values, so that the two toggles move in different directions
         // and a mix-up between them would show.
         m.zapper_mouse = 1;
         m.zapper_crosshair = 0;
         launcher_model_toggle_zapper_mouse(&m);
         launcher_model_toggle_zapper_crosshair(&m);
         EXPECT_EQ(m.zapper_mouse, 0);
         EXPECT_EQ(m.zapper_crosshair, 1);
         // When the host keeps the bindings, the model reports the change for it to carry out: 1
         // for switched on, -1 for switched off.
         EXPECT_EQ(m.zapper_mouse_change, -1);
         EXPECT_EQ(m.zapper_crosshair_change, 1);
         // The latest change replaces the one before it. Off and then on again leaves 1 and does
         // not cancel out to 0.
         launcher_model_toggle_zapper_mouse(&m);
         EXPECT_EQ(m.zapper_mouse_change, 1);
       }},
      {"offers that are clear change nothing", "SEGA GENESIS", 2, nullptr,
       [](LauncherModel& m) {
         // A copy of all settings, compared byte by byte below, so a write to any field is noticed
         // and not only to those a call is named after.
         const FerroxLauncherCSettings before = m.settings;
         launcher_model_toggle_virtual_stylus(&m);
         launcher_model_toggle_msu1(&m);
         launcher_model_set_msu1_dir(&m, "tracks");
         launcher_model_toggle_integer_scale(&m);
         launcher_model_toggle_hdpack(&m);
         launcher_model_set_solar_zip(&m, "99999");
         launcher_model_set_solar_full_sun(&m, 100);
         launcher_model_set_solar_source(&m, 1);
         launcher_model_toggle_zapper_mouse(&m);
         launcher_model_toggle_multitap(&m);
         EXPECT_EQ(memcmp(&before, &m.settings, sizeof before), 0);
         // The state is still 0, but without the offer that no longer counts as on.
         EXPECT_FALSE(launcher_model_virtual_stylus_enabled(&m));
         EXPECT_EQ(m.zapper_mouse, 0);
         EXPECT_EQ(m.zapper_mouse_change, 0);
         launcher_model_set_hdpack_dir(&m, "packs");  // no offer check
         EXPECT_STREQ(m.settings.hdpack_dir, "packs");
       }},
      {"audio device and the skip confirmation", "SEGA GENESIS", 2, nullptr,
       [](LauncherModel& m) {
         EXPECT_STREQ(launcher_model_audio_device_label(&m), "(system default)");
         // A long device name is cut to 127 characters; an empty one is shown as the system
         // default.
         launcher_model_set_audio_device(&m, std::string(200, 'd').c_str());
         EXPECT_EQ(strlen(launcher_model_audio_device_label(&m)), 127u);
         launcher_model_set_audio_device(&m, nullptr);
         EXPECT_STREQ(launcher_model_audio_device_label(&m), "(system default)");
         // Skipping the launcher hides it at the next start, so switching it on only raises a
         // question and the setting waits for the confirmation. Switching it off takes effect at
         // once, without asking.
         m.settings.SkipLauncher = 0;
         launcher_model_request_skip_toggle(&m);
         EXPECT_EQ(m.skip_confirm, 1);
         EXPECT_EQ(m.settings.SkipLauncher, 0);
         launcher_model_skip_cancel(&m);
         EXPECT_EQ(m.skip_confirm, 0);
         launcher_model_request_skip_toggle(&m);
         launcher_model_skip_confirm(&m);
         EXPECT_EQ(m.settings.SkipLauncher, 1);
         EXPECT_EQ(m.skip_confirm, 0);
         launcher_model_request_skip_toggle(&m);
         EXPECT_EQ(m.settings.SkipLauncher, 0);
         EXPECT_EQ(m.skip_confirm, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // load() finishes the set-up before the check receives the model, and a null host function is
    // passed through as no adjustment.
    c.check(load(c.system, c.players, c.host));
  }
  // Without a model there is still one player to show.
  EXPECT_EQ(launcher_model_visible_player_count(nullptr), 1);
}

// ---- Files ------------------------------------------------------------------------------------

class PeripheralFiles : public ::testing::Test {
 protected:
  // The tests run inside the temporary folder, so a file opened by a relative name lands there and
  // not in the folder the program was started from.
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
  }
  // Runs before the members are destroyed, so the process has left the folder before TempDir goes
  // away.
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }
  // The path is kept in a member because the host struct carries only a pointer to its characters
  // and does not outlive load().
  LauncherModel& with_save(const std::string& save) {
    save_ = save;
    return load("SEGA GENESIS", 2, [this](FerroxLauncherCIntegration& in) { in.save_path = save_.c_str(); });
  }
  char old_cwd_[4096];
  TempDir work_;
  std::string save_;
};

TEST_F(PeripheralFiles, NewMemoryCard) {
  LauncherModel& m = load("PLAYSTATION", 2);
  const std::string card = work_.file("card1.mcd");
  ASSERT_EQ(launcher_model_new_memcard(&m, 0, card.c_str()), 1);
  // 131072 bytes are 16 blocks of 8192, the full size of a PlayStation card.
  EXPECT_EQ(read_file(card).size(), 131072u);
  EXPECT_STREQ(m.settings.memcard_path[0], card.c_str());
  EXPECT_EQ(m.memcard_new[0], 1);
  // The new card reads as empty, where this slot would otherwise show the preview value 37.
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 0), 0);

  // Over an existing file: the file and the model stay as they were.
  const std::string other = work_.file("other.mcd");
  write_file(other, "keep");
  // An existing file may hold someone's saves, so creating a card refuses to replace it, and the
  // slot must not end up pointing at it.
  EXPECT_EQ(launcher_model_new_memcard(&m, 1, other.c_str()), 0);
  EXPECT_EQ(read_file(other), "keep");
  EXPECT_STREQ(m.settings.memcard_path[1], "");
  EXPECT_EQ(m.memcard_new[1], 0);
}

// Follows one save through import and clear. Both keep the previous contents in a ".bak" file
// beside it, and a later copy replaces the earlier one.
TEST_F(PeripheralFiles, NativeSaveSizeImportAndClear) {
  EXPECT_EQ(launcher_native_save_size(""), -1);
  EXPECT_EQ(launcher_native_save_size(nullptr), -1);
  EXPECT_EQ(launcher_native_save_size(work_.file("missing.srm").c_str()), -1);
  EXPECT_EQ(launcher_native_save_size(work_.path().c_str()), -1);  // a folder
  const std::string save = work_.file("game.srm");
  write_file(save, "old save");
  // The size in bytes: "old save" has 8. An empty file would thus differ from the -1 given when
  // there is no file.
  EXPECT_EQ(launcher_native_save_size(save.c_str()), 8);

  LauncherModel& m = with_save(save);
  EXPECT_STREQ(launcher_model_native_save_path(&m), save.c_str());
  const std::string source = work_.file("import.srm");
  write_file(source, "new save bytes");
  // Source and target are the same file here, so there is nothing to import and the call is
  // refused before it changes anything.
  EXPECT_EQ(launcher_model_import_sram(&m, save.c_str()), 0);  // the save itself
  EXPECT_EQ(launcher_model_import_sram(&m, ""), 0);
  ASSERT_EQ(launcher_model_import_sram(&m, source.c_str()), 1);
  EXPECT_EQ(read_file(save), "new save bytes");
  EXPECT_EQ(read_file(save + ".bak"), "old save");

  ASSERT_EQ(launcher_model_clear_sram(&m), 1);
  EXPECT_FALSE(file_exists(save));
  // Only one generation is kept: the copy now holds the imported bytes, and "old save" is gone.
  EXPECT_EQ(read_file(save + ".bak"), "new save bytes");
  EXPECT_EQ(launcher_model_clear_sram(&m), 0);  // nothing left to clear

  // A folder whose entry cannot be committed (fsync of a folder wrapped): the
  // copy is in place, so the save goes, and the copy is said written once.
  write_file(save, "third save");
  g_folder_sync_fault = EIO;
  testing::internal::CaptureStderr();
  // The result is stored so that the fault can be switched off before anything is checked.
  const int cleared = launcher_model_clear_sram(&m);
  const std::string err = testing::internal::GetCapturedStderr();
  g_folder_sync_fault = 0;
  // The unsynced folder is a warning and not a failure, so the clear still reports success.
  EXPECT_EQ(cleared, 1);
  EXPECT_FALSE(file_exists(save));
  EXPECT_EQ(read_file(save + ".bak"), "third save");
  EXPECT_EQ(err, "[launcher] " + save + ".bak written, but its folder could not be synced: " + std::strerror(EIO) +
                     "; it may not survive a power cut\n");
}

TEST_F(PeripheralFiles, ClearKeepsTheSaveWhenTheBackupFails) {
  // The backup path is a folder: it cannot be opened for writing.
  const std::string save = work_.file("blocked.srm");
  write_file(save, "precious");
  ASSERT_EQ(mkdir((save + ".bak").c_str(), 0700), 0);
  LauncherModel& m = with_save(save);
  // The copy comes before the removal, so when it cannot be made the only remaining data stays
  // where it is.
  EXPECT_EQ(launcher_model_clear_sram(&m), 0);
  EXPECT_EQ(read_file(save), "precious");

  // A backup name of 600 characters or more is refused.
  std::string deep = work_.path();
  // The path is built from several folders because one name may not exceed 255 bytes. Each round
  // adds 151 characters, so the loop ends between 400 and 550 and leaves a last name of 45 to 195.
  while (deep.size() < 400) {
    deep += "/" + std::string(150, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  deep += "/" + std::string(595 - deep.size(), 'n');  // 596 characters
  write_file(deep, "kept");
  // Proves that the system accepts a path this long. The refusal below then comes from the length
  // of the backup name, 596 + 4 = 600, and not from a missing save.
  ASSERT_EQ(read_file(deep), "kept");
  LauncherModel& d = with_save(deep);
  EXPECT_EQ(launcher_model_clear_sram(&d), 0);
  EXPECT_EQ(read_file(deep), "kept");

  // All three references name the one shared model, which now has no save path and therefore
  // nothing to clear.
  LauncherModel& e = with_save("");
  EXPECT_EQ(launcher_model_clear_sram(&e), 0);
}

// Clears killed at random moments: the copy "<save>.bak" is always a whole
// one (never emptied or cut), and the next start-up's sweep leaves only the
// save and its copy.
TEST_F(PeripheralFiles, AKilledClearNeverLeavesACutCopy) {
  const std::string save = work_.file("game.srm");
  // The two contents differ in both length and letter, so a cut copy or a mixture of them equals
  // neither.
  const std::string a(1 << 20, 'a'), b(1 << 19, 'b');
  LauncherModel& m = with_save(save);
  kill_writers_at_random(
      30, 20000,
      [&] {
        // Has no end of its own: the writer goes on until it is killed. Each clear follows a
        // complete write of the save, so it starts from whole contents even if the round before
        // was killed in the middle of one.
        for (int i = 0;; ++i) {
          write_file(save, i % 2 ? b : a);
          launcher_model_clear_sram(&m);
        }
      },
      [&](int round, int delay) {
        // A writer killed early may not have made a copy yet, which is no failure.
        if (!file_exists(save + ".bak")) return;
        const std::string copy = read_file(save + ".bak");
        EXPECT_TRUE(copy == a || copy == b) << "round " << round << " after " << delay << " us: " << copy.size();
      });
  platform_atomic_sweep_stale(work_.path().c_str());
  // Either file may be absent, depending on where the last kill fell; what matters is that nothing
  // else remains.
  for (const std::string& name : list_folder(work_.path()))
    EXPECT_TRUE(name == "game.srm" || name == "game.srm.bak") << name;
}

// Here the host leaves the bindings to the launcher, so a toggle has to reach the binding file at
// once. The file is read back after each one.
TEST_F(PeripheralFiles, ZapperThroughTheBindingFile) {
  const std::string binds = work_.file("keybinds.ini");
  LauncherModel& m = load("NINTENDO ENTERTAINMENT SYSTEM", 2, [&](FerroxLauncherCIntegration& in) {
    in.light_gun_offered = 1;
    in.binds_path = binds.c_str();
  });
  launcher_binds_load(&m, nullptr, binds.c_str());
  m.zapper_mouse = 0;
  m.zapper_crosshair = 0;
  launcher_model_toggle_zapper_mouse(&m);
  // Values that neither setting can have, so a read that leaves one of them unset is noticed.
  int mouse = -5, crosshair = -5;
  fui_nes_zapper_get(binds.c_str(), &mouse, &crosshair);
  EXPECT_EQ(mouse, 1);
  EXPECT_EQ(crosshair, 0);
  launcher_model_toggle_zapper_crosshair(&m);
  fui_nes_zapper_get(binds.c_str(), &mouse, &crosshair);
  // Writing the second setting must keep the first one in the file.
  EXPECT_EQ(mouse, 1);
  EXPECT_EQ(crosshair, 1);
  // The file already carries the changes, so none is reported to the host; these fields serve only
  // hosts that keep the bindings themselves.
  EXPECT_EQ(m.zapper_mouse_change, 0);
  EXPECT_EQ(m.zapper_crosshair_change, 0);
}

}  // namespace
