// Controller profiles of the PlayStation, Nintendo 64 and SNES hosts over
// their files in a temporary working folder, and pad assignment as passes
// over polled controller lists.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/binds/fui_pad_binds.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "tests/launcher/binds_test_support.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;
// Byte copy of the model for the test that expects no change at all; static for the same reason as
// the model itself.
LauncherModel s_before;

// All three are 32 characters long, so kGuidA + 24 is its last eight characters, the part a
// fallback name shows.
const char* const kGuidA = "030000005e0400008e02000010010000";
const char* const kGuidB = "03000000c82d00000090000011010000";
const char* const kGuidC = "050000004c050000cc09000000810000";

// Fills the one shared model again and returns it, so a second call discards the state of the
// first and an earlier pointer sees the new content. The default of 8 players makes player numbers
// 1 to 8 usable.
LauncherModel* load(const char* system, int players = 8) {
  FerroxLauncherCIntegration in = {};
  FerroxLauncherCSettings settings = {};
  in.system_name = system;
  in.players = players;
  launcher_model_init(&s_model, &settings, &in, nullptr);
  launcher_binds_load(&s_model, nullptr, nullptr);
  return &s_model;
}

// Players are counted from 1 here and from 0 in the model. Source 2 is a gamepad; an empty guid
// makes a gamepad player with no controller chosen yet. The default name is the placeholder that
// the stores do not treat as a real name.
void on_pad(LauncherModel* m, int player, const char* guid, const char* name = "Gamepad", int32_t id = 0) {
  launcher_model_set_source(m, player - 1, 2, id, name, guid);
}

std::string shown(const LauncherModel* m, int player) { return m->pad_name[player - 1]; }
// Despite the P1 in their names, GuidP1 and SourceP1 are arrays with one entry per player.
std::string key(const LauncherModel* m, int player) { return m->settings.GuidP1[player - 1]; }
int source(const LauncherModel* m, int player) { return m->settings.SourceP1[player - 1]; }

// Asks the store rather than the model, so a test can tell a name that was saved from one that is
// merely shown.
std::string psx_name(const char* guid) {
  char name[64] = {};
  fui_psx_pad_binds_name("input.ini", guid, name, sizeof name);
  return name;
}

std::string snes_value(const char* guid, const char* entry) {
  // Zeroed first, so an entry that yields nothing compares equal to an empty string.
  char value[768] = {};
  snes_profile_get(guid, entry, value, sizeof value);
  return value;
}

// Comparing two of these maps finds files that were added, removed or changed in content. A
// rewrite with identical content does not show, which is why one test also compares write times.
std::map<std::string, std::string> folder_files() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path().string());
  return files;
}

LauncherGamepadInfo pad(int32_t id, const char* name, const char* guid) {
  // Zeroing ends the fixed-size texts and clears the fields not set here; snprintf cuts a text
  // that is too long.
  LauncherGamepadInfo info = {};
  info.instance_id = id;
  snprintf(info.name, sizeof info.name, "%s", name);
  snprintf(info.guid, sizeof info.guid, "%s", guid);
  return info;
}

// Three profiles with different traits: the first is ordinary, the second has a deadzone above
// 100, and the third has an empty list and no deadzone at all.
const char* const kSnesProfiles =
    "[Controller.030000005e0400008e02000010010000]\n"
    "Controls = b, a, y, x, leftshoulder, rightshoulder, start, back, dpup, dpdown, dpleft, dpright\n"
    "Deadzone = 33\n"
    "Name = Left Hand\n"
    "[Controller.03000000c82d00000090000011010000]\n"
    "Controls = a, b, x, y, leftshoulder, rightshoulder, start, back, dpup, dpdown, dpleft, dpright\n"
    "Deadzone = 250\n"
    "Name = Right Hand\n"
    "[Controller.050000004c050000cc09000000810000]\n"
    "Controls = \n"
    "Name = Bare\n";

using PadProfiles = InTempFolder;

