// Controller profiles: detection, identity, the preferences file (reading,
// storing, refusals, a failed write, a folder that cannot be synced), the
// generic mapping and the mapping database, and the mask rewrite of each
// layout on SDL virtual joysticks through the runner's controllers (the
// descriptor's hooks lead here).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/host/controller_profiles.h"
#include "runtime/host/controller_profiles_internal.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/input_map.h"
#include "tests/host/host_test_files.h"
#include "tests/host/input_test_spec.h"
#include "tests/host/virtual_pad.h"
#include "tests/support/folder_sync_fault.h"

namespace {

// Drives the controller profiles from recognising a pad to the button mask a player gets. Loading
// derives the preferences file from the settings path, reads the stored choices and identifies the
// attached pads; remembering a pad's facts ties it to a player, and get and set then work on the
// choice stored under that pad's identity. The mask tests send virtual button presses through
// gamepad_player_mask, where the profile in force rewrites the result. Player slots, preferences
// and g_input_map are global, so the fixture resets its input state before each test, and a choice
// needs a load and a known pad first.
const char* const kGuid = "0300f1ac5e0400008e02000014010000";

std::string identity(const char* serial, const char* path, const char* name) {
  char out[CONTROLLER_IDENTITY_BYTES];
  return controller_identity(kGuid, serial, path, name, out, sizeof out);
}

// Facts of a pad of one model; the serial tells two apart.
ControllerFacts facts(int32_t instance_id, const char* serial, const char* name = "Twin Pad") {
  // The path stays null and the ids are fixed, so two such pads differ in identity by their serial
  // alone. The name plays no part while a serial is given.
  return ControllerFacts{instance_id, kGuid, serial, nullptr, name, 0x1209, 0x0002};
}

std::string hex8(uint32_t v) {
  char out[9];
  snprintf(out, sizeof out, "%08x", v);
  return out;
}

TEST(ControllerDetect, Table) {
  struct Row {
    const char* name;
    uint16_t vendor, product;
    int32_t profile;
  } rows[] = {
      {"M30 gamepad", 0x0CA3, 0x0024, 3},
      {"8BitDo m30 Receiver", 3235, 36, 3},
      {"M30 XInput", 0x0CA3, 0x0024, 3},  // the receiver's ids come first
      {"M30 XInput", 0x045E, 0x028E, 4},
      {"Xbox pad M30", 0x1234, 0x0001, 4},
      {"M30 Modkit", 0x1234, 0x0001, 2},
      {"M30", 0x2DC8, 0x5002, 2},
      {"xbox m30", 0x1234, 0x0001, 2},  // "Xbox" is compared exactly
      {"M3 0", 0x1234, 0x0001, 1},
      {"Pad", 11720, 0x5101, 2},  // bit 8 ignored
      {"Pad", 11720, 0x5001, 2},
      {"Pad", 11720, 0x5006, 2},
      {"Pad", 11720, 0x5106, 1},
      {"Pad", 11720, 0x5002, 1},
      {"Pad", 0x0CA3, 0x0024, 1},
      {nullptr, 0x1234, 0x0001, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(controller_detect(r.name, r.vendor, r.product), r.profile)
        << (r.name ? r.name : "(none)") << " " << r.vendor << ":" << r.product;
}

TEST(ControllerIdentity, SerialElsePathElseName) {
  // The hash of an empty string is the FNV-1a starting value, so a pad without serial, path or
  // name still gets an identity, ending in 811c9dc5. An empty field counts as missing and the next
  // one is tried. The whole is 32 GUID digits, a dash and 8 hash digits, 41 characters.
  EXPECT_EQ(controller_fnv1a32(""), 0x811c9dc5u);
  EXPECT_EQ(controller_fnv1a32("a"), 0xe40c292cu);
  EXPECT_EQ(controller_fnv1a32("foobar"), 0xbf9cf968u);
  const std::string g = std::string(kGuid) + "-";
  EXPECT_EQ(identity("foobar", "/dev/input/event3", "Pad"), g + "bf9cf968");
  EXPECT_EQ(identity("", "/dev/input/event3", "Pad"), g + hex8(controller_fnv1a32("/dev/input/event3")));
  EXPECT_EQ(identity(nullptr, "", "a"), g + "e40c292c");
  EXPECT_EQ(identity(nullptr, nullptr, nullptr), g + "811c9dc5");
  EXPECT_EQ(identity(nullptr, nullptr, "a").size(), 41u);
}

TEST(ControllerPreferencesPath, BesideTheSettingsFile) {
  const std::string long_dir(1000, 'd');
  // The file name has 24 characters: 998 + 1 + 24 = 1023 still fits with its terminator. One more
  // letter in the folder gives an empty path instead of a cut one, which could name a different
  // file.
  const std::string fits(1023 - 24 - 1, 'e');  // folder + "/" + the name = 1023 characters
  struct Row {
    std::string settings;
    bool null;
    std::string file;
  } rows[] = {
      {"/home/p/settings.ini", false, "/home/p/vaskorin-controllers.ini"},
      {"C:\\Games\\settings.ini", false, "C:\\Games\\vaskorin-controllers.ini"},
      {"a\\b/settings.ini", false, "a\\b/vaskorin-controllers.ini"},
      {"a/b\\settings.ini", false, "a/b\\vaskorin-controllers.ini"},
      {"settings.ini", false, "vaskorin-controllers.ini"},
      {"", true, "vaskorin-controllers.ini"},
      {"dir/", false, "dir/vaskorin-controllers.ini"},
      {fits + "/x", false, fits + "/vaskorin-controllers.ini"},
      {fits + "e/x", false, ""},
      {long_dir + "/settings.ini", false, ""},
  };
  for (const Row& r : rows) {
    char out[CONTROLLER_FILE_PATH_BYTES];
    EXPECT_EQ(std::string(controller_preferences_path(r.null ? nullptr : r.settings.c_str(), out, sizeof out)),
              r.file)
        << r.settings.size();
  }
}

TEST(ControllerMapping, GenericTextOfTwelveButtonsSixAxesAndAHat) {
  char out[CONTROLLER_MAPPING_BYTES];
  // SDL hats report up, right, down and left as the bits 1, 2, 4 and 8, hence h0.1 to h0.8. Eleven
  // buttons get a name, b0 to b10; the twelfth is left out of the text.
  const size_t n = controller_generic_mapping("03000000aaaa0000bbbb000000000000", 12, 6, 1, out, sizeof out);
  const std::string expected =
      "03000000aaaa0000bbbb000000000000,Generic SDL joystick,"
      "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,guide:b8,leftstick:b9,rightstick:b10,"
      "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
      "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,";
  EXPECT_EQ(std::string(out), expected);
  EXPECT_EQ(n, expected.size());
  // The call fills out before the string constructor reads it, since arguments are evaluated
  // first; its return value is the text's length.
  EXPECT_EQ(std::string(out, controller_generic_mapping("g", 2, 0, 0, out, sizeof out)),
            "g,Generic SDL joystick,a:b0,b:b1,");
  EXPECT_EQ(controller_generic_mapping("g", 12, 6, 1, out, 40), 0u) << "too small a buffer gives no text";
  EXPECT_STREQ(out, "");
}

TEST(ControllerDefaults, GameTwoBindings) {
  input_map_init_defaults();
  // Players 2 and 4 start on the same device so that the two outcomes can be told apart: player 2
  // is moved to 0, player 4 keeps 1.
  g_input_map[1].device = 1;
  g_input_map[3].device = 1;
  vask_controller_defaults();
  const PadBinding expected[INPUT_BUTTONS] = {{2, 1, -1}, {2, 1, 1}, {2, 0, -1}, {2, 0, 1}, {1, 0, 0},  {1, 1, 0},
                                              {2, 5, 1},  {1, 6, 0}, {1, 2, 0},  {1, 3, 0}, {1, 10, 0}, {1, 4, 0}};
  for (int p = 0; p < INPUT_PLAYERS; ++p) {
    EXPECT_EQ(g_input_map[p].pad_type, 1) << p;
    EXPECT_EQ(g_input_map[p].deadzone, 25) << p;
    for (int i = 0; i < INPUT_BUTTONS; ++i) {
      EXPECT_EQ(g_input_map[p].pads[i].kind, expected[i].kind) << p << " " << i;
      EXPECT_EQ(g_input_map[p].pads[i].index, expected[i].index) << p << " " << i;
      EXPECT_EQ(g_input_map[p].pads[i].sign, expected[i].sign) << p << " " << i;
    }
  }
  EXPECT_EQ(g_input_map[0].device, 3);
  EXPECT_EQ(g_input_map[1].device, 0);
  EXPECT_EQ(g_input_map[3].device, 1) << "other players' devices stay";
  EXPECT_EQ(g_input_map[0].keys[INPUT_BTN_UP], 82) << "keys stay";
}

class Profiles : public VirtualPads {
 protected:
  // settings_ is never written: loading needs it just for its folder, where the preferences file
  // is looked for. The profile hooks are switched on so that the runner's controllers reach the
  // code under test.
  void SetUp() override {
    VirtualPads::SetUp();
    input_test_reset();
    g_input_hooks.profiles = true;
    input_map_init_defaults();
    settings_ = dir_.file("settings.ini");
    prefs_ = dir_.file("vaskorin-controllers.ini");
  }
  int load(void) { return vask_controllers_load(settings_.c_str()); }
  static int32_t choice(int player) {
    // Starts at -1, which is no valid choice, so a call that reports success without storing a
    // value is noticed.
    int32_t v = -1;
    EXPECT_EQ(vask_controller_get(player == 0 ? "controls.p1_profile" : "controls.p2_profile", &v), 1);
    return v;
  }
  static int set(int player, int32_t profile) {
    return vask_controller_set(player == 0 ? "controls.p1_profile" : "controls.p2_profile", profile);
  }

  TempDir dir_;
  std::string settings_;
  std::string prefs_;
};

TEST_F(Profiles, PreferenceLinesOutOfRangeIgnoredAndSixtyFourAtMost) {
  std::string text = identity("five", nullptr, "") + "=5\n" + identity("minus", nullptr, "") + "=-1\n" +
                     "no equals sign\n=3\n" + identity("kept", nullptr, "") + "=4\n";
  // "kept" and n1 to n63 fill the 64 places, which leaves none for "sixty-fifth". The four bad
  // lines before them must not use up a place, or n63 would be lost and read as 0.
  for (int i = 1; i < 64; ++i) text += identity(("n" + std::to_string(i)).c_str(), nullptr, "") + "=2\n";
  text += identity("sixty-fifth", nullptr, "") + "=3\n";
  write_file(prefs_, text);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(controller_preference_count(), 64u);
  EXPECT_EQ(std::string(controller_settings_file()), prefs_);

  struct Row {
    const char* serial;
    int32_t chosen;
  } rows[] = {{"five", 0}, {"minus", 0}, {"kept", 4}, {"n63", 2}, {"sixty-fifth", 0}};
  // Facts with the instance id a player already has are ignored, so every row needs a new id to be
  // looked up at all.
  int32_t id = 100;
  for (const Row& r : rows) {
    controller_remember_facts(0, ControllerFacts{id++, kGuid, r.serial, nullptr, "", 1, 1});
    EXPECT_EQ(choice(0), r.chosen) << r.serial;
  }
}

TEST_F(Profiles, LastDuplicateWinsAndANewChoiceRewritesTheEarlierLine) {
  const std::string twin = identity("S-1", nullptr, "Twin Pad");
  write_file(prefs_, twin + "=2\nother-00000000=1\n" + twin + "=3\n");
  load();
  testing::internal::CaptureStderr();
  controller_remember_facts(0, facts(7, "S-1"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[controllers] P1 Twin Pad: M30 Mini 2.4GHz receiver; Genesis pad follows the selected 3/6-button "
            "protocol\n");
  EXPECT_EQ(choice(0), 3);
  // The new value goes into the first line with this identity; the other lines keep their order
  // and content, the later duplicate included.
  ASSERT_EQ(set(0, 4), 1);
  EXPECT_EQ(read_file(prefs_), twin + "=4\nother-00000000=1\n" + twin + "=3\n");
  EXPECT_EQ(choice(0), 4);
}

TEST_F(Profiles, IdenticalPadsWithDifferentSerialsKeepTheirChoices) {
  load();
  controller_remember_facts(0, facts(1, "S-1"));
  controller_remember_facts(1, facts(2, "S-2"));
  ASSERT_EQ(set(0, 2), 1);
  ASSERT_EQ(set(1, 3), 1);
  EXPECT_EQ(read_file(prefs_), identity("S-1", nullptr, "") + "=2\n" + identity("S-2", nullptr, "") + "=3\n");

  // Another run, the pads the other way round: each keeps its own choice.
  load();
  // New instance ids stand for pads plugged in again. The choices follow the serials, so player 1
  // now gets the 3 that player 2 stored.
  controller_remember_facts(0, facts(5, "S-2"));
  controller_remember_facts(1, facts(6, "S-1"));
  EXPECT_EQ(choice(0), 3);
  EXPECT_EQ(choice(1), 2);
}

TEST_F(Profiles, IdentificationLinesAndNames) {
  load();
  struct Row {
    ControllerFacts facts;
    const char* line;
    const char* name;
  } rows[] = {
      {{1, kGuid, nullptr, nullptr, "Some Pad", 1, 1},
       "[controllers] P1 Some Pad: Automatic -> SDL bindings (physical model not identified); Genesis pad follows "
       "the selected 3/6-button protocol\n",
       "Some Pad"},
      {{2, kGuid, nullptr, nullptr, "M30 gamepad", 0x0CA3, 0x0024},
       "[controllers] P1 M30 gamepad: Automatic -> M30 Mini 2.4GHz receiver; Genesis pad follows the selected "
       "3/6-button protocol\n",
       "M30 gamepad"},
      {{3, kGuid, nullptr, nullptr, nullptr, 1, 1},
       "[controllers] P1 SDL controller: Automatic -> SDL bindings (physical model not identified); Genesis pad "
       "follows the selected 3/6-button protocol\n",
       "SDL controller"},
  };
  for (const Row& r : rows) {
    testing::internal::CaptureStderr();
    controller_remember_facts(0, r.facts);
    // Called for every frame's worth of input or not, a repeat must stay silent; the captured text
    // would otherwise hold the line twice.
    controller_remember_facts(0, r.facts);  // the same instance: nothing happens
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line);
    EXPECT_STREQ(vask_controller_name(0), r.name);
  }
  EXPECT_STREQ(vask_controller_name(1), "No controller connected");
  EXPECT_STREQ(vask_controller_name(6), "No controller connected");
  EXPECT_STREQ(vask_controller_name(-1), "No controller connected");
  vask_controller_removed(0);
  vask_controller_removed(6);
  EXPECT_STREQ(vask_controller_name(0), "No controller connected");
  EXPECT_EQ(set(0, 2), 0) << "no controller";
}

TEST_F(Profiles, RefusedChoices) {
  load();
  controller_remember_facts(0, facts(1, "S-1"));
  int32_t v = 0;
  EXPECT_EQ(vask_controller_get("controls.p3_profile", &v), 0);
  EXPECT_EQ(vask_controller_get("controls.p1_profile", nullptr), 0);
  EXPECT_EQ(vask_controller_get(nullptr, &v), 0);
  EXPECT_EQ(vask_controller_set("controls.p3_profile", 2), 0);
  EXPECT_EQ(vask_controller_set(nullptr, 2), 0);
  // Choices run from 0, automatic, to 4. None of the refusals here may create the preferences
  // file, which is checked below.
  EXPECT_EQ(set(0, 5), 0);
  EXPECT_EQ(set(0, -1), 0);
  EXPECT_EQ(set(1, 2), 0) << "player 2 has no controller";
  EXPECT_FALSE(file_exists(prefs_));

  // A table of 64 takes no new identity, but still a new choice for a known one.
  std::string text;
  // n0 to n63 take every place, so S-1 cannot be added and the file must stay byte for byte the
  // same, while n0 can still change its value.
  for (int i = 0; i < 64; ++i) text += identity(("n" + std::to_string(i)).c_str(), nullptr, "") + "=2\n";
  write_file(prefs_, text);
  load();
  controller_remember_facts(0, facts(1, "S-1"));
  EXPECT_EQ(set(0, 2), 0);
  EXPECT_EQ(read_file(prefs_), text);
  controller_remember_facts(1, facts(2, "n0"));
  EXPECT_EQ(set(1, 3), 1);

  // A folder that leaves no room for the file name: nothing is read or stored.
  const std::string deep = dir_.path() + "/" + std::string(1000, 'd') + "/settings.ini";
  // The folder name alone has 1000 characters, so no path can be built; the file name becomes
  // empty and a choice is refused instead of being held in memory only.
  vask_controllers_load(deep.c_str());
  EXPECT_STREQ(controller_settings_file(), "");
  controller_remember_facts(0, facts(1, "S-1"));
  EXPECT_EQ(set(0, 2), 0);
}

TEST_F(Profiles, FailedWriteKeepsTheFileAndTheChoice) {
  const std::string folder = dir_.file("user");
  std::filesystem::create_directory(folder);
  const std::string settings = folder + "/settings.ini";
  const std::string prefs = folder + "/vaskorin-controllers.ini";
  vask_controllers_load(settings.c_str());
  controller_remember_facts(0, facts(1, "S-1"));
  controller_remember_facts(1, facts(2, "S-2"));
  ASSERT_EQ(set(0, 2), 1);
  // Removing the folder makes the write fail whatever rights the test runs with. Two undo paths
  // follow: player 1's existing entry has to go back from 3 to 2, and player 2's newly added entry
  // has to disappear, which leaves the automatic choice 0.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(set(0, 3), 0);
  EXPECT_EQ(set(1, 4), 0);
  EXPECT_EQ(choice(0), 2);
  EXPECT_EQ(choice(1), 0);
  EXPECT_EQ(controller_preference_count(), 1u) << "the appended entry is taken back";
  EXPECT_FALSE(file_exists(folder));
  // The folder back: the next write holds the earlier choice, not the failed ones.
  std::filesystem::create_directory(folder);
  ASSERT_EQ(set(1, 1), 1);
  EXPECT_EQ(read_file(prefs), identity("S-1", nullptr, "") + "=2\n" + identity("S-2", nullptr, "") + "=1\n");
  EXPECT_EQ(list_folder(folder), std::set<std::string>{"vaskorin-controllers.ini"}) << "no temporary file left";
}

// Folder commits that fail after the rename (fsync of a folder wrapped): the
// new file is in place and the next start reads it, so the choice is kept
// and said to be written, once, with the folder's failure.
TEST_F(Profiles, AChoiceWhoseFolderCannotBeSyncedIsKept) {
  load();
  controller_remember_facts(0, facts(1, "S-1"));
  g_folder_sync_fault = EIO;
  testing::internal::CaptureStderr();
  const int stored = set(0, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  // Cleared before the checks, so that the later load and other tests run with working folder
  // syncs.
  g_folder_sync_fault = 0;
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(choice(0), 3);
  EXPECT_EQ(err, "[controllers] " + prefs_ + " written, but its folder could not be synced: " +
                     std::strerror(EIO) + "; it may not survive a power cut\n");
  EXPECT_EQ(read_file(prefs_), identity("S-1", nullptr, "") + "=3\n");
  load();
  controller_remember_facts(0, facts(2, "S-1"));
  EXPECT_EQ(choice(0), 3) << "the next start's choice";
}

TEST_F(Profiles, LoadIdentifiesAttachedControllersInDeviceOrder) {
  VirtualPadSpec spec;
  spec.name = "First Pad";
  attach_pad(spec);
  spec.name = "M30 XInput";
  attach_pad(spec);
  testing::internal::CaptureStderr();
  // The result counts the attached pads, not the stored preferences. Players are given out by SDL
  // device index, so the pad attached first becomes P1.
  EXPECT_EQ(load(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[controllers] P1 First Pad: Automatic -> SDL bindings (physical model not identified); Genesis pad "
            "follows the selected 3/6-button protocol\n"
            "[controllers] P2 M30 XInput: Automatic -> M30 XInput; Genesis pad follows the selected 3/6-button "
            "protocol\n");
  EXPECT_STREQ(vask_controller_name(0), "First Pad");
  EXPECT_STREQ(vask_controller_name(1), "M30 XInput");
  // SDL finds a joystick by instance id only while it is open, so null shows that loading released
  // what it opened to read the pad's facts.
  EXPECT_EQ(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0)), nullptr) << "closed again";
}

TEST_F(Profiles, PrepareRegistersAGenericMappingOnce) {
  VirtualPadSpec spec;
  spec.name = "Odd Stick";
  // Attached as a plain joystick, the stick has no mapping and SDL does not treat it as a game
  // controller until one is registered.
  spec.game_controller = false;
  spec.buttons = 12;
  spec.axes = 6;
  spec.hats = 1;
  attach_pad(spec);
  spec.name = "Empty Stick";
  spec.product = 0x0009;  // SDL's mapping lookup would take the first stick's by vendor and product
  spec.buttons = spec.axes = spec.hats = 0;
  attach_pad(spec);
  ASSERT_FALSE(SDL_IsGameController(0));
  testing::internal::CaptureStderr();
  vask_controller_prepare(0);
  vask_controller_prepare(0);  // a game controller now: nothing more
  vask_controller_prepare(1);  // nothing to map
  vask_controller_prepare(2);
  vask_controller_prepare(-1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[controllers] Generic SDL/DirectInput mapping registered for Odd Stick; bindings are configurable\n");
  EXPECT_TRUE(SDL_IsGameController(0));
  EXPECT_FALSE(SDL_IsGameController(1));
  // SDL allocates this text for the caller, who has to release it with SDL_free.
  char* mapping = SDL_GameControllerMappingForDeviceIndex(0);
  ASSERT_NE(mapping, nullptr);
  EXPECT_NE(std::string(mapping).find(",Generic SDL joystick,a:b0,"), std::string::npos) << mapping;
  SDL_free(mapping);
}

TEST_F(Profiles, MappingDatabaseBesideTheProgram) {
  VirtualPadSpec spec;
  spec.name = "Fixture Stick";
  spec.vendor = 0x1209;
  spec.product = 0x00db;
  spec.game_controller = false;
  spec.buttons = 4;
  spec.axes = 2;
  attach_pad(spec);
  testing::internal::CaptureStderr();
  // Loading has to read the mapping database before it prepares the sticks: once the database
  // knows this one, SDL sees a game controller and no generic mapping is made. The "(database)" in
  // the name below shows which mapping won.
  EXPECT_EQ(load(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Generic"), std::string::npos) << err;
  ASSERT_TRUE(SDL_IsGameController(0));
  EXPECT_STREQ(SDL_GameControllerNameForIndex(0), "Fixture Stick (database)");
}

// The mask of player 1 through the runner's controllers and the
// descriptor's mask hook, after the buttons listed are pressed.
class ProfileMasks : public Profiles {
 protected:
  // Attaches before loading, so that load() identifies the pad as player 1, and opens the players'
  // controllers last. The returned instance id is what the button and axis helpers take.
  SDL_JoystickID plug(const char* name, uint16_t vendor, uint16_t product) {
    VirtualPadSpec spec;
    spec.name = name;
    spec.vendor = vendor;
    spec.product = product;
    const SDL_JoystickID id = attach_pad(spec);
    load();
    gamepad_init_players(0);
    return id;
  }
  // The buttons are released again after the mask is read, so that a press cannot leak into the
  // next call's result.
  static uint16_t mask_with(SDL_JoystickID id, std::initializer_list<int> buttons) {
    for (int b : buttons) set_button(id, b, true);
    const uint16_t mask = gamepad_player_mask(0);
    for (int b : buttons) set_button(id, b, false);
    return mask;
  }
};

TEST_F(ProfileMasks, DirectInputLayoutByRawButtons) {
  const SDL_JoystickID id = plug("Pad", 0x2DC8, 0x5101);  // detected 2
  // Raw 0, 1 and 7 are A, B and C; 3, 4, 6 and 10 are X, Y, Z and Mode, which a three-button pad
  // must not report. Raw 2 has no place in this layout and gives 0. Raw 11 is Start, 0x080, and
  // with the virtual pad's Up, 0x001, makes 0x081.
  struct Row {
    int raw;
    uint16_t three, six;
  } rows[] = {{0, 0x040, 0x040}, {1, 0x010, 0x010}, {7, 0x020, 0x020}, {3, 0, 0x100}, {4, 0, 0x200},
              {6, 0, 0x400},     {10, 0, 0x800},    {2, 0, 0},          {14, 0x008, 0x008},
              // Raw 11 is also the virtual pad's d-pad up: Start with Up.
              {11, 0x081, 0x081}};
  for (const Row& r : rows) {
    // Changed while the pad stays open: the pad type takes effect at the next mask.
    g_input_map[0].pad_type = 0;
    EXPECT_EQ(mask_with(id, {r.raw}), r.three) << "three-button, raw " << r.raw;
    g_input_map[0].pad_type = 1;
    EXPECT_EQ(mask_with(id, {r.raw}), r.six) << "six-button, raw " << r.raw;
  }
}

TEST_F(ProfileMasks, ReceiverLayoutChosenForAnUnknownPad) {
  const SDL_JoystickID id = plug("Pad", 0x1209, 0x0003);  // detected 1
  // The choice overrides the detected profile at once, without another load. The numbering differs
  // from the DirectInput layout: raw 0 is Y here and A there, raw 2 is A here and nothing there.
  ASSERT_EQ(set(0, 3), 1);
  g_input_map[0].pad_type = 1;
  struct Row {
    int raw;
    uint16_t mask;
  } rows[] = {{2, 0x040}, {1, 0x010}, {5, 0x020}, {3, 0x100}, {0, 0x200}, {4, 0x400}, {9, 0x080}, {8, 0x800}};
  for (const Row& r : rows) EXPECT_EQ(mask_with(id, {r.raw}), r.mask) << "raw " << r.raw;
}

TEST_F(ProfileMasks, XInputLayoutAndTheRightTrigger) {
  const SDL_JoystickID id = plug("M30 XInput", 0x045E, 0x028E);  // detected 4
  g_input_map[0].pad_type = 1;
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_A}), 0x040);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}), 0x400);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_BACK}), 0x800);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}), 0) << "the Y binding is dropped";
  // SDL scales the raw trigger -32768..32767 to 0..32767.
  SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
  // The trigger counts as C from 8192 of 32767, about a quarter of its travel. Raw -16384 arrives
  // as 8191 and gives nothing, -16383 arrives as 8192 and gives 0x020. The axis value is asserted
  // first, so a change in SDL's scaling is not mistaken for a wrong threshold.
  set_axis(id, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16384);
  ASSERT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 8191);
  EXPECT_EQ(gamepad_player_mask(0), 0);
  set_axis(id, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16383);
  ASSERT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 8192);
  EXPECT_EQ(gamepad_player_mask(0), 0x020);
  // The trigger is still held, so Left, 0x004, joins C, 0x020, to make 0x024.
  set_axis(id, SDL_CONTROLLER_AXIS_LEFTX, -20000);
  EXPECT_EQ(gamepad_player_mask(0), 0x024) << "directions from the bindings stay";
}

