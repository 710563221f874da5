// The binding model driven from host records in temporary working folders:
// the default files per platform, the key and controller texts, a table of
// changes to the files and texts they touch, Genesis end to end through the
// runner's own writer and reader, and write faults injected through the file
// layer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "launcher/binds/fui_genesis_binds.h"
#include "launcher/binds/fui_psx_binds.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_model.h"
#include "runtime/host/app_config.h"
#include "runtime/host/input_map.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/read_fault.h"

namespace {

// Raised only around the change under test in AFailedWriteIsToldOncePerChange; the wrapper below
// reads it. It has to be down again before the next load, because some platforms store their
// default files while loading.
bool g_write_fault = false;

}  // namespace

// The __real_ and __wrap_ prefixes belong to the linker's --wrap option, which sends calls of the
// symbol to the __wrap_ function. The rest is the mangled name of the store function, with m for
// unsigned long, so a changed parameter type there changes both names here.
extern "C" int __real__Z26platform_atomic_file_storePKcPKvm(const char* path, const void* bytes, size_t length);
// Fails every whole-file store while g_write_fault is set.
extern "C" int __wrap__Z26platform_atomic_file_storePKcPKvm(const char* path, const void* bytes, size_t length) {
  // Nothing reaches the disk on this path, so the folder keeps its earlier contents and the test
  // can compare it before and after.
  if (g_write_fault) return 0;
  return __real__Z26platform_atomic_file_storePKcPKvm(path, bytes, length);
}

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// A controller id of 32 characters, so the field it is copied into needs 33 bytes with the
// terminator.
const char* const kGuid = "030000005e0400008e02000010010000";

using Tweak = std::function<void(FerroxLauncherCIntegration&, FerroxLauncherCSettings&)>;

// What load() starts from. Each argument has a default, so {} in a case table is a Genesis host
// with null paths and {"GAME BOY"} changes the system alone.
struct Host {
  Host(const char* system_name = "SEGA GENESIS", const char* config_path = nullptr,
       const char* binds_path = nullptr, Tweak change = nullptr)
      : system(system_name), config(config_path), binds(binds_path), tweak(std::move(change)) {}
  // The three pointers are kept as given, not copied: the strings must outlive the Host, as the
  // literals in the tables do.
  const char* system;
  const char* config;
  const char* binds;
  // Runs last in load(), over the fields already filled in; may be empty.
  Tweak tweak;
};

// Sets up the one shared model again and returns it. A pointer from an earlier call therefore
// points at the same, now reloaded, model.
LauncherModel* load(const Host& host) {
  FerroxLauncherCIntegration in = {};
  FerroxLauncherCSettings settings = {};
  in.system_name = host.system;
  in.players = 8;
  in.settings_path = host.config;
  in.binds_path = host.binds;
  // Before the set-up and the load, so both see what the tweak changed.
  if (host.tweak) host.tweak(in, settings);
  launcher_model_init(&s_model, &settings, &in, nullptr);
  // The paths come from the record rather than from the Host, so a path replaced by the tweak
  // counts. The set-up above must come first: it fills in the default texts that the load then
  // works over.
  launcher_binds_load(&s_model, in.settings_path, in.binds_path);
  return &s_model;
}

// Every file of the working folder with its contents.
std::map<std::string, std::string> folder_files() {
  // Keyed by file name, so two results compare equal whatever order the directory lists its files
  // in.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path().string());
  return files;
}

// Every shown text: "key 1 0" is player 1's first key of input 0.
std::map<std::string, std::string> shown_texts(const LauncherModel& m) {
  // The keys count players from 1 and inputs from 0: "key 1 5" is key_text[0][5].
  std::map<std::string, std::string> texts;
  const struct {
    const char* name;
    // Points at the rows of one model table. The row sizes are part of the type, so a text length
    // other than 32 in the model stops this from compiling.
    const char (*table)[FERROX_LAUNCHER_BUTTONS][32];
  } tables[] = {{"key", m.key_text}, {"key2", m.key2_text}, {"pad", m.pad_text}, {"pad2", m.pad2_text}};
  for (const auto& t : tables)
    for (int p = 0; p < FERROX_LAUNCHER_PLAYERS; ++p)
      for (int i = 0; i < FERROX_LAUNCHER_BUTTONS; ++i)
        texts[std::string(t.name) + " " + std::to_string(p + 1) + " " + std::to_string(i)] = t.table[p][i];
  for (int i = 0; i < LAUNCHER_MODEL_CAMERA_BINDS; ++i) texts["camera " + std::to_string(i)] = m.camera_text[i];
  return texts;
}