// The operations take the player number counted from 1. Checks look at both the model and the
// file, since an operation has to keep the two in step.
TEST_F(PadProfiles, OperationsOverTheirFiles) {
  const std::string tail = std::string("Controller \xE2\x80\xA6") + (kGuidA + 24);
  // act runs on a fresh model and an empty folder; check then gets the same model as const, so it
  // cannot change what it inspects.
  struct Case {
    const char* name;
    const char* system;
    std::function<void(LauncherModel*)> act;
    std::function<void(const LauncherModel*)> check;
  };
  const Case cases[] = {
      {"psx save of a placeholder name shows the key's tail", "PLAYSTATION",
       [](LauncherModel* m) {
         // The pad carries the placeholder name, so saving has to derive one from the key, giving
         // Controller, an ellipsis and 10010000. That derived name goes to the store and the model
         // but does not count as custom.
         on_pad(m, 1, kGuidA);
         launcher_binds_save_psx_gamepad(m, 1);
       },
       [&](const LauncherModel* m) {
         EXPECT_EQ(shown(m, 1), tail);
         EXPECT_EQ(psx_name(kGuidA), tail);
         EXPECT_EQ(launcher_binds_psx_name_is_custom(kGuidA), 0);
       }},
      {"psx save keeps a custom name custom", "PLAYSTATION",
       [](LauncherModel* m) {
         on_pad(m, 1, kGuidA);
         launcher_binds_rename_psx_gamepad(m, 1, "Mine");
         // Saving again passes through the same path as a first save and must not clear the custom
         // mark set by the rename.
         launcher_binds_save_psx_gamepad(m, 1);
       },
       [](const LauncherModel* m) {
         EXPECT_EQ(shown(m, 1), "Mine");
         EXPECT_EQ(psx_name(kGuidA), "Mine");
         EXPECT_EQ(launcher_binds_psx_name_is_custom(kGuidA), 1);
       }},
      {"psx delete frees every player on that controller", "PLAYSTATION",
       [](LauncherModel* m) {
         on_pad(m, 2, kGuidA, "Pad A");
         on_pad(m, 3, kGuidB, "Pad B");
         on_pad(m, 5, kGuidA, "Pad A");
         // Saved through player 2 and deleted through player 5: the profile belongs to the
         // controller, not to the player, so both lose it. Player 3 on another controller stays as
         // it was.
         launcher_binds_save_psx_gamepad(m, 2);
         launcher_binds_delete_psx_gamepad(m, 5);
       },
       [](const LauncherModel* m) {
         for (int p : {2, 5}) {
           // A freed player falls back from source 2 to source 1, with key and name cleared.
           EXPECT_EQ(source(m, p), 1) << p;
           EXPECT_EQ(key(m, p), "") << p;
           EXPECT_EQ(shown(m, p), "") << p;
         }
         EXPECT_EQ(source(m, 3), 2);
         EXPECT_EQ(key(m, 3), kGuidB);
         // Pad B was assigned but not saved, so removing A leaves no remembered controller.
         EXPECT_EQ(launcher_binds_psx_known_count(), 0);
       }},
      {"psx apply of index 9 acts on player 8", "PLAYSTATION",
       [](LauncherModel* m) {
         on_pad(m, 8, kGuidB);
         // Written straight to the store, so the model can learn the name and the 42 from the
         // apply call alone.
         fui_psx_pad_binds_save_profile("input.ini", kGuidB, "Stored", 0, 42);
         // With eight players, 9 is brought down to 8 and so lands on the last array entry,
         // Deadzone[7].
         launcher_binds_apply_psx_pad_profile(m, 9);
       },
       [](const LauncherModel* m) {
         EXPECT_EQ(shown(m, 8), "Stored");
         EXPECT_EQ(m->settings.Deadzone[7], 42);
       }},
      {"n64 save and rename keep the store's name", "NINTENDO 64",
       [](LauncherModel* m) {
         on_pad(m, 1, kGuidA, "Stick");
         launcher_binds_save_n64_gamepad(m, 1);
         launcher_binds_rename_n64_gamepad(m, 1, "Renamed");
       },
       [](const LauncherModel* m) {
         char path[1024], name[64] = {};
         // A null base gives the bare file name in the working folder.
         fui_n64_pad_binds_path(nullptr, path, sizeof path);
         fui_n64_pad_binds_name(path, kGuidA, name, sizeof name);
         EXPECT_STREQ(name, "Renamed");
         EXPECT_EQ(shown(m, 1), "Renamed");
       }},
      {"snes apply clamps the deadzone and copies the list", "SUPER NINTENDO",
       [](LauncherModel* m) {
         write_file("config.ini", kSnesProfiles);
         on_pad(m, 1, kGuidA);
         on_pad(m, 2, kGuidB);
         launcher_binds_apply_snes_pad_profile(m, 1);
         launcher_binds_apply_snes_pad_profile(m, 2);
       },
       [](const LauncherModel* m) {
         EXPECT_EQ(m->settings.Deadzone[0], 33);
         // The profile says 250, which is clamped to 100.
         EXPECT_EQ(m->settings.Deadzone[1], 100);
         EXPECT_EQ(shown(m, 2), "Right Hand");
         const std::string text = read_file("config.ini");
         // Player 2 has an entry of its own for the copied list, ControlsP2.
         EXPECT_TRUE(text.find("ControlsP2") != std::string::npos) << text;
       }},
      {"snes apply without a deadzone or list", "SUPER NINTENDO",
       [](LauncherModel* m) {
         write_file("config.ini", std::string(kSnesProfiles) + "[GamepadMap]\nControls = kept\n");
         on_pad(m, 1, kGuidC);
         // A value unlike the default, so that the 10 expected below must come from the apply
         // call: a profile without a deadzone resets it and does not keep the previous one.
         m->settings.Deadzone[0] = 60;
         launcher_binds_apply_snes_pad_profile(m, 1);
       },
       [](const LauncherModel* m) {
         EXPECT_EQ(m->settings.Deadzone[0], 10);
         EXPECT_EQ(shown(m, 1), "Bare");
         // The profile's list is empty, and an empty list must not overwrite the mapping already
         // in [GamepadMap].
         EXPECT_TRUE(has_line(read_file("config.ini"), "Controls = kept")) << read_file("config.ini");
       }},
      {"snes delete empties the section", "SUPER NINTENDO",
       [](LauncherModel* m) {
         write_file("config.ini", kSnesProfiles);
         on_pad(m, 1, kGuidA);
         // Checked before the delete as well, so the 0 afterwards is a real change.
         EXPECT_EQ(launcher_binds_snes_profile_exists(m, 1), 1);
         launcher_binds_delete_snes_gamepad(m, 1);
       },
       [](const LauncherModel* m) {
         EXPECT_EQ(launcher_binds_snes_profile_exists(m, 1), 0);
         // Unlike the PSX delete, this one leaves the player on the gamepad.
         EXPECT_EQ(source(m, 1), 2);
         // The entries are blanked and NameCustom is set to 0, while the section header stays in
         // the file. A profile therefore counts as missing by its content, not by the absence of
         // its header.
         for (const char* entry : {"Controls", "Name", "Deadzone"}) EXPECT_EQ(snes_value(kGuidA, entry), "") << entry;
         EXPECT_EQ(snes_value(kGuidA, "NameCustom"), "0");
         EXPECT_TRUE(read_file("config.ini").find("[Controller.030000005e0400008e02000010010000]") !=
                     std::string::npos);
       }},
      {"snes save writes the pad map, deadzone and name", "SUPER NINTENDO",
       [](LauncherModel* m) {
         on_pad(m, 1, kGuidA, "Saved");
         m->settings.Deadzone[0] = 15;
         launcher_binds_save_snes_gamepad(m, 1);
       },
       [](const LauncherModel* m) {
         EXPECT_EQ(launcher_binds_snes_profile_exists(m, 1), 1);
         EXPECT_EQ(snes_value(kGuidA, "Deadzone"), "15");
         EXPECT_EQ(snes_value(kGuidA, "Name"), "Saved");
         // Saving a name that was not set by renaming writes no NameCustom entry, which differs
         // from the 0 that a delete leaves.
         EXPECT_EQ(snes_value(kGuidA, "NameCustom"), "");
         EXPECT_NE(snes_value(kGuidA, "Controls").find(", "), std::string::npos);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The files must go before load, which could otherwise pick up the profiles of the case
    // before. remove_all does not fail when there is nothing to remove.
    std::filesystem::remove_all("input.ini");
    std::filesystem::remove_all("input.cfg");
    std::filesystem::remove_all("config.ini");
    LauncherModel* m = load(c.system);
    c.act(m);
    c.check(m);
  }
}

TEST_F(PadProfiles, EmptyNamesAndMissingKeysChangeNothing) {
  LauncherModel* m = load("PLAYSTATION");
  on_pad(m, 1, kGuidA, "Pad A");
  // Puts a real profile on disk, so that the calls below have something they could damage.
  launcher_binds_save_psx_gamepad(m, 1);
  const auto files = folder_files();
  launcher_binds_rename_psx_gamepad(m, 1, "");
  launcher_binds_rename_psx_gamepad(m, 1, nullptr);
  launcher_binds_save_psx_gamepad(m, 2);  // keyboard player without a key
  launcher_binds_delete_psx_gamepad(m, 3);
  EXPECT_EQ(folder_files(), files);
  EXPECT_EQ(shown(m, 1), "Pad A");
  EXPECT_EQ(launcher_binds_psx_name_is_custom(""), 0);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(nullptr), 0);
}

TEST_F(PadProfiles, FallbackNameByKeyLength) {
  // The limit is eight characters: a key of seven is shown whole, while from eight on an ellipsis
  // and the last eight appear, even when those are the entire key.
  const struct {
    const char* key;
    const char* name;
  } cases[] = {{"", "Controller"}, {"abc", "Controller abc"}, {"abcdefg", "Controller abcdefg"},
               {"abcdefgh", "Controller \xE2\x80\xA6" "abcdefgh"}, {kGuidA, "Controller \xE2\x80\xA6" "10010000"}};
  for (const auto& c : cases) {
    LauncherModel* m = load("PLAYSTATION");
    // Gives the player the placeholder name, which hydration replaces with one built from the key.
    launcher_model_set_source(m, 0, 2, 0, "Gamepad", c.key);
    launcher_binds_hydrate_psx_pad_names(m);
    // An empty key leaves the player keyless, whose name stays.
    EXPECT_EQ(shown(m, 1), c.key[0] ? c.name : "Gamepad") << c.key;
  }
}

using PadAssignment = InTempFolder;

// When there are fewer pads than players, the PSX host lets players share. The SNES host treats
// the same situation differently and leaves the second player unbound.
TEST_F(PadAssignment, PsxTwoPlayersShareTheOnlyPad) {
  LauncherModel* m = load("PLAYSTATION");
  on_pad(m, 1, "");
  on_pad(m, 2, "");
  const LauncherGamepadInfo pads[] = {pad(7, "Only Pad", kGuidA)};
  launcher_binds_sync_psx_pad_sources(m, pads, 1);
  for (int p : {1, 2}) {
    EXPECT_EQ(key(m, p), kGuidA) << p;
    EXPECT_EQ(m->pad_instance[p - 1], 7) << p;
    EXPECT_EQ(shown(m, p), "Only Pad") << p;
  }
}

TEST_F(PadAssignment, PsxUnpluggedPadTakesTheStoredNameOrKeepsItsOwn) {
  LauncherModel* m = load("PLAYSTATION");
  fui_psx_pad_binds_save_profile("input.ini", kGuidA, "Stored A", 0, 10);
  // Instances 5 and 6 are missing from the polled list, so both pads count as unplugged. The one
  // pad present belongs to neither player and must not be handed to them.
  on_pad(m, 1, kGuidA, "Shown A", 5);
  on_pad(m, 2, kGuidB, "Shown B", 6);
  const LauncherGamepadInfo other[] = {pad(9, "Other", kGuidC)};
  launcher_binds_sync_psx_pad_sources(m, other, 1);
  // The stale instance is reset to 0. A has a stored name that replaces the shown one; B has none,
  // so its shown name remains.
  EXPECT_EQ(m->pad_instance[0], 0);
  EXPECT_EQ(shown(m, 1), "Stored A");
  EXPECT_EQ(m->pad_instance[1], 0);
  EXPECT_EQ(shown(m, 2), "Shown B");
}

TEST_F(PadAssignment, PsxNoPadFallsBackToRememberedControllers) {
  LauncherModel* m = load("PLAYSTATION");
  fui_psx_pad_binds_save_profile("input.ini", kGuidA, "Stored A", 0, 10);
  // Stored under the placeholder, so player 2 must be shown the tail of the key, 11010000.
  fui_psx_pad_binds_save_profile("input.ini", kGuidB, "Gamepad", 0, 10);
  on_pad(m, 1, "");
  on_pad(m, 2, "");
  // With no pad polled, keyless players take the remembered controllers in stored order, one each.
  launcher_binds_sync_psx_pad_sources(m, nullptr, 0);
  EXPECT_EQ(key(m, 1), kGuidA);
  EXPECT_EQ(shown(m, 1), "Stored A");
  EXPECT_EQ(key(m, 2), kGuidB);
  EXPECT_EQ(shown(m, 2), std::string("Controller \xE2\x80\xA6") + (kGuidB + 24));
}

TEST_F(PadAssignment, PsxOwnNameIsRememberedOnce) {
  LauncherModel* m = load("PLAYSTATION");
  fui_psx_pad_binds_save_profile("input.ini", kGuidA, "Old Name", 0, 10);
  on_pad(m, 1, kGuidA, "Old Name", 3);
  const LauncherGamepadInfo pads[] = {pad(3, "New Name", kGuidA)};
  // The stored name is not custom, so the pad's current name replaces it in both the model and the
  // file.
  launcher_binds_sync_psx_pad_sources(m, pads, 1);
  EXPECT_EQ(shown(m, 1), "New Name");
  EXPECT_EQ(psx_name(kGuidA), "New Name");
  const auto files = folder_files();
  // A second pass with nothing new must not write. The time is compared too, since a rewrite with
  // the same text would leave the folder maps equal.
  const auto written = std::filesystem::last_write_time("input.ini");
  launcher_binds_sync_psx_pad_sources(m, pads, 1);
  EXPECT_EQ(folder_files(), files);
  EXPECT_EQ(std::filesystem::last_write_time("input.ini"), written);

  // A custom stored name wins over the pad's own and is not rewritten.
  fui_psx_pad_binds_rename("input.ini", kGuidA, "Custom");
  const auto custom = folder_files();
  launcher_binds_sync_psx_pad_sources(m, pads, 1);
  EXPECT_EQ(shown(m, 1), "Custom");
  EXPECT_EQ(folder_files(), custom);
}

TEST_F(PadAssignment, SnesBindsPadsInOrderWithTheirProfiles) {
  write_file("config.ini", kSnesProfiles);
  LauncherModel* m = load("SUPER NINTENDO");
  on_pad(m, 1, "");
  on_pad(m, 2, "");
  // on_pad remembers instance 0: a keyless player remembers none.
  m->settings.pad_index[0] = m->settings.pad_index[1] = 0;
  // The instance ids differ from the list positions, so a mix-up of the two would show.
  const LauncherGamepadInfo pads[] = {pad(11, "First", kGuidA), pad(12, "Second", kGuidB)};
  launcher_binds_hydrate_snes_pad_names(m, pads, 2);
  EXPECT_EQ(key(m, 1), kGuidA);
  EXPECT_EQ(key(m, 2), kGuidB);
  // pad_index holds the instance id plus one, so instance 11 becomes 12 and 0 is free to mean
  // none.
  EXPECT_EQ(m->settings.pad_index[0], 12);
  EXPECT_EQ(m->settings.pad_index[1], 13);
  EXPECT_EQ(shown(m, 1), "Left Hand");
  EXPECT_EQ(shown(m, 2), "Right Hand");
  EXPECT_EQ(m->settings.Deadzone[0], 33);
  EXPECT_EQ(m->settings.Deadzone[1], 100);

  // Unplugged: the remembered instance is dropped, the key stays.
  launcher_binds_hydrate_snes_pad_names(m, pads + 1, 1);
  EXPECT_EQ(m->settings.pad_index[0], 0);
  EXPECT_EQ(key(m, 1), kGuidA);
  // Plugged in again under a new instance id: found by its GUID.
  const LauncherGamepadInfo again[] = {pad(12, "Second", kGuidB), pad(40, "First", kGuidA)};
  launcher_binds_hydrate_snes_pad_names(m, again, 2);
  EXPECT_EQ(m->settings.pad_index[0], 41);
  EXPECT_EQ(m->pad_instance[0], 40);
  EXPECT_EQ(m->settings.pad_index[1], 13);
}

TEST_F(PadAssignment, SnesMorePlayersThanPadsLeavesTheRestUnbound) {
  LauncherModel* m = load("SUPER NINTENDO");
  on_pad(m, 1, "");
  on_pad(m, 2, "");
  m->settings.pad_index[0] = m->settings.pad_index[1] = 0;
  const LauncherGamepadInfo pads[] = {pad(4, "One", kGuidC)};
  launcher_binds_hydrate_snes_pad_names(m, pads, 1);
  EXPECT_EQ(key(m, 1), kGuidC);
  EXPECT_EQ(shown(m, 1), "One");
  // The single pad is already taken by player 1 and is not given out twice.
  EXPECT_EQ(key(m, 2), "");
}

TEST_F(PadAssignment, LaunchPreparationBindsAndSavesEveryGamepadPlayer) {
  LauncherModel* m = load("PLAYSTATION");
  on_pad(m, 1, "");
  // This player already has a controller, and the keyless ones stand on both sides of it, so the
  // outcome shows in what order pads are handed out.
  on_pad(m, 2, kGuidA, "Pad A", 1);
  on_pad(m, 3, "");
  m->settings.Deadzone[0] = 150;
  m->settings.Deadzone[1] = -5;
  m->settings.Deadzone[2] = 20;
  const LauncherGamepadInfo pads[] = {pad(1, "Pad A", kGuidA), pad(2, "Pad B", kGuidB)};
  launcher_binds_prepare_psx_launch(m, pads, 2);
  // Player 1 takes the first pad though player 2 is on it.
  EXPECT_EQ(key(m, 1), kGuidA);
  // Pad A went to player 1, so player 3 gets the next in the list.
  EXPECT_EQ(key(m, 3), kGuidB);
  EXPECT_EQ(fui_psx_pad_binds_deadzone("input.ini", kGuidB), 20);
  EXPECT_EQ(psx_name(kGuidA), "Pad A");
  EXPECT_EQ(psx_name(kGuidB), "Pad B");
  // Player 1 and 2 share a profile: the last save holds, clamped.
  EXPECT_EQ(fui_psx_pad_binds_deadzone("input.ini", kGuidA), 0);
}

TEST_F(PadAssignment, LaunchPreparationClampsTheDeadzone) {
  LauncherModel* m = load("PLAYSTATION");
  on_pad(m, 1, "");
  // With a single gamepad player no second save can cover the upper limit: 150 must arrive in the
  // file as 100.
  m->settings.Deadzone[0] = 150;
  const LauncherGamepadInfo pads[] = {pad(1, "Pad A", kGuidA), pad(2, "Pad B", kGuidB)};
  launcher_binds_prepare_psx_launch(m, pads, 2);
  EXPECT_EQ(key(m, 1), kGuidA);
  EXPECT_EQ(fui_psx_pad_binds_deadzone("input.ini", kGuidA), 100);
  // Pad B is plugged in but has no player, so it is not remembered.
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
}

TEST_F(PadAssignment, OtherPlatformsAreLeftAlone) {
  // Each host with the routines of the other platforms.
  const struct {
    const char* system;
    bool psx_routines, snes_routine;
  } cases[] = {{"SEGA GENESIS", true, true}, {"NINTENDO 64", true, true}, {"PLAYSTATION", false, true},
               {"SUPER NINTENDO", true, false}};
  const LauncherGamepadInfo pads[] = {pad(1, "Pad A", kGuidA)};
  for (const auto& c : cases) {
    LauncherModel* m = load(c.system);
    // One player without a controller and one whose pad is not in the list: both are situations in
    // which the routines would act on their own platform.
    on_pad(m, 1, "");
    on_pad(m, 2, kGuidB, "Pad B", 4);
    // The whole model is compared as raw bytes, so a change to any field shows, including those
    // this test does not name.
    memcpy(&s_before, m, sizeof s_before);
    // Taken after load, so whatever loading itself writes is not counted as a change.
    const auto files = folder_files();
    if (c.psx_routines) {
      launcher_binds_sync_psx_pad_sources(m, pads, 1);
      launcher_binds_prepare_psx_launch(m, pads, 1);
    }
    if (c.snes_routine) launcher_binds_hydrate_snes_pad_names(m, pads, 1);
    EXPECT_EQ(memcmp(&s_before, m, sizeof s_before), 0) << c.system;
    EXPECT_EQ(folder_files(), files) << c.system;
  }
}

}  // namespace