TEST_F(ProfileMasks, CustomBindingsFollowTheMapWithoutTheDpadAdditions) {
  const SDL_JoystickID id = plug("Pad", 0x1209, 0x0003);  // detected 1
  // With Right unbound, the d-pad's right can reach the mask only through the addition made for an
  // automatic choice. Choosing 1 by hand differs from automatic detection of 1: the addition goes
  // and d-pad right gives 0, while d-pad left still gives 0x004 through its own binding.
  g_input_map[0].pads[INPUT_BTN_RIGHT] = PadBinding{0, 0, 0};
  // Automatic on an unknown pad: the bindings plus the d-pad.
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}), 0x008);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_A}), 0x010);
  ASSERT_EQ(set(0, 1), 1);
  EXPECT_EQ(choice(0), 1);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}), 0);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_A}), 0x010);
  EXPECT_EQ(mask_with(id, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}), 0x004);
  // The choice is stored under the pad's identity (no serial or path: its name).
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(0), guid, sizeof guid);
  EXPECT_EQ(read_file(prefs_), std::string(guid) + "-" + hex8(controller_fnv1a32("Pad")) + "=1\n");
}

TEST_F(ProfileMasks, RemovalForgetsThePlayersController) {
  const SDL_JoystickID id = plug("Pad", 0x1209, 0x0003);
  gamepad_player_mask(0);
  EXPECT_STREQ(vask_controller_name(0), "Pad");
  detach_pad(id);
  // Detaching alone is not enough: the player's slot is emptied when the removal event is handled.
  deliver_events();
  EXPECT_STREQ(vask_controller_name(0), "No controller connected");
  // Without a controller, or for a player number out of range, the mask has to come back
  // unchanged, and the null pad must not be used.
  EXPECT_EQ(vask_controller_mask(0, nullptr, 0x123), 0x123);
  EXPECT_EQ(vask_controller_mask(6, nullptr, 0x123), 0x123);
}

}  // namespace