// The keys added, altered or removed between two maps. From {a:1, b:2} to {a:1, b:3, c:4} the
// result is {b, c}.
template <typename Map>
std::set<std::string> changed_keys(const Map& before, const Map& after) {
  std::set<std::string> keys;
  for (const auto& [key, value] : after) {
    const auto it = before.find(key);
    if (it == before.end() || it->second != value) keys.insert(key);
  }
  // The loop above walks only the later map, so a key that vanished has to be looked for from the
  // earlier one.
  for (const auto& [key, value] : before)
    if (!after.count(key)) keys.insert(key);
  return keys;
}

// Lets a test state an expected text by its key code, through the same label function that is
// checked against fixed texts in KeysAndGenesisControllers.
std::string label(int32_t code) {
  char text[32];
  launcher_binds_key_label(code, text, sizeof text);
  return text;
}

std::string pad_label(int32_t kind, int32_t index, int32_t sign) {
  char text[32];
  genesis_pad_label(kind, index, sign, text, sizeof text);
  return text;
}

using BindsModel = InTempFolder;

// Null and empty binding paths must lead to the same default files. Genesis writes nothing until a
// binding changes, while PSX and N64 already have both of their files after the load.
TEST_F(BindsModel, DefaultFilesPerPlatform) {
  // "input.cfg" holding a key for A shows it as every player's key text.
  const std::string n64_file = "kb.A.0=key:4\n";
  struct Case {
    const char* what;
    const char* system;
    const char* binds;
    std::string seed;  // input.cfg before the load ("" none)
    std::set<std::string> after_load, after_change;
  };
  const std::vector<Case> cases = {
      {"genesis, null", "SEGA GENESIS", nullptr, "", {}, {"settings.ini"}},
      {"genesis, empty", "SEGA GENESIS", "", "", {}, {"settings.ini"}},
      {"psx, null", "PLAYSTATION", nullptr, "", {"keybinds.ini", "input.ini"}, {"keybinds.ini", "input.ini"}},
      {"psx, empty", "PLAYSTATION", "", "", {"keybinds.ini", "input.ini"}, {"keybinds.ini", "input.ini"}},
      {"n64, null", "NINTENDO 64", nullptr, n64_file, {"input.cfg", "input.ini"}, {"input.cfg", "input.ini"}},
      {"n64, empty", "NINTENDO 64", "", n64_file, {"input.cfg", "input.ini"}, {"input.cfg", "input.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one temporary folder, so a file left by the last case would show up in this
    // one's set of names.
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    // After the clearing and before the load, which is what reads it.
    if (!c.seed.empty()) write_file("input.cfg", c.seed);
    LauncherModel* m = load({c.system, nullptr, c.binds, {}});
    std::set<std::string> names;
    for (const auto& [name, text] : folder_files()) names.insert(name);
    EXPECT_EQ(names, c.after_load);
    if (!c.seed.empty()) {
      // The seed's key:4 is SDL's scancode for A, and the single line has to show for eight
      // players.
      for (int p = 0; p < 8; ++p) EXPECT_STREQ(m->key_text[p][0], "A") << "player " << p + 1;
    }
    // The change takes players from 1 and the text table from 0, so player 1 is read back from
    // key_text[0]. Q is scancode 20, the number looked for in the file after the loop.
    launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q);
    names.clear();
    for (const auto& [name, text] : folder_files()) names.insert(name);
    EXPECT_EQ(names, c.after_change);
    EXPECT_STREQ(m->key_text[0][0], "Q");
  }
  // The last case stored the key as the keyboard line of input A.
  EXPECT_NE(read_file("input.cfg").find("kb.A.0=key:20"), std::string::npos);
}

TEST(BindsLabels, KeysAndGenesisControllers) {
  // Codes 513 to 517 are mouse buttons 1 to 5, just past SDL's 512 scancodes. The neighbour 518, a
  // negative code and a scancode without a name all read as unbound.
  const struct {
    int32_t code;
    const char* text;
  } keys[] = {{0, "(unbound)"},  {513, "Mouse1"}, {517, "Mouse5"}, {518, "(unbound)"},
              {1, "(unbound)"},  {-5, "(unbound)"}, {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_RETURN, "Return"}};
  for (const auto& k : keys) EXPECT_EQ(label(k.code), k.text) << k.code;

  // Kind 1 is a button and kind 2 an axis; the other kinds tried are unbound. A sign of 0 reads as
  // plus. An unknown axis still gets a text, "axis-", but an unknown button becomes "(unbound)".
  const struct {
    int32_t kind, index, sign;
    const char* text;
  } pads[] = {{2, SDL_CONTROLLER_AXIS_LEFTX, -1, "leftx-"},
              {2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, "righttrigger+"},
              {2, SDL_CONTROLLER_AXIS_LEFTY, 0, "lefty+"},
              {2, 99, -1, "axis-"},
              {1, SDL_CONTROLLER_BUTTON_A, 0, "a"},
              {1, 99, 0, "(unbound)"},
              {0, 3, 0, "(unbound)"},
              {3, 0, 0, "(unbound)"}};
  for (const auto& p : pads) EXPECT_EQ(pad_label(p.kind, p.index, p.sign), p.text) << p.kind << " " << p.index;

  // Cut to the caller's buffer.
  char small[4];
  // Four bytes hold three letters and the terminator.
  launcher_binds_key_label(SDL_SCANCODE_RETURN, small, sizeof small);
  EXPECT_STREQ(small, "Ret");
}

// A change on one platform: the files it rewrote and the texts it changed.
TEST_F(BindsModel, ChangesToFilesAndTexts) {
  // Gives player 1 a remembered controller. With it a PSX reset puts back the controller's
  // bindings in input.ini and leaves the keys alone; without it the reset goes to keybinds.ini.
  auto with_pad = [](FerroxLauncherCIntegration&, FerroxLauncherCSettings& s) {
    s.SourceP1[0] = 2;
    strcpy(s.GuidP1[0], kGuid);
  };
  // The zapper values differ on purpose from the 1 and 0 that the case expects in the model, so a
  // plain copy of the settings would fail the check.
  auto host_keeps = [](FerroxLauncherCIntegration& in, FerroxLauncherCSettings& s) {
    in.host_bindings = 1;
    in.light_gun_offered = 1;
    s.zapper_mouse = 0;
    s.zapper_crosshair = -1;
  };
  // "key 1 0" to "key 8 0": on N64 one changed key shows for eight players.
  std::set<std::string> all_players_key0;
  for (int p = 1; p <= 8; ++p) all_players_key0.insert("key " + std::to_string(p) + " 0");

  // The two sets are compared whole, so a file or text that changes without being listed fails the
  // case just as a missing one does. Empty sets mean the change must do nothing.
  struct Case {
    const char* what;
    Host host;
    std::function<void(LauncherModel*)> before;  // after the load, not compared
    std::function<void(LauncherModel*)> change;
    std::set<std::string> files, texts;
    std::function<void(const LauncherModel&)> check;
  };
  const std::vector<Case> cases = {
      {"genesis player 1 key", {}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_button(m, 1, 5, SDL_SCANCODE_Q); },
       {"settings.ini"}, {"key 1 5"}, nullptr},
      {"genesis player 3 key does nothing", {}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_button(m, 3, 0, SDL_SCANCODE_Q); }, {}, {},
       [](const LauncherModel& m) {
         // Indexes 2 to 7 are players 3 to 8. Their keys must still be what the Genesis file layer
         // reports, and only players 3 and 4 show a default pad text.
         for (int p = 2; p < 8; ++p) {
           EXPECT_EQ(m.key_text[p][0], label(fui_genesis_binds_get_key("settings.ini", p, 0))) << p;
           EXPECT_STREQ(m.pad_text[p][0], p < 4 ? "dpup" : "(unbound)") << p;
         }
       }},
      {"genesis player 3 pad does nothing", {}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_pad_button(m, 3, 0, 1, 0, 0); }, {}, {}, nullptr},
      {"genesis player 2 pad axis", {}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_pad_button(m, 2, 0, 2, SDL_CONTROLLER_AXIS_LEFTY, -1); },
       {"settings.ini"}, {"pad 2 0"},
       [](const LauncherModel& m) { EXPECT_STREQ(m.pad_text[1][0], "lefty-"); }},
      {"gb player 2 does nothing", {"GAME BOY"}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_button(m, 2, 0, SDL_SCANCODE_Q); }, {}, {},
       [](const LauncherModel& m) {
         EXPECT_STRNE(m.key_text[0][0], "");
         for (int p = 1; p < 8; ++p) EXPECT_STREQ(m.key_text[p][0], "(unbound)") << p;
       }},
      {"gb player 1 second slot", {"GAME BOY"}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_button_slot(m, 1, 0, 1, SDL_SCANCODE_Q); },
       {"runtime_prefs.ini"}, {"key2 1 0"}, nullptr},
      {"n64 player 1 key shows for all players", {"NINTENDO 64"}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q); },
       {"input.cfg"}, all_players_key0, nullptr},
      {"nes held by the host", {"NINTENDO ENTERTAINMENT SYSTEM", nullptr, nullptr, host_keeps}, nullptr,
       [](LauncherModel* m) {
         // Both camera calls have to leave files and texts alone when the host keeps the bindings.
         launcher_binds_set_camera(m, 0, SDL_SCANCODE_Q);
         launcher_binds_reset_camera(m);
       },
       {}, {},
       [](const LauncherModel& m) {
         EXPECT_STREQ(m.key_text[0][0], "Up");  // the set-up's default text
         EXPECT_STREQ(m.camera_text[0], "");
         EXPECT_EQ(m.zapper_mouse, 1);
         EXPECT_EQ(m.zapper_crosshair, 0);
       }},
      {"nes camera key", {"NINTENDO ENTERTAINMENT SYSTEM"}, nullptr,
       [](LauncherModel* m) { launcher_binds_set_camera(m, 2, SDL_SCANCODE_Q); }, {"keybinds.ini"},
       {"camera 2"},
       [](const LauncherModel& m) {
         EXPECT_STRNE(m.key_text[0][0], "");
         EXPECT_EQ(m.zapper_mouse, 1);
         EXPECT_EQ(m.zapper_crosshair, 1);
       }},
      {"psx reset with a remembered controller", {"PLAYSTATION", nullptr, nullptr, with_pad},
       [](LauncherModel* m) {
         // The pad and the key are both moved off their defaults first. The reset then restores
         // the pad only, which shows because the key still reads Q.
         launcher_binds_set_pad_button(m, 1, 0, 1, SDL_CONTROLLER_BUTTON_Y, 0);
         launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q);
       },
       [](LauncherModel* m) { launcher_binds_reset_player(m, 1); }, {"input.ini"}, {"pad 1 0"},
       [](const LauncherModel& m) { EXPECT_STREQ(m.key_text[0][0], "Q"); }},
      {"psx reset without a controller", {"PLAYSTATION"},
       [](LauncherModel* m) { launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q); },
       [](LauncherModel* m) { launcher_binds_reset_player(m, 1); }, {"keybinds.ini"}, {"key 1 0"}, nullptr},
      {"snes reset rewrites the pad map", {"SUPER NINTENDO"},
       [](LauncherModel* m) { launcher_binds_set_pad_button(m, 1, 0, 1, SDL_CONTROLLER_BUTTON_Y, 0); },
       [](LauncherModel* m) { launcher_binds_reset_player(m, 1); }, {"config.ini"}, {"pad 1 0"},
       [](const LauncherModel&) {
         // Read back from the file, since the model's text alone would not prove that each slot of
         // the pad map was rewritten.
         char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
         snes_gamepad_read_config_order(0, entries);
         for (int s = 0; s < SNES_PAD_SLOTS; ++s) EXPECT_STREQ(entries[s], kSnesGamepadDefaultControls[s]) << s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    LauncherModel* m = load(c.host);
    if (c.before) c.before(m);
    // Taken after the preparing step, so its own writes and texts are not counted as part of the
    // change.
    const auto files = folder_files();
    const auto texts = shown_texts(*m);
    c.change(m);
    // Compares contents: a file stored again with the same bytes does not count as changed.
    EXPECT_EQ(changed_keys(files, folder_files()), c.files);
    EXPECT_EQ(changed_keys(texts, shown_texts(*m)), c.texts);
    if (c.check) c.check(*m);
  }
}

// The host's snapshot answering from a table: player 1's buttons bound to
// keys 30.. and pad buttons 10.. with the pad's axis on Mode.
int table_snapshot(int32_t player, int32_t button, int32_t* scancode, int32_t* kind, int32_t* index,
                   int32_t* sign) {
  // Players count from 0 here. Answering 0 for the others leaves their bindings to the file, which
  // is how player 2's key 26 comes through in the test below. For player 1, button 5 gives key 35
  // and pad button 5, and button 11 gives axis 3 with sign -1, shown as "righty-".
  if (player != 0) return 0;
  *scancode = 30 + button;
  *kind = button == 11 ? 2 : 1;
  *index = button == 11 ? 3 : 10 - button % 10;
  *sign = button == 11 ? -1 : 0;
  return 1;
}

TEST_F(BindsModel, GenesisEndToEndWithTheRunnersFile) {
  // The runner's file, without player 1's section (an older runner's).
  input_map_init_defaults();
  app_config_defaults();
  // The volume and player 2's key are markers: both must survive a binding change made by the
  // launcher, which shares this file with the runner.
  g_app_config.volume = 55;
  g_input_map[1].keys[0] = 26;
  ASSERT_EQ(app_config_save("settings.ini"), 1);
  std::string text = read_file("settings.ini");
  // Cuts from player 1's heading up to player 2's, so the section is absent rather than empty.
  // This relies on the writer putting player 1 first.
  const size_t start = text.find("[input.p1]"), end = text.find("[input.p2]");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  text.erase(start, end - start);
  write_file("settings.ini", text);

  LauncherModel* m = load({"SEGA GENESIS", "settings.ini", "settings.ini",
                           [](FerroxLauncherCIntegration& in, FerroxLauncherCSettings&) {
                             // With no section for player 1 in the file, the snapshot is the
                             // source of that player's texts.
                             in.binding_snapshot = table_snapshot;
                           }});
  EXPECT_EQ(m->key_text[0][0], label(30));
  EXPECT_STREQ(m->pad_text[0][11], "righty-");
  EXPECT_EQ(m->key_text[1][0], label(26));
  const int b = 5;
  // One changed key has to write out the whole missing section, or the other buttons would fall
  // back to the runner's defaults in the reading below.
  launcher_binds_set_button(m, 1, b, SDL_SCANCODE_Q);
  EXPECT_STREQ(m->key_text[0][b], "Q");
  EXPECT_STREQ(m->status_text, "");

  // The globals still hold the values set at the top of the test. Resetting them makes sure that
  // what is checked next was read from the file.
  input_map_init_defaults();
  app_config_defaults();
  ASSERT_EQ(app_config_load("settings.ini"), 1);
  EXPECT_EQ(g_app_config.volume, 55);
  EXPECT_EQ(g_input_map[1].keys[0], 26);
  // Button 5 is expected as Q instead of the snapshot's 35, while its pad binding and the other
  // buttons stay as the snapshot gave them.
  for (int i = 0; i < INPUT_BUTTONS; ++i) {
    int32_t key = 0, kind = 0, index = 0, sign = 0;
    table_snapshot(0, i, &key, &kind, &index, &sign);
    EXPECT_EQ(g_input_map[0].keys[i], i == b ? SDL_SCANCODE_Q : key) << i;
    EXPECT_EQ(g_input_map[0].pads[i].kind, kind) << i;
    EXPECT_EQ(g_input_map[0].pads[i].index, index) << i;
    EXPECT_EQ(g_input_map[0].pads[i].sign, sign) << i;
  }
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(BindsModel, AFailedWriteIsToldOncePerChange) {
  // The change runs twice, first with the fault and then without, so it must be repeatable. A null
  // shown means there is no text to compare.
  struct Case {
    const char* what;
    Host host;
    std::function<void(LauncherModel*)> change;
    const char* file;
    std::function<std::string(const LauncherModel&)> shown;  // the changed text, kept
    const char* want;
  };
  auto with_pad = [](FerroxLauncherCIntegration&, FerroxLauncherCSettings& s) {
    s.SourceP1[0] = 2;
    strcpy(s.GuidP1[0], kGuid);
  };
  // The PSX controller case makes two writes but may report only one failure. The N64 case looks
  // at player 8's text after changing player 1, since the new key must show there even when it was
  // not stored.
  const std::vector<Case> cases = {
      {"genesis key", {}, [](LauncherModel* m) { launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q); },
       "settings.ini", [](const LauncherModel& m) { return std::string(m.key_text[0][0]); }, "Q"},
      {"genesis key, the host's path", {"SEGA GENESIS", "settings.ini", "my.ini"},
       [](LauncherModel* m) { launcher_binds_set_button(m, 2, 0, SDL_SCANCODE_Q); }, "my.ini",
       [](const LauncherModel& m) { return std::string(m.key_text[1][0]); }, "Q"},
      {"psx controller, two writes", {"PLAYSTATION", nullptr, nullptr, with_pad},
       [](LauncherModel* m) { launcher_binds_set_pad_button(m, 1, 0, 1, SDL_CONTROLLER_BUTTON_Y, 0); },
       "input.ini", [](const LauncherModel& m) { return std::string(m.pad_text[0][0]); }, "y"},
      {"n64 key", {"NINTENDO 64"}, [](LauncherModel* m) { launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q); },
       "input.cfg", [](const LauncherModel& m) { return std::string(m.key_text[7][0]); }, "Q"},
      {"generic key", {"SUPER NINTENDO"},
       [](LauncherModel* m) { launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Q); }, "keybinds.ini",
       [](const LauncherModel& m) { return std::string(m.key_text[0][0]); }, "Q"},
      {"nes zapper", {"NINTENDO ENTERTAINMENT SYSTEM"}, [](LauncherModel*) { launcher_binds_set_zapper(0, 1); },
       "keybinds.ini", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    // Loaded while writes still work, so the default files exist and only the change meets the
    // fault.
    LauncherModel* m = load(c.host);
    const auto files = folder_files();
    g_write_fault = true;
    const std::string err = stderr_of([&] { c.change(m); });
    // Lowered before the checks and the next case, whose load may need to store files.
    g_write_fault = false;
    const std::string line = std::string("[launcher] could not write ") + c.file + "\n";
    // Two counts: one failure line in total, and that line names the expected file. A second
    // message about another file would fail the first count.
    EXPECT_EQ(count_of(err, "[launcher] could not write"), 1u) << err;
    EXPECT_EQ(count_of(err, line), 1u) << err;
    EXPECT_EQ(std::string(m->status_text), std::string("Bindings not saved: could not write ") + c.file);
    // A refused store leaves no partial or additional file behind.
    EXPECT_EQ(folder_files(), files);
    if (c.shown) {
      EXPECT_EQ(c.shown(*m), c.want);
    }

    // A change that is stored tells nothing.
    m->status_text[0] = '\0';
    // The same change again with writes working: the earlier failure must not linger as a message
    // or a status text.
    const std::string ok = stderr_of([&] { c.change(m); });
    EXPECT_EQ(count_of(ok, "[launcher]"), 0u) << ok;
    EXPECT_STREQ(m->status_text, "");
  }
}

// A binding file that is there but cannot be read is kept byte for byte: the
// change is refused, told once on the error stream and in the status line.
TEST_F(BindsModel, AnUnreadableFileIsKeptAndTheChangeRefused) {
  // Each text is a valid file of its platform with bindings that a rewrite from defaults would
  // lose.
  const struct {
    const char* what;
    const char* system;
    const char* file;
    std::string text;
  } cases[] = {
      {"psx keybinds.ini", "PLAYSTATION", "keybinds.ini", "[Player1]\nCross = Q\nL2 = W\n"},
      {"n64 input.cfg", "NINTENDO 64", "input.cfg", "kb.A.0=key:4\n"},
      {"generic keybinds.ini", "SUPER NINTENDO", "keybinds.ini", "[player1]\na       = Q\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    write_file(c.file, c.text);
    // Raised before the load, so the load itself already meets the unreadable file. The path
    // limits the fault to this case's file.
    g_read_fault = true;
    g_read_fault_path = c.file;
    std::string err = stderr_of([&] {
      LauncherModel* m = load({c.system});
      // Clears whatever the load reported, so the text checked next comes from the change.
      m->status_text[0] = '\0';
      launcher_binds_set_button(m, 1, 0, SDL_SCANCODE_Z);
      EXPECT_EQ(std::string(m->status_text), std::string("Bindings not saved: could not write ") + c.file);
      // A second change shows how often each message appears: the unreadable file is told once in
      // total, a refused write once per change.
      launcher_binds_set_button(m, 1, 1, SDL_SCANCODE_X);
    });
    // Lowered before the file is read back for the comparison.
    g_read_fault = false;
    g_read_fault_path = nullptr;
    EXPECT_EQ(read_file(c.file), c.text);
    EXPECT_EQ(count_of(err, std::string("[launcher] could not read ") + c.file + "; bindings not written\n"), 1u)
        << err;
    EXPECT_EQ(count_of(err, std::string("[launcher] could not write ") + c.file + "\n"), 2u) << err;
  }
}

}  // namespace
